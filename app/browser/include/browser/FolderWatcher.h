#pragma once
// Watches the shown folder (not its sub-folders) for files and folders that
// come, go, are renamed or written, and reports each batch of changes on
// its own thread. One folder at a time: arming another folder drops the
// changes still pending from the previous one. The thread is asked to stop
// and joined; it never blocks anywhere but in its wait.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct inotify_event;

class CFolderWatcher {
 public:
  // Called on the watcher thread after changes of the armed folder.
  using ChangeProc = std::function<void()>;

  explicit CFolderWatcher(ChangeProc onChange);
  ~CFolderWatcher();
  CFolderWatcher(const CFolderWatcher&) = delete;
  CFolderWatcher& operator=(const CFolderWatcher&) = delete;

  bool Start();
  void Stop();
  // Watches `path`; an empty path, or the ignored folder (where the
  // program's own files live), watches nothing. False when the folder
  // cannot be watched; it stays unwatched until the next Arm.
  bool Arm(const std::string& path);
  // Changes are reported only while enabled; commands that change the
  // folder themselves switch it off around their work.
  void Enable(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  void SetIgnoredFolder(const std::string& folder);
  // Files of these names in the watched folder are the program's own (the
  // thumbnail cache kept inside each folder): writing them is no change.
  void SetIgnoredNames(std::vector<std::string> names);

 private:
  void Run();
  bool IsIgnoredName(const inotify_event& event) const;

  ChangeProc onChange_;
  std::mutex mutex_;
  int inotify_ = -1;
  int wake_ = -1;
  int watch_ = -1;
  std::string ignored_;
  std::vector<std::string> ignoredNames_;
  std::atomic<bool> enabled_{true};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};
