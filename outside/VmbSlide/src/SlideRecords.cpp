// The slideshow records: construction, defaults and the sections' own lists.

#include <cstring>

#include "VmbSlide/VmbSlide.h"

CSliderItem::CSliderItem() {
  // Clearing must come before the fields are set. It also overwrites the whole object, so the
  // record can hold plain data only; a string or vector member would be wrecked.
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  m_cbSize = sizeof *this;
  m_nKind = SLIDE_KIND_PICTURE;
  // No time of its own: the length then comes from the slide's media or the show's interval.
  m_nDuration = -1;
  m_nNarrationSource = 1;
}

// Resets the whole record, so settings made before this call are lost.
void CSliderData::fnGetDefault() {
  std::memset(static_cast<void*>(this), 0, sizeof *this);
  m_cbSize = sizeof *this;
  m_nTransitionSpeed = 10;
  m_nTransition = 1;
  m_nInterval = 5;
  m_bLoop = 0;
  m_bShowCaption = 1;
  m_crBackground = 0;
  m_bPlayVideoSound = 1;
  m_bFitToScreen = 1;
  m_bPlayNarration = 1;
  m_dSecondsPerPicture = 5.0;
}

CSSAudioSection::CSSAudioSection()
    : m_cbSize(sizeof(CSSAudioSection)),
      m_dwReserved4(0),
      m_pMusic(new std::vector<std::string>),
      m_dwReserved16{0, 0},
      m_slides{nullptr, 0, 0, 16},
      m_nFadeTime(3000),
      m_nReserved48(0) {}

// The section owns the slide records given to AddBgSlideData, so they must come from `new` and not
// be deleted elsewhere.
CSSAudioSection::~CSSAudioSection() {
  for (int i = 0; i < m_slides.m_nSize; ++i) delete m_slides.m_pData[i];
  delete[] m_slides.m_pData;
  delete m_pMusic;
}

void CSSAudioSection::AddMusic(const std::string& path) { m_pMusic->push_back(path); }

const std::vector<std::string>& CSSAudioSection::GetAudioFilename() const { return *m_pMusic; }

void CSSAudioSection::SetAudioFilename(const std::vector<std::string>& files) { *m_pMusic = files; }

void CSSAudioSection::AddBgSlideData(CBgSlideData* data) {
  if (m_slides.m_nSize == m_slides.m_nMaxSize) {
    const int32_t grow = m_slides.m_nGrowBy > 0 ? m_slides.m_nGrowBy : 16;
    // Grows by the larger of the step and the current capacity: with a step of 16 it goes 0, 16,
    // 32, 64.
    const int32_t capacity = m_slides.m_nMaxSize + (m_slides.m_nMaxSize > grow ? m_slides.m_nMaxSize : grow);
    auto** bigger = new CBgSlideData*[size_t(capacity)];
    for (int i = 0; i < m_slides.m_nSize; ++i) bigger[i] = m_slides.m_pData[i];
    delete[] m_slides.m_pData;
    m_slides.m_pData = bigger;
    m_slides.m_nMaxSize = capacity;
  }
  m_slides.m_pData[m_slides.m_nSize++] = data;
}

// The record stays the section's own; an index out of range gives null.
const CBgSlideData* CSSAudioSection::GetBgSlideData(int i) const {
  return i >= 0 && i < m_slides.m_nSize ? m_slides.m_pData[i] : nullptr;
}

void CSSAudioSectionArray::DeleteContents() {
  // Deletes the sections themselves, then empties the list so that no dead pointers remain and a
  // second call does nothing.
  for (CSSAudioSection* section : m_sections) delete section;
  m_sections.clear();
}

BOOL vmbInitSlideShow() { return TRUE; }
void vmbExitSlideShow() {}
