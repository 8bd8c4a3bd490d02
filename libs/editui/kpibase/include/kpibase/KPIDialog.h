#pragma once
// The settings dialogs of plug-ins, two ways:
//  - plain wrappers (IWnd, IDialog, IKPIDialog; IKpViewDialog in
//    KpViewDialog.h) that own one class-library window, make it on demand,
//    pass every message of it to their vfnMessageProc and offer the usual
//    dialog calls as plain methods;
//  - class-library dialogs (CMyWnd, CMyDialog, CKPIDialog; CKpViewDialog)
//    that a plug-in derives from directly. CKPIDialog is a resizable dialog.
// Also the colour swatch CColorBox and the free helpers of dialogs.
// User-interface thread only.

#include <functional>
#include <string>

#include <wx/weakref.h>

#include "Flexpane/ResizeDlg.h"
#include "kpibase/KPIPlugin.h"
#include "platform/uiframe/Dialog.h"

class wxWindow;
class CKPIPlugin;
class CMyDialog;
class CKPIDialog;

using LAYOUTSTYLE = CRelayoutControl::LAYOUT_STYLE;

struct RANGE {
  int low;
  int high;
};

// ---- wrappers ------------------------------------------------------------------

class IWnd {
 public:
  IWnd() = default;
  virtual ~IWnd();
  IWnd(const IWnd&) = delete;
  IWnd& operator=(const IWnd&) = delete;

  // Every message of the window, after the window's own handling.
  virtual LRESULT vfnMessageProc(HWND hwnd, UINT msg, UINT wParam, LONG lParam) { return 0; }

  // Each answers 0 (or does nothing) without a window.
  BOOL IsWindow() const;
  BOOL DestroyWindow();
  BOOL IsWindowVisible() const;
  BOOL MoveWindow(int x, int y, int width, int height);
  BOOL MoveWindow(const RECT& rect);
  BOOL SetWindowPos(int x, int y, int width, int height) { return MoveWindow(x, y, width, height); }
  BOOL ShowWindow(int show);
  BOOL ClientToScreen(POINT* point) const;
  BOOL ScreenToClient(POINT* point) const;
  BOOL ClientToScreen(RECT* rect) const;
  BOOL ScreenToClient(RECT* rect) const;
  BOOL SetFocus();
  HWND GetHWnd() const;
  wxWindow* GetWindow() const { return m_wnd.get(); }
  // Destroys the current window (when it exists) and attaches `window`.
  void SetWindow(wxWindow* window);

 protected:
  wxWeakRef<wxWindow> m_wnd;
};

class IDialog : public IWnd {
 public:
  IDialog() = default;
  ~IDialog() override;

  // A modeless dialog from `templ` of `module`; 0 when the template is missing.
  virtual BOOL Create(HINSTANCE module, UINT templ, HWND parent);
  // Runs the dialog modally; 0 when the template is missing.
  virtual INT_PTR DoModal(HINSTANCE module, UINT templ, DWORD param, HWND parent);
  virtual BOOL OnInitDialog();
  virtual void OnPostInitDialog() {}

  BOOL EndDialog(int result);
  wxWindow* GetDlgItem(int id) const;
  BOOL SetDlgItemInt(int id, UINT value, BOOL isSigned);
  UINT GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const;
  BOOL SetDlgItemTextA(int id, const char* text);
  UINT GetDlgItemTextA(int id, char* buffer, int size) const;
  BOOL CheckDlgButton(int id, UINT check);
  BOOL CheckRadioButton(int first, int last, int check);
  int GetCheckedRadioButton(int first, int last) const;
  UINT IsDlgButtonChecked(int id) const;
  HINSTANCE GetDialogInstance() const { return m_wnd ? m_hModule : nullptr; }
  HWND GetDialogHwnd() const { return m_hDlg; }

 protected:
  // The dialog object behind the wrapper (null before it is made).
  virtual CDialog* Dialog() const;

  UINT m_nTemplate = 0;
  HINSTANCE m_hModule = nullptr;
  HWND m_hDlg = nullptr;

 private:
  CMyDialog* m_pMyDialog = nullptr;  // the window object, owned through m_wnd
};

class IKPIDialog : public IDialog, public IKpiDialogInstance {
 public:
  explicit IKPIDialog(CKPIPlugin* plugin, UINT templ = 0);
  ~IKPIDialog() override;

  // Makes the class-library dialog when it does not exist; 0 when it cannot.
  virtual BOOL CreateDialogInstance();
  BOOL Create(HINSTANCE module, UINT templ, HWND parent) override;
  INT_PTR DoModal(HINSTANCE module, UINT templ, DWORD param, HWND parent) override;
  virtual void EnableResizable(int enable);
  virtual void vfnSetPaintByIKpViewDB(int paint);

  void RegisterCtrl(UINT id, LAYOUTSTYLE style);
  void RegisterCtrl(RECT* rect, LAYOUTSTYLE style);
  void ModifyRegisterCtrl(UINT id, LAYOUTSTYLE style);
  void ModifyRegisterCtrl(RECT* rect, LAYOUTSTYLE style);

  // The control's number when it lies in the range (ends included): stored
  // in *value, 1. Otherwise 0; with showError the range message is shown
  // and the control selected.
  int CheckEditCtrl(int id, const RANGE& range, int* value, int showError);
  int CheckEditCtrl(int id, int low, int high, int* value, int showError) {
    return CheckEditCtrl(id, RANGE{low, high}, value, showError);
  }
  int OnEditCtrl(int id, const RANGE& range, int* value) { return CheckEditCtrl(id, range, value, 0); }
  int OnEditCtrl(int id, int low, int high, int* value) {
    return CheckEditCtrl(id, RANGE{low, high}, value, 0);
  }
  int CheckComboCtrl(int id, const RANGE& range, int* value);
  int CheckComboCtrl(int id, int low, int high, int* value) {
    return CheckComboCtrl(id, RANGE{low, high}, value);
  }
  void InitComboString(int id, int firstString, int count, int select);
  void EnableOneEdit(int enable, int id1, int id2 = 0, int id3 = 0, int id4 = 0, int id5 = 0);

  CKPIPlugin* GetPlugin() const { return m_pPlugin; }
  // The last range message shown (for the host's log and the tests).
  const std::string& LastMessage() const { return m_strMessage; }

  INT_PTR RunPluginDialog(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, HWND owner) override;

 protected:
  CDialog* Dialog() const override;
  void ShowRangeError(int id, const RANGE& range, int place);

  CKPIPlugin* m_pPlugin;
  std::string m_strMessage;
  CResizeDlg* m_pResize = nullptr;     // the dialog made, whichever kind
  CKPIDialog* m_pKPIDialog = nullptr;  // the window object, owned through m_wnd
};

// ---- class-library dialogs ---------------------------------------------------

class CMyWnd : public wxWindow {
 public:
  CMyWnd() = default;
  void SetCKWnd(IWnd* wrapper) { m_pWrapper = wrapper; }

 private:
  IWnd* m_pWrapper = nullptr;
};

class CMyDialog : public CDialog {
 public:
  CMyDialog(UINT nIDTemplate, wxWindow* pParent, HINSTANCE module);
  void SetCKDB(IDialog* wrapper) { m_pWrapper = wrapper; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  BOOL OnInitDialog() override;

 private:
  IDialog* m_pWrapper = nullptr;
  int m_bInitialised = 0;
};

class CKPIDialog : public CResizeDlg {
 public:
  CKPIDialog();
  CKPIDialog(UINT nIDTemplate, wxWindow* pParent);
  explicit CKPIDialog(CKPIPlugin* plugin);
  CKPIDialog(CKPIPlugin* plugin, UINT nIDTemplate, wxWindow* pParent);

  // Runs the template of `module` (0 when it is missing). `param` is not used.
  virtual INT_PTR DoModal(HINSTANCE module, UINT templ, DWORD param, wxWindow* parent);
  virtual BOOL Create(HINSTANCE module, UINT templ, wxWindow* parent);
  using CResizeDlg::DoModal;

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SetCKIKpViewDB(IKPIDialog* wrapper) { m_pWrapper = wrapper; }
  void SetPaintByIKpViewDB(int paint) { m_bPaintByWrapper = paint; }
  void EnableResizable(int enable) { EnableRelayout(enable); }
  CKPIPlugin* GetPlugin() const { return m_pPlugin; }

 protected:
  BOOL OnInitDialog() override;
  void OnPostInitDialog() override;
  // Every child control follows the bottom-left corner.
  void RegisterCtrl(CRelayoutControl* layout) override;
  void OnPaint(wxDC& dc) override;

 private:
  void ForwardNotifications();

  CKPIPlugin* m_pPlugin = nullptr;
  IKPIDialog* m_pWrapper = nullptr;
  int m_bInitialised = 0;
  int m_bPaintByWrapper = 0;
};

// Hands a control's notifications to `to` as WM_COMMAND (id, code) or
// WM_HSCROLL, the way wrappers see them.
void ForwardControlNotifications(wxWindow* dialog,
                                 std::function<void(UINT msg, WPARAM wParam, LPARAM lParam)> to);

// ---- colour swatch -----------------------------------------------------------

struct _DSCOLOR {
  wxWindow* dialog = nullptr;
  RECT rect{};  // dialog client coordinates
  COLORREF colour = 0;
  KPI_PROCESS_CB callback = nullptr;
};

class CColorBox {
 public:
  // Takes the placeholder control's place (the control shrinks to nothing).
  void OnInit(wxWindow* dialog, int placeholderId, COLORREF* colour, DSAIK32PCB* pcb);
  void OnInit(wxWindow* dialog, int placeholderId, unsigned char* rgb, DSAIK32PCB* pcb);
  void OnPaint(wxDC* dc);
  // A click in the swatch asks for a colour (code 1029 with 0 / 1, or the
  // common chooser); 1 when one was chosen and stored.
  int OnLButtonDown(LPARAM point, COLORREF* colour);
  int OnLButtonDown(LPARAM point, unsigned char* rgb);
  int OnRButtonDown(LPARAM point, COLORREF* colour);
  int OnRButtonDown(LPARAM point, unsigned char* rgb);
  void EnableColorBox(int enable) { m_bDisabled = enable ? 0 : 1; }
  RECT GetDrawRect() const { return m_color.rect; }
  COLORREF GetColor() const { return m_color.colour; }

 private:
  int Choose(LPARAM point, int extended);

  int m_bDisabled = 1;
  _DSCOLOR m_color;
};

// ---- free helpers ------------------------------------------------------------

void MoveWindowToCenter(wxWindow* window);
void SetTrackEdit(wxWindow* track, wxWindow* spin, int low, int high, int page, int ticFrequency,
                  int pos);
BOOL GetWindowWH(wxWindow* window, int* width, int* height);
BOOL MyDoWindow(wxWindow* window, int show);
// ok: ends with IDOK; else resets the destination(s) and ends with 0. Frees
// `objects` when given. Answers ok.
int MyEndDialog(CDialog* dialog, int ok, void** ppDest, int count, tagMultObj* objects);
// Bit 0 of "Debug" in section "Internal" of the maker's ini file.
BOOL IsDesignTool();
