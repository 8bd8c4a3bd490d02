#pragma once
// The disc wizard's kept settings: the user's choices of section "Burn" and
// the installer's values of section "Installer" (machine-wide, read only),
// with the range each value is held to when it is read.

#include <string>
#include <vector>

#include "platform/WinTypes.h"

class CSettingsStore;

namespace wvcd {

// Disc kinds as the settings and the disc kind list store them.
enum DiscKind : int { kDiscDVD = 0, kDiscVCD = 1, kDiscSVCD = 2 };
// Text ids of the kinds' names, indexed by kind.
constexpr UINT kDiscKindText[] = {4006, 4007, 4008};

constexpr size_t kMaxVolumeLabel = 32;

// What the installer chose for this machine; a missing value keeps its
// default.
struct InstallerValues {
  int fitSafe = 1;
  int safeMargin = 15;  // VCD, and still-picture discs of every kind
  int defaultFont = 10;
  int minimumFont = 6;
  int svcdSafeMargin = 15;
  int svcdDefaultFont = 12;
  int svcdMinimumFont = 6;
  int dvdSafeMargin = 15;
  int dvdDefaultFont = 13;
  int dvdMinimumFont = 6;
  int showText = 1;
  int textTransparency = 0;  // percent
  int tvSystem = 1;          // 2 makes PAL the user's default
  // Which disc kinds the video disc page offers. No installer writes it
  // here: a machine without the value offers every kind, so that the
  // user's default kind, DVD, is among them.
  int media = 0;
};

struct WizardSettings {
  int media = kDiscDVD;
  int archive = 1;
  int joliet = 0;
  int tvSystem = 0;  // 0 NTSC, 1 PAL
  std::string volume;
  std::string workRoot;  // folder in which the wizard makes its work folder
  InstallerValues installer;
};

// Reads the settings; `defaultVolume` is the label when none was kept.
WizardSettings LoadWizardSettings(const CSettingsStore& store, const std::string& defaultVolume);
// Writes the user's six values back to "Burn".
void SaveWizardSettings(const CSettingsStore& store, const WizardSettings& settings);

// The system's temporary folder without a trailing separator.
std::string DefaultWorkRoot();

// The first `count` characters of a UTF-8 text (never half a character).
std::string FirstCharacters(const std::string& text, size_t count);

// Safe margin and caption font sizes used to render for a disc kind.
struct RenderLayout {
  int safeMargin;
  int defaultFont;
  int minimumFont;
};
RenderLayout LayoutFor(const InstallerValues& values, int discKind);

// The disc kinds the video disc page offers, in list order, for the
// installer's "Media" value.
std::vector<int> OfferedDiscKinds(int installerMedia);
// The list position to select: the entry of `kind`, else the first.
int IndexOfKind(const std::vector<int>& offered, int kind);

}  // namespace wvcd
