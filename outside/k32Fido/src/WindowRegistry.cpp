/*
 * Keeps one file per process id: registering takes the id from the record itself, unregistering
 * from its argument, and both build the path in one helper, whose empty path means failure.
 */
#include "k32Fido/WindowRegistry.h"

#include <span>
#include <string>
#include <sys/stat.h>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "platform/KnownFolders.h"

namespace fs = std::filesystem;

namespace {
fs::path RecordFile(DWORD processId) {
  const fs::path folder = kfdRegistryFolder();
  return folder.empty() ? fs::path() : folder / (std::to_string(processId) + ".wnd");
}
}  // namespace

fs::path kfdRegistryFolder() {
  std::error_code ec;
  const fs::path root = platform::RuntimeFolder(ec);
  if (root.empty()) return {};
  return root / "k32fido";
}

BOOL kfdRegister(const void* record, int replace) {
  if (!record) return FALSE;
  const auto* bytes = static_cast<const uint8_t*>(record);
  const DWORD pid = platform::LoadLE32(bytes);
  const fs::path file = RecordFile(pid);
  if (file.empty()) return FALSE;
  std::error_code ec;
  // A folder that already exists is no error, so later registrations pass.
  fs::create_directories(file.parent_path(), ec);
  if (ec) return FALSE;
  ::chmod(file.parent_path().c_str(), 0700);
  if (!replace && fs::exists(file, ec)) return FALSE;
  return platform::WriteFileAtomic(file, std::span<const uint8_t>(bytes, KFD_RECORD_SIZE), ec) ? TRUE : FALSE;
}

BOOL kfdUnregister(DWORD processId) {
  const fs::path file = RecordFile(processId);
  std::error_code ec;
  // Removing a file that is not there gives false, so a second call answers FALSE.
  return !file.empty() && fs::remove(file, ec) ? TRUE : FALSE;
}
