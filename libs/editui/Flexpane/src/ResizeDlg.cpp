/*
 * Keeps a dialog's controls laid out while the user sizes it, and carries its size over to the
 * next opening through the registry. OnInitDialog fixes the first size, the minimum and the
 * relayout object; the first Show after that restores the stored size. With relayout on, each
 * later size event lays out the controls and, in the normal state, updates m_sizeRemembered, which
 * StoreSize writes when the dialog is hidden or destroyed while shown. Size events are ignored
 * until m_bInitialised is set. The registry functions all go through OpenDialogKey and return 0 on
 * failure.
 */
#include "Flexpane/ResizeDlg.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include "Flexpane/SizeGrip.h"
#include "k32Cfg/ProductInfo.h"
#include "platform/ByteOrder.h"
#include "platform/Registry.h"
#include "platform/ResourceLibrary.h"

namespace {

constexpr char kCompanyKey[] = "Kavlo Systems";
constexpr char kSizeValue[] = "Size";
constexpr char kMaximizedValue[] = "Maximized";
constexpr char kDialogKey[] = "Dialog\\Resize\\";
constexpr REGSAM kSoftwareRights = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
constexpr long kResizableStyle = wxRESIZE_BORDER | wxMAXIMIZE_BOX;

// Closes its key on each way out of a scope; null means nothing was opened. A copy would close the
// same handle twice, so it is handed on by reference.
struct KeyCloser {
  HKEY h = nullptr;
  ~KeyCloser() {
    if (h) RegCloseKey(h);
  }
};

// "<product key>\<version>", the product key ending in exactly one backslash.
std::string ProductPath() {
  char key[260] = {};
  char version[20] = {};
  klcProductKeyName(0, key, sizeof key);
  klcProductVersion(0, version, sizeof version);
  // All trailing backslashes go before one is added, so "Name", "Name\" and "Name\\" give the same
  // path.
  std::string path(key);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  path += '\\';
  return path + version;
}

// Opens (creating when missing) the dialog's key; false when any step fails.
bool OpenDialogKey(const std::string& subKey, KeyCloser& out) {
  KeyCloser software, company;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, kSoftwareRights, &software.h) != ERROR_SUCCESS)
    return false;
  if (RegCreateKeyEx(software.h, kCompanyKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kSoftwareRights,
                     nullptr, &company.h, nullptr) != ERROR_SUCCESS)
    return false;
  // RegCreateKeyEx makes the missing levels of a path in one call. Reading a value therefore
  // creates the key too, and the query then fails because the value is absent.
  const std::string path = ProductPath() + "\\" + subKey;
  return RegCreateKeyEx(company.h, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &out.h, nullptr) == ERROR_SUCCESS;
}

}  // namespace

CResizeDlg::CResizeDlg() : CDialog(0, nullptr) { Init(); }

CResizeDlg::CResizeDlg(UINT nIDTemplate, wxWindow* pParent)
    : CDialog(nIDTemplate, pParent), m_nTemplateId(nIDTemplate) {
  Init();
}

void CResizeDlg::Init() {
  Bind(wxEVT_SIZE, &CResizeDlg::OnSizeEvent, this);
  Bind(wxEVT_PAINT, &CResizeDlg::OnPaintEvent, this);
  Bind(wxEVT_LEFT_DOWN, &CResizeDlg::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CResizeDlg::OnMouse, this);
  Bind(wxEVT_MOTION, &CResizeDlg::OnMouse, this);
  // The capture is already gone when this event comes, so only the flag is cleared; calling
  // ReleaseMouse here would be wrong.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_bDragging = false; });
}

CResizeDlg::~CResizeDlg() {
  // A modeless dialog destroyed while shown keeps its size too.
  if (m_bShownSinceStore && IsShown()) StoreSize();
  if (m_pRelayout) m_pRelayout->DestroyRelayoutControl(nullptr);
  m_pRelayout = nullptr;
}

// The dialog's resources are looked up through m_hRCInstance for as long as the modal loop runs;
// afterwards the caller's resource handle is put back.
INT_PTR CResizeDlg::DoModal() {
  HINSTANCE previous = AfxGetResourceHandle();
  if (m_hRCInstance) AfxSetResourceHandle(m_hRCInstance);
  const INT_PTR result = CDialog::DoModal();
  if (m_hRCInstance) AfxSetResourceHandle(previous);
  return result;
}

// The order matters: the size must be final before it is recorded as first size and minimum, and
// before the relayout object is created for the window.
BOOL CResizeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // A template laid out by a sizer takes its laid-out positions once; from
  // here the relayout object places the controls.
  if (wxSizer* sizer = GetSizer()) {
    const wxSize fit = sizer->ComputeFittingWindowSize(this);
    wxSize size = GetSize();
    size.IncTo(fit);
    SetSize(size);
    Layout();
    SetSizer(nullptr);
  }
  m_initialSize = GetSize();
  m_sizeMin = m_sizeRemembered = SIZE{m_initialSize.x, m_initialSize.y};
  const wxSize client = GetClientSize();
  m_sizeFrame = SIZE{m_initialSize.x - client.x, m_initialSize.y - client.y};
  try {
    CRelayoutControl::CreateRelayoutControl(this, m_pRelayout, 0);
  } catch (...) {
    m_pRelayout = nullptr;  // the dialog still opens, without relayout
  }
  if (m_bRelayout) {
    SetWindowStyleFlag(GetWindowStyleFlag() | kResizableStyle);
    flexpane::SetSizingFrame(*this, true);
    wxWindow::SetMinSize(m_initialSize);
  }
  // Set last, so that the size changes made above neither relayout controls nor count as sizes
  // chosen by the user.
  m_bInitialised = true;
  return TRUE;
}

wxSize CResizeDlg::DoGetBestSize() const {
  // Without a sizer the best size would shrink to the controls' bounding
  // box; the dialog keeps the size it was made with instead.
  if (m_bInitialised) return m_initialSize;
  return CDialog::DoGetBestSize();
}

// The post-init step runs once, before the window appears, so the dialog comes up at its restored
// size. Hiding stores the size before the base class hides the window, while IsShown is still
// true.
bool CResizeDlg::Show(bool show) {
  if (show && m_bInitialised && !m_bPostInitDone) {
    m_bPostInitDone = true;
    OnPostInitDialog();
  }
  if (!show && m_bShownSinceStore && IsShown()) StoreSize();
  if (show) m_bShownSinceStore = true;
  return CDialog::Show(show);
}

// Registration comes before RestoreSize, so that the restored size already moves the controls.
void CResizeDlg::OnPostInitDialog() {
  if (m_pRelayout && !m_pRelayout->is_AnyCtrlRegistered()) RegisterCtrl(m_pRelayout);
  if (m_bAutoRegSize) RestoreSize();
}

// Without a stored "Maximized" value nothing is changed. With it but without "Size", the dialog
// keeps its remembered size and is only centred. Width is the low word and height the high word:
// 31457920 is 480 * 65536 + 640, so 640 x 480.
void CResizeDlg::RestoreSize() {
  int size = 0;
  int maximized = 0;
  const bool haveSize = getKeyInt(kSizeValue, size) != 0;
  if (!getKeyInt(kMaximizedValue, maximized)) return;
  int width = haveSize ? static_cast<SHORT>(LOWORD(static_cast<DWORD>(size))) : m_sizeRemembered.cx;
  int height = haveSize ? static_cast<SHORT>(HIWORD(static_cast<DWORD>(size))) : m_sizeRemembered.cy;
  const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
  // Cut to the screen first and raised to the minimum after, so the minimum wins on a screen
  // smaller than it. A 640 x 480 dialog on a 1920 x 1080 screen is then placed at 640, 300.
  width = std::min(width, screen.width);
  height = std::min(height, screen.height);
  // A stored size below the minimum (an older template, a damaged value)
  // would hide controls; it is raised to the minimum.
  if (m_bRelayout) {
    width = std::max<int>(width, m_sizeMin.cx);
    height = std::max<int>(height, m_sizeMin.cy);
  }
  SetSize((screen.width - width) / 2, (screen.height - height) / 2, width, height);
  m_sizeRemembered = SIZE{width, height};
  // Maximised only after the normal size is set, which leaves that size to return to.
  if (maximized) Maximize(true);
}

// Clearing the flag first keeps the destructor from storing again after a hide. m_sizeRemembered
// is not updated while maximised, so the normal size is written even then.
void CResizeDlg::StoreSize() {
  m_bShownSinceStore = false;
  if (!m_bAutoRegSize || !m_bInitialised) return;
  const DWORD packed = MAKELONG(static_cast<WORD>(m_sizeRemembered.cx),
                                static_cast<WORD>(m_sizeRemembered.cy));
  writeKeyInt(kSizeValue, static_cast<int>(packed));
  writeKeyInt(kMaximizedValue, IsMaximized() ? 1 : 0);
}

// A minimum given before OnInitDialog is replaced there by the first size.
void CResizeDlg::SetMinDialogSize(SIZE size) {
  m_sizeMin = size;
  if (m_bInitialised && m_bRelayout) wxWindow::SetMinSize(wxSize(size.cx, size.cy));
}

void CResizeDlg::EnableRelayout(int enable) {
  m_bRelayout = enable;
  if (!m_bInitialised) return;
  if (!enable) {
    // Saved before the bits are cleared, because turning relayout on again puts this value back.
    m_nSavedStyle = GetWindowStyleFlag();
    SetWindowStyleFlag(m_nSavedStyle & ~kResizableStyle);
    flexpane::SetSizingFrame(*this, false);
    wxWindow::SetMinSize(wxDefaultSize);
  } else {
    if (m_nSavedStyle == 0) m_nSavedStyle = GetWindowStyleFlag();
    SetWindowStyleFlag(m_nSavedStyle);
    flexpane::SetSizingFrame(*this, (m_nSavedStyle & wxRESIZE_BORDER) != 0);
    wxWindow::SetMinSize(wxSize(m_sizeMin.cx, m_sizeMin.cy));
  }
  Refresh();
}

void CResizeDlg::RegisterChildCtrl(UINT id, UINT style) {
  if (m_pRelayout) m_pRelayout->RegisterCtrl(id, static_cast<CRelayoutControl::LAYOUT_STYLE>(style));
}

void CResizeDlg::RegisterChildCtrl(RECT* rect, UINT style) {
  if (m_pRelayout)
    m_pRelayout->RegisterCtrl(rect, static_cast<CRelayoutControl::LAYOUT_STYLE>(style));
}

void CResizeDlg::ModifyChildCtrl(UINT id, UINT style) {
  if (m_pRelayout)
    m_pRelayout->ModifyRegisteredCtrl(id, static_cast<CRelayoutControl::LAYOUT_STYLE>(style));
}

void CResizeDlg::ModifyChildCtrl(RECT* rect, UINT style) {
  if (m_pRelayout)
    m_pRelayout->ModifyRegisteredCtrl(rect, static_cast<CRelayoutControl::LAYOUT_STYLE>(style));
}

// The remembered size follows only the normal state; a maximised or iconized size would otherwise
// be restored as the normal one.
void CResizeDlg::OnSizeEvent(wxSizeEvent& event) {
  event.Skip();
  if (!m_bInitialised) return;
  InvalidGridLine(TRUE);
  if (m_pRelayout && m_bRelayout) {
    m_pRelayout->RelayoutAllCtrl();
    if (!IsMaximized() && !IsIconized()) {
      const wxSize size = GetSize();
      m_sizeRemembered = SIZE{size.x, size.y};
    }
  }
}

// The old square is invalidated before m_rcGrip is overwritten, or the grip lines would stay
// behind at their former place. HitTestGrip relies on the square stored here.
void CResizeDlg::InvalidGridLine(int erase) {
  flexpane::InvalidateGrip(*this, m_rcGrip, erase != 0);
  m_rcGrip = flexpane::GripSquare(GetClientSize());
  flexpane::InvalidateGrip(*this, m_rcGrip, erase != 0);
}

void CResizeDlg::OnPaintEvent(wxPaintEvent&) {
  wxPaintDC dc(this);
  OnPaint(dc);
}

void CResizeDlg::OnPaint(wxDC& dc) {
  if (!IsMaximized()) DrawGridLine(dc);
}

void CResizeDlg::DrawGridLine(wxDC& dc) {
  if (!m_bRelayout) return;
  flexpane::DrawGrip(dc, flexpane::GripSquare(GetClientSize()));
}

int CResizeDlg::HitTestGrip(POINT client) const {
  if (!m_bRelayout || IsMaximized()) return 0;
  if (!m_rcGrip.IsRectEmpty() && m_rcGrip.PtInRect(client)) return HTBOTTOMRIGHT;
  return 0;
}

void CResizeDlg::OnMouse(wxMouseEvent& event) {
  event.Skip();
  const wxPoint p = event.GetPosition();
  if (event.LeftDown() && HitTestGrip(POINT{p.x, p.y}) == HTBOTTOMRIGHT) {
    m_bDragging = true;
    m_dragStart = ClientToScreen(p);
    m_dragSize = GetSize();
    CaptureMouse();
  } else if (event.Dragging() && m_bDragging) {
    const wxPoint now = ClientToScreen(p);
    // The new size is the size at the press plus the whole pointer travel since, not a sum of
    // small steps, so nothing drifts. From 400 x 300, a pointer now 30 right and 20 down gives 430
    // x 320. Screen coordinates keep the travel independent of the window.
    wxSize size = m_dragSize + wxSize(now.x - m_dragStart.x, now.y - m_dragStart.y);
    size.IncTo(GetMinSize());
    SetSize(size);
  } else if (event.LeftUp() && m_bDragging) {
    m_bDragging = false;
    if (HasCapture()) ReleaseMouse();
  }
  if (event.Moving() || event.Dragging())
    SetCursor(m_bDragging || HitTestGrip(POINT{p.x, p.y}) ? wxCursor(wxCURSOR_SIZENWSE) : wxNullCursor);
}

std::string CResizeDlg::GetRegistrySubKey() const {
  return kDialogKey + std::to_string(m_nTemplateId);
}

// `value` is written only on success, so a caller's default survives a 0. The bytes are read as
// little-endian on any host, and a value longer than four bytes fails because it does not fit the
// buffer.
int CResizeDlg::getKeyInt(const std::string& name, int& value) {
  KeyCloser key;
  if (!OpenDialogKey(GetRegistrySubKey(), key)) return 0;
  BYTE bytes[4] = {};
  DWORD size = sizeof bytes;
  DWORD type = REG_DWORD;
  if (RegQueryValueEx(key.h, name.c_str(), nullptr, &type, bytes, &size) != ERROR_SUCCESS) return 0;
  value = static_cast<int>(platform::LoadLE32(bytes));
  return 1;
}

int CResizeDlg::writeKeyInt(const std::string& name, int value) {
  KeyCloser key;
  if (!OpenDialogKey(GetRegistrySubKey(), key)) return 0;
  BYTE bytes[4];
  platform::StoreLE32(bytes, static_cast<uint32_t>(value));
  return RegSetValueEx(key.h, name.c_str(), 0, REG_DWORD, bytes, sizeof bytes) == ERROR_SUCCESS;
}

int CResizeDlg::getKeyString(const std::string& name, std::string& value) {
  std::vector<BYTE> data;
  if (!getKeyBinary(name, data)) return 0;
  // The text ends at the first zero byte, or at the end of the data when there is none.
  const auto zero = std::find(data.begin(), data.end(), BYTE{0});
  value.assign(data.begin(), zero);
  return 1;
}

int CResizeDlg::writeKeyString(const std::string& name, const std::string& value) {
  KeyCloser key;
  if (!OpenDialogKey(GetRegistrySubKey(), key)) return 0;
  // The terminating zero is stored too: "abc" takes 4 bytes.
  return RegSetValueEx(key.h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

// Asks for the length first, then reads into a buffer of that length. An existing but empty value
// returns 1 with empty data; a failure returns 0, also with empty data.
int CResizeDlg::getKeyBinary(const std::string& name, std::vector<BYTE>& data) {
  data.clear();
  KeyCloser key;
  if (!OpenDialogKey(GetRegistrySubKey(), key)) return 0;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueEx(key.h, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return 0;
  data.resize(size);
  if (size && RegQueryValueEx(key.h, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
    data.clear();
    return 0;
  }
  // The second query reports the bytes really read, which may be fewer than announced.
  data.resize(size);
  return 1;
}

int CResizeDlg::writeKeyBinary(const std::string& name, const BYTE* data, int size) {
  // A null pointer is accepted only together with size 0, which stores an empty value.
  if (size < 0 || (size > 0 && !data)) return 0;
  KeyCloser key;
  if (!OpenDialogKey(GetRegistrySubKey(), key)) return 0;
  return RegSetValueEx(key.h, name.c_str(), 0, REG_BINARY, data, static_cast<DWORD>(size)) ==
         ERROR_SUCCESS;
}
