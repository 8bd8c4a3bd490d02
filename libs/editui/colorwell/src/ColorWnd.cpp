/*
 * Shows one colour in a sunken frame and lets a click replace it. PickColor first tries the
 * plug-in through ShowPickerPlugin; an answer of -1 sends it on to the dialog function held by
 * DesktopDialog, which SetDesktopDialog can swap. A chosen colour is stored by SetColor and then
 * posted to the parent, while a direct SetColor call posts nothing. A well is default-constructed
 * and gets its window from Create, called directly or by SubclassDlgItem, which puts it in place
 * of an existing control.
 */
#include "colorwell/ColorWnd.h"

#include <cstring>
#include <filesystem>

#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "appcore/KnownPaths.h"
#include "platform/ByteOrder.h"
#include "platform/Modules.h"
#include "platform/ui/Colors.h"
#include "platform/ui/MessageTarget.h"

namespace {

// Byte offsets into the plug-in's record, which begins with its own size. The colour goes in and
// comes back at different places, each time as red, green and blue bytes.
constexpr size_t kRecordFlagOffset = 4;
constexpr size_t kRecordColourIn = 36;
constexpr size_t kRecordColourOut = 56;

using PickerProc = int (*)(void* record, HWND owner);

bool RunDesktopDialog(wxWindow* owner, COLORREF* colour) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(platform::ui::ToWxColour(*colour));
  wxColourDialog dialog(owner ? owner : wxGetActiveWindow(), &data);
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxColour c = dialog.GetColourData().GetColour();
  *colour = RGB(c.Red(), c.Green(), c.Blue());
  return true;
}

// The static is built on first use, and returning a reference lets SetDesktopDialog assign to it.
CColorWnd::DesktopDialogFn& DesktopDialog() {
  static CColorWnd::DesktopDialogFn fn = RunDesktopDialog;
  return fn;
}

}  // namespace

bool CColorWnd::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size) {
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)) return false;
  // With this style the background is not erased before painting, so OnPaint has to cover the
  // whole client area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetCursor(wxCursor(wxCURSOR_HAND));
  Bind(wxEVT_PAINT, &CColorWnd::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CColorWnd::OnLeftDown, this);
  return true;
}

BOOL CColorWnd::SubclassDlgItem(int id, wxWindow* parent) {
  wxWindow* old = parent ? parent->FindWindow(id) : nullptr;
  if (!old) return FALSE;
  wxWindow* owner = old->GetParent();
  // The old control stays until the well exists, so a failed Create leaves it in place. Its tab
  // position, sizer slot and enabled state are taken over before Destroy.
  if (!Create(owner, id, old->GetPosition(), old->GetSize())) return FALSE;
  SetMinSize(old->GetSize());
  MoveAfterInTabOrder(old);
  if (wxSizer* sizer = old->GetContainingSizer()) sizer->Replace(old, this);
  Enable(old->IsEnabled());
  old->Destroy();
  owner->Layout();
  return TRUE;
}

void CColorWnd::SetColor(COLORREF colour, BOOL redraw) {
  // Keeps the three colour bytes and clears the top one: 0xFF102030 is stored as 0x00102030.
  m_colour = colour & 0x00FFFFFF;
  if (redraw) Refresh(false);
}

void CColorWnd::SetToolTipText(const std::string& text) {
  m_tooltip = !text.empty();
  if (m_tooltip)
    SetToolTip(wxString::FromUTF8(text.substr(0, 80)));
  else
    UnsetToolTip();
}

void CColorWnd::FillPickerRecord(uint8_t (&record)[kPickerRecordSize], COLORREF colour) {
  std::memset(record, 0, sizeof record);
  platform::StoreLE32(record, kPickerRecordSize);
  platform::StoreLE32(record + kRecordFlagOffset, 1);
  record[kRecordColourIn] = GetRValue(colour);
  record[kRecordColourIn + 1] = GetGValue(colour);
  record[kRecordColourIn + 2] = GetBValue(colour);
}

COLORREF CColorWnd::PickedColor(const uint8_t (&record)[kPickerRecordSize]) {
  return RGB(record[kRecordColourOut], record[kRecordColourOut + 1], record[kRecordColourOut + 2]);
}

std::string CColorWnd::PickerPath() {
  std::string path;
  appcore::GetProgramFilePath(kPickerFile, path);
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
  // The address of a function in this code identifies the module it is linked into, and the folder
  // is looked for beside that module. This path is returned unchecked; ShowPickerPlugin tests that
  // the file exists.
  const std::filesystem::path module = platform::ModulePathOfAddress(reinterpret_cast<const void*>(&RunDesktopDialog));
  return (module.parent_path() / "PlugIn" / kPickerFile).string();
}

CColorWnd::DesktopDialogFn CColorWnd::SetDesktopDialog(DesktopDialogFn fn) {
  DesktopDialogFn previous = DesktopDialog();
  DesktopDialog() = fn ? std::move(fn) : DesktopDialogFn(RunDesktopDialog);
  return previous;
}

int CColorWnd::ShowPickerPlugin(COLORREF* colour) {
  const std::string path = PickerPath();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return -1;
  HMODULE library = LoadLibrary(path.c_str());
  if (!library) return -1;
  auto proc = reinterpret_cast<PickerProc>(GetProcAddress(library, "ShowColorPickerDlg"));
  int result = -1;
  if (proc) {
    uint8_t record[kPickerRecordSize];
    FillPickerRecord(record, *colour);
    const int answer = proc(record, reinterpret_cast<HWND>(this));
    if (answer == 1) *colour = PickedColor(record);
    // Any answer other than 1 and -1 counts as cancelled, so the desktop dialog does not open
    // after it.
    result = answer == -1 ? -1 : answer == 1 ? 1 : 0;
  }
  FreeLibrary(library);
  return result;
}

void CColorWnd::PickColor() {
  COLORREF colour = m_colour;
  int picked = ShowPickerPlugin(&colour);
  if (picked == -1) picked = DesktopDialog()(wxGetActiveWindow(), &colour) ? 1 : 0;
  if (picked != 1) return;
  SetColor(colour, TRUE);
  if (auto* target = dynamic_cast<platform::ui::MessageTarget*>(GetParent())) {
    const auto id = static_cast<WORD>(GetId());
    // The id fills the low word and the notification the high word: id 1001 (0x3E9) gives 0x103E9.
    target->PostMessage(WM_COMMAND, static_cast<WPARAM>(id) | (static_cast<WPARAM>(kColorChanged) << 16),
                        reinterpret_cast<LPARAM>(this));
  }
}

void CColorWnd::OnLeftDown(wxMouseEvent& event) {
  if (IsEnabled()) PickColor();
  event.Skip();
}

void CColorWnd::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  auto frame = [&](int inset, COLORREF topLeft, COLORREF bottomRight) {
    const int l = inset, t = inset, r = size.x - 1 - inset, b = size.y - 1 - inset;
    dc.SetPen(wxPen(platform::ui::ToWxColour(topLeft)));
    dc.DrawLine(l, b, l, t);
    dc.DrawLine(l, t, r, t);
    dc.SetPen(wxPen(platform::ui::ToWxColour(bottomRight)));
    dc.DrawLine(r, t, r, b);
    // DrawLine leaves out its end point, so the line runs on to l - 1 to include the corner pixel
    // at l.
    dc.DrawLine(r, b, l - 1, b);
  };
  frame(0, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  frame(1, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_BTNFACE));
  const COLORREF fill = IsEnabled() ? m_colour : GetSysColor(COLOR_BTNSHADOW);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(platform::ui::ToWxColour(fill)));
  dc.DrawRectangle(2, 2, size.x - 4, size.y - 4);
}
