#pragma once
// The capture manager's window part (libCapMgrUi.so, loaded by the manager
// beside itself): the preview drawing and the driver dialogs' chooser.

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

extern "C" {
// A modal list of `count` entries over `owner` with entry `selected` chosen;
// the entry the user confirmed, or -1 when cancelled.
int kvcUiChoose(HWND owner, const char* title, const char* prompt, const char* const* items, int count,
                int selected);
}

namespace capmgr {

// Tests answer the driver dialogs in their place: the answer gets the title,
// the entries and the current one and answers as the dialog does. An empty
// answer brings the dialog back; answers the previous one.
using ChoiceAnswer = std::function<int(const std::string& title, const std::vector<std::string>& items, int selected)>;
ChoiceAnswer SetChoiceAnswer(ChoiceAnswer answer);

}  // namespace capmgr
