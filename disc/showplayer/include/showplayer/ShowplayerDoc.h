#pragma once
// The player's one document: the package that is loaded (its slides,
// settings and music) and the still pictures that printing uses.

#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"

namespace showplayer {

class CShowplayerDoc {
 public:
  // Reads a package. Its relative paths (slides, narrations, music) name
  // files in the package's folder. On failure nothing changes: the package
  // loaded before, its path and its picture list stay as they were.
  bool LoadPackage(const std::string& path);

  bool HasPackage() const { return !m_path.empty(); }
  const std::string& PackagePath() const { return m_path; }
  const CSliderArray& Slides() const { return m_slides; }
  const CSSAudioSectionArray& Sections() const { return m_sections; }
  CSliderData& Settings() { return m_settings; }
  const CSliderData& Settings() const { return m_settings; }
  // The files of the still-picture slides, in slide order.
  const std::vector<std::string>& Pictures() const { return m_pictures; }

  // The package's own repeat and music flags.
  bool Repeat() const { return m_settings.m_bLoop != 0; }
  bool PlayMusic() const { return m_settings.m_bMuteMusic == 0; }
  void SetShowFlags(bool repeat, bool playMusic);

 private:
  std::string m_path;
  CSliderArray m_slides;
  CSliderData m_settings;
  CSSAudioSectionArray m_sections;
  std::vector<std::string> m_pictures;
};

// The play record of a show told to `notify` (a window handle's value).
void FillPlayRecord(SSData& data, uintptr_t notify);

}  // namespace showplayer
