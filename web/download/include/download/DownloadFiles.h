#pragma once
// How a downloaded file is named in the download folder, and the lines of
// the run's log.

#include <optional>
#include <string>
#include <string_view>

namespace download {

// The name a file fetched from `path` is saved under: the last segment of
// the path, reduced to one safe name in the download folder. Control
// characters and "\" are dropped; nullopt when nothing usable is left ("",
// "." or "..").
std::optional<std::string> SafeFileName(std::string_view path);

// The name numbered for the `n`-th other server holding the same path:
// "base(n).ext", the number after the part before the first dot; n == 0
// gives the name unchanged.
std::string NumberedFileName(const std::string& name, int n);

// One log line about an item, without its line end: the counter as "%3d  ",
// the item's address as "%-60s" (a longer one followed by two spaces, so the
// columns never run together), the depth text and the status text.
std::string FormatLogLine(int counter, std::string_view address, std::string_view depthText,
                          std::string_view status);

}  // namespace download
