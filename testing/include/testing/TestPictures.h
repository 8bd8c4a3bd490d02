#pragma once
// Small pictures for tests, made in memory or written to disk.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vmbtest {

// Interleaved 8-bit pixels, top row first: 1 channel (grey), 3 (RGB) or 4 (RGBA).
struct Picture {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<uint8_t> pixels;

  uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width * channels; }
  const uint8_t* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width * channels; }
};

// A deterministic picture: red grows to the right, green downwards, blue
// from the seed; alpha (when present) grows along the diagonal.
Picture MakeGradient(int width, int height, int channels = 3, int seed = 0);

enum class PictureFormat { Jpeg, Png, Tiff, Bmp };

// Encoded file bytes. JPEG takes only 1 or 3 channels; BMP is written as
// 24-bit (8-bit with a grey palette for 1 channel, 32-bit for 4 channels).
std::string EncodeJpeg(const Picture& p, int quality = 90);
std::string EncodePng(const Picture& p);
std::string EncodeTiff(const Picture& p);
std::string EncodeBmp(const Picture& p);
std::string Encode(const Picture& p, PictureFormat f);

// Writes the picture to `path` in the given format and returns the path.
std::filesystem::path WritePicture(const std::filesystem::path& path, const Picture& p,
                                   PictureFormat f);

// Decodes a JPEG or PNG back to pixels (for checking what code under test wrote).
Picture DecodeJpeg(const std::string& bytes);
Picture DecodePng(const std::string& bytes);

}  // namespace vmbtest
