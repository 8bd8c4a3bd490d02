// The Stylebox sample dialog: the name of a sample that the host is about
// to add or update, shown beside its thumbnail, handed back to the host
// with a copy of the thumbnail and the host's own data.

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/textctrl.h>

#include "EffectControls.h"
#include "EffectCore.h"
#include "EffectDialogs.h"
#include "k32Comm/MessageBox.h"
#include "kpibase/ThumbPick.h"
#include "platform/uiframe/Dialog.h"
#include "res/k32FeUIRes.h"

namespace {

constexpr UINT kAddTemplate = res::k32FeUIRes::dialog::AddDialog;
constexpr int kAddThumbnail = res::k32FeUIRes::AddDialog::Thumbnail, kAddName = res::k32FeUIRes::AddDialog::Name,
              kAddHelp = res::k32FeUIRes::AddDialog::Help;
constexpr UINT kTextAddCaption = res::k32FeUIRes::text::AddCaption, kTextUpdateCaption = res::k32FeUIRes::text::UpdateCaption, kTextRampCaption = res::k32FeUIRes::text::RampCaption, kTextNoName = res::k32FeUIRes::text::NoName;

// Blanks at both ends go.
std::string Trimmed(const std::string& text) {
  // All-blank text has no first character to keep and gives an empty string. Otherwise both
  // indexes are inclusive, hence the + 1: two blanks, "ab" and a blank give a = 2 and b = 3, so
  // two characters from index 2.
  const size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

// Returns the host's answer, or 0 when the record has no host or no callback. OnInitDialog takes
// that 0 as a refusal, so without a callback the dialog closes itself.
int AskHost(const ADDDLGPARAM& record, int code, INT_PTR a, INT_PTR b, void* data) {
  if (!record.pHost || !record.pHost->pProcessCBFct) return 0;
  return record.pHost->pProcessCBFct(code, a, b, data);
}

// Keeps the record by reference, so the caller's record must outlive the dialog. Mode 1 is an
// update and 2 a palette ramp sample; other values get the add caption.
class CAddDialog : public CDialog {
 public:
  CAddDialog(ADDDLGPARAM& record, int mode, wxWindow* parent)
      : CDialog(kAddTemplate, parent, k32feui::EffectResources()), m_record(record), m_mode(mode) {}

  BOOL OnInitDialog() override {
    const UINT caption = m_mode == 1 ? kTextUpdateCaption : m_mode == 2 ? kTextRampCaption : kTextAddCaption;
    SetTitle(wxString::FromUTF8(k32feui::EffectString(
        caption, m_mode == 1 ? "Update Stylebox" : m_mode == 2 ? "Add Palette Ramp Sample" : "Add to Stylebox")));
    if (auto* pic = dynamic_cast<CPicControl*>(FindWindow(kAddThumbnail)))
      pic->SetPicture(static_cast<HBUF32>(m_record.pThumbnail));
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kAddName));
    if (edit) {
      edit->SetMaxLength(STYLEBOX_NAME_MAX);
      std::string name = m_record.pszName ? m_record.pszName : "";
      if (name.size() > STYLEBOX_NAME_MAX) name.resize(STYLEBOX_NAME_MAX);
      edit->ChangeValue(wxString::FromUTF8(name));
    }
    // The host may adjust the dialog; a refusal cancels it.
    if (!AskHost(m_record, ADDDLG_CB_START, reinterpret_cast<INT_PTR>(GetSafeHwnd()), kAddName, m_record.hostData)) {
      // EndDialog waits until this handler has returned and the dialog's event loop can act on it.
      // The help bindings below are not made in this case.
      CallAfter([this] { EndDialog(IDCANCEL); });
      return FALSE;
    }
    if (edit) {
      edit->SelectAll();
      edit->SetFocus();
    }
    const int topic = m_mode == 2 ? 2342 : 2341;
    OnControl(kAddHelp, BN_CLICKED, [topic] { k32feui::ShowEffectHelp(topic); });
    // Other keys must be skipped, or typing, Enter and Escape would not get past this hook.
    Bind(wxEVT_CHAR_HOOK, [topic](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1) k32feui::ShowEffectHelp(topic);
      else e.Skip();
    });
    return TRUE;
  }

  void OnOK() override {
    auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kAddName));
    const std::string name = Trimmed(edit ? edit->GetValue().ToStdString() : std::string());
    // A name of blanks only counts as empty. The method then returns without EndDialog, so the
    // dialog stays open for another try.
    if (name.empty()) {
      const std::string text = k32feui::EffectString(kTextNoName, "Enter a name for the thumbnail.");
      const std::string caption = GetTitle().ToStdString().substr(0, 150);
      SHOWMBPARAM box{GetSafeHwnd(), caption.c_str(), 0, text.c_str(), 1, 1, 2361, 2361, 100, 0, nullptr};
      c32ShowMb(&box);
      if (edit) edit->SetFocus();
      return;
    }
    STYLEBOXSAMPLE sample{};
    auto* pic = dynamic_cast<CPicControl*>(FindWindow(kAddThumbnail));
    HBUF32 copy = nullptr;
    // The sample gets its own duplicate of the picture, and nothing in this method frees it: it
    // goes to the host with the callback. Without a picture pThumbnail stays null.
    if (pic && pic->Display()) buf32DupBuf(pic->Display(), &copy);
    sample.pThumbnail = copy;
    sample.hPalette = m_record.hPalette;
    // The stored field keeps its size: a longer name is cut.
    const size_t n = std::min(name.size(), static_cast<size_t>(STYLEBOX_NAME_MAX));
    std::memcpy(sample.szName, name.data(), n);
    // The host was given this same buffer with ADDDLG_CB_START, so what it wrote there comes back
    // with the sample.
    std::memcpy(sample.hostData, m_record.hostData, sizeof sample.hostData);
    AskHost(m_record, ADDDLG_CB_SAMPLE, 0, 0, &sample);
    EndDialog(IDOK);
  }

 private:
  ADDDLGPARAM& m_record;
  int m_mode;
};

}  // namespace

// Returns 0 for a null record, the host's answer for mode 0, and otherwise 1 after OK or 2 after
// any other ending, missing resources included. Modes 3 and 4 are folded into 0 and 1, so mode 4
// opens the update dialog.
extern "C" int k32ShowAddDlg(ADDDLGPARAM* record, HWND parent, int mode) {
  if (!record) return 0;
  ADDDLGPARAM copy = *record;
  if (mode == 3) mode = 0;
  if (mode == 4) mode = 1;
  k32feui::SetStyleboxMode(mode);
  k32feui::SetOptionsOnly(mode == 1);
  // The host gets the caller's own record here, not the copy. No reset is needed before returning,
  // because mode 0 has just given both settings the values restored below.
  if (mode == 0) return AskHost(copy, ADDDLG_CB_NO_DIALOG, 0, reinterpret_cast<INT_PTR>(parent), record);
  int result = 0;
  if (k32feui::EffectResources()) {
    CAddDialog dialog(copy, mode, k32feui::OwnerWindow(parent));
    result = static_cast<int>(dialog.DoModal());
  }
  k32feui::SetStyleboxMode(0);
  k32feui::SetOptionsOnly(false);
  return result == IDOK ? 1 : 2;
}
