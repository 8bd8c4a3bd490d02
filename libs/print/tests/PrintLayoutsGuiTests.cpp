// The four layouts drawn onto a page: each page is rendered into a bitmap
// that stands in for the printer (100 dots per inch, letter paper with a
// quarter inch it cannot print), and the pictures must land in the cells the
// geometry gives, with empty cells left white. Previews are screenshotted.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/print.h>

#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "print/PageSetup.h"
#include "print/PrintGeometry.h"
#include "print/PrintItemList.h"
#include "print/PrintLayouts.h"
#include "settings/SettingsStore.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

namespace {

constexpr int kDpi = 100;
constexpr int kPaperW = 850, kPaperH = 1100;
constexpr int kUnprintable = 25;
// The bitmap covers only the printable area: 850 - 50 = 800 by 1100 - 50 = 1050 dots.
constexpr int kPageW = kPaperW - 2 * kUnprintable, kPageH = kPaperH - 2 * kUnprintable;

// Makes a picture of one colour, three interleaved bytes a pixel, so that a single sampled dot
// tells whether the picture was drawn there.
vmbtest::Picture Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  vmbtest::Picture p;
  p.width = w;
  p.height = h;
  p.channels = 3;
  p.pixels.resize(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < p.pixels.size(); i += 3) {
    p.pixels[i] = r;
    p.pixels[i + 1] = g;
    p.pixels[i + 2] = b;
  }
  return p;
}

// The blue used here, 30, 60, 200, has to stay within the limits IsPicture tests. Change the two
// together.
std::vector<std::string> SolidPictures(int count, int w, int h) {
  const auto dir = vmbtest::MakeScratchDir("pictures");
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i)
    files.push_back(vmbtest::WritePicture(dir / ("p" + std::to_string(i) + ".png"),
                                          Solid(w, h, 30, 60, 200), vmbtest::PictureFormat::Png)
                        .string());
  return files;
}

// Prints every page of the printout into bitmaps of the printable area.
std::vector<wxImage> PrintPages(wxPrintout& printout) {
  // One bitmap serves for all pages; each is copied into a wxImage before the next is drawn.
  wxBitmap page(kPageW, kPageH, 24);
  wxMemoryDC dc(page);
  printout.SetDC(&dc);
  printout.SetPPIScreen(kDpi, kDpi);
  printout.SetPPIPrinter(kDpi, kDpi);
  printout.SetPageSizePixels(kPageW, kPageH);
  // The paper size is in hundredths of an inch, so multiplying by 0.254 gives millimetres: 850 *
  // 254 / 1000 = 215 and 1100 * 254 / 1000 = 279, both cut to whole numbers. The multiplication
  // must come first, since 254 / 1000 alone is 0.
  printout.SetPageSizeMM(kPaperW * 254 / 1000, kPaperH * 254 / 1000);
  // Page coordinates start at the printable corner, so the paper's own corner lies at -25, -25.
  printout.SetPaperRectPixels(wxRect(-kUnprintable, -kUnprintable, kPaperW, kPaperH));
  // The resolutions and sizes above have to be set by now, because a printout may work out its
  // pages from them here. GetPageInfo is asked only afterwards.
  printout.OnPreparePrinting();
  int minPage = 0, maxPage = 0, from = 0, to = 0;
  printout.GetPageInfo(&minPage, &maxPage, &from, &to);
  printout.OnBeginPrinting();
  std::vector<wxImage> pages;
  printout.OnBeginDocument(minPage, maxPage);
  // HasPage is asked as well because a printout's page range may reach beyond its real pages;
  // wxPrintout's default range does.
  for (int p = minPage; p <= maxPage && printout.HasPage(p); ++p) {
    dc.SetBackground(*wxWHITE_BRUSH);
    // Without clearing, a cell left empty on this page would still show the previous page's
    // picture.
    dc.Clear();
    EXPECT_TRUE(printout.OnPrintPage(p));
    // The bitmap is taken out of the device context while its pixels are read, and selected again
    // for the next page.
    dc.SelectObject(wxNullBitmap);
    pages.push_back(page.ConvertToImage());
    dc.SelectObject(page);
  }
  printout.OnEndDocument();
  printout.OnEndPrinting();
  // The device context is local to this function, while the printout lives on in the caller and
  // must not keep a pointer to it.
  printout.SetDC(nullptr);
  return pages;
}

// The limits leave 30 steps around the solid blue in each channel, enough for small changes of
// colour in scaling. White fails on red and green.
bool IsPicture(const wxImage& page, int x, int y) {
  return page.GetRed(x, y) < 60 && page.GetGreen(x, y) < 90 && page.GetBlue(x, y) > 170;
}
// Stricter than "not a picture": text or a frame line at the sampled dot fails it too.
bool IsWhite(const wxImage& page, int x, int y) {
  return page.GetRed(x, y) > 240 && page.GetGreen(x, y) > 240 && page.GetBlue(x, y) > 240;
}
POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class PrintLayoutsTest : public vmbuitest::UiTest {};

TEST_F(PrintLayoutsTest, ImageLayoutFillsItsCellsPageByPage) {
  CSettingsStore store;
  store.WriteInt("Print\\Image", "Picture per Page", 4);
  store.WriteInt("Print\\Image", "Copy per Image", 2);
  store.WriteString("Print\\Image", "Image Title", "Holiday");
  PAGESETUP setup;
  setup.left = setup.right = setup.top = setup.bottom = 0.5;
  setup.enableFooter = TRUE;
  setup.footer = "Page &n of &s";
  // The page setup and the settings above are stored before the layout is made, since the layout
  // is given only its kind and the files.
  WritePageSetup(setup);

  auto printout = MakePrintLayout(PrintLayoutKind::kImage, SolidPictures(5, 300, 200));
  const auto pages = PrintPages(*printout);
  ASSERT_EQ(pages.size(), 3u);  // five pictures twice, four a page

  // The cells as the page gives them: margins, title band and footer band.
  const int line = kDpi / 6;
  const auto bands = LayoutHeaderFooter(RECT{0, 0, kPageW, kPageH}, setup, kDpi, kDpi, line, true);
  // The cells come from the same geometry functions that PrintGeometryTests checks with fixed
  // numbers, so this test is about the drawing. The gap of 0.25 inch is 25 dots here; this test
  // stores no separation, so the value has to match the layout's default.
  const auto cells = printgeo::ImageCells(bands.content, 4, printgeo::ImageCellGap(0.25, 0, kDpi, kDpi));
  ASSERT_EQ(cells.size(), 4u);
  for (int page = 0; page < 3; ++page) {
    for (int c = 0; c < 4; ++c) {
      const POINT at = Centre(cells[static_cast<size_t>(c)]);
      const bool filled = page < 2 || c < 2;  // page 3: the fifth picture twice, then empty
      EXPECT_EQ(IsPicture(pages[static_cast<size_t>(page)], at.x, at.y), filled)
          << "page " << page + 1 << " cell " << c;
      // An empty cell must be truly white, not merely lack the picture's blue.
      if (!filled) {
        EXPECT_TRUE(IsWhite(pages[static_cast<size_t>(page)], at.x, at.y));
      }
    }
    // Nothing is printed inside the margins.
    EXPECT_TRUE(IsWhite(pages[static_cast<size_t>(page)], 20, kPageH / 2));
  }
}

// 23 pictures on sheets of 12 fill the first page and cells 0 to 10 of the second; only cell 11
// stays empty.
TEST_F(PrintLayoutsTest, ContactSheetLeavesCellsAfterTheLastPictureEmpty) {
  CSettingsStore store;
  store.WriteInt("Print\\Thumbnail", "Thumbnail Across", 3);
  store.WriteInt("Print\\Thumbnail", "Thumbnail Down", 4);
  auto printout = MakePrintLayout(PrintLayoutKind::kThumbnail, SolidPictures(23, 40, 40));
  const auto pages = PrintPages(*printout);
  ASSERT_EQ(pages.size(), 2u);
  const auto cells = printgeo::ThumbCells(RECT{0, 0, kPageW, kPageH}, 3, 4, kDpi, kDpi);
  ASSERT_EQ(cells.size(), 12u);
  // Four caption lines of 100 / 9 = 11 dots make 44. That depends on the default set of captions,
  // as this test stores none.
  const int captionBlock = (kDpi / 9) * 4;  // file name, description, date, camera
  for (size_t c = 0; c < 12; ++c) {
    RECT area = cells[c];
    // The captions take the bottom of the cell, so the picture's area ends above them.
    area.bottom -= captionBlock;
    // A square picture in a wide area sits at its bottom-left.
    const RECT pic = printgeo::ThumbPictureRect(area, 40, 40);
    const POINT at = Centre(pic);
    EXPECT_TRUE(IsPicture(pages[0], at.x, at.y)) << "page 1 cell " << c;
    EXPECT_EQ(IsPicture(pages[1], at.x, at.y), c < 11) << "page 2 cell " << c;
  }
}

// A contact sheet denser than four by four previews the browser's ready
// thumbnails where it has them; a coarser one, and paper, read the files.
TEST_F(PrintLayoutsTest, DenseContactSheetPreviewsTheBrowsersThumbnails) {
  // The thumbnail is red and the files are blue, so the printed colour tells which of the two was
  // drawn.
  const auto thumbFile = vmbtest::MakeScratchDir("thumbs") / "red.png";
  vmbtest::WritePicture(thumbFile, Solid(16, 16, 220, 30, 30), vmbtest::PictureFormat::Png);
  const CPrintItemList::Dib red = CPrintItemList::ReadImageDib(thumbFile.string(), nullptr, true);
  ASSERT_FALSE(red.empty());
  int asked = 0;
  // Only picture 1 has a thumbnail. The empty result for the others must make the layout read
  // their files even on a dense preview.
  auto thumbnails = [&](int index) {
    ++asked;
    return index == 1 ? red : CPrintItemList::Dib();
  };
  // White also has a high red value; the limits on green and blue keep it out.
  auto isRed = [](const wxImage& page, POINT at) {
    return page.GetRed(at.x, at.y) > 180 && page.GetGreen(at.x, at.y) < 80 && page.GetBlue(at.x, at.y) < 80;
  };
  const auto files = SolidPictures(3, 40, 40);
  const int captionBlock = (kDpi / 9) * 4;
  struct Case {
    int grid;
    bool preview;
    bool thumbnailShown;
  };
  // A 5 x 5 grid in a preview uses the thumbnail, the same grid on paper does not, and neither
  // does a 4 x 4 preview.
  for (const Case& c : {Case{5, true, true}, Case{5, false, false}, Case{4, true, false}}) {
    CSettingsStore store;
    store.WriteInt("Print\\Thumbnail", "Thumbnail Across", c.grid);
    store.WriteInt("Print\\Thumbnail", "Thumbnail Down", c.grid);
    asked = 0;
    auto printout = MakePrintLayout(PrintLayoutKind::kThumbnail, files, thumbnails);
    // A preview (which owns its printout) makes the printout draw as one.
    std::unique_ptr<wxPrintPreview> preview;
    // Taken before release() empties the unique_ptr. The preview then owns the printout and
    // deletes it with itself, so preview has to live until the pages are drawn.
    wxPrintout* drawn = printout.get();
    if (c.preview) preview = std::make_unique<wxPrintPreview>(printout.release(), nullptr);
    const auto pages = PrintPages(*drawn);
    // Three pictures fit on one page in both the 16 and the 25 cell grid.
    ASSERT_EQ(pages.size(), 1u);
    const auto cells = printgeo::ThumbCells(RECT{0, 0, kPageW, kPageH}, c.grid, c.grid, kDpi, kDpi);
    for (size_t i = 0; i < 3; ++i) {
      RECT area = cells[i];
      area.bottom -= captionBlock;
      const POINT at = Centre(printgeo::ThumbPictureRect(area, 40, 40));
      const bool thumb = c.thumbnailShown && i == 1;
      EXPECT_EQ(isRed(pages[0], at), thumb) << c.grid << " " << c.preview << " cell " << i;
      EXPECT_EQ(IsPicture(pages[0], at.x, at.y), !thumb) << c.grid << " " << c.preview << " cell " << i;
    }
    // Where thumbnails are not wanted the source must not even be asked.
    EXPECT_EQ(asked > 0, c.thumbnailShown) << c.grid << " " << c.preview;
  }
}

TEST_F(PrintLayoutsTest, CardPrintsInTheTopHalfOnly) {
  CSettingsStore store;
  store.WriteInt("Print\\Card", "Card Crop", 0);
  auto printout = MakePrintLayout(PrintLayoutKind::kCard, SolidPictures(3, 300, 200));
  const auto pages = PrintPages(*printout);
  // One card to a page, so three pictures give three pages.
  ASSERT_EQ(pages.size(), 3u);
  // The rectangle is in paper coordinates: 25, 25 to 825, 525, the upper half of the paper less
  // the margins.
  const RECT card = printgeo::CardRect(kPaperW, kPaperH, kUnprintable, kUnprintable,
                                       RECT{0, 0, kPageW, kPageH}, 1);
  const POINT at = Centre(card);
  // Moves the centre from the paper to the bitmap: 425, 275 becomes 400, 250.
  EXPECT_TRUE(IsPicture(pages[0], at.x - kUnprintable, at.y - kUnprintable));
  EXPECT_TRUE(IsWhite(pages[0], kPageW / 2, kPageH * 3 / 4));
}

// Arrangement 5 has three frames, so four pictures leave one for the second sheet, in its first
// frame.
TEST_F(PrintLayoutsTest, SpecialSheetFillsItsFramesAndEveryFrameCanShowOnePicture) {
  CSettingsStore store;
  store.WriteInt("Print\\Special Layout", "Special Style", 5);
  auto printout = MakePrintLayout(PrintLayoutKind::kSpecial, SolidPictures(4, 300, 200));
  auto pages = PrintPages(*printout);
  ASSERT_EQ(pages.size(), 2u);  // three frames a sheet
  auto frames = printgeo::SpecialFrames(RECT{0, 0, kPageW, kPageH}, 5, kDpi, kDpi);
  ASSERT_EQ(frames.size(), 3u);
  for (size_t d = 0; d < 3; ++d) {
    const POINT at = Centre(frames[d].rect);
    EXPECT_TRUE(IsPicture(pages[0], at.x, at.y)) << d;
    EXPECT_EQ(IsPicture(pages[1], at.x, at.y), d == 0) << d;
  }

  store.WriteInt("Print\\Special Layout", "One Image Per Sheet", 1);
  // Made anew after the setting was changed, so that the layout is built with it in force.
  printout = MakePrintLayout(PrintLayoutKind::kSpecial, SolidPictures(2, 300, 200));
  pages = PrintPages(*printout);
  ASSERT_EQ(pages.size(), 2u);
  for (size_t d = 0; d < 3; ++d) {
    const POINT at = Centre(frames[d].rect);
    // The second sheet now shows its picture in all three frames, where before only the first
    // frame was filled.
    EXPECT_TRUE(IsPicture(pages[1], at.x, at.y)) << d;
  }
}

TEST_F(PrintLayoutsTest, PreviewsOfEveryLayout) {
  CSettingsStore store;
  store.WriteInt("Print\\Image", "Picture per Page", 4);
  store.WriteInt("Print\\Thumbnail", "Thumbnail Across", 3);
  store.WriteInt("Print\\Thumbnail", "Thumbnail Down", 3);
  const auto files = SolidPictures(5, 300, 200);
  const std::pair<PrintLayoutKind, const char*> layouts[] = {
      {PrintLayoutKind::kCard, "print-preview-card"},
      {PrintLayoutKind::kImage, "print-preview-image"},
      {PrintLayoutKind::kSpecial, "print-preview-special"},
      {PrintLayoutKind::kThumbnail, "print-preview-contact-sheet"}};
  for (const auto& [kind, name] : layouts) {
    ASSERT_TRUE(RunPrintLayout(nullptr, kind, files, PrintAction::kPreview)) << name;
    wxWindow* frame = nullptr;
    // RunPrintLayout does not hand back the window, so it is looked up among the open ones. Each
    // round destroys its frame, so the next one finds its own.
    for (wxWindow* w : wxTopLevelWindows)
      if (dynamic_cast<wxPreviewFrame*>(w)) frame = w;
    ASSERT_NE(frame, nullptr);
    frame->Show();
    // The preview renders its page when the program is idle.
    for (int i = 0; i < 10; ++i) {
      vmbuitest::PumpPending();
      wxTheApp->ProcessIdle();
      wxMilliSleep(20);
    }
    // Only the saving of the screenshot is checked here; what the pages contain is left to the
    // tests above.
    EXPECT_FALSE(vmbuitest::SaveScreenshot(frame, name).empty()) << name;
    frame->Destroy();
    vmbuitest::PumpPending();
  }
}

}  // namespace

// One file of several pages prints the page asked for, else its first.
TEST_F(PrintLayoutsTest, APageOfAMultiPageFile) {
  // One picture a page and one copy, so the centre of the sheet falls inside the picture and the
  // job is one page long.
  CSettingsStore store;
  store.WriteInt("Print\\Image", "Picture per Page", 1);
  store.WriteInt("Print\\Image", "Copy per Image", 1);
  // Two pages: red, then blue.
  const std::string file = (vmbtest::MakeScratchDir("pages") / "pages.tif").string();
  TIFF* t = TIFFOpen(file.c_str(), "w");
  ASSERT_NE(t, nullptr);
  const uint8_t colours[2][3] = {{220, 20, 20}, {30, 60, 200}};
  for (int page = 0; page < 2; ++page) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 60);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 40);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 40);
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, page, 2);
    std::vector<uint8_t> row(60 * 3);
    // Repeats the page's three colour bytes across the row: i % 3 picks red, green and blue in
    // turn.
    for (size_t i = 0; i < row.size(); ++i) row[i] = colours[page][i % 3];
    for (int y = 0; y < 40; ++y) TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    // Closes the page's directory; the next pass starts with an empty one and sets its tags again.
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);

  // 0 means no page was asked for and prints the first, as 1 does; 2 prints the second.
  for (const int page : {0, 1, 2}) {
    auto printout = MakePrintLayout(PrintLayoutKind::kImage, {file}, {}, page);
    const auto pages = PrintPages(*printout);
    // A file of two pages still makes a single printed page, whichever page is chosen.
    ASSERT_EQ(pages.size(), 1u) << page;
    const wxImage& sheet = pages.front();
    const int x = sheet.GetWidth() / 2, y = sheet.GetHeight() / 2;
    // Each colour must be strong in one channel and weak in the other, so a white sheet counts as
    // neither and fails the red or the blue check.
    const bool blue = sheet.GetBlue(x, y) > 150 && sheet.GetRed(x, y) < 100;
    const bool red = sheet.GetRed(x, y) > 150 && sheet.GetBlue(x, y) < 100;
    EXPECT_EQ(blue, page == 2) << "page " << page;
    EXPECT_EQ(red, page != 2) << "page " << page;
  }
}
