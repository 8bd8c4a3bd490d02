/*
 * Runs the platform::ui image, colour, clipboard, file-drop and text helpers inside a live toolkit
 * session and compares the results with known pixels or with the toolkit's own answer. Most image
 * tests start from Quad, whose four pixels all differ, so a flipped row or swapped channel shows
 * up. A packed DIB held in a byte vector is the common currency: it is encoded from an image, then
 * decoded, drawn or sent through the clipboard. Several tests end with malformed or empty input,
 * which has to be refused through the return value.
 */
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include "platform/ui/Clipboard.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/TextLayouts.h"
#include "vmbuitest/UiTest.h"

namespace {

class DrawingGui : public vmbuitest::UiTest {};
using platform::ui::DibInfo;

// 2x2: red, green / blue, white (top row first).
wxImage Quad() {
  wxImage img(2, 2);
  img.SetRGB(0, 0, 255, 0, 0);
  img.SetRGB(1, 0, 0, 255, 0);
  img.SetRGB(0, 1, 0, 0, 255);
  img.SetRGB(1, 1, 255, 255, 255);
  return img;
}

}  // namespace

TEST_F(DrawingGui, ImagesAndBitmapsRoundTripThroughDibs) {
  for (int bpp : {1, 4, 8, 24, 32}) {
    SCOPED_TRACE(bpp);
    // A new wxImage is black, so one white pixel gives exactly two colours. Three pixels at 1 bit
    // fill only part of a byte, while DIB rows are padded to four bytes, so the padding is
    // exercised too.
    wxImage img = bpp == 1 ? wxImage(3, 2) : Quad();  // 1 bit: two colours only
    if (bpp == 1) img.SetRGB(1, 1, 255, 255, 255);
    std::vector<uint8_t> dib;
    ASSERT_TRUE(platform::ui::ImageToDib(img, dib, bpp));
    wxImage back = platform::ui::DibToImage(dib);
    ASSERT_TRUE(back.IsOk());
    ASSERT_EQ(back.GetSize(), img.GetSize());
    // wxImage data is packed RGB without row padding: 3 x 2 x 3 = 18 bytes here for the 1-bit
    // image, 12 for Quad. The size assertion has to come first, or memcmp could read past the
    // smaller buffer.
    EXPECT_EQ(0, memcmp(back.GetData(), img.GetData(), size_t(img.GetWidth()) * img.GetHeight() * 3));
    // Straight to a bitmap (24 bits take their own way there): the same pixels.
    const wxImage drawn = platform::ui::DibToBitmap(dib).ConvertToImage();
    ASSERT_EQ(drawn.GetSize(), img.GetSize());
    EXPECT_EQ(0, memcmp(drawn.GetData(), img.GetData(), size_t(img.GetWidth()) * img.GetHeight() * 3));
  }
  {
    // A top-down 24-bit DIB (rows stored from the top) too.
    platform::ui::DibPixels px;
    px.width = px.height = 2;
    // The pixels of Quad in the same order, with an opaque alpha byte after each.
    px.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    platform::ui::DibEncodeOptions opt;
    opt.topDown = true;
    std::vector<uint8_t> dib;
    ASSERT_TRUE(platform::ui::EncodePackedDib(px, opt, dib));
    const wxImage drawn = platform::ui::DibToBitmap(dib).ConvertToImage();
    ASSERT_EQ(drawn.GetSize(), wxSize(2, 2));
    EXPECT_EQ(0, memcmp(drawn.GetData(), Quad().GetData(), 12));
  }
  wxImage alpha = Quad();
  // SetAlpha needs an alpha channel to exist. InitAlpha makes the pixels opaque, then one gets 17,
  // a value that neither a lost channel nor a default of 0 or 255 could imitate.
  alpha.InitAlpha();
  alpha.SetAlpha(1, 1, 17);
  std::vector<uint8_t> dib;
  ASSERT_TRUE(platform::ui::BitmapToDib(wxBitmap(alpha), dib, 32));
  wxImage back = platform::ui::DibToBitmap(dib).ConvertToImage();
  ASSERT_TRUE(back.HasAlpha());
  EXPECT_EQ(back.GetAlpha(1, 1), 17);
  std::string error;
  // Ten bytes are too few for even the smallest DIB header.
  EXPECT_FALSE(platform::ui::DibToImage(std::vector<uint8_t>(10, 0), &error).IsOk());
  EXPECT_FALSE(error.empty());
}

TEST_F(DrawingGui, DrawsADibStretched) {
  std::vector<uint8_t> dib;
  ASSERT_TRUE(platform::ui::ImageToDib(Quad(), dib, 24));
  wxBitmap target(20, 20, 24);
  {
    // The inner scope ends the memory DC, which releases the bitmap before it is converted. The
    // black background leaves 0 in any channel the drawing misses.
    wxMemoryDC dc(target);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    ASSERT_TRUE(platform::ui::DrawDib(dc, wxRect(0, 0, 20, 20), dib));
  }
  wxImage out = target.ConvertToImage();
  // Each source pixel covers 10 x 10 target pixels. The sample points at 2 and 17 stay well away
  // from the seam at 10, where scaling might blend neighbours.
  EXPECT_EQ(out.GetRed(2, 2), 255);    // red quarter
  EXPECT_EQ(out.GetGreen(17, 2), 255);  // green quarter
  EXPECT_EQ(out.GetBlue(2, 17), 255);   // blue quarter
  // Only the bottom-right source pixel, stretched over everything: white.
  wxRect src(1, 1, 1, 1);
  {
    wxMemoryDC dc(target);
    ASSERT_TRUE(platform::ui::DrawDib(dc, wxRect(0, 0, 20, 20), dib, &src));
  }
  out = target.ConvertToImage();
  // White sums to 765, while the red left here by the first drawing sums to 255. Counting source
  // rows from the bottom would pick green, also 255.
  EXPECT_EQ(out.GetRed(3, 3) + out.GetGreen(3, 3) + out.GetBlue(3, 3), 3 * 255);
  wxMemoryDC dc(target);
  EXPECT_FALSE(platform::ui::DrawDib(dc, wxRect(0, 0, 20, 20), std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(DrawingGui, ColorrefsAndSystemColours) {
  // Red sits in the lowest byte of a COLORREF, so the hex digits read blue, green, red.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
  wxColour c = platform::ui::ToWxColour(RGB(10, 20, 30));
  EXPECT_EQ(c.Red(), 10);
  EXPECT_EQ(c.Blue(), 30);
  EXPECT_EQ(platform::ui::ToColorref(c), RGB(10, 20, 30));
  wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), platform::ui::ToColorref(window));
  EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), platform::ui::ToColorref(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)));
  // Indexes on either side of the valid range answer 0.
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(31), 0u);
  // Code without windows gets the desktop's colours, not its fallback, once
  // this layer runs.
  const COLORREF desktop = GetSysColor(COLOR_WINDOW);
  // The XOR flips all 24 colour bits, so the fallback can't equal the desktop colour by chance;
  // white, for example, becomes black.
  EXPECT_EQ(platform::SystemColor(COLOR_WINDOW, desktop ^ 0xFFFFFF), desktop);
}

TEST_F(DrawingGui, ClipboardCarriesDibsAndFileLists) {
  std::vector<uint8_t> dib, back;
  ASSERT_TRUE(platform::ui::ImageToDib(Quad(), dib, 24));
  ASSERT_TRUE(platform::ui::SetClipboardDib(dib));
  EXPECT_TRUE(platform::ui::IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(platform::ui::GetClipboardDib(back));
  EXPECT_EQ(back, dib);
  // A palette DIB comes back with its depth and palette.
  ASSERT_TRUE(platform::ui::ImageToDib(Quad(), dib, 4));
  ASSERT_TRUE(platform::ui::SetClipboardDib(dib));
  ASSERT_TRUE(platform::ui::GetClipboardDib(back));
  EXPECT_EQ(back, dib);
  EXPECT_FALSE(platform::ui::SetClipboardDib(std::vector<uint8_t>{1, 2, 3}));
  // A picture put there by another program arrives as a 24-bit DIB.
  {
    // SetData needs an open clipboard and takes ownership of the data object. The lock closes the
    // clipboard at the end of the block, before it is read back.
    wxClipboardLocker lock;
    ASSERT_TRUE(wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(Quad()))));
  }
  ASSERT_TRUE(platform::ui::GetClipboardDib(back));
  DibInfo info;
  ASSERT_TRUE(platform::ui::ParseDibHeader(back, info));
  EXPECT_EQ(info.bitCount, 24);
  // Pixel (0, 1) is blue in Quad; with the rows flipped it would be red and give 0.
  EXPECT_EQ(platform::ui::DibToImage(back).GetBlue(0, 1), 255);

  // A space and a non-ASCII letter check that paths survive the trip unaltered.
  std::vector<std::string> files = {"/photos/a b.jpg", "/photos/ü.png"}, got;
  ASSERT_TRUE(platform::ui::SetClipboardFiles(files));
  EXPECT_TRUE(platform::ui::IsClipboardFormatAvailable(CF_HDROP));
  ASSERT_TRUE(platform::ui::GetClipboardFiles(got));
  EXPECT_EQ(got, files);
  EXPECT_FALSE(platform::ui::SetClipboardFiles({}));
}

TEST_F(DrawingGui, DropTargetHandsTheFilesToItsHandler) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "drop");
  std::vector<std::string> dropped;
  POINT at{};
  // The handler captures locals by reference, so it must not be called after they go out of scope.
  platform::ui::DragAcceptFiles(frame, [&](const std::vector<std::string>& files, POINT p) {
    dropped = files;
    at = p;
    return true;
  });
  auto* target = dynamic_cast<platform::ui::FileDropTarget*>(frame->GetDropTarget());
  ASSERT_NE(target, nullptr);
  wxArrayString files;
  files.Add("/photos/one.jpg");
  files.Add("/photos/two.jpg");
  // Called directly, so no real drag is needed.
  EXPECT_TRUE(target->OnDropFiles(12, 34, files));
  EXPECT_EQ(dropped, (std::vector<std::string>{"/photos/one.jpg", "/photos/two.jpg"}));
  EXPECT_EQ(at.x, 12);
  EXPECT_EQ(at.y, 34);
  // A null handler removes the drop target.
  platform::ui::DragAcceptFiles(frame, nullptr);
  EXPECT_EQ(frame->GetDropTarget(), nullptr);
  EXPECT_EQ(platform::ui::DoDragFiles(nullptr, {"/x"}), platform::ui::DropEffect::None);
}

// Kept layouts measure and draw what the device context's own text calls
// would, pixel for pixel, in each colour and font, also for a text drawn
// again after the font changed and back.
TEST_F(DrawingGui, KeptTextLayoutsDrawWhatTheToolkitDraws) {
  const wxFont normal = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const wxFont bold = normal.Bold().Scaled(1.5f);
  // Three distinct texts in two fonts make six combinations, more than four.
  platform::ui::CTextLayouts layouts(4);  // small: texts come and go
  auto paint = [&](bool kept) {
    wxBitmap bmp(240, 120, 24);
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    int y = 0;
    for (const wxFont& font : {normal, bold, normal}) {
      dc.SetFont(font);
      // The literal is split after \xbc because "be" would otherwise be read as further hex digits
      // of the escape.
      for (const char* text : {"img00001.jpg", "1 KB", "\xc3\xbc" "ber-" "\xe6\x97\xa5" ".png", "img00001.jpg"}) {
        // The step of 9 alternates odd and even y, so the repeated name is black at y = 0 and blue
        // at y = 27 in the same font. The x offset varies as well: 3, 7, 6, 5.
        const wxColour colour = y % 2 ? wxColour(0, 0, 160) : *wxBLACK;
        const wxString wide = wxString::FromUTF8(text);
        if (kept) {
          EXPECT_EQ(layouts.Extent(dc, text), dc.GetTextExtent(wide)) << text;
          layouts.Draw(dc, text, 3 + y % 5, y, colour);
        } else {
          dc.SetTextForeground(colour);
          dc.DrawText(wide, 3 + y % 5, y);
        }
        y += 9;
      }
    }
    // The bitmap must leave the DC before it is converted.
    dc.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
  };
  const wxImage own = paint(false);
  const wxImage kept = paint(true);
  ASSERT_EQ(own.GetSize(), kept.GetSize());
  EXPECT_EQ(0, memcmp(own.GetData(), kept.GetData(), size_t(own.GetWidth()) * own.GetHeight() * 3));
  // Something was drawn at all.
  int dark = 0;
  // Counts by the red byte, which is 0 in both text colours and 255 in the background. Two blank
  // images would also have compared equal.
  for (int i = 0; i < own.GetWidth() * own.GetHeight(); ++i) dark += own.GetData()[i * 3] < 128;
  EXPECT_GT(dark, 100);
}
