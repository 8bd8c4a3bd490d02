#pragma once
// A memory ring with a writer side and a reader side, through which coded
// streams go from their coder to the multiplexer while both run. Both sides
// work in place: a request hands out contiguous bytes, a confirm commits
// them. A front area of guard - 1 bytes before the ring makes a request that
// crosses the ring's end contiguous (the wrapped bytes are moved at confirm
// for the writer, at request for the reader). One thread at a time; no lock.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvmpeg2 {

class RingStream {
 public:
  RingStream(std::size_t capacity, std::size_t guard);

  // Writer side.
  std::size_t WriterUsable() const { return capacity_ - filled_; }
  // Null when n bytes cannot be handed out contiguously now.
  std::uint8_t* WriterRequest(std::size_t n);
  // Commits n bytes of the last request (at most what it asked for).
  std::size_t WriterConfirm(std::size_t n);
  // Copies as much of `data` as there is room for; the count copied.
  std::size_t WriterCopy(const std::uint8_t* data, std::size_t n);
  std::size_t ChunkSize() const { return front_ + capacity_; }

  // Reader side.
  std::size_t ReaderUsable() const { return filled_; }
  // Null when fewer than n bytes are there.
  const std::uint8_t* ReaderRequest(std::size_t n);
  std::size_t ReaderConfirm(std::size_t n);
  // Request, copy and confirm; 0 when fewer than n bytes are there.
  std::size_t ReaderCopy(std::uint8_t* out, std::size_t n);

 private:
  std::size_t End() const { return front_ + capacity_; }
  std::size_t Wrap(std::size_t at) const { return at == End() ? front_ : at; }

  std::vector<std::uint8_t> area_;
  std::size_t capacity_;
  std::size_t front_;  // the front area's size: the ring starts here
  std::size_t read_, write_, filled_ = 0;
  // The last request of each side: its size and, when it was served through
  // the front area, the wrapped tail's size (else 0).
  std::size_t writeAsked_ = 0, writeTail_ = 0;
  std::size_t readAsked_ = 0, readTail_ = 0;
};

}  // namespace kvmpeg2
