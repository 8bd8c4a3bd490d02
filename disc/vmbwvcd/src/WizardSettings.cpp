/*
 * Loads and saves the wizard's choices and derives from them the text layout and the disc kinds on
 * offer. Loading reads the installer values before the TV system, because they supply its default.
 * Stored values are checked on the way in, while saving writes the fields as they stand, without
 * the installer values.
 */
#include "wvcd/WizardSettings.h"

#include <filesystem>

#include "platform/KnownFolders.h"
#include "settings/SettingsStore.h"

namespace wvcd {

namespace {

constexpr char kSection[] = "Burn";
constexpr char kInstaller[] = "Installer";

// An outlier gets the fallback, not the nearest limit: a SafeMargin of 30 becomes 10, not 25.
int InRange(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }

// An installer value, held to [low, high] when a range applies.
struct InstallerKey {
  // The key is looked up exactly as spelled, so correcting a spelling in the table would lose
  // values already stored.
  const char* name;
  int InstallerValues::*field;
  int low, high, fallback;  // low > high: no range
};

// In the order they are read.
constexpr InstallerKey kInstallerKeys[] = {
    {"FitSafe", &InstallerValues::fitSafe, 1, 0, 0},
    {"SafeMargin", &InstallerValues::safeMargin, 0, 25, 10},
    {"Default font size", &InstallerValues::defaultFont, 6, 600, 10},
    {"Minimum font size", &InstallerValues::minimumFont, 6, 50, 6},
    {"SVCD SafeMargin", &InstallerValues::svcdSafeMargin, 0, 25, 10},
    {"SVCD Default font size", &InstallerValues::svcdDefaultFont, 6, 600, 10},
    {"SVCD Minimum font size", &InstallerValues::svcdMinimumFont, 6, 50, 6},
    {"DVD SafeMargin", &InstallerValues::dvdSafeMargin, 0, 25, 10},
    {"DVD Default font size", &InstallerValues::dvdDefaultFont, 6, 600, 10},
    {"DVD Minimum font size", &InstallerValues::dvdMinimumFont, 6, 50, 6},
    {"Show Text", &InstallerValues::showText, 1, 0, 0},
    {"Text Transparancy", &InstallerValues::textTransparency, 0, 99, 0},
    {"TVSystem", &InstallerValues::tvSystem, 1, 0, 0},
    {"Media", &InstallerValues::media, 1, 0, 0},
};

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

// Trailing slashes go, but a lone "/" stays because the loop stops at one character.
std::string DefaultWorkRoot() {
  std::string folder = platform::TempFolder().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// Counts UTF-8 characters, not bytes: bytes of the form 10xxxxxx stay with the one before, so a
// two-byte letter is never cut in half. With count 1, "é1" yields the two bytes of "é".
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < count; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

WizardSettings LoadWizardSettings(const CSettingsStore& store, const std::string& defaultVolume) {
  WizardSettings s;
  // The range test relies on kDiscDVD being the lowest kind and kDiscSVCD the highest.
  s.media = InRange(store.GetInt(kSection, "Media", kDiscDVD), kDiscDVD, kDiscSVCD, kDiscDVD);
  s.archive = store.GetInt(kSection, "Archive", 1);
  s.joliet = store.GetInt(kSection, "Joliet", 0);
  for (const InstallerKey& key : kInstallerKeys) {
    int& field = s.installer.*key.field;
    // The field's initial value serves as the default for a missing key, so the table's fallback
    // applies only to values out of range.
    const int value = store.GetInt(kInstaller, key.name, field, nullptr, TRUE);
    field = key.low <= key.high ? InRange(value, key.low, key.high, key.fallback) : value;
  }
  // The installer's 2 becomes 1 here and its other values 0; a choice stored under Burn takes
  // precedence.
  s.tvSystem = InRange(store.GetInt(kSection, "TVSystem", s.installer.tvSystem == 2 ? 1 : 0), 0, 1, 0);
  s.volume = FirstCharacters(store.GetString(kSection, "Volume", defaultVolume.c_str()), kMaxVolumeLabel);
  const std::string temp = DefaultWorkRoot();
  // SaveWizardSettings writes the same key, so both spellings must change together.
  s.workRoot = store.GetString(kSection, "Temp foler", temp.c_str());
  // A stored folder that no longer exists gives way to the temp folder.
  if (!IsFolder(s.workRoot)) s.workRoot = temp;
  return s;
}

void SaveWizardSettings(const CSettingsStore& store, const WizardSettings& s) {
  store.WriteInt(kSection, "Media", s.media);
  store.WriteInt(kSection, "Archive", s.archive);
  store.WriteInt(kSection, "Joliet", s.joliet);
  store.WriteInt(kSection, "TVSystem", s.tvSystem);
  store.WriteString(kSection, "Volume", s.volume.c_str());
  store.WriteString(kSection, "Temp foler", s.workRoot.c_str());
}

// Kinds other than DVD and SVCD take the general values, so VCD does too.
RenderLayout LayoutFor(const InstallerValues& v, int discKind) {
  switch (discKind) {
    case kDiscDVD: return {v.dvdSafeMargin, v.dvdDefaultFont, v.dvdMinimumFont};
    case kDiscSVCD: return {v.svcdSafeMargin, v.svcdDefaultFont, v.svcdMinimumFont};
    default: return {v.safeMargin, v.defaultFont, v.minimumFont};
  }
}

// The order is that of the list, and VCD is in every result, so the list is never empty.
std::vector<int> OfferedDiscKinds(int installerMedia) {
  switch (installerMedia) {
    case 0:
    case 3: return {kDiscVCD, kDiscSVCD, kDiscDVD};
    case 4: return {kDiscVCD, kDiscDVD};
    default: return {kDiscVCD};
  }
}

int IndexOfKind(const std::vector<int>& offered, int kind) {
  for (size_t i = 0; i < offered.size(); ++i)
    if (offered[i] == kind) return static_cast<int>(i);
  // A kind that isn't offered selects the first entry; 0 also comes back for an empty list, where
  // it is no valid index.
  return 0;
}

}  // namespace wvcd
