/*
 * Runs the modal cleaning dialog on a reduced copy of the page. The constructor averages the
 * picture down once; after that each change of the strength slider or the show-original box goes
 * through ShowResult, which cleans a fresh copy with the real CleanBackground and hands it to the
 * preview. The dialog works on its own copies of the settings, and RunCleanDialog passes them back
 * to the caller only after OK.
 */
#include "CleanDialog.h"

#include <algorithm>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>

#include "platform/ui/Messages.h"
#include "platform/uiframe/Dialog.h"
#include "plugview/PluginPreview.h"
#include "res/cleanBKN.h"

namespace {

namespace ids = res::cleanBKN::CleanDialog;
// The choices of ids::KeepAs, in the order of the result kinds.
constexpr int kKeepKinds = 3;
// The preview cleans a copy no larger than this on its long side.
constexpr int kPreviewSide = 640;

class CCleanDialog : public CDialog {
 public:
  CCleanDialog(HINSTANCE resources, HWND owner, const uint8_t* pixels, int width, int height, int channels,
               CLEANBKNOPTION& option, const CLEANKEEP& keep)
      : CDialog(res::cleanBKN::dialog::CleanDialog, platform::ui::GetHandleWindow(owner), resources),
        m_channels(channels),
        m_work(option),
        m_keep(keep) {
    // A reduced copy, by averaging, for a quick preview.
    const int step = std::max(1, (std::max(width, height) + kPreviewSide - 1) / kPreviewSide);
    // The step is rounded up to keep the long side within kPreviewSide: 2000 pixels give (2000 +
    // 639) / 640 = 4, so 500 remain.
    m_width = std::max(1, width / step);
    m_height = std::max(1, height / step);
    m_small.resize(size_t(m_width) * size_t(m_height) * size_t(channels));
    for (int y = 0; y < m_height; ++y)
      for (int x = 0; x < m_width; ++x)
        for (int c = 0; c < channels; ++c) {
          int sum = 0;
          for (int dy = 0; dy < step; ++dy)
            for (int dx = 0; dx < step; ++dx)
              sum += pixels[((size_t(y) * step + size_t(dy)) * size_t(width) + size_t(x) * step + size_t(dx)) *
                                size_t(channels) + size_t(c)];
          m_small[(size_t(y) * size_t(m_width) + size_t(x)) * size_t(channels) + size_t(c)] =
              uint8_t(sum / (step * step));
        }
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    CentreOnParent();
    // Null when the template lacks the control; ShowResult then does nothing, while the other
    // controls still work.
    m_preview = CPluginPreview::ReplaceControl(this, ids::Preview);
    if (auto* slider = dynamic_cast<wxSlider*>(FindWindow(ids::StrengthSlider))) {
      slider->SetRange(0, 100);
      slider->SetValue(m_work.nStrength);
      slider->Bind(wxEVT_SLIDER, [this, slider](wxCommandEvent&) {
        m_work.nStrength = slider->GetValue();
        ShowResult();
      });
    }
    if (auto* original = dynamic_cast<wxCheckBox*>(FindWindow(ids::ShowOriginal)))
      original->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowResult(); });
    if (auto* keepAs = dynamic_cast<wxChoice*>(FindWindow(ids::KeepAs)))
      keepAs->SetSelection(std::clamp(m_keep.kind, 0, kKeepKinds - 1));
    if (auto* mail = dynamic_cast<wxCheckBox*>(FindWindow(ids::SendByMail))) {
      mail->SetValue(m_keep.mailAvailable && m_keep.sendByMail);
      mail->Enable(m_keep.mailAvailable);
    }
    // No handler has run yet, so the first picture is drawn here, once the controls hold their
    // starting values.
    ShowResult();
    return TRUE;
  }

  void OnOK() override {
    if (auto* keepAs = dynamic_cast<wxChoice*>(FindWindow(ids::KeepAs)))
      m_keep.kind = std::clamp(keepAs->GetSelection(), 0, kKeepKinds - 1);
    auto* mail = dynamic_cast<wxCheckBox*>(FindWindow(ids::SendByMail));
    m_keep.sendByMail = m_keep.mailAvailable && mail && mail->GetValue() ? 1 : 0;
    // The controls are read before the base class ends the dialog. Strength needs no reading here,
    // since the slider's handler already stored it.
    CDialog::OnOK();
  }

  // The settings as the user left them.
  const auto& Result() const { return m_work; }
  const CLEANKEEP& Keep() const { return m_keep; }

 private:
  void ShowResult() {
    if (!m_preview) return;
    // CleanBackground works in place, so each call starts from a new copy; otherwise every slider
    // move would clean the previous result again.
    std::vector<uint8_t> shown = m_small;
    auto* original = dynamic_cast<wxCheckBox*>(FindWindow(ids::ShowOriginal));
    // The area size is a percentage of the short side, so the reduced copy is divided much like
    // the full page, except where the 8-pixel minimum applies.
    if (!original || !original->GetValue()) CleanBackground(m_work, shown.data(), m_width, m_height, m_channels);
    m_preview->SetPicture(shown.data(), m_width, m_height, m_channels);
  }

  std::vector<uint8_t> m_small;
  int m_width = 0, m_height = 0, m_channels;
  CLEANBKNOPTION m_work;
  CLEANKEEP m_keep;
  CPluginPreview* m_preview = nullptr;
};

}  // namespace

bool RunCleanDialog(HINSTANCE resources, HWND owner, const uint8_t* pixels, int width, int height, int channels,
                    CLEANBKNOPTION& option, CLEANKEEP& keep) {
  // Checked before the dialog is built, because its constructor already reads the pixels.
  if (!pixels || width <= 0 || height <= 0 || (channels != 1 && channels != 3)) return false;
  CCleanDialog dialog(resources, owner, pixels, width, height, channels, option, keep);
  if (dialog.DoModal() != IDOK) return false;
  option = dialog.Result();
  keep = dialog.Keep();
  return true;
}
