// A stand-in for the transfer library: each entry point appends one line
// about its call to $CARDWIZ_TEST_LOG and answers 1. The downloads hand back
// $CARDWIZ_TEST_DEST as the destination.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Cardwiz/CardwizApi.h"
#include "platform/Export.h"

namespace {

// Opens, appends and closes on each call, so a line is handed to the system before the entry point
// returns and a test can read it at once. Without the variable nothing is logged.
void Log(const std::string& line) {
  const char* path = std::getenv("CARDWIZ_TEST_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// The folder is both input and output: the caller's value is logged before the destination
// replaces it. A null status drops the jpg part, as in "download parent=yes folder=/a".
int Download(const char* name, HWND parent, char* folder, size_t size, DSCWSTATUS* status) {
  std::string line = std::string(name) + " parent=" + (parent ? "yes" : "no") + " folder=" + folder;
  if (status) {
    bool jpg = false;
    // The match is exact and case-sensitive, and one "JPG" among the extensions is enough; a count
    // of zero gives "no".
    for (int32_t i = 0; i < status->imageCount; ++i) jpg = jpg || std::strcmp(status->imageExtensions[i], "JPG") == 0;
    line += std::string(" jpg=") + (jpg ? "yes" : "no");
  }
  Log(line);
  if (const char* dest = std::getenv("CARDWIZ_TEST_DEST")) {
    // The copy is cut to the caller's buffer size and stays terminated. With the variable unset,
    // both folders keep what the caller passed.
    std::snprintf(folder, size, "%s", dest);
    if (status) std::snprintf(status->folder, sizeof status->folder, "%s", dest);
  }
  return 1;
}

}  // namespace

extern "C" {

VMB_EXPORT int dscwCreateWizard(HWND parent, char* folder, size_t size, void*,
                                                            const char*, DSCWSTATUS* status) {
  return Download("wizard", parent, folder, size, status);
}

VMB_EXPORT int dscwDownloadFromMemorycard(HWND parent, char* folder, size_t size, void*,
                                                                      const char*, DSCWSTATUS* status) {
  return Download("download", parent, folder, size, status);
}

VMB_EXPORT int dscwClear(HWND parent, void*) {
  Log(std::string("clear parent=") + (parent ? "yes" : "no"));
  return 1;
}

// Reads the count through its pointer and leaves it unchanged. One path /a/x.jpg with low 5, high
// 0 and companions 1 logs "transfer low=5 high=0 companions=1 x.jpg".
VMB_EXPORT int dscwTransferToMemorycard(HWND, char** paths, int32_t* count,
                                                                    uint32_t low, uint32_t high, void*,
                                                                    int companions) {
  std::string line = "transfer low=" + std::to_string(low) + " high=" + std::to_string(high) +
                     " companions=" + std::to_string(companions);
  for (int32_t i = 0; i < *count; ++i) {
    // Only the file name is logged, so the expected line does not depend on the folder; a path
    // without a slash is logged whole.
    const char* slash = std::strrchr(paths[i], '/');
    line += std::string(" ") + (slash ? slash + 1 : paths[i]);
  }
  Log(line);
  return 1;
}

}  // extern "C"
