// The destination checks' environment in the program: the file system
// manager, the mount table and the message box.
#include <sys/stat.h>

#include <cerrno>

#include "appcommon/AppText.h"
#include "appcommon/DestOptions.h"
#include "k32Comm/ErrorRecord.h"
#include "platform/ui/MessageBox.h"
#include "vfs/VfsManager.h"

namespace appcommon {
namespace {

constexpr int kDriveNotReady = 21;  // ERROR_NOT_READY
constexpr int kModule = 1;
constexpr int kPlace = 1125;

// Connects the destination checks to the real program. It holds no state but the refresh callback;
// the folder questions go to the CVfsManager singleton, whose results are turned into bool.
class VfsDestEnvironment : public IDestEnvironment {
 public:
  explicit VfsDestEnvironment(std::function<void(const std::string&)> refresh)
      : refresh_(std::move(refresh)) {}
  bool IsFolder(const std::string& path) override {
    return CVfsManager::Instance().IsFolder(path) != 0;
  }
  bool IsReadOnly(const std::string& path) override {
    return CVfsManager::Instance().IsReadOnly(path) != 0;
  }
  bool CheckDestinationDrive(const std::string& root) override {
    struct stat st;
    // Only asks whether the root can be reached; it says nothing about free space or write access.
    if (stat(root.c_str(), &st) == 0) return true;
    // The error is recorded with the root's name before refusing, always as "not ready" whatever
    // errno says.
    c32SetDLLErrInfo(root.c_str(), kDriveNotReady, kModule, 0, kPlace, 0);
    return false;
  }
  bool CreateDirectory(const std::string& path) override {
    return CVfsManager::Instance().CreateDirectory(path) != 0;
  }
  bool AskYesNo(UINT textId, const std::string& argument) override {
    // Any answer but Yes counts as No.
    return ShowAppText(nullptr, textId, MB_YESNO | MB_ICONQUESTION, {argument}) == IDYES;
  }
  void RefreshFolderTree(const std::string& parent) override {
    // The callback may be empty, and calling an empty std::function would throw.
    if (refresh_) refresh_(parent);
  }

 private:
  // Held for the life of this object, so whatever the callback captures by reference must live as
  // long.
  std::function<void(const std::string&)> refresh_;
};

}  // namespace

std::unique_ptr<IDestEnvironment> MakeVfsDestEnvironment(
    std::function<void(const std::string& parent)> refresh) {
  return std::make_unique<VfsDestEnvironment>(std::move(refresh));
}

}  // namespace appcommon
