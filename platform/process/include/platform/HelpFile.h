#pragma once
// Help files. A help request names a file in a folder, optionally followed by
// " >window" (the window of the old help viewer, of no meaning here), and a
// topic. The desktop opens the file when it exists; its viewers take no
// topic, so the topic only says what was asked for.

#include <filesystem>
#include <functional>
#include <string_view>

namespace platform {

struct HelpRequest {
  std::filesystem::path file;  // folder / name, the " >window" part dropped
  unsigned long topic = 0;
};

// Opens the help file `name` of `folder`. False when there is no such file or
// no opener could be started.
bool ShowHelpFile(const std::filesystem::path& folder, std::string_view name, unsigned long topic);

// Replaces the opener (tests); an empty function brings back the desktop's.
// The replacement sees every request, also for a file that does not exist.
void SetHelpOpenerForTesting(std::function<bool(const HelpRequest&)> opener);

}  // namespace platform
