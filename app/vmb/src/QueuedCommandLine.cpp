/*
 * Sorts one line of command text into a single action, with a path where the action needs one.
 * Classify tries the card switch first, then the media layout word, then an empty line, and the
 * first match decides; what is left goes through the parser, and ExtractFirstQuotedPath picks the
 * path out of the text collected there. Nothing is carried out here.
 */
#include "vmbapp/QueuedCommandLine.h"

#include "appcore/CommandLineText.h"
#include "platform/TextCodec.h"
#include "vmbapp/VmbCommandLineInfo.h"

namespace vmbapp {

// Without a quote the whole text is the path; an opening quote without its partner fails and
// leaves path unchanged.
bool ExtractFirstQuotedPath(std::string_view text, std::string& path) {
  const size_t open = text.find('"');
  if (open == std::string_view::npos) {
    path.assign(text);
    return true;
  }
  const size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  path.assign(text.substr(open + 1, close - open - 1));
  return true;
}

CQueuedCommandLine CQueuedCommandLine::Classify(std::string_view line, int autoDetectRespondMode,
                                                bool mediaLayoutOn) {
  CQueuedCommandLine result;
  // The switches are looked for in an upper-case copy; the same positions
  // of the line itself give the path, so that its letter case survives.
  const std::string upper = platform::AsciiUpper(line);
  if (upper.find("/FROMMONITOR") != std::string::npos) {
    if (autoDetectRespondMode == 0) {
      result.m_action = CardTransfer;
      return result;
    }
    result.m_action = None;
    const size_t open = line.size() > 3 ? line.find('"', 3) : std::string_view::npos;
    if (open != std::string_view::npos) {
      size_t close = line.find('"', open + 1);
      // Unlike ExtractFirstQuotedPath, a missing closing quote is accepted here, and the rest of
      // the line is the path.
      if (close == std::string_view::npos) close = line.size();
      std::string path(line.substr(open + 1, close - open - 1));
      if (path.size() >= kMaxHandOverPath) {
        result.m_action = Drop;
        return result;
      }
      result.m_action = CardFolder;
      result.m_path = std::move(path);
    }
    return result;
  }
  if (upper.find("ZEDMO") != std::string::npos && !mediaLayoutOn) {
    result.m_action = MediaLayout;
    return result;
  }
  if (line.empty()) return result;

  CVmbCommandLineInfo info;
  std::string joined;
  appcore::ParseCommandLineText(line, info, &joined);
  result.m_bInvokeTwain = info.m_bInvokeTwain;
  result.m_strTwainSource = info.m_strTwainSource;
  std::string path;
  // The scan fields are already copied, so they survive a Drop, as when a lone
  // /InvokeTwain:Scanner leaves no path.
  if (!ExtractFirstQuotedPath(joined, path) || path.empty() || path.size() >= kMaxHandOverPath) {
    result.m_action = Drop;
    return result;
  }
  result.m_action = OpenPath;
  result.m_path = std::move(path);
  return result;
}

}  // namespace vmbapp
