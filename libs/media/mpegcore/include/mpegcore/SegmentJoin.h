#pragma once
// Joining the pieces of a re-using write into one output: groups of pictures
// copied from source files and pieces encoded on their own follow one
// another with their times renumbered, and sound frames are copied from
// their sources or from encoded sound pieces, all multiplexed as the options
// record asks. Nothing is decoded or encoded here.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegOptions.h"

namespace kvmpeg2 {

// Display pictures [first, end) of a file, in whole groups; the whole video
// of the file when `end` is below 0.
struct JoinVideoPiece {
  std::string path;
  long first = 0;
  long end = -1;
  // Where the group at `first` starts (PictureGroup's packet position and
  // offset), when known: the piece is read from there rather than from the
  // start of the file.
  std::int64_t packetPosition = -1;
  std::uint32_t packetOffset = 0;
  // For a piece still being made when the join starts: waits until it is
  // complete; false when it could not be made.
  std::function<bool()> ready;
};

// Sound samples [first, end) of a file counted from its first picture (the
// whole sound of the file when `end` is below 0), placed at timeline sample
// `start`.
struct JoinAudioPiece {
  std::string path;
  long first = 0;
  long end = -1;
  long start = 0;
};

struct JoinInput {
  EncoderInit output;  // path, streams, size, frame and sample rate
  MpegOptions options;
  std::vector<JoinVideoPiece> video;
  std::vector<JoinAudioPiece> audio;
};

// Called after each copied picture (video, 1) and each copied sound frame
// (sound, its samples); false cancels.
using JoinProgress = std::function<bool(bool video, long count)>;

struct JoinCounts {
  long pictures = 0;
  long copiedPictures = 0;  // of pieces given as a span of a file
};

// True when the output was written; otherwise nothing is left at its path.
bool JoinPieces(const JoinInput& in, const JoinProgress& progress, JoinCounts& counts);

}  // namespace kvmpeg2
