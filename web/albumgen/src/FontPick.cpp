#include "albumgen/FontPick.h"

#include "platform/TextCodec.h"

namespace albumgen {

namespace {

// Points of the size list's entries; entry 0 is the default size.
constexpr int kEntryPoints[kFontSizeEntries] = {12, 8, 10, 12, 14, 18, 24, 36};

}  // namespace

int FontEntryPoints(int entry) {
  return entry >= 0 && entry < kFontSizeEntries ? kEntryPoints[entry] : 12;
}

int FontHtmlSize(int points) {
  // Entries 1 to 7 are the HTML sizes 1 to 7.
  for (int html = 1; html < kFontSizeEntries; ++html)
    if (kEntryPoints[html] == points) return html;
  return 2;
}

int FontSizeEntry(int html) { return html >= 1 && html <= 7 ? html : 0; }

int FontStyleEntry(int weight, bool italic) {
  if (weight != 400 && weight != 700) return -1;
  return (weight == 700 ? 1 : 0) + (italic ? 2 : 0);
}

std::vector<std::string> FontFaceList(const std::vector<std::string>& families) {
  std::vector<std::string> faces;
  for (const std::string& name : families) {
    if (!name.empty() && name.front() == '@') continue;
    if (!faces.empty() && faces.back() == name) continue;
    faces.push_back(name);
  }
  return faces;
}

int FontFaceEntry(const std::vector<std::string>& entries, const std::string& face) {
  if (face.empty()) return 0;
  const std::string wanted = platform::AsciiLower(face);
  for (size_t i = 0; i < entries.size(); ++i)
    if (platform::AsciiLower(entries[i]).starts_with(wanted)) return static_cast<int>(i);
  // The default face need not be installed; the first entry stands for it.
  return wanted == platform::AsciiLower(kDefaultFontFace) && !entries.empty() ? 0 : -1;
}

FontPick::FontPick(FontPickValues opening)
    : opening_(opening), result_(std::move(opening)), weight_(opening_.bold ? 700 : 400) {}

bool FontPick::GetChoice(int faceEntry, const std::string& faceText, int styleEntry, int sizeEntry,
                         uint32_t color, Choice& out) const {
  if (styleEntry < 0 || styleEntry >= kFontStyleEntries) return false;
  if (sizeEntry < 0 || sizeEntry >= kFontSizeEntries) return false;
  // A face the list does not hold (one of another machine) stays as it was.
  if (faceEntry == 0)
    out.face = kDefaultFontFace;
  else if (faceEntry > 0)
    out.face = faceText;
  else
    out.face = opening_.face;
  out.weight = styleEntry & 1 ? 700 : 400;
  out.italic = (styleEntry & 2) != 0;
  out.points = FontEntryPoints(sizeEntry);
  out.color = color & 0xFFFFFF;
  return true;
}

void FontPick::Accept(const Choice& choice) {
  weight_ = choice.weight;
  result_.face = choice.face;
  result_.bold = choice.weight == 700;
  result_.italic = choice.italic;
  result_.htmlSize = FontHtmlSize(choice.points);
  result_.color = choice.color;
}

}  // namespace albumgen
