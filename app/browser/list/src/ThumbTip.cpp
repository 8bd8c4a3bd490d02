/*
 * Gives a list item's tip its text lines and its place near the pointer. A description that is
 * switched on and has text after its leading line breaks makes up the whole tip; otherwise the
 * shortened name comes first, and size and date follow unless it is a shell item.
 */
#include "browserlist/ThumbTip.h"

#include <algorithm>

namespace browserui {

namespace {

constexpr size_t kTipChars = 76;

// The first 76 characters (whole UTF-8 characters) and "..." for a longer text.
std::string Cut(const std::string& text) {
  size_t at = 0;
  size_t chars = 0;
  while (at < text.size() && chars < kTipChars) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++chars;
  }
  return at < text.size() ? text.substr(0, at) + "..." : text;
}

}  // namespace

std::vector<std::string> ThumbTipLines(const TipInput& in) {
  std::vector<std::string> lines;
  if (in.showDescription && !in.description.empty()) {
    std::string text = Cut(in.description);
    // For a short text of nothing but line breaks the search gives npos, all is erased, and the
    // name is used below.
    text.erase(0, text.find_first_not_of("\r\n"));
    size_t start = 0;
    // Equality lets a text ending in a line break add a last empty line: "a\n" gives "a" and "".
    while (start <= text.size() && !text.empty()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      start = end + 1;
    }
    if (!lines.empty()) return lines;
  }
  lines.push_back(Cut(in.name));
  if (in.isShellItem) return lines;
  if (in.isFile && !in.sizeText.empty()) lines.push_back(in.sizeText.substr(0, 75));
  if (!in.dateText.empty()) lines.push_back(in.dateText);
  return lines;
}

Rect PlaceTip(int pointX, int pointY, int width, int height, const Rect& screen, bool singleScreen) {
  Rect r{pointX + 2, pointY + 18, width, height};
  if (singleScreen) {
    if (r.Right() > screen.Right()) r.x = screen.Right() - width;
    if (r.Bottom() > screen.Bottom()) r.y = screen.Bottom() - height;
  }
  return r;
}

}  // namespace browserui
