#pragma once
// Reads the frames of one video file as bottom-up 24-bit packed DIBs.
//
// Frame n is the first frame whose time reaches n frame lengths after the
// stream's start, less half a frame, so that frames stamped a little early
// (timestamps rounded down to whole milliseconds) still count as theirs.
// Frames are decoded forward from the last read when the wanted one lies
// shortly ahead, else from a keyframe at or before it; frame 0 and anything
// a seek cannot reach are decoded from the start of the file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DibConverter.h"
#include "FfmpegHandles.h"

namespace k32video {

class CFrameReader {
 public:
  // Null when the file has no picture stream that FFmpeg can decode.
  // `threads`: the decoder's own threads (0: as many as FFmpeg chooses), worth
  // it for a reader that goes through a file frame after frame.
  static std::unique_ptr<CFrameReader> Open(const char* path, int threads = 1);

  // Decodes frame `frame` (past the end: the last one) into the reader's DIB.
  // False when no frame can be decoded.
  bool Read(int frame);
  // Decodes frame `frame` as Read does, without making the DIB: the picture
  // is Picture() until the next read.
  bool ReadPicture(int frame);
  const AVFrame& Picture() const { return *last_; }
  const uint8_t* Dib() const { return dib_.data(); }
  size_t DibSize() const { return dib_.size(); }
  // Time of the last frame read, in milliseconds from the stream's start.
  int64_t PositionMs() const { return positionMs_; }
  // Every other frame than the one held is sought, never decoded on to.
  void SetSeekEveryFrame(bool on) { seekEveryFrame_ = on; }
  // Seeks made so far (the openings from the start not counted).
  int Seeks() const { return seeks_; }

 private:
  CFrameReader() = default;
  // Opens (again) the file and its decoder, positioned at the start.
  bool OpenFromStart();
  // Decodes the first frame. A container without presentation times (AVI)
  // leaves the decoder to stamp pictures stored out of their order with the
  // decode time of a later one: every picture then comes the same number of
  // frames late, the first one too, whose time is then taken as the start.
  void LearnStart();
  // Seeks to a keyframe at or before `time` and decodes up to the first
  // frame that reaches `time`. False when that frame cannot be found from
  // there: the seek landed past it or nothing decodes after it.
  bool SeekAndDecode(int64_t time);
  // Decodes forward until a frame reaches `time` or the stream ends; the
  // frame then held is the answer. False when nothing was decoded at all.
  bool DecodeUntil(int64_t time);
  // True when the frame held is the answer for `time`.
  bool HeldAnswers(int64_t time) const;
  bool ContinueTo(int64_t time) const;

  std::string path_;
  int threads_ = 1;
  InputPtr input_;
  CodecPtr codec_;
  FramePtr frame_;
  FramePtr last_;
  PacketPtr packet_;
  CDibConverter converter_;
  int stream_ = -1;
  AVRational timeBase_{0, 1};
  AVRational rate_{0, 1};
  int64_t startTime_ = 0;
  int64_t startShift_ = 0;    // the first picture's lateness, learnt at the opening

  // Where the decoder stands: nothing decoded since the start or a seek, the
  // time of the frame held and of the one before it, the end reached.
  bool ready_ = false;        // the file and its decoder are open
  bool holding_ = false;
  int64_t heldTime_ = 0;
  int64_t previousTime_ = 0;
  bool havePrevious_ = false;
  bool ended_ = false;
  bool fromStart_ = false;    // decoding runs from the start of the file
  bool waitForKey_ = false;   // after a seek: packets before a keyframe are skipped

  int64_t positionMs_ = 0;
  std::vector<uint8_t> dib_;
  bool seekEveryFrame_ = false;
  int seeks_ = 0;
};

}  // namespace k32video
