// The Custom Effect dialog: a square tone-curve editor drawn freehand or
// through 5..9 control points, the Method menu's ready shapes, and loading
// and saving of custom effect files. The preview renders after every change
// of the curve (a finished drag, a method, a point count, a loaded file).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "EffectControls.h"
#include "EffectDialogs.h"
#include "Kl3dui/IconButton.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/CurveModel.h"
#include "k32FeUI_s/EffectDialogModel.h"
#include "k32FeUI_s/FilterFiles.h"
#include "platform/uiframe/Dialog.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

namespace {

constexpr int kCustomEffect = 22;
constexpr DWORD kEffectHelpTopic = FE_HELP_BASE + kCustomEffect;
constexpr const char* kEffectStyleboxTitle = "CustomEffect";
constexpr int kDragNone = 0;
// m_drag is 0 when idle, the index plus one of a dragged control point, or this value. It must
// stay above K32FE_MAPPER_MAX_POINTS, because OnMove tests for a point drag first.
constexpr int kDragFreehand = 20;

// The tone curve editor: the curve as a black line on white, the control
// points as squares when shown. It tells its owner when a drag ends.
class CCurveEditor : public wxWindow {
 public:
  // Either readout may be null and is then left out. The changed callback runs when a drag ends,
  // not during it, so the owner renders once per drag.
  CCurveEditor(wxWindow* parent, const wxRect& rect, std::function<void()> changed, wxStaticText* in, wxStaticText* out)
      : wxWindow(parent, IDC_CE_EDITOR, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxWANTS_CHARS),
        m_changed(std::move(changed)), m_in(in), m_out(out) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    BuildMaps(rect.width);
    IdentityCurve(m_curve);
    Bind(wxEVT_PAINT, &CCurveEditor::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CCurveEditor::OnDown, this);
    Bind(wxEVT_MOTION, &CCurveEditor::OnMove, this);
    Bind(wxEVT_LEFT_UP, &CCurveEditor::OnUp, this);
    // wxWidgets expects a window that captures the mouse to handle this event. The capture is
    // already gone, so only the drag state is cleared and ReleaseMouse is not called.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_drag = kDragNone; });
  }

  uint8_t* CurveData() { return m_curve; }
  CustomEffectPoint* Points() { return m_points; }
  int Count() const { return m_count; }
  bool Shown() const { return m_shown; }
  void SetShown(bool shown) { m_shown = shown; }
  void SetCount(int count) { m_count = std::clamp(count, 5, 9); }
  void PlaceEvenly() { PlacePointsEvenly(m_curve, m_points, m_count); }
  // newCount must already be in 5..9, since m_count takes it unchecked. ReplacePoints needs the
  // old count, so m_count changes only afterwards.
  void Replace(int newCount) {
    ReplacePoints(m_curve, m_points, m_count, newCount);
    m_count = newCount;
  }
  // The pixel column of input value v and the pixel row of output value v.
  int Column(int v) const { return m_columnOf[size_t(std::clamp(v, 0, 255))]; }
  int Row(int v) const { return m_rowOf[size_t(std::clamp(v, 0, 255))]; }

 private:
  // Fills lookup tables in both directions between pixels and the values 0..255, rounded to
  // nearest. With a side of 128, last is 127: column 64 reads as input (63 + 16320) / 127 = 129,
  // and input 129 is drawn in column 64. Rows are turned round so that output 255 lies at the top.
  void BuildMaps(int n) {
    // At least two pixels keep last from being zero in the divisions below.
    m_side = std::max(n, 2);
    const int last = m_side - 1;
    m_input.resize(size_t(m_side));
    m_output.resize(size_t(m_side));
    for (int c = 0; c < m_side; ++c) m_input[size_t(c)] = uint8_t(((last / 2) + 255 * c) / last);
    for (int r = 0; r < m_side; ++r) m_output[size_t(r)] = uint8_t((((m_side - 2) / 2) + 255 * (last - r)) / last);
    for (int v = 0; v < 256; ++v) {
      m_columnOf[size_t(v)] = (last * v + 127) / 255;
      m_rowOf[size_t(v)] = last - (last * v + 127) / 255;
    }
  }
  int InputAt(int px) const { return m_input[size_t(std::clamp(px, 0, m_side - 1))]; }
  int OutputAt(int py) const { return m_output[size_t(std::clamp(py, 0, m_side - 1))]; }
  wxRect HitRect(int i) const {
    return wxRect(Column(m_points[i].x) - 3, Row(m_points[i].y) - 3, 7, 7);
  }
  int HitTest(const wxPoint& p) const {
    // Neighbouring points may be a single input value apart, so their squares can overlap. The
    // point grabbed last is tried first, which lets the user go on with the same one; otherwise
    // the lowest index wins.
    if (m_lastHit >= 0 && m_lastHit < m_count && HitRect(m_lastHit).Contains(p)) return m_lastHit;
    for (int i = 0; i < m_count; ++i)
      if (HitRect(i).Contains(p)) return i;
    return -1;
  }

  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    std::vector<wxPoint> line;
    line.emplace_back(Column(0), Row(m_curve[0]));
    int lastColumn = Column(0);
    // In an editor narrower than 256 pixels several inputs share a column, and the first of them
    // gives the vertex. Input 255 is added in any case, so the line ends at the curve's last
    // value.
    for (int v = 1; v < 256; ++v)
      if (Column(v) != lastColumn || v == 255) {
        lastColumn = Column(v);
        line.emplace_back(lastColumn, Row(m_curve[v]));
      }
    dc.DrawLines(int(line.size()), line.data());
    if (m_shown) {
      dc.SetBrush(*wxBLACK_BRUSH);
      for (int i = 0; i < m_count; ++i) dc.DrawRectangle(HitRect(i));
    }
  }

  // The output shown is the curve's value at that input, not the height of the pointer.
  void ShowReadouts(int input) {
    input = std::clamp(input, 0, 255);
    if (m_in) m_in->SetLabel(std::to_string(input));
    if (m_out) m_out->SetLabel(std::to_string(m_curve[input]));
  }

  void OnDown(wxMouseEvent& e) {
    if (m_drag != kDragNone) return;
    const wxPoint p = e.GetPosition();
    if (m_shown) {
      const int hit = HitTest(p);
      if (hit < 0) return;
      m_lastHit = hit;
      m_drag = hit + 1;
      // The offset keeps the point from jumping to the pointer. A point at (63, 63) pressed at
      // (65, 60) gives (2, -3), and a move to (80, 70) then puts the point at (78, 73).
      m_grab = wxPoint(InputAt(p.x) - m_points[hit].x, OutputAt(p.y) - m_points[hit].y);
    } else {
      m_drag = kDragFreehand;
      m_grab = wxPoint(InputAt(p.x), OutputAt(p.y));
      m_curve[m_grab.x] = uint8_t(m_grab.y);
      Refresh(false);
    }
    // With the mouse captured, moves and the button release still arrive after the pointer leaves
    // the editor, which is why OnMove holds positions to the window's edge.
    CaptureMouse();
  }

  void OnMove(wxMouseEvent& e) {
    const wxPoint p(std::clamp(e.GetX(), 0, m_side - 1), std::clamp(e.GetY(), 0, m_side - 1));
    const int x = InputAt(p.x), y = OutputAt(p.y);
    if (m_drag >= 1 && m_drag <= K32FE_MAPPER_MAX_POINTS && e.LeftIsDown()) {
      const int i = m_drag - 1;
      CustomEffectPoint& point = m_points[i];
      // A point stays at least one input value away from its neighbours. That keeps the list
      // sorted by x, as drawing the curve through it needs.
      const int low = i == 0 ? 0 : m_points[i - 1].x + 1;
      const int high = i == m_count - 1 ? 255 : m_points[i + 1].x - 1;
      // Shift fixes x, so the point moves only up or down. std::max keeps the upper bound from
      // falling below the lower one, which std::clamp does not allow.
      if (!e.ShiftDown()) point.x = std::clamp(x - m_grab.x, low, std::max(low, high));
      point.y = std::clamp(y - m_grab.y, 0, 255);
      // Only the segments that touch the moved point are redrawn. For a first point at x = 0 this
      // call writes column 0 alone, with the point's own value.
      if (i == 0) LineFill(m_curve, 0, 0, point.x, point.y);
      else LineFill(m_curve, m_points[i - 1].x, m_points[i - 1].y, point.x, point.y);
      if (i == m_count - 1) {
        if (point.x < 255) LineFill(m_curve, point.x, point.y, 255, 255);
      } else {
        LineFill(m_curve, point.x, point.y, m_points[i + 1].x, m_points[i + 1].y);
      }
      SetCursor(wxCursor(wxCURSOR_HAND));
      ShowReadouts(point.x);
      Refresh(false);
      return;
    }
    if (m_drag == kDragFreehand && e.LeftIsDown()) {
      // Fast moves skip columns, so a line joins the last position to this one and leaves no gaps.
      LineFill(m_curve, m_grab.x, m_grab.y, x, y);
      m_grab = wxPoint(x, y);
      SetCursor(wxCursor(wxCURSOR_PENCIL));
      ShowReadouts(x);
      Refresh(false);
      return;
    }
    ShowReadouts(x);
    if (!m_shown) SetCursor(wxCursor(wxCURSOR_PENCIL));
    else SetCursor(wxCursor(HitTest(p) >= 0 ? wxCURSOR_HAND : wxCURSOR_ARROW));
  }

  void OnUp(wxMouseEvent&) {
    if (m_drag == kDragNone) return;
    // Drag state and capture are cleared before the callback, because that may open a message box
    // or end the dialog.
    m_drag = kDragNone;
    if (HasCapture()) ReleaseMouse();
    if (m_changed) m_changed();
  }

  std::function<void()> m_changed;
  wxStaticText* m_in;
  wxStaticText* m_out;
  k32feui::Curve m_curve{};
  CustomEffectPoint m_points[K32FE_MAPPER_MAX_POINTS + 2]{};
  int m_count = 5;
  bool m_shown = false;
  int m_side = 2;
  std::vector<uint8_t> m_input, m_output;
  int m_columnOf[256]{};
  int m_rowOf[256]{};
  int m_lastHit = -1;
  int m_drag = kDragNone;
  // In curve values, not pixels: the pointer's offset from the point during a point drag, the last
  // drawn position during a freehand one.
  wxPoint m_grab;
};

// Keeps the effect's state in step across three places. The editor holds the live curve and
// points, m_block is what the preview, the files and the caller work with, and the controls show
// the point count and the shown flag. ReadEditor carries data into the block; ShowBlockInEditor
// and ShowControls carry it the other way. Edits to the curve end in Changed, which updates the
// block before it asks for a render.
class CCustomEffectDialog : public CDialog {
 public:
  CCustomEffectDialog(tagKPVIEWPARAM* record, wxWindow* parent)
      : CDialog(res::k32FeUIRes::dialog::CustomEffectDialog, parent, EffectResources()),
        m_record(record),
        m_title(EffectString(772, TextOf(kCustomEffect).title)) {
    const auto* given = static_cast<const int32_t*>(record->pOptions);
    // The first word tells the layouts apart: the current block starts with its own size, the
    // older one with the shown flag. Without options the effect's defaults are fetched instead.
    if (given && given[0] == int32_t(sizeof m_block)) {
      std::memcpy(&m_block, given, sizeof m_block);
    } else if (given) {
      // The older block: shown flag, point count and curve without the size word.
      std::memcpy(reinterpret_cast<char*>(&m_block) + 4, given, sizeof(CustomEffectOptionsOld) - 4);
      // -1 marks the point list as unset, and ShowBlockInEditor then spaces the points evenly over
      // the curve.
      m_block.points[0].x = -1;
    } else {
      k32FeGetInfo(kCustomEffect, nullptr, &m_block, nullptr, nullptr, nullptr);
      m_block.bShowPoints = 0;
      m_block.nPoints = 5;
      m_block.points[0].x = -1;
    }
    m_block.nSize = int32_t(sizeof m_block);
    // The count bounds later copies of the points, so it is forced into 5..9 whatever the caller
    // passed.
    m_block.nPoints = std::clamp(m_block.nPoints, 5, 9);
    m_block.bShowPoints = m_block.bShowPoints < 1 ? 0 : 1;
    ForgetPreviewed();
  }
  // The proxy was given this window's handle and the address of m_block, so it is let go while
  // both still exist.
  ~CCustomEffectDialog() override { m_proxy.reset(); }
  CCustomEffectDialog(const CCustomEffectDialog&) = delete;
  CCustomEffectDialog& operator=(const CCustomEffectDialog&) = delete;

  BOOL OnInitDialog() override {
    SetTitle(wxString::FromUTF8(m_title));
    wxWindow* place = FindWindow(IDC_CE_PLACE);
    if (!place) {
      // EndDialog is put off until OnInitDialog has returned and the modal loop can act on it.
      CallAfter([this] { EndDialog(0); });
      return FALSE;
    }
    wxRect rect = place->GetRect();
    // The editor has to be square, because BuildMaps takes a single size for columns and rows.
    rect.width = rect.height = std::min(rect.width, rect.height);
    place->SetSize(rect);
    place->Hide();
    // As a child window the editor is destroyed by the dialog, so m_editor is never deleted here.
    m_editor = new CCurveEditor(this, rect, [this] { Changed(); }, dynamic_cast<wxStaticText*>(FindWindow(IDC_CE_IN)),
                                dynamic_cast<wxStaticText*>(FindWindow(IDC_CE_OUT)));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      Draw3DFrame(dc, m_editor->GetRect().Inflate(1), false);
    });
    ShowBlockInEditor();
    if (auto* spin = Spin()) {
      spin->SetRange(5, 9);
      spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& e) {
        // SetValue, unlike ChangeValue, sends a text event. Spin button and slider therefore both
        // go through OnNumberChanged, which checks and applies the new count.
        if (auto* edit = Number()) edit->SetValue(std::to_string(e.GetPosition()));
      });
    }
    if (auto* slider = Slider()) {
      slider->SetRange(5, 9);
      slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) {
        if (auto* edit = Number()) edit->SetValue(std::to_string(e.GetInt()));
      });
    }
    if (auto* edit = Number()) {
      edit->SetMaxLength(1);
      edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNumberChanged(); });
    }
    ShowControls();
    if (auto* check = Check()) check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShowPoints(); });
    SetReadout(IDC_CE_IN, 0);
    SetReadout(IDC_CE_OUT, 0);
    if (wxWindow* w = FindWindow(IDC_FE_STYLEBOX)) {
      if (m_record->nActionType & 0x08) w->Enable(false);
      if (m_record->nActionType & 0x20) w->Hide();
    }
    // If the preview cannot start, the dialog closes with 0 and the button handlers below are not
    // bound. The tips further down ask the proxy for its object count, so they have to come after
    // this.
    if (!StartEffectPreview(GetSafeHwnd(), m_record, kCustomEffect, &m_block, false, m_proxy)) {
      CallAfter([this] { EndDialog(0); });
      return FALSE;
    }
    AttachIconButtons(this, EffectResources());
    AddEffectButtonTips(this, m_proxy->get_NumOfSelectedObjs() > 1);
    OnControl(IDC_CE_LOAD, BN_CLICKED, [this] { OnLoad(); });
    OnControl(IDC_CE_SAVE, BN_CLICKED, [this] { OnSave(); });
    OnControl(IDC_CE_METHODS, BN_CLICKED, [this] { OnMethods(); });
    OnControl(IDC_FE_PREVIEW, BN_CLICKED, [this] { OnPreviewButton(); });
    OnControl(IDC_FE_THUMBNAIL, BN_CLICKED, [this] {
      int position = 0;
      if (ReadEditor()) m_proxy->OnThumbnail(Wide(m_title).c_str(), &position);
    });
    // The proxy got the address of m_block at the start and is passed only a size here, so
    // ReadEditor has to bring the block up to date first.
    OnControl(IDC_FE_STYLEBOX, BN_CLICKED, [this] {
      if (!ReadEditor()) return;
      if (m_record->pOptions) std::memcpy(m_record->pOptions, &m_block, sizeof m_block);
      m_proxy->AddToStylebox(int(sizeof m_block), Wide(kEffectStyleboxTitle).c_str(),
                             Wide(EffectString(582, TextOf(kCustomEffect).name)).c_str(), 0);
    });
    OnControl(IDC_FE_PICK, BN_CLICKED, [this] {
      int position = 0;
      if (m_proxy->get_NumOfSelectedObjs() > 1) m_proxy->OnPickObjByIIO(IDC_FE_PICK, &position);
    });
    OnControl(IDC_FE_HELP, BN_CLICKED, [] { ShowEffectHelp(int(kEffectHelpTopic)); });
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1) ShowEffectHelp(int(kEffectHelpTopic));
      else e.Skip();
    });
    // Set last: until then a change in the number field neither renders nor brings up the range
    // message.
    m_initialised = true;
    return TRUE;
  }

  // A count out of range keeps the dialog open. Otherwise the action flags decide: the preview
  // flag applies the effect, options-only together with stylebox adds a sample, and in other cases
  // only the options go back. A failure ends with 0 and writes no options here.
  void OnOK() override {
    if (!ReadEditor()) return;
    const int flags = m_record->nActionType;
    int result = 1;
    if (flags & FE_ACTION_PREVIEW) {
      // m_previewed holds the block of the last successful Preview, and an equal curve skips
      // ApplyToDocImg. Only the curve is compared, so a change of the point count or shown flag
      // alone does not apply the effect again.
      if (std::memcmp(m_block.curve, m_previewed.curve, sizeof m_block.curve) != 0 &&
          FAILED(m_proxy->ApplyToDocImg())) {
        Finish(0);
        return;
      }
    } else if ((flags & FE_ACTION_OPTIONS_ONLY) && (flags & FE_ACTION_STYLEBOX)) {
      result = SUCCEEDED(m_proxy->AddToStylebox(int(sizeof m_block), Wide(kEffectStyleboxTitle).c_str(),
                                                 Wide(EffectString(582, TextOf(kCustomEffect).name)).c_str(), 1))
                   ? 1
                   : 0;
    }
    if (result == 1 && m_record->pOptions) std::memcpy(m_record->pOptions, &m_block, sizeof m_block);
    Finish(result);
  }

  void OnCancel() override {
    if (m_proxy) m_proxy->FreeDestBufOnCancel();
    // Cancel and failure both end with 0; the recorded error code sets a cancel apart.
    c32SetDLLErrInfo(nullptr, FE_ERR_CANCELLED, 0, 0, 0, 0);
    Finish(0);
  }

  // For the tests: a Method menu command as if chosen.
  void ChooseMethod(int command) {
    wxBusyCursor wait;
    ApplyCurveMethod(m_editor->CurveData(), command);
    // A method alters the curve without moving the points, so they would no longer lie on it and
    // are hidden. Showing them again places them afresh on the new curve.
    if (m_editor->Shown()) {
      m_editor->SetShown(false);
      if (auto* check = Check()) check->SetValue(false);
      EnablePointControls();
    }
    m_editor->Refresh();
    Changed();
  }
  CCurveEditor* Editor() const { return m_editor; }

 private:
  // These lookups give null when the template lacks the control or it has another type, so callers
  // test the result.
  wxCheckBox* Check() const { return dynamic_cast<wxCheckBox*>(FindWindow(IDC_CE_SHOW)); }
  wxTextCtrl* Number() const { return dynamic_cast<wxTextCtrl*>(FindWindow(IDC_FE_EDIT1)); }
  wxSpinButton* Spin() const { return dynamic_cast<wxSpinButton*>(FindWindow(IDC_FE_SPIN1)); }
  wxSlider* Slider() const { return dynamic_cast<wxSlider*>(FindWindow(IDC_FE_SLIDER1)); }
  void SetReadout(int id, int value) {
    if (auto* s = dynamic_cast<wxStaticText*>(FindWindow(id))) s->SetLabel(std::to_string(value));
  }

  void Finish(int result) {
    ForgetPreviewed();
    EndDialog(result);
  }
  // A curve starting 255, 255 is never the last preview's until one is made.
  void ForgetPreviewed() {
    m_previewed = m_block;
    m_previewed.curve[0] = m_previewed.curve[1] = 255;
  }

  // The block's curve and points into the editor; an unset or unusable
  // point list is placed evenly on the curve.
  void ShowBlockInEditor() {
    m_editor->SetShown(m_block.bShowPoints != 0);
    // Count and curve go in before the points, because PlaceEvenly reads both. The block is not
    // changed here; the next ReadEditor brings the placed points back into it.
    m_editor->SetCount(m_block.nPoints);
    std::memcpy(m_editor->CurveData(), m_block.curve, sizeof m_block.curve);
    if (m_block.points[0].x == -1 || !IsValidCustomEffect(m_block)) {
      m_editor->PlaceEvenly();
    } else {
      std::copy_n(m_block.points, m_block.nPoints, m_editor->Points());
    }
    m_editor->Refresh();
  }

  void EnablePointControls() {
    const bool on = m_editor->Shown();
    for (int id : {IDC_FE_EDIT1, IDC_FE_SPIN1, IDC_FE_SLIDER1})
      if (wxWindow* w = FindWindow(id)) w->Enable(on);
  }

  void ShowControls() {
    // While this is false, the handlers of these controls take a change as made by the program and
    // neither place points nor render.
    m_ready = false;
    if (auto* check = Check()) check->SetValue(m_editor->Shown());
    if (auto* edit = Number()) edit->ChangeValue(std::to_string(m_editor->Count()));
    if (auto* spin = Spin()) spin->SetValue(m_editor->Count());
    if (auto* slider = Slider()) slider->SetValue(m_editor->Count());
    EnablePointControls();
    m_ready = true;
  }

  void OnShowPoints() {
    // Flips the editor's flag without reading the check box, so code that sets one must set the
    // other too. Showing the points redraws the curve through them and loses finer shapes; hiding
    // them leaves the curve alone.
    m_editor->SetShown(!m_editor->Shown());
    if (m_ready && m_initialised) {
      if (m_editor->Shown()) m_editor->PlaceEvenly();
      m_editor->Refresh();
      EnablePointControls();
      Changed();
    }
  }

  void OnNumberChanged() {
    auto* edit = Number();
    if (!edit) return;
    long n = 0;
    if (!edit->GetValue().ToLong(&n) || n < 5 || n > 9) {
      if (!m_initialised) return;
      ShowRangeMessage(GetSafeHwnd(), kCustomEffect, 5, 9, false);
      edit->ChangeValue("5");
      edit->SelectAll();
      edit->SetFocus();
      return;
    }
    if (auto* spin = Spin()) spin->SetValue(int(n));
    if (auto* slider = Slider(); slider && slider->GetValue() != int(n)) slider->SetValue(int(n));
    if (!m_ready || !m_initialised) {
      m_editor->SetCount(int(n));
      return;
    }
    // With points shown, a new count of 7 recasts them through Replace. With points hidden, the
    // count is stored, the box is ticked, and OnShowPoints turns the points on and spaces them
    // evenly.
    if (m_editor->Shown()) {
      m_editor->Replace(int(n));
      m_editor->Refresh();
      Changed();
    } else {
      m_editor->SetCount(int(n));
      if (auto* check = Check()) check->SetValue(true);
      OnShowPoints();
    }
  }

  // Takes the editor's curve and points into the block; false (after the
  // range message) when the point count is not 5..9.
  bool ReadEditor() {
    long n = 0;
    auto* edit = Number();
    if (!edit || !edit->GetValue().ToLong(&n) || n < 5 || n > 9) {
      ShowRangeMessage(GetSafeHwnd(), kCustomEffect, 5, 9, false);
      if (edit) {
        edit->SelectAll();
        edit->SetFocus();
      }
      return false;
    }
    // The count comes from the number field, the curve and points from the editor. When the check
    // above fails the block is untouched.
    m_block.nPoints = int32_t(n);
    m_block.bShowPoints = m_editor->Shown() ? 1 : 0;
    std::memcpy(m_block.curve, m_editor->CurveData(), sizeof m_block.curve);
    std::copy_n(m_editor->Points(), m_block.nPoints, m_block.points);
    return true;
  }

  // After every change of the curve: the block follows and the preview renders.
  void Changed() {
    // ReadEditor runs even before the proxy exists, so the block is brought up to date though
    // nothing can render yet.
    if (!ReadEditor() || !m_proxy) return;
    ++m_refreshes;
    if (FAILED(m_proxy->RefreshKpView())) Finish(0);
  }

  void Message(UINT id, const char* fallback, const std::string& a, const std::string& b, DWORD number3) {
    char text[1024];
    // Both strings are passed each time, and a format with a single %s ignores the second. Text
    // beyond 1023 bytes is cut.
    std::snprintf(text, sizeof text, EffectString(id, fallback).c_str(), a.c_str(), b.c_str());
    SHOWMBPARAM box{GetSafeHwnd(), nullptr, 0x10030, text, 2, 1, kEffectHelpTopic, kEffectHelpTopic, number3, 0, nullptr};
    c32ShowMb(&box);
  }

 public:
  // Loads a custom effect file as the Load button does after its file dialog.
  bool LoadFile(const std::string& path) {
    // The file is read into a copy, so a bad file leaves the current block as it was.
    CustomEffectOptions loaded = m_block;
    if (!ReadCustomEffectFile(path, loaded)) {
      Message(FE_TEXT_BAD_FILE, "File reading error. %s is not a valid %s data file.", path, m_title, 346);
      return false;
    }
    m_proxy->InvalidateKpView();
    m_block = loaded;
    ShowBlockInEditor();
    // This has to run before Changed, because ReadEditor takes the count from the number field. A
    // loaded count of 7 would otherwise give way to the old number still shown there.
    ShowControls();
    Changed();
    return true;
  }
  // Saves as the Save button does after its file dialog.
  bool SaveFile(const std::string& path) {
    if (!ReadEditor()) return false;
    if (WriteCustomEffectFile(path, m_block)) return true;
    Message(FE_TEXT_SAVE_FAILED, "Unable to save data in the file %s.", path, "", 386);
    return false;
  }
  int Refreshes() const { return m_refreshes; }

 private:
  void OnLoad() {
    std::string path;
    if (ChooseFilterFile(this, false, kCustomEffect, path)) LoadFile(path);
  }

  void OnSave() {
    // Reading first reports a bad count before the user has to choose a file name. SaveFile reads
    // again, since it can also be called on its own.
    if (!ReadEditor()) return;
    std::string path;
    if (ChooseFilterFile(this, true, kCustomEffect, path)) SaveFile(path);
  }

  void OnMethods() {
    struct Item {
      int id;
      const char* text;
    };
    const Item items[8] = {{IDM_CURVE_RESET, "&Reset"},   {IDM_CURVE_SMOOTH, "S&mooth"},  {IDM_CURVE_CIRCLE, "&Circle"},
                           {IDM_CURVE_INVERT, "&Invert"}, {IDM_CURVE_LOG, "&Logarithm"}, {IDM_CURVE_SINE, "&Sine"},
                           {IDM_CURVE_SQUARE, "S&quare"}, {IDM_CURVE_SQRT, "Square Roo&t"}};
    wxMenu menu;
    for (const Item& item : items) menu.Append(item.id, wxString::FromUTF8(item.text));
    const int chosen = GetPopupMenuSelectionFromUser(menu);
    // Closing the menu without a choice returns wxID_NONE, which this range turns away. Each
    // item's id must lie within the range, or choosing it would do nothing.
    if (chosen >= IDM_CURVE_CIRCLE && chosen <= IDM_CURVE_SMOOTH) ChooseMethod(chosen);
  }

  void OnPreviewButton() {
    if (!ReadEditor()) return;
    // Success records the block for the comparison in OnOK. A cancelled run clears the error and
    // keeps the dialog open, while any other failure closes it with 0.
    if (SUCCEEDED(m_proxy->OnPreView(int(sizeof m_block), Wide(m_title).c_str(), &m_block))) {
      m_previewed = m_block;
    } else if (c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr) == FE_ERR_CANCELLED) {
      c32ResetDLLErrInfo();
    } else {
      Finish(0);
    }
  }

  tagKPVIEWPARAM* m_record;
  std::string m_title;
  CustomEffectOptions m_block{};
  CustomEffectOptions m_previewed{};
  ProxyPtr m_proxy;
  CCurveEditor* m_editor = nullptr;
  bool m_ready = true;
  bool m_initialised = false;
  // Counts the renders asked for, including one that fails.
  int m_refreshes = 0;
};

// Set only while the modal loop runs, so the hooks below can reach the open dialog; null at other
// times.
CCustomEffectDialog* g_openCustomEffect = nullptr;

}  // namespace

// The constructor reads through record, so the null check has to come first. Only a dialog result
// of 1 counts as success, and every other ending gives 0.
INT_PTR RunCustomEffectDialog(HWND parent, tagKPVIEWPARAM* record) {
  if (!record || !EffectResources()) return 0;
  CCustomEffectDialog dialog(record, OwnerWindow(parent));
  g_openCustomEffect = &dialog;
  const INT_PTR result = dialog.DoModal();
  g_openCustomEffect = nullptr;
  return result == 1 ? 1 : 0;
}

namespace testing_hooks {

bool CustomEffectMethod(int command) {
  // The editor is created in OnInitDialog, so a dialog that has just been set here may not have
  // one yet.
  if (!g_openCustomEffect || !g_openCustomEffect->Editor()) return false;
  g_openCustomEffect->ChooseMethod(command);
  return true;
}
bool CustomEffectLoad(const std::string& path) { return g_openCustomEffect && g_openCustomEffect->LoadFile(path); }
bool CustomEffectSave(const std::string& path) { return g_openCustomEffect && g_openCustomEffect->SaveFile(path); }
// -1 means that no dialog is open, as distinct from 0 for an open one that has not rendered
// through Changed.
int CustomEffectRefreshes() { return g_openCustomEffect ? g_openCustomEffect->Refreshes() : -1; }

}  // namespace testing_hooks

}  // namespace k32feui
