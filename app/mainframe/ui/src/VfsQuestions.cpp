#include "mainframeui/VfsQuestions.h"

#include <string>

#include "appcore/MessageBoxes.h"
#include "mainframeui/CommandHost.h"
#include "platform/ui/Messages.h"
#include "vfs/VfsManager.h"

void InstallVfsQuestions(CVfsManager& vfs) {
  vfs.SetMessageBoxProc([](UINT textId, UINT style, const std::string& argument) -> int {
    // The argument (a file's name) is a value of the text, never its format.
    const LRESULT answer = platform::ui::CallOnUiThread([textId, style, &argument]() -> LRESULT {
      const HWND owner = MainCommandHost() ? MainCommandHost()->WindowHandle() : nullptr;
      return appcore::FormatMessageBox(owner, textId, style, argument.c_str());
    });
    return static_cast<int>(answer);
  });
}
