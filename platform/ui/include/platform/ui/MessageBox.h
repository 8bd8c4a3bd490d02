#pragma once
// Message boxes with the Windows styles and answers. A box always runs on
// the user-interface thread; called from another thread the question is
// handed over there and the caller waits for the answer.

#include <functional>
#include <string>

#include "platform/MessageBoxCodes.h"
#include "platform/WinTypes.h"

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

// The text as the box shows it: a run of more than `maxRun` characters
// without a blank (a 255-byte file name, a long path) gets an invisible break
// opportunity (U+200B) every `maxRun` characters, so the box wraps it instead
// of growing wider than the screen. UTF-8 sequences are never split.
std::string BreakLongRuns(const std::string& text, size_t maxRun = 40);

}  // namespace platform::ui
