#pragma once
// Progress while the drive closes the disc, which reports nothing itself: a
// thread reports the share of an expected time that has passed (at most 99)
// every 300 ms until it is stopped. Stop always waits for the thread.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "kdvdrec/recorder/KdvdInterfaces.h"

namespace kdvdrec {

class ProgressTicker {
public:
  ProgressTicker() = default;
  ~ProgressTicker() { Stop(); }
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

  // `expectedSeconds` is the time in which 99 is reached. Holds a reference
  // to `sink` while running; does nothing without a sink.
  void Start(IKdvdProgressSink* sink, int expectedSeconds);
  void Stop();
  bool Running() const { return m_thread.joinable(); }

  // The time the drive takes to close a disc with `discStatus` (the disc
  // object's status word) under the UpdateMenus flags.
  static int ExpectedCloseSeconds(DWORD discStatus, DWORD flags);

private:
  void Run(IKdvdProgressSink* sink, int expectedSeconds);

  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_running = false;
};

}  // namespace kdvdrec
