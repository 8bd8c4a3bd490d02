/*
 * Saves the clipboard's picture to a file in the private temporary folder and puts it back later.
 * The returned path is the one link between the two calls, so the caller has to keep it; an empty
 * one means the backup failed.
 */
#include "trimwiz/ClipboardBackup.h"

#include <unistd.h>

#include <span>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/ui/Clipboard.h"

namespace trimwiz {

std::string BackupClipboardPicture(const std::string& tag) {
  std::vector<uint8_t> dib;
  if (!platform::ui::GetClipboardDib(dib)) return {};
  std::error_code ec;
  const auto folder = platform::PrivateTempRoot(ec);
  if (folder.empty()) return {};
  // The process id keeps running processes from sharing a file. A second backup with the same tag
  // goes to the same path.
  const auto path = folder / (tag + "-clipboard-" + std::to_string(getpid()) + ".dib");
  if (!platform::WriteFileAtomic(path, std::span<const uint8_t>(dib), ec)) return {};
  return path.string();
}

bool RestoreClipboardPicture(const std::string& name) {
  if (name.empty() || name.size() >= 260) return false;
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(name, bytes, ec)) return false;
  return platform::ui::SetClipboardDib(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace trimwiz
