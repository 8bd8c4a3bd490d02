#pragma once
// The frame window of the single-document shape: menu, accelerators, icon
// and title loaded from a resource library by one number; the client area
// made by OnCreateClient (one view, or splitters of views); control bars
// (toolbars and other bars) docked around the client, each shown or hidden
// by its number; a status bar; and command routing: every menu, toolbar and
// accelerator command goes to the active view, its document, the frame,
// then the application's command target, and update requests follow the
// same route (enable, check, text).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include "platform/AcceleratorText.h"
#include "platform/ui/MessageTarget.h"
#include "platform/uiframe/CmdTarget.h"

class CDocument;
class CView;
class CFrameWnd;
class CSingleDocTemplate;
class CToolBar;

// Window numbers the frame gives its parts.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;

// Docking sides of a control bar.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_FLOATING = 0x0001;

// What the template hands the frame while it is made.
struct CCreateContext {
  CDocument* m_pCurrentDoc = nullptr;
  std::function<CView*()> m_newView;  // constructs a view (not yet created)
  CSingleDocTemplate* m_pNewDocTemplate = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public wxFrame, public CCmdTarget, public platform::ui::MessageTarget {
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Creates the window: title (text nIDResource up to its first line feed),
  // menu bar, accelerators and icon of number nIDResource from `lib` (the
  // default resource library when null; each is optional), then OnCreate and
  // OnCreateClient. FALSE (and the window destroyed) when a step fails.
  virtual BOOL LoadFrame(UINT nIDResource, wxWindow* parent = nullptr,
                         CCreateContext* context = nullptr, HINSTANCE lib = nullptr);
  HINSTANCE GetResourceHandle() const { return m_hResource; }
  UINT GetResourceId() const { return m_nIDResource; }

  // Bars and the status bar; -1 fails the creation.
  virtual int OnCreate(CCreateContext* context) { return 0; }
  // The client area; the default makes one view from the context.
  virtual BOOL OnCreateClient(CCreateContext* context);
  // Makes a view from the context as a child of `parent` and joins it to
  // the context's document. Null when it cannot be made.
  CView* CreateView(CCreateContext* context, wxWindow* parent);
  // The window that fills the client area (a view or a splitter).
  void SetClientWindow(wxWindow* client);
  wxWindow* GetClientWindow() const { return m_pClient; }

  CView* GetActiveView() const { return m_pActiveView; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  CDocument* GetActiveDocument() const;
  // Makes the first view active when none is, sends OnInitialUpdate to the
  // document's views and shows the frame when asked.
  virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);

  // Status text of a command: text nID of the resource library up to its
  // first line feed (what the status bar shows while a menu item is lit).
  virtual BOOL GetMessageString(UINT nID, std::string& text) const;
  // Pane 0 of the status bar.
  void SetMessageText(LPCSTR text);

  // Control bars by number.
  BOOL AddControlBar(UINT nID, wxWindow* bar, DWORD align = CBRS_ALIGN_TOP,
                     LPCSTR caption = nullptr);
  wxWindow* GetControlBar(UINT nID) const;
  void ShowControlBar(UINT nID, BOOL show, BOOL delay = FALSE);
  BOOL IsControlBarVisible(UINT nID) const;
  void DockControlBar(UINT nID, DWORD align);
  void FloatControlBar(UINT nID, POINT where);
  void RecalcLayout();
  // The docking manager of the frame's client and bars.
  wxAuiManager& GetAuiManager() { return m_aui; }

  // Accelerators: the table in use, as entries that callers may edit and set again.
  const std::vector<ACCEL>& GetAccelerators() const { return m_accel; }
  void SetAccelerators(std::vector<ACCEL> entries);

  // A bar whose menus tell the frame that they open before they are sized,
  // so that items added then show without scroll arrows.
  void SetMenuBar(wxMenuBar* bar) override;

  // Whether a menu of the frame (of its bar, or one it popped up) is open:
  // the keys are then the menu's, and the accelerators rest until it closes.
  bool IsMenuOpen() const { return !m_openMenus.empty(); }
  // Runs `work` once no menu of the frame is open, at once when none is. A
  // menu whose bar is taken from the frame while it is open would stay on
  // the screen, so changes of the bar wait for it.
  void AfterMenusClosed(std::function<void()> work);

  // Command routing: active view (then its document), the frame's own map,
  // the application's target.
  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;
  // Runs command nID through the route (as a menu click does); TRUE when taken.
  BOOL RouteCommand(UINT nID);
  // Asks the route for the state of every toolbar button now (the frame
  // also does this when idle).
  void UpdateControlBarsUI();

  // WM_COMMAND that no message map entry takes goes through the command route.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Commands without any handler are shown disabled.
  BOOL m_bAutoMenuEnable = TRUE;

  // Close request (the window's close box, WM_CLOSE): the default closes
  // when CanCloseFrame agrees. Not closing keeps the frame open.
  virtual void OnClose();
  virtual BOOL CanCloseFrame();

  // True once the window exists (LoadFrame got past creating it).
  bool IsCreated() const { return m_created; }
  // Called by a view that is going away.
  void OnViewGone(CView* view);

 protected:
  bool TryBefore(wxEvent& event) override;
  wxAuiManager m_aui;

 private:
  void OnIdleUpdate(wxIdleEvent& event);
  void OnMenuShown(class wxMenuEvent& event);
  void ApplyHelpStrings(class wxMenu* menu);

  HINSTANCE m_hResource = nullptr;
  UINT m_nIDResource = 0;
  wxWindow* m_pClient = nullptr;
  CView* m_pActiveView = nullptr;
  std::map<UINT, wxWindow*> m_bars;
  std::vector<ACCEL> m_accel;
  std::vector<const class wxMenu*> m_openMenus;
  std::vector<std::function<void()>> m_afterMenus;
  bool m_routing = false;
  bool m_created = false;
};
