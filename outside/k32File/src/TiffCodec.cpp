// TIFF through libtiff: every page, 1, 8 and 16 bits a channel, grey, colour,
// indexed and CMYK pictures, alpha as an extra channel. Layouts that the
// line reader does not take (tiles, planes, YCbCr, odd depths) go through
// libtiff's RGBA reader.

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "BufferOut.h"
#include "Codec.h"
#include "FileSink.h"
#include "PaletteUtil.h"
#include "k32Base/k32Palette.h"
#include "platform/LastError.h"
#include "platform/RegularFile.h"

namespace k32file {
namespace {

// Describes, reads and writes TIFF pictures through libtiff and offers that as one codec table
// entry. The describing and the reading side both open the file with OpenTiff, collect the page's
// tags with Layout and ask Delivered which buffer form comes out, so both follow one rule. Read
// then works row by row where PageLayout::Lines allows it and hands other pages to ReadRgba. Write
// encodes into a MemoryFile through the Mem callbacks, and only the finished bytes go to disk,
// after the TIFF handle is closed.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr OpenTiff(const char* path) {
  // libtiff reports through global handlers; our callers get error codes.
  // Strips are read with read(): mapping the file costs a page fault for
  // every 4 KB touched, several times the copy itself.
  TIFFSetErrorHandler(nullptr);
  // Both handlers are process-wide in libtiff, so this silences every other user of the library in
  // the process as well.
  TIFFSetWarningHandler(nullptr);
  // Regular files only: a FIFO would hold the open, a device never ends.
  const int fd = platform::OpenRegularFile(path);
  if (fd < 0) return nullptr;
  TIFF* t = TIFFFdOpen(fd, path, "rm");  // TIFFClose closes the descriptor
  // On failure libtiff has not taken over the descriptor, so it is closed here. The returned
  // pointer is then empty, its deleter does not run, and the caller sets the error code.
  if (t == nullptr) ::close(fd);
  return TiffPtr(t);
}

// Accepts the byte order mark followed by 42 (classic TIFF) or 43 (BigTIFF), written in that same
// byte order: 49 49 2A 00 is little-endian, 4D 4D 00 2A big-endian. Fewer than four bytes are
// never a match.
bool Probe(std::span<const uint8_t> head, const char*) {
  if (head.size() < 4) return false;
  return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

// The tags of one page that decide how it is read. libtiff leaves an output alone when a plain
// lookup finds no tag, so a missing width or height stays 0 and the callers refuse the page.
struct PageLayout {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t planar = PLANARCONFIG_CONTIG, extra = 0, inkset = INKSET_CMYK;
  bool tiled = false;
  // The line reader takes this page.
  bool Lines() const {
    // With one sample per pixel, separate planes and interleaved samples are the same layout. With
    // more, a scanline would hold a single channel.
    if (tiled || (planar != PLANARCONFIG_CONTIG && samples > 1)) return false;
    switch (photometric) {
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_MINISWHITE:
        // One-bit rows are copied as packed bits and so must have no extra sample. At 8 and 16
        // bits the reader steps over extra samples.
        return (bits == 1 && samples == 1) || bits == 8 || bits == 16;
      case PHOTOMETRIC_RGB: return (bits == 8 || bits == 16) && samples >= 3;
      case PHOTOMETRIC_PALETTE: return bits == 8 && samples == 1;
      case PHOTOMETRIC_SEPARATED:
        // Four samples are taken as inks only under the CMYK ink set; another ink set goes to the
        // RGBA reader.
        return (bits == 8 || bits == 16) && samples >= 4 && inkset == INKSET_CMYK;
      default: return false;
    }
  }
  // Tells the colour model alone. A tiled CMYK page answers true here and still false from
  // Lines().
  bool Cmyk() const { return photometric == PHOTOMETRIC_SEPARATED && samples >= 4; }
  bool Grey() const {
    return photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  }
};

// Reads the directory that is current in the handle, so a page must be selected before the call.
PageLayout Layout(TIFF* t) {
  PageLayout l;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
  // A page without this tag is taken as RGB from three samples up and as black-is-zero grey below
  // that.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
    l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &l.inkset);
  // The lookup fills a count and a pointer to the sample kinds. Only the count is kept; the array
  // belongs to libtiff and is not freed here.
  uint16_t* types = nullptr;
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &l.extra, &types);
  l.tiled = TIFFIsTiled(t);
  return l;
}

// Bits and image type that a read of this page delivers.
void Delivered(const PageLayout& l, bool keepCmyk, int& bits, DWORD& type) {
  // The RGBA reader turns whatever it accepts into 8-bit RGB, so the page's own depth and colour
  // model no longer count.
  if (!l.Lines()) {
    bits = 24;
    type = IMGTYPE_RGB24;
  } else if (l.Grey()) {
    bits = l.bits == 1 ? 1 : l.bits;
    type = l.bits == 1 ? IMGTYPE_BILEVEL : (l.bits == 16 ? IMGTYPE_GREY16 : IMGTYPE_GREY8);
  } else if (l.photometric == PHOTOMETRIC_PALETTE) {
    bits = 8;
    type = IMGTYPE_INDEX8;
  } else if (l.Cmyk()) {
    // Kept CMYK travels as four bytes a pixel under the RGBA32 type. A 16-bit CMYK page gets the
    // same answer, because Read narrows its samples to 8 bits.
    bits = keepCmyk ? 32 : 24;
    type = keepCmyk ? IMGTYPE_RGBA32 : IMGTYPE_RGB24;
  } else {
    bits = l.bits == 16 ? 48 : 24;
    type = l.bits == 16 ? IMGTYPE_RGB48 : IMGTYPE_RGB24;
  }
}

// The picture facts come from the first page, the one current after opening; only the frame count
// covers the whole file.
bool Describe(IMAGEFILEINFO& info) {
  TiffPtr t = OpenTiff(info.szPath);
  if (!t) return platform::FailWith(ERROR_INVALID_DATA);
  const PageLayout l = Layout(t.get());
  if (!l.width || !l.height) return platform::FailWith(ERROR_INVALID_DATA);
  // Sizes are capped to fit a LONG. Read does not cap: it refuses a page with a larger side.
  info.image.nWidth = static_cast<LONG>(std::min<uint32_t>(l.width, 0x7FFFFFFF));
  info.image.nHeight = static_cast<LONG>(std::min<uint32_t>(l.height, 0x7FFFFFFF));
  int bits = 0;
  DWORD type = 0;
  Delivered(l, true, bits, type);
  info.image.nBitsPerPixel = bits;
  info.image.nImageType = static_cast<LONG>(type);
  info.nColourSpace = l.Cmyk() ? KF_COLOUR_CMYK
                      : l.Grey() ? KF_COLOUR_GREY
                      : l.photometric == PHOTOMETRIC_PALETTE ? KF_COLOUR_INDEXED
                                                             : KF_COLOUR_RGB;
  // Samples that carry colour: 4 for CMYK, 1 for grey or indexed, 3 otherwise. An RGB page with 4
  // samples therefore has an extra channel even when no tag declares it. The result is a flag, not
  // a count.
  const int colourSamples = l.Cmyk() ? 4 : (l.Grey() || l.photometric == PHOTOMETRIC_PALETTE ? 1 : 3);
  info.nExtraChannels = l.extra > 0 || l.samples > colourSamples ? 1 : 0;
  float xr = 0, yr = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(t.get(), TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(t.get(), TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t.get(), TIFFTAG_YRESOLUTION, &yr)) {
    // Dots per centimetre become dots per inch, so 100 turns into 254. A file without an absolute
    // unit gives 0, since its values are only an aspect ratio.
    const double f = unit == RESUNIT_CENTIMETER ? 2.54 : (unit == RESUNIT_INCH ? 1.0 : 0.0);
    info.image.nXResolution = ResolutionFromDpi(xr * f);
    info.image.nYResolution = ResolutionFromDpi(yr * f);
  }
  const tdir_t pages = TIFFNumberOfDirectories(t.get());
  info.nFrames = pages > 0 ? static_cast<LONG>(pages) : 1;
  return true;
}

// Reads through libtiff's RGBA reader: 8-bit RGB, or the alpha channel.
bool ReadRgba(TIFF* t, const PageLayout& l, ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  const bool alpha = job.flags & KFREAD_ALPHA;
  // Each side is at most 0x7FFFFFFF by now, so width * height * 4 stays below 2^64 and cannot
  // wrap. The test must come before the raster is allocated.
  if (!FitsPictureBound(static_cast<uint64_t>(l.width) * l.height * sizeof(uint32_t))) return false;
  std::vector<uint32_t> raster(static_cast<size_t>(l.width) * l.height);
  // Asks for the top row first, where libtiff's plain call would put the bottom row first. The
  // closing 0 lets decoding go on after an error where libtiff can.
  if (!TIFFReadRGBAImageOriented(t, l.width, l.height, raster.data(), ORIENTATION_TOPLEFT, 0))
    return platform::FailWith(ERROR_INVALID_DATA);
  // The whole page is decoded in one call, so this is the first chance to report progress or to
  // stop.
  if (!job.Continue(90)) return false;
  BufferOut buf;
  const int w = static_cast<int>(l.width), h = static_cast<int>(l.height);
  if (!buf.Alloc(alpha ? 8 : 24, w, h, true)) return false;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = raster.data() + static_cast<size_t>(y) * w;
    uint8_t* dst = buf.Row(y);
    for (int x = 0; x < w; ++x) {
      if (alpha) {
        // Each raster word packs four 8-bit channels. The TIFFGet macros pick them by shifting,
        // whatever the machine's byte order.
        dst[x] = static_cast<uint8_t>(TIFFGetA(src[x]));
      } else {
        dst[x * 3] = static_cast<uint8_t>(TIFFGetR(src[x]));
        dst[x * 3 + 1] = static_cast<uint8_t>(TIFFGetG(src[x]));
        dst[x * 3 + 2] = static_cast<uint8_t>(TIFFGetB(src[x]));
      }
    }
  }
  result.dwImageType = alpha ? IMGTYPE_GREY8 : IMGTYPE_RGB24;
  *out = buf.Release();
  return true;
}

// The high byte of each 16-bit sample. The row and the buffer never
// overlap: saying so lets the compiler turn this into vector code. Kept out
// of line: inlined into the reader's loop, GCC loses the promise and
// narrows a byte at a time, at three times the cost of the vector code.
[[gnu::noinline]] void HighBytes(const uint16_t* __restrict src, uint8_t* __restrict dst, size_t samples) {
  // The low byte is dropped without rounding: 0x12FF becomes 0x12.
  for (size_t i = 0; i < samples; ++i) dst[i] = static_cast<uint8_t>(src[i] >> 8);
}

// Delivers one page either as a picture or, with KFREAD_ALPHA, as its first extra sample in an
// 8-bit grey buffer. The output handle is set only on success; on an early return the local buffer
// is given up.
bool Read(ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  TiffPtr t = OpenTiff(job.info->szPath);
  if (!t) return platform::FailWith(ERROR_INVALID_DATA);
  // Frames count from 0. A number past the last page fails in TIFFSetDirectory and is reported as
  // a bad parameter, not as bad data.
  if (job.frame < 0 || !TIFFSetDirectory(t.get(), static_cast<tdir_t>(job.frame)))
    return platform::FailWith(ERROR_INVALID_PARAMETER);
  const PageLayout l = Layout(t.get());
  // The sides are held in int from here on, hence the upper limit.
  if (!l.width || !l.height || l.width > 0x7FFFFFFF || l.height > 0x7FFFFFFF)
    return platform::FailWith(ERROR_INVALID_DATA);
  const bool alpha = job.flags & KFREAD_ALPHA;
  // Also the index of the first extra sample within a pixel: 1 after grey, 3 after RGB, 4 after
  // CMYK.
  const int colourSamples = l.Cmyk() ? 4 : (l.Grey() || l.photometric == PHOTOMETRIC_PALETTE ? 1 : 3);
  // Tested before the two readers part, so a page without an extra sample is refused the same way
  // on both paths.
  if (alpha && l.samples <= colourSamples) return platform::FailWith(ERROR_NOT_SUPPORTED);
  if (!l.Lines()) return ReadRgba(t.get(), l, job, out, result);

  const bool keepCmyk = job.flags & KFREAD_KEEP_CMYK;
  int bits = 0;
  DWORD type = 0;
  Delivered(l, keepCmyk, bits, type);
  // A caller that shows the picture takes 16-bit RGB by its high bytes,
  // converted here while each row is at hand.
  if (bits == 48 && (job.flags & KFREAD_RGB24)) {
    bits = 24;
    type = IMGTYPE_RGB24;
  }
  const int w = static_cast<int>(l.width), h = static_cast<int>(l.height);
  BufferOut buf;
  // Each row is written whole, or the read fails and the buffer is freed.
  if (!buf.Alloc(alpha ? 8 : bits, w, h, true)) return false;
  const tmsize_t lineSize = TIFFScanlineSize(t.get());
  // Bytes the loops below will read from a row. Ten pixels take 2 bytes at 1 bit, and 60 as 16-bit
  // RGB (10 * 3 * 2).
  const size_t need = l.bits == 1 ? (static_cast<size_t>(w) + 7) / 8
                                  : static_cast<size_t>(w) * l.samples * (l.bits / 8);
  // A scanline shorter than that would let the pixel loops run past the end of the line buffer.
  if (lineSize <= 0 || static_cast<size_t>(lineSize) < need) return platform::FailWith(ERROR_INVALID_DATA);
  std::vector<uint8_t> line(static_cast<size_t>(lineSize));
  // Holds a row as four tight 8-bit inks, without extra samples, the form that both the plain copy
  // and the RGB conversion take.
  std::vector<uint8_t> cmyk(l.Cmyk() ? static_cast<size_t>(w) * 4 : 0);
  const int step = l.samples;
  // Plain RGB rows are laid out as the buffer's: they are read into place.
  const bool inPlace = !alpha && !l.Grey() && l.photometric != PHOTOMETRIC_PALETTE && !l.Cmyk() &&
                       step == 3 && static_cast<size_t>(lineSize) == buf.Stride();
  for (int y = 0; y < h; ++y) {
    uint8_t* dst = buf.Row(y);
    // Rows are asked for in rising order because compressed strips decode forwards. Reading
    // straight into the buffer needs equal sizes, since libtiff writes a full scanline.
    if (TIFFReadScanline(t.get(), inPlace ? dst : line.data(), static_cast<uint32_t>(y), 0) < 0)
      return platform::FailWith(ERROR_INVALID_DATA);
    const uint8_t* src8 = line.data();
    // The same bytes seen as 16-bit samples; libtiff has already swapped them to the machine's
    // byte order.
    const auto* src16 = reinterpret_cast<const uint16_t*>(line.data());
    if (inPlace) {
      // Read whole into the row.
    } else if (alpha) {
      // The first extra sample, brought to 8 bits.
      for (int x = 0; x < w; ++x)
        dst[x] = l.bits == 16 ? static_cast<uint8_t>(src16[x * step + colourSamples] >> 8)
                              : src8[x * step + colourSamples];
    } else if (l.Grey() && l.bits == 1) {
      std::memcpy(dst, src8, buf.Stride());
      // Here 0 means white in the file. Flipping the bits gives the buffer the black-is-zero
      // sense.
      if (l.photometric == PHOTOMETRIC_MINISWHITE)
        for (size_t i = 0; i < buf.Stride(); ++i) dst[i] = static_cast<uint8_t>(~dst[i]);
    } else if (l.Grey() || l.photometric == PHOTOMETRIC_PALETTE) {
      // False for indexed pages, whose values are palette positions and must pass unchanged.
      // Inverted grey turns 0 into 255, or into 0xFFFF at 16 bits.
      const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
      if (l.bits == 16) {
        auto* d16 = reinterpret_cast<uint16_t*>(dst);
        for (int x = 0; x < w; ++x) d16[x] = invert ? static_cast<uint16_t>(~src16[x * step]) : src16[x * step];
      } else {
        for (int x = 0; x < w; ++x) dst[x] = invert ? static_cast<uint8_t>(~src8[x * step]) : src8[x * step];
      }
    } else if (l.Cmyk()) {
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 4; ++c)
          cmyk[static_cast<size_t>(x) * 4 + c] =
              l.bits == 16 ? static_cast<uint8_t>(src16[x * step + c] >> 8) : src8[x * step + c];
      if (keepCmyk) std::memcpy(dst, cmyk.data(), cmyk.size());
      else CmykToRgbRow(cmyk.data(), dst, w);
    } else if (l.bits == 16 && bits == 24 && step == 3) {
      // With exactly three samples a pixel the row is one unbroken run, so it converts in a single
      // pass.
      HighBytes(src16, dst, static_cast<size_t>(w) * 3);
    } else if (l.bits == 16 && bits == 24) {
      // Extra samples sit between the pixels here, so each pixel is picked out by its step.
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) dst[x * 3 + c] = static_cast<uint8_t>(src16[x * step + c] >> 8);
    } else if (l.bits == 16) {
      auto* d16 = reinterpret_cast<uint16_t*>(dst);
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) d16[x * 3 + c] = src16[x * step + c];
    } else {
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) dst[x * 3 + c] = src8[x * step + c];
    }
    // Asks after every 64th row: in a 640-row page, row 63 reports 9 percent. A refusal ends the
    // read without a picture.
    if ((y & 63) == 63 && !job.Continue(y * 100 / h)) return false;
  }
  if (!alpha && l.photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // The three tables belong to libtiff. They hold 256 entries each, because the line reader
    // takes indexed pages at 8 bits only.
    if (!TIFFGetField(t.get(), TIFFTAG_COLORMAP, &r, &g, &b)) return platform::FailWith(ERROR_INVALID_DATA);
    std::vector<COLORREF> colours;
    for (int i = 0; i < 256; ++i)
      colours.push_back(RGB(static_cast<BYTE>(r[i] >> 8), static_cast<BYTE>(g[i] >> 8),
                            static_cast<BYTE>(b[i] >> 8)));
    // Made after the last step that can fail, so no later error path has a palette to free.
    result.hPalette = pal32Create(colours.data(), 256);
    if (!result.hPalette) return false;
  }
  result.dwImageType = alpha ? IMGTYPE_GREY8 : type;
  // CMYK is reported only when the four inks are really delivered, not for a converted picture or
  // an alpha read.
  result.nColourSpace = l.Cmyk() && keepCmyk && !alpha ? KF_COLOUR_CMYK : KF_COLOUR_RGB;
  *out = buf.Release();
  return true;
}

// A TIFF file being made in memory (libtiff seeks back while it writes).
struct MemoryFile {
  std::vector<uint8_t> bytes;
  // May lie past the end after a seek; a read there gives 0 bytes, and a write first fills the gap
  // with zeros.
  uint64_t pos = 0;
};
tmsize_t MemRead(thandle_t h, void* data, tmsize_t size) {
  auto* m = static_cast<MemoryFile*>(h);
  if (m->pos >= m->bytes.size()) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(size), m->bytes.size() - m->pos);
  std::memcpy(data, m->bytes.data() + m->pos, n);
  m->pos += n;
  return static_cast<tmsize_t>(n);
}
tmsize_t MemWrite(thandle_t h, void* data, tmsize_t size) {
  auto* m = static_cast<MemoryFile*>(h);
  const size_t end = m->pos + static_cast<size_t>(size);
  // Only ever grows: when libtiff seeks back to patch an offset, the bytes behind it must stay.
  if (end > m->bytes.size()) m->bytes.resize(end);
  std::memcpy(m->bytes.data() + m->pos, data, static_cast<size_t>(size));
  m->pos = end;
  return size;
}
// The offset is unsigned, so a step back arrives as a wrapped value and still adds up right: 100
// plus (2^64 - 8) is 92.
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemoryFile*>(h);
  if (whence == SEEK_CUR) m->pos += off;
  else if (whence == SEEK_END) m->pos = m->bytes.size() + off;
  else m->pos = off;
  return m->pos;
}
// Nothing is freed on closing, because Write still needs the bytes afterwards.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Answering 0 says that no mapping exists, so libtiff uses MemRead instead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// The buffer's bit count picks the sample layout; the image type only separates indexed from grey
// at 8 bits and admits nothing but grey at 16.
int Write(WriteJob& job) {
  uint16_t samples = 1, depth = 8, photometric = PHOTOMETRIC_MINISBLACK;
  bool alphaSample = false, palette = false;
  switch (job.bits) {
    case 1: depth = 1; break;
    case 8:
      palette = job.imageType == IMGTYPE_INDEX8 || job.imageType == IMGTYPE_INDEX4;
      if (palette) photometric = PHOTOMETRIC_PALETTE;
      break;
    case 16:
      if (job.imageType != IMGTYPE_GREY16) {
        platform::FailWith(ERROR_NOT_SUPPORTED);
        return KF_FAILED;
      }
      depth = 16;
      break;
    case 24: samples = 3; photometric = PHOTOMETRIC_RGB; break;
    case 32: samples = 4; photometric = PHOTOMETRIC_RGB; alphaSample = true; break;
    case 48: samples = 3; depth = 16; photometric = PHOTOMETRIC_RGB; break;
    case 64: samples = 4; depth = 16; photometric = PHOTOMETRIC_RGB; alphaSample = true; break;
    default: platform::FailWith(ERROR_NOT_SUPPORTED); return KF_FAILED;
  }
  BufferIn in;
  if (!in.Open(job.buffer)) return KF_FAILED;
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  // Declared before the handle so that it is destroyed after it: closing on an early return may
  // still write here.
  MemoryFile file;
  TiffPtr t(TIFFClientOpen("memory", "w", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                           MemMap, MemUnmap));
  if (!t) {
    platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
    return KF_FAILED;
  }
  TIFF* tif = t.get();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(in.Width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(in.Height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, depth);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (alphaSample) {
    // Unassociated alpha: the colour samples are stored as they are, not multiplied by it.
    const uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  // Differences between neighbouring samples pack well for continuous tones. Palette positions
  // have no such order, and 1-bit rows go to the fax coder.
  const bool predict = depth >= 8 && !palette;
  TIFFSetField(tif, TIFFTAG_COMPRESSION, depth == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
  // The predictor tag belongs to the LZW coder and is known to libtiff only once the compression
  // is set.
  if (predict) TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // The default strip size is worked out from the row size, so width, depth and samples must be
  // set before.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (job.xResolution > 0 && job.yResolution > 0) {
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // Resolutions come in ten-thousandths of a dot per inch: 3000000 is stored as 300.
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(job.xResolution / 10000.0));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(job.yResolution / 10000.0));
  }
  std::vector<uint16_t> map[3];
  if (palette) {
    std::vector<COLORREF> colours = PaletteColours(job.palette);
    // Without palette colours, each index stands for its own grey level.
    if (colours.empty()) colours = GreyRamp(256);
    // The colour map of an 8-bit page has 256 entries per channel; a shorter palette leaves the
    // rest black.
    for (auto& m : map) m.assign(256, 0);
    for (size_t i = 0; i < colours.size() && i < 256; ++i) {
      // Spreads 8 bits over the full 16-bit range: 255 * 257 is 65535, and 0x80 becomes 0x8080.
      // Read gets the old value back from the high byte.
      map[0][i] = static_cast<uint16_t>(GetRValue(colours[i]) * 257);
      map[1][i] = static_cast<uint16_t>(GetGValue(colours[i]) * 257);
      map[2][i] = static_cast<uint16_t>(GetBValue(colours[i]) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
  }
  std::vector<uint8_t> line(in.Stride());
  for (int y = 0; y < in.Height(); ++y) {
    std::memcpy(line.data(), in.Row(y), in.Stride());  // the encoder may change its input
    if (TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0) {
      platform::FailWith(ERROR_WRITE_FAULT);
      return KF_FAILED;
    }
    // Stopping here leaves the target path untouched, as everything so far is in memory.
    if ((y & 63) == 63 && !job.Continue(y * 100 / in.Height())) return KF_ABORTED;
  }
  if (!TIFFWriteDirectory(tif)) {
    platform::FailWith(ERROR_WRITE_FAULT);
    return KF_FAILED;
  }
  // Closing lets libtiff finish its output, so it must come before the bytes are taken.
  t.reset();
  return WriteWholeFile(job.path, file.bytes.data(), file.bytes.size(), job.flush);
}

}  // namespace

const Codec kTiffCodec{KF_FORMAT_TIF, "TIF", "TIF;TIFF", Probe, Describe, Read, Write};

}  // namespace k32file
