/*
 * Sorts file names into pictures, videos and sounds by extension, walks the picture folders of a
 * card, and answers small questions about paths and drives. The kind tests try fixed built-in
 * lists first, then one shared set of extra extensions, which LoadExtraExtensions replaces under
 * the same lock the tests take. Both folder walkers work as Begin, then Next until it returns
 * false, then End; CCameraFolderList hands the work to CDcimFolderList when the card has a DCIM
 * folder and otherwise uses folders matched by the camera profile.
 */
#include "cardwiz/MediaKinds.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "Cardwiz/CardwizApi.h"
#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/NamePatterns.h"
#include "platform/Profile.h"

namespace cardwiz {

namespace {

constexpr std::array<const char*, 8> kPictures = {".JPG", ".THM", ".FPX", ".TIF", ".GIF", ".JP2", ".JPC", ".J2K"};
constexpr std::array<const char*, 6> kVideos = {".MPG", ".AVI", ".MPEG", ".MOV", ".WMV", ".QT"};
constexpr std::array<const char*, 3> kSounds = {".WAV", ".MP3", ".WMA"};
constexpr size_t kMaxOemValue = 259;

// Entries here carry no dot, unlike the built-in arrays. `media` is the other three lists joined,
// and `lock` guards all four.
struct ExtraLists {
  std::mutex lock;
  std::vector<std::string> pictures, videos, sounds, media;
};

// Built on the first call, with initialisation the language makes thread-safe, so it does not
// depend on the order of static objects.
ExtraLists& Extras() {
  static ExtraLists lists;
  return lists;
}

// The extension with its dot ("." to the end), or the whole name.
std::string_view ExtensionOf(std::string_view name) {
  // The folder part goes first, so a dot in it is not taken for the extension: "a.b/c" gives "c",
  // which no built-in entry matches.
  const size_t slash = name.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? file : file.substr(dot);
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // toupper is undefined for negative values, hence the casts for bytes from 0x80 up.
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

template <size_t N>
bool InBuiltIn(const std::array<const char*, N>& list, std::string_view extension) {
  return std::any_of(list.begin(), list.end(), [&](const char* e) { return SameNoCase(e, extension); });
}

bool InExtra(const std::vector<std::string>& list, std::string_view extension) {
  // The entries have no dot, so a file named just "PNG" would match the entry "PNG" without this
  // test.
  if (extension.empty() || extension[0] != '.') return false;
  return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return SameNoCase(e, extension.substr(1)); });
}

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace

// The built-in list is searched without the lock; the lock is taken when that search finds
// nothing.
bool IsPictureFile(std::string_view name) {
  const std::string_view e = ExtensionOf(name);
  if (InBuiltIn(kPictures, e)) return true;
  std::lock_guard lock(Extras().lock);
  return InExtra(Extras().pictures, e);
}

bool IsVideoFile(std::string_view name) {
  const std::string_view e = ExtensionOf(name);
  if (InBuiltIn(kVideos, e)) return true;
  std::lock_guard lock(Extras().lock);
  return InExtra(Extras().videos, e);
}

bool IsSoundFile(std::string_view name) {
  const std::string_view e = ExtensionOf(name);
  if (InBuiltIn(kSounds, e)) return true;
  std::lock_guard lock(Extras().lock);
  return InExtra(Extras().sounds, e);
}

bool IsMediaFile(std::string_view name) {
  const std::string_view e = ExtensionOf(name);
  if (InBuiltIn(kPictures, e) || InBuiltIn(kVideos, e) || InBuiltIn(kSounds, e)) return true;
  // The joined list answers for the three extra lists in one search under one lock.
  std::lock_guard lock(Extras().lock);
  return InExtra(Extras().media, e);
}

bool IsOfKind(int kind, std::string_view name) {
  switch (kind) {
    case kKindPictures: return IsPictureFile(name);
    case kKindVideos: return IsVideoFile(name);
    case kKindSoundsOrVideos: return IsSoundFile(name) || IsVideoFile(name);
    // A kind other than the three above accepts each media file.
    default: return IsMediaFile(name);
  }
}

// Upper-cases the entries and drops empty ones: "jpg;;png;" gives "JPG" and "PNG". After a
// trailing ";" `start` equals the size, which substr still accepts.
std::vector<std::string> SplitExtensionList(std::string_view value) {
  std::vector<std::string> out;
  if (value.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t end = value.find(';', start);
    std::string entry(value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    for (char& c : entry) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!entry.empty()) out.push_back(std::move(entry));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::string OemDataFilePath() {
  const std::string folder = ProgramFolder();
  // An empty result means the program's folder could not be read; LoadExtraExtensions then skips
  // the file.
  return folder.empty() ? std::string() : folder + "/kavlo.dat/oem.dat";
}

void LoadExtraExtensions(const DSCWSTATUS* status) { LoadExtraExtensions(status, OemDataFilePath()); }

// Replaces the extra lists rather than adding to them, so entries from an earlier call are gone
// unless they are read again. A null `status` leaves just the file's entries. The new lists are
// complete before the lock is taken, so other threads do not wait for the file.
void LoadExtraExtensions(const DSCWSTATUS* status, const std::string& file) {
  auto read = [&](const char* key) {
    char buffer[kMaxOemValue + 1] = {};
    // The zeroed buffer makes a missing file path read as an empty list.
    if (!file.empty()) GetPrivateProfileString("DSCWizard", key, "", buffer, sizeof buffer, file.c_str());
    return SplitExtensionList(buffer);
  };
  std::vector<std::string> pictures = read("ImageFormat"), videos = read("VideoFormat"), sounds = read("AudioFormat");
  if (status) {
    auto append = [](std::vector<std::string>& to, const char* const* list, int32_t count) {
      // A null list or null entry is passed over. Entries are taken as given and must come without
      // a dot: InExtra compares what follows the dot, so ".PNG" would never match.
      for (int32_t i = 0; list && i < count; ++i)
        if (list[i]) to.emplace_back(list[i]);
    };
    append(pictures, status->imageExtensions, status->imageCount);
    append(videos, status->videoExtensions, status->videoCount);
    append(sounds, status->audioExtensions, status->audioCount);
  }
  ExtraLists& x = Extras();
  std::lock_guard lock(x.lock);
  x.pictures = std::move(pictures);
  x.videos = std::move(videos);
  x.sounds = std::move(sounds);
  x.media.clear();
  // Read from the members, since the local lists have been moved from by now.
  for (const auto* list : {&x.pictures, &x.videos, &x.sounds}) x.media.insert(x.media.end(), list->begin(), list->end());
}

bool IsDcfFolderName(std::string_view name) {
  // Three digits from 100 to 999, then one to five more characters without a dot: "100ABCDE"
  // passes, "099ABCDE" and "100" do not.
  if (name.size() < 4 || name.size() > 8 || name.find('.') != std::string_view::npos) return false;
  int number = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    number = number * 10 + (name[i] - '0');
  }
  return number >= 100 && number <= 999;
}

// Reads the names at once and leaves the filtering to Next, so true means that DCIM could be
// opened, not that it holds a usable folder.
bool CDcimFolderList::Begin(const std::string& root) {
  End();
  m_folder = root;
  if (m_folder.empty() || m_folder.back() != '/') m_folder += '/';
  m_folder += "DCIM/";
  DIR* dir = ::opendir(m_folder.c_str());
  if (!dir) return false;
  while (dirent* entry = ::readdir(dir)) m_names.emplace_back(entry->d_name);
  ::closedir(dir);
  // readdir promises no order. As accepted names start with three digits, byte order is also
  // number order.
  std::sort(m_names.begin(), m_names.end());
  m_open = true;
  return true;
}

bool CDcimFolderList::Next(std::string& path, std::string* freeText) {
  while (m_open && m_next < m_names.size()) {
    const std::string& name = m_names[m_next++];
    if (name == "." || name == ".." || !IsDcfFolderName(name)) continue;
    if (!IsFolder(m_folder + name)) continue;
    path = m_folder + name;
    // What follows the three digits: "ABCDE" for "100ABCDE".
    if (freeText) *freeText = name.substr(3);
    return true;
  }
  return false;
}

void CDcimFolderList::End() {
  m_names.clear();
  m_next = 0;
  m_open = false;
}

CCameraFolderList::CCameraFolderList(const CCameraProfile& profile) : m_profile(profile) {}

bool CCameraFolderList::Begin(const std::string& rootPath) {
  End();
  // An empty path fails here too, so root.back() below has a character to read.
  if (!IsDriveReady(rootPath)) return false;
  std::string root = rootPath;
  if (root.back() != '/') root += '/';
  m_hasDcim = m_dcim.Begin(root);
  if (!m_hasDcim) {
    // The folders the profile's picture pattern names, when the card has no DCIM.
    const std::string wildcard = MakeWildcard(m_profile.imageFolderPattern);
    const size_t slash = wildcard.rfind('/');
    const std::string parent = root + (slash == std::string::npos ? std::string() : wildcard.substr(0, slash + 1));
    const std::string pattern = slash == std::string::npos ? wildcard : wildcard.substr(slash + 1);
    if (DIR* dir = ::opendir(parent.c_str())) {
      while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != ".." && ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0 &&
            IsFolder(parent + name))
          m_matches.push_back(parent + name);
      }
      ::closedir(dir);
    }
    std::sort(m_matches.begin(), m_matches.end());
    if (m_matches.empty()) return false;
  }
  const std::string& identify =
      !m_profile.identifyFolder1.empty() ? m_profile.identifyFolder1 : m_profile.identifyFolder2;
  const bool identified = !identify.empty() && IsFolder(root + identify);
  // DCIM is enough by itself. Without it, matching folders count only if one of the profile's
  // identify folders is there as well; otherwise the matches are cleared, so Next has nothing to
  // return.
  if (m_hasDcim || identified) return true;
  End();
  return false;
}

bool CCameraFolderList::Next(std::string& path, std::string* freeText) {
  if (m_hasDcim) return m_dcim.Next(path, freeText);
  if (m_next >= m_matches.size()) return false;
  path = m_matches[m_next++];
  // The whole folder name here, while a DCIM folder gives just the part after its number.
  if (freeText) *freeText = path.substr(path.rfind('/') + 1);
  return true;
}

void CCameraFolderList::End() {
  m_dcim.End();
  m_hasDcim = false;
  m_matches.clear();
  m_next = 0;
}

// Closing both with "/" makes whole components count: "/a/b" is a prefix of "/a/b/c" and of
// itself, but not of "/a/bc". Case is ignored.
bool IsPathPrefix(std::string prefix, std::string path) {
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  if (path.empty() || path.back() != '/') path += '/';
  return path.size() >= prefix.size() && SameNoCase(std::string_view(path).substr(0, prefix.size()), prefix);
}

// Keeps the root and as many last components as fit. With a maximum of 25,
// "/home/user/photos/2020/img.jpg" starts with the tail "/img.jpg" and takes in "/2020"
// (6+5+8+3=22); "/photos" would make 29, so the result is "/home/.../2020/img.jpg".
std::string ShortenPathForDisplay(const std::string& path, size_t maximum) {
  if (path.size() <= maximum) return path;
  const bool trailing = path.size() > 1 && path.back() == '/';
  const std::string body = trailing ? path.substr(0, path.size() - 1) : path;
  const size_t last = body.rfind('/');
  if (last == std::string::npos) return path;
  std::string tail = body.substr(last) + (trailing ? "/" : "");
  // The last component is not cut, so the result can be longer than the maximum.
  if (tail.size() >= maximum) return tail;
  // The root: up to and including the first "/" after the leading ones.
  const size_t rootEnd = body.find('/', body[0] == '/' ? 1 : 0);
  const std::string root = rootEnd == std::string::npos || rootEnd >= last ? std::string("/") : body.substr(0, rootEnd + 1);
  if (root.size() + tail.size() + 3 > maximum) return tail;
  size_t end = last;
  while (end > root.size()) {
    const size_t start = body.rfind('/', end - 1);
    if (start == std::string::npos || start < root.size() - 1) break;
    const std::string piece = body.substr(start, end - start);
    if (root.size() + piece.size() + tail.size() + 3 > maximum) break;
    tail = piece + tail;
    end = start;
  }
  std::string rootText = root;
  if (!rootText.empty() && rootText.back() == '/') rootText.pop_back();
  return rootText + "/..." + tail;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as a folder.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DriveCapacityAtLeast(const std::string& path, uint64_t megabytes) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return false;
  // The 128-bit product cannot overflow, however large the block count.
  const unsigned __int128 total = static_cast<unsigned __int128>(vfs.f_blocks) * vfs.f_frsize;
  return total >= static_cast<unsigned __int128>(megabytes) * 1048576u;
}

uint64_t GetDriveFreeBytes(const std::string& path) {
  struct statvfs vfs {};
  // A failed query gives the largest value, so it reads as plenty of space and not as a full
  // drive.
  if (::statvfs(path.c_str(), &vfs) != 0) return ~uint64_t{0};
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

// Sets the last error text on failure, so callers can simply return false.
bool IsDriveReady(const std::string& path) {
  if (IsFolder(path)) return true;
  SetLastErrorText(FormatText(kTextDriveNotReady, {path}));
  return false;
}

}  // namespace cardwiz
