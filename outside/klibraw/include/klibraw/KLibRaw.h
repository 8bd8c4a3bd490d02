#pragma once
// The camera RAW decoder of the RAW development: one decoder for the
// process, used from one thread. InitDCRaw names the file; the switches
// apply to the next ConvertRawToRGB, which decodes the whole picture to
// three linear 16-bit channels a pixel, black subtracted and scaled to full
// range, without white balance and in the camera's own colours. The decoder
// record tells the development the picture's levels and the camera's
// multipliers.

#include <cstddef>
#include <cstdint>

#include "platform/WinTypes.h"

// The decoder record (248 bytes; the fields the development reads, the rest
// reserved and zero).
struct DCRAWDATA {
  int32_t reserved0;
  int32_t colors;         // 4: number of colour multipliers in use (at most 4)
  int32_t black;          // 8: black level of the samples
  int32_t white;          // 12: white level of the samples
  int32_t reserved16[2];
  int32_t noFactors;      // 24: 0 when the two factors below count in the estimate
  BYTE reserved28[132];
  float redFactor;        // 160: as-shot red multiplier relative to m[0]
  float blueFactor;       // 164: as-shot blue multiplier relative to m[2]
  BYTE reserved168[16];
  float mul[4];           // 184: multipliers that make daylight neutral
  BYTE reserved200[48];
};
static_assert(sizeof(DCRAWDATA) == 248);
static_assert(offsetof(DCRAWDATA, noFactors) == 24 && offsetof(DCRAWDATA, redFactor) == 160 &&
              offsetof(DCRAWDATA, mul) == 184);

// Progress of a decode: a percentage; -1 cancels.
using DEMOSAICPROC = int (*)(int percent);

extern "C" {

// Names the file and clears the switches. 1, or 0 for a path of 260 bytes
// or more.
int InitDCRaw(const char* path);
// Bilinear demosaicing in place of the slower, better default.
void QuickInterpolate();
// Half-size decoding (one pixel for each 2 x 2 block of the sensor).
void SetHalfSize();
// The share (percent) of a development's progress the decode covers.
void SetProgress(int share);
void SetDemosaicCallBack(DEMOSAICPROC callback);
// 0 when the file is a camera RAW file the decoder reads, else -201.
int IdentifyRawData();
// Width and height of the decoded picture (of the last decode, else as the
// decode will give them). 1, or 0 when the file cannot be opened.
int GetImageDimension(int* width, int* height);
// Decodes the file. Above 0 when done; -1 when the callback cancelled,
// -201 when the file is not a RAW file or the decode failed.
int ConvertRawToRGB();
// Copies the decoded picture (three 16-bit values a pixel, rows without
// gaps) into `block` of `size` bytes; `bits` receives the bits of a sample
// (16). 1, or 0 without a decoded picture or when the block is too small.
int GetImageData16(WORD* block, size_t size, WORD* bits);
// The decoded picture where the decoder keeps it, four 16-bit values a
// pixel (the three of GetImageData16, then one to be left alone), rows
// without gaps, GetImageDimension's size: the caller may work on it in place
// until FreeDCRaw, without a copy of 144 MB for a 24-megapixel picture. Null
// without a decoded picture or when it is not kept that way (turned, half
// size): GetImageData16 then gives it.
WORD* GetImageData16InPlace();
// The record of the last decode (zeros before the first).
void GetDCRawData(DCRAWDATA* record);
// Forgets the decoded picture.
void FreeDCRaw();
}
