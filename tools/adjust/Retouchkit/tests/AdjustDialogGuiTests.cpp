// The Adjust Image dialog on the display, driven through the tool's
// DoWizard as a user would: typed number fields (the step, the crop
// rectangle) with their range message, and the crop frame drawn and
// resized with the mouse on the preview. Screenshots are kept beside the
// test program.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/bookctrl.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <cstring>
#include <string>
#include <vector>

#include "Retouchkit/BasicEditing.h"
#include "adjtools/EditTools.h"
#include "platform/ComAutomation.h"
#include "platform/HelpFile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageBox.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using namespace retouch;
using vmbuitest::DialogScript;

namespace {

// A mouse event on a window, as the user's hand makes it.
void Mouse(wxWindow* window, wxEventType type, wxPoint at, bool down) {
  wxMouseEvent e(type);
  e.SetEventObject(window);
  e.m_x = at.x;
  e.m_y = at.y;
  e.m_leftDown = down;
  window->GetEventHandler()->ProcessEvent(e);
}

void Drag(wxWindow* window, wxPoint from, wxPoint to) {
  Mouse(window, wxEVT_LEFT_DOWN, from, true);
  Mouse(window, wxEVT_MOTION, (from + to) / 2, true);
  Mouse(window, wxEVT_MOTION, to, true);
  Mouse(window, wxEVT_LEFT_UP, to, false);
}

class AdjustDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_EQ(RegisterEditToolsIfMissing(), S_OK);
    ASSERT_EQ(RegisterAdjustToolsIfMissing(), S_OK);
    void* out = nullptr;
    ASSERT_EQ(platform::CoCreateInstanceByProgID(kBasicEditingProgId, nullptr, IAdjustTool::Iid(), &out), S_OK);
    tool = static_cast<IBasicEditing*>(out);
    ASSERT_TRUE(buf32Alloc(&picture, 24, 320, 240, 0, nullptr));
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        BYTE* p = buf32PointAddr(picture, x, y);
        p[0] = BYTE(x), p[1] = BYTE(y), p[2] = BYTE(x ^ y);
      }
    previous = platform::ui::SetMessageBoxSink([this](const platform::ui::MessageBoxRequest& r) {
      messages.push_back(r.text);
      return IDOK;
    });
  }
  void TearDown() override {
    platform::ui::SetMessageBoxSink(previous);
    for (HBUF32 b : {picture, result})
      if (b) buf32Free(b);
    if (tool) tool->Release();
    CoUninitialize();
  }
  INT_PTR Run(DialogScript& script) {
    const INT_PTR answer = script.Run([&] { return INT_PTR(tool->DoWizard(picture, nullptr, &result, nullptr)); });
    for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
    return answer;
  }
  static std::function<void(wxDialog*)> Shot(const std::string& name) {
    return [name](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, name).empty()); };
  }
  int ResultWidth() const {
    int w = 0;
    buf32GetWHU(result, &w, nullptr, nullptr);
    return w;
  }
  int ResultHeight() const {
    int h = 0;
    buf32GetWHU(result, nullptr, &h, nullptr);
    return h;
  }

  IBasicEditing* tool = nullptr;
  HBUF32 picture = nullptr;
  HBUF32 result = nullptr;
  std::vector<std::string> messages;
  platform::ui::MessageBoxSink previous;
};

}  // namespace

TEST_F(AdjustDialog, TypedNumbersAreCheckedAgainstTheirRange) {
  std::string afterRefusal, hueAfterMinus;
  std::vector<platform::HelpRequest> help;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& request) {
    help.push_back(request);
    return true;
  });
  DialogScript script;
  script.Set(1000, "#0")
      .Press(1421)  // help: the tool's book at the window's own topic
      .Do([](wxDialog* d) {  // F1 asks for the same page
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = WXK_F1;
        key.SetEventObject(d);
        d->ProcessWindowEvent(key);
      })
      .Set(1010, "200")  // above 180: refused, the step stays 1
      .Read(1010, &afterRefusal)
      .Set(1010, "45")
      .Press(1002)
      .Press(1002)  // two steps of 45: a quarter turn
      .Set(1000, "#4")
      .Set(1291, "-")  // a lone minus while typing a negative hue is fine
      .Read(1291, &hueAfterMinus)
      .Set(1000, "#0");  // but leaving the tab with it is not
  script.Do(Shot("adjust_dialog_step_field")).Set(1291, "0").Press(wxID_OK);
  EXPECT_EQ(Run(script), 1);
  ASSERT_EQ(help.size(), 2u);
  for (const platform::HelpRequest& request : help) {
    EXPECT_EQ(request.file.filename(), "AdjustImage.hlp");
    EXPECT_EQ(request.topic, 1421u);
  }
  EXPECT_EQ(afterRefusal, "1");
  EXPECT_EQ(hueAfterMinus, "-");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Please enter a number from 1 to 180.");
  EXPECT_EQ(messages[1], "Please enter a number from -180 to 180.");
  EXPECT_EQ(ResultWidth(), 240);
  EXPECT_EQ(ResultHeight(), 320);
}

// Every label of every tab has the room its text takes as the toolkit draws
// it (the tabs are bold; the pages' texts must not be drawn bold in room
// measured for the plain font).
TEST_F(AdjustDialog, EveryLabelHasRoomForItsText) {
  // The width the toolkit wants for a label, asked of the toolkit itself.
  using PreferredWidth = void (*)(void* widget, int* least, int* natural);
  const auto preferred = reinterpret_cast<PreferredWidth>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_width"));
  ASSERT_NE(preferred, nullptr);
  std::vector<std::string> cut;
  int labels = 0;
  DialogScript script;
  for (int tab = 0; tab < 9; ++tab) {
    script.Set(1000, "#" + std::to_string(tab)).Do([&, tab](wxDialog* d) {
      auto* book = dynamic_cast<wxBookCtrlBase*>(d->FindWindow(1000));
      ASSERT_NE(book, nullptr);
      std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        if (auto* label = dynamic_cast<wxStaticText*>(w); label && label->IsShownOnScreen() && !label->GetLabel().empty()) {
          ++labels;
          int least = 0, natural = 0;
          preferred(label->GetHandle(), &least, &natural);
          if (natural > label->GetSize().x)
            cut.push_back("tab " + std::to_string(tab) + ": \"" + label->GetLabel().utf8_string() + "\" needs " +
                          std::to_string(natural) + " has " + std::to_string(label->GetSize().x));
        }
        for (wxWindow* child : w->GetChildren()) walk(child);
      };
      walk(book->GetCurrentPage());
      if (tab == 4) EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "adjust_dialog_hue_saturation").empty());
    });
  }
  script.Press(wxID_CANCEL);
  Run(script);
  EXPECT_GT(labels, 3);
  EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

// All nine tabs are in view at once: a strip too narrow for them scrolls,
// hides the tabs past its edge and its arrows switch tabs. The dialog fits
// the screen all the same (the tests' screen is 1024x768).
TEST_F(AdjustDialog, EveryTabShowsWithoutScrolling) {
  // The toolkit hides a tab scrolled out of the strip; asked of the toolkit.
  using NthPage = void* (*)(void* notebook, int page);
  using TabLabel = void* (*)(void* notebook, void* child);
  using ChildVisible = int (*)(void* widget);
  struct Allocation {
    int x, y, width, height;
  };
  using GetAllocation = void (*)(void* widget, Allocation* out);
  const auto nthPage = reinterpret_cast<NthPage>(::dlsym(RTLD_DEFAULT, "gtk_notebook_get_nth_page"));
  const auto tabLabel = reinterpret_cast<TabLabel>(::dlsym(RTLD_DEFAULT, "gtk_notebook_get_tab_label"));
  const auto childVisible = reinterpret_cast<ChildVisible>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_child_visible"));
  const auto allocation = reinterpret_cast<GetAllocation>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
  ASSERT_TRUE(nthPage && tabLabel && childVisible && allocation);
  std::vector<std::string> hidden;
  size_t pages = 0;
  DialogScript script;
  script.Do([&](wxDialog* d) {
    auto* book = dynamic_cast<wxBookCtrlBase*>(d->FindWindow(1000));
    ASSERT_NE(book, nullptr);
    pages = book->GetPageCount();
    Allocation strip{};
    allocation(book->GetHandle(), &strip);
    for (size_t i = 0; i < pages; ++i) {
      void* label = tabLabel(book->GetHandle(), nthPage(book->GetHandle(), int(i)));
      ASSERT_NE(label, nullptr);
      Allocation at{};
      allocation(label, &at);
      if (!childVisible(label) || at.x < strip.x || at.x + at.width > strip.x + strip.width)
        hidden.push_back(book->GetPageText(i).utf8_string());
    }
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_LE(d->GetSize().x, area.width);
    EXPECT_LE(d->GetSize().y, area.height);
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "adjust_dialog_all_tabs").empty());
  });
  script.Press(wxID_CANCEL);
  Run(script);
  EXPECT_EQ(pages, 9u);
  EXPECT_TRUE(hidden.empty()) << ::testing::PrintToString(hidden);
}

TEST_F(AdjustDialog, TheCropFrameIsDrawnAndResizedWithTheMouse) {
  std::string x, y, width, height, before;
  DialogScript script;
  script.Set(1000, "#1").Read(1173, &before);
  script.Do([&](wxDialog* d) {
    // Every tab has its preview 1042: the crop tab's is the one.
    auto* book = dynamic_cast<wxBookCtrlBase*>(d->FindWindow(1000));
    ASSERT_NE(book, nullptr);
    wxWindow* box = book->GetCurrentPage()->FindWindow(1042);
    ASSERT_NE(box, nullptr);
    // The 320 x 240 picture is shown at its own size, centred in the box.
    const wxSize client = box->GetClientSize();
    const wxPoint o((client.x - 320) / 2, (client.y - 240) / 2);
    Drag(box, o + wxPoint(50, 40), o + wxPoint(250, 190));  // a new frame
    Drag(box, o + wxPoint(250, 115), o + wxPoint(300, 115));  // its right edge out
    Drag(box, o + wxPoint(50, 40), o + wxPoint(60, 60));      // its top-left corner in
  });
  script.Read(1177, &x).Read(1180, &y).Read(1173, &width).Read(1174, &height);
  script.Do(Shot("adjust_dialog_crop_frame")).Press(wxID_OK);
  EXPECT_EQ(Run(script), 1);
  EXPECT_EQ(before, "320");  // before a frame: the whole picture
  EXPECT_EQ(x + "," + y + "," + width + "," + height, "60,60,240,130");
  EXPECT_EQ(ResultWidth(), 240);
  EXPECT_EQ(ResultHeight(), 130);
  EXPECT_TRUE(messages.empty());
}

TEST_F(AdjustDialog, TheClipboardIsKeptAndGivenBack) {
  EXPECT_EQ(tool->RestoreClipboard(), 0);  // nothing kept yet
  // A 2 x 2 picture of 24 bits (rows of 8 bytes).
  std::vector<uint8_t> dib(40 + 16, 0);
  const int32_t header[3] = {40, 2, 2};
  std::memcpy(dib.data(), header, sizeof header);
  dib[12] = 1;   // planes
  dib[14] = 24;  // bits per pixel
  for (size_t i = 40; i < dib.size(); ++i) dib[i] = uint8_t(i * 7);
  ASSERT_TRUE(platform::ui::SetClipboardDib(dib));
  ASSERT_EQ(tool->BackupClipboard(), 1);
  std::vector<uint8_t> other = dib;
  other[40] ^= 0xFF;
  ASSERT_TRUE(platform::ui::SetClipboardDib(other));
  ASSERT_EQ(tool->RestoreClipboard(), 1);
  std::vector<uint8_t> back;
  ASSERT_TRUE(platform::ui::GetClipboardDib(back));
  ASSERT_GE(back.size(), 40u + 16u);
  EXPECT_EQ(back[40], dib[40]);
}

// A picture on the clipboard edited by name: the dialog opens on it, and on
// OK the result replaces it with the picture's resolution, or the screen's
// when the picture had none.
TEST_F(AdjustDialog, ClipboardPictureIsEditedInPlaceByName) {
  const wxSize dpi = wxGetDisplayPPI();
  struct Case {
    int32_t pixelsPerMetre;
    int32_t want;
  };
  for (const Case c : {Case{0, dpi.x * 10000 / 254}, Case{2835, 2835}}) {
    // A 6 x 4 picture of 24 bits (rows of 20 bytes).
    std::vector<uint8_t> dib(40 + 4 * 20, 0);
    const int32_t header[3] = {40, 6, 4};
    std::memcpy(dib.data(), header, sizeof header);
    dib[12] = 1;
    dib[14] = 24;
    std::memcpy(dib.data() + 24, &c.pixelsPerMetre, 4);
    std::memcpy(dib.data() + 28, &c.pixelsPerMetre, 4);
    for (size_t i = 40; i < dib.size(); ++i) dib[i] = uint8_t(i * 5);
    ASSERT_TRUE(platform::ui::SetClipboardDib(dib));

    DialogScript script;
    script.Set(1000, "#0").Set(1010, "90").Press(1002);  // a quarter turn
    script.Press(wxID_OK);
    // fill colour, transparent colour, c, a, b, d, e, f
    const VARIANT args[] = {platform::VariantOf(VT_I4, -1),   platform::VariantOf(VT_I4, -1),
                            platform::VariantOf(VT_I4, 0),    platform::VariantOfReal(1.0f),
                            platform::VariantOfReal(1.0f),    platform::VariantOf(VT_I4, 0),
                            platform::VariantOfReal(1.0f),    platform::VariantOfReal(1.0f)};
    VARIANT answer{};
    HRESULT hr = E_FAIL;
    script.Run([&] {
      hr = platform::InvokeByName(tool, u"EditClipboardBitmap", args, &answer);
      return INT_PTR(0);
    });
    for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(answer.vt, VT_BOOL);
    EXPECT_EQ(answer.boolVal, VARIANT_TRUE);

    std::vector<uint8_t> back;
    ASSERT_TRUE(platform::ui::GetClipboardDib(back));
    ASSERT_GE(back.size(), 40u);
    int32_t w = 0, h = 0, x = 0, y = 0;
    std::memcpy(&w, back.data() + 4, 4);
    std::memcpy(&h, back.data() + 8, 4);
    std::memcpy(&x, back.data() + 24, 4);
    std::memcpy(&y, back.data() + 28, 4);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(std::abs(h), 6);
    EXPECT_EQ(x, c.want);
    EXPECT_EQ(y, c.pixelsPerMetre ? c.want : dpi.y * 10000 / 254);
  }
  EXPECT_TRUE(messages.empty());

  // No picture on the clipboard: the tool's message, and no.
  ASSERT_TRUE(platform::ui::SetClipboardFiles({"/nonexistent/file.txt"}));
  VARIANT answer{};
  VARIANT args[8];
  for (VARIANT& v : args) v = platform::VariantOf(VT_I4, 0);
  ASSERT_EQ(platform::InvokeByName(tool, u"EditClipboardBitmap", args, &answer), S_OK);
  EXPECT_EQ(answer.boolVal, VARIANT_FALSE);
  EXPECT_EQ(messages.size(), 1u);
}
