// Splitting an MPEG video stream into picture units by its start codes.

#include "mpegcore/VideoUnits.h"
#include "platform/RegularFile.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace kvmpeg2 {

struct VideoUnitReader::Source {
  AVFormatContext* fmt = nullptr;
  AVPacket* packet = nullptr;
  int stream = -1;
  ~Source() {
    av_packet_free(&packet);
    avformat_close_input(&fmt);
  }
};

namespace {

constexpr std::uint8_t kPictureCode = 0x00, kSequenceCode = 0xB3, kGroupCode = 0xB8, kSequenceEnd = 0xB7;
// Bytes after a start code that a header needs before it can be read.
constexpr std::size_t kHeaderBytes = 8;
// No coded picture comes near this; a longer run without a start code is
// not a video stream.
constexpr std::size_t kMaxUnitBytes = 16 << 20;

// The position of the next start code prefix at or after `from`, or npos.
std::size_t FindStartCode(const std::vector<std::uint8_t>& b, std::size_t from) {
  for (std::size_t i = from; i + 3 < b.size(); ++i) {
    if (b[i + 2] > 1) {
      i += 2;
      continue;
    }
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1) return i;
  }
  return std::string::npos;
}

}  // namespace

VideoUnitReader::~VideoUnitReader() = default;

std::unique_ptr<VideoUnitReader> VideoUnitReader::Open(const std::string& path) {
  std::unique_ptr<VideoUnitReader> r(new VideoUnitReader);
  r->source_ = std::make_unique<Source>();
  Source& s = *r->source_;
  if (!platform::IsRegularFileToRead(path.c_str()) ||
      avformat_open_input(&s.fmt, path.c_str(), nullptr, nullptr) < 0)
    return nullptr;
  // The stream is split by its own start codes: the demuxer's parser is not needed.
  s.fmt->flags |= AVFMT_FLAG_NOPARSE;
  s.packet = av_packet_alloc();
  if (!s.packet) return nullptr;
  // Program streams make their streams as their packets come: the first
  // MPEG video stream met is the one read.
  if (!r->Fill() || s.stream < 0) return nullptr;
  return r;
}

bool VideoUnitReader::Fill() {
  Source& s = *source_;
  while (!end_) {
    if (av_read_frame(s.fmt, s.packet) < 0) {
      end_ = true;
      return false;
    }
    AVStream* st = s.fmt->streams[s.packet->stream_index];
    const bool mpegVideo =
        st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        (st->codecpar->codec_id == AV_CODEC_ID_MPEG1VIDEO || st->codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO);
    if (s.stream < 0 && mpegVideo) s.stream = s.packet->stream_index;
    const bool ours = s.packet->stream_index == s.stream;
    // The demuxer skips the payload of the other streams from now on.
    if (!ours && (s.stream >= 0 || !mpegVideo)) st->discard = AVDISCARD_ALL;
    if (ours) {
      packets_.emplace_back(dropped_ + buffer_.size(), s.packet->pos);
      buffer_.insert(buffer_.end(), s.packet->data, s.packet->data + s.packet->size);
    }
    av_packet_unref(s.packet);
    if (ours) return true;
  }
  return false;
}

void VideoUnitReader::Drop(std::size_t n) {
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
  dropped_ += n;
}

// The unit starts at the front of the buffer: the packet that holds that byte.
void VideoUnitReader::TakePosition(PictureUnit& unit) {
  while (packets_.size() > 1 && packets_[1].first <= dropped_) packets_.pop_front();
  unit.packetPosition = -1;
  unit.packetOffset = 0;
  if (packets_.empty() || packets_.front().first > dropped_ || packets_.front().second < 0) return;
  unit.packetPosition = packets_.front().second;
  unit.packetOffset = static_cast<std::uint32_t>(dropped_ - packets_.front().first);
}

bool VideoUnitReader::SeekTo(std::int64_t packetPosition, std::uint32_t packetOffset) {
  Source& s = *source_;
  if (packetPosition < 0 || s.stream < 0) return false;
  if (av_seek_frame(s.fmt, -1, packetPosition, AVSEEK_FLAG_BYTE) < 0) return false;
  buffer_.clear();
  packets_.clear();
  sequence_.clear();
  start_ = 0;
  dropped_ = 0;
  end_ = false;
  // The first packet read must be the one asked for, and a start code must
  // open the unit inside it.
  if (!Fill() || packets_.front().second != packetPosition) return false;
  while (buffer_.size() < std::size_t{packetOffset} + 4 && Fill()) {
  }
  if (buffer_.size() < std::size_t{packetOffset} + 4) return false;
  const std::uint8_t* b = buffer_.data() + packetOffset;
  if (b[0] != 0 || b[1] != 0 || b[2] != 1) return false;
  Drop(packetOffset);
  return true;
}

bool VideoUnitReader::Next(PictureUnit& unit) {
  // The unit's byte vector keeps its room from one unit to the next.
  std::vector<std::uint8_t> bytes = std::move(unit.bytes);
  bytes.clear();
  unit = {};
  unit.bytes = std::move(bytes);
  Drop(start_);
  start_ = 0;
  // The unit starts at the first sequence, group or picture header.
  for (std::size_t from = 0;;) {
    const std::size_t p = FindStartCode(buffer_, from);
    if (p == std::string::npos) {
      Drop(buffer_.size() >= 3 ? buffer_.size() - 3 : 0);
      from = 0;
      if (!Fill()) return false;
      continue;
    }
    const std::uint8_t code = buffer_[p + 3];
    if (code == kPictureCode || code == kSequenceCode || code == kGroupCode) {
      Drop(p);
      TakePosition(unit);
      break;
    }
    from = p + 4;
  }
  // Offsets below stay valid: the buffer only grows until the unit is cut.
  bool picture = false;
  std::size_t sequenceStart = std::string::npos, sequenceEnd = std::string::npos;
  std::size_t scan = 0, end = 0;
  for (;;) {
    const std::size_t p = FindStartCode(buffer_, scan);
    if (p == std::string::npos || (p + 4 + kHeaderBytes > buffer_.size() && !end_)) {
      if (buffer_.size() > kMaxUnitBytes) return false;
      if (Fill() || p != std::string::npos) continue;
      if (!picture) return false;
      end = buffer_.size();
      break;
    }
    const std::uint8_t code = buffer_[p + 3];
    const std::uint8_t* h = buffer_.data() + p + 4;
    const std::size_t avail = buffer_.size() - p - 4;
    const bool boundary = code == kPictureCode || code == kSequenceCode || code == kGroupCode || code == kSequenceEnd;
    if (boundary && picture) {
      end = p;
      break;
    }
    if (boundary && sequenceStart != std::string::npos && sequenceEnd == std::string::npos) sequenceEnd = p;
    if (code == kSequenceEnd) {
      // A sequence end between pictures belongs to no unit.
      Drop(p + 4);
      unit.sequenceHeader = unit.groupStart = unit.closedGroup = false;
      unit.type = unit.temporalReference = 0;
      TakePosition(unit);
      sequenceStart = sequenceEnd = std::string::npos;
      scan = 0;
      continue;
    }
    if (code == kSequenceCode) {
      unit.sequenceHeader = true;
      sequenceStart = p;
      sequenceEnd = std::string::npos;
    } else if (code == kGroupCode && avail >= 4) {
      unit.groupStart = true;
      unit.closedGroup = (h[3] & 0x40) != 0;
    } else if (code == kPictureCode && avail >= 2) {
      picture = true;
      unit.temporalReference = h[0] << 2 | h[1] >> 6;
      unit.type = h[1] >> 3 & 7;
    }
    scan = p + 4;
  }
  if (keepBytes_) unit.bytes.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(end));
  if (sequenceStart != std::string::npos)
    sequence_.assign(buffer_.begin() + static_cast<std::ptrdiff_t>(sequenceStart),
                     buffer_.begin() + static_cast<std::ptrdiff_t>(sequenceEnd == std::string::npos ? end : sequenceEnd));
  start_ = end;
  return true;
}

bool ScanPictureGroups(const std::string& path, std::vector<PictureGroup>& groups) {
  groups.clear();
  auto reader = VideoUnitReader::Open(path);
  if (!reader) return false;
  reader->KeepBytes(false);
  PictureUnit u;
  long position = 0;
  while (reader->Next(u)) {
    if (u.groupStart || groups.empty()) {
      groups.push_back({position, 0, 0, u.closedGroup || groups.empty()});
      if (u.sequenceHeader) {
        groups.back().packetPosition = u.packetPosition;
        groups.back().packetOffset = u.packetOffset;
      }
    }
    PictureGroup& g = groups.back();
    if (u.type == kPictureI && g.count == 0) g.leading = u.temporalReference;
    ++g.count;
    ++position;
  }
  return !groups.empty();
}

GroupRun CopyableGroups(const std::vector<PictureGroup>& groups, long in, long out, bool outputStart) {
  GroupRun run{0, 0};
  bool started = false;
  for (const PictureGroup& g : groups) {
    if (g.first < in) continue;
    if (g.first + g.count > out) break;
    if (!started) {
      // Leading pictures at the very start of the output would have no
      // picture to lean on.
      if (outputStart && g.first == in && g.leading > 0 && !g.closed) continue;
      run.first = g.first;
      started = true;
    }
    run.end = g.first + g.count;
  }
  if (!started) run = {0, 0};
  return run;
}

bool ReadQuantMatrices(std::span<const std::uint8_t> header, QuantMatrices& out) {
  static constexpr std::uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                               12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                               35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                               58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
  out = {};
  // The load flags follow 4 + 8 bytes less one bit of the header's fixed part.
  std::size_t bit = (4 + 7) * 8 + 6;
  auto take = [&](int n, unsigned& v) {
    if ((bit + static_cast<std::size_t>(n) + 7) / 8 > header.size()) return false;
    v = 0;
    for (int i = 0; i < n; ++i, ++bit) v = v << 1 | ((header[bit / 8] >> (7 - bit % 8)) & 1);
    return true;
  };
  for (int which = 0; which < 2; ++which) {
    unsigned load = 0;
    if (!take(1, load)) return false;
    if (!load) continue;
    auto& m = which == 0 ? out.intraMatrix : out.nonIntraMatrix;
    for (int i = 0; i < 64; ++i) {
      unsigned v = 0;
      if (!take(8, v)) return false;
      m[kZigzag[i]] = static_cast<std::uint8_t>(v);
    }
    (which == 0 ? out.intra : out.nonIntra) = true;
  }
  return true;
}

}  // namespace kvmpeg2
