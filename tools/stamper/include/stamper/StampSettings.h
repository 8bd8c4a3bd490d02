#pragma once
// The stamp dialog's choices kept between runs, in the settings store's
// section "Add Stamps" under the host program's product key. Display-free.

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace stamper {

// The host's settings product key, "<product>\<version>", from the product
// information that the configuration library gives for its instance.
std::string HostProductKey(HINSTANCE host);

struct StampSettings {
  // Where the values live; empty: the process's default product key.
  std::string productKey;

  std::string text;       // empty: today's date
  int transparent = 1;
  int bold = 1;
  int italic = 0;
  int underline = 0;
  std::string face;
  std::string size = "100";
  uint32_t backColor = 0xFFFFFF;  // COLORREF 0x00BBGGRR
  uint32_t fontColor = 255;       // red
  int overwrite = 1;

  // Reads what the store holds: while "FirstRun" reads 1 only the text is
  // taken (the rest keeps the values above); a value outside its range
  // keeps its value too.
  void Load(const std::string& today);
  // Writes every value (and "FirstRun" 0); false at the first failed write.
  bool Save() const;
};

constexpr char kStampSection[] = "Add Stamps";
// The bounds of a stamp's character height in picture pixels.
constexpr int kStampMinSize = 6;
constexpr int kStampMaxSize = 2194;
// The stamp text's length limit.
constexpr int kStampMaxText = 50;

// A size text as the dialog reads it: blanks trimmed, a whole number with
// nothing after it, within the bounds. False (and the nearer bound in
// `clamped`) otherwise.
bool ReadStampSize(const std::string& text, int& size, int& clamped);

}  // namespace stamper
