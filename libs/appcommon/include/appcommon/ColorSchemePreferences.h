#pragma once
// Hands what the preferences load (colours, textures, their modes) to the
// program's colour scheme: register it with appcore::SetPreferenceServices,
// as ProgramPreferenceServices does.

#include "appcommon/ColorScheme.h"
#include "appcore/Preferences.h"

class CColorSchemePreferences : public appcore::IPreferenceColorScheme {
 public:
  explicit CColorSchemePreferences(CColorScheme& scheme = CColorScheme::Instance())
      : m_scheme(scheme) {}
  // An empty block clears the texture.
  void SetBackgroundTexture(std::span<const uint8_t> dib) override { m_scheme.SetBackTexture(dib); }
  void SetThumbnailTexture(std::span<const uint8_t> dib) override { m_scheme.SetThumbTexture(dib); }
  void SetColors(COLORREF background, COLORREF thumbnail, COLORREF text, BOOL thumbnailIsColor,
                 BOOL backgroundIsColor) override;
  void PrepareScreenBackground() override { m_scheme.PrepareTiledBack(m_scheme.GetScreenRect()); }

 private:
  CColorScheme& m_scheme;
};

// The services the program's preferences load with: its colour scheme, and
// texture pictures read through the image libraries (without a reader the
// user's background picture would fall back to a plain colour at every
// start).
appcore::PreferenceServices ProgramPreferenceServices();
