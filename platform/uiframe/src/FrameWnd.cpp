/*
 * Runs a main window that holds a client view, dockable bars, a menu and accelerators. LoadFrame
 * builds it from one resource number, and the layout manager places the client and the bars.
 * Commands from menus, buttons and WM_COMMAND meet in RouteCommand, which offers them to the
 * active view, then the frame, then the application. State queries from menus and toolbars arrive
 * in TryBefore and are answered through a CCmdUI. The m_routing flag keeps events raised during
 * such a pass from being routed again.
 */
#include "platform/uiframe/FrameWnd.h"

#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "platform/ResourceUi.h"
#include "platform/ui/Application.h"
#include "platform/ui/MenuOpening.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/uiframe/Document.h"
#include "platform/uiframe/ToolBar.h"
#include "platform/uiframe/View.h"

namespace {

// The side of the frame a control bar docks at.
void DockSide(wxAuiPaneInfo& pane, DWORD align) {
  // The first match wins in the order left, right, bottom; a value with none of these bits docks
  // at the top.
  if (align & CBRS_ALIGN_LEFT) {
    pane.Left();
  } else if (align & CBRS_ALIGN_RIGHT) {
    pane.Right();
  } else if (align & CBRS_ALIGN_BOTTOM) {
    pane.Bottom();
  } else {
    pane.Top();
  }
}

}  // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
  // Views and bars go while the frame is still whole, so that they may ask it
  // about themselves on their way out.
  m_pActiveView = nullptr;
  if (m_created) {
    // The manager must let go of the frame before the windows it lays out are destroyed.
    m_aui.UnInit();
    DestroyChildren();
  }
}

// Failure has two forms. If the window could not be created, the caller still owns the object and
// must delete it. If OnCreate or OnCreateClient refuses later, the frame has already called
// Destroy on itself and the caller must leave it alone.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, wxWindow* parent, CCreateContext* context,
                          HINSTANCE lib) {
  m_nIDResource = nIDResource;
  m_hResource = lib ? lib : AfxGetResourceHandle();
  std::string title = platform::LoadResourceString(m_hResource, nIDResource);
  // A resource string "Plan\nSheet" gives the title "Plan". Without a newline, find returns npos
  // and substr keeps the whole text.
  title = title.substr(0, title.find('\n'));
  if (!wxFrame::Create(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition,
                       wxSize(800, 600)))
    return FALSE;
  m_created = true;
  AttachWindow(this);
  m_aui.SetManagedWindow(this);
  if (platform::ResourceTemplateClass(m_hResource, nIDResource) == "wxMenuBar") {
    if (wxMenuBar* bar = platform::LoadMenuBar(m_hResource, nIDResource)) {
      for (size_t i = 0; i < bar->GetMenuCount(); ++i) ApplyHelpStrings(bar->GetMenu(i));
      SetMenuBar(bar);
    }
  }
  if (auto* res = platform::ResourceLibrary::FromHandle(m_hResource)) {
    if (const std::vector<ACCEL>* accel = res->FindAccelerators(nIDResource))
      SetAccelerators(*accel);
  }
  wxIcon icon = platform::LoadResourceIcon(m_hResource, nIDResource);
  if (icon.IsOk()) SetIcon(icon);
  // Set before OnCreate, so that the creation steps below can reach the frame through the context.
  if (context) context->m_pCurrentFrame = this;
  if (OnCreate(context) == -1 || !OnCreateClient(context)) {
    Destroy();
    return FALSE;
  }
  Bind(wxEVT_IDLE, &CFrameWnd::OnIdleUpdate, this);
  Bind(wxEVT_MENU_OPEN, &CFrameWnd::OnMenuShown, this);
  Bind(wxEVT_MENU_CLOSE, &CFrameWnd::OnMenuShown, this);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    OnClose();
    // The frame is still alive here if OnClose declined. The close is then vetoed, unless the
    // event cannot be refused, in which case the frame goes anyway.
    if (!IsBeingDeleted()) {
      if (event.CanVeto()) {
        event.Veto();
      } else {
        Destroy();
      }
    }
  });
  m_aui.Update();
  return TRUE;
}

void CFrameWnd::ApplyHelpStrings(wxMenu* menu) {
  if (!menu) return;
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSubMenu()) {
      ApplyHelpStrings(item->GetSubMenu());
    } else if (const int id = static_cast<int>(platform::ui::ProgramId(item->GetId())); id > 0) {
      std::string text;
      if (GetMessageString(static_cast<UINT>(id), text))
        item->SetHelp(wxString::FromUTF8(text));
    }
  }
}

BOOL CFrameWnd::OnCreateClient(CCreateContext* context) {
  if (!context || !context->m_newView) return TRUE;  // a frame without views
  CView* view = CreateView(context, this);
  if (!view) return FALSE;
  SetClientWindow(view);
  return TRUE;
}

CView* CFrameWnd::CreateView(CCreateContext* context, wxWindow* parent) {
  if (!context || !context->m_newView) return nullptr;
  CView* view = context->m_newView();
  if (!view) return nullptr;
  if (!view->Create(parent)) {
    delete view;  // never became a window: nothing else owns it
    return nullptr;
  }
  // The view joins the document only once its window exists, so a failed creation leaves no entry
  // behind in the view list.
  if (context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(view);
  return view;
}

void CFrameWnd::SetClientWindow(wxWindow* client) {
  // Detaching takes the old client out of the layout but does not destroy it; that remains the
  // caller's business.
  if (m_pClient) m_aui.DetachPane(m_pClient);
  m_pClient = client;
  if (client) m_aui.AddPane(client, wxAuiPaneInfo().CenterPane().Name("client"));
  m_aui.Update();
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
  CView* old = m_pActiveView;
  if (old == view) return;
  // Stored before the notifications, so a view asking for the active view inside OnActivateView
  // already sees the new one. The old view is told first, then the new one; either may be null.
  m_pActiveView = view;
  if (!notify) return;
  if (old) old->OnActivateView(FALSE, view, old);
  if (view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() const {
  return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible) {
  if (!m_pActiveView && doc) {
    for (CView* v : doc->GetViews()) {
      // A document can have views in other frames too, so the first one living in this frame is
      // taken. It becomes active without OnActivateView being called.
      if (v->GetParentFrame() == this) {
        SetActiveView(v, FALSE);
        break;
      }
    }
  }
  if (doc) {
    const std::vector<CView*> views = doc->GetViews();
    for (CView* v : views) v->OnInitialUpdate();
  }
  if (makeVisible) {
    Show();
    Raise();
  }
}

void CFrameWnd::OnViewGone(CView* view) {
  if (m_pActiveView == view) m_pActiveView = nullptr;
}

// Uses the part before the first newline, as the title does. On FALSE the text has still been
// overwritten and is empty.
BOOL CFrameWnd::GetMessageString(UINT nID, std::string& text) const {
  text = platform::LoadResourceString(m_hResource, nID);
  text = text.substr(0, text.find('\n'));
  return !text.empty();
}

void CFrameWnd::SetMessageText(LPCSTR text) {
  if (wxStatusBar* bar = GetStatusBar()) bar->SetStatusText(wxString::FromUTF8(text ? text : ""), 0);
}

BOOL CFrameWnd::AddControlBar(UINT nID, wxWindow* bar, DWORD align, LPCSTR caption) {
  // Each number stands for one bar; a second bar under the same number is refused and the first
  // stays registered.
  if (!bar || m_bars.count(nID)) return FALSE;
  wxAuiPaneInfo info;
  info.Name(std::to_string(nID)).Caption(wxString::FromUTF8(caption ? caption : ""));
  if (dynamic_cast<wxAuiToolBar*>(bar)) info.ToolbarPane();
  // A null caption hides the caption strip, while an empty string keeps it with no text.
  if (!caption) info.CaptionVisible(false);
  DockSide(info, align);
  if (align & CBRS_FLOATING) info.Float();
  if (!m_aui.AddPane(bar, info)) return FALSE;
  m_bars[nID] = bar;
  m_aui.Update();
  return TRUE;
}

wxWindow* CFrameWnd::GetControlBar(UINT nID) const {
  auto it = m_bars.find(nID);
  return it == m_bars.end() ? nullptr : it->second;
}

void CFrameWnd::ShowControlBar(UINT nID, BOOL show, BOOL delay) {
  wxWindow* bar = GetControlBar(nID);
  if (!bar) return;
  m_aui.GetPane(bar).Show(show != FALSE);
  // With delay set, the change shows at the next Update, for example through RecalcLayout, so
  // several bars can change in one layout pass.
  if (!delay) m_aui.Update();
}

BOOL CFrameWnd::IsControlBarVisible(UINT nID) const {
  wxWindow* bar = GetControlBar(nID);
  return bar && const_cast<wxAuiManager&>(m_aui).GetPane(bar).IsShown();
}

void CFrameWnd::DockControlBar(UINT nID, DWORD align) {
  wxWindow* bar = GetControlBar(nID);
  if (!bar) return;
  wxAuiPaneInfo& pane = m_aui.GetPane(bar);
  // Ends the floating state; choosing a side alone would leave a floating bar floating.
  pane.Dock();
  DockSide(pane, align);
  m_aui.Update();
}

void CFrameWnd::FloatControlBar(UINT nID, POINT where) {
  wxWindow* bar = GetControlBar(nID);
  if (!bar) return;
  m_aui.GetPane(bar).Float().FloatingPosition(where.x, where.y);
  m_aui.Update();
}

void CFrameWnd::RecalcLayout() { m_aui.Update(); }

void CFrameWnd::SetAccelerators(std::vector<ACCEL> entries) {
  // Kept even while a menu is open, because OnMenuShown installs the stored list once the last
  // menu closes.
  m_accel = std::move(entries);
  if (IsMenuOpen()) return;  // set when the menu closes
  wxAcceleratorTable table = platform::MakeAcceleratorTable(m_accel);
  SetAcceleratorTable(table.IsOk() ? table : wxNullAcceleratorTable);
}

void CFrameWnd::OnMenuShown(wxMenuEvent& event) {
  event.Skip();
  // An open menu passes the keys it does not take itself (Escape before an
  // item is chosen, among others) to its bar, inside the frame: the
  // frame's accelerators would take them there, and the menu would never
  // see them. They rest while a menu is open. Menus are kept by identity,
  // so that a menu told twice counts once.
  const wxMenu* menu = event.GetMenu();
  const auto known = std::find(m_openMenus.begin(), m_openMenus.end(), menu);
  if (event.GetEventType() == wxEVT_MENU_OPEN) {
    // Opening a menu and then its submenu gives two entries. Closing the submenu leaves one and
    // the accelerators stay off; closing the menu empties the list and brings them back.
    if (known != m_openMenus.end()) return;
    m_openMenus.push_back(menu);
    if (m_openMenus.size() == 1) SetAcceleratorTable(wxNullAcceleratorTable);
    return;
  }
  if (known == m_openMenus.end()) return;
  m_openMenus.erase(known);
  if (!m_openMenus.empty()) return;
  // The parameter is taken by value, so the member is copied before it is moved back into itself.
  SetAccelerators(m_accel);
  // After the toolkit has finished closing the menu.
  if (!m_afterMenus.empty()) CallAfter([this] { AfterMenusClosed({}); });
}

// Runs work at once when no menu is open and otherwise queues it until the last one closes. An
// empty function adds nothing and just runs what is waiting. If another menu has opened before the
// delayed call arrives, the queue is kept for the next closing.
void CFrameWnd::AfterMenusClosed(std::function<void()> work) {
  if (work) m_afterMenus.push_back(std::move(work));
  if (IsMenuOpen()) return;
  std::vector<std::function<void()>> due;
  // Swapped out before running, so work that calls this method again fills a fresh list instead of
  // changing the one being walked.
  due.swap(m_afterMenus);
  for (auto& w : due) w();
}

// The first target that handles the command ends the search. The comparison with this keeps a
// frame that is itself the application target from calling itself without end.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  if (m_pActiveView && m_pActiveView->OnCmdMsg(nID, nCode, pCmdUI)) return TRUE;
  if (DispatchOwn(nID, nCode, pCmdUI)) return TRUE;
  CCmdTarget* app = platform::GetAppCmdTarget();
  return app && app != this && app->OnCmdMsg(nID, nCode, pCmdUI);
}

BOOL CFrameWnd::RouteCommand(UINT nID) {
  // The former value is put back rather than false, so a command routed inside another one does
  // not end the outer protection early.
  const bool was = m_routing;
  m_routing = true;
  const BOOL done = OnCmdMsg(nID, CN_COMMAND, nullptr);
  m_routing = was;
  return done;
}

LRESULT CFrameWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (DispatchFromMessageMap(msg, wParam, lParam, result)) return result;
  // Follows the message convention: 0 means the command was handled, 1 that nobody took it.
  if (msg == WM_COMMAND) return RouteCommand(LOWORD(wParam)) ? 0 : 1;
  return DefWindowProc(msg, wParam, lParam);
}

void CFrameWnd::UpdateControlBarsUI() {
  for (auto& [id, bar] : m_bars) {
    if (auto* tb = dynamic_cast<CToolBar*>(bar)) tb->UpdateCmdUI(this, m_bAutoMenuEnable);
  }
}

void CFrameWnd::OnIdleUpdate(wxIdleEvent& event) {
  event.Skip();
  // The bars' states ask the commands, which may look at what a read
  // beside the window is changing: they wait for its end.
  if (IsShown() && !platform::ui::IsRunningBesideWindows()) UpdateControlBarsUI();
}

void CFrameWnd::OnClose() {
  if (CanCloseFrame()) Destroy();
}

BOOL CFrameWnd::CanCloseFrame() {
  CDocument* doc = GetActiveDocument();
  // A frame without an active document closes without asking; otherwise SaveModified decides.
  return !doc || doc->SaveModified();
}

void CFrameWnd::SetMenuBar(wxMenuBar* bar) {
  wxFrame::SetMenuBar(bar);
  platform::ui::TellOpeningBeforeSizing(bar);
}

// Sees events before the frame's own handlers do. Returning true ends their processing, while the
// last line hands on whatever was not taken here.
bool CFrameWnd::TryBefore(wxEvent& event) {
  const wxEventType type = event.GetEventType();
  // The toolkit's own word that a menu opens, once the menu told it already.
  if (type == wxEVT_MENU_OPEN && platform::ui::IsOpeningTold(static_cast<wxMenuEvent&>(event).GetMenu())) return true;
  // Menu items carry the toolkit's number for commands it would refuse.
  const int id = static_cast<int>(platform::ui::ProgramId(event.GetId()));
  if (!m_routing && id > 0) {
    // Button clicks count only when the button sits in this very top-level window, so a click
    // passed up from another one is left alone.
    if (type == wxEVT_MENU ||
        (type == wxEVT_BUTTON && wxGetTopLevelParent(dynamic_cast<wxWindow*>(event.GetEventObject())) == this)) {
      if (RouteCommand(static_cast<UINT>(id))) return true;
    } else if (type == wxEVT_UPDATE_UI) {
      // Only menu items and toolbar buttons; windows ask about themselves too.
      wxObject* source = event.GetEventObject();
      auto* sourceWindow = dynamic_cast<wxWindow*>(source);
      // A toolbar asking about one of its tools sends the tool's number. If the number equals the
      // toolbar's own, the question is about the window itself and is not a command query.
      const bool isItem = dynamic_cast<wxMenu*>(source) ||
                          (sourceWindow && sourceWindow->GetId() != id &&
                           (dynamic_cast<wxAuiToolBar*>(source) || dynamic_cast<wxToolBar*>(source)));
      if (isItem) {
        auto& update = static_cast<wxUpdateUIEvent&>(event);
        CCmdUI ui(static_cast<UINT>(id));
        m_routing = true;
        const BOOL handled = DoUpdate(ui, m_bAutoMenuEnable);
        m_routing = false;
        // Only what a handler really set is copied, so an untouched check mark or label keeps its
        // present state.
        if (ui.m_bEnableChanged) update.Enable(ui.m_bEnabled);
        if (ui.m_bCheckChanged) update.Check(ui.m_nCheck != 0);
        if (ui.m_bTextChanged) update.SetText(wxString::FromUTF8(ui.m_strText));
        // A command that nobody handles shows disabled (auto-disable).
        if (handled || ui.m_bEnableChanged) return true;
      }
    }
  }
  return wxFrame::TryBefore(event);
}
