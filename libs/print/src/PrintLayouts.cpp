/*
 * Prints a list of picture files in one of four page layouts, or shows them in a preview window
 * first. A common base printout holds the picture list, the page count and the printer's
 * resolution; the layouts derived from it fix their page count on construction and draw a page
 * when the toolkit calls OnPrintPage, taking rectangles from the printgeo functions and blitting
 * pictures into them. RunPrintLayout chooses the printer and paper, checks margins where the
 * layout uses a page setup, then prints or opens the preview frame. The frame's buttons lead back
 * to the same entry points once it has closed. One application-wide wxPrintData holds the printer
 * settings, and a successful print updates it.
 */
#include "print/PrintLayouts.h"

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/paper.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/weakref.h>

#include <algorithm>
#include <ctime>

#include "appcore/MessageBoxes.h"
#include "platform/Printers.h"
#include "platform/ui/Dib.h"
#include "print/PageSetup.h"
#include "print/PrintDialogs.h"
#include "print/PrintItemList.h"
#include "print/PrintOptions.h"

namespace {

using printgeo::Height;
using printgeo::Width;

// Pictures of a preview are read no larger than this.
constexpr int kPreviewLimitW = 800;
constexpr int kPreviewLimitH = 600;
// A contact sheet denser than this previews the browser's thumbnails.
constexpr int kThumbnailPreviewCells = 4;
// The date stamp's colour, as a camera's stamp.
const wxColour kStampColour(255, 158, 48);


// A RECT holds four edges while a wxRect holds a corner and a size, so right and bottom cannot be
// passed on as they are.
wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, Width(r), Height(r)); }

// A packed DIB as a wxImage, top row first.
bool DibToImage(const CPrintItemList::Dib& dib, wxImage& out) {
  platform::ui::DibPixels px;
  // A DIB that cannot be decoded, or has no area, leaves out untouched.
  if (!platform::ui::DecodePackedDib(dib, px) || px.width <= 0 || px.height <= 0) return false;
  // The new pixels are not cleared, because the loop below overwrites all of them.
  out.Create(px.width, px.height, false);
  unsigned char* rgb = out.GetData();
  // The width is widened before the multiplication, so a picture of 50000 x 50000 pixels (2.5
  // billion) does not overflow an int.
  const size_t n = static_cast<size_t>(px.width) * px.height;
  // The decoder gives four bytes a pixel and wxImage keeps three, so the fourth byte is dropped.
  for (size_t i = 0; i < n; ++i) {
    rgb[3 * i] = px.rgba[4 * i];
    rgb[3 * i + 1] = px.rgba[4 * i + 1];
    rgb[3 * i + 2] = px.rgba[4 * i + 2];
  }
  return true;
}

// Draws the source part of the picture into dest, in bands for large
// pictures so that the printer never receives one huge bitmap.
bool DrawPrintImage(wxDC& dc, const wxImage& picture, const RECT& dest, const RECT& source) {
  // An empty rectangle counts as nothing drawn; ImagePrintout relies on the result to decide
  // whether a date stamp follows.
  if (Width(dest) <= 0 || Height(dest) <= 0 || Width(source) <= 0 || Height(source) <= 0)
    return false;
  for (const printgeo::PrintBand& band : printgeo::PrintBands(dest, source)) {
    // GetSubImage needs a rectangle inside the picture, so the band is cut to the picture's bounds
    // first.
    const wxRect s = ToWx(band.source).Intersect(wxRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    // A band wholly outside the picture is skipped without failing the rest.
    if (s.IsEmpty()) continue;
    // Just this band's pixels become a bitmap, so its own top-left corner is the blit's source
    // origin.
    wxBitmap bitmap(picture.GetSubImage(s));
    // Bands drawn before a failure stay on the page; the caller only learns that the picture is
    // incomplete.
    if (!bitmap.IsOk()) return false;
    wxMemoryDC mem(bitmap);
    if (!dc.StretchBlit(band.dest.left, band.dest.top, Width(band.dest), Height(band.dest), &mem,
                        0, 0, s.width, s.height))
      return false;
  }
  return true;
}

// Turns the picture as a plan asks.
wxImage Turned(const wxImage& picture, const printgeo::PicturePlan& plan) {
  // The turns add up: with both flags set the picture ends 270 degrees clockwise. The plan's
  // source rectangle is applied to the turned picture, so turning has to come before drawing.
  wxImage out = plan.quarterTurn ? picture.Rotate90(true) : picture;
  if (plan.halfTurn) out = out.Rotate180();
  return out;
}

// Takes a height in the page's dots instead of points, so that text fits the line heights the
// layouts derive from the resolution. A width of 0 leaves the proportions to the toolkit, and the
// minimum of 1 guards against a height rounded down to nothing.
wxFont PrintFont(int pixelHeight, bool fixed) {
  wxFont font(wxFontInfo().Family(fixed ? wxFONTFAMILY_MODERN : wxFONTFAMILY_DEFAULT));
  font.SetPixelSize(wxSize(0, std::max(1, pixelHeight)));
  return font;
}

// The common part of every layout: the job's pictures, the printer's
// resolution (96 dpi when it reports none) and page geometry.
class LayoutPrintout : public wxPrintout {
 public:
  // Fills the picture list before a derived constructor's body runs, since those bodies compute
  // pages_ from items_.GetCount().
  LayoutPrintout(const wxString& title, const std::vector<std::string>& files,
                 CPrintItemList::ThumbnailSource thumbnails = {})
      : wxPrintout(title) {
    items_.SetFiles(files);
    items_.SetThumbnailSource(std::move(thumbnails));
  }

  // A job of one file prints its page `page` (counted from 1; 0 its
  // default picture).
  void UseFilePage(int page) {
    // A page number means nothing for a job of several files, so it is ignored there.
    // MakePrintLayout calls this after construction, and pages_ is not computed again.
    if (page > 0 && items_.GetCount() == 1) items_.SetSingleFile(items_.GetPath(0), page);
  }

  // Pages count from 1, so a job whose pages_ is 0 has no page at all.
  bool HasPage(int page) override { return page >= 1 && page <= pages_; }
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override {
    *minPage = 1;
    *maxPage = pages_;
    *from = 1;
    *to = pages_;
  }
  // Frees pictures still held when the job ends, which matters for a preview because EndPage
  // leaves them in place there.
  void OnEndPrinting() override {
    items_.ReleaseDibs();
    wxPrintout::OnEndPrinting();
  }

 protected:
  // Asked anew at every call: the toolkit sets the printer's resolution on the printout after
  // constructing it, so constructors must not depend on this value.
  int DpiX() const {
    int x = 0, y = 0;
    GetPPIPrinter(&x, &y);
    return printgeo::DpiOrFallback(x);
  }
  // Kept apart from DpiX because a printer may have different resolutions across and down the
  // page.
  int DpiY() const {
    int x = 0, y = 0;
    GetPPIPrinter(&x, &y);
    return printgeo::DpiOrFallback(y);
  }
  // The printable area, origin at its top-left corner.
  RECT DrawingRect() const {
    int w = 0, h = 0;
    GetPageSizePixels(&w, &h);
    return RECT{0, 0, w, h};
  }
  // The picture of a slot as an image, with its geometry.
  bool Picture(int index, const RECT* target, bool useThumbnail, wxImage& image,
               DibGeometry& geometry) {
    // Returns false when the picture cannot be fetched, measured or decoded; the layouts then
    // leave the slot without a picture and carry on. The image gets its own copy of the pixels, so
    // it does not depend on the DIB in items_ afterwards.
    const CPrintItemList::Dib* dib =
        items_.GetDib(index, IsPreview(), kPreviewLimitW, kPreviewLimitH, useThumbnail, target);
    return dib && ReadDibGeometry(*dib, geometry) && DibToImage(*dib, image);
  }
  // The preview's guide lines: one dot is lost on a fine printer's page seen
  // on the screen, so they are a hundredth of an inch wide.
  int GuideWidth() const { return std::max(1, DpiX() / 100); }
  // The page's DC with one logical unit to a printer dot, on paper and in
  // the preview alike.
  wxDC* BeginPage() {
    // The DC is null when no print or preview is under way. OnPrintPage then returns false, which
    // makes the toolkit cancel the job.
    wxDC* dc = GetDC();
    if (dc) MapScreenSizeToDevice();
    return dc;
  }
  void EndPage() {
    // On paper the pictures are dropped after every page, so memory does not grow with the length
    // of the job. A preview keeps them at this point.
    if (!IsPreview()) items_.ReleaseDibs();
  }
  void DrawBands(wxDC& dc, const PAGESETUP& setup, int page, const std::string& title,
                 int lineHeight, RECT* content) {
    // Splits the drawing area into header, title, footer and content, and hands the content back
    // to the caller. The text is drawn in whatever font the DC has, so the caller must first
    // select one that matches lineHeight. An empty title reserves no band.
    const auto bands = LayoutHeaderFooter(DrawingRect(), setup, DpiX(), DpiY(), lineHeight,
                                          !title.empty());
    HeaderFooterValues values;
    // The date is taken as the page is drawn, not when the job was set up.
    values.today = FormatHeaderDate(std::time(nullptr));
    values.count = items_.GetCount();
    values.page = page;
    values.lastPage = pages_;
    // The folder shown is that of the first file, even when the job's files come from several
    // folders.
    if (!items_.GetPath(0).empty())
      values.folderPath = wxFileName(items_.GetPath(0)).GetPath().ToStdString();
    if (bands.drawHeader)
      dc.DrawLabel(wxString::FromUTF8(FormatHeaderFooter(setup.header, values)),
                   ToWx(bands.header), wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
    if (bands.drawTitle)
      dc.DrawLabel(wxString::FromUTF8(title), ToWx(bands.title), wxALIGN_CENTRE);
    if (bands.drawFooter)
      dc.DrawLabel(wxString::FromUTF8(FormatHeaderFooter(setup.footer, values)),
                   ToWx(bands.footer), wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
    *content = bands.content;
  }

  CPrintItemList items_;
  // Set by the derived constructors; until then no page exists for HasPage.
  int pages_ = 0;
};

// --- Card ------------------------------------------------------------------

class CardPrintout : public LayoutPrintout {
 public:
  // The options are read once here, so settings saved later do not change a printout that already
  // exists.
  explicit CardPrintout(const std::vector<std::string>& files)
      : LayoutPrintout("Card", files), options_(LoadCardOptions()) {
    // A card page carries one picture, so pages and files correspond one to one.
    pages_ = items_.GetCount();
  }

  bool OnPrintPage(int page) override {
    wxDC* dc = BeginPage();
    if (!dc) return false;
    // The toolkit gives the paper relative to the printable area, whose corner is the DC's origin.
    // With an unprintable left margin of 100 dots, paper.x is -100 and ox becomes 100.
    const wxRect paper = GetPaperRectPixels();
    const int ox = -paper.x, oy = -paper.y;
    const RECT card = printgeo::CardRect(paper.width, paper.height, ox, oy, DrawingRect(),
                                         options_.style);
    if (IsPreview()) {
      dc->SetPen(wxPen(*wxRED, GuideWidth(), wxPENSTYLE_SHORT_DASH));
      // Half the paper's height has to be moved into the printable area's coordinates: on paper
      // 6600 dots high with oy at 100, the middle lies at 3300 - 100 = 3200.
      dc->DrawLine(0, paper.height / 2 - oy, paper.width, paper.height / 2 - oy);
      // Style 0 also divides the paper at half its width.
      if (options_.style == 0) dc->DrawLine(paper.width / 2 - ox, 0, paper.width / 2 - ox, paper.height);
    }
    wxImage image;
    DibGeometry g;
    // Page 1 shows picture 0. A picture that fails leaves its page without one but still returns
    // true, so the remaining cards are printed.
    if (Picture(page - 1, nullptr, false, image, g)) {
      const auto plan = printgeo::PlanCard(g.width, g.height, g.xPelsPerMetre, g.yPelsPerMetre,
                                           card, ox, oy, DpiX(), DpiY(), options_);
      if (plan.ok) DrawPrintImage(*dc, Turned(image, plan), plan.dest, plan.source);
    }
    EndPage();
    return true;
  }

 private:
  printgeo::CardOptions options_;
};

// --- Image -----------------------------------------------------------------

class ImagePrintout : public LayoutPrintout {
 public:
  // Takes the stored options and page setup; the other constructor lets a caller print with values
  // that have not been saved.
  explicit ImagePrintout(const std::vector<std::string>& files)
      : ImagePrintout(files, LoadImageOptions(), ReadPageSetup()) {}
  ImagePrintout(const std::vector<std::string>& files, const ImageLayoutOptions& options,
                const PAGESETUP& setup)
      : LayoutPrintout("Pictures", files), options_(options), setup_(setup) {
    // Copies take up cells of their own, so they count towards the number of pages as much as the
    // files do.
    pages_ = printgeo::ImagePageCount(items_.GetCount(), options_.copies, options_.perPage);
  }

  bool OnPrintPage(int page) override {
    wxDC* dc = BeginPage();
    if (!dc) return false;
    // Six lines to the inch: 100 dots at 600 dpi.
    const int lineHeight = DpiX() / 6;
    // The font has to be in place before DrawBands, which draws with the current one.
    dc->SetFont(PrintFont(lineHeight, true));
    dc->SetTextForeground(*wxBLACK);
    RECT area;
    DrawBands(*dc, setup_, page, options_.title, lineHeight, &area);
    const auto cells = printgeo::ImageCells(
        area, options_.perPage,
        printgeo::ImageCellGap(options_.separation, options_.metrics, DpiX(), DpiY()));
    dc->SetPen(wxPen(*wxRED, IsPreview() ? GuideWidth() : 1));
    // The outlines are drawn after the pictures, and a filled brush would paint over them.
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    for (size_t i = 0; i < cells.size(); ++i) {
      const RECT& cell = cells[i];
      // Maps a page and a cell to a picture, taking copies into account; a negative index marks a
      // cell that stays empty.
      const int index = printgeo::ImagePictureIndex(page, static_cast<int>(i), options_.perPage,
                                                    options_.copies, items_.GetCount());
      wxImage image;
      DibGeometry g;
      if (index >= 0 && Picture(index, &cell, false, image, g)) {
        const auto plan = printgeo::PlanImage(g.width, g.height, g.xPelsPerMetre,
                                              g.yPelsPerMetre, cell, DpiX(), DpiY(), options_);
        // The stamp is drawn only after the whole picture went through, and is placed by the
        // picture's rectangle, not the cell's.
        if (plan.ok && DrawPrintImage(*dc, Turned(image, plan), plan.dest, plan.source))
          DrawDateStamp(*dc, index, plan.dest);
      }
      // Empty cells and failed pictures get an outline too, so the preview shows the full grid.
      if (IsPreview()) dc->DrawRectangle(ToWx(cell));
    }
    EndPage();
    return true;
  }

 private:
  // Builds the caption, lets PlaceDateStamp settle size, position and direction by measuring it,
  // then draws it over the picture already on the page.
  void DrawDateStamp(wxDC& dc, int index, const RECT& dest) {
    if (options_.showDate <= 0 && options_.showTime <= 0) return;
    std::string text;
    // The date contributes 2 and the time 4, so showing both passes 6.
    const int flags = (options_.showDate > 0 ? 2 : 0) | (options_.showTime > 0 ? 4 : 0);
    if (!items_.GetDateCaption(index, text, flags) || text.empty()) return;
    const wxString label = wxString::FromUTF8(text);
    const int dpiX = DpiX();
    // A point is 1/72 inch: 12 points at 600 dpi give 600 * 12 / 72 = 100 dots. Multiplying first
    // keeps the integer division from losing the fraction early.
    auto fontFor = [&](int points) {
      wxFont f = PrintFont(dpiX * points / 72, true);
      f.SetWeight(wxFONTWEIGHT_BOLD);
      return f;
    };
    // The callback measures the label at the point sizes it is asked for, and in doing so leaves
    // the last size tried selected in the DC.
    const auto place = printgeo::PlaceDateStamp(
        dest, options_.printSize, options_.photoSize, options_.perPage, dpiX, DpiY(),
        [&](int points) {
          dc.SetFont(fontFor(points));
          const wxSize s = dc.GetTextExtent(label);
          return SIZE{s.x, s.y};
        });
    if (!place.ok) return;
    // Selected again because the size chosen need not be the last one measured.
    dc.SetFont(fontFor(place.points));
    dc.SetTextForeground(kStampColour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (place.turned) {
      // Written upwards: the text's start sits at the bottom.
      const wxSize s = dc.GetTextExtent(label);
      // Rotated by 90 degrees, the text runs up from its start. With place.at.y at 200 and a text
      // 300 dots long, it starts at 500 and ends at 200, inside the space that was planned.
      dc.DrawRotatedText(label, place.at.x, place.at.y + s.x, 90);
    } else {
      dc.DrawText(label, place.at.x, place.at.y);
    }
    // Only the text colour goes back; the stamp's font and background mode stay selected in the
    // DC.
    dc.SetTextForeground(*wxBLACK);
  }

  ImageLayoutOptions options_;
  PAGESETUP setup_;
};

// --- Special ---------------------------------------------------------------

class SpecialPrintout : public LayoutPrintout {
 public:
  explicit SpecialPrintout(const std::vector<std::string>& files)
      : LayoutPrintout("Photo sheet", files), options_(LoadSpecialOptions()) {
    // With one image per sheet the page count follows a different rule, and SpecialPictureIndex
    // gets the same flag so that frames and pages agree.
    pages_ = printgeo::SpecialPageCount(items_.GetCount(), options_.style,
                                        options_.oneImagePerSheet);
  }

  bool OnPrintPage(int page) override {
    wxDC* dc = BeginPage();
    if (!dc) return false;
    // The style decides how many frames a sheet has and where they lie.
    const auto frames = printgeo::SpecialFrames(DrawingRect(), options_.style, DpiX(), DpiY());
    for (size_t d = 0; d < frames.size(); ++d) {
      const int index = printgeo::SpecialPictureIndex(page, static_cast<int>(d), options_.style,
                                                      options_.oneImagePerSheet);
      wxImage image;
      DibGeometry g;
      // Frames past the end of the list stay empty, so the last sheet may be partly filled. The
      // index has to be tested before the picture is fetched.
      if (index >= items_.GetCount() || !Picture(index, nullptr, false, image, g)) continue;
      const auto plan = printgeo::PlanSpecial(g.width, g.height, frames[d], DpiX(), DpiY());
      if (plan.ok) DrawPrintImage(*dc, Turned(image, plan), plan.dest, plan.source);
    }
    EndPage();
    return true;
  }

 private:
  SpecialLayoutOptions options_;
};

// --- Contact sheet ---------------------------------------------------------

class ThumbPrintout : public LayoutPrintout {
 public:
  // The thumbnail source is used only by a dense preview; see the choice in OnPrintPage.
  ThumbPrintout(const std::vector<std::string>& files, CPrintItemList::ThumbnailSource thumbnails)
      : LayoutPrintout("Contact sheet", files, std::move(thumbnails)),
        options_(LoadThumbOptions()),
        setup_(ReadPageSetup()) {
    pages_ = printgeo::ThumbPageCount(items_.GetCount(), options_.across, options_.down);
  }

  bool OnPrintPage(int page) override {
    wxDC* dc = BeginPage();
    if (!dc) return false;
    const int dpiX = DpiX();
    // At 600 dpi this makes header lines of 100 dots and caption lines of 66.
    const int headerLine = dpiX / 6, captionLine = dpiX / 9;
    dc->SetFont(PrintFont(headerLine, true));
    dc->SetTextForeground(*wxBLACK);
    RECT area;
    DrawBands(*dc, setup_, page, std::string(), headerLine, &area);
    const auto cells = printgeo::ThumbCells(area, options_.across, options_.down, dpiX, DpiY());
    dc->SetPen(wxPen(*wxRED, IsPreview() ? GuideWidth() : 1));
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    // The smaller font is chosen only now, because DrawBands above needed the header's.
    dc->SetFont(PrintFont(captionLine, true));
    // Height kept free for captions at the foot of every cell: five lines of 66 dots take 330.
    // DrawCaptions must draw no more lines than CaptionLines counts, or the text runs out of the
    // cell.
    const int block = captionLine * options_.CaptionLines();
    // A grid of 4 x 4 still reads the files, and 5 in either direction switches to thumbnails. On
    // paper this is false whatever the grid.
    const bool thumbs = IsPreview() && (options_.across > kThumbnailPreviewCells ||
                                        options_.down > kThumbnailPreviewCells);
    for (size_t i = 0; i < cells.size(); ++i) {
      const RECT& cell = cells[i];
      // The outline stands ten dots outside the cell, clear of the picture and its captions.
      if (IsPreview())
        dc->DrawRectangle(ToWx(RECT{cell.left - 10, cell.top - 10, cell.right + 10, cell.bottom + 10}));
      // Cells of earlier pages come first: on page 2 of a 3 x 4 sheet, cell 5 shows picture 5 + 12
      // = 17.
      const int index = static_cast<int>(i) + (page - 1) * options_.across * options_.down;
      RECT pictureArea = cell;
      pictureArea.bottom -= block;
      wxImage image;
      DibGeometry g;
      // Captions may use up a low cell entirely, and then nothing is drawn in it. An unreadable
      // picture gets no captions either, since this comes before DrawCaptions.
      if (index >= items_.GetCount() || Height(pictureArea) <= 0 ||
          !Picture(index, &pictureArea, thumbs, image, g))
        continue;
      DrawCaptions(*dc, index, RECT{pictureArea.left, pictureArea.bottom, pictureArea.right,
                                    pictureArea.bottom + block}, captionLine);
      const RECT dest = printgeo::ThumbPictureRect(pictureArea, g.width, g.height);
      // The source is the whole picture: a contact sheet neither crops nor turns.
      DrawPrintImage(*dc, image, dest, RECT{0, 0, g.width, g.height});
    }
    EndPage();
    return true;
  }

 private:
  // Takes the box by value, because put moves its top down one line at a time. An enabled caption
  // uses its line even when its text is empty, so the same item sits at the same height in all
  // cells.
  void DrawCaptions(wxDC& dc, int index, RECT box, int line) {
    auto put = [&](const std::string& text) {
      dc.DrawLabel(wxString::FromUTF8(text), wxRect(box.left, box.top, Width(box), line),
                   wxALIGN_LEFT | wxALIGN_CENTRE_VERTICAL);
      box.top += line;
    };
    std::string text;
    // Numbers run through the whole job from 1; they do not restart on a page.
    if (options_.showIndex) put(std::to_string(index + 1) + ".");
    if (options_.showDescription) {
      text.clear();
      items_.GetDescription(index, text);
      put(printgeo::ThumbDescriptionLine(text));
    }
    if (options_.showFileName) put(items_.GetFileName(index, text) ? text : std::string());
    if (options_.showSize) put(items_.GetSizeCaption(index, text) ? text : std::string());
    if (options_.showDate) put(items_.GetDateCaption(index, text, 0) ? text : std::string());
    if (options_.showCamera) {
      // Emptied first because it may still hold the date line, and the result of GetCameraCaption
      // is not tested.
      text.clear();
      items_.GetCameraCaption(index, text);
      put(text);
    }
  }

  printgeo::ThumbOptions options_;
  PAGESETUP setup_;
};

// The preview window of a layout: its print button prints the same pictures
// straight away, and its close button goes back to the layout's options.
class LayoutPreviewFrame : public wxPreviewFrame {
 public:
  // Keeps copies of everything the job was started with, so that the buttons can start it again
  // after the preview has gone.
  LayoutPreviewFrame(wxPrintPreview* preview, wxWindow* parent, PrintLayoutKind kind,
                     std::vector<std::string> files, CPrintItemList::ThumbnailSource thumbnails, int page)
      : wxPreviewFrame(preview, parent, _("Print Preview"), wxDefaultPosition, wxSize(900, 800)),
        parent_(parent),
        kind_(kind),
        files_(std::move(files)),
        thumbnails_(std::move(thumbnails)),
        page_(page) {}

 protected:
  // The base class creates the bar, so the handlers can be bound only afterwards. Handlers bound
  // this way run before the toolkit's own, and as they do not skip the event, its standard print
  // and close actions do not run.
  void CreateControlBar() override {
    wxPreviewFrame::CreateControlBar();
    m_controlBar->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseThen(true); }, wxID_PREVIEW_PRINT);
    m_controlBar->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseThen(false); }, wxID_PREVIEW_CLOSE);
  }

 private:
  // Closes the preview and leaves the next step to the event loop. All that step needs is copied
  // to locals first, because the frame may be destroyed before the step runs.
  void CloseThen(bool print) {
    // Becomes null if the parent window is destroyed in the meantime.
    wxWeakRef<wxWindow> parent(parent_);
    // Tells a parent that has gone from a preview that had none; only the first case drops the
    // step.
    const bool hadParent = parent_ != nullptr;
    const PrintLayoutKind kind = kind_;
    std::vector<std::string> files = files_;
    CPrintItemList::ThumbnailSource thumbnails = thumbnails_;
    const int page = page_;
    Close();
    wxTheApp->CallAfter([parent, hadParent, kind, files, thumbnails, print, page] {
      if (hadParent && !parent) return;  // the window it belonged to has gone
      // Thumbnails are left out because a job on paper reads the files themselves.
      if (print) RunPrintLayout(parent, kind, files, PrintAction::kPrint, {}, page);
      else RunPrintLayoutOptions(parent, kind, files, thumbnails, page);
    });
  }

  wxWindow* parent_;
  PrintLayoutKind kind_;
  std::vector<std::string> files_;
  CPrintItemList::ThumbnailSource thumbnails_;
  int page_;
};

// The printer a job goes to: the application's printer while the print
// server still lists it, else the desktop's default printer; empty when the
// desktop has none. (Handing the toolkit a job without a printer it can
// find makes it wait for a print server that may never answer.)
std::string JobPrinter() {
  return platform::print::JobPrinter(ApplicationPrintData().GetPrinterName().utf8_string());
}

// The paper a printer takes by default, as the toolkit's paper; a size of
// its own when the toolkit knows it by no name.
void SetPaper(wxPrintData& data, const platform::print::PaperSize& paper) {
  // Works in tenths of a millimetre, the unit of the paper database, rounded to the nearest: 215.9
  // mm becomes 2159.
  const wxSize tenthsMm(static_cast<int>(paper.widthMm * 10 + 0.5), static_cast<int>(paper.heightMm * 10 + 0.5));
  if (wxThePrintPaperDatabase) {
    for (size_t i = 0; i < wxThePrintPaperDatabase->GetCount(); ++i) {
      const wxPrintPaperType* type = wxThePrintPaperDatabase->Item(i);
      const wxSize size = type->GetSize();
      // Sizes within 2 mm both ways count as the same paper, and the first match in the database
      // wins.
      if (std::abs(size.x - tenthsMm.x) <= 20 && std::abs(size.y - tenthsMm.y) <= 20) {
        data.SetPaperId(type->GetId());
        return;
      }
    }
  }
  // Here the size is in whole millimetres, so 2159 tenths are stored as 215.
  data.SetPaperId(wxPAPER_NONE);
  data.SetPaperSize(wxSize(tenthsMm.x / 10, tenthsMm.y / 10));
}

// The job's printer data: the application's, on `printer` and, until the
// user has chosen a paper for that printer, on its default paper.
wxPrintData JobPrintData(const std::string& printer) {
  // A copy: what is changed here reaches the application's data only after a print has succeeded.
  wxPrintData data = ApplicationPrintData();
  if (printer.empty()) return data;
  if (data.GetPrinterName().utf8_string() != printer) {
    // Another printer (the application's has gone): its own paper.
    data.SetPaperId(wxPAPER_NONE);
    // No paper id and no size together are what the test below takes as "no paper chosen".
    data.SetPaperSize(wxSize(0, 0));
  }
  data.SetPrinterName(wxString::FromUTF8(printer));
  // A paper the user chose for this printer, by id or by size, is left as it is.
  if (data.GetPaperId() == wxPAPER_NONE && data.GetPaperSize().x <= 0)
    SetPaper(data, platform::print::DefaultPaperSize(printer));
  return data;
}

// These are the layouts that draw header and footer from the page setup, so only they need their
// margins checked.
bool UsesPageSetup(PrintLayoutKind kind) {
  return kind == PrintLayoutKind::kImage || kind == PrintLayoutKind::kThumbnail;
}

}  // namespace

// Hands out the one shared object by reference, so assigning to the result changes the settings
// for later jobs. It is created on the first call, not while the program loads.
wxPrintData& ApplicationPrintData() {
  static wxPrintData data;
  return data;
}

// The caller owns the result, which is null for a kind that matches no case. The thumbnails matter
// only to the contact sheet.
std::unique_ptr<wxPrintout> MakePrintLayout(PrintLayoutKind kind,
                                            const std::vector<std::string>& files,
                                            CPrintItemList::ThumbnailSource thumbnails, int page) {
  std::unique_ptr<LayoutPrintout> printout;
  switch (kind) {
    case PrintLayoutKind::kCard: printout = std::make_unique<CardPrintout>(files); break;
    case PrintLayoutKind::kImage: printout = std::make_unique<ImagePrintout>(files); break;
    case PrintLayoutKind::kSpecial: printout = std::make_unique<SpecialPrintout>(files); break;
    case PrintLayoutKind::kThumbnail: printout = std::make_unique<ThumbPrintout>(files, std::move(thumbnails)); break;
  }
  if (printout) printout->UseFilePage(page);
  return printout;
}

int PrinterCount() { return static_cast<int>(platform::print::PrinterNames().size()); }

bool CheckPageMargins(wxWindow* parent) { return CheckPageMargins(parent, ReadPageSetup()); }

// True means that nothing speaks against printing, which includes having no printer or an unknown
// paper size. Only margins that do not fit show the message and return false.
bool CheckPageMargins(wxWindow* /*parent*/, const PAGESETUP& setup) {
  const std::string printer = JobPrinter();
  if (printer.empty()) return true;  // no printer: nothing to check against
  const wxPrintData data = JobPrintData(printer);
  // The paper database answers in tenths of a millimetre and the printer data in whole ones, hence
  // the factor of 10.
  wxSize tenthsMm = data.GetPaperId() != wxPAPER_NONE && wxThePrintPaperDatabase
                        ? wxThePrintPaperDatabase->GetSize(data.GetPaperId())
                        : data.GetPaperSize() * 10;
  if (tenthsMm.x <= 0 || tenthsMm.y <= 0) return true;
  // Sizes are held upright: A4 in landscape goes from 2100 x 2970 to 2970 x 2100.
  if (data.GetOrientation() == wxLANDSCAPE) std::swap(tenthsMm.x, tenthsMm.y);
  if (PageMarginsFit(setup, tenthsMm.x / 10, tenthsMm.y / 10)) return true;
  appcore::FormatMessageBox(nullptr, 5405, MB_OK, 0, 0, 2);
  return false;
}

// For printing, true means that the job went through; for a preview, that its window has opened,
// which is still on screen when this returns.
bool RunPrintLayout(wxWindow* parent, PrintLayoutKind kind, const std::vector<std::string>& files,
                    PrintAction action, CPrintItemList::ThumbnailSource thumbnails, int page) {
  if (files.empty()) return false;
  if (UsesPageSetup(kind) && !CheckPageMargins(parent)) return false;
  const std::string printer = JobPrinter();
  // A preview can do without a printer, but a job cannot.
  if (action == PrintAction::kPrint && printer.empty()) {
    appcore::FormatMessageBox(nullptr, kNoPrinterText, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  wxPrintDialogData dialogData(JobPrintData(printer));
  if (action == PrintAction::kPrint) {
    wxPrinter printer(&dialogData);
    auto printout = MakePrintLayout(kind, files, {}, page);
    // False means that no print dialog is shown, so the job uses the data prepared above.
    const bool ok = printer.Print(parent, printout.get(), false);
    // wxPrinter works on its own copy of the dialog data, so the settings are read back from it
    // and kept only on success.
    if (ok) ApplicationPrintData() = printer.GetPrintDialogData().GetPrintData();
    return ok;
  }
  // The preview takes ownership of both printouts, hence release(). The first draws the pages on
  // the screen and the second is for printing, so only the first gets the thumbnails.
  auto* preview = new wxPrintPreview(MakePrintLayout(kind, files, thumbnails, page).release(),
                                     MakePrintLayout(kind, files, {}, page).release(), &dialogData);
  if (!preview->IsOk()) {
    // No frame owns the preview yet, so it is deleted here, and its printouts go with it.
    delete preview;
    appcore::FormatMessageBox(nullptr, 61705, MB_OK);
    return false;
  }
  auto* frame = new LayoutPreviewFrame(preview, parent, kind, files, std::move(thumbnails), page);
  // Initialize has to come before Show: it builds the control bar, and with it the button handlers
  // above.
  frame->Initialize();
  frame->Show();
  return true;
}

std::unique_ptr<wxPrintout> MakeImagePrintout(const std::vector<std::string>& files,
                                              const ImageLayoutOptions& options, const PAGESETUP& setup) {
  return std::make_unique<ImagePrintout>(files, options, setup);
}

// Prints with the options and page setup handed in, not the stored ones, and so checks the margins
// of that same setup.
bool PrintImageLayout(wxWindow* parent, const std::vector<std::string>& files,
                      const ImageLayoutOptions& options, const PAGESETUP& setup) {
  if (files.empty()) return false;
  const std::string printer = JobPrinter();
  if (printer.empty()) {
    appcore::FormatMessageBox(nullptr, kNoPrinterText, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!CheckPageMargins(parent, setup)) return false;
  wxPrintDialogData dialogData(JobPrintData(printer));
  wxPrinter job(&dialogData);
  auto printout = MakeImagePrintout(files, options, setup);
  const bool ok = job.Print(parent, printout.get(), false);
  // Keeps the job's printer settings for the next one; a failed or cancelled job leaves them
  // alone.
  if (ok) ApplicationPrintData() = job.GetPrintDialogData().GetPrintData();
  return ok;
}
