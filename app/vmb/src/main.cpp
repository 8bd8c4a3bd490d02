// The main program VMB.
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/debug.h>

#include "platform/HeapReuse.h"
#include "platform/ui/MessageBox.h"
#include "vmbapp/VmbApp.h"

wxIMPLEMENT_APP_NO_MAIN(CVmbApp);

namespace {

// A failed check of the toolkit goes to stderr instead of a dialog that
// would stop the program.
void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
               const wxString& msg) {
  std::fprintf(stderr, "VMB: %s(%d): %s %s\n", file.utf8_str().data(), line, cond.utf8_str().data(),
               msg.utf8_str().data());
}

}  // namespace

int main(int argc, char** argv) {
  platform::KeepFreedMemoryForReuse();
  wxSetAssertHandler(LogAssert);
  // The program draws without OpenGL. GDK otherwise probes GL to choose its
  // visual, which on a software-rendered display (a remote desktop, Xvfb)
  // costs half a second and 50 MB at every start. A value the user set wins.
  setenv("GDK_GL", "disable", 0);
  // For automated runs: message boxes are written to stderr and answered
  // with their default button instead of waiting for a person.
  if (const char* e = std::getenv("VMB_MESSAGEBOX_TO_STDERR"); e && *e == '1') {
    platform::ui::SetMessageBoxSink([](const platform::ui::MessageBoxRequest& r) {
      std::fprintf(stderr, "VMB message box: %s\n", r.text.c_str());
      return platform::ui::DescribeMessageBox(r.type).buttons[0];
    });
  }
  const int rc = wxEntry(argc, argv);
  return CVmbApp::Started() ? CVmbApp::ExitCode() : (rc == 0 ? 1 : rc);
}
