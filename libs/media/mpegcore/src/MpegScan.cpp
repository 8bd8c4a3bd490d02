// The information scan of a file: our own header scan, the frame count from
// the demuxer's duration, the kind of disc stream, and a cache of the last
// answers checked by size and write time.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "mpegcore/MpegInfo.h"
#include "platform/RegularFile.h"

namespace kvmpeg2 {
namespace {

// Fills an MPEGINFO for a file or a play-stream, going to the headers and the demuxer when the
// cache has no answer. ScanMpegFile and ScanMpegStream both take the cache lock, try
// FindInfoCache, read a head and perhaps a tail, then hand a ScanSource to ScanFound. ScanFound
// has the headers parsed, asks a length callback for the frame count or the seconds of sound,
// derives the remaining fields and stores the result. The lock is held from lookup to store,
// because the lookup picks the slot that the store fills. MeasureFramesByDuration works on an info
// filled earlier and leaves the cache alone.
constexpr std::size_t kCacheSlots = 20;

// An empty key marks an unused slot. Streams are stored with lastWrite 0, files with their write
// time in nanoseconds.
struct CacheSlot {
  std::string key;
  std::int64_t size = 0;
  std::int64_t lastWrite = 0;
  MPEGINFO info;
};

// cursor is the slot last hit or stored, and next is the slot picked by the latest miss. Both
// change during lookups too, so even a lookup needs the lock.
struct InfoCache {
  std::mutex lock;
  std::array<CacheSlot, kCacheSlots> slots;
  std::size_t cursor = 0;
  std::size_t next = 0;
};

// A function-local static is built once, on the first call, even when several threads arrive
// together.
InfoCache& Cache() {
  static InfoCache cache;
  return cache;
}

// Looks the file up; on a miss chooses the slot that the next store uses:
// the smallest file apart from the last one used (unused slots first).
bool FindInfoCache(InfoCache& c, const std::string& key, std::int64_t size, std::int64_t lastWrite,
                   MPEGINFO& info) {
  // The fallback is the cursor itself, used when every other slot holds a file of 0x0FFFFFFF bytes
  // or more.
  std::size_t choice = c.cursor;
  std::int64_t smallest = 0x0FFFFFFF;
  for (std::size_t i = 0; i < kCacheSlots; ++i) {
    const CacheSlot& s = c.slots[i];
    // Size and time are compared before the string, which is cheaper. A file that was rewritten
    // differs in one of them and so misses.
    if (!s.key.empty() && s.size == size && s.lastWrite == lastWrite && s.key == key) {
      info = s.info;
      c.cursor = i;
      return true;
    }
    // Unused slots have size 0 and win over stored files. The strict comparison keeps the first of
    // equals: in a fresh cache cursor is 0, so the first miss picks slot 1.
    if (i != c.cursor && s.size < smallest) {
      smallest = s.size;
      choice = i;
    }
  }
  c.next = choice;
  return false;
}

struct FileCtx {
  std::string path;
};

// ctx must point to a live FileCtx. The path is used because ScanMpegFile has already closed its
// own handle when the scan asks for a source.
std::unique_ptr<CByteSource> OpenAt(void* ctx, std::int64_t start) {
  return CFileSource::Open(static_cast<FileCtx*>(ctx)->path, start);
}

// Returns fewer bytes than asked for when the file ends early, and none when the seek fails, so
// callers must go by the vector's size.
std::vector<std::uint8_t> ReadRange(std::FILE* f, std::int64_t at, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  if (fseeko(f, at, SEEK_SET) != 0) return {};
  bytes.resize(std::fread(bytes.data(), 1, size, f));
  return bytes;
}

// Frames of the file's video counted by the demuxer, which hands out one
// packet per picture; past kCountLimit bytes the count is estimated from the
// duration instead. For a file without video: its sound's length in seconds.
constexpr std::int64_t kCountLimit = 256ll << 20;

}  // namespace

// The caller keeps ownership of fc, but its read position and discard settings are changed here.
// The duration gives a first answer: 900000 ticks of 1/90000 s are 10 s, or 299.7 frames at 29.97.
// A packet count above zero then replaces it. The result is 0 when no stream information is found.
double DemuxedLengthOf(AVFormatContext* fc, bool video, std::int64_t fileSize, double rate) {
  double answer = 0;
  if (avformat_find_stream_info(fc, nullptr) >= 0) {
    const int s = av_find_best_stream(fc, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    double seconds = 0;
    if (s >= 0 && fc->streams[s]->duration > 0)
      seconds = static_cast<double>(fc->streams[s]->duration) * av_q2d(fc->streams[s]->time_base);
    else if (fc->duration > 0)
      seconds = static_cast<double>(fc->duration) / AV_TIME_BASE;
    answer = video ? seconds * rate : seconds;
    if (video && s >= 0 && fileSize <= kCountLimit) {
      // Dropping the other streams spares the demuxer work. The index test in the loop still
      // decides what is counted.
      for (unsigned i = 0; i < fc->nb_streams; ++i)
        if (static_cast<int>(i) != s) fc->streams[i]->discard = AVDISCARD_ALL;
      AVPacket* pkt = av_packet_alloc();
      std::int64_t frames = 0;
      while (pkt && av_read_frame(fc, pkt) >= 0) {
        if (pkt->stream_index == s) ++frames;
        av_packet_unref(pkt);
      }
      av_packet_free(&pkt);
      if (frames > 0) answer = static_cast<double>(frames);
    }
  }
  return answer;
}

namespace {

double DemuxedLength(const std::string& path, bool video, std::int64_t fileSize, double rate) {
  AVFormatContext* fc = nullptr;
  // The file check must come first, since avformat_open_input also accepts URLs. When the open
  // fails, the library has freed the context itself, so nothing is left to close.
  if (!platform::IsRegularFileToRead(path.c_str()) ||
      avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
    return 0;
  const double answer = DemuxedLengthOf(fc, video, fileSize, rate);
  avformat_close_input(&fc);
  return answer;
}

// The disc kinds by picture size, rate and coding.
void TakeDiscKind(MPEGINFO& info) {
  // Rates are frames per second times 1000. Size and rate must agree: 352x240 at 29970 is matched,
  // while 352x240 at 25000 keeps its plain type.
  if (info.dwFileType == VCD_FILE_FORMAT || !info.hasVideo || !info.hasAudio) return;
  const bool ntsc = info.VideoRate == 29970 || info.VideoRate == 23976;
  const bool pal = info.VideoRate == 25000;
  if (!ntsc && !pal) return;
  const int w = info.width, h = info.height;
  if (info.dwFileType == kFileMpeg1 && w == 352 && h == (ntsc ? 240 : 288))
    info.dwFileType = ntsc ? VCD_FILE_FORMAT : kFileVcdPal;
  else if (info.dwFileType == kFileMpeg2 && w == 480 && h == (ntsc ? 480 : 576))
    info.dwFileType = ntsc ? kFileSvcdNtsc : kFileSvcdPal;
  else if (info.dwFileType == kFileMpeg2 && w == 720 && h == (ntsc ? 480 : 576))
    info.dwFileType = ntsc ? kFileDvdNtsc : kFileDvdPal;
}

// The rest of the scan once the first bytes are in: the headers, the length
// from the demuxer, and the answer stored in the cache.
bool ScanFound(InfoCache& cache, const std::string& key, const ScanSource& src, std::int64_t lastWrite,
               const std::function<double(bool, std::int64_t, double)>& demuxedLength, MPEGINFO& info) {
  // The caller must hold the cache lock and have just missed in FindInfoCache, as cache.next is
  // used below. On a false return info may already be partly filled.
  const std::int64_t size = src.fileSize;
  const ScanKind kind = ScanHeaders(src, info);
  if (kind == ScanKind::None) return false;
  info.fileSizeLow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size));
  info.fileSizeHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) >> 32);
  info.lastWrite = lastWrite;
  info.flags = (info.hasVideo ? 1u : 0u) | (info.hasAudio ? 2u : 0u);
  if (kind == ScanKind::Lpcm || kind == ScanKind::Ac3) return true;  // raw sound: not cached

  if (info.hasVideo) {
    // Video without sound gets its own type here, and TakeDiscKind then leaves it alone because it
    // requires both.
    if (!info.hasAudio && info.dwFileType != VCD_FILE_FORMAT)
      info.dwFileType = info.dwFileType == kFileMpeg2 ? kFileMpeg2VideoOnly : kFileMpeg1VideoOnly;
    TakeDiscKind(info);
    if (info.VideoRate > 1) {
      const double frames = demuxedLength(true, size, info.VideoRate / 1000.0);
      info.frameCount = static_cast<std::int32_t>(std::llround(frames));
    }
    // Samples are frames * AudioRate * 1000 / VideoRate, and adding half the divisor rounds to
    // nearest. 300 frames at 29970 with 44100 Hz give 441441. The product there is about 13
    // billion, hence the 64-bit cast.
    if (info.hasAudio && info.VideoRate > 0)
      info.sampleCount = static_cast<std::int32_t>(
          (static_cast<std::int64_t>(info.frameCount) * info.AudioRate * 1000 + info.VideoRate / 2) /
          info.VideoRate);
    if (info.bitRate == 0) info.videoFlags |= kVideoVariableRate;
    info.averageRate = (info.videoFlags & kVideoVariableRate) || info.bitRate == 0 ? 1 : 0;
    // Average bits per second from the file size: 1000000 bytes and 100 frames at 25000 last 4 s
    // and give 2000000. The test comes after the type changes above, so files moved to a disc or
    // video-only type don't get this value.
    if (info.averageRate && info.dwFileType == kFileMpeg1 && info.frameCount > 0)
      info.bitRate = static_cast<std::int32_t>(static_cast<double>(size) * 8 * info.VideoRate /
                                               (1000.0 * info.frameCount));
  } else if (info.hasAudio) {
    info.sampleCount = static_cast<std::int32_t>(std::llround(demuxedLength(false, size, 0) * info.AudioRate));
    // Layer 3 sound with no measurable length is refused, and returning here also keeps it out of
    // the cache.
    if (info.layer == 3 && info.sampleCount == 0) return false;
  }

  // Making the stored slot the cursor keeps the next miss from choosing it while another slot
  // qualifies.
  CacheSlot& slot = cache.slots[cache.next];
  slot.key = key;
  slot.size = size;
  slot.lastWrite = lastWrite;
  slot.info = info;
  cache.cursor = cache.next;
  return true;
}

}  // namespace

bool ScanMpegFile(const std::string& path, MPEGINFO& info) {
  info.sampleCount = 0;
  info.dwFileType = 0;
  info.videoFlags = 0;
  struct stat st{};
  std::FILE* f = platform::OpenRegularFileStream(path.c_str());
  if (!f) return false;
  // Asking the open handle, not the path, ties size and time to the very file that is read below.
  if (fstat(fileno(f), &st) != 0) {
    std::fclose(f);
    return false;
  }
  const std::int64_t size = st.st_size;
  const std::int64_t lastWrite = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  InfoCache& cache = Cache();
  // Held until the function returns, demuxing included, so other scans wait for this one.
  std::lock_guard guard(cache.lock);
  if (FindInfoCache(cache, path, size, lastWrite, info)) {
    std::fclose(f);
    return true;
  }
  // Searching for both characters stops a dot in a folder name from counting: for "a.b/clip" the
  // slash is found last and the extension stays empty.
  const auto dot = path.find_last_of("./");
  std::string ext = dot != std::string::npos && path[dot] == '.' ? path.substr(dot + 1) : "";
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
  const std::size_t headSize = ext == "mp3" ? 81920 : 20480;
  const auto head = ReadRange(f, 0, headSize);
  const auto tail = size > 65536 ? ReadRange(f, size - 65536, 65536) : std::vector<std::uint8_t>{};
  std::fclose(f);

  // ctx, head and tail are locals that must outlive the ScanFound call, since src refers to ctx by
  // pointer.
  FileCtx ctx{path};
  ScanSource src;
  src.head = head;
  src.fileSize = size;
  src.tail = tail;
  src.mp3Extension = ext == "mp3";
  src.open = &OpenAt;
  src.ctx = &ctx;
  const auto length = [&path](bool video, std::int64_t fileSize, double rate) {
    return DemuxedLength(path, video, fileSize, rate);
  };
  return ScanFound(cache, path, src, lastWrite, length, info);
}

namespace {

// The bit-stream reader's source over a play-stream.
class CStreamSource : public CByteSource {
 public:
  // Keeps a reference to the input, which must therefore outlive the source.
  CStreamSource(const StreamScanInput& in, std::int64_t start) : m_in(in), m_pos(start) {}
  long Read(std::uint8_t* data, std::size_t size) override {
    const std::vector<std::uint8_t> bytes = m_in.read(m_pos, size);
    // A callback that returns more than was asked for would overrun the caller's buffer, so it
    // counts as an error and the position stays put.
    if (bytes.size() > size) return -1;
    std::memcpy(data, bytes.data(), bytes.size());
    m_pos += static_cast<std::int64_t>(bytes.size());
    return static_cast<long>(bytes.size());
  }
  bool Skip(std::int64_t count) override {
    // Comparing with the bytes left avoids overflow in m_pos + count. At position 90 of 100,
    // skipping 10 succeeds and 11 is refused without moving.
    if (count < 0 || count > m_in.size - m_pos) return false;
    m_pos += count;
    return true;
  }

 private:
  const StreamScanInput& m_in;
  std::int64_t m_pos;
};

std::unique_ptr<CByteSource> OpenStreamAt(void* ctx, std::int64_t start) {
  return std::make_unique<CStreamSource>(*static_cast<const StreamScanInput*>(ctx), start);
}

}  // namespace

bool ScanMpegStream(const StreamScanInput& in, MPEGINFO& info) {
  info.sampleCount = 0;
  info.dwFileType = 0;
  info.videoFlags = 0;
  // Both callbacks are needed on a miss, and they are checked before the cache, so a known stream
  // without them is refused as well.
  if (in.size <= 0 || !in.read || !in.demuxedLength) return false;
  InfoCache& cache = Cache();
  std::lock_guard guard(cache.lock);
  // A stream's name is never given to another stream: the name alone is
  // its key (with no write time).
  if (FindInfoCache(cache, in.key, in.size, 0, info)) return true;
  const auto head = in.read(0, 20480);
  const auto tail = in.size > 65536 ? in.read(in.size - 65536, 65536) : std::vector<std::uint8_t>{};
  ScanSource src;
  src.head = head;
  src.fileSize = in.size;
  src.tail = tail;
  src.mp3Extension = true;  // streams look for MPEG audio as .mp3 files do
  src.open = &OpenStreamAt;
  // The const is cast away just to fit the void pointer; OpenStreamAt puts it back.
  src.ctx = const_cast<StreamScanInput*>(&in);
  return ScanFound(cache, in.key, src, 0, in.demuxedLength, info);
}

// Needs hasVideo, VideoRate and, for sound, AudioRate from an earlier scan. When it returns false,
// info is unchanged.
bool MeasureFramesByDuration(const std::string& path, MPEGINFO& info) {
  if (!info.hasVideo || info.VideoRate <= 1) return false;
  // A size past the counting limit leaves the duration as the only measure.
  const double frames =
      DemuxedLength(path, true, std::numeric_limits<std::int64_t>::max(), info.VideoRate / 1000.0);
  if (frames <= 0) return false;
  info.frameCount = static_cast<std::int32_t>(std::llround(frames));
  if (info.hasAudio)
    info.sampleCount = static_cast<std::int32_t>(
        (static_cast<std::int64_t>(info.frameCount) * info.AudioRate * 1000 + info.VideoRate / 2) / info.VideoRate);
  return true;
}

}  // namespace kvmpeg2
