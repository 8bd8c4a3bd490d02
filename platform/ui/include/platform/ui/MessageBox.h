#pragma once
// Message boxes with the Windows styles and answers. A box always runs on
// the user-interface thread; called from another thread the question is
// handed over there and the caller waits for the answer.

#include <functional>
#include <string>

#include "platform/WinTypes.h"

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a box owned by `owner` (null: no owner) and answers the button
// pressed (IDOK ...), or 0 when no box could be shown. A null caption shows
// the application name.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace platform::ui {

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string text;
  std::string caption;  // already defaulted to the application name
  UINT type = MB_OK;
};

// Tests install a sink that answers in place of the user: it is called on the
// user-interface thread instead of showing a box, and its answer is returned.
using MessageBoxSink = std::function<int(const MessageBoxRequest&)>;
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);  // answers the previous

// What a style shows (display-free, so that it is tested without a screen).
enum class MessageBoxIcon { None, Error, Question, Warning, Information };
struct MessageBoxLayout {
  int buttons[3] = {0, 0, 0};  // answers of the buttons, left to right (0: none)
  int count = 0;
  int defaultIndex = 0;        // index into buttons
  int escapeAnswer = 0;        // answer when the box is closed (0: cannot be closed)
  MessageBoxIcon icon = MessageBoxIcon::None;
};
MessageBoxLayout DescribeMessageBox(UINT type);

}  // namespace platform::ui
