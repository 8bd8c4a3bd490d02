/*
 * Connects the preferences code to the colour scheme and the image reader: SetColors passes the
 * stored colours on, and ProgramPreferenceServices bundles both for the caller.
 */
#include "appcommon/ColorSchemePreferences.h"

#include "appcommon/DibFile.h"

void CColorSchemePreferences::SetColors(COLORREF background, COLORREF thumbnail, COLORREF text,
                                        BOOL thumbnailIsColor, BOOL backgroundIsColor) {
  m_scheme.SetBackColor(&background);
  m_scheme.SetThumbColor(&thumbnail);
  m_scheme.SetTextColor(&text);
  m_scheme.SetUseThumbColor(thumbnailIsColor);
  m_scheme.SetUseBackColor(backgroundIsColor);
}

appcore::PreferenceServices ProgramPreferenceServices() {
  // Static because the returned services keep a pointer to it.
  static CColorSchemePreferences scheme;
  appcore::PreferenceServices services;
  services.colorScheme = &scheme;
  services.readImageFileToDib = [](const char* path, std::vector<uint8_t>& dib) {
    return ReadImageFileToPackedDib(path, dib);
  };
  return services;
}
