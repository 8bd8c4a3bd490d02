#pragma once
// Small media files made by the tests themselves.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Dib.h"

namespace k32videotest {

// Colour of frame `i` of a made video: red steps up, blue steps down.
struct Rgb {
  int r, g, b;
};
Rgb FrameColour(int i);

// Writes a video of `frames` solid-coloured frames (FrameColour) at `fps`
// frames a second with FFmpeg's `encoder` ("mpeg4", "mjpeg") into `path`,
// whose extension chooses the container. Fails the test on error.
void MakeVideo(const std::filesystem::path& path, int width, int height, int frames, int fps,
               const char* encoder = "mpeg4");

// A clip whose frames carry their own number: a red band on the left, a blue
// band on the right and, between them, six bands that are white or black by
// the bits of the frame's number (lowest bit leftmost).
struct NumberedClip {
  int width = 96;
  int height = 32;
  int frames = 8;
  int fps = 10;               // the rate the encoder is told
  // Time of each frame in units of `timeBase`; empty: frame i at i / fps.
  std::vector<int64_t> times;
  int timeBaseDen = 0;        // 1/timeBaseDen seconds; 0: 1/fps
  const char* encoder = "mpeg4";
  int gop = 3;                // frames from one keyframe to the next
  int bFrames = 0;
  bool interlaced = false;    // coded as top-field-first interlaced pictures
};
void MakeNumberedVideo(const std::filesystem::path& path, const NumberedClip& clip);

// The number drawn into a frame of MakeNumberedVideo, read from a 24-bit DIB;
// -1 when the frame does not show one.
int FrameNumber(const BITMAPINFOHEADER* dib);

// A 16-bit PCM wave file of `seconds` seconds of silence.
void MakeWave(const std::filesystem::path& path, int sampleRate, int channels, int seconds);

}  // namespace k32videotest
