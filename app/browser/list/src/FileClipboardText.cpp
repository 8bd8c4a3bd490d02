/*
 * Converts file paths to and from two clipboard and drag texts: a "copy" or "cut" line followed by
 * URIs, and a plain URI list. Both writers go through ToUri and both parsers through Lines and
 * FromUri, so a path takes the same form in either text. Entries that cannot be converted are left
 * out and do not fail the whole text.
 */
#include "browserlist/FileClipboardText.h"

#include <glib.h>

namespace browserui {

namespace {

// Paths of the program's virtual sources (a camera, the album) have no file
// URI; they travel under a scheme of our own that other programs skip.
constexpr std::string_view kVirtualScheme = "x-vmb-vfs:";

// A path that does not start with a slash is taken as virtual. An empty path goes on to GLib,
// which refuses it, and the empty result tells the writers to skip the entry.
std::string ToUri(const std::string& path) {
  if (!path.empty() && path[0] != '/') {
    // Slashes stay unescaped, so "album/a b" becomes "album/a%20b" after the scheme.
    gchar* escaped = g_uri_escape_string(path.c_str(), "/", FALSE);
    std::string out = std::string(kVirtualScheme) + escaped;
    g_free(escaped);
    return out;
  }
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    return {};
  }
  std::string out(uri);
  g_free(uri);
  return out;
}

bool FromUri(std::string_view line, std::string* path) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line.empty()) return false;
  const std::string uri(line);
  if (line.substr(0, kVirtualScheme.size()) == kVirtualScheme) {
    gchar* plain = g_uri_unescape_string(uri.c_str() + kVirtualScheme.size(), nullptr);
    // GLib returns null for a malformed escape or an escaped zero byte.
    if (!plain) return false;
    *path = plain;
    g_free(plain);
    // An absolute path is refused under the virtual scheme, since ToUri writes those as file URIs.
    return !path->empty() && (*path)[0] != '/';
  }
  GError* error = nullptr;
  gchar* file = g_filename_from_uri(uri.c_str(), nullptr, &error);
  if (!file) {
    g_clear_error(&error);
    return false;
  }
  *path = file;
  g_free(file);
  return true;
}

// The views point into text, which must outlive them. Empty lines in the middle are kept, but a
// final newline adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string MakeCopiedFilesText(const std::vector<std::string>& paths, bool cut) {
  // The newline goes before each URI, so the text ends without one, unlike the URI list, where
  // each line is closed by CR LF.
  std::string text = cut ? "cut" : "copy";
  for (const std::string& p : paths) {
    const std::string uri = ToUri(p);
    if (!uri.empty()) text += "\n" + uri;
  }
  return text;
}

std::string MakeUriListText(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& p : paths) {
    const std::string uri = ToUri(p);
    if (!uri.empty()) text += uri + "\r\n";
  }
  return text;
}

// A wrong verb leaves cut untouched. Once the verb is accepted cut is set, even if no usable path
// follows and the result is false.
bool ParseCopiedFilesText(std::string_view text, std::vector<std::string>* paths, bool* cut) {
  paths->clear();
  // A trailing zero byte is common in what other programs put there.
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty()) return false;
  std::string_view verb = lines[0];
  while (!verb.empty() && verb.back() == '\r') verb.remove_suffix(1);
  if (verb != "copy" && verb != "cut") return false;
  *cut = verb == "cut";
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string path;
    if (FromUri(lines[i], &path)) paths->push_back(std::move(path));
  }
  return !paths->empty();
}

bool ParseUriListText(std::string_view text, std::vector<std::string>* paths) {
  paths->clear();
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  for (std::string_view line : Lines(text)) {
    // A line starting with # is a comment in the URI list format.
    if (line.empty() || line[0] == '#') continue;
    std::string path;
    if (FromUri(line, &path)) paths->push_back(std::move(path));
  }
  return !paths->empty();
}

}  // namespace browserui
