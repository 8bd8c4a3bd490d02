#pragma once
// Sending files by e-mail: the message with its attachments is handed to the
// desktop's mail client (xdg-email), which lets the user write and send it.

#include "platform/WinTypes.h"

// Error codes recorded in the common library's error record.
constexpr int MAILGATE_ERR_ARGUMENT = 3200;
constexpr int MAILGATE_ERR_NOT_FOUND = 4007;
constexpr int MAILGATE_ERR_COPY = 4021;
constexpr int MAILGATE_ERR_NO_CLIENT = 4000;
constexpr int MAILGATE_ERR_REFUSED = 4001;  // the desktop's handler refused; the reason is the error text

extern "C" {

// Start and end of the mail support (counted). Starting also removes the
// attachment copies of sends older than a week. Both answer non-zero.
BOOL kfnCreateMAPIObj();
BOOL kfnDeleteMAPIObj();

// Non-zero when a mail handler exists (xdg-email on the $PATH).
BOOL kfnIsThereMAPI();

// Opens a new message in the mail client with the files attached. `files`
// holds paths, each ended by a zero, the list ended by a further zero (a
// zeroed buffer with one path will do). The files are linked or copied into
// a private folder first and the client gets those copies: callers delete
// converted files as soon as this returns, while the client reads its
// attachments when the user sends. Answers non-zero when the client was
// started and did not refuse within a moment; 0 with the reason in the
// error record (3200 empty list, 4007 a missing file, 4021 a file that
// cannot be copied, 4000 no mail client, 4001 the client refused: the
// record's text says why).
BOOL kfnSendMail(HWND owner, const char* files);
}
