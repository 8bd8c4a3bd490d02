/*
 * Reads a package into local objects, joins its relative media paths to the package's folder, and
 * only then replaces the document's state. The picture list is rebuilt last, from the slides just
 * taken over, so it holds the joined paths. The show flags set later change only the settings in
 * memory.
 */
#include "showplayer/ShowplayerDoc.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace showplayer {

namespace {

// A package's relative paths name files beside it (a disc's package names
// its media by their disc names).
std::string Resolved(const std::filesystem::path& folder, const std::string& path) {
  // An empty path stays empty; joined, it would become the folder itself and no longer read as
  // absent.
  if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
  return (folder / path).string();
}

void ResolveText(const std::filesystem::path& folder, char (&text)[SLIDE_TEXT_SIZE]) {
  const std::string resolved = Resolved(folder, text);
  // A resolved path that does not fit stays as it was.
  if (resolved.size() < SLIDE_TEXT_SIZE) std::snprintf(text, sizeof text, "%s", resolved.c_str());
}

}  // namespace

bool CShowplayerDoc::LoadPackage(const std::string& path) {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (path.empty() || !vmbLoadSlideFile(path.c_str(), &slides, &settings, &sections)) return false;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  for (int i = 0; i < slides.fnGetSize(); ++i) {
    CSliderItem* item = slides.fnGetAt(i);
    ResolveText(folder, item->m_szPath);
    ResolveText(folder, item->m_szNarration);
  }
  for (int k = 0; k < sections.GetSize(); ++k) {
    CSSAudioSection* section = sections.GetAt(k);
    if (!section) continue;
    std::vector<std::string> music = section->GetAudioFilename();
    for (std::string& file : music) file = Resolved(folder, file);
    // The names were changed in a local vector, so they must be handed back to the section.
    section->SetAudioFilename(music);
  }
  // No failure return follows, so the old package is given up only once the new one is complete.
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
  // The settings hold a mute flag, so the choice is inverted.
  m_settings.m_bMuteMusic = playMusic ? 0 : 1;
}

void FillPlayRecord(SSData& data, uintptr_t notify) {
  // Fields not set below stay zero.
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
