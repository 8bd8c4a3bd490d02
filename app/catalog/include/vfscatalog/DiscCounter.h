#pragma once
// Counts the files, pictures and bytes of a catalogued disc, and the bytes
// its cached thumbnails take, on a thread of its own, through the file
// system manager. The thread is asked to stop (it looks before each entry)
// and never killed; one that does not finish in time is left to end on its
// own while the caller goes on.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CVfsManager;
class CVfsCatalogSource;

struct DiscCounts {
  int files = 0;
  int pictures = 0;
  int64_t bytes = 0;
  int64_t pictureBytes = 0;
  int64_t thumbnailBytes = 0;
};

class CDiscCounter {
 public:
  // Called on the counting thread after each folder and at the end.
  using ShowFn = std::function<void(const DiscCounts&)>;

  CDiscCounter(CVfsManager& vfs, CVfsCatalogSource* catalog, std::string discPath, ShowFn show);
  ~CDiscCounter();
  CDiscCounter(const CDiscCounter&) = delete;
  CDiscCounter& operator=(const CDiscCounter&) = delete;

  void Start();
  // Asks the thread to stop.
  void RequestStop();
  // Waits in slices, calling `between` after each; true when the thread
  // ended, false when it was left running past `limit`.
  bool Wait(std::chrono::milliseconds slice, std::chrono::milliseconds limit, const std::function<void()>& between);
  bool IsRunning() const;
  DiscCounts Counts() const;

  // For tests: called on every counting thread after each folder it has
  // counted, with the counts so far and a probe that tells whether a stop
  // was asked. It may block, holding the count at a known point until the
  // test lets it go (or the stop arrives). Empty removes it.
  using FolderHook = std::function<void(const DiscCounts&, const std::function<bool()>& stopAsked)>;
  static void SetFolderHookForTests(FolderHook hook);

 private:
  struct State;
  std::shared_ptr<State> m_state;
  std::thread m_thread;
};
