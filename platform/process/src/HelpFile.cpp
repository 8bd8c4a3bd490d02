#include "platform/HelpFile.h"

#include <dlfcn.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/InstallLayout.h"
#include "platform/Process.h"
#include "platform/TextCodec.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// A topic table is a few hundred short lines; anything far larger is not one.
constexpr std::uintmax_t kMaxTopicTable = 1 << 20;

HelpOpener& Opener() {
  static HelpOpener opener;
  return opener;
}

HelpViewer& Viewer() {
  static HelpViewer viewer;
  return viewer;
}

// "Renamer.hlp >d" names the file "Renamer.hlp".
std::string_view FileName(std::string_view name) {
  const size_t window = name.find('>');
  if (window != std::string_view::npos) name = name.substr(0, window);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name;
}

// The folder of the library this code is in: the program folder, where the
// program's books are installed, also when a test program runs elsewhere.
fs::path LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code ec;
  fs::path file = fs::weakly_canonical(info.dli_fname, ec);
  return ec ? fs::path() : file.parent_path();
}

fs::path ExeFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

bool IsBook(const fs::path& book) {
  std::error_code ec;
  return fs::is_regular_file(book / "book.hhp", ec);
}

bool IsAnchorName(std::string_view anchor) {
  if (anchor.empty() || anchor.size() > 100) return false;
  for (char c : anchor)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// A page name from the table stays inside its book: a plain HTML file name,
// maybe with a place in it after '#'.
bool IsPageName(std::string_view page) {
  if (const size_t hash = page.find('#'); hash != std::string_view::npos) {
    if (!IsAnchorName(page.substr(hash + 1))) return false;
    page = page.substr(0, hash);
  }
  if (page.empty() || page.size() > 200 || page.front() == '.') return false;
  for (char c : page)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return page.ends_with(".html") || page.ends_with(".htm");
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool Show(const fs::path& folder, std::string_view name, unsigned long topic, bool popup) {
  const std::string_view file = FileName(name);
  if (file.empty()) return false;
  if (Opener()) return Opener()(HelpRequest{folder / std::string(file), topic, popup});
  const std::optional<HelpPage> page = FindHelpPage(folder, file, topic);
  if (!page) return false;
  if (Viewer()) return Viewer()(*page, popup);
  return OpenDocument((page->book / page->page).string()) != FALSE;
}

}  // namespace

std::string HelpBookName(std::string_view name) {
  const fs::path file{std::string(FileName(name))};
  return AsciiLower(file.filename().stem().string());
}

std::string HelpPageOfTopic(const fs::path& book, unsigned long topic) {
  const std::string contents = "index.html";
  const fs::path table = book / "topics.tsv";
  std::error_code ec;
  if (!fs::is_regular_file(table, ec) || fs::file_size(table, ec) > kMaxTopicTable || ec) return contents;
  std::ifstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = line;
    // A comment starts at a '#' that begins the line or follows a blank;
    // one right after a page name names a place in the page.
    for (size_t hash = text.find('#'); hash != std::string_view::npos; hash = text.find('#', hash + 1)) {
      if (hash == 0 || text[hash - 1] == ' ' || text[hash - 1] == '\t') {
        text = text.substr(0, hash);
        break;
      }
    }
    const size_t tab = text.find('\t');
    if (tab == std::string_view::npos) continue;
    const std::string_view number = Trim(text.substr(0, tab));
    const std::string_view page = Trim(text.substr(tab + 1));
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || value != topic) continue;
    return IsPageName(page) ? std::string(page) : contents;
  }
  return contents;
}

std::optional<HelpPage> FindHelpPage(const fs::path& folder, std::string_view name, unsigned long topic) {
  const std::string stem = HelpBookName(name);
  if (stem.empty() || stem == "." || stem == "..") return std::nullopt;
  // Each folder, then the data folder that goes with it (an installed
  // program keeps its books apart from its libraries).
  std::vector<fs::path> bases;
  for (const fs::path& place : {folder, LibraryFolder(), ExeFolder()}) {
    if (place.empty()) continue;
    bases.push_back(place);
    bases.push_back(DataFolderOf(place));
  }
  for (const fs::path& base : bases) {
    const fs::path book = base / "help" / stem;
    if (!IsBook(book)) continue;
    HelpPage page{book, HelpPageOfTopic(book, topic), {}};
    if (const size_t hash = page.page.find('#'); hash != std::string::npos) {
      page.anchor = page.page.substr(hash + 1);
      page.page.resize(hash);
    }
    std::error_code ec;
    if (!fs::is_regular_file(book / page.page, ec)) page = HelpPage{book, "index.html", {}};
    return page;
  }
  return std::nullopt;
}

bool ShowHelpFile(const fs::path& folder, std::string_view name, unsigned long topic) {
  return Show(folder, name, topic, false);
}

bool ShowHelpPopup(const fs::path& folder, std::string_view name, unsigned long topic) {
  return Show(folder, name, topic, true);
}

void SetHelpViewer(HelpViewer viewer) { Viewer() = std::move(viewer); }

ScopedHelpOpener::ScopedHelpOpener(HelpOpener opener) : previous_(std::exchange(Opener(), std::move(opener))) {}

ScopedHelpOpener::~ScopedHelpOpener() { Opener() = std::move(previous_); }

}  // namespace platform
