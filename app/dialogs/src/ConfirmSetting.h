#pragma once
// The "MsgDlg" settings behind the confirmation dialogs.

#include "platform/WinTypes.h"

namespace appdialogs {

constexpr const char* kMsgDlgSection = "MsgDlg";
BOOL ReadAskSetting(const char* name);
// OK of a confirmation: 0 when "do not ask again" (521) is checked, else 1.
void WriteAskSetting(const char* name, BOOL dontAskAgain);

}  // namespace appdialogs
