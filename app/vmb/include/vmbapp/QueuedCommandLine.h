#pragma once
// What one handed-over command line asks of the running program. The
// decision is made here without windows; the application object carries
// it out on the main frame.

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace vmbapp {

// The longest path a handed-over line may name, in bytes (the path buffer
// and its terminating zero). A longer one is refused, never cut.
constexpr size_t kMaxHandOverPath = 4096;

// The text between the first pair of double quotes of `text`, or all of it
// when it holds no quote. False for an opening quote without a closing one.
bool ExtractFirstQuotedPath(std::string_view text, std::string& path);

class CQueuedCommandLine {
 public:
  enum Action {
    None,          // nothing to do (an empty line)
    Drop,          // the line is refused (unclosed quote, no file part, over-long path)
    CardTransfer,  // post the camera and card transfer command
    CardFolder,    // the folder tree selects m_path as its start folder
    MediaLayout,   // post the media layout command
    OpenPath,      // browse to m_path and open it as the mode asks
  };

  // Decides what `line` asks. `autoDetectRespondMode` is the preference
  // AutoDetectMemoryCardRespondMode; `mediaLayoutOn` whether the frame is
  // in its media layout. The switches are found without letter case; the
  // path keeps its case.
  static CQueuedCommandLine Classify(std::string_view line, int autoDetectRespondMode,
                                     bool mediaLayoutOn);

  Action m_action = None;
  std::string m_path;
  // The line also asks to acquire from a scan source (OpenPath and Drop only).
  BOOL m_bInvokeTwain = FALSE;
  std::string m_strTwainSource;
};

}  // namespace vmbapp
