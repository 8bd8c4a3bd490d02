#include "showplayer/ShowplayerDoc.h"

#include <cstring>

namespace showplayer {

bool CShowplayerDoc::LoadPackage(const std::string& path) {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (path.empty() || !vmbLoadSlideFile(path.c_str(), &slides, &settings, &sections)) return false;
  m_path = path;
  m_slides = std::move(slides);
  m_settings = settings;
  m_sections.Swap(sections);
  m_pictures.clear();
  for (int i = 0; i < m_slides.fnGetSize(); ++i) {
    const CSliderItem* item = m_slides.fnGetAt(i);
    if (item->m_nKind == SLIDE_KIND_PICTURE) m_pictures.emplace_back(item->m_szPath);
  }
  return true;
}

void CShowplayerDoc::SetShowFlags(bool repeat, bool playMusic) {
  m_settings.m_bLoop = repeat ? 1 : 0;
  m_settings.m_bMuteMusic = playMusic ? 0 : 1;
}

void FillPlayRecord(SSData& data, uintptr_t notify) {
  std::memset(&data, 0, sizeof data);
  const auto handle = static_cast<uint32_t>(notify);
  data.m_dw[0] = sizeof data;
  data.m_dw[1] = handle;
  data.m_dw[2] = handle;
  data.m_dw[4] = 1;
  data.m_dw[5] = 1;
  data.m_dw[80] = 1;
}

}  // namespace showplayer
