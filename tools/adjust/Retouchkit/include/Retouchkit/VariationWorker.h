#pragma once
// The brightness and contrast panel's watcher: one thread that waits until
// the panel's values differ from the ones its grid last showed and then
// asks the panel, through `post`, to redraw the grid and the large
// preview. It never touches an image or a window: `post` only queues a
// request on the panel's own thread, and one request is outstanding at a
// time (the panel calls Taken when it handles it, and draws the values it
// has then). A paused watcher sleeps on its condition variable; it ends,
// and is joined, when the object is destroyed, also when it never ran.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace retouch {

class VariationWorker {
 public:
  // The thread's name, as the system lists it.
  static constexpr char kThreadName[] = "vmb-variations";

  struct Values {
    int brightness = 0, contrast = 0, step = 0, option = 0, mode = 0;
    bool operator==(const Values&) const = default;
  };

  // Starts the thread paused.
  explicit VariationWorker(std::function<void()> post);
  ~VariationWorker();
  VariationWorker(const VariationWorker&) = delete;
  VariationWorker& operator=(const VariationWorker&) = delete;

  // The values the grid shows now: nothing is posted for them.
  void Rebase(const Values& shown);
  // The panel's values changed.
  void Update(const Values& now);
  // Post once more even when nothing changed.
  void ForceRefresh();
  void Pause();
  void Resume();
  bool Paused() const { return m_paused.load(); }
  // The panel handled the request: it drew the values it has, which
  // become the shown ones, and the next change posts again.
  void Taken();
  // Asks the thread to end and joins it; later calls do nothing.
  void Stop();
  bool Running() const { return m_thread.joinable(); }

 private:
  void Loop();

  std::function<void()> m_post;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  Values m_now;
  Values m_shown;
  bool m_force = false;
  std::atomic<bool> m_paused{true};
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_pending{false};
  std::thread m_thread;
};

}  // namespace retouch
