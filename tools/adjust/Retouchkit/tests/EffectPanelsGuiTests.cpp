// Adjust Image's effect tabs on camera photos: the first photo is sharpened
// on the focus tab, toned sepia on the two-colour tab and embossed through
// the effect's own dialog on the artistic tab; the other two photos get the
// same three steps from the history without a window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/uiaction.h>

#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/BasicEditing.h"
#include "adjtools/EditTools.h"
#include "kpibase/KpiHost.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using vmbuitest::DialogScript;

namespace {

constexpr const char* kPhotos[] = {"CanonEOS450D.jpg", "NikonD70.jpg", "KodakDX6490.jpg"};

HBUF32 Photo(const char* name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxImage::AddHandler(new wxJPEGHandler);
  wxImage image;
  if (!image.LoadFile((fs::path(ADJUST_TEST_PHOTOS) / name).string(), wxBITMAP_TYPE_JPEG)) return nullptr;
  image.Rescale(image.GetWidth() * 5, image.GetHeight() * 5, wxIMAGE_QUALITY_BICUBIC);
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, image.GetWidth(), image.GetHeight(), 0, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, image.GetData(), image.GetWidth(), image.GetHeight());
  return b;
}

bool SamePixels(HBUF32 a, HBUF32 b) {
  int aw, ah, bw, bh;
  if (!a || !b || !buf32GetWHU(a, &aw, &ah, nullptr) || !buf32GetWHU(b, &bw, &bh, nullptr) || aw != bw || ah != bh)
    return false;
  for (int y = 0; y < ah; ++y)
    if (std::memcmp(buf32PointAddr(a, 0, y), buf32PointAddr(b, 0, y), size_t(aw) * 3) != 0) return false;
  return true;
}

std::function<void(wxDialog*)> Shot(const std::string& name) {
  return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
}

class EffectTabs : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The effect dialogs preview through the build's server.
    KpiRegisterPreviewServer(KPVIEW_SERVER_MODULE);
    ASSERT_EQ(RegisterEditToolsIfMissing(), S_OK);
    ASSERT_EQ(RegisterAdjustToolsIfMissing(), S_OK);
    void* out = nullptr;
    ASSERT_EQ(platform::CoCreateInstanceByProgID(retouch::kBasicEditingProgId, nullptr, IAdjustTool::Iid(), &out),
              S_OK);
    tool = static_cast<retouch::IBasicEditing*>(out);
    std::error_code ec;
    fs::remove(retouch::HistoryPath(), ec);
  }
  void TearDown() override {
    if (tool) tool->Release();
    UiTest::TearDown();
  }
  retouch::IBasicEditing* tool = nullptr;
};

// Presses button `id` of the notebook's current page: several pages use
// the same numbers, so the dialog-wide search would find another page's.
bool PressOnCurrentPage(wxDialog* d, int id) {
  auto* book = dynamic_cast<wxBookCtrlBase*>(d->FindWindow(1000));
  wxWindow* button = book && book->GetCurrentPage() ? book->GetCurrentPage()->FindWindow(id) : nullptr;
  if (!button) return false;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
  return true;
}

TEST_F(EffectTabs, FocusTwoColourAndArtisticOnTheFirstPhotoReplayOnTheOthers) {
  HBUF32 first = Photo(kPhotos[0]);
  ASSERT_NE(first, nullptr);
  HBUF32 result = nullptr;
  bool embossed = false;
  DialogScript script;
  // The slider: the script kit sets a spin field without its notification.
  script.Set(1000, "#5").Set(1296, "40").Do(Shot("adjust_image_focus_tab"));
  // The two-colour page's own preset button: the tone page has a 1033 too.
  script.Set(1000, "#7").Do([](wxDialog* d) { EXPECT_TRUE(PressOnCurrentPage(d, 1033)); })
      .Do(Shot("adjust_image_two_colour_tab"));
  script.Set(1000, "#8").Do([&](wxDialog* d) {
    // The Emboss preset opens the effect's own dialog on the preview.
    DialogScript effect;
    effect.Do(Shot("adjust_image_artistic_emboss_dialog")).Press(1);
    // The artistic page's own button (the two-colour page has a 1033 too).
    effect.Run([d] { return INT_PTR(PressOnCurrentPage(d, 1033) ? 1 : 0); });
    embossed = effect.Errors().empty();
    for (const std::string& e : effect.Errors()) ADD_FAILURE() << e;
  });
  script.Do(Shot("adjust_image_artistic_tab")).Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(first, nullptr, &result, nullptr)); },
                       std::chrono::seconds(60)),
            1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_TRUE(embossed);
  EXPECT_TRUE(fs::exists(vmbuitest::ScreenshotDir() / "adjust_image_artistic_emboss_dialog.png"));
  // Three records: the sharpening, the tint and the emboss.
  std::error_code ec;
  EXPECT_EQ(fs::file_size(retouch::HistoryPath(), ec), uintmax_t(retouch::kHistoryHeaderSize + 3 * retouch::kHistoryRecordSize));
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(SamePixels(result, first));

  // The history alone gives the first photo the same result, and the others theirs.
  HBUF32 again = nullptr;
  EXPECT_EQ(tool->DoWizardEx(first, nullptr, &again, nullptr, 0), 1);
  EXPECT_TRUE(SamePixels(again, result));
  for (int i = 1; i < 3; ++i) {
    HBUF32 source = Photo(kPhotos[i]);
    ASSERT_NE(source, nullptr);
    HBUF32 got = nullptr;
    EXPECT_EQ(tool->DoWizardEx(source, nullptr, &got, nullptr, 0), 1) << kPhotos[i];
    EXPECT_NE(got, nullptr);
    EXPECT_FALSE(SamePixels(got, source)) << kPhotos[i];
    for (HBUF32 b : {source, got})
      if (b) buf32Free(b);
  }
  for (HBUF32 b : {first, result, again})
    if (b) buf32Free(b);
}

// Each artistic preset shows its effect on a small sample; a click on an
// effect's picture opens that effect's dialog as its button does.
TEST_F(EffectTabs, ArtisticPresetPicturesShowTheirEffects) {
  HBUF32 first = Photo(kPhotos[0]);
  ASSERT_NE(first, nullptr);
  HBUF32 result = nullptr;
  bool opened = false;
  DialogScript script;
  script.Set(1000, "#8").Do([&](wxDialog* d) {
    auto* book = dynamic_cast<wxBookCtrlBase*>(d->FindWindow(1000));
    ASSERT_TRUE(book && book->GetCurrentPage());
    auto picture = [&](int id) {
      auto* p = dynamic_cast<wxStaticBitmap*>(book->GetCurrentPage()->FindWindow(id));
      return p ? p->GetBitmap().ConvertToImage() : wxImage();
    };
    std::vector<wxImage> shown;
    for (int id = 1460; id <= 1471; ++id) {
      shown.push_back(picture(id));
      ASSERT_TRUE(shown.back().IsOk()) << id;
      EXPECT_EQ(shown.back().GetSize(), wxSize(64, 44)) << id;
    }
    auto same = [](const wxImage& a, const wxImage& b) {
      return std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * size_t(a.GetHeight()) * 3) == 0;
    };
    // The effects' pictures (Emboss 1462, Mosaic 1464, Add Noise 1466,
    // Pinch 1470, Ripple 1461, Tile 1463, Watercolor 1467, Whirlpool 1469,
    // Windy 1471) differ from one another and from the plain sample that a
    // missing plug-in (Charcoal 1460) shows.
    const int effects[] = {1462, 1464, 1466, 1470, 1461, 1463, 1467, 1469, 1471};
    for (int a : effects) {
      EXPECT_FALSE(same(shown[size_t(a - 1460)], shown[0])) << a;
      for (int b : effects)
        if (a < b) {
          EXPECT_FALSE(same(shown[size_t(a - 1460)], shown[size_t(b - 1460)])) << a << " " << b;
        }
    }
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "adjust_image_artistic_pictures").empty());
    DialogScript effect;
    effect.Do([&](wxDialog*) { opened = true; }).Press(2);
    effect.Run([&] {
      wxWindow* p = book->GetCurrentPage()->FindWindow(1462);
      wxMouseEvent up(wxEVT_LEFT_UP);
      up.SetEventObject(p);
      p->GetEventHandler()->ProcessEvent(up);
      return INT_PTR(1);
    });
    for (const std::string& e : effect.Errors()) ADD_FAILURE() << e;
  });
  script.Press(wxID_CANCEL);
  script.Run([&] { return INT_PTR(tool->DoWizard(first, nullptr, &result, nullptr)); }, vmbuitest::kBusyMachineLimit);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_TRUE(opened);
  if (result) buf32Free(result);
  buf32Free(first);
}

// A held arrow of a two-colour percent field speeds up to steps of 10.
TEST_F(EffectTabs, TwoColourHeldArrowSpeedsUp) {
  HBUF32 first = Photo(kPhotos[0]);
  ASSERT_NE(first, nullptr);
  HBUF32 result = nullptr;
  int reached = -1, biggest = 0;
  DialogScript script;
  script.Set(1000, "#7").Do([&](wxDialog* d) {
    auto* book = dynamic_cast<wxBookCtrlBase*>(d->FindWindow(1000));
    ASSERT_TRUE(book && book->GetCurrentPage());
    auto* field = dynamic_cast<wxSpinCtrl*>(book->GetCurrentPage()->FindWindow(1428));
    ASSERT_NE(field, nullptr);
    field->SetValue(0);
    const wxRect r = field->GetScreenRect();
    // The raising arrow is the field's rightmost button.
    const wxPoint up(r.GetRight() - 8, r.GetTop() + r.GetHeight() / 2);
    int last = 0;
    wxUIActionSimulator sim;
    sim.MouseMove(up);
    wxYield();
    sim.MouseDown();
    // Held until the field reaches its top; a busy machine repeats the arrow
    // less often, so the time is generous, and the speed-up is what counts.
    const auto until = std::chrono::steady_clock::now() + vmbuitest::kBusyMachineLimit;
    while (std::chrono::steady_clock::now() < until && field->GetValue() < 100) {
      wxYield();
      wxMilliSleep(5);
      if (field->GetValue() != last) {
        biggest = std::max(biggest, field->GetValue() - last);
        last = field->GetValue();
      }
    }
    sim.MouseUp();
    wxYield();
    reached = field->GetValue();
  });
  script.Press(wxID_CANCEL);
  script.Run([&] { return INT_PTR(tool->DoWizard(first, nullptr, &result, nullptr)); }, vmbuitest::kBusyMachineLimit);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  // Steps of 10 once the arrow was held for two seconds (the toolkit's own
  // speed-up alone stays below that).
  EXPECT_EQ(reached, 100);
  EXPECT_GE(biggest, 10);
  if (result) buf32Free(result);
  buf32Free(first);
}

}  // namespace
