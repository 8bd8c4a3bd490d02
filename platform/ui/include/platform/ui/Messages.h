#pragma once
// Window messages between windows, threads and processes.
//
// A HWND is an opaque number that names a live message target (a window or a
// plain handler object, see MessageTarget). Numbers are never reused, so a
// handle kept after its target is gone is harmless: posting to it does
// nothing, sending to it answers 0 and IsWindow says FALSE.
//
// Every message is handled on the user-interface thread. PostMessage may be
// called from any thread; messages posted to the queue are delivered in the
// order they were posted. SendMessage calls the handler at once on the
// user-interface thread; from any other thread it queues the call (in order
// with the posted messages) and waits for the handler's result while the
// user-interface thread goes on, also when that thread is inside a modal
// loop. The user-interface thread must therefore never block while it waits
// for a worker: it waits with RunModalLoop (Application.h), which answers the
// worker's sends meanwhile.
//
// Between processes: a window with a class name may be published
// (PublishWindow); FindWindow in another process of the same user then finds
// it, and PostMessage/SendMessage to that handle travel over a Unix socket.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/ui/WinMessages.h"

class wxWindow;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// TRUE while the handle names a live target (in this process, or a published
// window of another process that still answers).
BOOL IsWindow(HWND hwnd);

// The first live target with this class name (and, when windowName is not
// null, this window title): first in this process, then a published window of
// another process of the same user. Null when there is none.
HWND FindWindow(LPCSTR className, LPCSTR windowName);

// Starts (or restarts) a timer that posts WM_TIMER (wParam = id) to the
// target every `elapseMs` milliseconds. At most one WM_TIMER of a timer waits
// in the queue at a time. Answers the id, or 0 when the handle is not a live
// target of this process or the id is 0.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Shown state of the target's window (FALSE for targets without a window).
// Works for a published window of another process too.
BOOL IsWindowVisible(HWND hwnd);

// Restores the target's top-level window when it is minimised, shows it and
// brings it to the front. Works for a published window of another process.
BOOL SetForegroundWindow(HWND hwnd);

namespace platform::ui {

// PostMessage whose message is absorbed by one of the same number already
// waiting for the same target: repeated notices collapse into the waiting
// one, which keeps its own parameters.
BOOL PostMessageCollapsed(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// From now on every PostMessage of `msg` to this target collapses as above
// (on = false ends that).
void SetMessageCollapse(HWND hwnd, UINT msg, bool on = true);

// Removes the messages of this target in [first, last] that wait in the
// queue and answers how many were removed (waiting senders get 0).
size_t RemovePendingMessages(HWND hwnd, UINT first, UINT last);
bool HasPendingMessage(HWND hwnd, UINT first, UINT last);

// Runs `fn` on the user-interface thread and answers its result: at once
// when called there, otherwise queued in order with the messages while the
// caller waits. Answers 0 without running `fn` when the message layer has
// stopped.
LRESULT CallOnUiThread(std::function<LRESULT()> fn);

// Queues `fn` to run on the user-interface thread, in order with the posted
// messages, and returns at once.
bool PostToUiThread(std::function<void()> fn);

// SendMessage of WM_COPYDATA with a block of bytes.
LRESULT SendCopyData(HWND to, HWND from, ULONG_PTR dwData, std::span<const uint8_t> bytes);

// Publishes the target (which must have a class name) so that other processes
// of this user find it with FindWindow. A published window accepts from other
// processes WM_COPYDATA, the bring-to-front request, the visibility question
// and only those plain messages that AllowRemoteMessage names (a message
// whose lParam is a pointer must never be accepted from outside). Fails when
// another live process already published a window of that class. Publishing
// ends with the target.
BOOL PublishWindow(HWND hwnd);
void AllowRemoteMessage(HWND hwnd, UINT msg);

// Class name of a live target ("" for none).
std::string GetWindowClassName(HWND hwnd);

// The wx window attached to a live target of this process (null for none),
// as a dialog procedure needs to reach the controls of the page it drives.
wxWindow* GetHandleWindow(HWND hwnd);

}  // namespace platform::ui
