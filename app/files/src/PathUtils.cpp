/*
 * Cuts, checks, builds and formats path and size text, and runs the disk actions that rest on it:
 * a write probe, a drive check and deletion. Paths are cut at the last '/' and at the last '.'
 * behind it; output paths and unique names are put together from these pieces. Where a new name or
 * a parent folder is sought, a callback from the caller tells what exists. DeleteWithQuestions
 * puts the user's answers around DeleteFileEx, sharing result codes in which 1 stands for done, 2
 * for not there, 0 for failed or declined and -2 for broken off.
 */
#include "files/PathUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/ResourceLibrary.h"
#include "platform/Volumes.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsTypes.h"
#include "platform/RegularFile.h"

namespace files {

namespace {

constexpr size_t kMaxPath = MAX_PATH;          // 260
constexpr size_t kShortPathLimit = 128;        // totals of 8.3 names
constexpr size_t kShortBaseLimit = 8;
constexpr size_t kLongNameLimit = 255;
constexpr size_t kShortNameLimit = 12;
constexpr char kProbeName[] = "~~~kavlo.tmp";
constexpr int kRecordedTextCode = 5000;  // "the operation failed", with the text

bool ContainsAny(std::string_view text, std::string_view set) {
  return text.find_first_of(set) != std::string_view::npos;
}

// The name's rules: not empty, not too long, no forbidden character.
bool IsValidNamePart(std::string_view name, BOOL allowWildcards, BOOL shortNames) {
  if (name.empty()) return false;
  if (name.size() > (shortNames ? kShortNameLimit : kLongNameLimit)) return false;
  if (ContainsAny(name, "\"/:<>\\|")) return false;
  if (shortNames && ContainsAny(name, " +,;=[]")) return false;
  if (!allowWildcards && ContainsAny(name, "*?")) return false;
  if (shortNames) {
    const size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
      // One dot at most, with 1 to 8 characters before it and up to 3 behind: "photo.jpg" passes,
      // "photo.jpeg" does not.
      if (name.find('.', dot + 1) != std::string_view::npos) return false;
      if (name.size() - dot - 1 > 3) return false;
      if (dot < 1 || dot > kShortBaseLimit) return false;
    } else if (name.size() > kShortBaseLimit) {
      return false;
    }
  } else if (name.find_first_not_of('.') == std::string_view::npos) {
    return false;
  }
  return true;
}

bool IsValidFolderPart(std::string_view path, std::string_view folder, BOOL requireRoot, BOOL shortNames) {
  if (folder.empty()) return !requireRoot;
  if (ContainsAny(folder, "*|\"<>?\\")) return false;
  if (folder.starts_with("//")) {
    // A network folder: "//server/share/" with the server and the share
    // each ended by '/', and no '.' before the share is complete.
    if (folder.find("//", 1) != std::string_view::npos) return false;
    // "//srv/pics/" gives server = 5 and share = 10; an empty server or share puts two separators
    // together and is refused.
    const size_t server = folder.find('/', 2);
    if (server == std::string_view::npos || server == 2) return false;
    const size_t share = folder.find('/', server + 1);
    if (share == std::string_view::npos || share == server + 1) return false;
    const size_t dot = path.find('.');
    if (dot != std::string_view::npos && dot < share) return false;
  } else if (folder.front() != '/') {
    if (requireRoot) return false;
  }
  if (shortNames) {
    // The first ".." must be a whole step with a separator behind it: "a/../b" is accepted,
    // "a../b" and "a/.." are not.
    const size_t dots = path.find("..");
    if (dots != std::string_view::npos) {
      if (dots + 2 >= path.size() || path[dots + 2] != '/') return false;
      if (dots != 0 && path[dots - 1] != '/') return false;
    }
  }
  return true;
}

// Splits at the last separator: folder with its '/', then the name.
void SplitFolderName(std::string_view path, std::string_view& folder, std::string_view& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    folder = {};
    name = path;
  } else {
    folder = path.substr(0, slash + 1);
    name = path.substr(slash + 1);
  }
}

std::string Printf(const char* format, auto... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// Groups of three digits with ','.
std::string GroupThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  // The first group takes what is left over by threes: "1234567" has lead 1 and becomes
  // "1,234,567".
  const size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out = digits.substr(0, lead);
  for (size_t i = lead; i < digits.size(); i += 3) out += "," + digits.substr(i, 3);
  return out;
}

}  // namespace

BOOL HasFileExtension(std::string_view path, std::string_view extension) {
  if (path.size() <= 5) return FALSE;  // "a.jpg" has no room for a name
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return FALSE;
  return platform::EqualsNoCase(path.substr(dot + 1), extension) ? TRUE : FALSE;
}

// Splits at the last dot of the name; a dot in a folder, as in "/a.b/c", does not count. Without
// an extension the position is the path's length and *extension becomes ".", so base + extension
// is then not the path.
size_t SplitFileExtension(std::string_view path, std::string* extension, std::string* base) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  const size_t position = (dot != std::string_view::npos && dot >= start) ? dot : path.size();
  if (extension) {
    *extension = std::string(path.substr(position));
    if (extension->empty()) *extension = ".";
  }
  if (base) *base = std::string(path.substr(0, position));
  return position;
}

// Length of the root: "/a/b" gives 1, "//srv/pics/x" gives 11 with the closing separator, a
// relative path 0. A network path without that separator counts as root in full, which
// CheckDestinationDrive then refuses.
size_t GetRootPart(std::string_view path, std::string* root) {
  size_t length = 0;
  if (path.starts_with("//")) {
    const size_t server = path.find('/', 2);
    const size_t share = server == std::string_view::npos ? server : path.find('/', server + 1);
    length = share == std::string_view::npos ? path.size() : share + 1;
  } else if (path.starts_with("/")) {
    length = 1;
  }
  if (root) *root = std::string(path.substr(0, length));
  return length;
}

BOOL IsRootPathOnly(std::string_view path) {
  const size_t root = GetRootPart(path);
  return root >= 1 && root == path.size() ? TRUE : FALSE;
}

void StripQuotes(std::string& path) { std::erase(path, '"'); }

void AppendSeparator(std::string& path) {
  if (!path.empty() && path.back() != '/') path += '/';
}

// Drops the last part until isFolder accepts the rest. A closing '/' goes with the last part, so
// "/a/b" and "/a/b/" both start at "/a". Above an absolute path the climb stops at "/" even if
// isFolder refuses it; "/" itself, or a relative path with no accepted folder, gives an empty
// text.
std::string FindExistingParentFolder(std::string_view path,
                                     const std::function<bool(const std::string&)>& isFolder) {
  std::string text(path.substr(0, kMaxPath - 1));
  while (!text.empty()) {
    text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) text.clear();
    else text.resize(slash == 0 ? 1 : slash);  // the root stays whole
    if (!text.empty() && isFolder(text)) break;
    if (text == "/") break;
  }
  return text;
}

int CountDigits(int64_t value) {
  // Negated as unsigned, since the lowest int64_t has no positive counterpart. The sign is not
  // counted, and 0 has one digit.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int count = 1;
  while (v >= 10) {
    v /= 10;
    ++count;
  }
  return count;
}

BOOL IsValidFileName(std::string_view path, BOOL allowWildcards, BOOL requireRoot, NameCheck mode,
                     BOOL shortNames) {
  if (path.size() >= kMaxPath) return FALSE;
  switch (mode) {
    case NameCheck::NameOnly:
      return IsValidNamePart(path, allowWildcards, shortNames) ? TRUE : FALSE;
    case NameCheck::FolderOnly:
      return IsValidFolderPart(path, path, requireRoot, shortNames) ? TRUE : FALSE;
    case NameCheck::Path:
      break;
  }
  std::string_view folder, name;
  SplitFolderName(path, folder, name);
  if (!IsValidNamePart(name, allowWildcards, shortNames)) return FALSE;
  return IsValidFolderPart(path, folder, requireRoot, shortNames) ? TRUE : FALSE;
}

// Fills in what the destination leaves out: with the source "/in/a.tif", "/out/" gives
// "/out/a.tif" and "b.tif" gives "/in/b.tif".
std::string BuildOutputPath(std::string_view source, std::string_view destination) {
  if (destination.empty()) return std::string(source);
  std::string_view folder, name, sourceFolder, sourceName;
  SplitFolderName(destination, folder, name);
  SplitFolderName(source, sourceFolder, sourceName);
  if (folder.empty()) folder = sourceFolder;
  if (name.empty()) name = sourceName;
  return std::string(folder) + std::string(name);
}

// TRUE only when a new name was found. FALSE leaves path in out, both when it is free as it stands
// and when no candidate could be made.
BOOL MakeUniqueFileName(std::string_view path, std::string& out, BOOL longNames,
                        const std::function<bool(const std::string&)>& exists) {
  out = std::string(path);
  if (!exists(out)) return FALSE;
  std::string extension, stem;
  const size_t position = SplitFileExtension(path, nullptr, &stem);
  // Taken from the position, because SplitFileExtension would return "." for a name without an
  // extension and so add a dot.
  extension = std::string(path.substr(position));
  std::string_view folderView, baseView;
  SplitFolderName(stem, folderView, baseView);
  const std::string folder(folderView);
  std::string base(baseView);
  // An earlier "~<digits>" suffix is replaced, not extended.
  const size_t tilde = base.rfind('~');
  if (tilde != std::string::npos && tilde + 1 < base.size() &&
      base.find_first_not_of("0123456789", tilde + 1) == std::string::npos)
    base.resize(tilde);
  const size_t limit = longNames ? kMaxPath : kShortPathLimit;
  for (uint32_t n = 1; n != 0; ++n) {
    const std::string suffix = "~" + std::to_string(n);
    int64_t baseLength = static_cast<int64_t>(base.size());
    const int64_t total = static_cast<int64_t>(folder.size() + base.size() + suffix.size() + extension.size());
    // The base gives way to keep the path at limit - 1 characters: with a total of 262 and a limit
    // of 260 it loses 3.
    if (total >= static_cast<int64_t>(limit)) baseLength -= total - static_cast<int64_t>(limit - 1);
    // Base and suffix share the 8 characters of a short name: "longname" becomes "longna~1", and
    // with n = 10 "longn~10".
    if (!longNames && baseLength + static_cast<int64_t>(suffix.size()) > static_cast<int64_t>(kShortBaseLimit))
      baseLength = static_cast<int64_t>(kShortBaseLimit) - static_cast<int64_t>(suffix.size());
    // Not even an empty base makes room, and later suffixes are never shorter.
    if (baseLength < 0) break;
    const std::string candidate = folder + base.substr(0, static_cast<size_t>(baseLength)) + suffix + extension;
    if (!exists(candidate)) {
      out = candidate;
      return TRUE;
    }
  }
  out = std::string(path);
  return FALSE;
}

// The longer side becomes longSide and the other follows in proportion, at least 1: 1600 x 1200 to
// 800 gives 800 x 600. The product is formed in 64 bits so that it can't overflow. Negative sizes
// give {-1, -1}.
SizeWH ScaleToLongSide(int width, int height, int longSide) {
  if (longSide <= 0) longSide = 1;
  if (width < 0 || height < 0) return {-1, -1};
  if (width < height) {
    int cx = static_cast<int>(static_cast<int64_t>(width) * longSide / height);
    return {cx < 1 ? 1 : cx, longSide};
  }
  // Only 0 x 0 gets here, as height is no larger than width; the division below would fail on it.
  if (width == 0) return {longSide, 1};
  int cy = static_cast<int>(static_cast<int64_t>(height) * longSide / width);
  return {longSide, cy <= 0 ? 1 : cy};
}

BOOL ReadGifScreenSize(const std::string& path, int* width, int* height) {
  FILE* f = platform::OpenRegularFileStream(path.c_str());
  if (!f) return FALSE;
  unsigned char header[14];
  const size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  if (got < sizeof header) return FALSE;
  // The six signature bytes are followed by the screen width and height, low byte first: 0x40 0x01
  // is 320.
  if (width) *width = header[6] | (header[7] << 8);
  if (height) *height = header[8] | (header[9] << 8);
  return TRUE;
}

// Tries it out by creating a file, since permission bits don't tell of a read-only mount.
BOOL IsFolderWritable(const std::string& path, BOOL isFolder) {
  std::string folder = isFolder ? path : std::string(platform::PathFolder(path));
  AppendSeparator(folder);
  const std::string probe = folder + kProbeName;
  struct stat st{};
  // A probe left behind would make O_EXCL fail below and a writable folder look closed.
  if (lstat(probe.c_str(), &st) == 0) ::unlink(probe.c_str());  // a link goes, never its target
  const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return platform::FailWithErrno(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  return TRUE;
}

int DeleteFileEx(CVfsManager& vfs, const std::string& path, BOOL force) {
  if (vfs.GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return 2;
  if (!force) {
    std::string list = path;
    // pFrom is a list of names, each closed by a NUL, with one more NUL to end the list.
    list.push_back('\0');
    list.push_back('\0');
    SHFILEOPSTRUCTA op;
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = FOF_FILESONLY | FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT;
    const int result = vfs.FileOperationDelete(op);
    if (op.fAnyOperationsAborted) return -2;
    return result == 0 ? 1 : 0;
  }
  if (vfs.DeleteFile(path, FALSE)) return 1;
  // A read-only attribute can be what stopped the deletion, so the attributes are reset for one
  // more try.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return vfs.DeleteFile(path, FALSE) ? 1 : 0;
}

void RecordErrorText(UINT textId, std::string_view argument) {
  const std::string format = platform::LoadResourceString(AfxGetResourceHandle(), textId);
  if (format.empty()) {
    // Without its text the error still names itself: a code from 20000 on
    // is the program's text of that id, shown with the argument.
    c32SetDLLErrInfo(std::string(argument).c_str(), static_cast<int>(textId), 0, 16333, 1, 1);
    return;
  }
  std::string text;
  // The argument is put in as plain text, only for the first "%s"; a '%' in a file name is not
  // read as a format.
  const size_t at = format.find("%s");
  if (at == std::string::npos) text = format;
  else text = format.substr(0, at) + std::string(argument) + format.substr(at + 2);
  c32SetDLLErrInfo(text.c_str(), kRecordedTextCode, 0, 16333, 1, 1);
}

int DeleteWithQuestions(CVfsManager& vfs, const std::string& path, BOOL force, const DeleteQuestion& askDelete,
                        const DeleteQuestion& askFailed) {
  if (vfs.GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return 2;
  if (askDelete) {
    const int answer = askDelete(kIdsAskDelete, path);
    if (answer == IDNO) return 0;
    if (answer != IDYES) return -2;
  }
  // Turns a failure into the result: with a question, yes gives 0 and any other answer -2; without
  // one the value passed in holds.
  auto failed = [&](const std::string& what, int withoutQuestion) {
    if (!askFailed) return withoutQuestion;
    return askFailed(kIdsDeleteFailed, what) == IDYES ? 0 : -2;
  };
  const int result = DeleteFileEx(vfs, path, force);
  if (result == -2) return -2;
  if (result != 1 && result != 2) return failed(path, 0);
  std::string extension, base;
  SplitFileExtension(path, &extension, &base);
  if (platform::EqualsNoCase(extension, ".dcs")) {
    // A .dcs file has its plates beside it: "/d/a.dcs" goes with "/d/a.c", "/d/a.m", "/d/a.y" and
    // "/d/a.k". Missing plates are passed over; the first that can't be deleted ends the loop.
    for (const char* plate : {".c", ".m", ".y", ".k"}) {
      const std::string platePath = base + plate;
      const int plateResult = DeleteFileEx(vfs, platePath, force);
      // Without a question this is still 1, because the main file is already gone.
      if (plateResult == 0 || plateResult == -2) return failed(platePath, 1);
    }
  }
  return 1;
}

UINT CheckDestinationDrive(const std::string& path) {
  std::string root;
  const size_t length = GetRootPart(path, &root);
  const bool network = root.starts_with("//");
  // A network root must end with the separator after the share name.
  if (length == 0 || (network && (root.back() != '/' || root.size() < 5))) {
    RecordErrorText(kIdsBadDestinationRoot, path);
    return 0;
  }
  UINT type = DRIVE_UNKNOWN;
  if (!network) {
    // The destination may not exist yet: its drive is that of the deepest
    // folder that does.
    std::string folder = path;
    struct stat st{};
    while (folder.size() > 1 && (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      // The search starts before the last character to pass over a closing '/': "/mnt/new/"
      // becomes "/mnt".
      const size_t slash = folder.rfind('/', folder.size() - 2);
      folder.resize(slash == 0 || slash == std::string::npos ? 1 : slash);
    }
    const std::string mount = platform::GetDriveRoot(folder);
    if (!mount.empty()) type = GetDriveTypeA(mount.c_str());
  }
  // Network shares are reached through their mount points; a bare
  // "//server/share/" is connected to by nothing here.
  if (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR) {
    RecordErrorText(kIdsBadDestinationDrive, path);
    return 0;
  }
  return type;
}

BOOL GetFullLongPath(std::string& out, std::string_view path) {
  const std::string in(path);
  char buffer[kMaxPath] = {};
  const DWORD length = in.empty() ? 0 : GetFullPathNameA(in.c_str(), kMaxPath, buffer, nullptr);
  if (length == 0 || length >= kMaxPath) {
    out = in;
    return FALSE;
  }
  // Names have one form only: the full path is also the long one.
  out.assign(buffer, length);
  return TRUE;
}

// The rounded size, then the exact bytes: 1536 gives "1.50" with the kilo unit and "1,536" with
// the bytes unit in brackets. Exactly 1024 stays in bytes and 1048576 in kilo, as both limits are
// exclusive.
std::string FormatFileSize(int64_t size, const SizeUnits& units) {
  std::string approx, exact;
  if (size < 0) {
    const int low = static_cast<int>(static_cast<uint32_t>(size));
    approx = std::to_string(low) + units.bytes;
    exact = std::to_string(low);
  } else if (size > 1048576) {
    approx = Printf("%.2f", static_cast<double>(size) / 1048576.0) + units.mega;
    exact = GroupThousands(static_cast<uint64_t>(size));
  } else if (size > 1024) {
    approx = Printf("%.2f", static_cast<double>(size) / 1024.0) + units.kilo;
    exact = GroupThousands(static_cast<uint64_t>(size));
  } else {
    approx = std::to_string(size) + units.bytes;
    exact = std::to_string(size);
  }
  // The bytes unit is appended directly above and so may bring its own leading space, which is
  // dropped where a space is written.
  std::string_view unit = units.bytes;
  while (unit.starts_with(' ')) unit.remove_prefix(1);
  return approx + " (" + exact + " " + std::string(unit) + ")";
}

// Differs from FormatFileSize at the lower limit: 1024 is shown as "1.00" kilo here. Negative
// sizes give an empty text, and a space is put before the unit.
std::string FormatReplaceSize(int64_t size, const SizeUnits& units) {
  if (size < 0) return {};
  if (size < 1024) return std::to_string(size) + " " + units.bytes;
  if (size <= 1048576) return Printf("%.2f", static_cast<double>(size) / 1024.0) + " " + units.kilo;
  return Printf("%.2f", static_cast<double>(size) / 1048576.0) + " " + units.mega;
}

}  // namespace files
