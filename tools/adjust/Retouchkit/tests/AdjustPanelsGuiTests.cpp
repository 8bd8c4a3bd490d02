// The brightness and contrast, colour balance and tone tabs of the Adjust
// Image dialog on real photos, driven as a user would: a variation picked
// in each grid, a tone level moved, OK; the history replayed on a second
// photo gives the same pixels as the tools themselves. Closing the dialog
// or leaving the brightness tab ends its watcher thread (run under the
// address sanitizer). Screenshots of each tab are kept.

#include <gtest/gtest.h>
#include <wx/statbmp.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Retouchkit/AdjustCore.h"
#include "Retouchkit/BasicEditing.h"
#include "Retouchkit/Tone.h"
#include "Retouchkit/VariationWorker.h"
#include "Retouchkit/Variations.h"
#include "adjtools/EditTools.h"
#include "platform/ui/ImageHandlers.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"
#include "testing/BusyMachine.h"

namespace fs = std::filesystem;
using namespace retouch;
using vmbuitest::DialogScript;

namespace {

HBUF32 ReadPhoto(const char* name) {
  platform::ui::EnsureImageHandlers();
  wxImage image;
  if (!image.LoadFile((fs::path(RETOUCH_TEST_PHOTOS) / name).string(), wxBITMAP_TYPE_JPEG)) return nullptr;
  // The test photos are thumbnails; at eight times their size the previews
  // and variations are large enough to judge.
  image.Rescale(image.GetWidth() * 8, image.GetHeight() * 8, wxIMAGE_QUALITY_BICUBIC);
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, image.GetWidth(), image.GetHeight(), 0, nullptr)) return nullptr;
  buf32MergeMem(b, 0, 0, image.GetData(), image.GetWidth(), image.GetHeight());
  return b;
}

bool SamePixels(HBUF32 a, HBUF32 b) {
  int aw = 0, ah = 0, bw = 0, bh = 0;
  if (!a || !b || !buf32GetWHU(a, &aw, &ah, nullptr) || !buf32GetWHU(b, &bw, &bh, nullptr) || aw != bw || ah != bh)
    return false;
  for (int y = 0; y < ah; ++y)
    if (std::memcmp(buf32PointAddr(a, 0, y), buf32PointAddr(b, 0, y), size_t(aw) * 3) != 0) return false;
  return true;
}

// One run of an outside editing tool; the source is freed.
HBUF32 RunTool(const char* progId, const uint8_t* block, HBUF32 source, bool automatic = false) {
  void* out = nullptr;
  if (!source || platform::CoCreateInstanceByProgID(progId, nullptr, IAdjustTool::Iid(), &out) != S_OK) return nullptr;
  auto* tool = static_cast<adjtools::IAdjustToolAuto*>(out);
  HBUF32 result = nullptr;
  if (automatic) {
    tool->DoAutoAdjust(source, nullptr, &result);
  } else {
    tool->SetOptionData(const_cast<uint8_t*>(block));
    tool->DoAction(source, nullptr, &result, nullptr);
  }
  tool->Release();
  buf32Free(source);
  return result;
}

HBUF32 Tone(const ToneLevels& levels, HBUF32 source) {
  const TONEPARAMS p = ToneParams(levels);
  ToneTable table;
  HBUF32 out = nullptr;
  if (source && k32TuAction(kToneActionLevels, 1, &p, 2, nullptr, nullptr, &table, 0))
    MapThroughTable(source, &out, table);
  if (source) buf32Free(source);
  return out;
}

wxWindow* Page(wxDialog* d) {
  auto* book = dynamic_cast<wxNotebook*>(d->FindWindow(1000));
  return book ? book->GetCurrentPage() : nullptr;
}

// A click in the middle of a cell of the current tab's grid.
void ClickCell(wxDialog* d, int cell) {
  wxWindow* page = Page(d);
  wxWindow* grid = page ? page->FindWindow(1020) : nullptr;
  ASSERT_NE(grid, nullptr);
  const wxSize s = grid->GetClientSize();
  const auto r = GridCells(s.x, s.y, 4)[size_t(cell)];
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetPosition(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  click.SetEventObject(grid);
  grid->GetEventHandler()->ProcessEvent(click);
}

void MoveSlider(wxDialog* d, int id, int value) {
  wxWindow* page = Page(d);
  auto* slider = page ? dynamic_cast<wxSlider*>(page->FindWindow(id)) : nullptr;
  ASSERT_NE(slider, nullptr);
  slider->SetValue(value);
  wxCommandEvent moved(wxEVT_SLIDER, id);
  moved.SetInt(value);
  moved.SetEventObject(slider);
  slider->GetEventHandler()->ProcessEvent(moved);
}

std::function<void(wxDialog*)> Shot(const std::string& name) {
  return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()) << name; };
}

// Lets the brightness tab's watcher and queued redraws run.
std::function<void(wxDialog*)> Settle() {
  return [](wxDialog*) {
    for (int i = 0; i < 10; ++i) {
      wxMilliSleep(10);
      vmbuitest::PumpPending();
    }
  };
}

// The brightness tab's watcher threads alive now.
int WatcherThreads() {
  int n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == VariationWorker::kThreadName) ++n;
  }
  return n;
}

// The watcher names itself once it runs, which a loaded machine may not have
// let it do yet when the dialog's first step comes: waits up to the
// busy-machine limit.
int WatcherThreadsOnceStarted() {
  (void)vmbtest::WaitUntil([] { return WatcherThreads() != 0; }, "the watcher thread");  // the caller checks
  return WatcherThreads();
}

class AdjustPanels : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    CoInitialize(nullptr);
    ASSERT_EQ(RegisterEditToolsIfMissing(), S_OK);
    ASSERT_EQ(RegisterAdjustToolsIfMissing(), S_OK);
    void* out = nullptr;
    ASSERT_EQ(platform::CoCreateInstanceByProgID(kBasicEditingProgId, nullptr, IAdjustTool::Iid(), &out), S_OK);
    tool = static_cast<IBasicEditing*>(out);
    std::error_code ec;
    fs::remove(HistoryPath(), ec);
  }
  void TearDown() override {
    if (tool) tool->Release();
    CoUninitialize();
    UiTest::TearDown();
  }
  IBasicEditing* tool = nullptr;
  vmbuitest::MessageBoxRecorder boxes;
};

}  // namespace

TEST_F(AdjustPanels, VariationsBalanceAndToneAreAppliedAndReplayedAlike) {
  HBUF32 first = ReadPhoto("NikonD70.jpg");
  ASSERT_NE(first, nullptr);
  HBUF32 result = nullptr;
  DialogScript script;
  // Brightness: the variation above the centre (one step brighter).
  script.Set(1000, "#2").Do(Settle()).Do(Shot("adjust_brightness_tab"));
  script.Do([](wxDialog* d) { ClickCell(d, 1); }).Do(Settle()).Do(Shot("adjust_brightness_picked"));
  script.Do([](wxDialog* d) {
    auto* slider = dynamic_cast<wxSlider*>(Page(d)->FindWindow(1028));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 25);
  });
  // Colour balance: one step toward red.
  script.Set(1000, "#3").Do(Shot("adjust_colour_balance_tab"));
  script.Do([](wxDialog* d) { ClickCell(d, 5); }).Do(Shot("adjust_colour_balance_picked"));
  // Tone: the composite's highlight down to 200.
  script.Set(1000, "#6").Do([](wxDialog* d) { MoveSlider(d, kHighlightSliderId, 200); });
  script.Do([](wxDialog* d) {
    EXPECT_EQ(dynamic_cast<wxSlider*>(Page(d)->FindWindow(kMidtoneSliderId))->GetValue(), 101);
  });
  script.Do(Shot("adjust_tone_tab")).Press(wxID_OK);
  ASSERT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(first, nullptr, &result, nullptr)); },
                       std::chrono::seconds(120)),
            1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  EXPECT_EQ(boxes.Count(), 0u);
  // One record a tab.
  std::error_code ec;
  EXPECT_EQ(fs::file_size(HistoryPath(), ec), 1080u + 3 * 1072u);

  ToneLevels levels;
  Couple(levels, 0, kHighlightSliderId, 200);
  auto chain = [&](const char* photo) {
    HBUF32 b = RunTool(kBrightnessProgId, BrightContrastBlock({0, 25, 0, 0}).data(), ReadPhoto(photo));
    b = RunTool(kColourBalanceProgId, ColourBalanceBlock({139, 115, 115}).data(), b);
    return Tone(levels, b);
  };
  HBUF32 want = chain("NikonD70.jpg");
  EXPECT_TRUE(SamePixels(result, want));
  // A second photo without the dialog: the same adjustments.
  HBUF32 second = ReadPhoto("CanonEOS450D.jpg");
  HBUF32 replayed = nullptr;
  EXPECT_EQ(tool->DoWizardEx(second, nullptr, &replayed, nullptr, 0), 1);
  HBUF32 wantSecond = chain("CanonEOS450D.jpg");
  EXPECT_TRUE(SamePixels(replayed, wantSecond));
  EXPECT_FALSE(SamePixels(replayed, second));
  for (HBUF32 b : {first, result, want, second, replayed, wantSecond})
    if (b) buf32Free(b);
}

TEST_F(AdjustPanels, AutoBrightnessIsRecordedAndReplayed) {
  HBUF32 first = ReadPhoto("KodakDX6490.jpg");
  HBUF32 result = nullptr;
  DialogScript script;
  script.Set(1000, "#2").Do(Settle()).Set(1289, "1").Do(Shot("adjust_brightness_auto"));
  script.Do([](wxDialog* d) { EXPECT_FALSE(Page(d)->FindWindow(1020)->IsEnabled()); });
  script.Press(wxID_OK);
  ASSERT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(first, nullptr, &result, nullptr)); },
                       std::chrono::seconds(60)),
            1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  HBUF32 want = RunTool(kBrightnessProgId, nullptr, ReadPhoto("KodakDX6490.jpg"), true);
  EXPECT_TRUE(SamePixels(result, want));
  HBUF32 second = ReadPhoto("NikonD70.jpg");
  HBUF32 replayed = nullptr;
  EXPECT_EQ(tool->DoWizardEx(second, nullptr, &replayed, nullptr, 0), 1);
  HBUF32 wantSecond = RunTool(kBrightnessProgId, nullptr, ReadPhoto("NikonD70.jpg"), true);
  EXPECT_TRUE(SamePixels(replayed, wantSecond));
  for (HBUF32 b : {first, result, want, second, replayed, wantSecond})
    if (b) buf32Free(b);
}

namespace {

// A click on a window of the current tab at a point of its client area.
void ClickAt(wxDialog* d, int id, double fx, double fy) {
  wxWindow* page = Page(d);
  wxWindow* w = page ? page->FindWindow(id) : nullptr;
  ASSERT_NE(w, nullptr) << id;
  const wxSize s = w->GetClientSize();
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent click(type);
    click.SetPosition(wxPoint(int(s.x * fx), int(s.y * fy)));
    click.SetLeftDown(type == wxEVT_LEFT_DOWN);
    click.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(click);
  }
}

int SliderValue(wxDialog* d, int id) {
  auto* slider = dynamic_cast<wxSlider*>(Page(d)->FindWindow(id));
  return slider ? slider->GetValue() : -1;
}

// The tab's own page: two tabs have fields of the same ids.
wxWindow* TabPage(wxDialog* d, int tab) {
  auto* book = dynamic_cast<wxNotebook*>(d->FindWindow(1000));
  return book ? book->GetPage(size_t(tab)) : nullptr;
}

wxTextCtrl* Field(wxDialog* d, int tab, int id) {
  wxWindow* page = TabPage(d, tab);
  return page ? dynamic_cast<wxTextCtrl*>(page->FindWindow(id)) : nullptr;
}

// The field's text changed as the user's typing changes it.
void Type(wxDialog* d, int tab, int id, const char* text) {
  wxTextCtrl* field = Field(d, tab, id);
  ASSERT_NE(field, nullptr) << id;
  field->SetValue(wxString::FromUTF8(text));
}

std::string FieldText(wxDialog* d, int tab, int id) {
  wxTextCtrl* field = Field(d, tab, id);
  return field ? field->GetValue().utf8_string() : "(none)";
}

int SliderOn(wxDialog* d, int tab, int id) {
  wxWindow* page = TabPage(d, tab);
  auto* slider = page ? dynamic_cast<wxSlider*>(page->FindWindow(id)) : nullptr;
  return slider ? slider->GetValue() : -1;
}

}  // namespace

// Typed numbers on the brightness and colour balance tabs: a number in the
// field's range moves its slider; anything else brings the range message
// and the last good value back; a lone minus is a negative value being
// typed, silently kept, but the tab is not left, OK not taken, the step not
// changed and Auto not checked with it.
TEST_F(AdjustPanels, BrightnessAndBalanceFieldsTakeNumbersInTheirRange) {
  struct Typed {
    int field;
    const char* text;
    const char* shown;
    int slider;
    const char* refusal;
  };
  const char* const kValues = "Please enter a number from -100 to 100.";
  const char* const kSteps = "Please enter a number from 1 to 50.";
  const std::vector<Typed> brightness = {
      {1026, "40", "40", 40, nullptr},
      {1026, "150", "40", 40, kValues},
      {1026, "-", "-", 40, nullptr},
      {1026, "-35", "-35", -35, nullptr},
      {1029, "-101", "0", 0, kValues},
      {1029, "2.5", "0", 0, kValues},
      {1029, "1e2", "0", 0, kValues},
      {1029, "-0", "0", 0, nullptr},
      {1029, "10", "10", 10, nullptr},
      {1023, "0", "25", 25, kSteps},
      {1023, "-", "25", 25, kSteps},
      {1023, "51", "25", 25, kSteps},
      {1023, "10", "10", 10, nullptr},
  };
  const std::vector<Typed> balance = {
      {1023, "51", "12", 12, kSteps},
      {1023, "-", "12", 12, kSteps},
      {1023, "x", "12", 12, kSteps},
      {1023, "7", "7", 7, nullptr},
  };
  auto typeAll = [this](int tab, const std::vector<Typed>& cases) {
    return [this, tab, cases](wxDialog* d) {
      for (const Typed& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " <- \"" + c.text + "\"");
        boxes.Clear();
        Type(d, tab, c.field, c.text);
        EXPECT_EQ(FieldText(d, tab, c.field), c.shown);
        EXPECT_EQ(SliderOn(d, tab, c.field + 2), c.slider);
        if (c.refusal)
          EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.refusal});
        else
          EXPECT_EQ(boxes.Count(), 0u);
      }
    };
  };
  // Refused: the message and the field's last good value. Had the tab been
  // left, its values would be applied and its fields back at 0.
  auto refusedWithLoneMinus = [this, kValues](const char* why, int minusIn, std::function<void(wxDialog*)> attempt) {
    return [=, this](wxDialog* d) {
      SCOPED_TRACE(why);
      boxes.Clear();
      Type(d, 2, minusIn, "-");
      EXPECT_EQ(boxes.Count(), 0u);
      attempt(d);
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kValues});
      EXPECT_EQ(FieldText(d, 2, 1026), "-35");
      EXPECT_EQ(FieldText(d, 2, 1029), "10");
      EXPECT_EQ(FieldText(d, 2, 1023), "10");
      EXPECT_EQ(SliderOn(d, 2, 1025), 10);
    };
  };

  HBUF32 photo = ReadPhoto("NikonD70.jpg");
  ASSERT_NE(photo, nullptr);
  HBUF32 result = nullptr;
  DialogScript script;
  script.Set(1000, "#2").Do(Settle()).Do(typeAll(2, brightness)).Do(Settle()).Do(Shot("adjust_brightness_fields"));
  script.Do(refusedWithLoneMinus("leaving the tab", 1029, [](wxDialog* d) {
    auto* book = dynamic_cast<wxNotebook*>(d->FindWindow(1000));
    book->SetSelection(3);
    // The toolkit stays on the refused page but the book's own record of
    // the selection follows the request; put it back.
    book->ChangeSelection(2);
  }));
  script.Do(refusedWithLoneMinus("changing the step", 1026, [](wxDialog* d) { Type(d, 2, 1023, "20"); }));
  script.Do(refusedWithLoneMinus("checking Auto", 1026, [](wxDialog* d) {
    auto* automatic = dynamic_cast<wxCheckBox*>(TabPage(d, 2)->FindWindow(1289));
    automatic->SetValue(true);
    wxCommandEvent clicked(wxEVT_CHECKBOX, 1289);
    clicked.SetInt(1);
    clicked.SetEventObject(automatic);
    automatic->GetEventHandler()->ProcessEvent(clicked);
    EXPECT_FALSE(automatic->GetValue());
  }));
  script.Do(refusedWithLoneMinus("OK", 1029, [](wxDialog* d) {
    wxWindow* ok = d->FindWindow(wxID_OK);
    wxCommandEvent pressed(wxEVT_BUTTON, wxID_OK);
    pressed.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(pressed);
    EXPECT_TRUE(d->IsModal());
  }));
  // Leaving now applies brightness -35 and contrast 10.
  script.Set(1000, "#3").Do(Settle()).Do([](wxDialog* d) { EXPECT_EQ(FieldText(d, 2, 1026), "0"); });
  script.Do(typeAll(3, balance)).Do(Shot("adjust_colour_balance_step_field"));
  script.Press(wxID_OK);
  ASSERT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(photo, nullptr, &result, nullptr)); },
                       std::chrono::seconds(120)),
            1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  HBUF32 want = RunTool(kBrightnessProgId, BrightContrastBlock({0, -35, 10, 0}).data(), ReadPhoto("NikonD70.jpg"));
  want = RunTool(kColourBalanceProgId, ColourBalanceBlock(Levels{}).data(), want);
  EXPECT_TRUE(SamePixels(result, want));
  for (HBUF32 b : {photo, result, want})
    if (b) buf32Free(b);
}

// The focus tab's field takes whole numbers from -100 to 100 and moves the
// slider; a lone minus is left while typing and refused on OK.
TEST_F(AdjustPanels, FocusFieldTakesNumbersInItsRange) {
  const char* const kValues = "Please enter a number from -100 to 100.";
  HBUF32 photo = ReadPhoto("NikonD70.jpg");
  ASSERT_NE(photo, nullptr);
  HBUF32 result = nullptr;
  DialogScript script;
  script.Set(1000, "#5").Do(Settle()).Do([this, kValues](wxDialog* d) {
    // Beside the controls, the picture before the change, with its tip.
    auto* original = dynamic_cast<wxStaticBitmap*>(TabPage(d, 5)->FindWindow(1407));
    ASSERT_NE(original, nullptr);
    EXPECT_GT(original->GetBitmap().GetWidth(), 8);
    EXPECT_EQ(original->GetToolTipText().utf8_string(), "The picture before the change");
    struct Typed {
      const char* text;
      const char* shown;
      int slider;
      bool refused;
    };
    const Typed cases[] = {{"40", "40", 40, false}, {"150", "40", 40, true}, {"2.5", "40", 40, true},
                           {"-", "-", 40, false},   {"-20", "-20", -20, false}};
    for (const Typed& c : cases) {
      SCOPED_TRACE(c.text);
      boxes.Clear();
      Type(d, 5, 1415, c.text);
      EXPECT_EQ(FieldText(d, 5, 1415), c.shown);
      EXPECT_EQ(SliderOn(d, 5, 1296), c.slider);
      if (c.refused)
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kValues});
      else
        EXPECT_EQ(boxes.Count(), 0u);
    }
    boxes.Clear();
    Type(d, 5, 1415, "-");
    wxWindow* ok = d->FindWindow(wxID_OK);
    wxCommandEvent pressed(wxEVT_BUTTON, wxID_OK);
    pressed.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(pressed);
    EXPECT_TRUE(d->IsModal());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kValues});
  });
  script.Press(wxID_CANCEL);
  script.Run([&] { return INT_PTR(tool->DoWizard(photo, nullptr, &result, nullptr)); }, std::chrono::seconds(120));
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  for (HBUF32 b : {photo, result})
    if (b) buf32Free(b);
}

// The variation timer: a click on the preview shows the first variation of
// the cycle, a second click takes it; Reset brings back the values the tab
// was shown with, and leaving it then records nothing.
TEST_F(AdjustPanels, PreviewClicksPickTheShownVariationAndResetUndoes) {
  HBUF32 photo = ReadPhoto("CasioEXZ3.jpg");
  HBUF32 result = nullptr;
  DialogScript script;
  script.Set(1000, "#2").Do(Settle());
  script.Do([](wxDialog* d) { ClickAt(d, 1042, 0.5, 0.5); }).Do(Settle());
  script.Do([](wxDialog* d) { ClickAt(d, 1042, 0.5, 0.5); }).Do(Settle());
  script.Do([](wxDialog* d) {
    // Cell 0: one step brighter, one step less contrast.
    EXPECT_EQ(SliderValue(d, 1028), 25);
    EXPECT_EQ(SliderValue(d, 1031), -25);
    EXPECT_TRUE(d->FindWindow(1014)->IsEnabled());
  });
  script.Press(1014).Do([](wxDialog* d) {
    EXPECT_EQ(SliderValue(d, 1028), 0);
    EXPECT_EQ(SliderValue(d, 1031), 0);
    EXPECT_FALSE(d->FindWindow(1014)->IsEnabled());
  });
  script.Set(1000, "#0").Press(wxID_OK);
  ASSERT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(photo, nullptr, &result, nullptr)); },
                       std::chrono::seconds(60)),
            1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  std::error_code ec;
  EXPECT_EQ(fs::file_size(HistoryPath(), ec), 1080u);
  EXPECT_TRUE(SamePixels(result, photo));
  for (HBUF32 b : {photo, result})
    if (b) buf32Free(b);
}

// The tone pickers on a picture whose left part is neutral grey and whose
// right part is one colour: the white point of the colour makes it white;
// a grey point on the neutral part changes nothing; Reset brings the
// picture back.
TEST_F(AdjustPanels, TonePickersSetTheColourChannelsFromAPixel) {
  HBUF32 picture = nullptr;
  ASSERT_TRUE(buf32Alloc(&picture, 24, 600, 300, 0, nullptr));
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 600; ++x) {
      BYTE* p = buf32PointAddr(picture, x, y);
      const bool grey = x < 300;
      p[0] = grey ? 128 : 200;
      p[1] = grey ? 128 : 100;
      p[2] = grey ? 128 : 50;
    }
  auto pick = [](int picker, double fx) {
    return [picker, fx](wxDialog* d) {
      wxWindow* page = Page(d);
      auto* button = page->FindWindow(picker);
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(vmbuitest::DialogScript::SetControl(page, picker, "1", nullptr));
      ClickAt(d, 1041, fx, 0.5);
    };
  };
  HBUF32 result = nullptr, afterReset = nullptr;
  DialogScript script;
  script.Set(1000, "#6").Do(pick(1034 - 2, 0.8));
  script.Do([](wxDialog* d) {
    // The composite stays; red shows the pixel's red as its white point.
    EXPECT_EQ(SliderValue(d, kHighlightSliderId), 255);
    ASSERT_TRUE(vmbuitest::DialogScript::SetControl(d, 1308, "#1", nullptr));
    EXPECT_EQ(SliderValue(d, kHighlightSliderId), 200);
    EXPECT_EQ(SliderValue(d, kMidtoneSliderId), 128);
    ASSERT_TRUE(vmbuitest::DialogScript::SetControl(d, 1308, "#3", nullptr));
    EXPECT_EQ(SliderValue(d, kHighlightSliderId), 50);
  });
  script.Do(Shot("adjust_tone_white_point"));
  // A neutral grey point: the levels stay as they are.
  script.Do(pick(1033, 0.2)).Do([](wxDialog* d) { EXPECT_EQ(SliderValue(d, kMidtoneSliderId), 25); });
  script.Press(wxID_OK);
  ASSERT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(picture, nullptr, &result, nullptr)); },
                       std::chrono::seconds(60)),
            1);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
  ASSERT_NE(result, nullptr);
  // White, but for the whole percentages the tone library takes.
  const BYTE* coloured = buf32PointAddr(result, 500, 150);
  for (int c = 0; c < 3; ++c) EXPECT_GE(coloured[c], 245) << c;
  const BYTE* grey = buf32PointAddr(result, 100, 150);
  EXPECT_GT(grey[2], 200);  // far above blue's new white point
  // Reset after a pick gives the picture back.
  DialogScript again;
  again.Set(1000, "#6").Do(pick(1034 - 2, 0.8)).Press(1014).Press(wxID_OK);
  ASSERT_EQ(again.Run([&] { return INT_PTR(tool->DoWizard(picture, nullptr, &afterReset, nullptr)); },
                      std::chrono::seconds(60)),
            1);
  for (const std::string& e : again.Errors()) ADD_FAILURE() << e;
  EXPECT_TRUE(SamePixels(afterReset, picture));
  for (HBUF32 b : {picture, result, afterReset})
    if (b) buf32Free(b);
}

// The watcher is joined when the dialog goes, whether the brightness tab
// was never shown, was left with redraws queued, or is still showing, and
// when the tab is left.
TEST_F(AdjustPanels, ClosingTheDialogEndsTheWatcher) {
  for (int round = 0; round < 3; ++round) {
    HBUF32 photo = ReadPhoto("NikonD70.jpg");
    HBUF32 result = nullptr;
    DialogScript script;
    // The dialog made the brightness tab and its one watcher.
    script.Do([](wxDialog*) { EXPECT_EQ(WatcherThreadsOnceStarted(), 1); });
    if (round >= 1) {
      script.Set(1000, "#2").Do([](wxDialog* d) {
        for (int v = -50; v <= 50; v += 10) MoveSlider(d, 1028, v);
      });
    }
    if (round == 1) {
      // Leaving the tab ends its watcher; coming back makes a new one.
      script.Set(1000, "#0").Do([](wxDialog*) { EXPECT_EQ(WatcherThreads(), 0); });
      script.Set(1000, "#2").Do([](wxDialog*) { EXPECT_EQ(WatcherThreadsOnceStarted(), 1); }).Set(1000, "#3");
    }
    script.Press(wxID_CANCEL);
    EXPECT_EQ(script.Run([&] { return INT_PTR(tool->DoWizard(photo, nullptr, &result, nullptr)); },
                         std::chrono::seconds(60)),
              0)
        << round;
    for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
    vmbuitest::PumpPending();
    EXPECT_EQ(WatcherThreads(), 0) << round;
    buf32Free(photo);
  }
}
