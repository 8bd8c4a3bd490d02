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
// A CMYK JPEG as the common writers make it: an Adobe segment and the inks
// stored inverted (255 = no ink). `inks` has 4 channels, C, M, Y and K
// (0 = no ink).
std::string EncodeCmykJpeg(const Picture& inks, int quality = 90);

// Writes the picture to `path` in the given format and returns the path.
std::filesystem::path WritePicture(const std::filesystem::path& path, const Picture& p,
                                   PictureFormat f);

// A JPEG file's bytes with an EXIF segment put after its start marker: the
// orientation tag in IFD0 (0: none), and when given the main picture's
// pixel size in the Exif IFD and a JPEG thumbnail in IFD1.
struct ExifParts {
  int orientation = 0;
  int pixelWidth = 0, pixelHeight = 0;  // 0: not stated
  std::string thumbnail;                // JPEG bytes, empty: none
};
std::string WithExif(const std::string& jpeg, const ExifParts& parts);

// A picture of four flat quadrants (red top left, green top right, blue
// bottom left, white bottom right) and the quadrant a pixel of it lies in,
// for checking which way a picture was turned. Quadrant() answers -1 when
// the colour is none of the four.
Picture MakeQuadrants(int width, int height);
int Quadrant(const uint8_t* rgb);

// The pixels a camera stores for a scene `upright` when it tags them with
// EXIF orientation 1 to 8 (the tag's own definition: where the stored first
// row and first column lie in the scene).
Picture StoredForOrientation(const Picture& upright, int orientation);

// Pieces for building PNG files by hand (damaged ones in particular): a
// number as four big-endian bytes, and a chunk with its length and CRC.
std::string BigEndian32(uint32_t v);
std::string PngChunk(const std::string& type, const std::string& data);

// Decodes a JPEG or PNG back to pixels (for checking what code under test wrote).
Picture DecodeJpeg(const std::string& bytes);
Picture DecodePng(const std::string& bytes);

}  // namespace vmbtest
