/*
 * Translates between the OPENFILENAME record and the request that a dialog is shown from.
 * BuildRequest reads the record before the dialog and StoreResult writes the choice back after it,
 * so the two must agree on how filters are counted. CaseFreeFilePatterns reworks the wildcard text
 * that BuildRequest made, just before it is shown. Nothing is kept between calls.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "VmbComm/FileDialogs.h"

namespace fs = std::filesystem;

namespace vmbcomm {
namespace {

// A zero-ended text within `size` bytes, or null.
const char* Bounded(const char* text, size_t size) {
  return text && size > 0 && std::memchr(text, '\0', size) ? text : nullptr;
}

// Filter pairs to the "description|patterns" form; a '|' inside a text
// would split it, so it becomes a '/'.
std::string Wildcard(const char* filter) {
  std::string out;
  if (!filter) return out;
  const char* p = filter;
  // An empty description ends the list, so the filter must close with two zero bytes; a
  // description without patterns ends it too and is dropped.
  while (*p) {
    const std::string description = p;
    p += description.size() + 1;
    if (!*p) break;
    const std::string patterns = p;
    p += patterns.size() + 1;
    if (!out.empty()) out += '|';
    std::string pair = description + '|' + patterns;
    std::replace(pair.begin(), pair.begin() + static_cast<long>(description.size()), '|', '/');
    // Replacing keeps the length, so the separator is still at description.size() and this starts
    // just behind it: "a|b" with "*.x|*.y" becomes "a/b|*.x;*.y".
    std::replace(pair.begin() + static_cast<long>(description.size()) + 1, pair.end(), '|', ';');
    out += pair;
  }
  return out;
}

}  // namespace

std::string CaseFreeFilePatterns(std::string_view wildcard) {
  std::string out;
  size_t field = 0;
  size_t start = 0;
  while (start <= wildcard.size()) {
    size_t end = wildcard.find('|', start);
    if (end == std::string_view::npos) end = wildcard.size();
    const std::string_view part = wildcard.substr(start, end - start);
    // Fields alternate between description and patterns, so the even ones are copied unchanged.
    if (field % 2 == 0) {
      out += part;
    } else {
      std::vector<std::string> patterns;
      size_t at = 0;
      while (at <= part.size()) {
        size_t stop = part.find(';', at);
        if (stop == std::string_view::npos) stop = part.size();
        if (stop > at) patterns.emplace_back(part.substr(at, stop - at));
        at = stop + 1;
      }
      std::vector<std::string> all;
      auto add = [&all](const std::string& p) {
        if (std::find(all.begin(), all.end(), p) == all.end()) all.push_back(p);
      };
      // The given patterns go in first and keep their order; the lower and upper case forms
      // follow, without repeats.
      for (const std::string& p : patterns) add(p);
      for (const std::string& p : patterns) {
        std::string lower = p, upper = p;
        // The cast matters for UTF-8 bytes from 0x80 up, as tolower and toupper are undefined for
        // negative values.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        add(lower);
        add(upper);
      }
      for (size_t i = 0; i < all.size(); ++i) out += (i ? ";" : "") + all[i];
    }
    if (end == wildcard.size()) break;
    out += '|';
    start = end + 1;
    ++field;
  }
  return out;
}

bool BuildRequest(const OPENFILENAME& ofn, bool save, FileDialogRequest& r) {
  // The buffer is read as text below, so it must hold a closing zero within its size.
  if (!ofn.lpstrFile || ofn.nMaxFile == 0 || !Bounded(ofn.lpstrFile, ofn.nMaxFile)) return false;
  r = FileDialogRequest{};
  r.save = save;
  // Without a title of its own the dialog is called what it does, as the
  // common dialogs are ("Save As", "Open"), not the toolkit's "Select a file".
  r.title = ofn.lpstrTitle && *ofn.lpstrTitle ? ofn.lpstrTitle : save ? "Save As" : "Open";
  r.wildcard = Wildcard(ofn.lpstrFilter);
  // The record counts filters from 1 and the request from 0, so 2 becomes 1; 0 in the record
  // selects the first filter.
  r.filterIndex = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
  r.mustExist = !save && (ofn.Flags & OFN_FILEMUSTEXIST);
  r.overwritePrompt = save && (ofn.Flags & OFN_OVERWRITEPROMPT);
  const std::string initial = ofn.lpstrFile;
  const size_t slash = initial.rfind('/');
  if (slash == std::string::npos) {
    r.name = initial;
  } else {
    r.name = initial.substr(slash + 1);
    // "/tmp/a.zip" gives the folder "/tmp", while "/a.zip" keeps "/", which would otherwise be an
    // empty folder and let lpstrInitialDir take over.
    r.folder = slash == 0 ? "/" : initial.substr(0, slash);
  }
  if (r.folder.empty() && ofn.lpstrInitialDir) r.folder = ofn.lpstrInitialDir;
  return true;
}

// All checks come before the first write, so a refused path leaves the record and its buffers as
// they were.
int StoreResult(OPENFILENAME& ofn, bool save, std::string path, int filterIndex) {
  if (path.empty() || !ofn.lpstrFile) return 0;
  size_t nameStart = path.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  if (nameStart >= path.size()) return 0;  // a folder, not a file
  size_t dot = path.rfind('.');
  // The dot must lie behind the first character of the name, so neither "/a.b/c" nor "/a/.c" has
  // an extension.
  const bool hasExt = dot != std::string::npos && dot > nameStart;
  if (save && !hasExt && ofn.lpstrDefExt && *ofn.lpstrDefExt) {
    path += '.';
    path += ofn.lpstrDefExt;
    dot = path.rfind('.');
  }
  std::error_code ec;
  const fs::path chosen(path);
  if ((ofn.Flags & OFN_FILEMUSTEXIST) && !save && !fs::is_regular_file(chosen, ec)) return 0;
  if ((ofn.Flags & OFN_PATHMUSTEXIST) && chosen.has_parent_path() && !fs::is_directory(chosen.parent_path(), ec))
    return 0;
  // One byte more is needed for the closing zero, and the offsets below are 16-bit, which limits
  // the length to 0xFFFF.
  if (path.size() + 1 > ofn.nMaxFile || path.size() > 0xFFFF) return 0;
  std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  ofn.nFileOffset = static_cast<WORD>(nameStart);
  // Without an extension the offset points at the closing zero, so it reads as an empty text.
  ofn.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > nameStart ? dot + 1 : path.size());
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex + 1);
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
    const std::string name = path.substr(nameStart);
    // A name too long for the title buffer is cut: 16 bytes take 15 and the zero.
    const size_t n = std::min(name.size(), static_cast<size_t>(ofn.nMaxFileTitle) - 1);
    std::memcpy(ofn.lpstrFileTitle, name.data(), n);
    ofn.lpstrFileTitle[n] = '\0';
  }
  return 1;
}

}  // namespace vmbcomm
