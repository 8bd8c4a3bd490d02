#pragma once
// The arithmetic of the crop wizard, apart from its windows: fitting the
// preview into a view pane, turning preview rectangles into picture pixels,
// print sizes in inches or centimetres, and the paper the picture is laid on.

#include <functional>
#include <string>

#include "platform/WinTypes.h"

namespace trimwiz {

// Units of the size fields.
constexpr int kUnitInch = 0;
constexpr int kUnitCm = 1;

// The size of a w x h picture fitted into a pane, keeping its aspect, in
// integer arithmetic; a picture that fits keeps its size. Sides of at least 1.
SIZE FitPreview(int width, int height, int paneWidth, int paneHeight);

// A rectangle of the preview (scales: preview pixels per picture pixel) in
// picture pixels. An empty width or height first grows by one. With
// `previewExtent` (the preview's own rectangle), an edge lying on the
// preview's matching edge becomes the picture's edge, so the whole preview is
// the whole picture; any other edge becomes edge / scale - 0.5, truncated.
// The result is clipped to the picture; it may come out empty only when the
// picture is.
RECT PreviewToPicture(RECT crop, double scaleX, double scaleY, int pictureWidth,
                      int pictureHeight, const RECT* previewExtent);

// The rectangle clipped to a w x h picture; false when nothing of it is left.
bool ClipToPicture(RECT& rect, int width, int height);

// Two decimals, as the fields show them ("%.2lf" and read back).
double Round2(double value);
double ToInches(double value, int unit);
double FromInches(double inches, int unit);
double ConvertUnit(double value, int fromUnit, int toUnit);
// The least print size: 0.1 inch or 0.25 centimetre.
double LeastSize(int unit);
// The print size of `pixels` at `dpi` and print scale, less 0.005 inch, in
// the unit and rounded to two decimals (the range's maximum).
double PrintSize(double pixels, int dpi, double printScale, int unit);
// The pixels of a print size at `dpi` (truncated).
int SizeToPixels(double value, int unit, int dpi);
// The picture pixels a print size asks for, rounded, at least 1.
int PrintTargetPixels(double value, double printScale, int unit, int dpi);
// "(0.10.. 6.66)" or "(0.25.. 16.92)".
std::string RangeText(int unit, double maximum);
// "%.2lf".
std::string FormatSize(double value);
// The text of a size field that is still being typed and is not a value yet:
// "0", "0." and, in centimetres, "0.2".
bool IsPartialSize(const std::string& text, int unit);

// The unit the locale measures in (LC_MEASUREMENT): centimetres for a metric
// locale, inches otherwise or when the locale cannot be read.
int UnitFromLocale();

// Paper: a code of the printer's paper list and its size in tenths of a
// millimetre.
struct PaperInfo {
  int code = 9;
  int widthTenthMm = 2100;
  int heightTenthMm = 2970;
};
constexpr PaperInfo kA4Paper{9, 2100, 2970};
double TenthMmToInches(int tenths);
// The default printer's paper. A provider answers false when there is no
// printer or its paper cannot be told; the paper is then A4. Custom paper
// comes as code 0. Without a provider of its own the program uses A4.
using PaperProvider = std::function<bool(PaperInfo& paper)>;
void SetDefaultPaperProvider(PaperProvider provider);
PaperInfo DefaultPrinterPaper();

// The paper drawn into an area of availW x availH, keeping its aspect.
SIZE FitPaper(double paperWidth, double paperHeight, int availWidth, int availHeight);

}  // namespace trimwiz
