/*
 * Adjusts levels without accumulating loss: the picture is copied when the tab appears, and every
 * change maps that copy afresh into the session's working image. Shown takes the copies and sets
 * default levels; slider moves and picked pixels then change m_levels, and ShowLevels, ApplyTone
 * and SetViewImage carry them to the controls, the session and the view. Hidden applies once more,
 * appends a record for replay, detaches the view and frees the copies. A null m_unadjusted
 * therefore means that no tone visit is running, and several methods test it. Mouse messages come
 * back from the view through a static hook and a file-wide pointer.
 */
#include "TonePanel.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/button.h>
#include <wx/utils.h>

#include "PanelActions.h"
#include "PanelTexts.h"
#include "k32xView/k32xView.h"
#include "platform/ui/WinMessages.h"

namespace retouch {
namespace {

// MakePreview and GetPreview are both given this pair throughout the panel, so the preview that is
// read back has the size that was asked for.
constexpr int kBoxWidth = CPreviewBox::kWidth - 4;
constexpr int kBoxHeight = CPreviewBox::kHeight - 4;
constexpr int kSliderIds[3] = {kHighlightSliderId, kMidtoneSliderId, kShadowSliderId};

// The view's hooks are plain functions: the shown tone panel is reached
// through this.
CTonePanel* g_currentTonePanel = nullptr;

// The handle is taken by reference and cleared, so freeing the same member twice does nothing the
// second time.
void Free(HBUF32& b) {
  if (b) buf32Free(b);
  b = nullptr;
}

}  // namespace

CTonePanel::CTonePanel(CAdjustImageDlg* owner) : CAdjustPanel(owner, kTabTone) {
  // The whole working image in a zoomable view takes the preview's place.
  m_view = kxvCreateWindow(this, kViewId, RECT{0, 0, CPreviewBox::kWidth, CPreviewBox::kHeight}, true);
  // Without a view window the ordinary preview keeps its place in the sizer, and SetViewImage,
  // UpdateCursor and the zoom buttons return early on the same test.
  if (wxWindow* view = kxvWindow(m_view)) {
    view->SetMinSize(wxSize(CPreviewBox::kWidth, CPreviewBox::kHeight));
    // Replace swaps the sizer item but does not destroy the old window. The preview stays a child
    // of this panel, so it has to be hidden as well.
    GetSizer()->Replace(m_preview, view);
    m_preview->Hide();
    _XVCallbacks cb{sizeof(_XVCallbacks), 0, nullptr, &CTonePanel::ViewHook, nullptr};
    kxvAction(m_view, XVA_SETCALLBACKS, &cb, 0);
    kxvAction(m_view, XVA_SETSCROLLBARS, nullptr, 0);
    kxvAction(m_view, XVA_REMOVECORNERBOX, nullptr, 0);
  }

  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Channel", wxDefaultPosition, wxSize(80, -1)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_channelList = new wxChoice(this, kChannelId);
  // The entry's position is used directly as the index into m_levels, so the order of the texts
  // must match the channels: 0 is the composite, and 1 to 3 are red, green and blue as OnPick
  // fills them.
  for (UINT i = 0; i < 4; ++i) m_channelList->Append(wxString::FromUTF8(PanelText(kTextFirstChannel + i).substr(0, 63)));
  m_channelList->SetSelection(0);
  top->Add(m_channelList);
  m_controls->Add(top, 0, wxBOTTOM, 6);
  m_histogram = new CHistogramWnd(this, wxSize(258, 100));
  m_controls->Add(m_histogram, 0, wxBOTTOM, 6);

  auto* grid = new wxFlexGridSizer(2, 4, 6);
  grid->AddGrowableCol(1);
  const char* labels[3] = {"Highlight", "Midtone", "Shadow"};
  const int defaults[3] = {kDefaultHighlight, kDefaultMidtone, kDefaultShadow};
  for (size_t i = 0; i < 3; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, labels[i], wxDefaultPosition, wxSize(80, -1)), 0, wxALIGN_CENTER_VERTICAL);
    m_sliders[i] = new wxSlider(this, kSliderIds[i], defaults[i], 0, 255, wxDefaultPosition, wxSize(258, -1),
                                wxSL_HORIZONTAL | wxSL_LABELS);
    grid->Add(m_sliders[i], 1, wxEXPAND);
    // ShowLevels raises m_settingSliders while it writes the controls, so an event caused by such
    // a write is not taken for a move by the user and fed back into the levels.
    m_sliders[i]->Bind(wxEVT_SLIDER, [this, i](wxCommandEvent&) {
      if (!m_settingSliders) OnSlider(kSliderIds[i], m_sliders[i]->GetValue());
    });
  }
  m_controls->Add(grid, 0, wxEXPAND | wxBOTTOM, 6);

  auto* pickers = new wxBoxSizer(wxHORIZONTAL);
  const int pickerIds[3] = {kHighlightPickerId, kMidtonePickerId, kShadowPickerId};
  const char* pickerLabels[3] = {"&White point", "&Grey point", "&Black point"};
  for (size_t i = 0; i < 3; ++i) {
    m_pickers[i] = new wxToggleButton(this, pickerIds[i], pickerLabels[i]);
    pickers->Add(m_pickers[i], 0, wxRIGHT, 4);
    const int id = pickerIds[i];
    m_pickers[i]->Bind(wxEVT_TOGGLEBUTTON, [this, id](wxCommandEvent&) { OnPicker(id); });
  }
  m_controls->Add(pickers, 0, wxBOTTOM, 6);

  auto* viewButtons = new wxBoxSizer(wxHORIZONTAL);
  struct ViewButton {
    int id;
    const char* label;
    UINT tip;
    int command;
  };
  const ViewButton buttons[] = {{kZoomInId, "+", kTipZoomIn, XVA_ZOOMIN},
                                {kZoomOutId, "-", kTipZoomOut, XVA_ZOOMOUT},
                                {kActualSizeId, "1:1", kTipActualSize, XVA_SETZOOM},
                                {kFitId, "Fit", kTipFit, XVA_FIT},
                                {kCentreId, "Centre", kTipCentre, XVA_CENTER}};
  for (const ViewButton& b : buttons) {
    auto* button = new wxButton(this, b.id, b.label, wxDefaultPosition, wxSize(56, -1));
    button->SetToolTip(wxString::FromUTF8(PanelText(b.tip)));
    viewButtons->Add(button, 0, wxRIGHT, 4);
    const int command = b.command;
    button->Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) {
      if (!kxvWindow(m_view)) return;
      // All five buttons share this handler. The zoom command alone needs a value, and it passes
      // the one SetViewImage uses to show a small picture at its own size.
      kxvAction(m_view, command, nullptr, command == XVA_SETZOOM ? 10000 : 0);
      // A zoom step can cross m_fitZoom, the limit at which the hand cursor appears, so the cursor
      // is chosen again.
      UpdateCursor();
    });
  }
  m_controls->Add(viewButtons);

  m_channelList->Bind(wxEVT_CHOICE, &CTonePanel::OnChannel, this);
  Bind(wxEVT_CHAR_HOOK, &CTonePanel::OnCharHook, this);
  g_currentTonePanel = this;
}

CTonePanel::~CTonePanel() {
  // Another panel may have registered itself since; its pointer must not be cleared by this one
  // going away.
  if (g_currentTonePanel == this) g_currentTonePanel = nullptr;
  if (m_view) {
    // The view was given the session's image handle, not a copy made here, so an empty image makes
    // it let go before the panel disappears.
    _XVImageInfo none{sizeof(_XVImageInfo), 0, 0, 0, nullptr, nullptr, {}};
    kxvAction(m_view, XVA_SETIMAGE, &none, 0);
  }
  FreeCopies();
}

void CTonePanel::FreeCopies() {
  Free(m_unadjusted);
  Free(m_maskCopy);
  Free(m_previewCopy);
}

// Shows the three levels of the current channel. Levels of the other channels stay in m_levels
// until OnChannel selects them.
void CTonePanel::ShowLevels() {
  m_settingSliders = true;
  const size_t c = size_t(m_channel);
  m_sliders[0]->SetValue(m_levels.highlight[c]);
  m_sliders[1]->SetValue(m_levels.midtone[c]);
  m_sliders[2]->SetValue(m_levels.shadow[c]);
  m_settingSliders = false;
}

// With fit set, zoom and position are worked out anew, as for a new visit or a reset. Without it
// those steps are left out, so a slider move does not throw away the place the user has zoomed to.
void CTonePanel::SetViewImage(HBUF32 image, bool fit) {
  wxWindow* window = kxvWindow(m_view);
  int w = 0, h = 0;
  if (!window || !buf32GetWHU(image, &w, &h, nullptr)) return;
  _XVImageInfo info{sizeof(_XVImageInfo), w, h, 2, image, nullptr, {}};
  // A render still under way is cancelled before the image handle is exchanged.
  kxvAction(m_view, XVA_CANCELRENDER, nullptr, 0);
  kxvAction(m_view, XVA_SETIMAGE, &info, fit ? 0 : 1);
  kxvAction(m_view, XVA_SETMODE, nullptr, XVMODE_PAN);
  if (fit) {
    kxvAction(m_view, XVA_FIT, nullptr, 0);
    // Read before the own-size step below, so m_fitZoom is the zoom of the fitted picture even
    // when a small one is then shown at another zoom.
    m_fitZoom = kxvAction(m_view, XVA_GETZOOM, nullptr, 0);
    // A picture smaller than the box is shown at its own size.
    const wxSize box = window->GetClientSize();
    // Both sides must be smaller: in a box 400 wide and 300 high, a 200 by 300 picture keeps the
    // fitted zoom.
    if (w < box.x && h < box.y) kxvAction(m_view, XVA_SETZOOM, nullptr, 10000);
    kxvAction(m_view, XVA_CENTER, nullptr, 0);
  }
  window->Refresh(false);
  UpdateCursor();
}

void CTonePanel::Shown() {
  // The preview has to exist first, because the histogram and m_previewCopy below are both taken
  // from it.
  S().MakePreview(kBoxWidth, kBoxHeight);
  // Leaving here takes no copies. With m_unadjusted still null, ApplyTone returns false and clicks
  // on the view pick nothing.
  if (!m_histogram->Prepare(S().GetPreview(kBoxWidth, kBoxHeight), S().MaskPreview(), m_channel)) {
    m_histogram->Free();
    return;
  }
  int bpp = 0;
  buf32GetWHU(S().WorkingImage(), nullptr, nullptr, &bpp);
  // The depth counts bytes per pixel, so a 24-bit picture gives 3 and enables the grey picker. A
  // picture with a single channel has no colour cast to balance.
  m_pickers[1]->Enable(bpp > 2);
  FreeCopies();
  // This copy must be taken before the first ApplyTone, which replaces the working image; it is
  // the base for each later step and for Reset.
  DupBuffer(S().WorkingImage(), &m_unadjusted);
  DupBuffer(S().Mask(), &m_maskCopy);
  DupBuffer(S().GetPreview(kBoxWidth, kBoxHeight), &m_previewCopy);
  m_levels = ToneLevels{};
  ShowLevels();
  // Forgets the last point, so a click on the same spot counts again in a new visit.
  m_lastPick = wxPoint(-1, -1);
  g_currentTonePanel = this;
  SetViewImage(S().WorkingImage(), true);
  if (wxWindow* ok = m_owner->FindWindow(wxID_OK)) ok->SetFocus();
  m_owner->EnableReset(false);
}

// Maps m_unadjusted, not the current working image. Moving highlight from 255 to 240 and then to
// 230 gives the picture for 230 alone, not one step on top of the other. Returns false when there
// is no copy or the mapping fails.
bool CTonePanel::ApplyTone() {
  if (!m_unadjusted) return false;
  wxBusyCursor wait;
  // The preview follows through the same table: the mapped reduced copy,
  // not a new reduction of the whole picture at every step.
  if (!ApplyToneStep(S(), m_unadjusted, m_previewCopy, m_levels)) return false;
  // Without a reduced copy there was nothing to map, so the preview is made from the new working
  // image.
  if (!m_previewCopy) S().MakePreview(kBoxWidth, kBoxHeight);
  return true;
}

void CTonePanel::OnSlider(int id, int position) {
  // Couple puts the new position into m_levels; when it returns false nothing is redrawn.
  // ShowLevels then rewrites all three sliders, so any other level that Couple changed is shown
  // too.
  if (!Couple(m_levels, m_channel, id, position)) return;
  ShowLevels();
  m_owner->EnableReset(true);
  if (ApplyTone()) SetViewImage(S().WorkingImage(), false);
}

bool CTonePanel::Apply() {
  // The record is appended after the levels have been applied, so a failure leaves no tone record
  // from this call in the history.
  if (!ApplyTone()) {
    ShowMessage(m_owner, kTextToolFailed);
    return false;
  }
  const auto payload = TonePayload(m_levels);
  S().AppendRecord(kTabTone, payload.data(), payload.size());
  return true;
}

// The order matters: ApplyTone needs the copies, so they are freed last, after the view has been
// detached.
void CTonePanel::Hidden() {
  m_histogram->Free();
  if (m_unadjusted) {
    // The working image already shows the levels; the record lets a batch
    // do the same (also the untouched defaults, as a tone visit always did).
    if (ApplyTone()) {
      const auto payload = TonePayload(m_levels);
      S().AppendRecord(kTabTone, payload.data(), payload.size());
    }
    // While the tab was open the preview was the mapped reduced copy; this makes one proper
    // reduction of the final picture.
    S().MakePreview(kBoxWidth, kBoxHeight);
  }
  // The view lets go of the working image, which the other tabs replace.
  _XVImageInfo none{sizeof(_XVImageInfo), 0, 0, 0, nullptr, nullptr, {}};
  if (m_view) kxvAction(m_view, XVA_SETIMAGE, &none, 0);
  FreeCopies();
  // Released here so that the next visit starts without a picker and its crosshair cursor.
  for (auto* p : m_pickers) p->SetValue(false);
  m_pickerMode = 0;
}

void CTonePanel::Reset() {
  m_levels = ToneLevels{};
  ShowLevels();
  HBUF32 copy = nullptr;
  // The session gets a duplicate because m_unadjusted must stay as the base for further slider
  // moves.
  if (DupBuffer(m_unadjusted, &copy) && copy) S().SetWorkingImage(copy);
  S().MakePreview(kBoxWidth, kBoxHeight);
  SetViewImage(S().WorkingImage(), true);
  if (wxWindow* ok = m_owner->FindWindow(wxID_OK)) ok->SetFocus();
  m_owner->EnableReset(false);
}

void CTonePanel::OnChannel(wxCommandEvent&) {
  const int entry = m_channelList->GetSelection();
  // A negative entry means no selection. Choosing a channel changes what is displayed, not the
  // levels, so the picture is not mapped again.
  if (entry < 0 || entry == m_channel) return;
  m_channel = entry;
  m_histogram->SetChannel(entry);
  m_histogram->Refresh();
  ShowLevels();
}

void CTonePanel::OnPicker(int id) {
  // Relies on the three picker ids being consecutive: 1032, 1033 and 1034 give modes 1, 2 and 3,
  // and mode - 1 is the index into m_pickers.
  const int mode = id - kHighlightPickerId + 1;
  // Pressing the active picker again turns it off; pressing another one releases the first, so at
  // most one is down.
  if (m_pickerMode == mode) {
    m_pickerMode = 0;
    m_pickers[size_t(mode - 1)]->SetValue(false);
  } else {
    if (m_pickerMode) m_pickers[size_t(m_pickerMode - 1)]->SetValue(false);
    m_pickerMode = mode;
    m_pickers[size_t(mode - 1)]->SetValue(true);
  }
  UpdateCursor();
}

void CTonePanel::UpdateCursor() {
  wxWindow* window = kxvWindow(m_view);
  if (!window) return;
  // An active picker comes before the hand, which appears when the picture is zoomed in beyond its
  // fitted size.
  if (m_pickerMode) window->SetCursor(wxCursor(wxCURSOR_CROSS));
  else if (kxvAction(m_view, XVA_GETZOOM, nullptr, 0) > m_fitZoom) window->SetCursor(wxCursor(wxCURSOR_HAND));
  else window->SetCursor(wxNullCursor);
}

// Returns true when the click has been used up, which makes ViewHook withhold it from the view.
// False leaves the click to the view's own handling.
bool CTonePanel::OnViewClick(int x, int y) {
  if (!m_pickerMode || !m_unadjusted) return false;
  RECT display{};
  kxvAction(m_view, XVA_GETDISPLAYRECT, &display, 0);
  // Right and bottom are exclusive: in a picture shown from 10 to 110, x 109 can be picked and 110
  // cannot.
  if (x < display.left || x >= display.right || y < display.top || y >= display.bottom) return false;
  // A second click on the same point picks nothing.
  if (m_lastPick == wxPoint(x, y)) return true;
  m_lastPick = wxPoint(x, y);
  RECT v{x, y, x + 1, y + 1}, at{};
  // The view converts rectangles, so the point is passed as one of 1 by 1 and the top left corner
  // of the answer is the pixel.
  kxvAction(m_view, XVA_VIEWTOIMAGERECT, &v, reinterpret_cast<INT_PTR>(&at));
  // Read from the unadjusted copy, so the colour picked at a pixel does not depend on the levels
  // already set.
  const BYTE* p = buf32PointAddr(m_unadjusted, at.left, at.top);
  if (!p) return true;
  std::copy(p, p + 3, m_pickedColour);
  OnPick(m_pickedColour);
  return true;
}

void CTonePanel::OnPick(const BYTE rgb[3]) {
  switch (m_pickerMode) {
    case 1:
      // Each colour channel gets its own component and the composite in entry 0 is left alone. A
      // white point on (250, 240, 230) stores highlights 250, 240 and 230 in channels 1, 2 and 3,
      // and Couple is then run for each.
      for (int c = 1; c < 4; ++c) {
        m_levels.highlight[size_t(c)] = rgb[c - 1];
        Couple(m_levels, c, kHighlightSliderId, rgb[c - 1]);
      }
      break;
    case 2:
      // A neutral grey is already balanced.
      if (rgb[0] == rgb[1] && rgb[1] == rgb[2]) return;
      for (int c = 1; c < 4; ++c) {
        m_levels.midtone[size_t(c)] = rgb[c - 1];
        Couple(m_levels, c, kMidtoneSliderId, rgb[c - 1]);
      }
      break;
    case 3:
      for (int c = 1; c < 4; ++c) {
        m_levels.shadow[size_t(c)] = rgb[c - 1];
        Couple(m_levels, c, kShadowSliderId, rgb[c - 1]);
      }
      break;
    default: return;
  }
  ShowLevels();
  m_owner->EnableReset(true);
  if (ApplyTone()) SetViewImage(S().WorkingImage(), false);
}

// Returns 1 with *result set when the message has been dealt with here, and 0 to let the view
// handle it.
int CTonePanel::ViewHook(HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
  CTonePanel* self = g_currentTonePanel;
  if (!self || !self->IsShownOnScreen()) return 0;
  // The two coordinates are signed 16-bit halves of lParam. Without the cast to int16_t a point
  // just left of the window, 0xFFFF, would read as 65535 instead of -1.
  const int x = int(int16_t(LOWORD(uintptr_t(lParam)))), y = int(int16_t(LOWORD(uintptr_t(lParam) >> 16)));
  // Moves are withheld while a picker is active, so the view does not act on them.
  if (msg == WM_MOUSEMOVE && self->m_pickerMode) {
    *result = 0;
    return 1;
  }
  if (msg == WM_LBUTTONDOWN && self->OnViewClick(x, y)) {
    *result = 0;
    return 1;
  }
  return 0;
}

void CTonePanel::OnCharHook(wxKeyEvent& event) {
  if (!event.ControlDown()) {
    // Skip passes the key on, so typing and dialog keys keep working while the panel watches for
    // Ctrl.
    event.Skip();
    return;
  }
  if (event.GetKeyCode() == WXK_NUMPAD_ADD) m_histogram->ZoomIn();
  else if (event.GetKeyCode() == WXK_NUMPAD_SUBTRACT) m_histogram->ZoomOut();
  else return;  // any other key with Ctrl does nothing here
  event.Skip();
}

}  // namespace retouch
