// Screenshots show what the window painted, and a grab that shows nothing
// but one colour fails instead of leaving a blank picture behind. The kit's
// set-up leaves the recorder of the toolkit's complaints in place.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace {

class Screenshot : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    vmbuitest::UiTest::SetUp();
    ::setenv("VMB_SCREENSHOT_DIR", (vmbtest::TempDir() / "shots").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VMB_SCREENSHOT_DIR");
    vmbuitest::UiTest::TearDown();
  }
};

// Left half red, right half blue, painted only when the window is exposed.
class HalvesPanel : public wxPanel {
 public:
  explicit HalvesPanel(wxWindow* parent) : wxPanel(parent) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      const wxSize size = GetClientSize();
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(*wxRED_BRUSH);
      dc.DrawRectangle(0, 0, size.x / 2, size.y);
      dc.SetBrush(*wxBLUE_BRUSH);
      dc.DrawRectangle(size.x / 2, 0, size.x - size.x / 2, size.y);
    });
  }
};

}  // namespace

TEST_F(Screenshot, ShowsWhatTheWindowPainted) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "halves", wxDefaultPosition, wxSize(200, 120));
  auto* panel = new HalvesPanel(frame);
  // Not shown yet: the grab shows it and waits for its paint.
  const auto path = vmbuitest::SaveScreenshot(panel, "halves");
  ASSERT_FALSE(path.empty());
  wxImage image;
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG));
  ASSERT_EQ(image.GetSize(), panel->GetClientSize());
  const int y = image.GetHeight() / 2;
  EXPECT_EQ(wxColour(image.GetRed(2, y), image.GetGreen(2, y), image.GetBlue(2, y)), *wxRED);
  const int x = image.GetWidth() - 3;
  EXPECT_EQ(wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)), *wxBLUE);
}

TEST_F(Screenshot, AGrabOfOneColourFailsAndLeavesNoPicture) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "plain", wxDefaultPosition, wxSize(160, 100));
  auto* panel = new wxPanel(frame);
  panel->SetBackgroundColour(*wxGREEN);
  // An older picture of the same name goes too: it is not of this window.
  const auto old = vmbtest::TempDir() / "shots" / "plain.png";
  vmbtest::WriteFile(old, "old picture");
  std::filesystem::path path = old;
  // A panel that paints its background only stays of one colour: no need to
  // wait the busy-machine limit for a paint that never comes.
  EXPECT_NONFATAL_FAILURE(path = vmbuitest::SaveScreenshot(panel, "plain", std::chrono::seconds(5)), "single colour");
  EXPECT_TRUE(path.empty());
  EXPECT_FALSE(std::filesystem::exists(old));
}

// The kit's set-up sends the toolkit's log to the error stream; a debug
// message of wxWidgets' own code still fails the case it comes in.
TEST_F(Screenshot, AToolkitDebugMessageStillFailsACaseOfTheKit) {
  auto* hidden = new wxFrame(nullptr, wxID_ANY, "hidden");
  EXPECT_NONFATAL_FAILURE(hidden->ScreenToClient(wxPoint(10, 10)), "ScreenToClient cannot work");
  hidden->Destroy();
}
