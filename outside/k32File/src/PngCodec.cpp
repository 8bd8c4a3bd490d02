// PNG through libpng: 1, 8 and 16 bits a channel, grey, colour and indexed
// pictures; an alpha channel is an extra channel read on its own.

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "BufferOut.h"
#include "Codec.h"
#include "FileSink.h"
#include "PaletteUtil.h"
#include "k32Base/k32Palette.h"
#include "platform/ByteOrder.h"
#include "platform/LastError.h"
#include "platform/RegularFile.h"

namespace k32file {
namespace {

// Describes, reads and writes PNG pictures through libpng, whose errors travel as C++ exceptions
// to the catch blocks in Describe, Read and Write. Describe and Read both open the file, take its
// size and let libpng pull bytes through PngStream, which checks chunk lengths on the way. Read
// then delivers either the picture or, on request, just its alpha channel as an 8-bit buffer.
// Write sends buffer rows through libpng into a FileSink, which is committed only once the whole
// picture has gone out.
struct PngError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// libpng requires that its error handler does not return. Throwing leaves the library at once and
// still runs the destructors of the reader, the file and the buffers.
[[noreturn]] void ThrowError(png_structp, png_const_charp text) { throw PngError(text); }
void IgnoreWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// The file as libpng reads it. libpng allocates a chunk's whole declared
// length before it reads the data (and only warns when the length passes its
// own limit), so a few bytes claiming a gigabyte of text would cost that much
// memory and time. Each chunk's length is checked against the bytes the file
// holds as its header goes by, before libpng sees it. Image data is streamed
// by libpng, not held whole: a cut file still describes itself.
class PngStream {
 public:
  PngStream(FILE* file, uint64_t size) : file_(file), size_(size) {}
  // A short read ends in ThrowError through png_error. Watch runs before the bytes are returned,
  // so a bad header stops the read before libpng can act on it.
  static void Read(png_structp p, png_bytep data, size_t count) {
    auto* self = static_cast<PngStream*>(png_get_io_ptr(p));
    if (std::fread(data, 1, count, self->file_) != count) png_error(p, "the file ends early");
    self->Watch(p, data, count);
  }

 private:
  // Follows the chunk layout by absolute offsets, however libpng splits its reads. After the
  // 8-byte signature at_ is 8 and the loop does not run; the next 8 bytes fill header_, and an
  // IHDR length of 13 moves nextChunk_ to 8 + 12 + 13 = 33.
  void Watch(png_structp p, const uint8_t* data, size_t count) {
    const uint64_t start = at_;
    at_ += count;
    while (nextChunk_ < at_) {
      // The bytes of the next chunk's header (length, type) among these.
      for (uint64_t i = std::max(nextChunk_, start); i < std::min(nextChunk_ + 8, at_); ++i)
        header_[i - nextChunk_] = data[i - start];
      // Only part of the header has arrived. It stays in header_, and as nextChunk_ has not moved,
      // the next call adds the rest.
      if (nextChunk_ + 8 > at_) return;
      const uint32_t length = platform::LoadBE32(header_);
      if (length > PNG_UINT_31_MAX) png_error(p, "a chunk length is out of range");
      // The 12 is the length, type and checksum fields, 4 bytes each. The sum is made in 64 bits,
      // so a large length cannot wrap round.
      const uint64_t end = nextChunk_ + 12 + length;
      if (end > size_ && std::memcmp(header_ + 4, "IDAT", 4) != 0)
        png_error(p, "a chunk runs past the end of the file");
      nextChunk_ = end;
    }
  }

  FILE* file_;
  uint64_t size_;
  uint64_t at_ = 0;         // bytes read so far
  uint64_t nextChunk_ = 8;  // where the next chunk starts, after the signature
  uint8_t header_[8] = {};
};

// Owns the two libpng structs, so they are released on a plain return and on a throw alike.
// Copying is off because two owners would destroy the same structs. A failed creation does not
// throw; Ok() tells, and Start checks it.
class PngReader {
 public:
  PngReader() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowError, IgnoreWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool Ok() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Asks the open descriptor and not the path, so the size belongs to the very file that is being
// read.
bool FileSize(FILE* f, uint64_t& size) {
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0) return platform::FailWithErrno(errno);
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

// The size test comes first because png_sig_cmp looks at 8 bytes; it returns 0 for a match.
bool Probe(std::span<const uint8_t> head, const char*) {
  return head.size() >= 8 && png_sig_cmp(head.data(), 0, 8) == 0;
}

// Reads up to the image data through the stream.
bool Start(PngReader& r, PngStream& stream) {
  if (!r.Ok()) return platform::FailWith(ERROR_NOT_ENOUGH_MEMORY);
  // libpng keeps this address, so the stream must outlive the reader. Both callers declare it
  // before the PngReader.
  png_set_read_fn(r.png(), &stream, PngStream::Read);
  // Sides above 1048576 become a libpng error. This has to be set before the header is read, and
  // it keeps the later casts to int and the progress sums in Read within range.
  png_set_user_limits(r.png(), 1u << 20, 1u << 20);
  // Stops ahead of the first image data, so Describe never decodes pixels.
  png_read_info(r.png(), r.info());
  return true;
}

bool Describe(IMAGEFILEINFO& info) {
  std::unique_ptr<FILE, FileCloser> f(platform::OpenRegularFileStream(info.szPath));
  if (!f) return platform::FailWithErrno(errno);
  uint64_t size = 0;
  if (!FileSize(f.get(), size)) return false;
  PngStream stream(f.get(), size);
  try {
    PngReader r;
    if (!Start(r, stream)) return false;
    const int type = png_get_color_type(r.png(), r.info());
    const int depth = png_get_bit_depth(r.png(), r.info());
    info.image.nWidth = static_cast<LONG>(png_get_image_width(r.png(), r.info()));
    info.image.nHeight = static_cast<LONG>(png_get_image_height(r.png(), r.info()));
    const bool grey = !(type & PNG_COLOR_MASK_COLOR);
    // The values match what Read delivers without KFREAD_ALPHA, not what the file stores: indexed
    // and grey pictures of 1, 2 or 4 bits are reported as 8 because Read widens them.
    if (type == PNG_COLOR_TYPE_PALETTE) {
      info.image.nBitsPerPixel = 8;
      info.image.nImageType = IMGTYPE_INDEX8;
      info.nColourSpace = KF_COLOUR_INDEXED;
    } else if (grey) {
      info.image.nBitsPerPixel = depth == 16 ? 16 : 8;
      info.image.nImageType = depth == 16 ? IMGTYPE_GREY16 : IMGTYPE_GREY8;
      info.nColourSpace = KF_COLOUR_GREY;
    } else {
      info.image.nBitsPerPixel = depth == 16 ? 48 : 24;
      info.image.nImageType = depth == 16 ? IMGTYPE_RGB48 : IMGTYPE_RGB24;
    }
    // A tRNS chunk counts as an extra channel too, since png_set_expand turns it into full alpha
    // when Read is asked for it.
    info.nExtraChannels = (type & PNG_COLOR_MASK_ALPHA) ||
                                  png_get_valid(r.png(), r.info(), PNG_INFO_tRNS)
                              ? 1
                              : 0;
    png_uint_32 xr = 0, yr = 0;
    int unit = 0;
    // With any other unit pHYs gives only the pixel's shape, so no resolution is taken from it.
    if (png_get_pHYs(r.png(), r.info(), &xr, &yr, &unit) && unit == PNG_RESOLUTION_METER) {
      info.image.nXResolution = ResolutionFromPerMetre(static_cast<long>(xr));
      info.image.nYResolution = ResolutionFromPerMetre(static_cast<long>(yr));
    }
  } catch (const PngError&) {
    return platform::FailWith(ERROR_INVALID_DATA);
  }
  return true;
}

// Runs in a fixed order: choose the transforms, let libpng work out the new row layout, allocate,
// read the rows, then make the palette. A PNG has a single frame, so just frame 0 is accepted.
bool Read(ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  if (job.frame != 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  std::unique_ptr<FILE, FileCloser> f(platform::OpenRegularFileStream(job.info->szPath));
  if (!f) return platform::FailWithErrno(errno);
  uint64_t size = 0;
  if (!FileSize(f.get(), size)) return false;
  PngStream stream(f.get(), size);
  try {
    PngReader r;
    if (!Start(r, stream)) return false;
    png_structp p = r.png();
    const int type = png_get_color_type(p, r.info());
    const int depth = png_get_bit_depth(p, r.info());
    const bool alpha = job.flags & KFREAD_ALPHA;
    int bits = 0;
    std::vector<COLORREF> colours;
    if (alpha) {
      // Everything to 8-bit RGBA; the fourth byte is kept.
      png_set_expand(p);
      png_set_strip_16(p);
      png_set_gray_to_rgb(p);
      // Adds 0xFF, fully opaque, only where the picture still has no alpha after expanding. The
      // loops below can therefore rely on a fourth byte in each pixel.
      png_set_add_alpha(p, 0xFF, PNG_FILLER_AFTER);
      bits = 32;
    } else if (type == PNG_COLOR_TYPE_PALETTE) {
      // Spreads packed indices to one a byte without scaling them, as they must still point into
      // the palette: a 4-bit pair 0x1F becomes 1 and 15.
      png_set_packing(p);
      png_colorp pal = nullptr;
      int count = 0;
      png_get_PLTE(p, r.info(), &pal, &count);
      for (int i = 0; i < count; ++i) colours.push_back(RGB(pal[i].red, pal[i].green, pal[i].blue));
      bits = 8;
    } else {
      png_set_strip_alpha(p);
      // Unlike indices, grey levels are scaled to the full range: 15 in 4 bits becomes 255.
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(p);
      if (depth == 16) png_set_swap(p);  // buffers hold native 16-bit words
      const bool grey = !(type & PNG_COLOR_MASK_COLOR);
      // Grey gives 8 or 16, colour 24 or 48; for example 3 * 16 = 48.
      bits = (grey ? 1 : 3) * (depth == 16 ? 16 : 8);
    }
    // Gives 7 passes for an interlaced file, otherwise 1. Like the transforms above, it must come
    // before png_read_update_info, which fixes the row layout.
    const int passes = png_set_interlace_handling(p);
    png_read_update_info(p, r.info());
    const int w = static_cast<int>(png_get_image_width(p, r.info()));
    const int h = static_cast<int>(png_get_image_height(p, r.info()));
    BufferOut buf;
    // An alpha read keeps one byte a pixel, though bits is 32 for the RGBA rows that libpng hands
    // over.
    if (!buf.Alloc(alpha ? 8 : bits, w, h)) return false;
    std::vector<uint8_t> rgba(alpha ? static_cast<size_t>(w) * 4 : 0);
    // Each pass fills in only some of the pixels, so a row has to keep its contents until the last
    // pass. The one-row rgba scratch cannot do that, whereas the plain read below can, because buf
    // holds all its rows throughout.
    if (alpha && passes > 1) {
      // Interlaced: gather the whole RGBA picture first.
      std::vector<uint8_t> all(static_cast<size_t>(w) * 4 * h);
      std::vector<png_bytep> rows(static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = all.data() + static_cast<size_t>(y) * w * 4;
      png_read_image(p, rows.data());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) buf.Row(y)[x] = rows[static_cast<size_t>(y)][x * 4 + 3];
    } else {
      for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
          if (alpha) {
            png_read_row(p, rgba.data(), nullptr);
            for (int x = 0; x < w; ++x) buf.Row(y)[x] = rgba[static_cast<size_t>(x) * 4 + 3];
          } else {
            png_read_row(p, buf.Row(y), nullptr);
          }
          // Asks every 64 rows, counting over all passes: with 128 rows and 7 passes, row 63 of
          // pass 3 gives (384 + 63) * 100 / 896 = 49.
          if ((y & 63) == 63 && !job.Continue((pass * h + y) * 100 / (passes * h))) return false;
        }
    }
    // Reads on to the end chunk, so a file cut off after its pixels still fails as invalid data.
    png_read_end(p, nullptr);
    if (!colours.empty()) {
      result.hPalette = pal32Create(colours.data(), static_cast<int>(colours.size()));
      if (!result.hPalette) return false;
    }
    // Alpha is tested first: its bits value of 32 would otherwise fall through to RGB24, although
    // the buffer has 8.
    if (alpha) result.dwImageType = IMGTYPE_GREY8;
    else if (type == PNG_COLOR_TYPE_PALETTE) result.dwImageType = IMGTYPE_INDEX8;
    else if (bits == 8) result.dwImageType = IMGTYPE_GREY8;
    else if (bits == 16) result.dwImageType = IMGTYPE_GREY16;
    else if (bits == 48) result.dwImageType = IMGTYPE_RGB48;
    else result.dwImageType = IMGTYPE_RGB24;
    result.nColourSpace = colours.empty() ? (bits == 8 || bits == 16 ? KF_COLOUR_GREY : KF_COLOUR_RGB)
                                          : KF_COLOUR_INDEXED;
    *out = buf.Release();
    return true;
  } catch (const PngError&) {
    if (result.hPalette) pal32Delete(result.hPalette);
    // Cleared because kfFileReadBuffer also deletes a palette left in the result of a failed read.
    result.hPalette = nullptr;
    return platform::FailWith(ERROR_INVALID_DATA);
  }
}

// The callback returns nothing, so a failed write is reported by png_error, which unwinds into the
// catch in Write.
void WriteData(png_structp p, png_bytep data, png_size_t size) {
  auto* sink = static_cast<FileSink*>(png_get_io_ptr(p));
  if (!sink->Write(data, size)) png_error(p, "write failed");
}
// Has to be given although it does nothing: with a null flush function libpng falls back to its
// own, which treats the io pointer as a FILE.
void FlushData(png_structp) {}

// Maps the buffer's bits and image type to a PNG colour type, then writes header, palette,
// resolution and rows in the order libpng needs. Returns a KF_ code, with the last error set here
// for a libpng failure or an unsupported 16-bit type.
int Write(WriteJob& job) {
  int colourType = 0, depth = 8;
  bool swap = false, indexed = false;
  switch (job.bits) {
    case 1: colourType = PNG_COLOR_TYPE_PALETTE; depth = 1; indexed = true; break;
    case 8:
      indexed = job.imageType == IMGTYPE_INDEX8 || job.imageType == IMGTYPE_INDEX4;
      colourType = indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY;
      break;
    case 16:
      // Sixteen bits are taken only as grey. For another type swap stays false, and the test after
      // the switch uses that to refuse it.
      if (job.imageType != IMGTYPE_GREY16) break;
      colourType = PNG_COLOR_TYPE_GRAY; depth = 16; swap = true; break;
    case 24: colourType = PNG_COLOR_TYPE_RGB; break;
    case 32: colourType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case 48: colourType = PNG_COLOR_TYPE_RGB; depth = 16; swap = true; break;
    case 64: colourType = PNG_COLOR_TYPE_RGB_ALPHA; depth = 16; swap = true; break;
    default: break;
  }
  if (job.bits == 16 && !swap) {
    platform::FailWith(ERROR_NOT_SUPPORTED);
    return KF_FAILED;
  }
  std::vector<COLORREF> colours = PaletteColours(job.palette);
  // Without a palette, indices are read as grey levels; for 1 bit that makes 0 black and 1 white.
  if (indexed && colours.empty()) colours = GreyRamp(job.bits == 1 ? 2 : 256);
  // A PNG palette may not hold more colours than the bit depth can address, so a 256-colour
  // palette is cut to 2 for a 1-bit picture.
  if (colours.size() > (job.bits == 1 ? 2u : 256u)) colours.resize(job.bits == 1 ? 2 : 256);
  BufferIn in;
  // Comes before the sink, so a buffer that cannot be opened is refused before the target is
  // touched.
  if (!in.Open(job.buffer)) return KF_FAILED;
  FileSink sink;
  if (!sink.Open(job.path, job.flush)) return KF_WRITE_FAILED;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ThrowError, IgnoreWarning);
  png_infop info = p ? png_create_info_struct(p) : nullptr;
  int rc = KF_OK;
  try {
    // Covers both failed creations, since info is also null when p is.
    if (!info) throw PngError("out of memory");
    png_set_write_fn(p, &sink, WriteData, FlushData);
    png_set_IHDR(p, info, static_cast<png_uint_32>(in.Width()), static_cast<png_uint_32>(in.Height()),
                 depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (indexed) {
      std::vector<png_color> pal;
      for (COLORREF c : colours) pal.push_back(png_color{GetRValue(c), GetGValue(c), GetBValue(c)});
      // libpng copies the colours, so pal may go out of scope before the header is written.
      png_set_PLTE(p, info, pal.data(), static_cast<int>(pal.size()));
    }
    if (job.xResolution > 0 && job.yResolution > 0)
      png_set_pHYs(p, info, static_cast<png_uint_32>(ResolutionToPerMetre(job.xResolution)),
                   static_cast<png_uint_32>(ResolutionToPerMetre(job.yResolution)),
                   PNG_RESOLUTION_METER);
    png_write_info(p, info);
    // PNG stores 16-bit samples high byte first, while the buffer holds native words. On writing,
    // libpng wants such transforms set after png_write_info.
    if (swap) png_set_swap(p);
    for (int y = 0; y < in.Height(); ++y) {
      png_write_row(p, in.Row(y));
      if ((y & 63) == 63 && !job.Continue(y * 100 / in.Height())) {
        rc = KF_ABORTED;
        break;
      }
    }
    // Skipped after an abort, because libpng raises an error when the image data is ended with
    // rows missing.
    if (rc == KF_OK) png_write_end(p, info);
  } catch (const PngError&) {
    platform::FailWith(ERROR_WRITE_FAULT);
    rc = KF_WRITE_FAILED;
  }
  // Stands after the try block so that success, abort and error all pass through it. Only a
  // complete file is then committed.
  png_destroy_write_struct(&p, &info);
  return rc == KF_OK ? sink.Commit() : rc;
}

}  // namespace

// The Write entry is what lets WriteWithOptions accept this format; kRawCodec has nullptr there
// and is refused.
const Codec kPngCodec{KF_FORMAT_PNG, "PNG", "PNG", Probe, Describe, Read, Write};

}  // namespace k32file
