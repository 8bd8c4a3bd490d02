/*
 * Works out where pictures land on a printed page and which of their pixels go there, for cards,
 * photo sheets, special arrangements and thumbnail indexes. A layout function first cuts the
 * printable area into cells or frames, an index function tells which picture belongs in one, and a
 * Plan function then pairs a source part with a destination rectangle. The scales used on the way
 * are picture pixels per device unit, so dividing by one gives printed size and multiplying gives
 * source pixels. LoadTarget and ReducedSize serve the loading side instead, keeping a decoded
 * picture near the size it is needed at. No function keeps state between calls; results follow
 * from the arguments.
 */
#include "print/PrintGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace printgeo {

namespace {

constexpr double kCentimetresPerInch = 2.54;
constexpr double kInchesPerCentimetre = 0.3937007874;

// Rows of a picture band sent in one go, and the most bands before a
// picture goes out in bands at all.
constexpr int kBandRows = 50;
constexpr int kMostSingleBands = 20;

LONG Trunc(double v) { return static_cast<LONG>(v); }
// Truncation of a product or quotient of scales, which may come out a hair
// below the whole number it stands for (2999.9999 for 3000).
LONG TruncScaled(double v) { return static_cast<LONG>(v + 1e-6); }

RECT Make(LONG left, LONG top, LONG width, LONG height) {
  return RECT{left, top, left + width, top + height};
}

// The source part that `visible` (in device units of a picture drawn at
// scale `scale` from the origin) covers.
RECT ScaleRect(const RECT& visible, double scale) {
  return RECT{TruncScaled(visible.left * scale), TruncScaled(visible.top * scale),
              TruncScaled(visible.right * scale), TruncScaled(visible.bottom * scale)};
}

// A square counts as not landscape, which decides whether PlanImage turns it.
bool IsLandscape(LONG w, LONG h) { return w > h; }

// Pixels of the picture per device unit for a picture of `ppm` pixels per
// metre on a device of `dpi` dots per inch.
double OwnScale(int ppm, int dpi) {
  // 11811 pixels per metre on 600 dpi gives 11811 * 254 / 600 * 0.0001, just under 0.5, so 3000
  // pixels cover about 6000 device units. Both inputs go through their fallbacks, which keeps the
  // divisor above zero.
  return (static_cast<double>(PixelsPerMetreOrFallback(ppm)) * 254.0 / DpiOrFallback(dpi)) *
         0.0001;
}

}  // namespace

int DpiOrFallback(int dpi) { return dpi > 0 ? dpi : kFallbackDpi; }

int PixelsPerMetreOrFallback(int pixelsPerMetre) {
  // Multiplies before dividing, so the integer division loses less than one pixel per metre.
  return pixelsPerMetre > 0 ? pixelsPerMetre : kFallbackDpi * 10000 / 254;
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles that miss each other, or only touch at an edge, give the zero rectangle. Both
  // dimensions collapse together, which is why the planners need to test the width alone.
  if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
  return r;
}

RECT Offset(const RECT& r, LONG dx, LONG dy) {
  return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// --- Print items -----------------------------------------------------------

SIZE ReducedSize(int width, int height, int targetWidth, int targetHeight) {
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 ||
      (width <= targetWidth && height <= targetHeight))
    return SIZE{width, height};
  // The longer side takes its target exactly and the other follows by proportion, so it may stay
  // above its own target: 4000x3000 for 1000x500 gives 1000x750. The products are 64-bit because a
  // side times a target can pass 32 bits.
  if (width > height)
    return SIZE{targetWidth,
                static_cast<LONG>(static_cast<int64_t>(height) * targetWidth / width)};
  return SIZE{static_cast<LONG>(static_cast<int64_t>(width) * targetHeight / height),
              targetHeight};
}

RECT LoadTarget(const RECT& target, bool preview, int limitW, int limitH) {
  const LONG w = Width(target), h = Height(target);
  // The limits act only on a preview wider than limitW; other targets come back unchanged,
  // position included. A limited one is placed relative to the limit box instead: 4000x6000 within
  // 1000x1000 first gives a height of 1500, is then cut to 666x1000, and starts at x = 167.
  if (!preview || w <= limitW || w <= 0 || h <= 0) return target;
  // The largest rectangle of the target's aspect inside the limits, centred.
  LONG fw = limitW, fh = static_cast<LONG>(static_cast<int64_t>(h) * limitW / w);
  if (fh > limitH) {
    fh = limitH;
    fw = static_cast<LONG>(static_cast<int64_t>(w) * limitH / h);
  }
  return Make((limitW - fw) / 2, (limitH - fh) / 2, fw, fh);
}

std::vector<PrintBand> PrintBands(const RECT& dest, const RECT& source) {
  const LONG dh = Height(dest), sh = Height(source);
  // The lower of the two heights in rows decides the count, so no band falls under 50 rows on
  // either side. Heights of 2500 and 2000 give min(50, 40) = 40 bands, while anything up to 20
  // goes out as one piece.
  const LONG n = std::max<LONG>(1, std::min(dh / kBandRows, sh / kBandRows));
  if (n <= kMostSingleBands) return {PrintBand{dest, source}};
  // Band k runs from the bottom up; its edges are proportional so that the
  // bands meet exactly even where a height does not divide by n.
  std::vector<PrintBand> bands;
  bands.reserve(static_cast<size_t>(n));
  for (LONG k = 0; k < n; ++k) {
    // The low edge of band k uses the same formula as the high edge of band k - 1, so rounding
    // cannot open a gap or an overlap. With dh = 2500 and n = 40, band 0 ends 62 rows above the
    // bottom and band 1 starts there and ends at 125.
    const LONG dLow = dest.bottom - static_cast<LONG>(int64_t{dh} * k / n);
    const LONG dHigh = dest.bottom - static_cast<LONG>(int64_t{dh} * (k + 1) / n);
    const LONG sLow = source.bottom - static_cast<LONG>(int64_t{sh} * k / n);
    const LONG sHigh = source.bottom - static_cast<LONG>(int64_t{sh} * (k + 1) / n);
    bands.push_back(PrintBand{RECT{dest.left, dHigh, dest.right, dLow},
                              RECT{source.left, sHigh, source.right, sLow}});
  }
  return bands;
}

// --- Card layout -----------------------------------------------------------

RECT CardRect(int paperWidth, int paperHeight, int offsetX, int offsetY, const RECT& drawingRect,
              int style) {
  // Takes the wider of the two opposite margins for both sides, so the card stays symmetrical on
  // the sheet. Paper 5100 wide, offset 100 and a drawing area ending at 4850 leave 150 on the
  // right, so mx is 150. The result is measured from the paper's edge and lies in the upper half
  // of the sheet; PlanCard takes the offsets off again.
  const LONG mx = std::max<LONG>(offsetX, paperWidth - drawingRect.right - offsetX);
  const LONG my = std::max<LONG>(offsetY, paperHeight - drawingRect.bottom - offsetY);
  const LONG right = (style == 1 ? paperWidth : paperWidth / 2) - mx;
  return RECT{mx, my, right, paperHeight / 2 - my};
}

PicturePlan PlanCard(int width, int height, int xPelsPerMetre, int yPelsPerMetre,
                     const RECT& card, int offsetX, int offsetY, int dpiX, int dpiY,
                     const CardOptions& options) {
  PicturePlan plan;
  const LONG cw = Width(card), ch = Height(card);
  if (width <= 0 || height <= 0 || cw <= 0 || ch <= 0) return plan;
  LONG W = width, H = height;
  int xr = xPelsPerMetre, yr = yPelsPerMetre;
  // Turns only when picture and card clearly lie opposite ways; a square on either side stays as
  // it is. From here on W, H and the resolutions describe the turned picture, and so does the
  // source rectangle in the plan.
  if ((cw > ch && H > W) || (ch > cw && W > H)) {
    plan.quarterTurn = true;
    std::swap(W, H);
    std::swap(xr, yr);
  }
  plan.halfTurn = options.rotate == 1;

  double scale;
  // With crop the picture keeps its own printed size and the card cuts off what hangs over.
  // Otherwise it is fitted whole: 3000x2000 on a 1200x1000 card gives r = 0.4, then 1200x800 and a
  // scale of 2.5.
  if (options.crop == 1) {
    scale = W < H ? OwnScale(xr, dpiX) : OwnScale(yr, dpiY);
  } else {
    const float r = std::min(static_cast<float>(cw) / W, static_cast<float>(ch) / H);
    const LONG fw = std::max<LONG>(1, Trunc(W * r)), fh = std::max<LONG>(1, Trunc(H * r));
    scale = std::min(static_cast<double>(W) / fw, static_cast<double>(H) / fh);
  }
  const LONG dw = TruncScaled(W / scale), dh = TruncScaled(H / scale);
  const LONG frameW = options.crop == 1 ? cw : dw, frameH = options.crop == 1 ? ch : dh;
  // Offset of the card inside the printed picture, negative where the card is larger. In the
  // 1200x800 case above dy is -100, and subtracting it below moves the picture down 100 units to
  // the middle of the card.
  const LONG dx = (frameW - cw) / 2, dy = (frameH - ch) / 2;
  const RECT visible = Intersect(RECT{dx, dy, dx + cw, dy + ch}, RECT{0, 0, dw, dh});
  if (Width(visible) <= 0) return plan;
  RECT src = ScaleRect(visible, scale);
  const LONG sw = Width(src), sh = Height(src);
  // Recentres the source part, since truncating its edges separately can leave it a pixel off the
  // middle.
  src = Make((W - sw) / 2, (H - sh) / 2, sw, sh);
  plan.source = src;
  plan.dest = Offset(visible, -dx - offsetX + card.left, -dy - offsetY + card.top);
  plan.ok = true;
  return plan;
}

// --- Image layout ----------------------------------------------------------

namespace {
// Entries 0 to 7 are in inches and those from 8 on in centimetres, as PhotoSizeInCentimetres
// tells; the order of this table and that boundary must change together.
constexpr double kPhotoShortSides[kPhotoSizeCount] = {2, 2.5, 3.5, 4, 5, 6, 8, 10,
                                                      4, 7,   9,   10, 13, 18, 20};
constexpr float kPhotoLongRatio = 1.3333334f;
}  // namespace

double PhotoSizeShortSide(int entry) {
  return kPhotoShortSides[std::clamp(entry, 0, kPhotoSizeCount - 1)];
}
bool PhotoSizeInCentimetres(int entry) { return entry >= 8; }

int ImagePageCount(int pictures, int copies, int perPage) {
  if (pictures <= 0 || copies <= 0 || perPage <= 0) return 0;
  // Rounds up so that a partly filled last page counts: 5 pictures in 2 copies at 4 per page are
  // 10 prints on 3 pages.
  return (pictures * copies + perPage - 1) / perPage;
}

SIZE ImageCellGap(double separation, int metrics, int dpiX, int dpiY) {
  const double inches = metrics == 1 ? separation * kInchesPerCentimetre : separation;
  return SIZE{Trunc(inches * DpiOrFallback(dpiX)), Trunc(inches * DpiOrFallback(dpiY))};
}

std::vector<RECT> ImageCells(const RECT& area, int perPage, SIZE gap) {
  int rows = 1, cols = 1;
  switch (perPage) {
    case 2: rows = 2; break;
    case 3: rows = 3; break;
    case 4: rows = 2; cols = 2; break;
    case 6: rows = 3; cols = 2; break;
    default: break;
  }
  // Gaps lie between cells only, not along the outer edges. Two columns in a width of 2000 with a
  // gap of 100 are 950 wide and start at 0 and 1050. Cells are listed row by row, and a count
  // without a case of its own gets one cell over the whole area.
  const LONG rh = (Height(area) - (rows - 1) * gap.cy) / rows;
  const LONG cw = (Width(area) - (cols - 1) * gap.cx) / cols;
  std::vector<RECT> cells;
  if (rh <= 0 || cw <= 0) return cells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c)
      cells.push_back(Make(area.left + c * (cw + gap.cx), area.top + r * (rh + gap.cy), cw, rh));
  return cells;
}

int ImagePictureIndex(int page, int cell, int perPage, int copies, int pictures) {
  if (copies <= 0 || page <= 0) return -1;
  // Copies of a picture sit in consecutive cells and may run over to the next page. Page 2, cell 1
  // with 4 per page and 3 copies is print 5, and 5 / 3 gives picture 1. Cells after the last print
  // give -1.
  const int index = ((page - 1) * perPage + cell) / copies;
  return index < pictures ? index : -1;
}

PicturePlan PlanImage(int width, int height, int xPelsPerMetre, int yPelsPerMetre,
                      const RECT& cell, int dpiX, int dpiY, const ImageOptions& options) {
  PicturePlan plan;
  const LONG cw = Width(cell), ch = Height(cell);
  if (width <= 0 || height <= 0 || cw <= 0 || ch <= 0) return plan;
  dpiX = DpiOrFallback(dpiX);
  dpiY = DpiOrFallback(dpiY);
  int printSize = options.printSize;
  // Without any custom dimension the picture is fitted to the cell, whatever print size was asked
  // for.
  if (options.width <= 0 && options.height <= 0) printSize = 1;
  LONG W = width, H = height;
  int xr = xPelsPerMetre, yr = yPelsPerMetre;
  if (options.rotateToFit) {
    // A usable custom frame decides the orientation in place of the cell, because the picture has
    // to fill that frame. Unlike PlanCard, a square picture counts as upright here and is turned
    // for a landscape reference.
    const bool customRef = printSize == 3 && options.width > 0 && options.height > 0;
    const bool refLandscape = customRef ? options.width > options.height : cw > ch;
    if (IsLandscape(W, H) != refLandscape) {
      plan.quarterTurn = true;
      std::swap(W, H);
      std::swap(xr, yr);
    }
  }

  double scale = 1;
  LONG dw = 0, dh = 0;
  const double customUnit = options.metrics == 1 ? kCentimetresPerInch : 1.0;
  switch (printSize) {
    case 0: {
      const double sx = OwnScale(xr, dpiX), sy = OwnScale(yr, dpiY);
      // One scale serves both axes, so the picture keeps its proportions in pixels. The smaller
      // scale means the larger print.
      scale = plan.quarterTurn ? (W < H ? sx : sy) : std::min(sx, sy);
      break;
    }
    case 2: {
      // The photo frame lies the way the cell does, and the picture's shorter side is matched to
      // it. Entry 3 is 4 inches, so at 300 dpi an upright cell gives a 1200 unit short side; a
      // 3000x4000 picture gets scale 2.5 and prints 1200x1600.
      const double f = PhotoSizeShortSide(options.photoSize);
      const double unit = PhotoSizeInCentimetres(options.photoSize) ? kCentimetresPerInch : 1.0;
      const double longSide = f * kPhotoLongRatio;
      const double frameW = ch >= cw ? f : longSide, frameH = ch >= cw ? longSide : f;
      scale = W < H ? W / (frameW * dpiX / unit) : H / (frameH * dpiY / unit);
      break;
    }
    case 3:
      // Here the printed size is the requested frame itself, not derived from the scale. Taking
      // the smaller scale makes the picture cover the frame on both axes, with the excess left out
      // of the source.
      dw = Trunc(options.width / customUnit * dpiX);
      dh = Trunc(options.height / customUnit * dpiY);
      scale = std::min(W / options.width / dpiX, H / options.height / dpiY) * customUnit;
      break;
    default: {
      const float r = std::min(static_cast<float>(cw) / W, static_cast<float>(ch) / H);
      const LONG fw = std::max<LONG>(1, Trunc(W * r)), fh = std::max<LONG>(1, Trunc(H * r));
      scale = W < H ? static_cast<double>(W) / fw : static_cast<double>(H) / fh;
      break;
    }
  }
  // Written as a negation so that NaN is turned away as well as zero and negative scales.
  if (!(scale > 0)) return plan;
  if (printSize != 3) {
    dw = TruncScaled(W / scale);
    dh = TruncScaled(H / scale);
  }
  if (dw <= 0 || dh <= 0) return plan;

  // Positions 0 to 8 read a three by three grid row by row: 5 gives column 2 and row 1, the right
  // edge at middle height.
  const int col = std::clamp(options.position, 0, 8) % 3;
  const int row = std::clamp(options.position, 0, 8) / 3;
  const LONG x = col == 0 ? cell.left : col == 1 ? cell.left + (cw - dw) / 2 : cell.right - dw;
  const LONG y = row == 0 ? cell.top : row == 1 ? cell.top + (ch - dh) / 2 : cell.bottom - dh;
  const RECT placed = Make(x, y, dw, dh);
  const RECT dest = Intersect(placed, cell);
  if (Width(dest) <= 0) return plan;
  // Moves the part inside the cell into the printed picture's own coordinates, the form ScaleRect
  // expects.
  const RECT visible = Offset(dest, -placed.left, -placed.top);
  RECT src = ScaleRect(visible, scale);
  if (printSize == 3) {
    // The custom frame shows the picture from its bottom-left corner on.
    const LONG sw = std::min(Width(src), W), sh = std::min(Height(src), H);
    src = RECT{0, H - sh, sw, H};
  }
  // Rounding or a fixed frame can reach past the picture, and the source must not name pixels
  // outside it.
  src = Intersect(src, RECT{0, 0, W, H});
  if (Width(src) <= 0) return plan;
  plan.source = src;
  plan.dest = dest;
  plan.ok = true;
  return plan;
}

StampStart DateStampStart(int printSize, int photoSize, int perPage) {
  // For print size 2 the photo size alone decides the start; for the others it is the number of
  // pictures per page.
  if (printSize == 2) {
    switch (photoSize) {
      case 0: case 8: return {10, 16};
      case 1: case 9: return {12, 10};
      case 2: case 3: case 10: return {14, 8};
      case 6: case 7: case 13: case 14: return {18, 4};
      default: return {16, 6};
    }
  }
  switch (perPage) {
    case 1: return {16, 6};
    case 2: return {14, 8};
    case 4: return {12, 10};
    case 6: return {10, 16};
    default: return {12, 5};
  }
}

StampPlace PlaceDateStamp(const RECT& dest, int printSize, int photoSize, int perPage, int dpiX,
                          int dpiY, const std::function<SIZE(int points)>& measure) {
  dpiX = DpiOrFallback(dpiX);
  dpiY = DpiOrFallback(dpiY);
  StampStart start = DateStampStart(printSize, photoSize, perPage);
  const bool turned = Width(dest) < Height(dest);
  for (;;) {
    // Each retry raises the divisor, so the margin shrinks together with the text.
    const LONG ix = dpiX / start.insetDivisor, iy = dpiY / start.insetDivisor;
    const SIZE text = measure(start.points);
    POINT at;
    if (turned) {
      // On an upright print the stamp runs along the height, so the length of the text is taken
      // off the vertical position.
      at = POINT{dest.left + 3 * ix, dest.bottom - 3 * iy - text.cx};
    } else {
      at = POINT{dest.right - text.cx - ix, dest.bottom - text.cy - iy};
    }
    if (at.x > dest.left && at.y > dest.top) return StampPlace{true, start.points, turned, at};
    // The size just tried was the last one allowed. A start of 10 points tries 10, 8, 6 and 4
    // before giving up, which also guarantees that the loop ends.
    if (start.points < 5) return StampPlace{};
    start.points -= 2;
    start.insetDivisor += 2;
  }
}

// --- Special layout --------------------------------------------------------

namespace {
// A frame's region on the short and the long axis, and its short side.
struct Region {
  LONG s0, s1, l0, l1;
  double f;
};

// Regions are given for an upright sheet, and their order is the frame number. Their count for
// each style must match kFrames in SpecialFramesPerSheet, or page counts and picture indexes no
// longer agree with the frames drawn. Edges written as S - S / 3 keep outer columns equal: for S =
// 100 they run 0 to 33 and 67 to 100.
std::vector<Region> Arrangement(int style, LONG S, LONG L) {
  switch (style) {
    case 1:
      return {{0, S - S / 3, 0, L - L / 4, 4},      {0, S / 3, L - L / 3, L, 2},
              {S / 3, S - S / 3, L - L / 3, L, 2},  {S - S / 3, S, 0, L / 3, 2},
              {S - S / 3, S, L / 3, L - L / 3, 2},  {S - S / 3, S, L - L / 3, L, 2}};
    case 2:
      return {{0, S - S / 3, 0, L - L / 4, 5},     {0, S - S / 3, L - L / 4, L, 2},
              {S - S / 3, S, 0, L / 3, 2},         {S - S / 3, S, L / 3, L - L / 3, 2},
              {S - S / 3, S, L - L / 3, L, 2}};
    case 3:
    case 4:
      return {{0, S, 0, L - L / 2, style == 3 ? 5.0 : 4.0},
              {0, S - S / 2, L / 2, L - L / 4, 2},
              {S / 2, S, L / 2, L - L / 4, 2},
              {0, S - S / 2, L / 2 + L / 4, L, 2},
              {S / 2, S, L / 2 + L / 4, L, 2}};
    case 5:
      return {{0, S, 0, L - L / 2, 4}, {0, S - S / 2, L / 2, L, 3.5}, {S / 2, S, L / 2, L, 3.5}};
    default:
      return {{0, S, 0, L - L / 2, 5}, {0, S, L / 2, L, 4}};
  }
}
}  // namespace

int SpecialNormalisedStyle(int storedStyle) {
  return storedStyle >= 1 && storedStyle <= 5 ? storedStyle : 0;
}

int SpecialFramesPerSheet(int style) {
  static constexpr int kFrames[kSpecialArrangements] = {2, 6, 5, 5, 5, 3};
  return kFrames[SpecialNormalisedStyle(style)];
}

int SpecialPageCount(int pictures, int style, bool oneImagePerSheet) {
  if (pictures <= 0) return 0;
  if (oneImagePerSheet) return pictures;
  const int per = SpecialFramesPerSheet(style);
  return (pictures + per - 1) / per;
}

int SpecialPictureIndex(int page, int frame, int style, bool oneImagePerSheet) {
  // Pages count from 1 and frames from 0, so page 2, frame 1 of style 5 is picture 3 + 1 = 4.
  // There is no upper bound here; on a partly filled last sheet the result can lie past the last
  // picture, and the caller has to check for that.
  return oneImagePerSheet ? page - 1 : (page - 1) * SpecialFramesPerSheet(style) + frame;
}

std::vector<SpecialFrame> SpecialFrames(const RECT& printable, int style, int dpiX, int dpiY) {
  dpiX = DpiOrFallback(dpiX);
  dpiY = DpiOrFallback(dpiY);
  const bool portrait = Height(printable) >= Width(printable);
  const LONG S = portrait ? Width(printable) : Height(printable);
  const LONG L = portrait ? Height(printable) : Width(printable);
  std::vector<SpecialFrame> frames;
  for (const Region& g : Arrangement(SpecialNormalisedStyle(style), S, L)) {
    // On a landscape sheet the short axis becomes vertical, so the same region table serves both
    // orientations.
    const RECT region = portrait ? RECT{printable.left + g.s0, printable.top + g.l0,
                                        printable.left + g.s1, printable.top + g.l1}
                                 : RECT{printable.left + g.l0, printable.top + g.s0,
                                        printable.left + g.l1, printable.top + g.s1};
    // A frame is f inches by one and a half times that: f = 4 at 300 dpi gives 1200 by 1800, laid
    // along the region's longer side. It is centred without clipping, so one larger than its
    // region spreads evenly over the edges.
    const LONG a = Trunc(dpiY * g.f), b = Trunc(dpiX * g.f * 1.5);
    const bool wide = Width(region) > Height(region);
    const LONG fw = wide ? b : a, fh = wide ? a : b;
    frames.push_back(SpecialFrame{
        Make(region.left + (Width(region) - fw) / 2, region.top + (Height(region) - fh) / 2, fw, fh),
        g.f});
  }
  return frames;
}

PicturePlan PlanSpecial(int width, int height, const SpecialFrame& frame, int dpiX, int dpiY) {
  PicturePlan plan;
  const RECT& fr = frame.rect;
  const LONG fw = Width(fr), fh = Height(fr);
  if (width <= 0 || height <= 0 || fw <= 0 || fh <= 0) return plan;
  dpiX = DpiOrFallback(dpiX);
  dpiY = DpiOrFallback(dpiY);
  LONG W = width, H = height;
  if ((fw > fh && H > W) || (fh > fw && W > H)) {
    plan.quarterTurn = true;
    std::swap(W, H);
  }
  const double f = frame.shortSide;
  // A square picture is matched to the frame's long side so that it fills the frame. With f = 4 at
  // 300 dpi, 3000x3000 prints at 1800x1800, and an upright 1200x1800 frame shows its middle from
  // source column 500 to 2500.
  const double targetH = W > H ? f : 1.5 * f;
  const double scale = W < H ? W / (f * dpiX) : H / (targetH * dpiY);
  const LONG dw = TruncScaled(W / scale), dh = TruncScaled(H / scale);
  const LONG ox = (dw - fw) / 2, oy = (dh - fh) / 2;
  const RECT visible = Intersect(RECT{ox, oy, ox + fw, oy + fh}, RECT{0, 0, dw, dh});
  if (Width(visible) <= 0) return plan;
  plan.source = Intersect(ScaleRect(visible, scale), RECT{0, 0, W, H});
  plan.dest = Offset(visible, fr.left - ox, fr.top - oy);
  // A very thin visible part can truncate to no source pixels, so the plan counts as usable only
  // after this check.
  plan.ok = Width(plan.source) > 0;
  return plan;
}

// --- Thumbnail index -------------------------------------------------------

int ThumbOptions::CaptionLines() const {
  return int{showIndex} + int{showDescription} + int{showFileName} + int{showSize} +
         int{showDate} + int{showCamera};
}

int ThumbPageCount(int pictures, int across, int down) {
  const int per = across * down;
  if (pictures <= 0 || per <= 0) return 0;
  return (pictures + per - 1) / per;
}

std::vector<RECT> ThumbCells(const RECT& area, int across, int down, int dpiX, int dpiY) {
  std::vector<RECT> cells;
  if (across <= 0 || down <= 0) return cells;
  const LONG gx = Trunc(DpiOrFallback(dpiX) * 0.25), gy = Trunc(DpiOrFallback(dpiY) * 0.25);
  // Only the left and top gaps come off here; each column and row step then carries a gap at its
  // right or bottom, which frames the cells on all sides.
  const RECT a{area.left + gx, area.top + gy, area.right, area.bottom};
  const LONG cw = Width(a) / across, ch = Height(a) / down;
  if (cw - gx <= 0 || ch - gy <= 0) return cells;
  // Shares out the pixels the division leaves over. For a width of 1007, a gap of 75 and 3 across,
  // 932 / 3 leaves 2, so the cells start at 76 and the last ends 76 short of the right edge.
  const LONG x0 = a.left + (Width(a) % across) / 2, y0 = a.top + (Height(a) % down) / 2;
  for (int r = 0; r < down; ++r)
    for (int c = 0; c < across; ++c) cells.push_back(Make(x0 + c * cw, y0 + r * ch, cw - gx, ch - gy));
  return cells;
}

RECT ThumbPictureRect(const RECT& area, int width, int height) {
  const int64_t w = Width(area), h = Height(area);
  if (w <= 0 || h <= 0 || width <= 0 || height <= 0) return RECT{0, 0, 0, 0};
  int64_t dw, dh;
  // Cross products compare the proportions without division, in 64 bits to avoid overflow. A
  // 400x300 picture in a 200x300 area compares 120000 with 60000, so it becomes 200x150 and rests
  // on the area's bottom left corner.
  if (h * width > w * height) {  // the area is relatively taller: width decides
    dw = w;
    dh = w * height / width;
  } else {
    dw = int64_t{width} * h / height;
    dh = h;
  }
  return RECT{area.left, static_cast<LONG>(area.bottom - dh), static_cast<LONG>(area.left + dw),
              area.bottom};
}

std::string ThumbDescriptionLine(const std::string& description) {
  std::string out;
  out.reserve(description.size());
  for (char c : description) {
    // Puts a description on one line: a CR LF pair leaves a single slash, so two lines "A" and "B"
    // become "A/B".
    if (c == '\r') out += '/';
    else if (c != '\n') out += c;
  }
  return out;
}

}  // namespace printgeo
