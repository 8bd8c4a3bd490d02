// Feeds arbitrary bytes to the keyword file or rank file reader. The reader
// must either read the file or refuse it; it must never crash, read out of
// bounds or allocate memory the file cannot account for.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vmbDesc/CvmbDescList.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char templ[] = "/tmp/vmbdesc-fuzz-XXXXXX";
    const char* made = ::mkdtemp(templ);
    if (!made) std::abort();
    return std::string(made) + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = Folder() + (FUZZ_KEYWORD_FILE ? kKeywordFileName : kRankFileName);
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (emDescListMode mode : {DESCLIST_BOTH, DESCLIST_RANK}) {
    CvmbDescList list;
    list.fnSetPath(Folder().c_str());
    list.fnSetMode(mode);
    try {
      list.fnSerialize(DESC_LOAD, FUZZ_KEYWORD_FILE ? DESCLIST_DESC : DESCLIST_RANK);
    } catch (const CvmbDescFileError&) {
    }
    for (int i = 0; i < list.fnGetCount(); ++i) {
      std::string text;
      list.fnGetAt(i, DESC_NO_REFRESH)->fnGetItemText(text);
    }
  }
  return 0;
}
