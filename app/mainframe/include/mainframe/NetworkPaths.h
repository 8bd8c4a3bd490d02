#pragma once
// Network paths typed into the path bar ("//server/share/folder/", also
// with backslashes) reach their folder through the network file systems
// mounted on this machine: the mount whose source serves the path gives
// the local folder.

#include <string>
#include <string_view>
#include <vector>

#include "platform/MountTable.h"

// Whether the text names a network place: it starts with two slashes or
// two backslashes.
bool IsNetworkPathText(std::string_view text);

// The local folder of a network path through the mount table, or "" when
// no network mount serves it. Windows shares ("//server/share", cifs and
// smb mounts) match their server and share names in any case; exports of
// other network file systems ("server:/export", seen as "//server/export")
// match the server in any case and the path exactly. The mount serving the
// longest part of the path wins, the last mounted of equals.
std::string FindNetworkMountPath(std::string_view text, const std::vector<platform::MountEntry>& table);
