/*
 * A background thread that asks for a refresh when the current values differ from those last
 * shown. Update stores new values and wakes it; Loop then calls the post function once and waits
 * until Taken reports that the values were used.
 */
#include "Retouchkit/VariationWorker.h"

#include <pthread.h>

namespace retouch {

VariationWorker::VariationWorker(std::function<void()> post) : m_post(std::move(post)) {
  // Started in the body, when all members have been constructed, because Loop uses them at once.
  m_thread = std::thread([this] { Loop(); });
}

VariationWorker::~VariationWorker() { Stop(); }

void VariationWorker::Rebase(const Values& shown) {
  std::lock_guard lock(m_mutex);
  m_now = m_shown = shown;
  m_force = false;
}

void VariationWorker::Update(const Values& now) {
  {
    std::lock_guard lock(m_mutex);
    m_now = now;
  }
  m_wake.notify_one();
}

void VariationWorker::ForceRefresh() {
  {
    std::lock_guard lock(m_mutex);
    m_force = true;
  }
  m_wake.notify_one();
}

void VariationWorker::Pause() {
  std::lock_guard lock(m_mutex);
  m_paused = true;
}

void VariationWorker::Resume() {
  {
    std::lock_guard lock(m_mutex);
    m_paused = false;
  }
  m_wake.notify_one();
}

void VariationWorker::Taken() {
  {
    std::lock_guard lock(m_mutex);
    m_shown = m_now;
    m_force = false;
    m_pending = false;
  }
  m_wake.notify_one();
}

void VariationWorker::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_one();
  // The worker cannot join itself, so a Stop called from the post function just sets the flag.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void VariationWorker::Loop() {
  pthread_setname_np(pthread_self(), kThreadName);
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] {
      return m_stop.load() || (!m_paused.load() && !m_pending.load() && (m_force || !(m_now == m_shown)));
    });
    if (m_stop) return;
    // Set before unlocking, so further updates are gathered into one refresh until Taken clears
    // it.
    m_pending = true;
    // The post function runs unlocked, since it may call Update or Taken, which lock the same
    // mutex.
    lock.unlock();
    m_post();
    lock.lock();
  }
}

}  // namespace retouch
