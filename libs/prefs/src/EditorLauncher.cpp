#include "prefs/EditorLauncher.h"

#include <string>

#include "platform/Process.h"

namespace prefs {

BOOL RunEditorWithFile(const appcore::CPreferences& prefs, const char* file, int index) {
  if (!file || !*file || index < 0 || index > 2) return FALSE;
  const appcore::EDITORENTRY& editor = prefs.Editors[index];
  if (!editor.path[0]) return FALSE;
  const std::string argv[] = {editor.path, file};
  HANDLE process = platform::SpawnProcess(argv);
  if (!process) return FALSE;
  CloseHandle(process);
  return TRUE;
}

}  // namespace prefs
