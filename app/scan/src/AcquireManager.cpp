/*
 * Runs scans from the choice of a source to saved page files. Init hands the scan library three
 * callbacks and restores the stored settings, Acquire starts a scan, and the library then calls
 * back through plain functions that forward to the one manager. A page that arrives is either cut
 * up by the slicing code or given the next free number, converted if the file format needs it, and
 * written. When the scan ends, the saved names go to the host for selection. Format, prefix,
 * counter and device live in the manager and are stored by SaveSettings, which Close calls.
 */
#include "scan/AcquireManager.h"
#include "scan/SaveFormatChoice.h"

#include <cstdio>
#include <utility>
#include <cstring>

#include "k32Base/k32Palette.h"
#include "K32SCAN/K32SCAN.h"
#include "k32File/k32File.h"
#include "platform/MessageBoxCodes.h"
#include "platform/TextCodec.h"
#include "scan/AutoSlicing.h"
#include "settings/SettingsStore.h"
#include "vmbBuf/vmbBuf.h"

namespace scan {
namespace {

constexpr int kDpiScale = 10000;  // resolutions travel in dpi x 10000

// A type is storable when all of its bits are present in both capability words; bitEx 0 asks
// nothing of the second word.
struct Capability {
  DWORD type, bit, bitEx;
};
// Deeper types share the first-word bit of their 8-bit kin and differ by the second word: 0x08
// alone admits IMGTYPE_GREY8, while IMGTYPE_GREY16 also needs 0x01 in the second word.
constexpr Capability kCapabilities[] = {
    {IMGTYPE_RGBA32, 0x40, 0}, {IMGTYPE_RGB24, 0x20, 0},    {IMGTYPE_INDEX8, 0x04, 0},
    {IMGTYPE_INDEX4, 0x02, 0}, {IMGTYPE_RGB16, 0x10, 0},    {IMGTYPE_GREY8, 0x08, 0},
    {IMGTYPE_BILEVEL, 0x01, 0}, {IMGTYPE_GREY16, 0x08, 0x01}, {IMGTYPE_RGB48, 0x20, 0x02},
    {IMGTYPE_RGBA64, 0x40, 0x04},
};

// Folder "/a", prefix "p", number 7 and extension "JPG" give "/a/p0007.JPG". Four digits are a
// minimum, not a limit: 12345 is written in full.
std::string NumberedName(std::string_view folder, std::string_view prefix, int n, std::string_view ext) {
  // The folder and the prefix meet at exactly one separator.
  std::string name(folder);
  if (!name.empty() && name.back() != '/') name += '/';
  name += prefix;
  char number[16];
  std::snprintf(number, sizeof number, "%04d", n);
  name += number;
  name += '.';
  name += ext;
  return name;
}

// Owns a palette made by a conversion.
struct LocalPalette {
  // Stays null unless a conversion fills it in. The destructor runs when ConvertAndWrite returns,
  // so the palette outlives the file write that uses it.
  HPALETTE palette = nullptr;
  ~LocalPalette() {
    if (palette) pal32Delete(palette);
  }
};

// The scan library's callbacks reach the one manager.
int ScanImage(HBUF32 buffer, HPALETTE palette, int resolution, DWORD dataType) {
  return TheAcquireManager().OnScanImage(buffer, palette, resolution, dataType);
}
int ScanDone() {
  TheAcquireManager().OnScanDone();
  return 0;
}
int ScanActivate() { return 0; }

// dst must hold at least K32SCAN_NAME_CHARS bytes. strncpy leaves no terminator when the text
// fills the space, so the last byte is set by hand and longer text is cut.
void CopyText(char* dst, const std::string& text) {
  std::strncpy(dst, text.c_str(), K32SCAN_NAME_CHARS - 1);
  dst[K32SCAN_NAME_CHARS - 1] = '\0';
}

}  // namespace

// The result is the library's own answer to k32ScanInit. Settings are loaded whatever that answer
// is, so the save format and prefix are filled in either way.
BOOL CAcquireManager::Init(HWND mainWindow) {
  K32SCANINIT init{};
  mainWindow_ = mainWindow;
  init.mainWindow = mainWindow;
  if (host_) {
    CopyText(init.manufacturer, host_->LoadString(kIdsManufacturer));
    CopyText(init.productFamily, host_->LoadString(kIdsAppTitle));
    CopyText(init.productName, host_->LoadString(kIdsAppTitle));
  }
  init.protocolMajor = 6;
  init.protocolMinor = 0;
  init.supportedGroups = 1;
  init.onDone = ScanDone;
  init.onImage = ScanImage;
  init.onActivate = ScanActivate;
  const BOOL up = k32ScanInit(&init);
  k32ScanSet48Bit(TRUE);
  LoadSettings();
  // DeviceType 0 means that no source is remembered. A stored source that the library refuses is
  // forgotten by clearing name and type together, as the two are valid only as a pair.
  if (DeviceType != 0 && !k32ScanSetSource(DeviceName.c_str(), static_cast<BYTE>(DeviceType & 0xFF), 0)) {
    DeviceName.clear();
    DeviceType = 0;
  }
  return up;
}

// The current source must be asked for before k32ScanCloseSource. The type in FirstQuery is asked
// first and the first type that answers is stored; when none does, the device is saved as empty
// name and type 0.
void CAcquireManager::Close() {
  const BYTE order[3] = {static_cast<BYTE>(FirstQuery & 0xFF), K32SCAN_TYPE_SCANNER, K32SCAN_TYPE_CAMERA};
  DeviceName.clear();
  DeviceType = 0;
  for (BYTE type : order) {
    char name[K32SCAN_NAME_CHARS + 1] = {};
    if (k32ScanGetSource(name, type)) {
      DeviceName = name;
      DeviceType = type;
      break;
    }
  }
  SaveSettings();
  k32ScanCloseSource();
}

BOOL CAcquireManager::ShowSelectSource() {
  k32ScanCloseSource();
  return k32ScanSelectSource();
}

// The comparison ignores case. A match that the library refuses does not end the search, so a
// later entry of the same name still gets its try. The list is freed whether or not a source was
// found.
BOOL CAcquireManager::SelectSourceByName(std::string_view name) {
  K32SCANSOURCE* list = nullptr;
  const int n = k32ScanEnumSource(&list);
  BOOL found = FALSE;
  for (int i = 0; i < n && !found; ++i)
    if (platform::EqualsNoCase(list[i].name, name)) found = k32ScanSetSource(list[i].name, list[i].type, 0) ? TRUE : FALSE;
  k32ScanFreeSourceList(list);
  return found;
}

BOOL CAcquireManager::Acquire(int mode, BOOL keep) {
  // Pages are saved as they arrive: without a format there is nothing to
  // save them as, so the user chooses one first or nothing is scanned.
  if (!EnsureSaveFormat(mainWindow_)) return FALSE;
  // Must come before the scan starts: it empties the path list, and pages delivered by the
  // callback append to that list.
  BeginAcquisition(keep);
  return k32ScanAcquire(mode);
}

// The library's callbacks carry no pointer to an object, so they find the manager here. It is
// built at the first call.
CAcquireManager& TheAcquireManager() {
  static CAcquireManager manager;
  return manager;
}

// When the library knows no "JPG", it returns before any field is changed. A default prefix that
// could not be part of a file name becomes the empty prefix, which is valid.
BOOL CAcquireManager::SetDefaultFormat() {
  const int id = k32FileGetFormatID("JPG", 0);
  if (id <= 0) return FALSE;
  FileFormat = id;
  ImageType = static_cast<int>(IMGTYPE_RGB24);
  FileExt = "JPG";
  const std::string prefix = host_ ? host_->LoadString(kIdsDefaultPrefix) : std::string();
  Prefix = IsValidPrefix(prefix) ? prefix : std::string();
  return TRUE;
}

// One test decides where all values come from: with no device name in the user's settings, each
// later read goes to the machine-wide key too, so the two sets are not mixed.
BOOL CAcquireManager::LoadSettings() {
  CSettingsStore store;
  DeviceName = store.GetString(kAcquireSection, "DeviceName");
  // First use: the installer's defaults in the machine-wide key.
  const BOOL machine = DeviceName.empty();
  if (machine) DeviceName = store.GetString(kAcquireSection, "DeviceName", nullptr, nullptr, TRUE);
  FileFormat = store.GetInt(kAcquireSection, "FileFormat", -1, nullptr, machine);
  FileSaveCapability = static_cast<DWORD>(store.GetInt(kAcquireSection, "FileSaveCapability", 0, nullptr, machine));
  FileSaveCapabilityEx = static_cast<DWORD>(store.GetInt(kAcquireSection, "FileSaveCapabilityEx", 0, nullptr, machine));
  ImageType = store.GetInt(kAcquireSection, "ImageType", 0, nullptr, machine);
  FileCount = store.GetInt(kAcquireSection, "FileCount", 0, nullptr, machine);
  if (FileCount > kMaxFileCount || FileCount < 0) FileCount = 0;
  Prefix = store.GetString(kAcquireSection, "Prefix", nullptr, nullptr, machine);
  if (!IsValidPrefix(Prefix)) Prefix.clear();
  FileExt = store.GetString(kAcquireSection, "FileExt", nullptr, nullptr, machine);
  if (FileFormat == -1 || ImageType == 0 || FileExt.empty()) SetDefaultFormat();
  // The extension outranks the stored format number. If "PNG" was stored with 5 and the library
  // now answers 7, 7 is taken; if the library does not know the extension, the JPG defaults
  // replace both.
  const int id = k32FileGetFormatID(FileExt.c_str(), 0);
  if (id != FileFormat) {
    if (id > 0) FileFormat = id;
    else SetDefaultFormat();
  }
  ToWeb = store.GetInt(kAcquireSection, "ToWeb", kToWebDefault, nullptr, machine);
  if (ToWeb < 0 || ToWeb > 2) ToWeb = kToWebDefault;
  DeviceType = 0;
  // A name without a type cannot be passed to k32ScanSetSource by Init, so it is dropped here.
  if (!DeviceName.empty()) {
    DeviceType = store.GetInt(kAcquireSection, "DeviceType", 0, nullptr, machine);
    if (DeviceType == 0) DeviceName.clear();
  }
  FirstQuery = store.GetInt(kAcquireSection, "FirstQuery", 1, nullptr, machine);
  return TRUE;
}

// The capability words are stored as int and cast back to DWORD by LoadSettings, so their bits
// survive the round trip.
BOOL CAcquireManager::SaveSettings() const {
  CSettingsStore store;
  store.WriteInt(kAcquireSection, "FileFormat", FileFormat);
  store.WriteInt(kAcquireSection, "FileSaveCapability", static_cast<int>(FileSaveCapability));
  store.WriteInt(kAcquireSection, "FileSaveCapabilityEx", static_cast<int>(FileSaveCapabilityEx));
  store.WriteInt(kAcquireSection, "ImageType", ImageType);
  store.WriteInt(kAcquireSection, "FileCount", FileCount);
  store.WriteString(kAcquireSection, "Prefix", Prefix.c_str());
  store.WriteString(kAcquireSection, "FileExt", FileExt.c_str());
  store.WriteInt(kAcquireSection, "ToWeb", ToWeb);
  store.WriteString(kAcquireSection, "DeviceName", DeviceName.c_str());
  store.WriteInt(kAcquireSection, "DeviceType", DeviceType);
  return TRUE;
}

// Keeps a generated name inside the save folder: separators, NUL and ".." at any place are
// refused, so "a..b" fails as well. An empty prefix passes; callers that need text must test for
// it themselves, as TakeSaveFormat does for the extension.
BOOL CAcquireManager::IsValidPrefix(std::string_view prefix) {
  if (prefix == "." || prefix == "..") return FALSE;
  for (char c : prefix)
    if (c == '/' || c == '\\' || c == '\0') return FALSE;
  return prefix.find("..") == std::string_view::npos;
}

BOOL CAcquireManager::SetPrefix(std::string_view prefix) {
  if (!IsValidPrefix(prefix)) return FALSE;
  Prefix = prefix;
  return TRUE;
}

// Returns the number used, or -1 with *out untouched. With start 3, step 1 and files 0003 and 0004
// present, the result is 5. A start outside 0 to kMaxFileCount begins at 0, and a step below 1
// becomes 1, since a step of 0 would test the same name forever.
int CAcquireManager::MakeNumberedFileName(std::string_view prefix, std::string_view extension, int start, int step,
                                          std::string* out) const {
  if (!out || !host_ || !IsValidPrefix(prefix) || !IsValidPrefix(extension)) return -1;
  const std::string folder = host_->GetFolderPath();
  if (folder.empty()) return -1;
  int n = start > kMaxFileCount || start < 0 ? 0 : start;
  if (step < 1) step = 1;
  std::string name = NumberedName(folder, prefix, n, extension);
  if (name.size() >= kMaxSavePath) return -1;
  while (kfIsFileExist(name.c_str())) {
    if (n >= kLastFileNumber) return -1;
    n += step;
    name = NumberedName(folder, prefix, n, extension);
    if (name.size() >= kMaxSavePath) return -1;
  }
  *out = std::move(name);
  return n;
}

// The counter moves past the number just given, so after 0005 the next search starts at 6. On
// failure it stays where it was.
BOOL CAcquireManager::MakeNextFileName(std::string* out) {
  const int n = MakeNumberedFileName(Prefix, FileExt, FileCount, 1, out);
  if (n < 0) return FALSE;
  FileCount = n + 1;
  return TRUE;
}

// An IMGTYPE_RGB48 page stays as it is if the format has 0x20 and the extended 0x02; without the
// latter it is to be saved as ImageType. A type missing from the table is passed through
// unchanged.
DWORD CAcquireManager::GetSaveDataType(DWORD dataType) const {
  for (const Capability& c : kCapabilities) {
    if (c.type != dataType) continue;
    const bool fits = (FileSaveCapability & c.bit) == c.bit && (FileSaveCapabilityEx & c.bitEx) == c.bitEx;
    return fits ? dataType : static_cast<DWORD>(ImageType);
  }
  return dataType;
}

// Gives 1 when written, 0 when the write fails and -1 when the conversion fails. The buffer comes
// by pointer because the conversion may put another in its place; the caller still owns whichever
// one is there on return.
int CAcquireManager::ConvertAndWrite(const std::string& path, HBUF32* buffer, HPALETTE palette, DWORD dataType,
                                     int resolution) {
  LocalPalette local;
  HPALETTE* pal = palette ? &palette : &local.palette;
  const DWORD saveType = GetSaveDataType(dataType);
  if (saveType != dataType && gfnConvertDataType(buffer, pal, dataType, saveType) <= 0) return -1;
  // The bound keeps the product within 32 bits: INT32_MAX / 10000 is 214748. 300 dpi becomes
  // 3000000, while zero, negative or larger resolutions are written as 0.
  const LONG dpi = resolution > 0 && resolution < INT32_MAX / kDpiScale ? resolution * kDpiScale : 0;
  return gfnWriteBufferToFile(path.c_str(), FileFormat, *buffer, *pal, saveType, dpi, dpi, nullptr, nullptr,
                              nullptr) == 1
             ? 1
             : 0;
}

// Takes over the page's buffer and palette: both are released at the end on success and failure
// alike, so no early return may be added before that point. The library gets 1 for success and 0
// for anything else.
int CAcquireManager::OnScanImage(HBUF32 buffer, HPALETTE palette, int resolution, DWORD dataType) {
  if (host_) host_->BeginBusy();
  int result = 0;
  SlicingState& slicing = ProgramSlicingState();
  if (slicing.active) {
    result = SlicePage(*this, buffer, resolution, dataType, palette);
  } else {
    std::string path;
    if (!MakeNextFileName(&path)) {
      result = -1;  // shown below, once
    } else {
      // A page that cannot be converted or written is a failure, never a
      // silently dropped page.
      result = ConvertAndWrite(path, &buffer, palette, dataType, resolution) == 1 ? 1 : 0;
      if (result == 1) AddSavedFile(path);
    }
  }
  if (host_) {
    host_->EndBusy();
    // While slicing is active, a result of 0 raises no message; a negative one does. Without
    // slicing, any result but 1 is reported.
    if (result != 1 && !(slicing.active && result == 0)) host_->ShowMessage(kIdsAcquireFailed);
  }
  // After a conversion this may be a different buffer from the one passed in, which is why it is
  // freed here through the updated variable.
  if (buffer) buf32Free(buffer);
  if (palette) pal32Delete(palette);
  return result == 1 ? 1 : 0;
}

void CAcquireManager::BeginAcquisition(BOOL keep) {
  keepSavedPaths_ = keep;
  savedPaths_.clear();
}

BOOL CAcquireManager::AddSavedFile(const std::string& path) {
  if (keepSavedPaths_) savedPaths_.push_back(path);
  return TRUE;
}

// The host wants bare names, so "/a/p0001.JPG" is passed as "p0001.JPG", with the first name also
// given separately. It is called with an empty list too when no paths were kept.
BOOL CAcquireManager::SelectSavedFiles() {
  if (!host_) return FALSE;
  std::vector<std::string> names;
  if (keepSavedPaths_)
    for (const std::string& p : savedPaths_) {
      const size_t slash = p.rfind('/');
      names.push_back(slash == std::string::npos ? p : p.substr(slash + 1));
    }
  host_->SelectFiles(names, names.empty() ? std::string() : names.front());
  return TRUE;
}

// The order is a preference, not the order of the bits: 0x0C holds both 0x04 and 0x08 and yields
// IMGTYPE_INDEX8. No known bit yields 0, which LoadSettings treats as a missing format.
DWORD CAcquireManager::GetPreferredDataType(DWORD capability) {
  static constexpr std::pair<DWORD, DWORD> kOrder[] = {{0x20, IMGTYPE_RGB24}, {0x10, IMGTYPE_RGB16},
                                                       {0x04, IMGTYPE_INDEX8}, {0x08, IMGTYPE_GREY8},
                                                       {0x02, IMGTYPE_INDEX4}, {0x01, IMGTYPE_BILEVEL},
                                                       {0x40, IMGTYPE_RGBA32}};
  for (const auto& [bit, type] : kOrder)
    if (capability & bit) return type;
  return 0;
}

// Everything is checked before the first assignment, so a refusal leaves the old settings whole.
// Blanks around the prefix are trimmed first: "  ab " is judged and stored as "ab". A new prefix
// restarts the numbering at 0, and a toWeb outside 0 to 2 keeps the former choice.
BOOL CAcquireManager::TakeSaveFormat(int format, DWORD capability, DWORD capabilityEx, std::string_view extension,
                                     std::string_view prefix, int toWeb) {
  const size_t first = prefix.find_first_not_of(" \t\r\n");
  prefix = first == std::string_view::npos ? std::string_view() : prefix.substr(first, prefix.find_last_not_of(" \t\r\n") - first + 1);
  if (format <= 0 || !IsValidPrefix(prefix) || !IsValidPrefix(extension) || extension.empty()) return FALSE;
  FileFormat = format;
  FileSaveCapability = capability;
  FileSaveCapabilityEx = capabilityEx;
  ImageType = static_cast<int>(GetPreferredDataType(capability));
  FileExt = extension;
  if (prefix != Prefix) {
    Prefix = prefix;
    FileCount = 0;
  }
  if (toWeb >= 0 && toWeb <= 2) ToWeb = toWeb;
  return TRUE;
}

namespace {
// Null until SetSaveFormatDialog is called; until then ChooseSaveFormat fails, and with it an
// Acquire that has no format yet.
SaveFormatDialogProc g_saveFormatDialog = nullptr;
}  // namespace

void SetSaveFormatDialog(SaveFormatDialogProc proc) { g_saveFormatDialog = proc; }

// Any answer but IDOK leaves the settings alone. After IDOK a false TakeResult is no failure: it
// restarts the numbering at 0, and the chosen values are taken over all the same.
BOOL CAcquireManager::ChooseSaveFormat(HWND parent) {
  if (!g_saveFormatDialog) return FALSE;
  CSaveFormatChoice choice;
  choice.Start(FileFormat, Prefix, ToWeb);
  if (g_saveFormatDialog(parent, choice) != IDOK) return FALSE;
  int format = 0, imageType = 0;
  std::string extension;
  DWORD capability = 0, capabilityEx = 0;
  if (!choice.TakeResult(&format, &imageType, &Prefix, &extension, &capability, &capabilityEx)) FileCount = 0;
  FileFormat = format;
  ImageType = imageType;
  FileExt = extension;
  FileSaveCapability = capability;
  FileSaveCapabilityEx = capabilityEx;
  ToWeb = choice.ToWeb();
  return TRUE;
}

BOOL CAcquireManager::EnsureSaveFormat(HWND parent) { return FileFormat < 0 ? ChooseSaveFormat(parent) : TRUE; }

void CAcquireManager::OnScanDone() {
  SelectSavedFiles();
  ResetStiEvent();
}

}  // namespace scan
