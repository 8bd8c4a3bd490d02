/*
 * Builds the edit page with its buttons, labels and step field and turns clicks into actions. A
 * button event climbs to the page, whose handler calls Command: mark commands go on to the
 * preview, mode changes to the mark editor, scene commands to the dialog. The step field and its
 * arrows mirror each other, and OnStepChanged stores the value that the preview reads through
 * GetStep. Which controls are enabled follows from the flags m_scanning and m_disabled.
 */
#include "OptionPanel.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "ButtonEx.h"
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
  // The base calls this after tiling the background and drawing the line, so the box appears only
  // when the tile bitmap was found.
  void PaintOver(wxDC& dc) override {
    // Both pointers stay null until SetStepControls runs, and a paint before that has nothing to
    // surround.
    if (!m_field || !m_spin) return;
    const wxRect field = m_field->GetRect();
    wxRect spin = m_spin->GetRect();
    const wxBitmap face = SkinBitmap(CuSpinButtonEx::kFaceVertical);
    if (face.IsOk()) spin.width = std::min(spin.width, face.GetWidth());
    // The box runs from the frame's top left to the arrows' bottom right, which also fills the gap
    // between them. With the frame at 112, 256 the inflated box starts at 111, 255.
    const wxRect box(field.GetTopLeft(), spin.GetBottomRight());
    // Filled without an outline: an outline would leave the right and
    // bottom edges a pixel short.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(wxRect(box).Inflate(1));
  }
  wxWindow* m_field = nullptr;
  wxWindow* m_spin = nullptr;
};

// A drawn text of the page (white on its dark tile).
CuStaticEx* PageText(wxWindow* page, int id, const wxString& text, const wxPoint& at, int width) {
  // The height follows the page's font at the time of the call, with 16 pixels as the least.
  const int height = std::max(16, page->GetTextExtent(text).y + 2);
  auto* label = new CuStaticEx(page, id, wxString::Format("0;0;%d;%d;%d;%d;", width, height, at.x, at.y));
  label->InitStatic(0, false, wxColour(), false);
  label->SetForegroundColour(*wxWHITE);
  label->SetCaption(text);
  return label;
}

// The page's command buttons: a 32 x 32 cell of the page's face strip (a
// column per command, in the order of the page's rows from 5983) with its
// caption drawn beside it.
struct PageButtonDef {
  int id;
  int labelId;
  int column;
  int y;
  int text;
  int tip;
};
constexpr unsigned kPageFace = 11101;
constexpr unsigned kPageFaceMask = 11102;
constexpr int kPageButtonSize = 32;
constexpr int kPageButtonX = 7;
constexpr int kPageLabelX = 44;
constexpr PageButtonDef kPageButtons[] = {
    {kIdMarkInButton, 6028, 1, 8, 13, 21},    {kIdMarkOutButton, 6029, 2, 44, 14, 22},
    {kIdNormalMode, 6030, 5, 102, 17, 25},    {kIdCutOutMode, 6031, 6, 138, 18, 26},
    {kIdSceneDetect, 6033, 3, 182, 15, 23},   {kIdSceneOptions, 6034, 4, 218, 16, 24},
};

}  // namespace

CuOptionPanel::CuOptionPanel(CCutDialog& dialog, const wxRect& rect)
    : wxPanel(&dialog, kIdOptionPanel, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_dialog(dialog) {
  SetBackgroundColour(wxColour(56, 60, 72));
  UsePanelSkin(this, {{kBandTopLeft, BandPlace::kTopLeft},
                      {kBandLeft, BandPlace::kLeft},
                      {kBandTop, BandPlace::kTop}});
  // The edit page lies on the panel tile; its colour shows when the tile is missing.
  auto* page = new CEditPage(this);
  m_page = page;
  const wxRect pageRect(5, 5, rect.width - 10, rect.height - 10);
  m_page->CreatePage(&pageRect);
  m_page->SetBackgroundColour(GetBackgroundColour());
  // The page font is set here, before the labels are made, because PageText measures their
  // captions with it.
  m_page->InitPage();
  // What is left of the page to the right of the label column, less a margin of 4: a page 225 wide
  // gives 225 - 44 - 4 = 177.
  const int labelWidth = pageRect.width - kPageLabelX - 4;
  for (const PageButtonDef& def : kPageButtons) {
    // Only the scene button is made as a toggle. The two mode buttons get their pressed look from
    // Command, which sets one and clears the other.
    auto* button = new CuButtonEx(m_page, def.id, TrimText(def.text), wxPoint(kPageButtonX, def.y),
                                  wxSize(kPageButtonSize, kPageButtonSize), false, def.id == kIdSceneDetect);
    // The column becomes a pixel offset into the strip, so column 6 starts at x 192.
    button->SetFace(ButtonFace{kPageFace, def.column * kPageButtonSize, kPageFaceMask});
    m_dialog.SetTip(button, TrimText(def.tip));
    PageText(m_page, def.labelId, TrimText(def.text), wxPoint(kPageLabelX, def.y + 8), labelWidth);
    switch (def.id) {
      case kIdMarkInButton: m_markIn = button; break;
      case kIdMarkOutButton: m_markOut = button; break;
      case kIdNormalMode: m_normal = button; break;
      case kIdCutOutMode: m_cutOut = button; break;
      case kIdSceneDetect: m_scene = button; break;
      default: m_sceneOptions = button; break;
    }
  }
  m_modeLabel = PageText(m_page, 6024, TrimText(511), wxPoint(12, 84), labelWidth);
  m_normal->SetValue(true);

  m_stepLabel = PageText(m_page, 6023, TrimText(512), wxPoint(12, 262), 96);
  auto* stepFrame = new CuEditEx(m_page, kIdStepEdit, wxString::Format("%d", kDefaultStep), wxPoint(112, 256),
                                 wxSize(48, 24));
  m_stepEdit = stepFrame->Text();
  m_dialog.SetTip(m_stepEdit, TrimText(509));
  m_spin = new CuSpinButtonEx(m_page, kIdStepSpin, true);
  m_spin->SetUp(163, 258);
  m_spin->SetRange(0, 100);
  m_spin->SetValue(kDefaultStep);
  // The page gets the frame, not the text control inside it, because the white box has to enclose
  // the drawn border too.
  page->SetStepControls(stepFrame, m_spin);
  m_dialog.SetTip(m_spin, TrimText(510));
  m_total = new CuStaticEx(m_page, kIdTotalLength, wxString::Format("0;0;%d;16;6;300;", pageRect.width - 12));
  m_total->InitStatic(0, false, wxColour(), false);
  m_total->SetForegroundColour(*wxWHITE);
  // The text control is a child of the frame, and SetPageFont reaches only direct children of the
  // page, so it needs the font set separately.
  m_stepEdit->SetFont(m_page->GetFont());
  m_page->ShowPage();

  m_page->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { Command(e.GetId()); });
  m_stepEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnStepChanged(); });
  // SetValue raises a text event, so a click on the arrows reaches m_step through OnStepChanged,
  // just as typing does.
  m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) { m_stepEdit->SetValue(wxString::Format("%d", e.GetPosition())); });
  UpdateTotalLength();
}

void CuOptionPanel::Command(int id) {
  CuPreviewWnd* preview = m_dialog.Preview();
  switch (id) {
    case kIdPageMarkIn:
    case kIdMarkInButton:
      // The position -1 makes the preview use its own current frame. The preview pointer is tested
      // because the dialog holds null until it has created that window.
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
      // Both buttons are set explicitly, so pressing the mode that is already active leaves it
      // pressed.
      m_normal->SetValue(true);
      m_cutOut->SetValue(false);
      m_dialog.Editor().SetCutOutMode(false);
      break;
    case kIdCutOutMode:
      m_cutOut->SetValue(true);
      m_normal->SetValue(false);
      m_dialog.Editor().SetCutOutMode(true);
      break;
    default: break;
  }
}

// Checks the typed step on every change. "7" and "007" both give 7, while "12a" and "250" bring up
// the message and put 25 back.
void CuOptionPanel::OnStepChanged() {
  if (m_checking) return;
  const std::string text = m_stepEdit->GetValue().ToStdString();
  if (text.empty()) {
    // An empty field is accepted, since the user may be about to type a new number. Until then the
    // step is 0, and CuPreviewWnd::StepBy does nothing with it.
    m_step = 0;
    return;
  }
  unsigned long value = 0;
  // At most three characters, all of them digits, keep stoul from throwing on bad or overlong
  // text.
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

// Sets every control from both flags at once. The scene button is left out of the list because it
// must stay usable during a scan to stop it.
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

// Goes through SetScanning with the stored flag, so lifting the disabled state during a scan does
// not wake the controls that wait for it.
void CuOptionPanel::SetDisabled(bool on) {
  m_disabled = on;
  SetScanning(m_scanning);
}

// A request to enable takes effect only while neither a scan nor the disabled state holds the
// button off.
void CuOptionPanel::EnableNormalMode(bool enable) { m_normal->Enable(enable && !m_scanning && !m_disabled); }

void CuOptionPanel::EnableCutOutMode(bool enable) { m_cutOut->Enable(enable && !m_scanning && !m_disabled); }

}  // namespace klcutcf::ui
