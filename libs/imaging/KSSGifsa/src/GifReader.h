#pragma once
// Reading the first image of a GIF file: the header reader walks the file up
// to the first image descriptor and describes the image; the image reader
// decodes its data row by row into a target, de-interlacing as it goes.

#include <cstdint>

#include "GifTypes.h"

namespace gif {

class GifInput;

// Receives finished rows in the layout of the target buffer: packed bits for
// image type 64, one index per byte otherwise.
class RowTarget {
 public:
  virtual ~RowTarget() = default;
  virtual bool MergeRow(int y, const uint8_t* row) = 0;
};

// Fills `header`; false after recording the error (group 2).
bool ReadGifHeader(GifInput& in, GifHeader& header);

// Decodes the first image into `target`, calling `rowCallback` (when given)
// after each row; 0 from it stops with error 5200. Result above 0 on success.
int ReadGifImage(GifInput& in, const GifHeader& header, RowTarget& target,
                 int (*rowCallback)());

// Whole first image into memory (an 8-bit or 1-bit IndexedImage).
int ReadGifImage(GifInput& in, const GifHeader& header, IndexedImage& image,
                 int (*rowCallback)());

}  // namespace gif
