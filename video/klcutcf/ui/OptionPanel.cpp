#include "OptionPanel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "CutDialog.h"
#include "EditEx.h"
#include "PageDlgBase.h"
#include "SpinButtonEx.h"
#include "StaticEx.h"
#include "PreviewWnd.h"
#include "Skin.h"
#include "TrimTexts.h"
#include "klcutcf/CutDocument.h"
#include "platform/ui/MessageBox.h"

namespace klcutcf::ui {

namespace {

// The edit page: the page base with a white box behind the step field and
// its arrows, one pixel larger on every side (the arrows counted at most as
// wide as their face).
class CEditPage : public CuPageDlgBase {
 public:
  CEditPage(wxWindow* parent) : CuPageDlgBase(kIdEditPage, "Edit Page", parent, kPanelTile) {}
  void SetStepControls(wxWindow* field, wxWindow* spin) {
    m_field = field;
    m_spin = spin;
  }

 private:
  void PaintOver(wxDC& dc) override {
    if (!m_field || !m_spin) return;
    const wxRect field = m_field->GetRect();
    wxRect spin = m_spin->GetRect();
    const wxBitmap face = SkinBitmap(CuSpinButtonEx::kFaceVertical);
    if (face.IsOk()) spin.width = std::min(spin.width, face.GetWidth());
    const wxRect box(field.GetTopLeft(), spin.GetBottomRight());
    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(wxRect(box).Inflate(1));
  }
  wxWindow* m_field = nullptr;
  wxWindow* m_spin = nullptr;
};

// A drawn text of the page at the size of its caption.
CuStaticEx* PageText(wxWindow* page, const wxString& text) {
  const wxSize size = page->GetTextExtent(text);
  auto* label = new CuStaticEx(page, wxID_ANY, wxString::Format("0;0;%d;%d;0;0;", size.x + 2, size.y + 2));
  label->InitStatic(0, false, wxColour(), false);
  label->SetForegroundColour(*wxWHITE);
  label->SetCaption(text);
  return label;
}

}  // namespace

CuOptionPanel::CuOptionPanel(CCutDialog& dialog, const wxRect& rect)
    : wxPanel(&dialog, kIdOptionPanel, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_dialog(dialog) {
  SetBackgroundColour(wxColour(56, 60, 72));
  UsePanelSkin(this);
  // The edit page lies on the panel tile; its colour shows when the tile is missing.
  auto* page = new CEditPage(this);
  m_page = page;
  const wxRect pageRect(5, 5, rect.width - 10, rect.height - 10);
  m_page->CreatePage(&pageRect);
  m_page->SetBackgroundColour(GetBackgroundColour());
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* marks = new wxBoxSizer(wxHORIZONTAL);
  m_markIn = new wxButton(m_page, kIdMarkInButton, TrimText(13));
  m_dialog.SetTip(m_markIn, TrimText(21));
  m_markOut = new wxButton(m_page, kIdMarkOutButton, TrimText(14));
  m_dialog.SetTip(m_markOut, TrimText(22));
  marks->Add(m_markIn, 1, wxRIGHT, 4);
  marks->Add(m_markOut, 1);
  sizer->Add(marks, 0, wxEXPAND | wxALL, 6);

  auto* mode = new wxBoxSizer(wxVERTICAL);
  m_modeLabel = PageText(m_page, TrimText(511));
  mode->Add(m_modeLabel, 0, wxBOTTOM, 2);
  m_normal = new wxRadioButton(m_page, kIdNormalMode, TrimText(17), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_dialog.SetTip(m_normal, TrimText(25));
  m_cutOut = new wxRadioButton(m_page, kIdCutOutMode, TrimText(18));
  m_dialog.SetTip(m_cutOut, TrimText(26));
  m_normal->SetValue(true);
  mode->Add(m_normal, 0, wxALL, 3);
  mode->Add(m_cutOut, 0, wxALL, 3);
  sizer->Add(mode, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  auto* step = new wxBoxSizer(wxHORIZONTAL);
  m_stepLabel = PageText(m_page, TrimText(512));
  step->Add(m_stepLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  auto* stepFrame = new CuEditEx(m_page, kIdStepEdit, wxString::Format("%d", kDefaultStep), wxDefaultPosition,
                                 wxSize(48, 24));
  m_stepEdit = stepFrame->Text();
  m_dialog.SetTip(m_stepEdit, TrimText(509));
  m_spin = new CuSpinButtonEx(m_page, kIdStepSpin, true);
  m_spin->SetUp(0, 0);
  m_spin->SetRange(0, 100);
  m_spin->SetValue(kDefaultStep);
  page->SetStepControls(stepFrame, m_spin);
  m_dialog.SetTip(m_spin, TrimText(510));
  step->Add(stepFrame, 0, wxALIGN_CENTER_VERTICAL);
  step->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
  sizer->Add(step, 0, wxALL, 6);

  m_scene = new wxToggleButton(m_page, kIdSceneDetect, TrimText(15));
  m_dialog.SetTip(m_scene, TrimText(23));
  m_sceneOptions = new wxButton(m_page, kIdSceneOptions, TrimText(16));
  m_dialog.SetTip(m_sceneOptions, TrimText(24));
  sizer->Add(m_scene, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  sizer->Add(m_sceneOptions, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 6);
  sizer->AddStretchSpacer();
  m_total = new CuStaticEx(m_page, kIdTotalLength, wxString::Format("0;0;%d;16;0;0;", rect.width - 22));
  m_total->InitStatic(0, false, wxColour(), false);
  sizer->Add(m_total, 0, wxEXPAND | wxALL, 6);
  m_page->InitPage();
  // Texts drawn straight on the page read light on its dark tile.
  for (wxWindow* w : {static_cast<wxWindow*>(m_normal), static_cast<wxWindow*>(m_cutOut),
                      static_cast<wxWindow*>(m_total)})
    w->SetForegroundColour(*wxWHITE);
  for (wxWindow* w : {static_cast<wxWindow*>(m_normal), static_cast<wxWindow*>(m_cutOut),
                      static_cast<wxWindow*>(m_stepEdit)})
    w->SetFont(m_page->GetFont());
  m_page->SetSizer(sizer);
  m_page->Layout();
  m_page->ShowPage();

  m_page->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  m_page->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  m_page->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  m_stepEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnStepChanged(); });
  m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) { m_stepEdit->SetValue(wxString::Format("%d", e.GetPosition())); });
  UpdateTotalLength();
}

void CuOptionPanel::Command(int id) {
  CuPreviewWnd* preview = m_dialog.Preview();
  switch (id) {
    case kIdPageMarkIn:
    case kIdMarkInButton:
      if (preview && m_dialog.Editor().PendingState() != 2) preview->Command(kIdMarkIn, -1);
      break;
    case kIdPageMarkOut:
    case kIdMarkOutButton:
      // A mark-out only closes a pending mark-in.
      if (preview && m_dialog.Editor().PendingState() == 1) preview->Command(kIdMarkOut, -1);
      break;
    case kIdSceneDetect:
      m_dialog.OnSceneCommand();
      break;
    case kIdSceneOptions:
      m_dialog.OnSceneOptions();
      break;
    case kIdNormalMode:
      m_normal->SetValue(true);
      m_dialog.Editor().SetCutOutMode(false);
      break;
    case kIdCutOutMode:
      m_cutOut->SetValue(true);
      m_dialog.Editor().SetCutOutMode(true);
      break;
    default: break;
  }
}

void CuOptionPanel::OnStepChanged() {
  if (m_checking) return;
  const std::string text = m_stepEdit->GetValue().ToStdString();
  if (text.empty()) {
    m_step = 0;
    return;
  }
  unsigned long value = 0;
  bool ok = text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
  if (ok) value = std::stoul(text);
  if (!ok || value > 100) {
    MessageBox(nullptr, TrimText(505).c_str(), TrimText(506).c_str(), MB_OK);
    m_checking = true;
    m_stepEdit->ChangeValue(wxString::Format("%d", kDefaultStep));
    m_checking = false;
    value = kDefaultStep;
  }
  m_step = static_cast<int>(value);
  m_spin->SetValue(m_step);
}

void CuOptionPanel::UpdateTotalLength() {
  const CCutDocument& doc = m_dialog.Document();
  m_total->SetCaption(TrimTextWith(20, doc.FormatTotalLength()));
}

void CuOptionPanel::SetScanning(bool on) {
  m_scanning = on;
  m_scene->SetValue(on);
  for (wxWindow* w : {static_cast<wxWindow*>(m_markIn), static_cast<wxWindow*>(m_markOut),
                      static_cast<wxWindow*>(m_normal), static_cast<wxWindow*>(m_cutOut),
                      static_cast<wxWindow*>(m_stepEdit), static_cast<wxWindow*>(m_spin),
                      static_cast<wxWindow*>(m_sceneOptions)})
    w->Enable(!on && !m_disabled);
  m_scene->Enable(!m_disabled);
}

void CuOptionPanel::SetDisabled(bool on) {
  m_disabled = on;
  SetScanning(m_scanning);
}

void CuOptionPanel::EnableNormalMode(bool enable) { m_normal->Enable(enable && !m_scanning && !m_disabled); }

void CuOptionPanel::EnableCutOutMode(bool enable) { m_cutOut->Enable(enable && !m_scanning && !m_disabled); }

}  // namespace klcutcf::ui
