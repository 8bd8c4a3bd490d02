/*
 * Offers Win32-style window and message calls on top of MessageCore, for windows of this process
 * and for published windows of others. A handle is first looked up: one with a target is local and
 * is served by MessageCore, while one without a target stands for another process and has its
 * request sent over that window's socket. Work that touches wx windows or timers is handed to
 * MessageCore's Call. FindWindow is where handles to other processes' windows come from.
 */
#include "platform/ui/Messages.h"

#include <wx/window.h>

#include "MessageCore.h"
#include "RemoteWindows.h"
#include "UiBinding.h"
#include "platform/LastError.h"
#include "platform/ui/Application.h"

using platform::ui::detail::HandleInfo;
using platform::ui::detail::MessageCore;
using platform::ui::detail::RemoteCall;
using platform::ui::detail::RemoteKind;
using platform::ui::detail::RemoteReply;
using platform::ui::detail::RemoteRequest;

namespace {

// A sender waits this long for another process to handle its message.
constexpr int kRemoteReplyTimeoutMs = 60000;

// Sets the last error on failure, so callers can return their plain FALSE or 0 and still leave a
// reason behind.
bool LookupHandle(HWND hwnd, HandleInfo& info) {
  if (!hwnd || !MessageCore::Get().Lookup(hwnd, info)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return true;
}

// False covers an unreachable socket, a time-out and a refusal by the receiver alike. `result` is
// written only on success, which is why callers start it at 0.
bool Remote(const HandleInfo& info, RemoteKind kind, UINT msg, WPARAM wParam, LPARAM lParam,
            LRESULT& result) {
  RemoteRequest request;
  request.kind = kind;
  request.message = msg;
  request.wParam = wParam;
  request.lParam = lParam;
  RemoteReply reply;
  if (!RemoteCall(info.remoteSocket, request, reply, kRemoteReplyTimeoutMs)) return false;
  result = static_cast<LRESULT>(reply.result);
  return true;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  platform::ui::detail::EnsureStarted();
  HandleInfo info;
  if (!LookupHandle(hwnd, info)) return FALSE;
  if (!info.target) {
    LRESULT r = 0;
    // Two things must hold: the request was answered, and the other process's own Post reported
    // success.
    return Remote(info, RemoteKind::Post, msg, wParam, lParam, r) && r ? TRUE : FALSE;
  }
  return MessageCore::Get().Post(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  platform::ui::detail::EnsureStarted();
  HandleInfo info;
  if (!LookupHandle(hwnd, info)) return 0;
  if (!info.target) {
    LRESULT r = 0;
    // The structure's pointer means nothing in another process, so the bytes themselves travel as
    // the payload. wParam, the sender's handle, is not carried; the receiver sees 0 there.
    if (msg == WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (!cds) return 0;
      RemoteRequest request;
      request.kind = RemoteKind::CopyData;
      request.message = WM_COPYDATA;
      request.dataNumber = cds->dwData;
      // Checked here because the receiver refuses a longer block anyway, and because a length
      // without data would make the copy below read from null.
      if (cds->cbData > platform::ui::detail::kMaxPayload || (cds->cbData && !cds->lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      const auto* p = static_cast<const uint8_t*>(cds->lpData);
      request.payload.assign(p, p + cds->cbData);
      RemoteReply reply;
      if (!RemoteCall(info.remoteSocket, request, reply, kRemoteReplyTimeoutMs)) return 0;
      return static_cast<LRESULT>(reply.result);
    }
    return Remote(info, RemoteKind::Send, msg, wParam, lParam, r) ? r : 0;
  }
  return MessageCore::Get().Send(hwnd, msg, wParam, lParam);
}

// A window of another process is asked with a Ping, which its listener thread answers without the
// user-interface thread, so a busy window still counts as existing.
BOOL IsWindow(HWND hwnd) {
  HandleInfo info;
  if (!hwnd || !MessageCore::Get().Lookup(hwnd, info)) return FALSE;
  if (info.target) return TRUE;
  LRESULT r = 0;
  return Remote(info, RemoteKind::Ping, 0, 0, 0, r) ? TRUE : FALSE;
}

// Null for either name means any. Windows of this process are tried first; another process is
// asked only when a class name alone is given, because the class names the socket and titles are
// not carried.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  platform::ui::detail::EnsureStarted();
  auto matches = [&](const HandleInfo& info) -> bool {
    // Handles already made for other processes' windows are passed over here; FindRemoteWindow
    // pings the owner afresh instead.
    if (!info.target) return false;
    if (className && info.className != className) return false;
    if (!windowName) return true;
    if (!info.window) return false;
    return static_cast<wxWindow*>(info.window)->GetLabel().utf8_string() == windowName;
  };
  auto findLocal = [&]() -> LRESULT {
    for (auto& [h, info] : MessageCore::Get().Snapshot())
      if (matches(info)) return reinterpret_cast<LRESULT>(h);
    return 0;
  };
  // Window titles are read on the user-interface thread.
  LRESULT local = (windowName && !platform::ui::IsUiThread())
                      ? MessageCore::Get().Call(nullptr, findLocal)
                      : findLocal();
  if (local) return reinterpret_cast<HWND>(local);
  if (!className || windowName) return nullptr;
  return platform::ui::detail::FindRemoteWindow(className);
}

// Timers exist only for windows of this process; a handle from another process gives 0.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) {
  platform::ui::detail::EnsureStarted();
  HandleInfo info;
  if (!LookupHandle(hwnd, info) || !info.target) return 0;
  return static_cast<UINT_PTR>(MessageCore::Get().Call(hwnd, [=]() -> LRESULT {
    return static_cast<LRESULT>(platform::ui::detail::LocalSetTimer(hwnd, id, elapseMs));
  }));
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  platform::ui::detail::EnsureStarted();
  // Tied to no handle, unlike SetTimer, and the handle is not looked up first.
  return MessageCore::Get().Call(nullptr, [=]() -> LRESULT {
    return platform::ui::detail::LocalKillTimer(hwnd, id) ? 1 : 0;
  }) ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  platform::ui::detail::EnsureStarted();
  HandleInfo info;
  if (!LookupHandle(hwnd, info)) return FALSE;
  if (!info.target) {
    LRESULT r = 0;
    return Remote(info, RemoteKind::IsVisible, 0, 0, 0, r) && r ? TRUE : FALSE;
  }
  // The wait belongs to this handle: if the window ends meanwhile, the call is answered with 0 and
  // the result is FALSE.
  return MessageCore::Get().Call(hwnd, [hwnd]() -> LRESULT {
    return platform::ui::detail::LocalIsVisible(hwnd) ? 1 : 0;
  }) ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  platform::ui::detail::EnsureStarted();
  HandleInfo info;
  if (!LookupHandle(hwnd, info)) return FALSE;
  if (!info.target) {
    LRESULT r = 0;
    return Remote(info, RemoteKind::BringToFront, 0, 0, 0, r) && r ? TRUE : FALSE;
  }
  return MessageCore::Get().Call(hwnd, [hwnd]() -> LRESULT {
    return platform::ui::detail::LocalBringToFront(hwnd) ? 1 : 0;
  }) ? TRUE : FALSE;
}

namespace platform::ui {

// Goes straight to the local queue with Collapse::SameMessage and has no branch for other
// processes, as PostMessage has.
BOOL PostMessageCollapsed(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  detail::EnsureStarted();
  return MessageCore::Get().Post(hwnd, msg, wParam, lParam, detail::Collapse::SameMessage) ? TRUE
                                                                                           : FALSE;
}

void SetMessageCollapse(HWND hwnd, UINT msg, bool on) { MessageCore::Get().SetCollapse(hwnd, msg, on); }

size_t RemovePendingMessages(HWND hwnd, UINT first, UINT last) {
  return MessageCore::Get().RemovePending(hwnd, first, last);
}

bool HasPendingMessage(HWND hwnd, UINT first, UINT last) {
  return MessageCore::Get().HasPending(hwnd, first, last);
}

LRESULT CallOnUiThread(std::function<LRESULT()> fn) {
  detail::EnsureStarted();
  return MessageCore::Get().Call(nullptr, std::move(fn));
}

bool PostToUiThread(std::function<void()> fn) {
  detail::EnsureStarted();
  return MessageCore::Get().PostCall(std::move(fn));
}

// The structure lives on this stack and points at the caller's bytes, which works because
// SendMessage returns only after the message was handled. A receiver that needs the data later
// must copy it.
LRESULT SendCopyData(HWND to, HWND from, ULONG_PTR dwData, std::span<const uint8_t> bytes) {
  COPYDATASTRUCT cds{};
  cds.dwData = dwData;
  cds.cbData = static_cast<DWORD>(bytes.size());
  cds.lpData = const_cast<uint8_t*>(bytes.data());
  // cbData holds 32 bits: a block of 4294967301 bytes would have been announced as 5, so it is not
  // sent at all.
  if (bytes.size() > UINT32_MAX) return 0;
  return ::SendMessage(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds));
}

BOOL PublishWindow(HWND hwnd) {
  detail::EnsureStarted();
  return detail::PublishLocalWindow(hwnd) ? TRUE : FALSE;
}

// Adds to the list that the publisher consults for posted and sent messages; a message not on it
// is refused when it comes from another process.
void AllowRemoteMessage(HWND hwnd, UINT msg) {
  if (msg == WM_COPYDATA) return;  // always carried as a data block, never as a pointer
  MessageCore::Get().AllowRemote(hwnd, msg);
}

std::string GetWindowClassName(HWND hwnd) {
  HandleInfo info;
  return MessageCore::Get().Lookup(hwnd, info) ? info.className : std::string();
}

}  // namespace platform::ui
