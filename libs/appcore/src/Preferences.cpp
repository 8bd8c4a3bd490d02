/*
 * Loads, saves and compares the program's preferences, one settings section for each page. Tables
 * of name, member and default drive both reading and writing of the plain integers, while colours,
 * texts, editors and binary blocks are handled by hand between them. Load also passes colours and
 * textures to the colour scheme of the registered services, so SetPreferenceServices has to come
 * first for that to take effect. ShowDialog keeps a copy of the record, lets the dialog edit the
 * live one, saves it and derives change flags from the difference.
 */
#include "appcore/Preferences.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "FixedText.h"
#include "appcore/AppResources.h"
#include "appcore/KnownPaths.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "k32File/k32File.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "platform/SystemColors.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "platform/ui/Dib.h"
#include "settings/SettingsStore.h"
#include "vmbBuf/vmbBuf.h"

namespace appcore {
namespace {

// The numbers are indexes into the page names of PreferenceSection, so the two must change
// together. The gap from 5 to 9 covers pages that are named there but not loaded by CPreferences.
enum Page {
  kGeneral = 0,
  kImageEditor = 1,
  kCache = 2,
  kThumbnailSize = 3,
  kViewer = 4,
  kColorScheme = 10,
  kCameraExif = 11,
  kBrowser = 12,
};

// The position here is also the index into Editors, for reading and for writing.
constexpr const char* kEditorValues[3] = {"DefaultEditor", "Editor1", "Editor2"};

// Plain integer values of a page, in the order they are read and written.
struct IntValue {
  const char* name;
  // A member pointer lets the same table row serve PageValues::Read and PageValues::Write, so a
  // key cannot be read into one field and written from another.
  int CPreferences::*member;
  int defaultValue;
};
using P = CPreferences;

// The default 999 for bBkgColor marks a choice not yet made. LoadGeneral has
// DefaultBackgroundPicture turn it into 0 or 1 before anything else uses it.
constexpr IntValue kGeneralHead[] = {{"RestartLastFolder", &P::RestartLastFolder, 0},
                                     {"RemRecentFolder", &P::RemRecentFolder, 1},
                                     {"RecentFolderCount", &P::RecentFolderCount, 9},
                                     {"bBkgColor", &P::bBkgColor, 999},
                                     {"bThumbColor", &P::bThumbColor, 1}};
// The page is split into three tables because colours, paths and the colour profile are read and
// written between them.
constexpr IntValue kGeneralMiddle[] = {{"EnablePIM", &P::EnablePIM, 1},
                                       {"ShowPIM_Warning", &P::ShowPIM_Warning, 1},
                                       {"IfCheckWebUpdate", &P::IfCheckWebUpdate, 1},
                                       {"WepUpdatePeriod", &P::WepUpdatePeriod, 0},
                                       {"IfEnableColorManagement", &P::IfEnableColorManagement, 1}};
constexpr IntValue kGeneralTail[] = {{"ShowAutoFixWarning", &P::ShowAutoFixWarning, 1},
                                     {"AutoFixAction", &P::AutoFixAction, 2},
                                     {"LaunchEasyWizard", &P::LaunchEasyWizard, 1}};
// AutoDetectMemoryCard is neither read nor written.
constexpr IntValue kBrowserValues[] = {{"Dispname", &P::Dispname, 1},
                                       {"DispInfo", &P::DispInfo, 1},
                                       {"DispTooltip", &P::DispTooltip, 1},
                                       {"BrowseHidden", &P::BrowseHidden, 0},
                                       {"DisplayGoUpALevel", &P::DisplayGoUpALevel, 0},
                                       {"ShowFolders", &P::ShowFolders, 1},
                                       {"AutoDetectMemoryCardDB", &P::AutoDetectMemoryCardDB, 1},
                                       {"AutoDetectMemoryCardRespondMode", &P::AutoDetectMemoryCardRespondMode, 0},
                                       {"AutoDetectCDInsertedforScanCD", &P::AutoDetectCDInsertedforScanCD, 1},
                                       {"AutoResequenceFilename", &P::AutoResequenceFilename, 0},
                                       {"ShowGridline", &P::ShowGridline, 0}};
// "CacheFolder" is handled between this table and kCacheTail.
constexpr IntValue kCacheHead[] = {{"SaveCache", &P::SaveCache, 1},
                                   {"NoCacheLimit", &P::NoCacheLimit, 0},
                                   {"CacheSize", &P::CacheSize, 100000}};
constexpr IntValue kCacheTail[] = {{"UseExifThumbnail", &P::UseExifThumbnail, 1},
                                   {"Factor", &P::Factor, 1},
                                   {"SameFolder", &P::SameFolder, 0},
                                   {"AssosiateSound", &P::AssosiateSound, 1}};
constexpr IntValue kThumbnailValues[] = {{"Width", &P::Width, 80}, {"Height", &P::Height, 80}, {"Lock", &P::Lock, 0}};
// After AutoAdvDelay and the two background settings.
constexpr IntValue kViewerValues[] = {{"KesDifBkWhenFullScr", &P::KesDifBkWhenFullScr, 0},
                                      {"RepeatContinuously", &P::RepeatContinuously, 0},
                                      {"Resize", &P::Resize, 1},
                                      {"UseComPal", &P::UseComPal, 1},
                                      {"DisplayTrueColor", &P::DisplayTrueColor, 1},
                                      {"ZoomRatio", &P::ZoomRatio, 1},
                                      {"FullScreen", &P::FullScreen, 0},
                                      {"PlaySound", &P::PlaySound, 1},
                                      {"AlwaysOpen", &P::AlwaysOpen, 0},
                                      {"Enlarge", &P::Enlarge, 0},
                                      {"ConfirmWhenEndOfFolder", &P::ConfirmWhenEndOfFolder, 1},
                                      {"ActionWhenEndOfFolder", &P::ActionWhenEndOfFolder, 0},
                                      {"ActionWhenBeginOfFolder", &P::ActionWhenBeginOfFolder, 0}};
constexpr IntValue kCameraValues[] = {{"UseJFIFDescAsDefault", &P::UseJFIFDescAsDefault, 1},
                                      {"DisplayActualFocal", &P::DisplayActualFocal, 0}};
constexpr IntValue kColorSchemeValues[] = {
    {"VisualConfirmDialog-ShowImage", &P::VisualConfirmDialog_ShowImage, 1}};

std::mutex g_servicesMutex;
PreferenceServices g_services;

// Hands out a copy, so callbacks run without the lock held and may themselves call
// SetPreferenceServices. The colour scheme is copied as a bare pointer, so the object behind it
// must outlive its use.
PreferenceServices Services() {
  std::lock_guard<std::mutex> lock(g_servicesMutex);
  return g_services;
}

// Takes no size: each buffer passed in must hold MAX_PATH bytes.
void CopyText(char* buffer, std::string_view text) { detail::CopyToFixed(text, buffer, MAX_PATH); }

// System colours come from the window layer; without it (a process with no
// display) the usual light face and black text stand in.
COLORREF SystemColor(int index, COLORREF fallback) { return platform::SystemColor(index, fallback); }

// One page's values, read and written through a store made for each use.
class PageValues {
 public:
  explicit PageValues(int page) : m_section(PreferenceSection(page)) {}
  int Int(const char* name, int defaultValue) const {
    return m_store.GetInt(m_section.c_str(), name, defaultValue);
  }
  void Text(const char* name, char* buffer, const char* defaultText) const {
    CopyText(buffer, m_store.GetString(m_section.c_str(), name, defaultText));
  }
  // Returns the text uncut, for values that still have to be split or compared with the marker;
  // the overload above cuts to MAX_PATH.
  std::string Text(const char* name, const char* defaultText) const {
    return m_store.GetString(m_section.c_str(), name, defaultText);
  }
  void Put(const char* name, int value) const { m_store.WriteInt(m_section.c_str(), name, value); }
  void Put(const char* name, const char* text) const { m_store.WriteString(m_section.c_str(), name, text); }
  void Read(CPreferences& p, std::span<const IntValue> values) const {
    for (const IntValue& value : values) p.*value.member = Int(value.name, value.defaultValue);
  }
  void Write(const CPreferences& p, std::span<const IntValue> values) const {
    for (const IntValue& value : values) Put(value.name, p.*value.member);
  }
  bool PutBinary(const char* name, const CBackgroundSetting& setting) const {
    // Save is called twice: with null it only answers the size needed, then it fills the block.
    std::vector<uint8_t> block(setting.Save(nullptr));
    setting.Save(block.data());
    return m_store.WriteBinary(m_section.c_str(), name, block.data(), static_cast<UINT>(block.size())) != 0;
  }
  // If nothing is stored, `setting` keeps what it held, which on a first load is the value given
  // by the constructor.
  void GetBinary(const char* name, CBackgroundSetting& setting) const {
    std::unique_ptr<BYTE[]> data;
    UINT size = 0;
    if (m_store.GetBinary(m_section.c_str(), name, data, size) && data)
      setting.Load(std::span<const uint8_t>(data.get(), size));
  }

 private:
  std::string m_section;
  CSettingsStore m_store;
};

// The texture of one area: the picture file, else the resource bitmap.
// Answers the DIB (empty for none) and switches the area to colour mode
// when neither can be had.
std::vector<uint8_t> LoadTexture(int& isColor, char* picture, UINT bitmapId) {
  std::vector<uint8_t> dib;
  // Any nonzero value means plain colour, so neither the file nor the resource is touched.
  if (isColor != 0) return dib;
  if (picture[0] != '\0' && kfIsFileExist(picture)) {
    const auto read = Services().readImageFileToDib;
    // A reader answers 0 for success. Having no reader registered counts as a failed read.
    const int result = read ? read(picture, dib) : 1;
    if (result != 0) {
      dib.clear();
      isColor = 1;
    }
    // A file that exists but cannot be read does not fall back to the resource bitmap. The area
    // turns to colour and the path is kept.
    return dib;
  }
  // The named file is gone or none was set. The path is emptied in the caller's field too, so the
  // next Save stores it empty.
  picture[0] = '\0';
  if (!LoadBitmapResourceDib(bitmapId, dib)) {
    dib.clear();
    isColor = 1;
  }
  return dib;
}

}  // namespace

std::string PreferenceSection(int pageIndex) {
  static const char* const kPages[] = {"General",  "Image Editor", "Cache",        "Thumbnail Size", "Viewer",
                                       "Screen Show", "Attributes", "Music",      "Display",        "Associate",
                                       "Color Scheme", "Camera and Exif", "Browser"};
  // Indexes outside the table fall back to the General page.
  if (pageIndex < 0 || pageIndex >= static_cast<int>(std::size(kPages))) pageIndex = 0;
  const char* page = kPages[pageIndex];
  // The Viewer page alone has a group of its own: 2 gives "Preference\General\Cache", 4 gives
  // "Preference\Viewer\Viewer".
  const char* group = pageIndex == kViewer ? "Viewer" : "General";
  return std::string("Preference\\") + group + "\\" + page;
}

void SetPreferenceServices(PreferenceServices services) {
  // A load already under way goes on with the copies it has taken.
  std::lock_guard<std::mutex> lock(g_servicesMutex);
  g_services = std::move(services);
}

namespace {

bool ConvertBitmapResource(UINT id, std::vector<uint8_t>& dib) {
  const platform::ResourceLibrary* library = platform::ResourceLibrary::FromHandle(AfxGetResourceHandle());
  if (!library) return false;
  const platform::res::BlobEntry* entry = library->Find(platform::res::kTypeBitmap, id);
  if (!entry || entry->data.empty()) return false;
  // The texture bitmaps are stored as BMP files, read here without the
  // toolkit; a bitmap stored in another format is refused.
  const std::span<const uint8_t> bytes = entry->data;
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  if (!platform::ui::PackedDibFromFile(bytes, dib)) return false;
  platform::ui::DibInfo info;
  // Only the verdict matters here; the header is then copied out whole, because a byte vector
  // promises no alignment for reading it in place.
  if (!platform::ui::ParseDibHeader(dib, info)) return false;
  // The header's image size, when the bitmap leaves it 0.
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), sizeof header);
  if (header.biSizeImage == 0) {
    // Rows are padded to 4 bytes. A width of 10 at 24 bits makes 240 bits; (240 + 31) / 32 is 8,
    // times 4 gives 32 bytes instead of 30.
    const uint32_t stride = ((static_cast<uint32_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    // A negative height marks a bitmap stored from the top down, so the size uses its magnitude:
    // -5 rows of 32 bytes make 160.
    header.biSizeImage = stride * static_cast<uint32_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    std::memcpy(dib.data(), &header, sizeof header);
  }
  return true;
}

}  // namespace

bool LoadBitmapResourceDib(UINT id, std::vector<uint8_t>& dib) {
  dib.clear();
  try {
    if (ConvertBitmapResource(id, dib)) return true;
  } catch (const std::bad_alloc&) {
    // Running out of memory becomes an entry in the error record and a false answer, so callers
    // need not catch anything for it.
    c32SetDLLErrInfo(nullptr, 1001, 0, 0, 0, 0);
  }
  // The conversion may have filled part of `dib` before it failed; callers can rely on an empty
  // one after false.
  dib.clear();
  return false;
}

std::string DefaultBackgroundPicture(int& bBkgColor, const std::string& skinsFolder, const std::string& oemFile) {
  // First use: the area becomes plain colour, unless the OEM file names a default skin, which
  // switches it to picture mode and is returned at once. Any other value is left alone.
  if (bBkgColor == 999) {
    bBkgColor = 1;
    char skin[MAX_PATH] = {};
    if (!oemFile.empty()) GetPrivateProfileString("SKIN", "DEFAULTSKIN", "", skin, sizeof skin, oemFile.c_str());
    if (skin[0] != '\0') {
      bBkgColor = 0;
      return platform::JoinPath(skinsFolder, skin);
    }
  }
  // The stock picture is offered whatever the colour mode, provided the skins folder exists;
  // otherwise the default is empty.
  if (std::filesystem::is_directory(skinsFolder)) return platform::JoinPath(skinsFolder, "Back01.BMP");
  return {};
}

int ClampRecentFolderCount(int value) { return std::clamp(value, 1, 9); }

// Keeps the ratio within -16 to 16 and without 0 and -1, which both become 1. So -20 gives -16, -2
// stays as it is, and 40 gives 16.
int ClampZoomRatio(int value) {
  if (value < -16) return -16;
  if (value > 16) return 16;
  if (value == 0 || value == -1) return 1;
  return value;
}

// Sides below 1 return to 80, the default in kThumbnailValues; there is no upper limit.
int ClampThumbnailSide(int value) { return value < 1 ? 80 : value; }

CPreferences::CPreferences() {
  // Every field starts at zero; the owned background settings exist from the
  // start, the cache folder buffer from the first load.
  RemRecentFolder = RecentFolderCount = bBkgColor = bThumbColor = 0;
  crBkg = crThumb = crText = 0;
  szBkg[0] = szThumb[0] = VisitFolder[0] = CMYKProfile[0] = CDCatalogDataPath[0] = '\0';
  RestartLastFolder = EnablePIM = ShowPIM_Warning = IfCheckWebUpdate = WepUpdatePeriod = 0;
  IfEnableColorManagement = RenderingIntent = ShowAutoFixWarning = AutoFixAction = LaunchEasyWizard = 0;
  Dispname = DispInfo = DispTooltip = BrowseHidden = DisplayGoUpALevel = ShowFolders = 0;
  AutoDetectMemoryCard = AutoDetectMemoryCardDB = AutoDetectMemoryCardRespondMode = 0;
  AutoDetectCDInsertedforScanCD = AutoResequenceFilename = ShowGridline = 0;
  std::memset(Editors, 0, sizeof Editors);
  SaveCache = NoCacheLimit = CacheSize = UseExifThumbnail = Factor = SameFolder = AssosiateSound = 0;
  Width = Height = Lock = 0;
  AutoAdvDelay = KesDifBkWhenFullScr = 0;
  // Both objects must exist before the first load or save, because LoadViewer and Save dereference
  // them without a test.
  BackTexture = std::make_shared<CBackgroundSetting>(0x999999);
  BackTexture_FullScr = std::make_shared<CBackgroundSetting>(0xFF0000);
  RepeatContinuously = Resize = UseComPal = DisplayTrueColor = ZoomRatio = FullScreen = PlaySound = 0;
  AlwaysOpen = Enlarge = ConfirmWhenEndOfFolder = ActionWhenEndOfFolder = ActionWhenBeginOfFolder = 0;
  UseJFIFDescAsDefault = DisplayActualFocal = VisualConfirmDialog_ShowImage = 0;
}

void CPreferences::LoadGeneral() {
  const PageValues v(kGeneral);
  v.Read(*this, kGeneralHead);
  // The stored number may be anything, so it is brought into 1 to 9 straight after reading.
  RecentFolderCount = ClampRecentFolderCount(RecentFolderCount);
  crBkg = static_cast<COLORREF>(v.Int("crBkg", 0x999999));
  crThumb = static_cast<COLORREF>(v.Int("crThumb", static_cast<int>(SystemColor(COLOR_BTNFACE, 0xF0F0F0))));
  crText = static_cast<COLORREF>(v.Int("crText", static_cast<int>(SystemColor(COLOR_BTNTEXT, 0x000000))));

  std::string oem;
  // An empty path makes DefaultBackgroundPicture skip the skin lookup.
  if (!GetOemDataFilePath(oem)) oem.clear();
  // Needs bBkgColor from kGeneralHead and may change it, so it runs after that table. It runs even
  // when a picture is stored, because the 999 marker has to be resolved either way.
  const std::string defaultBkg =
      DefaultBackgroundPicture(bBkgColor, GetProgramFolder() + LoadAppString(kIdsSkinsFolder), oem);
  v.Text("szBkg", szBkg, defaultBkg.c_str());
  v.Text("szThumb", szThumb, "");
  v.Text("VisitFolder", VisitFolder, "");
  v.Read(*this, kGeneralMiddle);
  v.Text("CMYKProfile", CMYKProfile, "Kavlo Vimbra 85 CMYK.icc");
  RenderingIntent = v.Int("RenderingIntent", 0);
  // Comes after the profile, the intent and the enabling flag, which sits in kGeneralMiddle, have
  // all been read.
  gfnSetCmykDefault(IfEnableColorManagement != 0, CMYKProfile, RenderingIntent);
  v.Read(*this, kGeneralTail);
  v.Text("CDCatalogDataPath", CDCatalogDataPath, "");
}

// Depends on the modes and paths read by LoadGeneral. The textures are loaded even without a
// colour scheme, because LoadTexture also corrects the mode and path fields.
void CPreferences::LoadTextures() {
  IPreferenceColorScheme* scheme = Services().colorScheme;
  const std::vector<uint8_t> background = LoadTexture(bBkgColor, szBkg, kIdbBackgroundTexture);
  if (scheme) scheme->SetBackgroundTexture(background);
  const std::vector<uint8_t> thumbnail = LoadTexture(bThumbColor, szThumb, kIdbThumbnailTexture);
  if (scheme) scheme->SetThumbnailTexture(thumbnail);
  if (scheme) {
    // Follows both LoadTexture calls, since each may have switched its area to colour mode and the
    // scheme must receive the final modes.
    scheme->SetColors(crBkg, crThumb, crText, bThumbColor, bBkgColor);
    scheme->PrepareScreenBackground();
  }
}

void CPreferences::LoadBrowser() {
  PageValues(kBrowser).Read(*this, kBrowserValues);
  AutoDetectMemoryCard = 0;  // never read: cards come through the card monitor
}

void CPreferences::LoadEditors() {
  const PageValues v(kImageEditor);
  std::memset(Editors, 0, sizeof Editors);
  bool found = false;
  for (int i = 0; i < 3; ++i) {
    const std::string value = v.Text(kEditorValues[i], kPreferenceMarker);
    // The marker is passed as the default, so getting it back means the key is absent, which
    // differs from a stored empty text.
    if (platform::EqualsNoCase(value, kPreferenceMarker)) continue;
    found = true;
    // A flag character, the name, '@', the path.
    const size_t at = value.find('@', 1);
    // "1Paint@/bin/p" has its '@' at 6, giving the name "Paint" from index 1 and the path from
    // index 7. The first '@' divides, so a path may contain one but a name may not. A malformed
    // entry ends the loop, and it and the later slots stay empty.
    if (value.empty() || at == std::string::npos) break;
    // Every flag character except '0' counts as enabled.
    Editors[i].enabled = value[0] != '0';
    CopyText(Editors[i].name, std::string_view(value).substr(1, at - 1));
    CopyText(Editors[i].path, std::string_view(value).substr(at + 1));
  }
  // Installed editors are proposed only when none of the three keys is stored; a single stored
  // entry, even a malformed one, rules them out.
  if (found) return;
  const PreferenceServices services = Services();
  const std::string a = services.photoEditorPath ? services.photoEditorPath() : std::string();
  const std::string b = services.consumerEditorPath ? services.consumerEditorPath() : std::string();
  auto set = [this](int i, UINT nameId, const std::string& path) {
    Editors[i].enabled = 1;
    CopyText(Editors[i].name, LoadAppString(nameId));
    CopyText(Editors[i].path, path);
  };
  // The photo editor takes the first slot when it has a path, with the consumer editor second.
  // Alone, the consumer editor moves up to the first.
  if (!a.empty()) {
    set(0, kIdsPhotoEditorName, a);
    if (!b.empty()) set(1, kIdsConsumerEditorName, b);
  } else if (!b.empty()) {
    set(0, kIdsConsumerEditorName, b);
  }
}

void CPreferences::LoadCache() {
  const PageValues v(kCache);
  // Each load makes a fresh zeroed buffer, so a holder of the earlier pointer keeps its old text.
  CacheFolder = std::shared_ptr<char[]>(new char[MAX_PATH]());
  v.Read(*this, kCacheHead);
  std::string folder = v.Text("CacheFolder", kPreferenceMarker);
  // Only an absent key leads to the default; a folder stored as empty text stays empty.
  if (folder == kPreferenceMarker) {
    const std::string name = LoadAppString(kIdsCacheFolder);
    char sample[MAX_PATH];
    // An empty resource name is not passed to the library; the folder is then the program folder
    // itself.
    if (!name.empty() && k32GetAppSampleFolder(sample, sizeof sample, 0, name.c_str()))
      folder = sample;
    else
      folder = GetProgramFolder() + name;
  }
  CopyText(CacheFolder.get(), folder);
  v.Read(*this, kCacheTail);
}

void CPreferences::LoadThumbnailSize() {
  PageValues(kThumbnailSize).Read(*this, kThumbnailValues);
  Width = ClampThumbnailSide(Width);
  Height = ClampThumbnailSide(Height);
}

void CPreferences::LoadViewer() {
  const PageValues v(kViewer);
  AutoAdvDelay = v.Int("AutoAdvDelay", 5);
  // The two background blocks are read into the existing objects, so pointers to them stay valid
  // across a reload.
  v.GetBinary("BackTexture", *BackTexture);
  v.GetBinary("BackTexture_FullScr", *BackTexture_FullScr);
  v.Read(*this, kViewerValues);
  ZoomRatio = ClampZoomRatio(ZoomRatio);
}

// LoadGeneral has to come before LoadTextures, which works on its fields. Missing values take
// their defaults, so the answer is 1 on each normal return.
int CPreferences::Load(HWND) {
  LoadGeneral();
  LoadTextures();
  LoadBrowser();
  LoadEditors();
  LoadCache();
  LoadThumbnailSize();
  LoadViewer();
  PageValues(kCameraExif).Read(*this, kCameraValues);
  PageValues(kColorScheme).Read(*this, kColorSchemeValues);
  return 1;
}

int CPreferences::Save(HWND) {
  {
    const PageValues v(kGeneral);
    v.Write(*this, kGeneralHead);
    v.Put("crBkg", static_cast<int>(crBkg));
    v.Put("crThumb", static_cast<int>(crThumb));
    v.Put("crText", static_cast<int>(crText));
    v.Put("szBkg", szBkg);
    v.Put("szThumb", szThumb);
    v.Put("VisitFolder", VisitFolder);
    v.Write(*this, kGeneralMiddle);
    v.Put("CMYKProfile", CMYKProfile);
    v.Put("RenderingIntent", RenderingIntent);
    // Repeated here so that a profile changed in the dialog applies at once and not only after the
    // next load.
    gfnSetCmykDefault(IfEnableColorManagement != 0, CMYKProfile, RenderingIntent);
    v.Write(*this, kGeneralTail);
    v.Put("CDCatalogDataPath", CDCatalogDataPath);
  }
  PageValues(kBrowser).Write(*this, kBrowserValues);
  {
    const PageValues v(kImageEditor);
    for (int i = 0; i < 3; ++i) {
      // Writes the form LoadEditors splits. An empty slot becomes "0@", which reads back as a
      // disabled editor with empty name and path but counts as found, so installed editors are not
      // proposed again after a save.
      const std::string value =
          std::string(Editors[i].enabled ? "1" : "0") + Editors[i].name + "@" + Editors[i].path;
      v.Put(kEditorValues[i], value.c_str());
    }
  }
  // Before the first load there is no folder buffer, and the whole cache page is then left as
  // stored.
  if (CacheFolder) {
    const PageValues v(kCache);
    v.Write(*this, kCacheHead);
    v.Put("CacheFolder", CacheFolder.get());
    v.Write(*this, kCacheTail);
  }
  PageValues(kThumbnailSize).Write(*this, kThumbnailValues);
  {
    const PageValues v(kViewer);
    v.Put("AutoAdvDelay", AutoAdvDelay);
    // A block that cannot be written ends the save with 0. The pages before it are already stored
    // by then; the remaining viewer values and the two pages after them are not.
    if (!v.PutBinary("BackTexture", *BackTexture) || !v.PutBinary("BackTexture_FullScr", *BackTexture_FullScr))
      return 0;
    v.Write(*this, kViewerValues);
  }
  PageValues(kCameraExif).Write(*this, kCameraValues);
  PageValues(kColorScheme).Write(*this, kColorSchemeValues);
  return 1;
}

int CPreferences::ComputeChangeFlags(const CPreferences& before, const CPreferences& after) {
  // Set even when the records are equal; the other flags say what differs.
  int flags = PREF_CHANGED;
  if (before.Width != after.Width || before.Height != after.Height) flags |= PREF_CHANGED_THUMB_SIZE;
  if (before.ShowGridline != after.ShowGridline || before.bBkgColor != after.bBkgColor ||
      before.bThumbColor != after.bThumbColor || before.crBkg != after.crBkg || before.crThumb != after.crThumb ||
      before.crText != after.crText || std::strcmp(before.szBkg, after.szBkg) != 0 ||
      std::strcmp(before.szThumb, after.szThumb) != 0)
    flags |= PREF_CHANGED_COLORS;
  if (before.Dispname != after.Dispname) flags |= PREF_CHANGED_DISPNAME;
  if (before.DispInfo != after.DispInfo) flags |= PREF_CHANGED_DISPINFO;
  // For the cache only switching it on, from 0 to 1, asks for a reload; switching it off does not.
  if (before.BrowseHidden != after.BrowseHidden || before.DisplayGoUpALevel != after.DisplayGoUpALevel ||
      before.ShowFolders != after.ShowFolders || (before.SaveCache == 0 && after.SaveCache == 1))
    flags |= PREF_CHANGED_RELOAD;
  return flags;
}

int CPreferences::ShowDialog(const std::function<bool(CPreferences&)>& runDialog,
                             const std::function<void(int)>& applyGridLines) {
  if (!runDialog) return 0;
  // The record as it was, with its own copy of the cache folder text.
  CPreferences before = *this;
  if (CacheFolder) {
    // A copied shared_ptr would point to the same buffer, and the dialog's edits would then show
    // up in the earlier record too.
    before.CacheFolder = std::shared_ptr<char[]>(new char[MAX_PATH]());
    CopyText(before.CacheFolder.get(), CacheFolder.get());
  }
  // The dialog works on the live record, and `before` is not copied back on refusal. A dialog that
  // answers false must therefore leave the fields as it found them.
  if (!runDialog(*this)) return 0;
  Save(nullptr);
  const int flags = ComputeChangeFlags(before, *this);
  // Called only when the grid line setting differs from before, and only if a callback was given.
  if (before.ShowGridline != ShowGridline && applyGridLines) applyGridLines(ShowGridline);
  SyncExplorerProgIds(kImageProgId);
  return flags;
}

}  // namespace appcore
