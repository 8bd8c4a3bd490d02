#pragma once
// The block pump between a burn source's producer thread and the burn
// engine: a ring of sector-sized blocks that the producer fills while the
// engine drains it through ISectorSource::ReadSectors.
//
// Each Start runs one producer pass on a worker thread. The worker shares
// the pass's ring and the producer with the pump, so a worker that does not
// end in time (one blocked in a drive read) is let go with everything it
// still uses: nothing it touches is freed under it.

#include <cstdint>
#include <memory>

#include "platform/Com.h"

namespace kdrt {

// What the pump hands the producer.
class IPumpBuffer {
 public:
  // The next free block (waits, bounded, while the ring is full; also
  // returned when the pump is stopping, so that Commit can say so).
  virtual BYTE* GetBuffer() = 0;
  // 0 counts the block from GetBuffer as filled; any other status ends the
  // pass with it (1 a normal end, an HRESULT error). True: stop at once.
  virtual bool Commit(HRESULT status) = 0;
  virtual ~IPumpBuffer() = default;
};

class ISectorProducer {
 public:
  // Fills blocks until the source ends, fails or Commit says stop. Returning
  // without a final status is a normal end.
  virtual void Produce(IPumpBuffer& buffer) = 0;
  virtual ~ISectorProducer() = default;
};

constexpr DWORD kDefaultPumpBlocks = 2048;

class SectorPump {
 public:
  SectorPump();
  ~SectorPump();
  SectorPump(const SectorPump&) = delete;
  SectorPump& operator=(const SectorPump&) = delete;

  // Ring size for the next Start (at least 1).
  void SetCapacity(DWORD blocks);
  DWORD Capacity() const { return capacity_; }

  // Stops a running pass, builds the ring and starts the producer; returns
  // when the ring is full or the pass has ended: the pass's error, else S_OK.
  HRESULT Start(std::shared_ptr<ISectorProducer> producer, DWORD blockSize);
  // Copies up to `count` blocks (at most the capacity: a larger count is cut
  // to it) once that many are there or the pass has ended. A pass's error is
  // returned by this and every later read, with nothing copied. `bytes` and
  // `total` (blocks delivered since Start) are optional.
  HRESULT Read(DWORD count, BYTE* destination, DWORD* bytes, DWORD* total);
  // Asks the producer to stop and waits for it (at most 30 s). False when
  // it had to be let go still running: what it holds is still in use.
  bool Stop();

  // How long Stop waits in all; the tests shorten it.
  void SetStopWait(int waits, int millisecondsEach);

 private:
  struct Run;
  std::shared_ptr<Run> run_;
  DWORD capacity_ = kDefaultPumpBlocks;
  int stopWaits_ = 30;
  int stopWaitMs_ = 1000;
};

}  // namespace kdrt
