#pragma once
// A message target: an object that owns a HWND and handles messages through
// a message map. A window class derives from its wx window class and from
// MessageTarget (and calls AttachWindow(this)); a plain handler object
// derives from MessageTarget alone.
//
//   class CMainFrame : public wxFrame, public platform::ui::MessageTarget {
//     ...
//     LRESULT OnFolderChanged(WPARAM wParam, LPARAM lParam);
//     void OnTimer(UINT_PTR id);
//     DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMainFrame, platform::ui::MessageTarget)
//     ON_MESSAGE(1127, OnFolderChanged)
//     ON_WM_TIMER()
//   END_MESSAGE_MAP()
//
// The handle lives as long as the object (or until DestroyHandle). Targets
// are created on any thread but destroyed on the user-interface thread.

#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/ui/WinMessages.h"

class wxWindow;

namespace platform::ui {

class MessageTarget;

using MessageThunk = LRESULT (*)(MessageTarget* target, UINT msg, WPARAM wParam, LPARAM lParam);

// One entry of a message map: messages msgFirst..msgLast; for WM_COMMAND
// entries also the command ids idFirst..idLast (the low word of wParam).
struct MessageMapEntry {
  UINT msgFirst;
  UINT msgLast;
  UINT idFirst;
  UINT idLast;
  MessageThunk thunk;
};

struct MessageMap {
  const MessageMap* (*base)();  // null at the root
  const MessageMapEntry* entries;  // ends with an entry whose thunk is null
};

class MessageTarget {
 public:
  explicit MessageTarget(std::string_view className = {});
  virtual ~MessageTarget();
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }

  // The window class name that FindWindow looks for.
  void SetWindowClassName(std::string_view className);
  std::string GetWindowClassName() const;

  // The wx window behind this target (usually `this`), used for titles,
  // visibility, bringing to front, WM_CLOSE and WM_SYSCOMMAND. The
  // association ends by itself when the wx window is destroyed.
  void AttachWindow(wxWindow* window);
  wxWindow* GetAttachedWindow() const;

  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  BOOL KillTimer(UINT_PTR id);

  // Entry of every message: the message map, then DefWindowProc.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  // Default handling: WM_CLOSE closes the attached window; WM_SYSCOMMAND
  // SC_RESTORE/SC_MINIMIZE/SC_MAXIMIZE act on the attached top-level window;
  // everything else answers 0.
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

  // Looks the message up in this object's message map chain and calls the
  // first matching handler. False when no entry matches.
  bool DispatchFromMessageMap(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // Ends the handle before the object dies (a window that was destroyed);
  // timers stop and the handle turns harmless.
  void DestroyHandle();

 protected:
  static const MessageMap* GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;

 private:
  HWND m_hWnd = nullptr;
};

}  // namespace platform::ui

// Message map macros. Handlers may be private members.
#define DECLARE_MESSAGE_MAP()                                    \
 protected:                                                      \
  static const ::platform::ui::MessageMap* GetThisMessageMap();  \
  const ::platform::ui::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                               \
  const ::platform::ui::MessageMap* theClass::GetMessageMap() const {                        \
    return GetThisMessageMap();                                                              \
  }                                                                                          \
  const ::platform::ui::MessageMap* theClass::GetThisMessageMap() {                          \
    using ThisClass = theClass;                                                              \
    using TheBaseClass = baseClass;                                                          \
    static const ::platform::ui::MessageMapEntry entries[] = {
#define END_MESSAGE_MAP()                                                                    \
  {0, 0, 0, 0, nullptr}};                                                                    \
  static const ::platform::ui::MessageMap map{&TheBaseClass::GetThisMessageMap, entries};    \
  return &map;                                                                               \
  }

#define VMB_MSG_THUNK(body)                                                                  \
  [](::platform::ui::MessageTarget* vmbTarget, UINT vmbMsg, WPARAM wParam,                   \
     LPARAM lParam) -> LRESULT {                                                             \
    (void)vmbMsg;                                                                            \
    (void)wParam;                                                                            \
    (void)lParam;                                                                            \
    auto* self = static_cast<ThisClass*>(vmbTarget);                                         \
    body                                                                                     \
  }

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn) \
  {static_cast<UINT>(msg), static_cast<UINT>(msg), 0, 0, VMB_MSG_THUNK(return self->fn(wParam, lParam);)},
// LRESULT fn(UINT msg, WPARAM, LPARAM) for every message in [first, last]
#define ON_MESSAGE_RANGE(first, last, fn)                                           \
  {static_cast<UINT>(first), static_cast<UINT>(last), 0, 0,                         \
   VMB_MSG_THUNK(return self->fn(vmbMsg, wParam, lParam);)},
// void OnTimer(UINT_PTR id)
#define ON_WM_TIMER() \
  {WM_TIMER, WM_TIMER, 0, 0, VMB_MSG_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)},
// BOOL OnCopyData(HWND sender, COPYDATASTRUCT* data)
#define ON_WM_COPYDATA()                                                          \
  {WM_COPYDATA, WM_COPYDATA, 0, 0,                                                \
   VMB_MSG_THUNK(return self->OnCopyData(reinterpret_cast<HWND>(wParam),          \
                                         reinterpret_cast<COPYDATASTRUCT*>(lParam));)},
// void OnClose()
#define ON_WM_CLOSE() {WM_CLOSE, WM_CLOSE, 0, 0, VMB_MSG_THUNK(self->OnClose(); return 0;)},
// void OnDestroy()
#define ON_WM_DESTROY() {WM_DESTROY, WM_DESTROY, 0, 0, VMB_MSG_THUNK(self->OnDestroy(); return 0;)},
// void fn() for WM_COMMAND with this id in the low word of wParam
#define ON_COMMAND(id, fn) \
  {WM_COMMAND, WM_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), VMB_MSG_THUNK(self->fn(); return 0;)},
// void fn(UINT id) for WM_COMMAND with an id in [first, last]
#define ON_COMMAND_RANGE(first, last, fn)                                         \
  {WM_COMMAND, WM_COMMAND, static_cast<UINT>(first), static_cast<UINT>(last),     \
   VMB_MSG_THUNK(self->fn(static_cast<UINT>(LOWORD(wParam))); return 0;)},
