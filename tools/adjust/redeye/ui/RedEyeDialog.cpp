/*
 * Runs a modal dialog in which the user marks eyes on a picture and sets the strength of the
 * correction. The dialog works on its own copies of the pixels and the option; each change edits
 * the option copy and then recomputes the preview from the untouched pixels. The caller's option
 * is overwritten only after OK.
 */
#include "RedEyeDialog.h"

#include <vector>

#include <wx/dc.h>
#include <wx/slider.h>

#include "platform/ui/Messages.h"
#include "platform/uiframe/Dialog.h"
#include "plugview/PluginPreview.h"
#include "res/redeye.h"

namespace {

namespace ids = res::redeye::RedEyeDialog;

class CRedEyeDialog : public CDialog {
 public:
  CRedEyeDialog(HINSTANCE resources, HWND owner, const uint8_t* rgb, int width, int height, REDEYEOPTION& option)
      : CDialog(res::redeye::dialog::RedEyeDialog, platform::ui::GetHandleWindow(owner), resources),
        m_source(rgb, rgb + size_t(width) * size_t(height) * 3),
        m_width(width),
        m_height(height),
        m_work(option) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CentreOnParent();
    m_preview = CPluginPreview::ReplaceControl(this, ids::Preview);
    if (m_preview) {
      m_preview->onMark = [this](int x0, int y0, int x1, int y1) { Mark(x0, y0, x1, y1); };
      m_preview->overlay = [this](wxDC& dc) { DrawMarks(dc); };
    }
    if (auto* slider = dynamic_cast<wxSlider*>(FindWindow(ids::StrengthSlider))) {
      slider->SetRange(0, 100);
      slider->SetValue(m_work.nStrength);
      slider->Bind(wxEVT_SLIDER, [this, slider](wxCommandEvent&) {
        m_work.nStrength = slider->GetValue();
        ShowResult();
      });
    }
    if (wxWindow* clear = FindWindow(ids::ClearMarks))
      clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_work.nEyes = 0;
        ShowResult();
      });
    ShowResult();
    return TRUE;
  }

  // The settings as the user left them.
  const auto& Result() const { return m_work; }

 private:
  void Mark(int x0, int y0, int x1, int y1) {
    // Equal start and end points mean a click, for which a box is searched around the pixel; any
    // other mark is taken as the box itself.
    const REDEYERECT box = x0 == x1 && y0 == y1 ? EyeBoxAround(m_work, m_source.data(), m_width, m_height, x0, y0)
                                                : REDEYERECT{x0, y0, x1, y1};
    if (m_work.nEyes >= REDEYE_MAX_EYES) {
      // Drops the oldest box by moving the others down one place, which frees the last slot for
      // the new one.
      for (int i = 1; i < REDEYE_MAX_EYES; ++i) m_work.eye[i - 1] = m_work.eye[i];
      m_work.nEyes = REDEYE_MAX_EYES - 1;
    }
    m_work.eye[m_work.nEyes++] = box;
    ClampRedEyeOption(m_work, m_width, m_height);
    ShowResult();
  }

  void ShowResult() {
    if (!m_preview) return;
    // Starts from the original pixels each time, so corrections do not pile up and cleared marks
    // disappear from the preview.
    std::vector<uint8_t> shown = m_source;
    FixRedEyes(m_work, shown.data(), m_width, m_height);
    m_preview->SetPicture(shown.data(), m_width, m_height, 3);
  }

  void DrawMarks(wxDC& dc) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(255, 255, 0), 1));
    // The second bound keeps the loop inside the eye array, since the count starts as whatever the
    // caller's option held.
    for (int i = 0; i < m_work.nEyes && i < REDEYE_MAX_EYES; ++i) {
      const REDEYERECT& r = m_work.eye[i];
      dc.DrawRectangle(wxRect(m_preview->ToWindow(r.left, r.top), m_preview->ToWindow(r.right, r.bottom)));
    }
  }

  std::vector<uint8_t> m_source;
  int m_width, m_height;
  REDEYEOPTION m_work;
  CPluginPreview* m_preview = nullptr;
};

}  // namespace

bool RunRedEyeDialog(HINSTANCE resources, HWND owner, const uint8_t* rgb, int width, int height,
                        REDEYEOPTION& option) {
  // Must come before the dialog is built, because its constructor copies width * height * 3 bytes
  // from rgb.
  if (!rgb || width <= 0 || height <= 0) return false;
  CRedEyeDialog dialog(resources, owner, rgb, width, height, option);
  if (dialog.DoModal() != IDOK) return false;
  option = dialog.Result();
  return true;
}
