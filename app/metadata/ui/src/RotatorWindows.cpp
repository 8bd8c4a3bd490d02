/*
 * Supplies the message boxes and the read-only question that come up while pictures are rotated.
 * CRotatorWndPrompts fills a resource text with the path and shows it above its owner window. For
 * a read-only file it runs CReadOnlyQuestionDlg, whose buttons close it with the answer codes that
 * are handed back unchanged.
 */
#include "metadataui/RotatorWindows.h"

#include <cstdio>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "appcore/MessageBoxes.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Application.h"
#include "res/Vmb_Res.h"

using namespace metadata;

namespace {

namespace rid = res::Vmb_Res;
constexpr int kQuestionText = rid::RotateQuestionDialog::Question;

// A null window, or one that is no MessageTarget, gives a null owner.
HWND OwnerOf(wxWindow* w) {
  auto* target = dynamic_cast<platform::ui::MessageTarget*>(w);
  return target ? target->GetSafeHwnd() : nullptr;
}

// Text `id` filled with the path where it takes one.
std::string FormatText(UINT id, const std::string& path) {
  const std::string format = platform::LoadResourceString(AfxGetResourceHandle(), id);
  if (format.find("%s") == std::string::npos) return format;
  // The first call only measures, the second writes. "%s: no" with "/a.jpg" needs 10 characters,
  // and size() + 1 leaves room for the terminator. The text may hold one %s and no other
  // conversion, because only the path is passed.
  const int n = std::snprintf(nullptr, 0, format.c_str(), path.c_str());
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format.c_str(), path.c_str());
  return out;
}

}  // namespace

CReadOnlyQuestionDlg::CReadOnlyQuestionDlg(wxWindow* parent, std::string text)
    : CDialog(rid::dialog::RotateQuestionDialog, parent), m_text(std::move(text)) {
  OnControl(rid::RotateQuestionDialog::Yes, BN_CLICKED, [this] { EndDialog(kAnswerYes); });
  OnControl(rid::RotateQuestionDialog::YesToAll, BN_CLICKED, [this] { EndDialog(kAnswerYesToAll); });
  OnControl(rid::RotateQuestionDialog::No, BN_CLICKED, [this] { EndDialog(kAnswerNo); });
}

BOOL CReadOnlyQuestionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetTitle(wxString::FromUTF8(platform::ui::GetApplicationName()));
  SetDlgItemText(kQuestionText, m_text.c_str());
  // Long paths wrap instead of running off the dialog.
  if (auto* text = dynamic_cast<wxStaticText*>(GetDlgItem(kQuestionText))) {
    // The minimum size is cleared first, so the label can take the size of the wrapped text.
    text->SetMinSize(wxSize(-1, -1));
    text->Wrap(FromDIP(360));
  }
  // This has to follow Wrap, since it fits the dialog to the label's new height.
  GetSizer()->SetSizeHints(this);
  Layout();
  return TRUE;
}

int CRotatorWndPrompts::Message(UINT id, const std::string& path, UINT style) {
  return appcore::ShowMessageBoxText(OwnerOf(m_owner), style, FormatText(id, path).c_str());
}

void CRotatorWndPrompts::ReportLibraryError(UINT id, const std::string& path) {
  // The text, followed by the reason the library recorded, if any.
  if (id == 0) {
    appcore::ReportDllError(OwnerOf(m_owner), nullptr, appcore::kMbNumber1, appcore::kMbNumber2, 0);
    return;
  }
  appcore::ShowMessageBoxEx(OwnerOf(m_owner), FormatText(id, path).c_str(), MB_OK | MB_ICONEXCLAMATION,
                            appcore::kMbNumber1, appcore::kMbNumber2, 0, TRUE);
}

int CRotatorWndPrompts::AskReadOnly(const std::string& path) {
  CReadOnlyQuestionDlg dlg(m_owner, FormatText(kMsgReadOnlyQuestion, path));
  return static_cast<int>(dlg.DoModal());
}
