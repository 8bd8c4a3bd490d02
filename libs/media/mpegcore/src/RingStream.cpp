// The memory ring between the coders and the multiplexer.

#include "mpegcore/RingStream.h"

#include <algorithm>
#include <cstring>

namespace kvmpeg2 {

RingStream::RingStream(std::size_t capacity, std::size_t guard)
    : area_((guard ? guard - 1 : 0) + capacity), capacity_(capacity), front_(guard ? guard - 1 : 0),
      read_(front_), write_(front_) {}

std::uint8_t* RingStream::WriterRequest(std::size_t n) {
  writeAsked_ = writeTail_ = 0;
  if (n == 0 || n > WriterUsable()) return nullptr;
  // Free space lies from the write position to the end, then (when the
  // reader is not ahead of the writer) again from the ring's start.
  const bool wrapsFree = filled_ == 0 || read_ <= write_;
  if (!wrapsFree || write_ + n <= End()) {
    writeAsked_ = n;
    return area_.data() + write_;
  }
  const std::size_t tail = End() - write_;
  if (tail >= front_ || filled_ == 0) {
    // An empty ring starts over at its beginning.
    if (filled_ == 0 && n <= capacity_) {
      read_ = write_ = front_;
      writeAsked_ = n;
      return area_.data() + write_;
    }
    return nullptr;
  }
  writeAsked_ = n;
  writeTail_ = tail;
  return area_.data() + front_ - tail;
}

std::size_t RingStream::WriterConfirm(std::size_t n) {
  n = std::min(n, writeAsked_);
  if (writeTail_) {
    // The part written into the front area belongs at the ring's end.
    const std::size_t tail = std::min(writeTail_, n);
    std::memcpy(area_.data() + write_, area_.data() + front_ - writeTail_, tail);
    write_ = n > writeTail_ ? front_ + (n - writeTail_) : Wrap(write_ + n);
  } else {
    write_ = Wrap(write_ + n);
  }
  filled_ += n;
  writeAsked_ = writeTail_ = 0;
  return n;
}

std::size_t RingStream::WriterCopy(const std::uint8_t* data, std::size_t n) {
  n = std::min(n, WriterUsable());
  const std::size_t first = std::min(n, End() - write_);
  std::memcpy(area_.data() + write_, data, first);
  if (n > first) std::memcpy(area_.data() + front_, data + first, n - first);
  write_ = n > first ? front_ + (n - first) : Wrap(write_ + n);
  filled_ += n;
  return n;
}

const std::uint8_t* RingStream::ReaderRequest(std::size_t n) {
  readAsked_ = readTail_ = 0;
  if (n == 0 || n > filled_) return nullptr;
  if (read_ + n <= End()) {
    readAsked_ = n;
    return area_.data() + read_;
  }
  // The data wraps: its tail is moved in front of the ring's start.
  const std::size_t tail = End() - read_;
  if (tail > front_) return nullptr;
  std::memmove(area_.data() + front_ - tail, area_.data() + read_, tail);
  readAsked_ = n;
  readTail_ = tail;
  return area_.data() + front_ - tail;
}

std::size_t RingStream::ReaderConfirm(std::size_t n) {
  n = std::min(n, readAsked_);
  if (readTail_ && n >= readTail_) read_ = front_ + (n - readTail_);
  else read_ = Wrap(read_ + n);
  filled_ -= n;
  readAsked_ = readTail_ = 0;
  return n;
}

std::size_t RingStream::ReaderCopy(std::uint8_t* out, std::size_t n) {
  if (n == 0 || n > filled_) return 0;
  const std::size_t first = std::min(n, End() - read_);
  std::memcpy(out, area_.data() + read_, first);
  if (n > first) std::memcpy(out + first, area_.data() + front_, n - first);
  read_ = n > first ? front_ + (n - first) : Wrap(read_ + n);
  filled_ -= n;
  return n;
}

}  // namespace kvmpeg2
