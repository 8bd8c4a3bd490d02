// The crop wizard on the display, driven as a user would through the crop
// tool's DoWizard: the proposed crop, the rectangle page with its print
// size, the page layout, Finish and Cancel. Screenshots of each page are kept
// beside the test program.

#include <gtest/gtest.h>
#include "testing/PrivateCups.h"
#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "k32Base/k32Base.h"
#include "platform/Com.h"
#include "platform/Modules.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/ImageHandlers.h"
#include "k32Cvt/k32Cvt.h"
#include "platform/uiframe/PropertySheet.h"
#include "trimwiz/IAdjustTool.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

HBUF32 FromImage(const wxImage& image) {
  HBUF32 b = nullptr;
  if (!image.IsOk() || !buf32Alloc(&b, 24, image.GetWidth(), image.GetHeight(), BUF32_KIND_PLAIN, nullptr))
    return nullptr;
  const unsigned char* data = image.GetData();
  for (int y = 0; y < image.GetHeight(); ++y)
    buf32Line(b, y, BUF32_LINE_WRITE, const_cast<BYTE*>(data + size_t(y) * size_t(image.GetWidth()) * 3));
  return b;
}

// A 640 x 450 picture: a sky, a hill and a sun, on a white margin.
HBUF32 Landscape() {
  wxImage image(640, 450);
  for (int y = 0; y < 450; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool margin = x < 40 || x >= 600 || y < 30 || y >= 420;
      const bool hill = y > 300 - (x - 320) * (x - 320) / 800;
      const bool sun = (x - 480) * (x - 480) + (y - 120) * (y - 120) < 40 * 40;
      unsigned char r = 90, g = 150, b = 230;
      if (hill) r = 60, g = 150, b = 70;
      if (sun) r = 250, g = 210, b = 40;
      if (margin) r = g = b = 255;
      image.SetRGB(x, y, r, g, b);
    }
  return FromImage(image);
}

struct Size {
  int w = 0, h = 0;
};
Size SizeOf(HBUF32 b) {
  Size s;
  buf32GetWHU(b, &s.w, &s.h, nullptr);
  return s;
}

// A mouse event on a window, as the user's hand makes it.
void Mouse(wxWindow* window, wxEventType type, int x, int y) {
  wxMouseEvent e(type);
  e.SetEventObject(window);
  e.m_x = x;
  e.m_y = y;
  e.m_leftDown = type == wxEVT_LEFT_DOWN || (type == wxEVT_MOTION);
  window->GetEventHandler()->ProcessEvent(e);
}

void Drag(wxWindow* window, wxPoint from, wxPoint to, bool cancel = false) {
  Mouse(window, wxEVT_LEFT_DOWN, from.x, from.y);
  Mouse(window, wxEVT_MOTION, (from.x + to.x) / 2, (from.y + to.y) / 2);
  Mouse(window, wxEVT_MOTION, to.x, to.y);
  if (cancel) {
    Mouse(window, wxEVT_RIGHT_DOWN, to.x, to.y);
  } else {
    Mouse(window, wxEVT_LEFT_UP, to.x, to.y);
  }
}

bool Shown(wxDialog* dialog, int id) {
  wxWindow* w = dialog->FindWindow(id);
  return w && w->IsShown();
}

class CropWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    HMODULE server = LoadLibrary(TRIMWIZ_MODULE);
    ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
    auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
    FreeLibrary(server);
    ASSERT_EQ(platform::CoCreateInstanceByProgID("VMB85.Crop", nullptr, IAdjustTool::Iid(),
                                                 reinterpret_cast<void**>(&tool_)),
              S_OK);
  }
  void TearDown() override {
    if (tool_) tool_->Release();
    for (HBUF32 b : {source_, result_, resultMask_})
      if (b) buf32Free(b);
  }
  void Options(int32_t printSizePages) {
    std::vector<BYTE> block(344);
    const int32_t size = 344, dpi = 96;
    std::memcpy(block.data(), &size, 4);
    std::memcpy(block.data() + 284, &dpi, 4);
    std::memcpy(block.data() + 288, &dpi, 4);
    std::memcpy(block.data() + 292, &printSizePages, 4);
    const double paper[2] = {8.27, 11.69};
    std::memcpy(block.data() + 296, paper, sizeof paper);
    const float scale[2] = {1.0f, 1.0f};
    std::memcpy(block.data() + 316, scale, sizeof scale);
    ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
  }
  RECT ToolRect() {
    std::vector<BYTE> block(344);
    tool_->GetOptionData(block.data());
    RECT r;
    std::memcpy(&r, block.data() + 268, sizeof r);
    return r;
  }
  INT_PTR Run(vmbuitest::DialogScript& script) {
    return script.Run([&] { return INT_PTR(tool_->DoWizard(source_, nullptr, &result_, &resultMask_)); });
  }

  IAdjustTool* tool_ = nullptr;
  HBUF32 source_ = nullptr;
  HBUF32 result_ = nullptr;
  HBUF32 resultMask_ = nullptr;
};

}  // namespace

namespace trimwiz_test {

// The picture as a packed DIB of its own length (24 bits, rows padded).
bool Dib(HBUF32 b, std::vector<uint8_t>& out) {
  HGLOBAL dib = nullptr;
  if (!cvt32BufToDIB(b, &dib, nullptr) || !dib) return false;
  int32_t w = 0, h = 0;
  std::memcpy(&w, static_cast<BYTE*>(dib) + 4, 4);
  std::memcpy(&h, static_cast<BYTE*>(dib) + 8, 4);
  const size_t length = 40 + size_t((w * 3 + 3) / 4 * 4) * size_t(std::abs(h));
  out.assign(static_cast<BYTE*>(dib), static_cast<BYTE*>(dib) + length);
  free(dib);
  return true;
}

}  // namespace trimwiz_test

TEST_F(CropWizard, RealPhotoThroughAllThreePagesToFinish) {
  platform::ui::EnsureImageHandlers();
  wxImage photo(wxString::FromUTF8(CROP_TEST_PHOTO));
  ASSERT_TRUE(photo.IsOk());
  source_ = FromImage(photo);
  ASSERT_NE(source_, nullptr);
  Options(1);
  bool page1Buttons = false, page3Buttons = false;
  std::string paper, printWidth, title;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        page1Buttons = Shown(d, ID_WIZNEXT) && Shown(d, ID_WIZFINISH) && !Shown(d, ID_WIZBACK);
        title = d->GetTitle().utf8_string();
        vmbuitest::SaveScreenshot(d, "crop-wizard-1-proposed");
      })
      .Press(ID_WIZNEXT)
      .Select(1150, 0)          // inches
      .Set(1147, "0.4")         // 38 of the photo's 64 pixels
      .Set(1148, "0.3")
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "crop-wizard-2-rectangle"); })
      .Press(ID_WIZNEXT)
      .Set(1156, "5")           // printed 5 inches wide
      .Set(1157, "3.75")
      .Read(1159, &paper)
      .Read(1156, &printWidth)
      .Do([&](wxDialog* d) {
        page3Buttons = Shown(d, ID_WIZBACK) && Shown(d, ID_WIZFINISH) && !Shown(d, ID_WIZNEXT);
        vmbuitest::SaveScreenshot(d, "crop-wizard-3-layout");
      })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(title, "Crop Wizard") << "the wizard's own name, not an inner caption";
  EXPECT_TRUE(page1Buttons);
  EXPECT_TRUE(page3Buttons);
  EXPECT_EQ(paper, "A4");  // no printer here
  EXPECT_EQ(printWidth, "5");
  // The rectangle is the part chosen on page 2 (its far edges taken half a
  // pixel in); the result prints 5 x 3.75 inches at 96 pixels an inch.
  const RECT r = ToolRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 37);
  EXPECT_EQ(r.bottom, 27);
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(SizeOf(result_).w, 480);
  EXPECT_EQ(SizeOf(result_).h, 360);
  EXPECT_EQ(resultMask_, nullptr);
}

// The page layout shows the paper of the desktop's default printer.
TEST_F(CropWizard, PageLayoutTakesTheDefaultPrintersPaper) {
  vmbtest::PrivateCups cups;
  if (!cups.Ready()) GTEST_SKIP() << "no private print server: " << cups.Problem();
  ASSERT_TRUE(cups.AddPdfQueue("crop-letter", "Letter")) << cups.Problem();
  source_ = Landscape();
  ASSERT_NE(source_, nullptr);
  Options(1);
  std::string paper;
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT).Press(ID_WIZNEXT).Read(1159, &paper).Press(IDCANCEL);
  Run(script);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(paper, "Letter");
}

TEST_F(CropWizard, RectanglePageSizesAndUnits) {
  source_ = Landscape();
  Options(1);
  // The unit comes from the locale: the C locale measures in centimetres.
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  setenv("LC_ALL", "C", 1);
  std::string localeRange, range, width, clipped, widthCm, rangeCm, widthBack, partial;
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT)
      .Read(1170, &localeRange)
      .Select(1150, 0)
      .Read(1170, &range)
      .Read(1147, &width)
      .Set(1147, "9")
      .Read(1147, &clipped)   // more than the picture: the maximum
      .Select(1150, 1)
      .Read(1147, &widthCm)
      .Read(1170, &rangeCm)
      .Select(1150, 0)
      .Read(1147, &widthBack)
      .Set(1148, "0.")
      .Read(1148, &partial)
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "crop-wizard-2-sizes"); })
      .Press(ID_WIZFINISH);
  const INT_PTR result = Run(script);
  if (old) setenv("LC_ALL", saved.c_str(), 1);
  else unsetenv("LC_ALL");
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(localeRange, "(0.25.. 16.92)");
  EXPECT_EQ(range, "(0.10.. 6.66)");
  EXPECT_EQ(width, "6.66");
  EXPECT_EQ(clipped, "6.66");
  EXPECT_EQ(widthCm, "16.92");
  EXPECT_EQ(rangeCm, "(0.25.. 16.92)");
  EXPECT_EQ(widthBack, "6.66");
  EXPECT_EQ(partial, "0.");
  ASSERT_NE(result_, nullptr);
}

TEST_F(CropWizard, TheWholePreviewCropsTheWholePictureAndItsMask) {
  source_ = Landscape();
  HBUF32 mask = nullptr;
  ASSERT_TRUE(buf32Alloc(&mask, 8, 640, 450, BUF32_KIND_PLAIN, nullptr));
  std::vector<BYTE> row(640);
  for (int y = 0; y < 450; ++y) {
    for (int x = 0; x < 640; ++x) row[size_t(x)] = (x - 320) * (x - 320) + (y - 225) * (y - 225) < 200 * 200 ? 255 : 0;
    buf32Line(mask, y, BUF32_LINE_WRITE, row.data());
  }
  Options(1);
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT)
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "crop-wizard-2-mask"); })
      .Press(ID_WIZFINISH);
  EXPECT_EQ(script.Run([&] { return INT_PTR(tool_->DoWizard(source_, mask, &result_, &resultMask_)); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(SizeOf(result_).w, 640);
  EXPECT_EQ(SizeOf(result_).h, 450);
  ASSERT_NE(resultMask_, nullptr);
  int w = 0, h = 0, bytes = 0;
  buf32GetWHU(resultMask_, &w, &h, &bytes);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(bytes, 1);
  EXPECT_TRUE(buf32CheckValid(mask));  // the caller's mask stays the caller's
  buf32Free(mask);
}

// The landscape's preview lies at (6, 40) - (278, 231) of the rectangle
// page's view, scaled by 0.425 x 191/450.
TEST_F(CropWizard, DraggingTheFrameSetsTheSizeAndRightClickCancels) {
  source_ = Landscape();
  Options(1);
  std::string afterCancel, afterDrag, height;
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT)
      .Select(1150, 0)
      .Do([](wxDialog* d) { Drag(d->FindWindow(1039), {278, 231}, {100, 100}, true); })
      .Read(1147, &afterCancel)
      .Do([](wxDialog* d) {
        Drag(d->FindWindow(1039), {278, 231}, {142, 136});
        vmbuitest::SaveScreenshot(d, "crop-wizard-2-dragged");
      })
      .Read(1147, &afterDrag)
      .Read(1148, &height)
      .Press(ID_WIZFINISH);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(afterCancel, "6.66");
  EXPECT_EQ(afterDrag, "3.33");  // 136 preview pixels: 320 of the picture's
  EXPECT_EQ(height, "2.35");     // 96 preview pixels: 226 of the picture's
  const RECT r = ToolRect();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 319);
  EXPECT_EQ(r.bottom, 225);
}

TEST_F(CropWizard, ClipboardPictureIsCroppedBackOntoTheClipboard) {
  // Nothing on the clipboard: -1 without a wizard.
  platform::ui::SetClipboardFiles({"/nonexistent/file.txt"});
  EXPECT_EQ(tool_->DoWizardFromClipboard(), -1);
  source_ = Landscape();
  std::vector<uint8_t> dib;
  ASSERT_TRUE(trimwiz_test::Dib(source_, dib));
  ASSERT_TRUE(platform::ui::SetClipboardDib(dib));
  EXPECT_EQ(tool_->BackupClipboard(), 1);
  vmbuitest::DialogScript script;
  script.Press(ID_WIZFINISH);  // the proposed crop: the landscape inside its margin
  EXPECT_EQ(script.Run([&] { return INT_PTR(tool_->DoWizardFromClipboard()); }), 1);
  // Other programs can paste it as a bitmap and as PNG.
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("image/png")));
  EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat("image/bmp")));
  wxTheClipboard->Close();
  std::vector<uint8_t> back;
  ASSERT_TRUE(platform::ui::GetClipboardDib(back));
  int32_t width = 0;
  std::memcpy(&width, back.data() + 4, 4);
  EXPECT_NEAR(width, 560, 6);
  // The backup puts the whole picture back.
  EXPECT_EQ(tool_->RestoreClipboard(), 1);
  ASSERT_TRUE(platform::ui::GetClipboardDib(back));
  std::memcpy(&width, back.data() + 4, 4);
  EXPECT_EQ(width, 640);
}

TEST_F(CropWizard, ProposedCropOnTheFirstPageAndCropOnlyPages) {
  source_ = Landscape();
  Options(0);
  bool nextOnPage2 = true, backOnPage2 = false;
  vmbuitest::DialogScript script;
  script.Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "crop-wizard-1-landscape"); })
      .Press(ID_WIZNEXT)
      .Do([&](wxDialog* d) {
        nextOnPage2 = Shown(d, ID_WIZNEXT);
        backOnPage2 = Shown(d, ID_WIZBACK);
        vmbuitest::SaveScreenshot(d, "crop-wizard-2-crop-only");
      })
      .Press(ID_WIZBACK)
      .Press(ID_WIZFINISH);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_FALSE(nextOnPage2);
  EXPECT_TRUE(backOnPage2);
  // Page 1's Finish takes the proposed crop: the picture inside its white
  // margin, within the rounding of the preview.
  const RECT r = ToolRect();
  EXPECT_NEAR(r.left, 40, 3);
  EXPECT_NEAR(r.top, 30, 3);
  EXPECT_NEAR(r.right, 600, 3);
  EXPECT_NEAR(r.bottom, 420, 3);
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(SizeOf(result_).w, r.right - r.left);
}

TEST_F(CropWizard, PageLayoutKeepsThePrintSizeOnThePaper) {
  source_ = Landscape();
  Options(1);
  std::string start, tooWide, again, cropped;
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT)
      .Select(1150, 0)
      .Set(1147, "3")
      .Press(ID_WIZNEXT)
      .Read(1156, &start)      // page 2's width
      .Read(1166, &cropped)
      .Set(1156, "20")
      .Read(1156, &tooWide)    // wider than A4: the paper's width
      .Press(ID_WIZBACK)
      .Press(ID_WIZNEXT)
      .Read(1156, &again)      // page 2's width again
      .Set(1156, "5")
      .Set(1157, "2")
      .Press(ID_WIZFINISH);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(start, "3.00");
  EXPECT_EQ(cropped, "2.98");  // 3 inches on the preview: 287 picture pixels
  EXPECT_EQ(tooWide, "8.27");
  EXPECT_EQ(again, "3.00");
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(SizeOf(result_).w, 480);
  EXPECT_EQ(SizeOf(result_).h, 192);
}

// A4 fills 234 x 332 of the page layout's paper control, 0.2947 screen
// pixels a picture pixel across; a 3-inch cut (287 picture pixels) is 84
// pixels wide there, centred from x = 75, its right handle at (159, 165).
TEST_F(CropWizard, DraggingThePictureOnThePaperSetsThePrintSize) {
  source_ = Landscape();
  Options(1);
  std::string width;
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT)
      .Select(1150, 0)
      .Set(1147, "3")
      .Press(ID_WIZNEXT)
      .Do([](wxDialog* d) {
        Drag(d->FindWindow(1152), {159, 165}, {206, 165});
        vmbuitest::SaveScreenshot(d, "crop-wizard-3-dragged");
      })
      .Read(1156, &width)
      .Press(ID_WIZFINISH);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(width, "4.62");  // 131 screen pixels
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(SizeOf(result_).w, 444);
}

TEST_F(CropWizard, ZeroedWizardFieldsGoByDefaults) {
  // The crop panel's block: size, mode and rectangle, the rest zero.
  source_ = Landscape();
  std::vector<BYTE> block(344);
  const int32_t size = 344;
  std::memcpy(block.data(), &size, 4);
  ASSERT_EQ(tool_->SetOptionData(block.data()), 1);
  std::string range;
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT)
      .Select(1150, 0)
      .Read(1170, &range)
      .Press(ID_WIZFINISH);
  EXPECT_EQ(Run(script), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(range, "(0.10.. 6.66)");  // 96 pixels an inch
  ASSERT_NE(result_, nullptr);
  EXPECT_EQ(SizeOf(result_).w, 640);
}

TEST_F(CropWizard, CancelHandsNothingOut) {
  source_ = Landscape();
  Options(1);
  vmbuitest::DialogScript script;
  script.Press(ID_WIZNEXT).Press(IDCANCEL);
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(result_, nullptr);
  EXPECT_EQ(tool_->DoWizard(nullptr, nullptr, &result_, nullptr), 0);
}

// F1 in the wizard opens the help in front of it: the help window stands
// over the wizard (a window manager keeps it above), not behind it.
TEST_F(CropWizard, F1OpensTheHelpOverTheWizard) {
  source_ = Landscape();
  Options(1);
  bool shown = false, over = false;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        wxTheApp->CallAfter([&, d] {
          shown = vmbuitest::PumpUntil([] { return !platform::ui::HelpViewerPageTitle().empty(); }, "the help page");
          over = platform::ui::HelpViewerStandsOver(d);
          platform::ui::CloseHelpViewers();
        });
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_F1;
        key.SetEventObject(d);
        d->ProcessWindowEvent(key);
      })
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script), 0);
  platform::ui::CloseHelpViewers();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(over);
}
