// The parameter dialogs of the effects: one dialog class that the
// description table of each effect drives. It keeps a private copy of the
// effect's option block, shows it live through the before/after preview
// server, renders again at most once per timer tick and only when a value
// really changed, checks every number against its range, and remembers the
// window size of the resizable ones.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "kpibase/KpViewServer.h"
#include "EffectControls.h"
#include "EffectDialogs.h"
#include "Flexpane/RelayoutControl.h"
#include "Flexpane/SizeGrip.h"
#include "Kl3dui/IconButton.h"
#include "Kl3dui/Knob.h"
#include "ResizeKey.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "k32Fe/k32Fe.h"
#include "k32FeUI_s/EffectDialogModel.h"
#include "platform/Com.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/Dialog.h"
#include "res/k32FeUIRes.h"

namespace k32feui {

namespace {

constexpr UINT kTipStylebox = res::k32FeUIRes::text::AddEffectToStylebox, kTipPreview = res::k32FeUIRes::text::PreviewResult, kTipPick = res::k32FeUIRes::text::PickOneObjectFromYourSelected;
constexpr int kMotionBlur = 13;
// The preview's zoom bar goes right under the views.
constexpr UINT kNoBenchControl = static_cast<UINT>(-1);

// Renders asked for by the open dialog's RefreshPreview, read through OpenDialogRefreshes; -1
// while no dialog is open.
int g_refreshes = -1;


// Controls write their changes into m_model, and the timer later asks the model whether a render
// is due. The preview proxy is given the address of the model's block, so the model must outlive
// the proxy. The caller's options are written in OnOK alone, after success.
class CEffectDialog : public CDialog {
 public:
  CEffectDialog(const EffectDialogSpec& spec, tagKPVIEWPARAM* record, wxWindow* parent)
      : CDialog(res::k32FeUIRes::dialog::AddNoiseDialog + static_cast<UINT>(spec.index), parent, EffectResources()),
        m_record(record),
        m_model(spec, record->pOptions),
        m_timer(this, FE_REFRESH_TIMER),
        m_title(TextOf(spec.index).title),
        m_name(TextOf(spec.index).name) {}

  // The timer goes first so that no tick can reach a released proxy, and the proxy goes while the
  // model's block still exists.
  ~CEffectDialog() override {
    m_timer.Stop();
    if (m_layout) m_layout->DestroyRelayoutControl(this);
    m_proxy.reset();
    g_refreshes = -1;
  }
  CEffectDialog(const CEffectDialog&) = delete;
  CEffectDialog& operator=(const CEffectDialog&) = delete;

  BOOL OnInitDialog() override {
    const EffectDialogSpec& s = m_model.Spec();
    SetTitle(wxString::FromUTF8(m_title));
    g_refreshes = 0;
    // The controls are filled before the preview starts, so the handlers they trigger must not
    // rely on m_proxy.
    SetUpValues();
    SetUpChoices();
    ApplyButtonFlags(m_record->nActionType);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); }, FE_REFRESH_TIMER);
    m_timer.Start(s.timerMs);
    if (!StartPreview()) {
      m_timer.Stop();
      // The dialog is still being initialised here, so closing it is queued until this method has
      // returned. The timer is already stopped, because OnTick uses the proxy without testing it.
      CallAfter([this] { EndDialog(0); });
      return FALSE;
    }
    AttachIconButtons(this, EffectResources());
    // Asks the proxy for the number of selected objects, so it has to follow StartPreview.
    AddEffectButtonTips(this, m_proxy->get_NumOfSelectedObjs() > 1);
    OnControl(IDC_FE_PREVIEW, BN_CLICKED, [this] { OnPreviewButton(); });
    OnControl(IDC_FE_THUMBNAIL, BN_CLICKED, [this] { OnThumbnailButton(); });
    OnControl(IDC_FE_STYLEBOX, BN_CLICKED, [this] { OnStyleboxButton(); });
    OnControl(IDC_FE_PICK, BN_CLICKED, [this] { OnPickButton(); });
    OnControl(IDC_FE_HELP, BN_CLICKED, [this] { ShowEffectHelp(FE_HELP_BASE + m_model.Spec().index); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_F1) ShowEffectHelp(FE_HELP_BASE + m_model.Spec().index);
      else e.Skip();
    });
    m_model.ResetPreviewed();
    if (s.resizeKey) SetUpResizing();
    return TRUE;
  }

  // The size is saved after the modal loop has ended, from the values Finish recorded. If the
  // preview never started, m_sizeKnown is false and the stored size is left alone.
  INT_PTR DoModal() override {
    const INT_PTR result = CDialog::DoModal();
    if (m_model.Spec().resizeKey && m_sizeKnown) {
      m_resize.SetResizeKeyName(m_model.Spec().resizeKey);
      m_resize.SaveDialogSize(m_storedSize.x, m_storedSize.y, m_maximized);
    }
    return result;
  }

  // With the preview flag, the effect is applied to the document unless the block still matches
  // the last previewed one. With options-only and stylebox together, the effect is added to the
  // stylebox and a failure there gives 0. In the remaining cases only the options are handed back.
  void OnOK() override {
    if (!ValidateAll()) return;
    const int flags = m_record->nActionType;
    int result = 1;
    if (flags & FE_ACTION_PREVIEW) {
      if (!m_model.MatchesPreviewed() && FAILED(m_proxy->ApplyToDocImg())) {
        Finish(0);
        return;
      }
    } else if ((flags & FE_ACTION_OPTIONS_ONLY) && (flags & FE_ACTION_STYLEBOX)) {
      result = SUCCEEDED(m_proxy->AddToStylebox(m_model.BlockSize(), Wide(m_model.StyleboxTitle()).c_str(),
                                                 Wide(m_name).c_str(), 1))
                   ? 1
                   : 0;
    }
    // The caller's block changes only on success and must have room for BlockSize bytes.
    if (result == 1 && m_record->pOptions)
      std::memcpy(m_record->pOptions, m_model.Block(), static_cast<size_t>(m_model.BlockSize()));
    Finish(result);
    // Motion Blur tells its host that it is done.
    if (m_model.Spec().index == kMotionBlur && m_record->pdsPCB && m_record->pdsPCB->pProcessCBFct)
      m_record->pdsPCB->pProcessCBFct(8, 0, 0, m_record->pdsPCB->pData);
  }

  // Cancel and failure both end with 0; the recorded error lets the caller tell them apart. The
  // proxy is tested because a cancel may arrive without a running preview.
  void OnCancel() override {
    if (m_proxy) m_proxy->FreeDestBufOnCancel();
    c32SetDLLErrInfo(nullptr, FE_ERR_CANCELLED, 0, 0, 0, 0);
    Finish(0);
  }

 private:
  // OK, Cancel and failed renders all end here. The timer stops first so that no tick renders
  // during closing, and the size is read while the window still has it.
  void Finish(int result) {
    m_timer.Stop();
    RememberSize();
    m_model.ResetPreviewed();
    EndDialog(result);
  }

  wxTextCtrl* Edit(int v) const {
    // Trios count from 1: trio 1 has the id IDC_FE_EDIT1 and trio 2 the next one. The result is
    // null when the template has no such edit, and callers have to allow for that.
    return dynamic_cast<wxTextCtrl*>(FindWindow(IDC_FE_EDIT1 - 1 + m_model.Spec().values[v].trio));
  }
  wxSlider* Slider(int v) const {
    return dynamic_cast<wxSlider*>(FindWindow(IDC_FE_SLIDER1 - 1 + m_model.Spec().values[v].trio));
  }
  // The trio's trackbar (Average, Emphasize Edges and Emboss have one beside
  // the slider button); both drive the same value.
  wxSlider* Trackbar(int v) const {
    return dynamic_cast<wxSlider*>(FindWindow(IDC_FE_TRACKBAR1 - 1 + m_model.Spec().values[v].trio));
  }
  void MoveSliders(int v) {
    for (wxSlider* sl : {Trackbar(v), Slider(v)})
      if (sl) sl->SetValue(m_model.Pending(v));
  }

  void ShowValue(int v) {
    // ChangeValue sends no text event, so showing a value does not come back through OnTyped as if
    // the user had typed it.
    if (wxTextCtrl* e = Edit(v)) e->ChangeValue(m_model.ValueText(v));
    MoveSliders(v);
  }

  // A drag only writes the edit; its end (or a key or page step) becomes the
  // pending value.
  void BindSlider(wxSlider* sl, int v) {
    const EffectValueSpec& value = m_model.Spec().values[v];
    sl->SetRange(value.min, value.max);
    sl->SetPageSize(value.page);
    // A tick step of 0 in the table is raised to 1.
    if (sl->HasFlag(wxSL_AUTOTICKS)) sl->SetTickFreq(std::max(1, value.tic));
    sl->Bind(wxEVT_SCROLL_THUMBTRACK, [this, v](wxScrollEvent& e) {
      // While this is set OnTick returns at once, so nothing is rendered in the middle of a drag.
      m_model.SetDragging(true);
      if (wxTextCtrl* ed = Edit(v))
        ed->ChangeValue(m_model.Spec().values[v].tenths ? FormatTenths(e.GetPosition())
                                                        : std::to_string(e.GetPosition()));
    });
    sl->Bind(wxEVT_SCROLL_CHANGED, [this, v](wxScrollEvent& e) { OnSlid(v, e.GetPosition()); });
    sl->Bind(wxEVT_SLIDER, [this, v](wxCommandEvent& e) {
      // This event also arrives during a drag, where the track handler has already updated the
      // edit; the test leaves key and page steps to be handled here.
      if (!m_model.Dragging()) OnSlid(v, e.GetInt());
    });
  }

  void SetUpValues() {
    const EffectDialogSpec& s = m_model.Spec();
    for (int v = 0; v < s.valueCount; ++v) {
      const EffectValueSpec& value = s.values[v];
      for (wxSlider* sl : {Trackbar(v), Slider(v)})
        if (sl) BindSlider(sl, v);
      if (wxTextCtrl* e = Edit(v)) {
        e->SetMaxLength(static_cast<unsigned long>(value.textLimit));
        e->Bind(wxEVT_TEXT, [this, v](wxCommandEvent&) { OnTyped(v); });
      }
      if (auto* spin = dynamic_cast<wxSpinButton*>(FindWindow(IDC_FE_SPIN1 - 1 + value.trio))) {
        // The spin button serves only for its two arrows. Each event is vetoed so that its own
        // position never moves, and OnSpin works out the new number from the edit.
        spin->SetRange(-1000000, 1000000);
        spin->Bind(wxEVT_SPIN_UP, [this, v](wxSpinEvent& e) { OnSpin(v, +1); e.Veto(); });
        spin->Bind(wxEVT_SPIN_DOWN, [this, v](wxSpinEvent& e) { OnSpin(v, -1); e.Veto(); });
      }
      // Comes after BindSlider, because a slider limits a value to the range it has at that
      // moment.
      ShowValue(v);
    }
  }

  void SetUpChoices() {
    const EffectDialogSpec& s = m_model.Spec();
    for (int c = 0; c < s.choiceCount; ++c) {
      const EffectChoiceSpec& choice = s.choices[c];
      // Radio button ids are consecutive: a first id of 100 with 3 buttons covers 100 to 102.
      CheckRadioButton(choice.firstId, choice.firstId + choice.count - 1, m_model.ChoiceButton(c));
      for (int k = 0; k < choice.count; ++k)
        OnControl(static_cast<UINT>(choice.firstId + k), BN_CLICKED, [this, c, id = choice.firstId + k] {
          m_model.Choose(c, id);
        });
    }
    if (s.check.id) {
      bool on = m_model.Checked();
      if (s.index == 13 && !m_record->pSrcMask) {
        // Spreading outside the object needs an object.
        on = false;
        EnableDlgItem(s.check.id, FALSE);
      }
      // Effect 11 without a mask also has its box disabled, but the box still shows the stored
      // state.
      if (s.index == 11 && !m_record->pSrcMask) EnableDlgItem(s.check.id, FALSE);
      CheckDlgButton(s.check.id, on ? BST_CHECKED : BST_UNCHECKED);
      OnControl(static_cast<UINT>(s.check.id), BN_CLICKED, [this] { OnChecked(); });
      EnableNoiseLevel();
    }
    if (auto* swatch = dynamic_cast<CColorSwatch*>(FindWindow(IDC_FE_COLOUR))) {
      swatch->SetSwatch(m_record->nSrcImageType == 32, static_cast<COLORREF>(m_model.Field(s.colourField)));
      swatch->SetHostRecord(m_record->pdsPCB);
    }
    if (auto* ring = dynamic_cast<CDirButtons*>(FindWindow(IDC_FE_DIRECTION)))
      ring->SetDirection(m_model.Field(s.directionField), 8);
    // Motion Blur's angle: the knob and the edit show the same value.
    if (auto* knob = dynamic_cast<CKnob*>(FindWindow(IDC_FE_KNOB)); knob && s.valueCount > 1) {
      knob->SetRange(s.values[1].min, s.values[1].max);
      knob->SetValue(m_model.Pending(1));
      knob->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) {
        // SetValue, unlike ChangeValue, sends a text event, and that is how the knob's number
        // reaches the model through OnTyped.
        if (wxTextCtrl* edit = Edit(1)) edit->SetValue(std::to_string(e.GetInt()));
        // Must follow SetValue, because OnTyped sets m_delay to 1 itself.
        m_delay = e.GetExtraLong() ? 1 : 0;  // a final turn renders on the next tick
      });
    }
    // A negative field index means the effect has no random seed.
    if (s.seedField >= 0)
      OnControl(IDC_FE_RANDOM, BN_CLICKED, [this] {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        // The mask keeps the seed between 0 and 32767.
        m_model.SetSeed(std::rand() & 0x7FFF);
      });
  }

  void EnableNoiseLevel() {
    // Effect 18 alone ties its second value to the check box: edit, spin button and slider are
    // usable only while it is ticked.
    if (m_model.Spec().index != 18) return;
    const BOOL on = m_model.Checked();
    for (int id : {IDC_FE_EDIT1 + 1, IDC_FE_SPIN1 + 1, IDC_FE_SLIDER1 + 1}) EnableDlgItem(id, on);
  }

  // Each button has one bit that disables it and another that hides it. F1 has a handler of its
  // own and opens the help whatever these bits say.
  void ApplyButtonFlags(int flags) {
    if (wxWindow* w = FindWindow(IDC_FE_STYLEBOX)) {
      if (flags & 0x08) w->Enable(false);
      if (flags & 0x20) w->Hide();
    }
    if (wxWindow* w = FindWindow(IDC_FE_HELP)) {
      if (flags & 0x10) w->Enable(false);
      if (flags & 0x40) w->Hide();
    }
  }

  bool StartPreview() {
    // RefreshKpView takes no options, so the block passed here is what connects later edits with
    // the preview. It has to be the model's own block, not a temporary copy.
    return StartEffectPreview(GetSafeHwnd(), m_record, m_model.Spec().index, m_model.Block(),
                              m_model.Spec().usesActionEx, m_proxy);
  }

  void SetUpResizing() {
    // The template's size becomes the smallest size allowed, so it is read before any stored size
    // is applied.
    m_startSize = GetSize();
    SetMinSize(m_startSize);
    if (CRelayoutControl::CreateRelayoutControl(this, m_layout, 0) && m_layout) {
      // The controls are registered and the size handler is bound before the stored size is set,
      // so that SetSize below already moves them.
      m_layout->RegisterAllCtrl(this, CRelayoutControl::LS_FixWHAlignLB);
      for (int id : {1, 2, IDC_FE_STYLEBOX, IDC_FE_PREVIEW, IDC_FE_PICK, IDC_FE_HELP})
        m_layout->ModifyRegisteredCtrl(static_cast<UINT>(id), CRelayoutControl::LS_FixWHAlignRB);
      m_layout->ModifyRegisteredCtrl(static_cast<UINT>(IDC_FE_PREVIEW_FRAME), CRelayoutControl::LS_FullResizable);
      Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        if (m_layout) m_layout->RelayoutAllCtrl();
        e.Skip();
      });
      flexpane::AttachSizeGrip(*this);
    }
    m_storedSize = m_startSize;
    m_sizeKnown = true;
    m_resize.SetResizeKeyName(m_model.Spec().resizeKey);
    int w = 0, h = 0;
    bool max = false;
    if (m_resize.LoadDialogSize(w, h, max) && w > 0 && h > 0) {
      // Each side is raised to the starting size on its own: a stored 350 by 500 with a start of
      // 400 by 300 opens at 400 by 500.
      const wxSize size(std::max(w, m_startSize.x), std::max(h, m_startSize.y));
      SetSize(size);
      CentreOnScreen();
      if (max) Maximize(true);
      // Keeps the normal size even when the window was just maximized, so that it can be saved
      // again with the flag.
      m_storedSize = size;
    }
  }

  void RememberSize() {
    if (!m_model.Spec().resizeKey || !m_sizeKnown) return;
    m_maximized = IsMaximized();
    // A maximized window leaves the last known normal size in place, and the flag is saved beside
    // it.
    if (!m_maximized) m_storedSize = GetSize();
  }

  void OnTyped(int v) {
    wxTextCtrl* e = Edit(v);
    if (!e) return;
    std::string text = e->GetValue().ToStdString();
    if (m_model.Spec().values[v].tenths) {
      // Limits of such values are held in tenths: a minimum of 5 means 0.5.
      const EffectValueSpec& value = m_model.Spec().values[v];
      if (auto filtered = FilterDecimalText(text, value.min / 10.0, value.max / 10.0)) {
        text = *filtered;
        // ChangeValue avoids calling this handler again, and the caret is put back at the end
        // after the text was replaced.
        e->ChangeValue(text);
        e->SetInsertionPointEnd();
      }
    }
    int mirrored = -1;
    // When the model turns the text down, sliders and knob stay where they are, so a half-typed
    // number does not move them. `mirrored` receives the index of another value that changed along
    // with this one, or stays -1.
    if (!m_model.TypeValue(v, text, &mirrored)) return;
    if (m_model.Spec().index == kMotionBlur) m_delay = 1;
    MoveSliders(v);
    if (mirrored >= 0) ShowValue(mirrored);
    if (auto* knob = dynamic_cast<CKnob*>(FindWindow(IDC_FE_KNOB)); knob && v == 1) knob->SetValue(m_model.Pending(v));
  }

  void OnSlid(int v, int position) {
    m_model.SlideValue(v, position);
    ShowValue(v);
    // With the box of effect 12 ticked, the other of its two values is shown afresh too, in case
    // the model moved it along.
    if (m_model.Spec().index == 12 && m_model.Checked()) ShowValue(v == 0 ? 1 : 0);
  }

  void OnSpin(int v, int step) {
    const EffectValueSpec& value = m_model.Spec().values[v];
    wxTextCtrl* e = Edit(v);
    if (!e) return;
    if (value.tenths) {
      const std::optional<double> now = ReadDecimal(e->GetValue().ToStdString());
      // The half added or taken away makes the cast round to the nearest tenth: 2.5 becomes 25,
      // and -0.7 becomes -7. If the text is no number, the pending value is the starting point.
      const int position = now ? static_cast<int>(*now * 10 + (*now >= 0 ? 0.5 : -0.5)) : m_model.Pending(v);
      const double next = StepTenths(position, step, value.min / 10.0, value.max / 10.0);
      e->SetValue(FormatTenths(static_cast<int>(next * 10 + 0.5)));
    } else {
      const std::optional<int> now = ReadUnsigned(e->GetValue().ToStdString());
      // Stepping up from 100 in a range of 0 to 100 gives 101, which is cut back to 100. SetValue
      // then sends the text event that carries the number into the model.
      const int next = std::clamp(now.value_or(m_model.Pending(v)) + step, value.min, value.max);
      e->SetValue(std::to_string(next));
    }
  }

  void OnChecked() {
    const EffectDialogSpec& s = m_model.Spec();
    m_model.SetCheck(IsDlgButtonChecked(s.check.id) == BST_CHECKED);
    if (s.index == 12 && m_model.Checked()) ShowValue(0);
    EnableNoiseLevel();
  }

  // Colour and direction live in their controls; they are read at each tick.
  void ReadPictureControls() {
    const EffectDialogSpec& s = m_model.Spec();
    if (auto* swatch = dynamic_cast<CColorSwatch*>(FindWindow(IDC_FE_COLOUR)))
      if (static_cast<int32_t>(swatch->Colour()) != m_model.Field(s.colourField)) m_model.SetColour(static_cast<int32_t>(swatch->Colour()));
    if (auto* ring = dynamic_cast<CDirButtons*>(FindWindow(IDC_FE_DIRECTION)))
      if (ring->Direction() != m_model.Field(s.directionField)) m_model.SetDirection(ring->Direction());
  }

  // One refresh at most per tick, and only when a value really differs.
  bool RefreshPreview() {
    ReadPictureControls();
    if (!m_model.Tick()) return true;
    ++g_refreshes;
    if (FAILED(m_proxy->RefreshKpView())) {
      Finish(0);
      return false;
    }
    return true;
  }

  void OnTick() {
    if (m_model.Dragging()) return;
    if (m_model.Spec().index == kMotionBlur) {
      // Motion Blur redraws its views and lets a typed or dragged change
      // settle for a tick before rendering it.
      m_proxy->KpviewAction(8, 0, 0);
      // A typed change sets m_delay to 1: the first tick raises it to 2 and waits, the second
      // renders. Starting from 0 there are two waiting ticks. Each further change by typing or
      // knob sets the delay back, so rendering holds off while the value keeps moving.
      if (m_model.Changed() && m_delay < 2) {
        ++m_delay;
        return;
      }
      m_delay = 0;
    }
    RefreshPreview();
  }

  bool ValidateAll() {
    // Read here as well, so that a colour or direction picked just before OK does not depend on
    // another tick.
    ReadPictureControls();
    std::vector<std::string> texts;
    // Texts are gathered in value order, because Validate answers with an index into the same
    // list, or a negative number when all are in range. A value without an edit contributes the
    // model's own text.
    for (int v = 0; v < m_model.Spec().valueCount; ++v)
      texts.push_back(Edit(v) ? Edit(v)->GetValue().ToStdString() : m_model.ValueText(v));
    const int bad = m_model.Validate(texts);
    if (bad < 0) return true;
    const EffectValueSpec& value = m_model.Spec().values[bad];
    if (value.tenths)
      ShowRangeMessage(GetSafeHwnd(), m_model.Spec().index, value.min / 10.0, value.max / 10.0, true);
    else
      ShowRangeMessage(GetSafeHwnd(), m_model.Spec().index, value.min, value.max, false);
    if (wxTextCtrl* e = Edit(bad)) {
      e->SelectAll();
      e->SetFocus();
    }
    return false;
  }

  void OnPreviewButton() {
    // The order matters: a failed refresh has already closed the dialog, so validation must not
    // run after it.
    if (!RefreshPreview() || !ValidateAll()) return;
    if (SUCCEEDED(m_proxy->OnPreView(m_model.BlockSize(), Wide(m_title).c_str(), m_model.Block()))) {
      // Lets OnOK skip applying the effect again as long as the options stay the same.
      m_model.MarkPreviewed();
      return;
    }
    // A preview the user cancelled keeps the dialog open, and its error is cleared so that it is
    // not taken for a later failure. Any other error closes the dialog with 0.
    if (c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr) == FE_ERR_CANCELLED) {
      c32ResetDLLErrInfo();
      return;
    }
    Finish(0);
  }

  void OnThumbnailButton() {
    if (!ValidateAll()) return;
    int position = 0;
    m_proxy->OnThumbnail(Wide(m_title).c_str(), &position);
  }

  void OnStyleboxButton() {
    if (!RefreshPreview() || !ValidateAll()) return;
    m_proxy->AddToStylebox(m_model.BlockSize(), Wide(m_model.StyleboxTitle()).c_str(), Wide(m_name).c_str(), 0);
  }

  void OnPickButton() {
    // The button is hidden for a single object; this covers a click that arrives all the same.
    if (m_proxy->get_NumOfSelectedObjs() <= 1) return;
    int position = 0;
    m_proxy->OnPickObjByIIO(IDC_FE_PICK, &position);
  }

  // Belongs to the caller and has to stay valid until DoModal returns.
  tagKPVIEWPARAM* m_record;
  EffectDialogModel m_model;
  wxTimer m_timer;
  std::string m_title, m_name;
  ProxyPtr m_proxy;
  CRelayoutControl* m_layout = nullptr;
  ResizeKey m_resize;
  // m_storedSize is the last size while not maximized, the one that DoModal saves.
  wxSize m_startSize, m_storedSize;
  // Ticks that a Motion Blur change has waited so far, from 0 to 2.
  int m_delay = 0;
  bool m_sizeKnown = false;
  bool m_maximized = false;
};

// The parameter dialogs plug into the core at load.
// The templates' knob and icon buttons come from the 3D control library.
struct RunnerInstaller {
  RunnerInstaller() {
    Kl3dRegister(nullptr);
    SetDialogRunner(&RunEffectDialog);
  }
  ~RunnerInstaller() {
    // Undoes the constructor in reverse, so no dialog can be started once its control classes are
    // gone.
    SetDialogRunner(nullptr);
    Kl3dUnregister(nullptr);
  }
} g_installer;

}  // namespace

std::u16string Wide(const std::string& text) {
  std::u16string out;
  // Each byte becomes one unit, without decoding, and at most 128 are kept. The cast stops sign
  // extension: byte E9 becomes 00E9, not FFE9.
  for (size_t i = 0; i < text.size() && out.size() < 128; ++i) out += static_cast<unsigned char>(text[i]);
  return out;
}

void AddEffectButtonTips(wxWindow* dialog, bool severalObjects) {
  if (wxWindow* w = dialog->FindWindow(IDC_FE_PREVIEW))
    w->SetToolTip(wxString::FromUTF8(EffectString(kTipPreview, "Preview the result")));
  if (wxWindow* w = dialog->FindWindow(IDC_FE_STYLEBOX))
    w->SetToolTip(wxString::FromUTF8(EffectString(kTipStylebox, "Add this effect to Stylebox")));
  if (wxWindow* w = dialog->FindWindow(IDC_FE_PICK)) {
    if (!severalObjects) w->Hide();
    else w->SetToolTip(wxString::FromUTF8(EffectString(kTipPick, "Pick one object from your selected objects")));
  }
}

bool StartEffectPreview(HWND dialog, tagKPVIEWPARAM* record, int index, void* block, bool actionEx,
                        ProxyPtr& proxy) {
  IKpViewProxy* made = nullptr;
  if (FAILED(CoCreateInstance(CLSID_KpViewProxy, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                              IID_IKpViewProxy, reinterpret_cast<void**>(&made))) ||
      !made)
    return false;
  // The holder takes over the reference at once, so the failures below need no release of their
  // own.
  proxy.reset(made);
  IGeneralUtil* util = nullptr;
  // Only tests that the server offers this interface; the pointer is released straight away.
  if (FAILED(proxy->QueryInterface(IID_IGeneralUtil, reinterpret_cast<void**>(&util))) || !util) return false;
  util->Release();
  record->hWndParent = dialog;
  void* fn = reinterpret_cast<void*>(&k32FeAction);
  // The mask flag and the extended entry point are set together, since the server receives the
  // function as an untyped pointer and cannot check which one it got.
  if (actionEx) {
    record->bSupportMask = 1;
    fn = reinterpret_cast<void*>(&k32FeActionEx);
  }
  return SUCCEEDED(proxy->InitKpView(IDC_FE_PREVIEW_FRAME, kNoBenchControl, dialog, record, index, block, fn));
}

HINSTANCE EffectResources() {
  // Loaded at the first call and kept. A failed load is not tried again, which is why
  // RunEffectDialog tests the handle.
  static HINSTANCE resources = LoadResourceLibrary("k32FeUIRes");
  return resources;
}

std::string EffectString(UINT id, const char* fallback) {
  std::string text = platform::LoadResourceString(EffectResources(), id);
  return text.empty() ? std::string(fallback) : text;
}

namespace {
int g_lastHelpTopic = 0;
}  // namespace

int LastHelpTopic() { return g_lastHelpTopic; }

void ShowEffectHelp(int topic) {
  // The help file lies beside this library.
  g_lastHelpTopic = topic;
  // The address of a function in this library finds the library's own folder rather than that of
  // the host program.
  const std::filesystem::path module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&ShowEffectHelp));
  if (!module.empty()) platform::ShowHelpFile(module.parent_path(), "Quennet.CHM", static_cast<unsigned long>(topic));
}

wxWindow* OwnerWindow(HWND parent) { return parent ? platform::ui::GetHandleWindow(parent) : nullptr; }

void ShowRangeMessage(HWND dialog, int index, double low, double high, bool decimals) {
  std::string format = EffectString(FE_TEXT_RANGE, "The value must be from %d to %d.");
  char text[256];
  if (decimals) {
    // A decimal range is written as decimals: "%d" becomes "%g".
    for (size_t at = format.find("%d"); at != std::string::npos; at = format.find("%d", at + 2)) format[at + 1] = 'g';
    std::snprintf(text, sizeof text, format.c_str(), low, high);
  } else {
    std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(low), static_cast<int>(high));
  }
  const DWORD topic = static_cast<DWORD>(FE_HELP_BASE + index);
  SHOWMBPARAM box{dialog, TextOf(index).title, 0, text, 1, 1, topic, topic, 100, 0, nullptr};
  c32ShowMb(&box);
}

INT_PTR RunEffectDialog(int index, HWND parent, tagKPVIEWPARAM* record) {
  // These four effects have dialogs of their own and are passed on before the record is checked;
  // the rest need an entry in the description table.
  if (index == 4) return RunCustomFilterDialog(parent, record);
  if (index == 22) return RunCustomEffectDialog(parent, record);
  if (index == 23) return RunWarpDialog(parent, record);
  if (index == 34) return RunDuotoneDialog(parent, record);
  const EffectDialogSpec* spec = FindDialogSpec(index);
  if (!spec || !record || !EffectResources()) return 0;
  CEffectDialog dialog(*spec, record, OwnerWindow(parent));
  const INT_PTR result = dialog.DoModal();
  // Any result other than 1 is reported as 0.
  return result == 1 ? 1 : 0;
}

int OpenDialogRefreshes() { return g_refreshes; }

}  // namespace k32feui
