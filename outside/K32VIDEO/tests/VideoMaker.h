#pragma once
// Small media files made by the tests themselves.

#include <filesystem>
#include <string>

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

// A 16-bit PCM wave file of `seconds` seconds of silence.
void MakeWave(const std::filesystem::path& path, int sampleRate, int channels, int seconds);

}  // namespace k32videotest
