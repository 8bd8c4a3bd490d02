// A stand-in extension library: describes itself and keeps the argument
// bytes of its last run, which a test reads through its own handle.

#include <cstring>
#include <string>

#include "platform/Export.h"
#include "platform/WinTypes.h"

namespace {
std::string g_lastArguments;
int g_runs = 0;
}  // namespace

extern "C" VMB_EXPORT int VMExtensionProc(HWND /*window*/, int code, void* data) {
  if (code == 1) {
    char* record = static_cast<char*>(data);
    std::strcpy(record, "Fake Extension");
    std::strcpy(record + 256, "Runs the fake extension");
  } else if (code == 2) {
    // The text is a list of zero-ended strings closed by an empty one.
    const char* p = static_cast<const char*>(data);
    size_t n = 0;
    while (p[n] != '\0') n += std::strlen(p + n) + 1;
    g_lastArguments.assign(p, n + 1);
    ++g_runs;
  }
  return 0;
}

extern "C" VMB_EXPORT const char* FakeExtensionLastArguments(size_t* size) {
  *size = g_lastArguments.size();
  return g_lastArguments.data();
}

extern "C" VMB_EXPORT int FakeExtensionRuns() { return g_runs; }
