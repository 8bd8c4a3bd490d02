// GIF files through the system's GIF codec module: the first image of a
// file, its palette, and single-image files written from 1- and 8-bit
// buffers.

#include "Codec.h"
#include "GifBridge.h"
#include "PaletteUtil.h"
#include "k32Base/k32Palette.h"
#include "k32File/PictureBound.h"
#include "platform/LastError.h"

namespace k32file {
namespace {

// The module's row callback takes no arguments: the job of this thread.
thread_local ReadJob* tReadJob = nullptr;
thread_local WriteJob* tWriteJob = nullptr;
int ReadRow() { return tReadJob->Continue(0) ? 1 : 0; }
int WriteRow() { return tWriteJob->Continue(0) ? 1 : 0; }

bool Probe(std::span<const uint8_t> head, const char*) {
  return head.size() >= 6 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F' && head[3] == '8';
}

bool Describe(IMAGEFILEINFO& info) {
  int w = 0, h = 0, bits = 0, frames = 1;
  if (!gifbridge::Info(info.szPath, w, h, bits, frames)) return platform::FailWith(ERROR_INVALID_DATA);
  info.image.nWidth = w;
  info.image.nHeight = h;
  info.image.nBitsPerPixel = bits;
  info.image.nImageType = bits == 1 ? IMGTYPE_BILEVEL : IMGTYPE_INDEX8;
  info.nColourSpace = KF_COLOUR_INDEXED;
  info.nFrames = frames;
  return true;
}

bool Read(ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  // The module reads the first image only.
  if (job.frame != 0 || (job.flags & KFREAD_ALPHA)) return platform::FailWith(ERROR_NOT_SUPPORTED);
  // The module makes the whole screen the file claims at 8 bits.
  const LONG w = job.info->image.nWidth, h = job.info->image.nHeight;
  if (w > 0 && h > 0 && !PictureFits(w, h, 8)) return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  tReadJob = &job;
  DWORD type = 0;
  const int rc = gifbridge::Read(job.info->szPath, out, &result.hPalette, &type, ReadRow);
  tReadJob = nullptr;
  if (rc <= 0) {
    *out = nullptr;
    return platform::FailWith(job.aborted ? ERROR_CANCELLED : ERROR_INVALID_DATA);
  }
  result.dwImageType = type;
  result.nColourSpace = KF_COLOUR_INDEXED;
  return true;
}

int Write(WriteJob& job) {
  if (job.bits != 1 && job.bits != 8) {
    platform::FailWith(ERROR_NOT_SUPPORTED);
    return KF_FAILED;
  }
  HPALETTE palette = job.palette;
  HPALETTE own = nullptr;
  if (PaletteColours(palette).empty()) {
    const auto ramp = GreyRamp(job.bits == 1 ? 2 : 256);
    palette = own = pal32Create(ramp.data(), static_cast<int>(ramp.size()));
    if (!own) return KF_FAILED;
  }
  tWriteJob = &job;
  const int rc = gifbridge::Write(job.path.c_str(), job.buffer, palette, WriteRow);
  tWriteJob = nullptr;
  if (own) pal32Delete(own);
  if (job.aborted) return KF_ABORTED;
  if (rc <= 0) {
    platform::FailWith(ERROR_WRITE_FAULT);
    return KF_WRITE_FAILED;
  }
  return KF_OK;
}

}  // namespace

const Codec kGifCodec{KF_FORMAT_GIF, "GIF", "GIF", Probe, Describe, Read, Write};

}  // namespace k32file
