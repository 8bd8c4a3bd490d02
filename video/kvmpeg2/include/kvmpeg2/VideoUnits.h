#pragma once
// The pictures of an MPEG video stream as units that can be copied as they
// are: each unit holds the headers that come before its picture (sequence
// header and extensions, group of pictures header), the picture header and
// its slices. Read from a program stream's video or an elementary stream.

#include <array>
#include <cstdint>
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

 private:
  VideoUnitReader() = default;
  bool Fill();
  void Drop(std::size_t n);

  struct Source;
  std::unique_ptr<Source> source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // first byte not yet handed out
  bool end_ = false;
  std::vector<std::uint8_t> sequence_;
};

// A group of pictures by display position: its first picture, how many it
// has, and how many of them are shown before its I picture (they lean on the
// group before).
struct PictureGroup {
  long first = 0;
  long count = 0;
  long leading = 0;
  bool closed = false;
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
