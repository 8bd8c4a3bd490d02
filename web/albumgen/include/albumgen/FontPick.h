#pragma once
// What the album's font dialog chooses, apart from its window: the face,
// style and size lists and the way their entries map to the stored values
// (face name, bold, italic, HTML font size 1-7, colour 0x00BBGGRR).
#include <cstdint>
#include <string>
#include <vector>

namespace albumgen {

// The face the list's first entry stands for.
inline constexpr char kDefaultFontFace[] = "Times New Roman";
// Entries of the size list, the first one being the default size.
inline constexpr int kFontSizeEntries = 8;
// Entries of the style list: normal, bold, italic, bold italic.
inline constexpr int kFontStyleEntries = 4;

// Points of size list entry `entry` (entries 0 and 3 are 12 points).
int FontEntryPoints(int entry);
// The HTML size stored for `points`: the sizes of the list, any other 2.
int FontHtmlSize(int points);
// The size list entry that shows HTML size `html` (outside 1-7: entry 0).
int FontSizeEntry(int html);
// The style list entry of a weight and italic; -1 when the weight is
// neither 400 nor 700.
int FontStyleEntry(int weight, bool italic);

// Family names as the face list shows them: vertical families (the name
// begins with "@") are left out, and a name equal to the one before it is
// listed once.
std::vector<std::string> FontFaceList(const std::vector<std::string>& families);

// The face list entry that shows `face` among the list's texts: the first
// that begins with it (case-insensitive), else, for the default face, the
// default entry 0; -1 when there is none. An empty face is entry 0.
int FontFaceEntry(const std::vector<std::string>& entries, const std::string& face);

struct FontPickValues {
  std::string face;
  bool bold = false;
  bool italic = false;
  int htmlSize = 3;
  uint32_t color = 0;
};

// The font dialog's values: made with the values to show, changed only by
// Accept, read back by Result whatever the dialog answered.
class FontPick {
 public:
  explicit FontPick(FontPickValues opening);

  int Weight() const { return weight_; }
  // What the dialog's lists select when it opens.
  int SizeEntry() const { return FontSizeEntry(opening_.htmlSize); }
  int StyleEntry() const { return FontStyleEntry(weight_, opening_.italic); }
  const FontPickValues& Opening() const { return opening_; }

  // The choice the lists and the well show: `faceEntry` is the face list's
  // selection (-1 none) with its text. False, with `out` untouched, when the
  // style or size selection is not one of the lists' entries.
  struct Choice {
    std::string face;
    int weight = 400;
    bool italic = false;
    int points = 12;
    uint32_t color = 0;
  };
  bool GetChoice(int faceEntry, const std::string& faceText, int styleEntry, int sizeEntry,
                 uint32_t color, Choice& out) const;

  // OK: the choice becomes the dialog's values, its points an HTML size.
  void Accept(const Choice& choice);
  const FontPickValues& Result() const { return result_; }

 private:
  FontPickValues opening_;
  FontPickValues result_;
  int weight_;
};

}  // namespace albumgen
