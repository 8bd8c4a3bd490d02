/*
 * Runs a package from the first question to the opened start page, in one pass with no state kept
 * between runs. The target folder is settled first, then the package is read whole into memory,
 * its trailer checked, the cabinet located and its files written. Only then is the start page's
 * name read from the unpacked kavloweb.ini and checked against the folder. Every question and
 * message goes through the UnpackerUi, with its wording taken from one numbered table.
 */
#include "unpacker/Unpacker.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

#include "cabpack/Package.h"
#include "platform/RegularFile.h"

namespace fs = std::filesystem;

namespace unpacker {

namespace {

// The position is the text's id, with a null at 0 so that ids start at 1. The enum below repeats
// these positions, so inserting an entry means renumbering it.
const char* const kTexts[] = {
    nullptr,
    "Decompress successful\n",
    "Report",
    "Decompress failed\n",
    "FDICreate() failed: code %d [%s]\n",
    "Error",
    "Unable to open '%s' for input\n",
    "FDIIsCabinet() failed: '%s' is not a cabinet\n",
    "FDICopy() failed: code %d [%s]\n",
    "FDIDestroy() failed: code %d [%s]\n",
    "No error",
    "Cabinet not found",
    "Not a cabinet",
    "Unknown cabinet version",
    "Corrupt cabinet",
    "Memory allocation failed",
    "Unknown compression type",
    "Failure decompressing data",
    "Failure writing to target file",
    "Cabinets in set have different RESERVE sizes",
    "Cabinet returned on fdintNEXT_CABINET is incorrect",
    "User aborted",
    "Unknown error",
    "Output to ",
    "Output directory",
    "Choose the output directory",
    "Invalidate file data.",
    "Fail to create CAB file.",
    "Fail to decompress CAB file.",
    "Broswer",
    "View with default broswer?",
    "Can't open %s",
};

enum {
  kDecompressed = 1, kReport = 2, kDecompressFailed = 3, kError = 5, kOutputTo = 23,
  kOutputFolder = 24, kChooseFolder = 25, kBadData = 26, kBadCabinet = 27, kCannotUnpack = 28,
  kBrowser = 29, kViewPage = 30, kCannotOpen = 31,
};

// At most this many bytes of the start page's name are read.
constexpr size_t kMaxName = 260;

// Replaces `bytes` with at most `limit` bytes of the file. A longer file is cut there and still
// counts as success.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, size_t limit) {
  // Regular files only: a FIFO would hold the open and a device never ends.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(platform::OpenRegularFileStream(path.c_str()), &std::fclose);
  if (!in) return false;
  bytes.clear();
  char buf[65536];
  while (bytes.size() < limit) {
    // The request shrinks to what the limit leaves: with a limit of 260 the first read asks for
    // 260 bytes, not 65536.
    const size_t n = std::fread(buf, 1, std::min(sizeof buf, limit - bytes.size()), in.get());
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
  return !std::ferror(in.get());
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string UnpackerText(int id) {
  // Id 0 must be turned away as well, since a std::string can't be built from its null entry.
  if (id < 1 || id >= static_cast<int>(std::size(kTexts))) return {};
  return kTexts[id];
}

// Checks the name as text first, then the path it leads to on disk, because a harmless-looking
// name may pass through a link.
bool ResolveStartPage(const std::string& folder, const std::string& name, std::string& page) {
  // The longest name accepted is 259 bytes, so one that fills the 260-byte read without an ending
  // is refused rather than tried in cut form.
  if (name.empty() || name.size() >= kMaxName || name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  fs::path rel(name);
  for (const fs::path& part : rel)
    if (part == "..") return false;
  std::string ext = rel.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".htm" && ext != ".html") return false;
  std::error_code ec;
  // weakly_canonical follows links in the part of the path that exists and tidies the rest, so a
  // missing page is no error here.
  const fs::path base = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  const fs::path full = fs::weakly_canonical(base / rel, ec);
  if (ec) return false;
  // The page must stay inside the folder once links are followed.
  auto b = base.begin(), f = full.begin();
  // Compared part by part: as plain text, /home/u/KavloWeb2 would seem to begin with
  // /home/u/KavloWeb.
  for (; b != base.end(); ++b, ++f)
    if (f == full.end() || *b != *f) return false;
  if (f == full.end()) return false;
  page = full.string();
  return true;
}

int ExtractPackage(const std::string& self, const std::string& home, UnpackerUi& ui) {
  if (home.empty()) return 0;
  const std::string def = (fs::path(home) / "KavloWeb").string();
  std::string folder;
  if (ui.AskYesNo(UnpackerText(kOutputFolder), UnpackerText(kOutputTo) + def + "/")) {
    // Creates one level only, so `home` must exist already. A failure ends the run without a
    // message.
    if (!IsFolder(def) && ::mkdir(def.c_str(), 0755) != 0) return 0;
    folder = def;
  } else {
    std::error_code ec;
    folder = fs::current_path(ec).string();
    if (!ui.ChooseFolder(UnpackerText(kChooseFolder), folder) || folder.empty()) return 0;
  }
  const std::string error = UnpackerText(kError);
  std::vector<uint8_t> bytes;
  if (!ReadFile(self, bytes, SIZE_MAX)) {
    ui.ShowError(error, UnpackerText(kBadData));
    return 0;
  }
  // The size is tested first, or the subtraction would point before the buffer of a short file.
  if (bytes.size() < cabpack::kTrailerSize ||
      std::memcmp(bytes.data() + bytes.size() - cabpack::kTrailerSize, cabpack::kTrailerMagic,
                  9) != 0) {
    ui.ShowError(error, UnpackerText(kBadData));
    return 0;
  }
  // The span looks into `bytes`, which must stay unchanged until the cabinet is extracted.
  const std::span<const uint8_t> cabinet = cabpack::FindCabinet(bytes);
  if (cabinet.empty()) {
    ui.ShowError(error, UnpackerText(kBadCabinet));
    return 0;
  }
  std::string why;
  std::vector<std::string> names;
  if (!cabpack::ExtractCabinet(cabinet, folder, &names, why)) {
    // Names are checked before anything is written: a cabinet with an
    // unsafe name is bad data, not a failed unpacking.
    if (why.rfind("unsafe name", 0) == 0) {
      ui.ShowError(error, UnpackerText(kBadData));
    } else {
      ui.ShowReport(UnpackerText(kReport), UnpackerText(kDecompressFailed));
      ui.ShowError(error, UnpackerText(kCannotUnpack));
    }
    return 0;
  }
  ui.ShowReport(UnpackerText(kReport), UnpackerText(kDecompressed));
  std::vector<uint8_t> ini;
  if (!ReadFile((fs::path(folder) / "kavloweb.ini").string(), ini, kMaxName)) {
    ui.ShowError(error, UnpackerText(kBadData));
    return 0;
  }
  std::string name(ini.begin(), ini.end());
  // With no NUL in the file, find gives npos and substr keeps the whole name.
  name = name.substr(0, name.find('\0'));
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  std::string page;
  if (!ResolveStartPage(folder, name, page)) {
    ui.ShowError(error, UnpackerText(kBadData));
    return 0;
  }
  // Declining the browser still counts as success.
  if (!ui.AskYesNo(UnpackerText(kBrowser), UnpackerText(kViewPage))) return 1;
  if (ui.OpenPage(page)) return 1;
  std::string text = UnpackerText(kCannotOpen);
  text.replace(text.find("%s"), 2, page);
  ui.ShowError(error, text);
  return 0;
}

}  // namespace unpacker
