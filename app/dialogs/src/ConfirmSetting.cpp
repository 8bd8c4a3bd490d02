/*
 * Stores each confirmation's ask flag as an integer, 1 to ask and 0 to stay quiet.
 */
#include "ConfirmSetting.h"

#include "settings/SettingsStore.h"

namespace appdialogs {

BOOL ReadAskSetting(const char* name) {
  // A setting that was never written reads as 1, so the question is asked.
  return CSettingsStore().GetInt(kMsgDlgSection, name, 1) != 0 ? TRUE : FALSE;
}

void WriteAskSetting(const char* name, BOOL dontAskAgain) {
  CSettingsStore().WriteInt(kMsgDlgSection, name, dontAskAgain ? 0 : 1);
}

}  // namespace appdialogs
