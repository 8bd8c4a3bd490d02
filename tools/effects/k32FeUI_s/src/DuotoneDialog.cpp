// The Duotone dialog: two tint colours over a tonal range set with two
// markers under a ramp that shows the tint, the share of the picture's own
// colour and a red/orange filter, and named presets. Every change renders
// the ramp and the preview at once. A colour button's arrow opens a field
// of colours that tries each colour under the cursor live.

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "EffectControls.h"
#include "ResizeKey.h"
#include "Flexpane/RelayoutControl.h"
#include "Flexpane/SizeGrip.h"
#include "EffectDialogs.h"
#include "Kl3dui/IconButton.h"
#include "k32Comm/ColorChooser.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Comm/SystemInfo.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/DuotoneControls.h"
#include "k32FeUI_s/DuotoneModel.h"
#include "k32FeUI_s/EffectDialogModel.h"
#include "k32FeUI_s/TwoColorPresets.h"
#include "platform/Profile.h"
#include "platform/uiframe/Dialog.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

namespace {

constexpr int kDuotone = 34;
// Each percent field's up-down follows it by this many numbers.
constexpr int kSpinAfterEdit = res::k32FeUIRes::DuotoneEffectDialog::Spin1 - IDC_DUO_ORIGINAL;
// One offset serves both percent fields, so the build stops if the resource numbers of the second
// pair ever drift from the first.
static_assert(res::k32FeUIRes::DuotoneEffectDialog::Spin2 - IDC_DUO_FILTER == kSpinAfterEdit);
constexpr DWORD kDuotoneHelpTopic = 2350;
constexpr const char* kDuotoneName = "TwoColor";
constexpr int kAskHostColour = 1029;
constexpr const char* kDuotoneResizeKey = "FU_TwClr_EnhanceDuotoneEffect";

class CDuotoneDialog : public CDialog {
 public:
  CDuotoneDialog(tagKPVIEWPARAM* record, wxWindow* parent)
      : CDialog(res::k32FeUIRes::dialog::DuotoneEffectDialog, parent, EffectResources()),
        m_record(record),
        m_title(EffectString(784, TextOf(kDuotone).title)) {
    // Image type 2 is handled with three colour channels and any other type with one, which makes
    // the wells, ramp and colour field grey.
    m_channels = record->nSrcImageType == 2 ? 3 : 1;
    if (record->pOptions) {
      std::memcpy(&m_block, record->pOptions, sizeof m_block);
      // Incoming options always have the filter switched on, whatever they held before; its
      // strength comes from nYellowFilterValue.
      m_block.bEnableYellowFilter = 1;
    } else {
      k32FeGetInfo(kDuotone, nullptr, &m_block, nullptr, nullptr, nullptr);
    }
    // The size field is set here whatever the source of the block was, and again before the block
    // goes to the stylebox.
    m_block.nSize = int32_t(sizeof m_block);
    m_rendered = m_block;
    // An all-zero block never equals m_block, whose size field is not zero, so OnOK applies the
    // effect unless a preview has succeeded.
    std::memset(&m_previewed, 0, sizeof m_previewed);
  }
  ~CDuotoneDialog() override {
    // The layout is taken down first, while the dialog and its controls still exist; the proxy
    // follows, before the block it was started with.
    if (m_layout) m_layout->DestroyRelayoutControl(this);
    m_proxy.reset();
  }

  // Saves the window size after the modal loop has ended, using the values that Finish recorded.
  // Nothing is saved if resizing was never set up.
  INT_PTR DoModal() override {
    const INT_PTR result = CDialog::DoModal();
    if (m_sizeKnown) {
      m_resize.SetResizeKeyName(kDuotoneResizeKey);
      m_resize.SaveDialogSize(m_storedSize.x, m_storedSize.y, m_maximized);
    }
    return result;
  }
  CDuotoneDialog(const CDuotoneDialog&) = delete;
  CDuotoneDialog& operator=(const CDuotoneDialog&) = delete;

  BOOL OnInitDialog() override {
    SetTitle(wxString::FromUTF8(m_title));
    wxWindow* place1 = FindWindow(IDC_DUO_COLOR1);
    wxWindow* place2 = FindWindow(IDC_DUO_COLOR2);
    wxWindow* placeRamp = FindWindow(IDC_DUO_GRADIENT);
    if (!place1 || !place2 || !placeRamp) return Fail();
    // The placeholders only mark positions in the dialog resource, so their rectangles must be
    // read before they are destroyed.
    const wxRect rect1 = place1->GetRect(), rect2 = place2->GetRect();
    m_gradient = placeRamp->GetRect();
    place1->Destroy();
    place2->Destroy();
    placeRamp->Destroy();
    const bool grey = m_channels == 1;
    // The wells take over the placeholders' ids and read the block at each paint, so they hold no
    // copy of the colour that could go stale.
    m_button1 = new CColourWell(this, IDC_DUO_COLOR1, rect1, [this] { return uint32_t(m_block.nColor1); }, grey);
    m_button2 = new CColourWell(this, IDC_DUO_COLOR2, rect2, [this] { return uint32_t(m_block.nColor2); }, grey);
    for (CColourWell* b : {m_button1, m_button2}) {
      const int slot = b == m_button1 ? 1 : 2;
      b->Bind(wxEVT_LEFT_DOWN, [this, b, slot](wxMouseEvent& e) { OnButtonClick(b, slot, e.GetPosition(), false); });
      b->Bind(wxEVT_RIGHT_DOWN, [this, b, slot](wxMouseEvent& e) { OnButtonClick(b, slot, e.GetPosition(), true); });
    }
    m_ramp = new CTintRamp(this, m_gradient, m_channels);
    // Without a usable ramp the dialog cannot show the tint, so it closes with result 0.
    if (!m_ramp->Ready()) return Fail();
    m_ramp->canDrag = [this] { return m_block.bEnableTwoColor != 0; };
    // Moving a marker departs from the chosen preset, so the list switches to "Custom" before the
    // new levels are stored.
    m_ramp->onDragMove = [this] { SwitchToCustom(); };
    m_ramp->onLevels = [this](int level1, int level2) {
      m_block.level1 = level1;
      m_block.level2 = level2;
      Changed(false);
    };
    m_ramp->Render(m_block);
    m_ramp->Place(m_block.level1, m_block.level2);

    if (wxWindow* w = FindWindow(IDC_FE_STYLEBOX)) {
      if (m_record->nActionType & 0x08) w->Enable(false);
      if (m_record->nActionType & 0x20) w->Hide();
    }
    // The list has to be filled before ShowBlock runs, because the state of the Delete and Move
    // buttons depends on the chosen entry.
    FillPresets();
    // The guard makes OnPercentChanged ignore text events raised while the fields are being set
    // up.
    m_guard = true;
    for (int edit : {IDC_DUO_ORIGINAL, IDC_DUO_FILTER}) {
      if (auto* e = Edit(edit)) {
        e->SetMaxLength(4);
        e->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent&) { OnPercentChanged(edit); });
      }
      if (auto* spin = dynamic_cast<wxSpinButton*>(FindWindow(edit + kSpinAfterEdit))) {
        spin->SetRange(0, 100);
        spin->Bind(wxEVT_SPIN, [this, edit](wxSpinEvent& e) {
          // SetValue, unlike ChangeValue, sends a text event, so a click on the arrows takes the
          // same path as typing.
          if (auto* text = Edit(edit)) text->SetValue(std::to_string(e.GetPosition()));
        });
      }
    }
    m_guard = false;
    if (!StartEffectPreview(GetSafeHwnd(), m_record, kDuotone, &m_block, false, m_proxy)) return Fail();
    AttachIconButtons(this, EffectResources());
    AddEffectButtonTips(this, m_proxy->get_NumOfSelectedObjs() > 1);
    // Without the debug setting the controls for naming, adding, deleting and moving presets are
    // hidden; choosing a preset still works.
    if (!DebugMode())
      for (int id : {IDC_DUO_NAME, IDC_DUO_ADD, IDC_DUO_DELETE, IDC_DUO_MOVE})
        if (wxWindow* w = FindWindow(id)) w->Hide();
    ShowBlock();

    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_DUO_ENABLE)))
      check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
        SwitchToCustom();
        m_block.bEnableTwoColor = e.IsChecked() ? 1 : 0;
        Changed(true);
      });
    if (auto* list = Presets()) list->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { OnPresetChosen(e.GetSelection()); });
    if (auto* name = Edit(IDC_DUO_NAME))
      name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        // Add is enabled only while the name field holds some text.
        if (wxWindow* add = FindWindow(IDC_DUO_ADD)) add->Enable(!Edit(IDC_DUO_NAME)->GetValue().empty());
      });
    OnControl(IDC_DUO_ADD, BN_CLICKED, [this] { OnAddPreset(); });
    OnControl(IDC_DUO_DELETE, BN_CLICKED, [this] { OnDeletePreset(); });
    OnControl(IDC_DUO_MOVE, BN_CLICKED, [this] { OnMovePreset(); });
    OnControl(IDC_FE_PREVIEW, BN_CLICKED, [this] { OnPreviewButton(); });
    OnControl(IDC_FE_THUMBNAIL, BN_CLICKED, [this] {
      int position = 0;
      m_proxy->OnThumbnail(Wide(m_title).c_str(), &position);
    });
    OnControl(IDC_FE_STYLEBOX, BN_CLICKED, [this] {
      if (!Validate()) return;
      m_block.nSize = int32_t(sizeof m_block);
      m_proxy->AddToStylebox(int(sizeof m_block), Wide(StyleboxTitle()).c_str(), Wide(kDuotoneName).c_str(), 0);
    });
    OnControl(IDC_FE_PICK, BN_CLICKED, [this] {
      int position = 0;
      if (m_proxy->get_NumOfSelectedObjs() > 1) m_proxy->OnPickObjByIIO(IDC_FE_PICK, &position);
    });
    OnControl(IDC_FE_HELP, BN_CLICKED, [] { ShowEffectHelp(int(kDuotoneHelpTopic)); });
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1) ShowEffectHelp(int(kDuotoneHelpTopic));
      else e.Skip();
    });
    // From here on changes may render the preview; until now Refresh304 returned at once.
    m_ready = true;
    SetUpResizing();
    return TRUE;
  }

  // Validates the percentages, then applies the effect to the document image or adds the block to
  // the stylebox, as the record's flags ask. Only on success does the caller's block receive the
  // result, including the chosen preset's index or -1 for "Custom".
  void OnOK() override {
    if (!Validate()) return;
    const int flags = m_record->nActionType;
    int result = 1;
    if (flags & FE_ACTION_PREVIEW) {
      // A block that was just previewed unchanged is not applied a second time.
      if (std::memcmp(&m_block, &m_previewed, sizeof m_block) != 0) {
        wxBusyCursor wait;
        if (FAILED(m_proxy->ApplyToDocImg())) {
          Finish(0);
          return;
        }
      }
    } else if ((flags & FE_ACTION_OPTIONS_ONLY) && (flags & FE_ACTION_STYLEBOX)) {
      m_block.nSize = int32_t(sizeof m_block);
      result = SUCCEEDED(m_proxy->AddToStylebox(int(sizeof m_block), Wide(StyleboxTitle()).c_str(),
                                                 Wide(kDuotoneName).c_str(), 1))
                   ? 1
                   : 0;
    }
    m_block.nPresetIndex = ChosenPreset();
    if (result && m_record->pOptions) std::memcpy(m_record->pOptions, &m_block, sizeof m_block);
    std::error_code ec;
    // The first accepted dialog writes the presets to the user's own file if there is none yet.
    // The error code overload keeps a failed file check from throwing.
    if (!m_presets.empty() && !std::filesystem::exists(UserTwoColorPresetPath(), ec))
      WriteTwoColorPresets(UserTwoColorPresetPath(), m_presets, ChosenPreset());
    Finish(result);
  }

  void OnCancel() override {
    // The dialog can be cancelled before the preview has started, when there is no proxy yet.
    if (m_proxy) m_proxy->FreeDestBufOnCancel();
    c32SetDLLErrInfo(nullptr, FE_ERR_CANCELLED, 0, 0, 0, 0);
    Finish(0);
  }

  // For the tests.
  const DuotoneOptions& Block() const { return m_block; }
  int RampRenders() const { return m_ramp ? m_ramp->Renders() : 0; }
  // Null unless a colour field is on screen; the field's closing report clears it.
  CColourFieldPopup* OpenField() const { return m_field; }
  CColourWell* Button(int slot) const { return slot == 1 ? m_button1 : m_button2; }
  void ClickButton(int slot, bool arrow, bool right) {
    CColourWell* b = Button(slot);
    const wxSize s = b->GetClientSize();
    // The two points lie on either side of the line that separates the arrow from the colour area.
    OnButtonClick(b, slot, arrow ? wxPoint(s.x - 6, s.y / 2) : wxPoint(8, s.y / 2), right);
  }

 private:
  // Used while the dialog is still initialising, so the closing is queued and carried out once
  // events are processed.
  BOOL Fail() {
    CallAfter([this] { Finish(0); });
    return FALSE;
  }
  void Finish(int result) {
    if (m_sizeKnown) {
      m_maximized = IsMaximized();
      // A maximised window keeps the earlier normal size, so the next run can restore both the
      // size and the maximised state.
      if (!m_maximized) m_storedSize = GetSize();
    }
    EndDialog(result);
  }

  // The dialog can be resized: the preview takes the room, the rest keeps
  // its place at the bottom; its size is kept between runs.
  void SetUpResizing() {
    const wxSize start = GetSize();
    // The size from the resource is also the smallest one allowed, which keeps the controls from
    // overlapping.
    SetMinSize(start);
    if (CRelayoutControl::CreateRelayoutControl(this, m_layout, 0) && m_layout) {
      m_layout->RegisterAllCtrl(this, CRelayoutControl::LS_FixWHAlignLB);
      // All controls are registered at the bottom left first; these buttons and then the preview
      // frame are changed afterwards, since only registered controls can be modified.
      for (int id : {1, 2, IDC_FE_STYLEBOX, IDC_FE_PREVIEW, IDC_FE_PICK, IDC_FE_HELP})
        m_layout->ModifyRegisteredCtrl(static_cast<UINT>(id), CRelayoutControl::LS_FixWHAlignRB);
      m_layout->ModifyRegisteredCtrl(static_cast<UINT>(IDC_FE_PREVIEW_FRAME), CRelayoutControl::LS_FullResizable);
      Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        if (m_layout) m_layout->RelayoutAllCtrl();
        e.Skip();
      });
      flexpane::AttachSizeGrip(*this);
    } else {
      return;  // without relayout the size is not kept either
    }
    m_storedSize = start;
    m_sizeKnown = true;
    m_resize.SetResizeKeyName(kDuotoneResizeKey);
    int w = 0, h = 0;
    bool max = false;
    if (m_resize.LoadDialogSize(w, h, max) && w > 0 && h > 0) {
      // A stored size below the minimum is raised to it, separately for width and height.
      const wxSize size(std::max(w, start.x), std::max(h, start.y));
      SetSize(size);
      CentreOnScreen();
      // The normal size is set before maximising, so restoring the window returns to it.
      if (max) Maximize(true);
      m_storedSize = size;
    }
  }
  wxTextCtrl* Edit(int id) const { return dynamic_cast<wxTextCtrl*>(FindWindow(id)); }
  wxChoice* Presets() const { return dynamic_cast<wxChoice*>(FindWindow(IDC_DUO_PRESET)); }
  std::string StyleboxTitle() const { return EffectString(554, "Duotone Effect"); }

  // Bit 0 of [Internal] Debug in the maker's common ini shows the preset list editing.
  static bool DebugMode() {
    char ini[260] = {};
    // If the ini file's name cannot be found, the preset editing stays hidden.
    if (!k32GetKavloIniFileName(ini, int(sizeof ini))) return false;
    return (GetPrivateProfileInt("Internal", "Debug", 0, ini) & 1) != 0;
  }

 public:
  void DragMarker(int which, int dx) { m_ramp->DragMarker(which, dx); }

  // The colour field's reports (hover, pick; 0 when it closed).
  void OnFieldColour(int message, int slot, uint32_t colour) {
    if (message == 0) {
      // The popup destroys itself shortly after this report, so the pointer has to be dropped now.
      // The well goes back to showing the block's colour.
      m_field = nullptr;
      if (CColourWell* b = Button(slot)) b->Follow();
      return;
    }
    if (CColourWell* b = Button(slot)) b->ShowColour(colour);
    int32_t& field = slot == 1 ? m_block.nColor1 : m_block.nColor2;
    // Hover reports repeat while the cursor moves over one colour, and this check avoids rendering
    // again for the same value. Undoing a tried colour arrives the same way, as a hover with the
    // starting colour.
    if (uint32_t(field) != colour) {
      SwitchToCustom();
      field = int32_t(colour);
      Changed(false);
    }
    if (m_proxy) m_proxy->InvalidateKpView();
  }

 private:
  // A click on the arrow opens the live colour field; a click elsewhere on the well asks for a
  // colour in a dialog. Neither does anything while the two-colour effect is switched off.
  void OnButtonClick(CColourWell* b, int slot, const wxPoint& p, bool right) {
    if (!m_block.bEnableTwoColor) return;
    if (b->OnArrow(p)) {
      // Only one colour field can be open at a time, and the arrow ignores the right button.
      if (right || m_field) return;
      SwitchToCustom();
      // The popup is not deleted here: it destroys itself when dismissed, and its last report
      // clears m_field.
      m_field = new CColourFieldPopup(this, slot, uint32_t(slot == 1 ? m_block.nColor1 : m_block.nColor2), m_channels == 3,
                                [this](int message, int s, uint32_t c) { OnFieldColour(message, s, c); });
      m_field->Position(b->ClientToScreen(wxPoint(0, b->GetClientSize().y)), wxSize(0, 0));
      m_field->Popup();
      return;
    }
    int32_t& field = slot == 1 ? m_block.nColor1 : m_block.nColor2;
    COLORREF colour = COLORREF(field);
    DSAIK32PCB* host = m_record->pdsPCB;
    int asked = 0;
    // The host application is asked first. If it gives no colour, a left click falls back to the
    // standard chooser and a right click ends without a change.
    if (host && host->pProcessCBFct)
      asked = host->pProcessCBFct(kAskHostColour, reinterpret_cast<INT_PTR>(GetSafeHwnd()), right ? 1 : 0, &colour);
    if (!asked && (right || !k32ChooseColor(GetSafeHwnd(), &colour))) return;
    // Picking the same colour again leaves the preset selected and renders nothing.
    if (int32_t(colour) == field) return;
    SwitchToCustom();
    field = int32_t(colour);
    b->Follow();
    Changed(right);
  }

  // ---- presets ----
  void FillPresets() {
    m_presets = ReadTwoColorPresets(TwoColorPresetPathToRead());
    auto* list = Presets();
    if (!list) return;
    list->Clear();
    for (const DuotonePreset& p : m_presets) list->Append(wxString::FromUTF8(p.name));
    // "Custom" is always the last entry, so its position equals the number of presets; with 5
    // presets it is entry 5.
    list->Append(wxString::FromUTF8(EffectString(FE_TEXT_CUSTOM_PRESET, "Custom")));
    const int index = m_block.nPresetIndex;
    list->SetSelection(index >= 0 && index < int(m_presets.size()) ? index : int(m_presets.size()));
    // An index that does not fit the list just read becomes -1, the block's mark for "Custom".
    if (index < 0 || index >= int(m_presets.size())) m_block.nPresetIndex = -1;
  }
  // Gives the index of the selected preset, or -1 for "Custom", for no selection and when there is
  // no list.
  int ChosenPreset() const {
    const auto* list = Presets();
    const int chosen = list ? list->GetSelection() : -1;
    return chosen >= 0 && chosen < int(m_presets.size()) ? chosen : -1;
  }
  // Called before a setting is changed by hand, since the block then no longer matches its preset.
  // It returns at once when "Custom" is already in force, so repeated calls during a drag cost
  // little.
  void SwitchToCustom() {
    if (m_block.nPresetIndex == -1) return;
    m_block.nPresetIndex = -1;
    if (auto* list = Presets()) list->SetSelection(int(list->GetCount()) - 1);
    for (int id : {IDC_DUO_DELETE, IDC_DUO_MOVE})
      if (wxWindow* w = FindWindow(id)) w->Enable(false);
  }
  void OnPresetChosen(int index) {
    if (index < 0 || index >= int(m_presets.size())) return;  // "Custom" carries no block
    std::memcpy(&m_block, &m_presets[size_t(index)].block, sizeof m_block);
    // The copied block brings its own size and index fields, so both are set afresh for this
    // dialog and list.
    m_block.nSize = int32_t(sizeof m_block);
    m_block.nPresetIndex = index;
    ShowBlock();
    // Bringing m_rendered up to date lets a later edit of a percentage be compared with the
    // preset's values.
    m_rendered = m_block;
    Refresh304(true);
  }
  // Adding a preset always writes the file. Deleting and moving write only if the user's file or
  // the file the presets are read from exists.
  void RewritePresets(bool always) {
    const std::filesystem::path file = UserTwoColorPresetPath();
    std::error_code ec;
    if (always || std::filesystem::exists(file, ec) || std::filesystem::exists(TwoColorPresetPathToRead(), ec))
      WriteTwoColorPresets(file, m_presets, ChosenPreset());
  }
  void RefillList(int chosen) {
    auto* list = Presets();
    if (!list) return;
    list->Clear();
    for (const DuotonePreset& p : m_presets) list->Append(wxString::FromUTF8(p.name));
    list->Append(wxString::FromUTF8(EffectString(FE_TEXT_CUSTOM_PRESET, "Custom")));
    // With a negative index nothing is selected, so ChosenPreset gives -1 afterwards.
    if (chosen >= 0) list->SetSelection(chosen);
  }
  void OnAddPreset() {
    auto* name = Edit(IDC_DUO_NAME);
    if (!name || name->GetValue().empty()) return;
    if (!AddTwoColorPreset(m_presets, name->GetValue().utf8_string(), m_block)) return;
    // The added preset is treated as the first in the list, so the block and the selection both
    // point to entry 0.
    m_block.nPresetIndex = 0;
    RefillList(0);
    name->ChangeValue("");
    for (int id : {IDC_DUO_DELETE, IDC_DUO_MOVE})
      if (wxWindow* w = FindWindow(id)) w->Enable(true);
    RewritePresets(true);
    // ChangeValue cleared the name without an event, so the button has to be disabled by hand.
    if (wxWindow* add = FindWindow(IDC_DUO_ADD)) add->Enable(false);
  }
  void OnDeletePreset() {
    const int chosen = ChosenPreset();
    if (chosen < 0) return;
    m_presets.erase(m_presets.begin() + chosen);
    RefillList(-1);
    if (auto* name = Edit(IDC_DUO_NAME)) name->ChangeValue("");
    RewritePresets(false);
  }
  void OnMovePreset() {
    const int moved = MoveTwoColorPresetDown(m_presets, ChosenPreset());
    if (moved < 0) return;
    // The list is refilled before the file is written, because RewritePresets stores the current
    // selection along with the presets.
    RefillList(moved);
    RewritePresets(false);
  }

  // ---- the block in the controls ----
  void ShowBlock() {
    if (auto* check = dynamic_cast<wxCheckBox*>(FindWindow(IDC_DUO_ENABLE))) check->SetValue(m_block.bEnableTwoColor != 0);
    m_ramp->Place(m_block.level1, m_block.level2);
    m_ramp->Render(m_block);
    m_button1->Follow();
    m_button2->Follow();
    m_guard = true;
    SetPercent(IDC_DUO_ORIGINAL, m_block.nOriginalColorValue);
    SetPercent(IDC_DUO_FILTER, m_block.nYellowFilterValue);
    m_guard = false;
    const bool preset = m_block.nPresetIndex != -1 && ChosenPreset() >= 0;
    for (int id : {IDC_DUO_DELETE, IDC_DUO_MOVE})
      if (wxWindow* w = FindWindow(id)) w->Enable(preset);
    if (wxWindow* w = FindWindow(IDC_DUO_ADD)) w->Enable(false);
  }
  void SetPercent(int id, int value) {
    if (auto* e = Edit(id)) e->ChangeValue(std::to_string(value));
    if (auto* spin = dynamic_cast<wxSpinButton*>(FindWindow(id + kSpinAfterEdit)))
      spin->SetValue(std::clamp(value, 0, 100));
  }

  void OnPercentChanged(int id) {
    if (m_guard) return;
    auto* e = Edit(id);
    long typed = 0;
    // Half-typed or empty text is ignored here; Validate refuses it when the dialog is accepted.
    if (!e || !e->GetValue().ToLong(&typed)) return;
    // The value is narrowed as a long before the cast, so a very large number cannot wrap round.
    const int value = ClampPercent(int(std::clamp<long>(typed, -1000, 1000)));
    if (value != typed) {
      m_guard = true;
      // A corrected value is written back under the guard, so the correction does not count as
      // another edit.
      SetPercent(id, value);
      m_guard = false;
    }
    const int32_t& last = id == IDC_DUO_ORIGINAL ? m_rendered.nOriginalColorValue : m_rendered.nYellowFilterValue;
    // Text that leads to the value already rendered, such as "05" after "5", keeps the preset and
    // renders nothing.
    if (value == last) return;
    SwitchToCustom();
    (id == IDC_DUO_ORIGINAL ? m_block.nOriginalColorValue : m_block.nYellowFilterValue) = value;
    Changed(true);
  }

  // After a change of the block: the ramp and the preview follow at once.
  void Changed(bool invalidate) {
    // This copy is what OnPercentChanged compares against, so it must be taken at every change.
    m_rendered = m_block;
    m_ramp->Render(m_block);
    if (m_button1) m_button1->Refresh();
    if (m_button2) m_button2->Refresh();
    Refresh304(invalidate);
  }
  void Refresh304(bool invalidate) {
    // Changes made while the dialog is being built, or before the proxy exists, update the block
    // without touching the preview.
    if (!m_proxy || !m_ready) return;
    if (FAILED(m_proxy->RefreshKpView())) {
      Finish(0);
      return;
    }
    if (invalidate) m_proxy->InvalidateKpView();
  }

  // Reads both percentages into the block, stopping at the first that is empty, not a number or
  // above 100. It then shows the range message and puts the focus on that field.
  bool Validate() override {
    for (int id : {IDC_DUO_ORIGINAL, IDC_DUO_FILTER}) {
      auto* e = Edit(id);
      unsigned long v = 0;
      wxString text = e ? e->GetValue() : wxString();
      text.Trim(true).Trim(false);
      if (!e || text.empty() || !text.ToULong(&v) || v > 100) {
        const std::string message = [] {
          char buffer[128];
          std::snprintf(buffer, sizeof buffer, EffectString(FE_TEXT_RANGE, "The value must be from %d to %d.").c_str(), 0, 100);
          return std::string(buffer);
        }();
        SHOWMBPARAM box{GetSafeHwnd(), kDuotoneName, 0, message.c_str(), 1, 1, kDuotoneHelpTopic, kDuotoneHelpTopic,
                        100, 0, nullptr};
        c32ShowMb(&box);
        if (e) {
          e->SelectAll();
          e->SetFocus();
        }
        return false;
      }
      (id == IDC_DUO_ORIGINAL ? m_block.nOriginalColorValue : m_block.nYellowFilterValue) = int32_t(v);
    }
    return true;
  }

  void OnPreviewButton() {
    if (!Validate()) return;
    if (SUCCEEDED(m_proxy->OnPreView(int(sizeof m_block), Wide(m_title).c_str(), &m_previewed))) {
      // On success the block is remembered so that OnOK need not apply it again. A preview the
      // user cancelled only clears the error record, while any other failure closes the dialog.
      m_previewed = m_block;
    } else if (c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr) == FE_ERR_CANCELLED) {
      c32ResetDLLErrInfo();
    } else {
      Finish(0);
    }
  }

  tagKPVIEWPARAM* m_record;
  std::string m_title;
  DuotoneOptions m_block{};
  // Holds the block as last rendered, so an edit that changes nothing can be told from a real one.
  DuotoneOptions m_rendered{};
  DuotoneOptions m_previewed{};
  ProxyPtr m_proxy;
  int m_channels = 3;
  wxRect m_gradient;
  CTintRamp* m_ramp = nullptr;
  CColourWell* m_button1 = nullptr;
  CColourWell* m_button2 = nullptr;
  // Not owned: the popup removes itself, and OnFieldColour resets this pointer when it closes.
  CColourFieldPopup* m_field = nullptr;
  DuotonePresetList m_presets;
  bool m_guard = false;
  bool m_ready = false;
  CRelayoutControl* m_layout = nullptr;
  ResizeKey m_resize;
  // The last size while not maximised; it is saved only if m_sizeKnown is set.
  wxSize m_storedSize;
  bool m_sizeKnown = false;
  bool m_maximized = false;
};

// Points to the dialog only while its modal loop runs; the test hooks reach it this way.
CDuotoneDialog* g_openDuotone = nullptr;

}  // namespace

INT_PTR RunDuotoneDialog(HWND parent, tagKPVIEWPARAM* record) {
  if (!record || !EffectResources()) return 0;
  CDuotoneDialog dialog(record, OwnerWindow(parent));
  g_openDuotone = &dialog;
  const INT_PTR result = dialog.DoModal();
  // Cleared before the dialog leaves scope, so no hook can follow a dangling pointer.
  g_openDuotone = nullptr;
  return result == 1 ? 1 : 0;
}

namespace testing_hooks {

// Like the other hooks, this reports failure instead of acting when no Duotone dialog is open.
bool DuotoneDragMarker(int which, int dx) {
  if (!g_openDuotone) return false;
  g_openDuotone->DragMarker(which, dx);
  return true;
}
bool DuotoneClickButton(int slot, bool arrow, bool right) {
  if (!g_openDuotone) return false;
  g_openDuotone->ClickButton(slot, arrow, right);
  return true;
}
bool DuotoneFieldOpen() { return g_openDuotone && g_openDuotone->OpenField(); }
wxWindow* DuotoneFieldWindow() { return g_openDuotone ? g_openDuotone->OpenField() : nullptr; }
bool DuotoneFieldMouse(int x, int y, bool click) {
  if (!g_openDuotone || !g_openDuotone->OpenField()) return false;
  CColourFieldPopup* field = g_openDuotone->OpenField();
  wxMouseEvent e(click ? wxEVT_LEFT_DOWN : wxEVT_MOTION);
  e.SetPosition(wxPoint(x, y));
  e.SetEventObject(field);
  // The made-up event goes through the field's own handlers, so hovering and picking behave as
  // with a real mouse. A click also dismisses the field.
  field->GetEventHandler()->ProcessEvent(e);
  return true;
}
bool DuotoneFieldDismiss() {
  if (!g_openDuotone || !g_openDuotone->OpenField()) return false;
  g_openDuotone->OpenField()->Close();
  return true;
}
bool DuotoneBlock(DuotoneOptions& block) {
  if (!g_openDuotone) return false;
  block = g_openDuotone->Block();
  return true;
}
// The result -1 means that no dialog is open, which differs from 0, an open dialog that has
// rendered nothing yet.
int DuotoneRampRenders() { return g_openDuotone ? g_openDuotone->RampRenders() : -1; }

}  // namespace testing_hooks

}  // namespace k32feui
