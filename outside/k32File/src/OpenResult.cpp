// The open dialog's file types and result buffer.

#include "OpenResult.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "Codec.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"

namespace k32file {

// Builds the filter text for the open dialog and packs the chosen paths into the caller's buffer.
// The filter takes each codec's list apart at the semicolons and adds both letter cases, so
// JPG;PNG becomes *.jpg;*.JPG;*.png;*.PNG. The packed list is put together in a string first, so
// its full length is known before any of it is copied.
std::string OpenDialogWildcard() {
  std::string patterns;
  for (const Codec& c : Codecs()) {
    std::string_view list(c.extensions);
    while (!list.empty()) {
      const size_t end = list.find(';');
      std::string ext(list.substr(0, end));
      for (int upper = 0; upper < 2; ++upper) {
        ext = upper ? platform::AsciiUpper(ext) : platform::AsciiLower(ext);
        if (!patterns.empty()) patterns += ';';
        patterns += "*." + ext;
      }
      list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    }
  }
  return "Picture files|" + patterns + "|All files|*";
}

BOOL PackOpenResult(const std::vector<std::string>& paths, char* buffer, int size) {
  if (!buffer || size <= 0 || paths.empty()) return platform::FailWith(ERROR_INVALID_PARAMETER);
  std::string packed;
  if (paths.size() == 1) {
    packed = paths.front();
    packed += '\0';
  } else {
    const size_t slash = paths.front().rfind('/');
    // For /a.jpg the slash is at 0, so folder is empty and goes out as "/"; the names still start
    // at folder.size() + 1 = 1. A path without a slash fails the prefix test below.
    const std::string folder = slash == std::string::npos ? std::string() : paths.front().substr(0, slash);
    packed = (folder.empty() ? std::string("/") : folder) + '\0';
    for (const std::string& p : paths) {
      // Every name comes from the same folder.
      if (p.compare(0, folder.size() + 1, folder + '/') != 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
      packed += p.substr(folder.size() + 1);
      packed += '\0';
    }
  }
  packed += '\0';
  // The size must cover both closing zeros: a single a.jpg needs 5 + 2 = 7 bytes.
  if (packed.size() > static_cast<size_t>(size)) {
    buffer[0] = '\0';
    if (size > 1) buffer[1] = '\0';
    return platform::FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, packed.data(), packed.size());
  return TRUE;
}

}  // namespace k32file
