#pragma once
// Copies the coded pictures of a range of frames of a file into an output
// file as they stand, without decoding and encoding them again.
//
// Frames are numbered as CFrameReader numbers them: frame n is the first
// picture whose time reaches n frame lengths after the stream's start, less
// half a frame. A range can be copied only when every picture carries a
// time, the pictures are stored in the order they are shown (the stream
// holds no pictures out of their order, and their times rise: a picture that
// depends on a later one cannot be cut off cleanly) and the range holds
// exactly one picture per frame. When it does not start on a keyframe, the
// pictures before its first keyframe (the head) are for the caller to encode
// and the rest is copied; that is done only for codecs whose keyframes carry
// their own stream headers (MPEG-1, MPEG-2 and MPEG-4 video) in 4:2:0, into a
// container that keeps no headers of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "FfmpegHandles.h"

namespace k32video {

class CSegmentCopier {
 public:
  // Null unless frames first..end-1 of the picture stream of `path` can be
  // copied into `container` as a stream of `codec` at width x height.
  static std::unique_ptr<CSegmentCopier> Open(const char* path, int64_t first, int64_t end, AVCodecID codec,
                                              int width, int height, const AVOutputFormat* container);

  // Adds the output's picture stream with the source's coding parameters.
  AVStream* AddStream(AVFormatContext* out);
  // Writes the next picture of the range into `out`: 1 written, 0 the range
  // is done, -1 failure.
  int CopyNext(AVFormatContext* out, AVPacket* packet);
  // Pictures in the range.
  int64_t Count() const { return count_; }
  // Pictures at the range's start, before its first keyframe, that the
  // caller encodes before the copy; CopyNext starts after them.
  int64_t Head() const { return head_; }

 private:
  CSegmentCopier() = default;
  // True when pictures encoded from decoded ones can go before copied ones:
  // every keyframe of the codec carries the stream's headers, the encoder's
  // 4:2:0 is the source's and the container keeps no headers of its own.
  static bool HeadCanBeEncoded(const AVCodecParameters& source, const AVOutputFormat* container);
  // Opens the file (again) and seeks to a keyframe at or before the range.
  bool Position();
  // The time of frame n in the stream's units.
  int64_t FrameTime(int64_t n) const;
  // The time of a picture: its presentation time, else its decoding time
  // moved by the distance between the two last seen (a program stream stamps
  // only some of its pictures, and an encoder's delay puts them apart).
  int64_t PictureTime(const AVPacket* packet);
  // Reads on to the next picture of the stream; false at the end or on error.
  bool NextPicture(AVPacket* packet);

  std::string path_;
  InputPtr input_;
  int stream_ = -1;
  int64_t first_ = 0, end_ = 0;
  int64_t firstTime_ = 0, endTime_ = 0;
  int64_t startTime_ = 0;
  AVRational rate_{0, 1};
  AVRational timeBase_{0, 1};
  int64_t count_ = 0;
  int64_t head_ = 0;
  int64_t origin_ = 0;    // time of the range's first picture
  int64_t copyFrom_ = 0;  // time of its first keyframe
  int64_t shown_ = 0;     // presentation less decoding time, last seen
  AVStream* outStream_ = nullptr;
};

}  // namespace k32video
