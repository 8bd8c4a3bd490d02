#pragma once
// Published windows: a Unix socket per window class in the user's private
// runtime folder, in a folder of the display; other processes of the same
// user on the same display post and send to it.

#include <string>

#include "RemoteWire.h"
#include "platform/WinTypes.h"

namespace platform::ui::detail {

// "<runtime folder>/vmb-windows/<display>/<class>.sock", the display being
// "x11-:1", "wayland-wayland-0" or "none" (a name that cannot name a folder
// as it stands is cut and given a hash); false for a class name that
// cannot name a socket (empty, too long, characters other than letters,
// digits, '_', '-', '.').
bool SocketPathForClass(const std::string& className, std::string& path, bool create);

bool PublishLocalWindow(HWND hwnd);
// Ends every publication of this process (shut-down).
void WithdrawAllWindows();

// One request to the socket; false when nobody answers or the peer is not
// this user.
bool RemoteCall(const std::string& socketPath, const RemoteRequest& request, RemoteReply& reply,
                int replyTimeoutMs);

// The handle of a published window of another process, or null.
HWND FindRemoteWindow(const std::string& className);

}  // namespace platform::ui::detail
