/*
 * Filters dropped files down to those the order pane can take, following shortcuts to their
 * targets, and records the resulting paths and the payload's kind.
 */
#include "slideshow/DropPayload.h"

#include "appcore/FileKinds.h"
#include "platform/Paths.h"
#include "slideshow/OrderPaneHost.h"

namespace slideshow {

int CDropPayload::ReadFiles(COrderPaneHost& host, const std::vector<std::string>& files) {
  Clear();
  for (const std::string& dropped : files) {
    std::string path = dropped;
    DWORD flags = 0;
    int kind = host.FileKind(path, &flags);
    std::string target;
    // When the target cannot be had, the shortcut's own path goes through the tests below.
    if ((flags & appcore::FILEKIND_F_SHORTCUT) && host.ShortcutTarget(path, target)) {
      path = target;
      // Flags are cleared so that no bit of the shortcut is taken for one of its target.
      flags = 0;
      kind = host.FileKind(path, &flags);
    }
    if (platform::HasExtension(path, "mid") || platform::HasExtension(path, "midi") || (flags & appcore::FILEKIND_F_RAW)) continue;
    if (kind == appcore::FILEKIND_IMAGE || kind == appcore::FILEKIND_VIDEO || kind == appcore::FILEKIND_AUDIO ||
        (flags & appcore::FILEKIND_F_SLIDESHOW))
      m_paths.push_back(path);
  }
  if (!m_paths.empty()) m_kind = kDropFiles;
  // Set even when no file qualified.
  m_read = true;
  return m_kind;
}

}  // namespace slideshow
