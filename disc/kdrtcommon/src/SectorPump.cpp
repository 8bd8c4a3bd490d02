#include "kdrt/SectorPump.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace kdrt {

namespace {
constexpr auto kWait = std::chrono::milliseconds(1000);
}

// One producer pass: the ring and its counters. Shared by the pump and the
// worker thread.
struct SectorPump::Run final : IPumpBuffer {
  std::mutex mutex;
  std::condition_variable dataReady;   // wakes the reader
  std::condition_variable spaceFree;   // wakes the producer
  std::condition_variable ended;       // the worker has finished
  std::vector<BYTE> ring;
  DWORD capacity = 0;
  DWORD blockSize = 0;
  DWORD filled = 0;
  DWORD wanted = 0;
  HRESULT status = 0;
  bool stop = false;
  bool finished = false;
  DWORD readIndex = 0;   // reader's
  DWORD writeIndex = 0;  // producer's
  DWORD delivered = 0;
  std::shared_ptr<ISectorProducer> producer;
  std::thread worker;

  BYTE* GetBuffer() override {
    std::unique_lock lock(mutex);
    while (!stop && filled >= capacity) spaceFree.wait_for(lock, kWait);
    return ring.data() + static_cast<size_t>(writeIndex) * blockSize;
  }

  bool Commit(HRESULT result) override {
    std::lock_guard lock(mutex);
    if (stop) return true;
    if (result != 0) {
      if (status == 0) status = result;
      dataReady.notify_all();
      return stop;
    }
    if (filled >= capacity) return true;  // a commit without a free block: nothing to count
    ++filled;
    writeIndex = (writeIndex + 1) % capacity;
    if (wanted > 0 && filled >= wanted) dataReady.notify_all();
    return stop;
  }

  void Work() {
    producer->Produce(*this);
    std::lock_guard lock(mutex);
    if (status == 0) status = 1;
    finished = true;
    dataReady.notify_all();
    ended.notify_all();
  }

  // Waits, bounded, until `count` blocks are there or the pass has ended.
  void WaitFor(std::unique_lock<std::mutex>& lock, DWORD count) {
    wanted = count;
    while (filled < count && status == 0) dataReady.wait_for(lock, kWait);
    wanted = 0;
  }
};

SectorPump::SectorPump() = default;

SectorPump::~SectorPump() { (void)Stop(); }

void SectorPump::SetCapacity(DWORD blocks) { capacity_ = std::max<DWORD>(blocks, 1); }

void SectorPump::SetStopWait(int waits, int millisecondsEach) {
  stopWaits_ = waits;
  stopWaitMs_ = millisecondsEach;
}

HRESULT SectorPump::Start(std::shared_ptr<ISectorProducer> producer, DWORD blockSize) {
  if (!producer || blockSize == 0) return E_INVALIDARG;
  Stop();
  auto run = std::make_shared<Run>();
  try {
    run->ring.resize(static_cast<size_t>(capacity_) * blockSize);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  run->capacity = capacity_;
  run->blockSize = blockSize;
  run->producer = std::move(producer);
  try {
    // The thread holds the pass alive until it returns.
    run->worker = std::thread([run] { run->Work(); });
  } catch (const std::system_error&) {
    return E_OUTOFMEMORY;
  }
  run_ = run;
  std::unique_lock lock(run->mutex);
  run->WaitFor(lock, run->capacity);
  return run->status < 0 ? run->status : S_OK;
}

HRESULT SectorPump::Read(DWORD count, BYTE* destination, DWORD* bytes, DWORD* total) {
  if (bytes) *bytes = 0;
  const auto run = run_;
  if (!run) {
    if (total) *total = 0;
    return S_OK;
  }
  count = std::min(count, run->capacity);
  DWORD n = 0;
  {
    std::unique_lock lock(run->mutex);
    run->WaitFor(lock, count);
    if (run->status < 0) return run->status;
    n = std::min(count, run->filled);
  }
  if (n > 0 && destination == nullptr) return E_POINTER;
  // The blocks counted in `filled` are the reader's until it gives them back.
  const size_t block = run->blockSize;
  for (DWORD i = 0; i < n; ++i) {
    std::memcpy(destination + i * block, run->ring.data() + static_cast<size_t>(run->readIndex) * block, block);
    run->readIndex = (run->readIndex + 1) % run->capacity;
  }
  std::lock_guard lock(run->mutex);
  run->delivered += n;
  if (bytes) *bytes = static_cast<DWORD>(n * block);
  if (total) *total = run->delivered;
  if (n > 0) {
    run->filled -= n;
    run->spaceFree.notify_all();
  }
  return S_OK;
}

bool SectorPump::Stop() {
  auto run = std::move(run_);
  if (!run) return true;
  bool done = false;
  {
    std::unique_lock lock(run->mutex);
    run->stop = true;
    for (int i = 0; i < stopWaits_ && !run->finished; ++i) {
      run->spaceFree.notify_all();
      run->ended.wait_for(lock, std::chrono::milliseconds(stopWaitMs_));
    }
    done = run->finished;
  }
  if (!run->worker.joinable()) return true;
  if (done) {
    run->worker.join();
    return true;
  }
  // Still blocked in the source: it keeps its pass (ring and producer)
  // through its own reference and ends on its own.
  run->worker.detach();
  return false;
}

}  // namespace kdrt
