// The routines of the conversions that reach the file-format library and the
// program's own modules: the format of a picture file and its file data,
// output extensions by format, GIF re-encoding and the folder chooser.

#include <sys/stat.h>

#include <string>

#include "files/PathUtils.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/SystemInfo.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "platform/Modules.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"

namespace files {

namespace {

constexpr char kGifLibrary[] = "kssagcvt.dll";
constexpr char kBrowseLibrary[] = "k32brows.dll";
constexpr char kGifSection[] = "kfGif";
constexpr char kInterlaceKey[] = "INTERLACE";
// Only this value of INTERLACE asks for an interlaced GIF; a missing ini file or key reads as -1
// and gives a plain one.
constexpr int kInterlaceOn = 2;
constexpr int kPixelsPerInchScale = 10000;  // resolutions are dpi x 10000

// The entries of the two modules, looked up by name.
using GifToGifProc = int (*)(const char*, const char*, int, int, int, int, int);
using FindFileProc = int (*)(HWND, HINSTANCE, HWND, const char*, int, HGLOBAL*, int, int);
constexpr int kFindFolderFromPattern = 1000;

std::string KavloIniFile() {
  char buffer[MAX_PATH] = {};
  return k32GetKavloIniFileName(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Only a module of the program folder, named by its absolute path.
std::string ProgramModule(const char* name) { return platform::ResolveModulePath(name).string(); }

// The module closes when the holder goes.
struct ModuleHolder {
  // An empty path leaves module null without a call to LoadLibrary. Entry points looked up in the
  // module are valid only while the holder lives.
  explicit ModuleHolder(const std::string& path) : module(path.empty() ? nullptr : LoadLibrary(path.c_str())) {}
  ~ModuleHolder() {
    if (module) FreeLibrary(module);
  }
  // A copy would free the same module twice.
  ModuleHolder(const ModuleHolder&) = delete;
  ModuleHolder& operator=(const ModuleHolder&) = delete;
  HMODULE module;
};

// The capability bit of a format's writer for a buffer data type.
WORD CapabilityOf(int imageType) {
  switch (static_cast<DWORD>(imageType)) {
    case IMGTYPE_BILEVEL: return KF_CAN_BILEVEL;
    case IMGTYPE_INDEX4: return KF_CAN_INDEX4;
    case IMGTYPE_INDEX8: return KF_CAN_INDEX8;
    case IMGTYPE_GREY8: return KF_CAN_GREY8;
    case IMGTYPE_RGB16: return KF_CAN_RGB16;
    case IMGTYPE_RGB24: return KF_CAN_RGB24;
    case IMGTYPE_RGBA32: return KF_CAN_RGBA32;
    // 0 for an unlisted type makes FormatAccepts refuse it.
    default: return 0;
  }
}

bool FormatAccepts(int formatId, int imageType) {
  HGLOBAL block = kfFileGetFormatInfo(formatId);
  if (!block) return false;
  // The value is copied out because the block is freed before the test.
  const WORD capability = static_cast<const KFFORMATINFO*>(block)->wCapability;
  kfFileFreeFormatInfo(block);
  const WORD wanted = CapabilityOf(imageType);
  return wanted != 0 && (capability & wanted) != 0;
}

void Report(const ImageDataReport& reporter, bool quiet, UINT messageId) {
  if (!quiet && reporter.report) reporter.report(messageId);
}

}  // namespace

// Puts the format's own extension in place of the old one or adds it: with szExt "jpg", both
// "/d/a.tif" and "/d/a" become "/d/a.jpg". out is untouched on failure.
BOOL ReplaceExtensionByFormat(std::string_view path, int formatId, std::string& out) {
  HGLOBAL block = formatId > 0 ? kfFileGetFormatInfo(formatId) : nullptr;
  if (!block) return FALSE;
  const auto* info = static_cast<const KFFORMATINFO*>(block);
  // strnlen stops at the array's end, so szExt needs no closing NUL; the copy must be made before
  // the block is freed.
  const std::string extension(info->szExt, strnlen(info->szExt, sizeof info->szExt));
  kfFileFreeFormatInfo(block);
  std::string base;
  SplitFileExtension(path, nullptr, &base);
  out = base + "." + extension;
  return TRUE;
}

// The low byte of flags turns reports on, and 1 in the second byte admits files without a known
// extension: 0x0101 does both. With a null fileData only the format is found, from the extension.
// On success the caller takes over *fileData; on failure it is null.
BOOL OpenImageFileData(const std::string& path, int* format, HGLOBAL* fileData, DWORD flags,
                       const ImageDataReport& reporter) {
  const bool quiet = (flags & 0xFF) == 0;
  const bool anyExtension = ((flags >> 8) & 0xFF) == 1;
  if (fileData) *fileData = nullptr;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    RecordErrorText(kIdsNoSuchPicture, path);
    Report(reporter, quiet, 0);
    return FALSE;
  }
  int formatId = 0;
  const std::string lower = platform::AsciiLower(path);
  const size_t dot = lower.rfind('.');
  if (lower.size() > 3 && dot != std::string::npos) formatId = k32FileGetFormatID(lower.c_str() + dot + 1, 0);
  if (!anyExtension) {
    if (lower.size() <= 3 || dot == std::string::npos) return FALSE;
    if (formatId <= 0) {
      // A quiet caller finds the text in the error record; the others get its id through the
      // reporter instead.
      if (quiet) RecordErrorText(kIdsUnknownFormat);
      else Report(reporter, quiet, kIdsUnknownFormat);
      return FALSE;
    }
  }
  if (!fileData) {
    if (format) *format = formatId;
    return TRUE;
  }
  if (platform::AsciiLower(path).ends_with(".ico")) {
    const std::string ini = KavloIniFile();
    if (!ini.empty()) WritePrivateProfileString("ICON", "Entry", "-2", ini.c_str());
  }
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  auto* record = static_cast<IMAGEFILEINFO*>(data);
  if (!record) {
    RecordErrorText(kIdsNoPictureData, path);
    Report(reporter, quiet, 0);
    return FALSE;
  }
  // At 96 dpi this is 960000; it stands in for each resolution the file leaves at 0, in the
  // picture and the thumbnail alike.
  const LONG screen = static_cast<LONG>(reporter.screenDpi) * kPixelsPerInchScale;
  for (KFIMAGEGROUP* group : {&record->image, &record->thumbnail}) {
    if (group->nXResolution == 0) group->nXResolution = screen;
    if (group->nYResolution == 0) group->nYResolution = screen;
  }
  // A file with nothing but a thumbnail counts as a picture too.
  const bool picture = (record->image.nWidth > 0 && record->image.nHeight > 0) || record->bThumbnail;
  if (!picture) {
    RecordErrorText(kIdsNoPictureData, path);
    Report(reporter, quiet, 0);
    // The caller gets no handle on this path, so the block has to be released here.
    k32FileFreeFileData(data);
    return FALSE;
  }
  // The extension's format comes first; the one in the record serves when any extension is allowed
  // and this one is unknown.
  if (format) *format = formatId > 0 ? formatId : static_cast<int>(record->dwFormatId);
  *fileData = data;
  return TRUE;
}

int ConvertGifWithLibraryAt(const std::string& library, const std::string& source, const std::string& target,
                            int sourceMode, int targetMode, SizeWH size, int method) {
  // No target mode means the source's mode, and then the check of what the GIF writer accepts is
  // passed over.
  if (targetMode <= 0) targetMode = sourceMode;
  const std::string ini = KavloIniFile();
  const int interlace =
      ini.empty() ? -1 : static_cast<int>(GetPrivateProfileInt(kGifSection, kInterlaceKey, -1, ini.c_str()));
  if (targetMode != sourceMode) {
    const int gif = k32FileGetFormatID("GIF", 0);
    if (gif <= 0) {
      RecordErrorText(kIdsUnknownFormat);
      return -1;
    }
    if (!FormatAccepts(gif, targetMode)) {
      RecordErrorText(kIdsGifModeRefused);
      return -1;
    }
  }
  ModuleHolder lib(library);
  auto convert = lib.module ? reinterpret_cast<GifToGifProc>(GetProcAddress(lib.module, "gvtGifToGif")) : nullptr;
  // A module that did not load and a missing entry end in the same error.
  if (!convert) {
    RecordErrorText(kIdsNoGifLibrary, kGifLibrary);
    return -1;
  }
  const int ok = convert(source.c_str(), target.c_str(), size.cx, size.cy, targetMode,
                         interlace == kInterlaceOn ? TRUE : FALSE, method > 0 ? method : 1);
  return ok ? 1 : -1;
}

int ConvertGifWithLibrary(const std::string& source, const std::string& target, int sourceMode, int targetMode,
                          SizeWH size, int method) {
  return ConvertGifWithLibraryAt(ProgramModule(kGifLibrary), source, target, sourceMode, targetMode, size, method);
}

// Returns -1 if the module or its entry is missing, otherwise the entry's result cut to 16 bits.
// *result is cleared first, so it does not keep an old handle when the call ends early.
int16_t BrowseFolderByLibAt(const std::string& library, HWND owner, const std::string& pattern, HGLOBAL* result,
                            int option1, int option2) {
  if (result) *result = nullptr;
  ModuleHolder lib(library);
  auto find = lib.module ? reinterpret_cast<FindFileProc>(GetProcAddress(lib.module, "kbFindFile")) : nullptr;
  if (!find) return -1;
  // 259 characters and the NUL fill a MAX_PATH buffer.
  const std::string start = pattern.substr(0, MAX_PATH - 1);
  return static_cast<int16_t>(
      find(owner, nullptr, owner, start.c_str(), kFindFolderFromPattern, result, option1, option2));
}

int16_t BrowseFolderByLib(HWND owner, const std::string& pattern, HGLOBAL* result, int option1, int option2) {
  return BrowseFolderByLibAt(ProgramModule(kBrowseLibrary), owner, pattern, result, option1, option2);
}

}  // namespace files
