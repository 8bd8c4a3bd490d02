/*
 * Shows a transfer's progress in a modeless window while the caller does the work. Start shows the
 * window and disables the parent; Finish, or the destructor, undoes both. SetPos, Step and SetText
 * handle waiting messages through Pump and return true once the user has cancelled, so the caller
 * must call them regularly and stop on true.
 */
#include "cardwizui/TransferProgressDlg.h"

#include <wx/gauge.h>

#include <algorithm>

#include "cardwiz/CardwizTexts.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Application.h"
#include "res/Cardwiz_Res.h"

namespace {
constexpr UINT kTemplate = res::Cardwiz_Res::dialog::TransferProgressDialog;
constexpr int kTextLine = res::Cardwiz_Res::TransferProgressDialog::TextLine;
constexpr int kBar = res::Cardwiz_Res::TransferProgressDialog::Bar;
constexpr UINT kCancelButton = res::Cardwiz_Res::TransferProgressDialog::CancelButton;
}  // namespace

CTransferProgressDlg::CTransferProgressDlg(wxWindow* parent, UINT captionId)
    : CDialog(kTemplate, parent, cardwiz::ResourceInstance()), m_parent(parent), m_captionId(captionId) {
  OnCommand(kCancelButton, [this] { m_cancelled = true; });
}

CTransferProgressDlg::~CTransferProgressDlg() {
  if (m_started) Finish();
}

bool CTransferProgressDlg::Start(HWND parent, int total, int first) {
  if (wxWindow* w = parent ? platform::ui::GetHandleWindow(parent) : nullptr) m_parent = w;
  m_total = std::max(total, 0);
  m_cancelled = false;
  // A transfer of several folders starts the same window once per folder.
  if (!m_made) {
    if (!Create(kTemplate, m_parent)) return false;
    m_made = true;
  } else {
    // OnInitDialog runs just once, so the bar is reset here for the later starts.
    if (m_bar) {
      m_bar->SetRange(std::max(m_total, 1));
      m_bar->SetValue(0);
    }
    SetDlgItemText(kTextLine, "");
    Show();
  }
  m_started = true;
  Fit();
  CentreOnParent();
  if (m_parent) {
    m_parent->Refresh();
    // Pump lets messages through during the work; a disabled parent cannot start anything else
    // meanwhile.
    m_parent->Disable();
  }
  // A cancel noticed here returns false with m_started already set, so Finish still has to enable
  // the parent again.
  if (SetPos(first)) return false;
  Refresh();
  Update();
  return true;
}

void CTransferProgressDlg::Finish() {
  if (!m_started) return;
  m_started = false;
  if (m_parent) m_parent->Enable();
  Hide();
}

BOOL CTransferProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_captionId) {
    const std::string caption = cardwiz::LoadText(m_captionId);
    if (!caption.empty()) SetTitle(wxString::FromUTF8(caption));
  }
  m_bar = dynamic_cast<wxGauge*>(GetDlgItem(kBar));
  if (m_bar) {
    // An empty range shows an empty bar.
    m_bar->SetRange(std::max(m_total, 1));
    m_bar->SetValue(0);
  }
  return TRUE;
}

bool CTransferProgressDlg::SetPos(int position) {
  if (m_bar) m_bar->SetValue(std::clamp(position, 0, m_total));
  return Pump();
}

bool CTransferProgressDlg::Step(int steps) {
  // Held within the range: at 9 of 10, three steps give 12, which becomes 10.
  if (m_bar) m_bar->SetValue(std::clamp(m_bar->GetValue() + steps, 0, std::max(m_total, 1)));
  return Pump();
}

bool CTransferProgressDlg::SetText(const std::string& text) {
  if (m_started) SetDlgItemText(kTextLine, text.c_str());
  return Pump();
}

bool CTransferProgressDlg::Pump() {
  // The cancel button's handler runs inside PumpMessages, so the flag is read again afterwards.
  // Once it is set, no more messages are handled here.
  if (!m_cancelled) platform::ui::PumpMessages();
  return m_cancelled;
}
