/*
 * Gives an object a handle in the shared MessageCore and decides what happens to messages that
 * arrive for it. WindowProc tries the message maps first; what no entry takes goes to
 * DefWindowProc, which acts on the attached wxWindow. The class name and the window are kept in
 * MessageCore and read back through m_hWnd, so these calls come back empty once DestroyHandle has
 * cleared it.
 */
#include "platform/ui/MessageTarget.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include "MessageCore.h"
#include "UiBinding.h"
#include "platform/ui/Messages.h"

namespace platform::ui {

using detail::MessageCore;

MessageTarget::MessageTarget(std::string_view className)
    : m_hWnd(MessageCore::Get().Register(this, std::string(className))) {}

MessageTarget::~MessageTarget() { DestroyHandle(); }

// m_hWnd is cleared before Unregister, so code reached from there finds no handle on this object,
// and a second call, such as the destructor's after an explicit one, does nothing.
void MessageTarget::DestroyHandle() {
  if (!m_hWnd) return;
  HWND h = m_hWnd;
  m_hWnd = nullptr;
  MessageCore::Get().Unregister(h);
}

void MessageTarget::SetWindowClassName(std::string_view className) {
  MessageCore::Get().SetClassName(m_hWnd, std::string(className));
}

std::string MessageTarget::GetWindowClassName() const {
  detail::HandleInfo info;
  return MessageCore::Get().Lookup(m_hWnd, info) ? info.className : std::string();
}

void MessageTarget::AttachWindow(wxWindow* window) {
  if (!m_hWnd) return;
  MessageCore::Get().SetWindow(m_hWnd, window);
  if (!window) return;
  HWND h = m_hWnd;
  // The association ends with the wx window; the handle is looked up again,
  // so nothing here touches this object after it is gone.
  window->Bind(wxEVT_DESTROY, [h, window](wxWindowDestroyEvent& event) {
    // Destroy events travel up from child windows; without this test the end of a child control
    // would detach the window itself.
    if (event.GetEventObject() == window) MessageCore::Get().ClearWindow(h, window);
    event.Skip();
  });
}

wxWindow* MessageTarget::GetAttachedWindow() const {
  detail::HandleInfo info;
  return MessageCore::Get().Lookup(m_hWnd, info) ? static_cast<wxWindow*>(info.window) : nullptr;
}

wxWindow* GetHandleWindow(HWND hwnd) {
  detail::HandleInfo info;
  return hwnd && MessageCore::Get().Lookup(hwnd, info) ? static_cast<wxWindow*>(info.window) : nullptr;
}

BOOL MessageTarget::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, msg, wParam, lParam);
}

LRESULT MessageTarget::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, msg, wParam, lParam);
}

UINT_PTR MessageTarget::SetTimer(UINT_PTR id, UINT elapseMs) { return ::SetTimer(m_hWnd, id, elapseMs); }

BOOL MessageTarget::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

LRESULT MessageTarget::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (DispatchFromMessageMap(msg, wParam, lParam, result)) return result;
  return DefWindowProc(msg, wParam, lParam);
}

LRESULT MessageTarget::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  wxWindow* window = GetAttachedWindow();
  if (!window) return 0;
  if (msg == WM_CLOSE) {
    window->Close();
    return 0;
  }
  if (msg == WM_SYSCOMMAND) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    if (!top) return 0;
    // The system reserves the low four bits of this wParam: 0xF022 is masked to 0xF020, which is
    // SC_MINIMIZE.
    switch (wParam & 0xFFF0) {
      case SC_RESTORE:
        detail::RestoreAndRaise(top);
        break;
      case SC_MINIMIZE:
        top->Iconize(true);
        break;
      case SC_MAXIMIZE:
        top->Maximize(true);
        break;
      case SC_CLOSE:
        top->Close();
        break;
      default:
        break;
    }
  }
  return 0;
}

// Walks from the object's own map to its base maps and stops at the first fitting entry, so a
// derived class wins over its base. A null thunk ends each table.
bool MessageTarget::DispatchFromMessageMap(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const UINT id = LOWORD(wParam);
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MessageMapEntry* e = map->entries; e && e->thunk; ++e) {
      if (msg < e->msgFirst || msg > e->msgLast) continue;
      // Ids 0 and 0 accept any command. With the range 100 to 110, wParam 0x00010069 has the low
      // word 105 and fits; the high word plays no part.
      if (msg == WM_COMMAND && (e->idFirst || e->idLast) && (id < e->idFirst || id > e->idLast)) continue;
      result = e->thunk(this, msg, wParam, lParam);
      return true;
    }
  }
  return false;
}

const MessageMap* MessageTarget::GetThisMessageMap() {
  static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
  static const MessageMap map{nullptr, entries};
  return &map;
}

const MessageMap* MessageTarget::GetMessageMap() const { return GetThisMessageMap(); }

}  // namespace platform::ui
