// Play-stream names. A name is "$$", padding up to character 26, then the
// decimal number of a stream that a caller registered with
// VIODRIVER_AddStream. The number is looked up in the table, never taken as
// an address, so a name from a file or a typing error names nothing.

#include "PlayStreams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include "FfmpegHandles.h"
#include "platform/Export.h"

namespace kvmpeg2 {
namespace {

// The "$$" and the 24 zeros that VIODRIVER_AddStream prints fill indexes 0 to 25, so the digits
// start here. This value and that format string must change together.
constexpr std::size_t kNumberAt = 26;
constexpr int kIoBufferSize = 32768;

// `lock` guards both the counter and the map. Numbers only count up, so the name of a removed
// stream does not come to mean a later one.
struct StreamTable {
  std::mutex lock;
  std::uint64_t last = 0;
  std::map<std::uint64_t, std::shared_ptr<StreamEntry>> streams;
};

StreamTable& Table() {
  static StreamTable table;
  return table;
}

// The stream number of a name, 0 when the name is not well formed.
std::uint64_t NumberOf(const char* name) {
  if (!IsStreamName(name)) return 0;
  const std::size_t length = strnlen(name, kStreamNameSize);
  // A length of kStreamNameSize means no terminator was found in the field. Nineteen digits at
  // most keep the sum below from overflowing, as 9999999999999999999 still fits in 64 bits.
  if (length <= kNumberAt || length >= kStreamNameSize || length - kNumberAt > 19) return 0;
  std::uint64_t n = 0;
  for (std::size_t i = kNumberAt; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + static_cast<std::uint64_t>(name[i] - '0');
  }
  return n;
}

// The I/O of a demuxer over a stream, with a position of its own.
struct StreamIo : k32video::InputIo {
  std::shared_ptr<StreamEntry> entry;
  std::int64_t pos = 0;
  AVIOContext* io = nullptr;
  // avio_context_free leaves the buffer alone, so it is freed first. It is taken from the context
  // because libavformat may have replaced the one first allocated.
  ~StreamIo() override {
    if (!io) return;
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

int ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
  auto* s = static_cast<StreamIo*>(opaque);
  const std::vector<std::uint8_t> bytes = s->entry->ReadAt(s->pos, static_cast<std::size_t>(std::max(size, 0)));
  // A failed read also comes back empty, so the demuxer sees it as the end of the stream.
  if (bytes.empty()) return AVERROR_EOF;
  std::memcpy(buffer, bytes.data(), bytes.size());
  s->pos += static_cast<std::int64_t>(bytes.size());
  return static_cast<int>(bytes.size());
}

std::int64_t SeekPacket(void* opaque, std::int64_t offset, int whence) {
  auto* s = static_cast<StreamIo*>(opaque);
  const std::int64_t size = s->entry->size;
  // AVSEEK_SIZE is a question about the length and must not move the position.
  if (whence & AVSEEK_SIZE) return size;
  std::int64_t to = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: to = s->pos + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return -1;
  }
  // Seeking to exactly `size` is allowed; the next read then reports the end.
  if (to < 0 || to > size) return -1;
  s->pos = to;
  return to;
}

}  // namespace

bool IsStreamName(const char* name) { return name && name[0] == '$' && name[1] == '$'; }

std::vector<std::uint8_t> StreamEntry::ReadAt(std::int64_t at, std::size_t count) {
  if (at < 0 || at >= size || count == 0) return {};
  // With size 100, at 90 and count 32, this leaves 10 bytes.
  count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size - at));
  count = std::min<std::size_t>(count, 0x7FFFFFFF);
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t got = 0;
  std::lock_guard guard(use);
  // The position goes to Seek as low and high halves: 0x100000005 becomes 5 and 1.
  const auto u = static_cast<std::uint64_t>(at);
  if (!stream->Seek(static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32)) ||
      !stream->Read(bytes.data(), static_cast<std::uint32_t>(count), &got))
    return {};
  // A stream that answers more than it was asked for is not believed.
  bytes.resize(std::min<std::size_t>(got, count));
  return bytes;
}

std::shared_ptr<StreamEntry> FindStream(const char* name) {
  const std::uint64_t n = NumberOf(name);
  if (!n) return nullptr;
  StreamTable& t = Table();
  // The shared pointer is copied under the lock, so the entry outlives a removal that follows.
  std::lock_guard guard(t.lock);
  const auto it = t.streams.find(n);
  return it == t.streams.end() ? nullptr : it->second;
}

bool ScanStream(const char* name, MPEGINFO& info) {
  const std::shared_ptr<StreamEntry> entry = FindStream(name);
  if (!entry) return false;
  StreamScanInput in;
  in.key = name;
  in.size = entry->size;
  in.read = [&entry](std::int64_t at, std::size_t count) { return entry->ReadAt(at, count); };
  // Each call opens a demuxer with its own position and closes it on return; a name that no longer
  // opens gives a length of 0.
  in.demuxedLength = [name](bool video, std::int64_t size, double rate) {
    k32video::InputPtr input(OpenStreamDemuxer(name));
    return input ? DemuxedLengthOf(input.get(), video, size, rate) : 0.0;
  };
  return ScanMpegStream(in, info);
}

AVFormatContext* OpenStreamDemuxer(const char* name) {
  auto io = std::make_unique<StreamIo>();
  io->entry = FindStream(name);
  if (!io->entry) return nullptr;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return nullptr;
  // From here the context holds the buffer and StreamIo frees both; only when this call fails is
  // the buffer freed by hand.
  io->io = avio_alloc_context(buffer, kIoBufferSize, 0, io.get(), &ReadPacket, nullptr, &SeekPacket);
  if (!io->io) {
    av_free(buffer);
    return nullptr;
  }
  AVFormatContext* fc = avformat_alloc_context();
  if (!fc) return nullptr;
  fc->pb = io->io;
  // With this flag libavformat leaves `pb` alone when it closes the input, so StreamIo remains its
  // one owner.
  fc->flags |= AVFMT_FLAG_CUSTOM_IO;
  fc->opaque = io.get();
  if (avformat_open_input(&fc, nullptr, nullptr, nullptr) < 0) return nullptr;  // fc is freed on failure
  // Ownership passes to whoever closes the context, through `opaque`. On the earlier returns the
  // unique_ptr still frees the I/O.
  io.release();
  return fc;
}

}  // namespace kvmpeg2

using namespace kvmpeg2;

extern "C" {

// Registers the caller's stream and writes its name into `name`, which needs room for
// kStreamNameSize characters. The entry keeps only the pointer and does not delete the stream.
VMB_EXPORT BOOL VIODRIVER_AddStream(IPlayStream* stream, char* name) {
  if (!stream || !name) return FALSE;
  std::uint32_t halves[2] = {};
  if (!stream->GetSize(halves)) return FALSE;
  auto entry = std::make_shared<StreamEntry>();
  entry->stream = stream;
  // The low half comes first: halves of 5 and 1 give 4294967301. A size with the top bit set turns
  // negative and is refused below, like an empty stream.
  entry->size = static_cast<std::int64_t>((static_cast<std::uint64_t>(halves[1]) << 32) | halves[0]);
  if (entry->size <= 0) return FALSE;
  // The readers open stream names through the frame library's demuxer.
  k32video::SetStreamInputOpener(&OpenStreamDemuxer);
  StreamTable& t = Table();
  std::lock_guard guard(t.lock);
  // Counting before use makes the first number 1, which leaves 0 to mean "no stream" in NumberOf.
  const std::uint64_t n = ++t.last;
  t.streams.emplace(n, std::move(entry));
  std::snprintf(name, kStreamNameSize, "$$%024d%llu", 0, static_cast<unsigned long long>(n));
  return TRUE;
}

VMB_EXPORT void VIODRIVER_RemoveStream(const char* name) {
  const std::uint64_t n = NumberOf(name);
  if (!n) return;
  StreamTable& t = Table();
  std::lock_guard guard(t.lock);
  // An unknown number erases nothing. A demuxer already open holds its own reference to the entry
  // and goes on reading through it.
  t.streams.erase(n);
}
}
