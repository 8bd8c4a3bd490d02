#pragma once
// The geometry of the four print layouts (card, image, special and
// thumbnail index), apart from any device: page counts, cell and frame
// rectangles, how large a picture prints, which part of it shows and where,
// and how a large picture is cut into bands for the printer. Device units
// are the printer's dots; picture resolutions are pixels per metre, as a
// DIB's header holds them. Picture rectangles are top-down (row 0 is the
// picture's top).

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace printgeo {

// A device that reports no resolution is taken as 96 dots per inch, so
// that no size is divided by zero.
inline constexpr int kFallbackDpi = 96;
int DpiOrFallback(int dpi);
// The same for a picture whose header holds no resolution (pixels per
// metre of 96 dots per inch).
int PixelsPerMetreOrFallback(int pixelsPerMetre);

inline LONG Width(const RECT& r) { return r.right - r.left; }
inline LONG Height(const RECT& r) { return r.bottom - r.top; }
RECT Intersect(const RECT& a, const RECT& b);  // empty (all 0) when apart
RECT Offset(const RECT& r, LONG dx, LONG dy);

// What a layout draws of one picture: turned a quarter or a half turn
// first, then the source part of the (turned) picture into dest.
struct PicturePlan {
  bool ok = false;  // nothing to draw when false
  bool quarterTurn = false;
  bool halfTurn = false;
  RECT source{};
  RECT dest{};
};

// --- Print items -----------------------------------------------------------

// The size a picture is read at for a target: unchanged when it fits; a
// landscape picture takes the target's width, any other its height.
SIZE ReducedSize(int width, int height, int targetWidth, int targetHeight);
// The rectangle a picture is loaded for: in preview a target wider than
// the width limit shrinks, keeping its aspect, into limitW x limitH.
RECT LoadTarget(const RECT& target, bool preview, int limitW, int limitH);

// One band of a picture sent to the printer.
struct PrintBand {
  RECT dest;
  RECT source;
};
// A destination and source taller than 20 x 50 rows go out in bands of about
// 50 rows, starting at the bottom; the bands cover both rectangles wholly.
std::vector<PrintBand> PrintBands(const RECT& dest, const RECT& source);

// --- Card layout -----------------------------------------------------------

// The card's rectangle in paper coordinates: style 1 the top half, style 0
// the top-left quarter, inset on both sides by the larger unprintable margin.
RECT CardRect(int paperWidth, int paperHeight, int offsetX, int offsetY, const RECT& drawingRect,
              int style);
struct CardOptions {
  int crop = 1;    // 1 the picture's own size, cropped; 0 fitted whole
  int rotate = 1;  // 1 turned by 180 degrees
  int style = 1;   // 1 half sheet, 0 quarter sheet
};
// The picture (width x height, resolution in pixels per metre, before any
// turn) on the card. The destination is in printable-area coordinates
// (paper less offsetX, offsetY).
PicturePlan PlanCard(int width, int height, int xPelsPerMetre, int yPelsPerMetre,
                     const RECT& card, int offsetX, int offsetY, int dpiX, int dpiY,
                     const CardOptions& options);

// --- Image layout ----------------------------------------------------------

struct ImageOptions {
  double width = 6.0;  // custom size, in inches or centimetres (metrics)
  double height = 4.0;
  double separation = 0.25;
  int copies = 1;
  int perPage = 1;   // 1, 2, 4 or 6 (3 gives three rows)
  int position = 4;  // 0..8 row by row through a 3 x 3 grid
  int printSize = 1;  // 0 own resolution, 1 fit, 2 photo size, 3 custom
  int metrics = 0;    // 0 inches, 1 centimetres
  int photoSize = 3;  // 0..14
  bool rotateToFit = true;
};
inline constexpr int kPhotoSizeCount = 15;
// The short side of photo size entry i (inches for 0..7, centimetres after).
double PhotoSizeShortSide(int entry);
bool PhotoSizeInCentimetres(int entry);

int ImagePageCount(int pictures, int copies, int perPage);
// The gap between cells in device units.
SIZE ImageCellGap(double separation, int metrics, int dpiX, int dpiY);
// The cells of one page inside the area; cells without room are left out.
std::vector<RECT> ImageCells(const RECT& area, int perPage, SIZE gap);
// The picture of a cell, or -1 for an empty cell.
int ImagePictureIndex(int page, int cell, int perPage, int copies, int pictures);
PicturePlan PlanImage(int width, int height, int xPelsPerMetre, int yPelsPerMetre,
                      const RECT& cell, int dpiX, int dpiY, const ImageOptions& options);

// The date stamp of a printed picture: starting point size and inset
// divisor, then the place found by shrinking until it fits.
struct StampStart {
  int points;
  int insetDivisor;
};
StampStart DateStampStart(int printSize, int photoSize, int perPage);
struct StampPlace {
  bool ok = false;
  int points = 0;
  bool turned = false;  // written upwards, for a portrait picture
  POINT at{};
};
// measure(points, turned) gives the text's width and height in device
// units for that font size (before turning).
StampPlace PlaceDateStamp(const RECT& dest, int printSize, int photoSize, int perPage, int dpiX,
                          int dpiY, const std::function<SIZE(int points)>& measure);

// --- Special layout --------------------------------------------------------

inline constexpr int kSpecialArrangements = 6;
int SpecialNormalisedStyle(int storedStyle);  // 1..5, anything else 0
int SpecialFramesPerSheet(int style);
int SpecialPageCount(int pictures, int style, bool oneImagePerSheet);
int SpecialPictureIndex(int page, int frame, int style, bool oneImagePerSheet);
struct SpecialFrame {
  RECT rect;
  double shortSide;  // inches
};
std::vector<SpecialFrame> SpecialFrames(const RECT& printable, int style, int dpiX, int dpiY);
PicturePlan PlanSpecial(int width, int height, const SpecialFrame& frame, int dpiX, int dpiY);

// --- Thumbnail index -------------------------------------------------------

struct ThumbOptions {
  int across = 2;
  int down = 2;
  bool showIndex = false;
  bool showFileName = true;
  bool showSize = false;
  bool showDescription = true;
  bool showDate = true;
  bool showCamera = true;
  int CaptionLines() const;
};
int ThumbPageCount(int pictures, int across, int down);
// Cells of a page inside the area left by margins, header and footer.
std::vector<RECT> ThumbCells(const RECT& area, int across, int down, int dpiX, int dpiY);
// The picture fitted into its area, sitting at the area's bottom-left.
RECT ThumbPictureRect(const RECT& area, int width, int height);
// A description as one caption line: returns become "/", line feeds go.
std::string ThumbDescriptionLine(const std::string& description);

}  // namespace printgeo
