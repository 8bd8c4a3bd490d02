/*
 * Asks the user a Yes/No or Yes/No/Cancel question and remembers the answer. CQuestionBox holds
 * the settings and the last answer; Ask builds the text and, while m_nAsk is set, runs a modal
 * CQuestionDlg that writes the check box state and the chosen id straight back into the box. Init
 * must come before the first Ask, since it sets the buttons, icon and owner that the dialog reads.
 */
#include "filesui/QuestionBox.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

#include "appcore/AppResources.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenFit.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

namespace {

constexpr int kQuestionText = res::Vmb_Res::QuestionDialog::Text;
constexpr int kQuestionAskCheck = res::Vmb_Res::QuestionDialog::AskCheck;
constexpr int kQuestionFirstIcon = res::Vmb_Res::QuestionDialog::FirstIcon;
constexpr UINT kFirstIconId = 32512;  // application, hand, question, exclamation, asterisk
constexpr UINT kIdsYes = res::Vmb_Res::text::Yes;
constexpr UINT kIdsNo = res::Vmb_Res::text::No;
constexpr UINT kIdsCancel = res::Vmb_Res::text::Cancel;

// Replaces %s and %d in order; %% gives one %.
std::string FormatArgs(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // A % at the very end, or before any other letter, is copied as it stands. "%d of %s, 100%%"
    // with "3" and "x" gives "3 of x, 100%".
    if (format[i] == '%' && i + 1 < format.size()) {
      const char k = format[i + 1];
      if (k == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (k == 's' || k == 'd') {
        // A placeholder without an argument left becomes nothing; surplus arguments are ignored.
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

class CQuestionDlg : public CDialog {
 public:
  CQuestionDlg(CQuestionBox& box) : CDialog(kQuestionDialog, box.m_pOwner), m_box(box) {
    // Stored on each click, so the choice outlives the dialog and the next Ask sees it.
    OnControl(kQuestionAskCheck, BN_CLICKED, [this] { m_box.m_nAsk = IsDlgButtonChecked(kQuestionAskCheck) ? 1 : 0; });
    OnControl(IDYES, BN_CLICKED, [this] { Answer(IDYES); });
    OnControl(IDNO, BN_CLICKED, [this] { Answer(IDNO); });
    OnControl(IDCANCEL, BN_CLICKED, [this] { OnCancel(); });
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTitle(platform::ui::GetApplicationName());
    SetDlgItemText(kQuestionText, m_box.m_strText.c_str());
    // The text keeps the width its template gives it and takes the lines it
    // needs: a question that names a long path shows it whole.
    if (auto* text = dynamic_cast<wxStaticText*>(GetDlgItem(kQuestionText))) {
      const int width = std::max(text->GetMinSize().x, FromDIP(340));
      // SetLabelText shows an & in a path literally instead of taking it as a mnemonic.
      text->SetLabelText(platform::ui::WrapText(text, wxString::FromUTF8(m_box.m_strText), width));
      text->SetMinSize(wxSize(width, -1));
      // Drops the cached size, so that Fit below measures the wrapped text.
      text->InvalidateBestSize();
    }
    CheckDlgButton(kQuestionAskCheck, m_box.m_nAsk ? BST_CHECKED : BST_UNCHECKED);
    static const wxArtID art[] = {wxART_INFORMATION, wxART_ERROR, wxART_QUESTION, wxART_WARNING, wxART_INFORMATION};
    for (int i = 0; i < 5; ++i) {
      auto* icon = dynamic_cast<wxStaticBitmap*>(GetDlgItem(kQuestionFirstIcon + i));
      if (!icon) continue;
      // Icon 32514 gives i = 2, the question mark; an id outside 32512 to 32516 hides all five.
      const bool shown = m_box.m_nIcon == kFirstIconId + static_cast<UINT>(i);
      if (shown) icon->SetBitmap(wxArtProvider::GetBitmap(art[i], wxART_MESSAGE_BOX));
      icon->Show(shown);
    }
    // The button row, centred at the bottom.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    AddButton(row, IDYES, kIdsYes, "&Yes");
    AddButton(row, IDNO, kIdsNo, "&No");
    if (m_box.m_nButtons == kQuestionYesNoCancel) AddButton(row, IDCANCEL, kIdsCancel, "Cancel");
    if (wxSizer* top = GetSizer()) {
      top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, ConvertDialogToPixels(wxSize(0, 6)).y);
      // Fitted last, once the text is wrapped and the buttons are in the row.
      top->Fit(this);
    }
    if (m_box.m_nButtons == kQuestionYesNo) EnableCloseButton(false);
    Raise();
    return FALSE;  // the default button has the focus
  }

  // With Yes and No only, a cancel is ignored and the dialog stays open.
  void OnCancel() override {
    if (m_box.m_nButtons == kQuestionYesNoCancel) Answer(IDCANCEL);
  }

 private:
  void AddButton(wxBoxSizer* row, int id, UINT textId, const char* fallback) {
    std::string label = appcore::LoadAppString(textId);
    if (label.empty()) label = fallback;
    const wxSize size = ConvertDialogToPixels(wxSize(50, 14));
    auto* button = new wxButton(this, id, wxString::FromUTF8(label), wxDefaultPosition, size);
    if (!row->IsEmpty()) row->AddSpacer(ConvertDialogToPixels(wxSize(3, 0)).x);
    row->Add(button);
    if (id == m_box.m_nDefault) {
      button->SetDefault();
      button->SetFocus();
    }
  }
  // Ends the dialog with the same id it stores, which ShowDialog then gets from DoModal.
  void Answer(int id) {
    m_box.m_nAnswer = id;
    EndDialog(id);
  }

  CQuestionBox& m_box;
};

}  // namespace

void CQuestionBox::Init(int buttonSet, int defaultAnswer, UINT icon, wxWindow* owner) {
  m_nButtons = buttonSet;
  m_nDefault = defaultAnswer;
  m_nIcon = icon;
  m_pOwner = owner;
  m_nAnswer = 0;
  m_nAsk = 1;
}

// Returns 0 if the text can't be loaded. With m_nAsk at 0, no dialog opens and the last answer is
// returned.
int CQuestionBox::Ask(UINT textId, std::initializer_list<std::string_view> args) {
  const std::string format = appcore::LoadAppString(textId);
  if (format.empty()) return 0;
  m_strText = FormatArgs(format, args);
  if (!m_nAsk) return m_nAnswer;
  return ShowDialog();
}

int CQuestionBox::ShowDialog() {
  CQuestionDlg dlg(*this);
  const INT_PTR result = dlg.DoModal();
  // Any other result leaves the earlier answer in place.
  if (result == IDYES || result == IDNO || result == IDCANCEL) m_nAnswer = static_cast<int>(result);
  return m_nAnswer;
}

// The returned function keeps the bare pointer, so the box must outlive it. A null box gives a
// default-constructed DeleteQuestion.
files::DeleteQuestion AsDeleteQuestion(CQuestionBox* box) {
  if (!box) return {};
  return [box](UINT textId, const std::string& path) { return box->Ask(textId, {path}); };
}
