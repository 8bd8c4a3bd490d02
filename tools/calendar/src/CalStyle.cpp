/*
 * Reads and writes the calendar styles as fixed-size records and converts their rectangles between
 * percentages and page pixels. Loaded records pass through ClearRunTimeFields before a caller sees
 * them, so values from the file arrive within their ranges. Styles are kept in percentages:
 * MapStyleToPage turns them into pixels for one page, and StoreStylePercent turns them back.
 */
#include "calendar/CalStyle.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace {

// A rectangle of whole percentages inside the page, never turned inside out.
void ClampPercentRect(int32_t rc[4]) {
  for (int i = 0; i < 4; ++i) rc[i] = std::clamp(rc[i], 0, 100);
  // Runs after the limits above; a rectangle from 60 to 40 becomes an empty one at 60.
  rc[2] = std::max(rc[2], rc[0]);
  rc[3] = std::max(rc[3], rc[1]);
}

// A font handle from a file means nothing in this run, and the names may lack a terminator. The
// tint must not pass 100, or TintPixels would work with a negative share of the picture.
void ClearRunTimeFields(CALSTYLE& style, int imageType) {
  for (int i = 0; i < CAL_ITEM_COUNT; ++i) {
    CALITEM& item = CalItem(style, i);
    item.hFont = 0;
    ClampPercentRect(item.rc);
    item.lfFaceName[sizeof item.lfFaceName - 1] = '\0';
  }
  ClampPercentRect(style.rcPicture);
  style.szName[sizeof style.szName - 1] = '\0';
  style.nTint = std::min<uint8_t>(style.nTint, 100);
  if (CalNoTintType(imageType)) style.nTint = 0;
}

// The file as whole records; a short read leaves the rest of `out` alone.
int ReadRecords(std::FILE* in, CALSTYLE* out, int count) {
  int read = 0;
  for (; read < count; ++read) {
    // Read into a local record first, so a partly read one never reaches the caller's array.
    CALSTYLE record;
    if (std::fread(&record, sizeof record, 1, in) != 1) break;
    out[read] = record;
  }
  return read;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

CALITEM& CalItem(CALSTYLE& style, int index) {
  switch (index) {
    case 0: return style.year;
    case 1: return style.month;
    case 2: return style.weekday;
    case 3: return style.days;
    case 4: return style.prevBox;
    case 5: return style.nextBox;
    // Any index outside 0 to 5 ends here, not only 6.
    default: return style.caption;
  }
}

const CALITEM& CalItem(const CALSTYLE& style, int index) {
  return CalItem(const_cast<CALSTYLE&>(style), index);
}

bool CalNoTintType(int imageType) { return imageType == 4 || imageType == 8 || imageType == 64; }

CALGRADIENT CalDefaultGradient() {
  CALGRADIENT g{};
  // The red part is the lowest byte of a COLORREF, so this is pure blue, running to white.
  g.crFirst = 0x00FF0000;
  g.crSecond = 0x00FFFFFF;
  g.x2 = 0;
  g.y2 = 800;
  g.nReserved = 2;
  g.nStart = 0;
  g.nMiddle = 50;
  g.nEnd = 100;
  g.nRepeat = 1;
  g.bPaintOutside = 1;
  return g;
}

// Returns the number of records read, or -1 when the file cannot be opened. Slots beyond that
// number keep what they held.
int LoadCalendarStyles(const std::filesystem::path& file, CalStyleArray& styles, int imageType) {
  std::error_code ec;
  const FilePtr in(platform::OpenRegularFileStream(file, ec));
  if (!in) return -1;
  const int read = ReadRecords(in.get(), styles.data(), CAL_STYLE_COUNT);
  for (int i = 0; i < read; ++i) ClearRunTimeFields(styles[static_cast<size_t>(i)], imageType);
  return read;
}

bool ReloadCalendarStyle(const std::filesystem::path& file, int index, CALSTYLE& slot, int imageType) {
  if (index < 0 || index >= CAL_STYLE_COUNT) return false;
  std::error_code ec;
  const FilePtr in(platform::OpenRegularFileStream(file, ec));
  if (!in || fseeko(in.get(), static_cast<off_t>(index) * static_cast<off_t>(sizeof(CALSTYLE)), SEEK_SET) != 0)
    return false;
  // The slot is assigned only after a complete read, so a failure leaves the caller's style
  // unchanged.
  CALSTYLE record;
  if (ReadRecords(in.get(), &record, 1) != 1) return false;
  ClearRunTimeFields(record, imageType);
  slot = record;
  return true;
}

bool WriteCalendarStyles(const std::filesystem::path& file, const CalStyleArray& styles) {
  // Font handles are cleared in a copy, because the styles in memory may still be using theirs.
  CalStyleArray copy = styles;
  for (CALSTYLE& s : copy)
    for (int i = 0; i < CAL_ITEM_COUNT; ++i) CalItem(s, i).hFont = 0;
  std::error_code ec;
  platform::AtomicFileWriter writer;
  if (!writer.Open(file, ec)) return false;
  if (!writer.Write(copy.data(), sizeof copy)) return false;
  return writer.Commit(ec);
}

// Computes a * b / c in 64 bits, rounding halves away from zero: 33 * 1050 / 100 gives 347 and -5
// * 1 / 2 gives -3. Half the divisor is added or subtracted to match the sign of the result. A
// divisor of 0 yields -1.
int CalMulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = static_cast<int64_t>(a) * b;
  const int64_t half = std::llabs(c) / 2;
  const int64_t q = ((p < 0) != (c < 0)) ? (p - ((c < 0) ? -half : half)) / c : (p + ((c < 0) ? -half : half)) / c;
  return static_cast<int>(q);
}

// Each edge is rounded by itself, so boxes that share a percentage also share the pixel. On a page
// starting at 10 and 500 wide, 20 percent becomes 100 + 10 = 110.
void StylePercentToPage(int32_t rc[4], const RECT& page) {
  const int w = page.right - page.left, h = page.bottom - page.top;
  rc[0] = CalMulDiv(rc[0], w, 100) + page.left;
  rc[1] = CalMulDiv(rc[1], h, 100) + page.top;
  rc[2] = CalMulDiv(rc[2], w, 100) + page.left;
  rc[3] = CalMulDiv(rc[3], h, 100) + page.top;
}

// Rounds to whole percentages, so going to the page and back can move an edge slightly. A page
// without width or height gives -1, the result of CalMulDiv for a zero divisor.
void StylePageToPercent(int32_t rc[4], const RECT& page) {
  const int w = page.right - page.left, h = page.bottom - page.top;
  rc[0] = CalMulDiv(rc[0] - page.left, 100, w);
  rc[1] = CalMulDiv(rc[1] - page.top, 100, h);
  rc[2] = CalMulDiv(rc[2] - page.left, 100, w);
  rc[3] = CalMulDiv(rc[3] - page.top, 100, h);
}

void StoreStylePercent(const RECT& page, CALSTYLE& out, const CALSTYLE& in) {
  // Copied first, since the conversion works in place and the style in use must keep its pixels
  // and fonts.
  out = in;
  StylePageToPercent(out.rcPicture, page);
  for (int i = 0; i < CAL_ITEM_COUNT; ++i) StylePageToPercent(CalItem(out, i).rc, page);
  for (int i = 0; i < CAL_ITEM_COUNT; ++i) CalItem(out, i).hFont = 0;
}

// Expects percentages and overwrites them, so a second call on the same style would scale the
// pixels again.
void MapStyleToPage(const RECT& page, CALSTYLE& style) {
  StylePercentToPage(style.rcPicture, page);
  for (int i = 0; i < CAL_ITEM_COUNT; ++i) StylePercentToPage(CalItem(style, i).rc, page);
}
