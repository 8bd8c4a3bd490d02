/*
 * Gathers what goes on a PC slideshow disc and gives each file its place there. Build collects the
 * player, its libraries and the package's media, saves a package copy that uses disc names, and
 * ends with MakeGeneratedFiles. Files turns the collected members into pairs of disc path and
 * source path, and TotalSize sums them, so both describe the full disc only after Build has
 * returned true. Generated files lie in a private temporary folder that the destructor removes, so
 * the object must live until the files have been read.
 */
#include "pcdisc/PCDiscSource.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "VmbSlide/VmbSlide.h"
#include "k32Cfg/ProductInfo.h"
#include "k32Comm/SystemInfo.h"
#include "pcdisc/DiscLayout.h"
#include "pcdisc/ElfNeeds.h"
#include "platform/AtomicFile.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

namespace pcdisc {

namespace {

// Modules the player loads by name while it runs, beside those it links:
// its texts and the windows of the libraries it uses. A name that the
// installation lacks is left out.
constexpr const char* kLoadedModules[] = {
    "libSHOWPLAYER_Res.so", "libk32CommUi.so", "libk32FileUi.so", "libk32FileRes.so",
    "libk32CfgUi.so",       "libK32VIDEOUi.so", "libkvMPEG2.so",  "libViores.so",  "libklibraw.so",
};

constexpr size_t kLongestDiscName = 63;

// Cuts UTF-8 text to at most `bytes` without splitting a character.
std::string CutUtf8(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte to be dropped. If it continues a character, the cut moves back to
  // where that character starts: with two-byte characters throughout, a limit of 59 becomes 58.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void SplitName(const std::string& name, std::string& base, std::string& extension) {
  const size_t dot = name.rfind('.');
  // A leading dot does not start an extension, so ".notes" is all base; "a.tar.gz" splits into
  // "a.tar" and "gz".
  if (dot == std::string::npos || dot == 0) {
    base = name;
    extension.clear();
  } else {
    base = name.substr(0, dot);
    extension = name.substr(dot + 1);
  }
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// Taking the array by reference makes sizeof give its full size, not a pointer's. Longer text is
// cut and still ends with a zero.
void CopyText(char (&to)[SLIDE_TEXT_SIZE], const std::string& from) {
  std::snprintf(to, sizeof to, "%s", from.c_str());
}

}  // namespace

std::string ShortDiscName(const std::string& fileName) {
  if (fileName.size() <= kLongestDiscName) return fileName;
  std::string base, extension;
  SplitName(fileName, base, extension);
  // An extension of 62 bytes or more is not kept apart, so the subtraction below leaves at least 2
  // bytes for the base and cannot wrap.
  if (extension.empty() || extension.size() >= kLongestDiscName - 1) return CutUtf8(fileName, kLongestDiscName);
  // The dot is not counted in the limit: 66 letters and ".jpg" become 60 letters and ".jpg", 64
  // bytes in all.
  return CutUtf8(base, kLongestDiscName - extension.size()) + "." + extension;
}

CPCDiscSource::CPCDiscSource(fs::path moduleFolder) : m_module(std::move(moduleFolder)) {}

CPCDiscSource::~CPCDiscSource() {
  if (m_folder.empty()) return;
  std::error_code ec;
  // The error_code form is used so that a failed removal does not throw out of the destructor.
  fs::remove_all(m_folder, ec);
}

bool CPCDiscSource::Fail(std::string reason) {
  m_error = std::move(reason);
  return false;
}

// m_media and m_discNames grow together, and the returned index is valid for both. Names that
// differ only in ASCII case clash: after "a.jpg" and "a-1.jpg", "A.JPG" is tried as "A-1.JPG",
// clashes again and ends as "A-2.JPG". A source added twice gets two entries.
int CPCDiscSource::AddMedia(const std::string& source, std::string& discName) {
  const int index = static_cast<int>(m_media.size());
  m_media.push_back(source);
  const std::string name = ShortDiscName(fs::path(source).filename().string());
  std::string base, extension;
  SplitName(name, base, extension);
  std::string candidate = name;
  int counter = 0;
  for (size_t i = 0; i < m_discNames.size();) {
    if (platform::EqualsNoCaseAscii(m_discNames[i], candidate)) {
      candidate = base + "-" + std::to_string(++counter) + (extension.empty() ? "" : "." + extension);
      i = 0;  // compare the new name with every name again
    } else {
      ++i;
    }
  }
  m_discNames.push_back(candidate);
  discName = candidate;
  return index;
}

// May be called again on the same object: the lists start empty, while the private folder is kept
// and its files are overwritten. When it returns false, m_error holds the reason.
bool CPCDiscSource::Build(const std::string& package) {
  m_media.clear();
  m_discNames.clear();
  m_runtime.clear();
  m_error.clear();
  // 1. The player and the libraries it needs.
  std::error_code ec;
  if (!fs::is_regular_file(m_module / kPlayerName, ec))
    return Fail("The slideshow player is missing from " + m_module.string() + ".");
  std::vector<std::string> roots{kPlayerName};
  // These are loaded by name at run time, so no ELF entry leads to them and they must be roots
  // themselves.
  for (const char* name : kLoadedModules) roots.emplace_back(name);
  // The program's own files, and of the system's libraries only the
  // toolkit's: the desktop's (GTK, the media framework, the codecs) are the
  // computer's.
  const std::vector<fs::path> ours = LibraryClosure(m_module, roots);
  for (const fs::path& file : ours) {
    const std::string name = file.filename().string();
    const std::string place = name == kPlayerName ? name : std::string(kLibraryFolder) + "/" + name;
    m_runtime.push_back({place, file});
  }
  for (const fs::path& file : CarriedSystemLibraries(m_module, ours))
    m_runtime.push_back({std::string(kLibraryFolder) + "/" + file.filename().string(), file});
  // 2. The user's settings and the launcher.
  char folder[4096];
  // Missing settings do not fail the build; the empty path makes MakeGeneratedFiles start the copy
  // from nothing.
  m_settings = k32GetAppDataFolder(folder, sizeof folder, 1, 1) ? fs::path(folder) / "vmb.ini" : fs::path();
  m_launcher = fs::is_regular_file(m_module / kLauncherName, ec) ? m_module / kLauncherName : fs::path();
  // 3. A private folder for what is made here.
  if (m_folder.empty()) {
    std::string pattern = (fs::temp_directory_path(ec) / "vmb-pcdisc-XXXXXX").string();
    // mkdtemp writes the real name over the X's in pattern. m_folder is set only after it
    // succeeds, so the destructor removes nothing but a folder made here.
    if (ec || !::mkdtemp(pattern.data())) return Fail("No private folder can be made for the disc's files.");
    m_folder = pattern;
  }
  // 4. The package, its media under their disc names.
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
  if (!vmbLoadSlideFile(package.c_str(), &slides, &settings, &sections))
    return Fail("The slideshow package " + package + " cannot be read.");
  std::string discName;
  for (int i = 0; i < slides.fnGetSize(); ++i) {
    CSliderItem& item = *slides.fnGetAt(i);
    if (item.m_nKind != SLIDE_KIND_PICTURE && item.m_nKind != SLIDE_KIND_VIDEO && item.m_nKind != SLIDE_KIND_AUDIO)
      continue;
    // A missing file keeps its full path in the copy, and the slide's narration is then skipped
    // too.
    if (!Exists(item.m_szPath)) continue;
    AddMedia(item.m_szPath, discName);
    // Changes only the slides in memory; the user's package is not written. AddMedia must come
    // first, as it needs the original path that this line replaces.
    CopyText(item.m_szPath, discName);
    if (item.m_bNarration && item.m_nNarrationSource == 1 && Exists(item.m_szNarration)) {
      AddMedia(item.m_szNarration, discName);
      CopyText(item.m_szNarration, discName);
    }
  }
  for (int k = 0; k < sections.GetSize(); ++k) {
    CSSAudioSection* section = sections.GetAt(k);
    if (!section) continue;
    std::vector<std::string> music = section->GetAudioFilename();
    for (std::string& file : music) {
      if (!Exists(file)) continue;
      AddMedia(file, discName);
      file = discName;
    }
    // The whole list is set back, so missing files keep their position and path among the renamed
    // ones.
    section->SetAudioFilename(music);
  }
  // 5. The package copy: its paths are disc names, beside it in the media folder.
  m_packageCopy = m_folder / kPackageName;
  // Saved only after both loops, when slides and sections hold disc names; earlier it would still
  // point into this computer's folders.
  if (vmbSaveSlideFileEx(m_packageCopy.c_str(), &slides, &settings, &sections, 0) && Exists(m_packageCopy.string()))
    AddMedia(m_packageCopy.string(), discName);
  else
    m_packageCopy.clear();
  return MakeGeneratedFiles();
}

bool CPCDiscSource::MakeGeneratedFiles() {
  std::error_code ec;
  // The autorun entries: the older one names the launcher; the freedesktop
  // one runs it from the disc's root, wherever the disc is mounted.
  m_autorunInf = m_folder / kAutorunInf;
  m_autorunScript = m_folder / kAutorunScript;
  const std::string inf = std::string("[autorun]\r\nopen=") + kLauncherName + "\r\nicon=" + kLauncherName + "\r\n";
  const std::string script = std::string("#!/bin/sh\ncd \"$(dirname \"$0\")\" && exec ./") + kLauncherName + "\n";
  if (!platform::WriteFileAtomic(m_autorunInf, inf, ec) || !platform::WriteFileAtomic(m_autorunScript, script, ec))
    return Fail("The disc's autorun files cannot be written.");
  fs::permissions(m_autorunScript, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec, ec);
  // The product information beside the player.
  PRODUCTINFO info{};
  klcGetInfo(0, KLC_INFO_PRODUCT, &info);
  // Both texts are used as C strings below, so each is ended by force in case its buffer was
  // filled to the last byte.
  info.szProductKey[sizeof info.szProductKey - 1] = 0;
  info.szVersionKey[sizeof info.szVersionKey - 1] = 0;
  m_information = m_folder / kInformationName;
  const std::string ini = m_information.string();
  if (!WritePrivateProfileString("Info", "Name", info.szProductKey, ini.c_str()) ||
      !WritePrivateProfileString("Info", "Version", info.szVersionKey, ini.c_str()) ||
      !WritePrivateProfileString("Info", "AppIni", "kesview.ini", ini.c_str()))
    return Fail("The disc's product information cannot be written.");
  // The user's settings, with the video driver's own playing switched off.
  m_settingsCopy = m_folder / "vmb.ini";
  // The copy comes before the two writes below, which change single values in it; in the other
  // order it would wipe them out. The user's own file stays as it is.
  if (!m_settings.empty() && fs::is_regular_file(m_settings, ec))
    fs::copy_file(m_settings, m_settingsCopy, fs::copy_options::overwrite_existing, ec);
  const std::string copy = m_settingsCopy.string();
  if (!WritePrivateProfileString("VIODRIVER", "KavloVideoPlay", "0", copy.c_str()) ||
      !WritePrivateProfileString("VIODRIVER", "KavloAudioPlay", "0", copy.c_str()))
    return Fail("The settings for the disc cannot be written.");
  return true;
}

std::vector<DiscFile> CPCDiscSource::Files(bool autorun) const {
  std::vector<DiscFile> files;
  if (autorun && !m_autorunInf.empty()) {
    files.push_back({kAutorunInf, m_autorunInf});
    files.push_back({kAutorunScript, m_autorunScript});
  }
  if (!m_launcher.empty()) files.push_back({kLauncherName, m_launcher});
  const std::string runtime = std::string(kRuntimeFolder) + "/";
  // Runtime places are relative to the runtime folder: "lib/libVmbSlide.so" becomes
  // "Kavlo/lib/libVmbSlide.so".
  for (const DiscFile& file : m_runtime) files.push_back({runtime + file.discPath, file.source});
  if (!m_information.empty()) files.push_back({runtime + kInformationName, m_information});
  if (!m_settingsCopy.empty()) files.push_back({runtime + kSettingsCopy, m_settingsCopy});
  const std::string media = std::string(kMediaFolder) + "/";
  for (size_t i = 0; i < m_media.size(); ++i) files.push_back({media + m_discNames[i], m_media[i]});
  return files;
}

uint64_t CPCDiscSource::TotalSize(int& count) const {
  // Counts the autorun files whether or not they will be written, so without them the total is
  // slightly high.
  const std::vector<DiscFile> files = Files(true);
  count = static_cast<int>(files.size());
  uint64_t total = 0;
  for (const DiscFile& file : files) {
    std::error_code ec;
    const auto size = fs::file_size(file.source, ec);
    // On failure file_size returns the largest value of its type, which would ruin the sum; such a
    // file is still in count.
    if (!ec) total += size;
  }
  return total;
}

}  // namespace pcdisc
