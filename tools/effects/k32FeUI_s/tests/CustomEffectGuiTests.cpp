// The Custom Effect dialog on a camera photo: dragging a control point,
// the point count, the Method menu's shapes, saving and reloading a custom
// effect file, refusing a foreign file, and the block handed back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/dialog.h>

#include "kpibase/KpViewServer.h"
#include "PreviewServer.h"
#include "EffectDialogs.h"
#include "RealPhoto.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/CurveModel.h"
#include "k32FeUI_s/EffectDialogModel.h"
#include "k32FeUI_s/FilterFiles.h"
#include "k32FeUI_s/k32FeUI.h"
#include "platform/Com.h"
#include "platform/Modules.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

using namespace k32feui;
namespace hooks = k32feui::testing_hooks;

class CustomEffectDialog : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(k32feui::testing::RegisterPreviewServer());
    source_ = k32feui::testing::RealPhoto("NikonD70.jpg");
    ASSERT_NE(source_, nullptr);
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    if (result_) buf32Free(result_);
    if (source_) buf32Free(source_);
    UiTest::TearDown();
  }
  INT_PTR Run(vmbuitest::DialogScript& script, void* options) {
    return script.Run([&] {
      return static_cast<INT_PTR>(k32FeDoAction("Custom Mapper", nullptr, FE_ACTION_PREVIEW, 0, options, 2, source_,
                                                nullptr, reinterpret_cast<void**>(&result_), nullptr));
    });
  }
  // Drags with the left button inside the editor from one pixel to another.
  static void Drag(wxDialog* dialog, wxPoint from, wxPoint to, bool shift = false) {
    wxWindow* editor = dialog->FindWindow(IDC_CE_EDITOR);
    ASSERT_NE(editor, nullptr);
    auto send = [&](wxEventType type, wxPoint at, bool down) {
      wxMouseEvent e(type);
      e.SetPosition(at);
      e.SetLeftDown(down);
      e.SetShiftDown(shift);
      e.SetEventObject(editor);
      editor->GetEventHandler()->ProcessEvent(e);
    };
    send(wxEVT_LEFT_DOWN, from, true);
    for (int k = 1; k <= 4; ++k) send(wxEVT_MOTION, from + (to - from) * k / 4, true);
    send(wxEVT_LEFT_UP, to, false);
  }
  HBUF32 source_ = nullptr;
  HBUF32 result_ = nullptr;
};

TEST_F(CustomEffectDialog, DraggedPointBendsTheCurveAndSavedFileReloads) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "bend.cef";
  CustomEffectOptions block{};
  block.nSize = 340;
  block.nPoints = 5;
  block.bShowPoints = 1;
  IdentityCurve(block.curve);
  block.points[0].x = -1;  // placed evenly on the curve
  int refreshesAfterDrag = 0;
  bool saved = false, reloaded = false;
  std::string inReadout;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* dialog) {
        // The preview button carries its tip; with one object the pick
        // button is hidden.
        EXPECT_FALSE(dialog->FindWindow(IDC_FE_PICK) && dialog->FindWindow(IDC_FE_PICK)->IsShown());
        ASSERT_NE(dialog->FindWindow(IDC_FE_PREVIEW), nullptr);
        EXPECT_EQ(dialog->FindWindow(IDC_FE_PREVIEW)->GetToolTipText(), "Preview the result");
        // The middle point (126, 126) up by a quarter of the editor.
        wxWindow* editor = dialog->FindWindow(IDC_CE_EDITOR);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetSize().x, editor->GetSize().y);
        const int n = editor->GetSize().x;
        const wxPoint middle((n - 1) * 126 / 255, (n - 1) - (n - 1) * 126 / 255);
        Drag(dialog, middle, middle - wxPoint(0, n / 4), /*shift=*/true);
        refreshesAfterDrag = hooks::CustomEffectRefreshes();
        vmbuitest::SaveScreenshot(dialog, "effect-custom-effect");
        saved = hooks::CustomEffectSave(file.string());
      })
      .Read(IDC_CE_IN, &inReadout)
      .Do([&](wxDialog*) {
        EXPECT_TRUE(hooks::CustomEffectMethod(IDM_CURVE_INVERT));  // turns the points off
        reloaded = hooks::CustomEffectLoad(file.string());
      })
      .Press(IDOK);
  EXPECT_EQ(Run(script, &block), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_GE(refreshesAfterDrag, 1);
  EXPECT_EQ(inReadout, "126");  // with Shift the point keeps its x
  EXPECT_TRUE(saved);
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(std::filesystem::file_size(file), CEF_FILE_SIZE);
  // The reloaded file, not the inverted curve, is what OK hands back.
  EXPECT_EQ(block.bShowPoints, 1);
  EXPECT_EQ(block.nPoints, 5);
  EXPECT_EQ(block.points[2].x, 126);
  EXPECT_GT(block.points[2].y, 160);
  EXPECT_EQ(block.curve[126], block.points[2].y);
  EXPECT_EQ(block.curve[0], 0);
  EXPECT_EQ(block.curve[255], 255);
  EXPECT_LT(block.curve[63], block.curve[126]);
  EXPECT_NE(result_, nullptr);
}

TEST_F(CustomEffectDialog, PointCountMethodsAndForeignFile) {
  vmbuitest::MessageBoxRecorder boxes;
  const std::filesystem::path foreign = std::filesystem::path(::testing::TempDir()) / "foreign.cef";
  {
    std::ofstream out(foreign, std::ios::binary);
    const std::string bytes(CEF_FILE_SIZE, '\x07');  // right size, wrong tag
    out.write(bytes.data(), std::streamsize(bytes.size()));
  }
  CustomEffectOptions block{};
  block.nSize = 340;
  block.nPoints = 5;
  IdentityCurve(block.curve);
  block.points[0].x = -1;
  bool foreignLoaded = true;
  vmbuitest::DialogScript script;
  script.Set(IDC_FE_EDIT1, "3")  // refused: 5..9
      .Set(IDC_FE_SLIDER1, "9")  // with points hidden this turns them on
      .Do([&](wxDialog* dialog) {
        vmbuitest::SaveScreenshot(dialog, "effect-custom-effect-9-points");
        foreignLoaded = hooks::CustomEffectLoad(foreign.string());
      })
      .Press(IDOK);
  EXPECT_EQ(Run(script, &block), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_FALSE(foreignLoaded);
  ASSERT_EQ(boxes.Texts().size(), 2u);
  EXPECT_NE(boxes.Texts()[0].find("The value must be from 5 to 9."), std::string::npos);
  EXPECT_NE(boxes.Texts()[1].find("is not a valid Custom Effect data file"), std::string::npos);
  EXPECT_EQ(block.bShowPoints, 1);
  EXPECT_EQ(block.nPoints, 9);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(block.curve[i], i) << i;  // a straight curve stays straight
  EXPECT_EQ(block.points[8].x, 255);

  // A method composes the shape with the curve and turns the points off.
  vmbuitest::DialogScript methods;
  methods.Do([](wxDialog*) { EXPECT_TRUE(hooks::CustomEffectMethod(IDM_CURVE_CIRCLE)); }).Press(IDOK);
  EXPECT_EQ(Run(methods, &block), 1);
  EXPECT_EQ(block.bShowPoints, 0);
  EXPECT_EQ(block.curve[0], 255);
  EXPECT_EQ(block.curve[255], 0);
}

TEST_F(CustomEffectDialog, CancelKeepsTheCallersBlock) {
  CustomEffectOptions block{};
  block.nSize = 340;
  block.nPoints = 5;
  IdentityCurve(block.curve);
  block.points[0].x = -1;
  vmbuitest::DialogScript script;
  script.Do([](wxDialog*) { hooks::CustomEffectMethod(IDM_CURVE_INVERT); }).Press(IDCANCEL);
  EXPECT_EQ(Run(script, &block), 0);
  EXPECT_EQ(block.curve[0], 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), FE_ERR_CANCELLED);
}

}  // namespace
