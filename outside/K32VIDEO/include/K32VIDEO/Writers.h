#pragma once
// How each video format is written with FFmpeg: its muxer and encoders. Shared
// by every module that writes videos (the library's own save, the slideshow
// renderer).

namespace k32video {

struct WriterInfo {
  const char* ext;          // the format's main extension
  const char* muxer;        // FFmpeg's output format name
  const char* videoCodecs;  // encoder names, the first one present wins (',' separated)
  const char* audioCodecs;  // empty: the format carries no sound
  bool mpegRates;           // only the MPEG-1/2 frame rates are allowed
};

// The writer of the format whose main extension is `ext`; null when there is none.
const WriterInfo* WriterForExtension(const char* ext);

}  // namespace k32video
