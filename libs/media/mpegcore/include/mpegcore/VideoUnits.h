#pragma once
// The pictures of an MPEG video stream as units that can be copied as they
// are: each unit holds the headers that come before its picture (sequence
// header and extensions, group of pictures header), the picture header and
// its slices. Read from a program stream's video or an elementary stream.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kvmpeg2 {

enum PictureType { kPictureI = 1, kPictureP = 2, kPictureB = 3 };

struct PictureUnit {
  std::vector<std::uint8_t> bytes;
  bool sequenceHeader = false;  // the unit starts with a sequence header
  bool groupStart = false;      // a new group of pictures starts here
  bool closedGroup = false;
  int type = 0;
  int temporalReference = 0;  // display position within its group
  // Where the unit's first byte lies: the file position of the demuxed
  // packet that holds it (-1 when unknown) and its offset in that packet.
  std::int64_t packetPosition = -1;
  std::uint32_t packetOffset = 0;
};

class VideoUnitReader {
 public:
  // Null when the file cannot be opened or holds no MPEG video.
  static std::unique_ptr<VideoUnitReader> Open(const std::string& path);
  ~VideoUnitReader();
  VideoUnitReader(const VideoUnitReader&) = delete;
  VideoUnitReader& operator=(const VideoUnitReader&) = delete;

  // The next picture in stream (decode) order; false at the end.
  bool Next(PictureUnit& unit);
  // The last sequence header read, with its extensions (empty before one).
  const std::vector<std::uint8_t>& SequenceHeader() const { return sequence_; }
  // Scans that only need the units' headers leave their bytes empty.
  void KeepBytes(bool keep) { keepBytes_ = keep; }
  // Places the reader on a unit met before (its packet position and offset),
  // so that Next reads that unit without parsing what lies before it. False
  // when no unit starts there; the reader must then be opened again.
  bool SeekTo(std::int64_t packetPosition, std::uint32_t packetOffset);

 private:
  VideoUnitReader() = default;
  bool Fill();
  void Drop(std::size_t n);
  void TakePosition(PictureUnit& unit);

  struct Source;
  std::unique_ptr<Source> source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // first byte not yet handed out
  bool end_ = false;
  bool keepBytes_ = true;
  std::vector<std::uint8_t> sequence_;
  // Stream bytes dropped from the front of the buffer so far, and where the
  // packets still in the buffer begin: (stream offset, file position).
  std::uint64_t dropped_ = 0;
  std::deque<std::pair<std::uint64_t, std::int64_t>> packets_;
};

// A group of pictures by display position: its first picture, how many it
// has, and how many of them are shown before its I picture (they lean on the
// group before).
struct PictureGroup {
  long first = 0;
  long count = 0;
  long leading = 0;
  bool closed = false;
  // Set when the group opens with a sequence header, so that reading may
  // start there (VideoUnitReader::SeekTo); else -1.
  std::int64_t packetPosition = -1;
  std::uint32_t packetOffset = 0;
};

// The groups of a file's video, in order; false when it cannot be read.
bool ScanPictureGroups(const std::string& path, std::vector<PictureGroup>& groups);

// The largest run of whole groups inside the display span [in, out) that can
// be copied: a group whose leading pictures would have nothing before them
// (the start of the output) is left out. Empty (first == end) when no group
// fits.
struct GroupRun {
  long first = 0;
  long end = 0;
};
GroupRun CopyableGroups(const std::vector<PictureGroup>& groups, long in, long out, bool outputStart);

// The quantiser matrices a sequence header loads, in raster order (the
// header stores them in zigzag order).
struct QuantMatrices {
  bool intra = false, nonIntra = false;
  std::array<std::uint8_t, 64> intraMatrix{}, nonIntraMatrix{};
};
// False when `header` (from its start code on) is too short for what it says it loads.
bool ReadQuantMatrices(std::span<const std::uint8_t> header, QuantMatrices& out);

}  // namespace kvmpeg2
