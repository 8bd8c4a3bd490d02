/*
 * Holds one opened video, the ranges marked in it and a thumbnail slot for each range. The mark
 * list reports its changes to the document, which brings the slots into step first and then
 * informs the view. Marks count frames in the caller's time base; ToFileFrame converts them where
 * the video clip is addressed. Open starts from a closed document, so a failed open leaves it
 * empty.
 */
#include "klcutcf/CutDocument.h"

#include "klcutcf/TimeCode.h"

namespace klcutcf {

namespace {
// Frames that cannot be read are shown in this colour.
constexpr COLORREF kFillColour = 0x000000;
}  // namespace

CCutDocument::CCutDocument() { m_marks.SetListener(this); }

CCutDocument::~CCutDocument() { Close(); }

int CCutDocument::Open(const std::string& path, int rangeStart, int rangeEnd, int timeBase,
                       const std::string& text) {
  Close();
  auto source = std::make_unique<CesAVSource>();
  if (!source->Open(path, 0)) return 0;
  // The document deletes the source itself, after the clip.
  source->SetDeleteWhenUnreferenced(false);
  auto clip = CesVideoClip::New();
  if (!clip || !clip->SetSource(source.get())) return 0;
  // The source and m_rate must be in place before SetMarks below, because ToFileFrame returns its
  // input unchanged while there is no source.
  m_source = std::move(source);
  m_clip = std::move(clip);
  m_clip->SetTitle(m_source->Title());
  m_timeBase = timeBase;
  m_rate = klcutcf::TimeBaseRate(timeBase);
  m_clip->SetMarks(ToFileFrame(rangeStart), ToFileFrame(rangeEnd));
  m_marks.Reset(rangeStart, rangeEnd);
  m_text = text;
  return 1;
}

void CCutDocument::Close() {
  // The clip works on the source, so it has to go first.
  m_clip.reset();
  m_source.reset();
  m_marks.Reset(0, 0);
  // Reset tells no listener, so the slots are dropped here.
  m_thumbs.clear();
  m_text.clear();
}

std::string CCutDocument::FormatTotalLength() const {
  return FormatTimeCode(GetTotalLength(), m_timeBase, false);
}

int CCutDocument::ToFileFrame(int n) const {
  return m_source ? ConvertFrame(n, m_rate, m_source->FrameRate()) : n;
}

int CCutDocument::ToTimeBase(int fileFrame) const {
  return m_source ? ConvertFrame(fileFrame, m_source->FrameRate(), m_rate) : fileFrame;
}

void CCutDocument::OnClipInserted(int clip) {
  // An index equal to the count is valid here and appends a slot.
  if (clip >= 0 && clip <= ThumbCount()) m_thumbs.insert(m_thumbs.begin() + clip, std::make_unique<CClipThumb>());
  if (m_view) m_view->OnClipInserted(clip);
}

void CCutDocument::OnClipDeleted(int clip) {
  if (clip >= 0 && clip < ThumbCount()) m_thumbs.erase(m_thumbs.begin() + clip);
  if (m_view) m_view->OnClipDeleted(clip);
}

void CCutDocument::OnClipSelected(int clip) {
  if (m_view) m_view->OnClipSelected(clip);
}

void* CCutDocument::GetClipThumbnail(int clip, int n, int width, int height) {
  if (clip < 0 || clip >= ThumbCount() || !m_clip) return nullptr;
  CClipThumb& thumb = *m_thumbs[clip];
  if (thumb.picture.GetBuffer() && thumb.frame == n) return thumb.picture.GetBuffer();
  thumb.picture.Free();
  const COLORREF fill = kFillColour;
  auto reader = m_clip->ReadBegin(nullptr, &fill);
  if (reader) {
    const BITMAPINFOHEADER* dib = m_clip->ReadFrame(*reader, ToFileFrame(n));
    if (dib) thumb.picture.Create(const_cast<BITMAPINFOHEADER*>(dib));
    m_clip->ReadEnd(std::move(reader));
  }
  if (!thumb.picture.GetBuffer()) thumb.picture.AllocOneColor(24, width, height, fill);
  if (thumb.picture.GetBuffer()) thumb.picture.Resize(width, height, 2, 0);
  // The frame is noted even when the read failed, so the fill picture is cached as well and served
  // on the next request.
  thumb.frame = n;
  return thumb.picture.GetBuffer();
}

}  // namespace klcutcf
