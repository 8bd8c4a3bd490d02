// The format-module face: testing a file, describing and reading its first
// image into a buffer, and writing a buffer with its palette as a GIF file.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "GifError.h"
#include "GifInput.h"
#include "GifOutput.h"
#include "GifReader.h"
#include "GifWriter.h"
#include "KSSGifsa/KSSGifsa.h"
#include "platform/ThreadPriority.h"

namespace gif {
namespace {

constexpr LONG kScreenDpi = 96;

// A path of a flat interface: zero-terminated within MAX_PATH bytes.
bool ValidPath(const char* path) { return path && *path && strnlen(path, MAX_PATH) < MAX_PATH; }

// A bad path and a file that will not open both give null, so callers need one check.
std::unique_ptr<FileInput> OpenGif(const char* path) {
  return ValidPath(path) ? FileInput::Open(path) : nullptr;
}

// Converts to COLORREF entries first, because pal32Create takes them as one array. The caller has
// to check for a null handle.
HPALETTE MakePalette(const std::vector<Rgb>& colours) {
  std::vector<COLORREF> entries(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) entries[i] = RGB(colours[i].r, colours[i].g, colours[i].b);
  return pal32Create(entries.data(), static_cast<int>(entries.size()));
}

// The file-data record of a header, with its palette; null after recording
// the error.
IMAGEFILEINFO* MakeFileInfo(const GifHeader& h) {
  // Cleared memory, so that fields not set below are zero.
  auto* info = static_cast<IMAGEFILEINFO*>(std::calloc(1, sizeof(IMAGEFILEINFO)));
  if (!info) {
    Fail(GIFERR_NO_MEMORY, kGroupHeader, 6);
    return nullptr;
  }
  // Made before the fields are filled, so a failure has nothing but the record itself to undo.
  info->hPalette = MakePalette(h.palette);
  if (!info->hPalette) {
    std::free(info);
    Fail(GIFERR_PALETTE, kGroupHeader, 13);
    return nullptr;
  }
  info->bSupported = 1;
  info->nOne = 1;
  info->nRowOrder = h.interlaced ? 2 : 0;
  info->nBitsPerPixel = h.bitsPerPixel;
  info->nWidth = h.width;
  info->nHeight = h.height;
  // The fields hold dots per inch times 10000, here 960000.
  info->nXResolution = kScreenDpi * 10000;
  info->nYResolution = kScreenDpi * 10000;
  info->nImageType = h.imageType;
  info->nConst684 = 28;
  info->nConst692 = -1;
  // The first element is a flag; the colour follows in elements 1 to 3.
  if (h.hasTransparentColour) {
    info->transparentColour[0] = 1;
    info->transparentColour[1] = h.transparentColour.r;
    info->transparentColour[2] = h.transparentColour.g;
    info->transparentColour[3] = h.transparentColour.b;
  }
  info->gif.dwTablePos = static_cast<DWORD>(h.tablePos);
  info->gif.dwDataPos = static_cast<DWORD>(h.dataPos);
  info->gif.wTableEntries = static_cast<WORD>(h.tableEntries);
  info->gif.wTableBits = static_cast<WORD>(h.tableBits);
  info->gif.bGrey = h.grey;
  info->gif.bInverted = h.inverted;
  info->gif.bTwoColour = h.twoColour;
  info->gif.nTransparent = h.transparent;
  // Points into this same record, so a bytewise copy would still refer to the original, and
  // freeing info ends the pointer too.
  info->gif.pTransparentColour = info->transparentColour;
  return info;
}

// What the header reader reports through the parameter block.
void FillParam(const GifHeader& h, FORMATIOPARAM& param) {
  std::memset(param.szComment, 0, sizeof param.szComment);
  // At most one byte less than the field is copied, so the memset above leaves a closing zero.
  std::memcpy(param.szComment, h.comment.data(),
              std::min(h.comment.size(), sizeof param.szComment - 1));
  param.bTransparent = h.transparent >= 0 ? 1 : 0;
  // Without a transparent colour nTransparent keeps its former value; bTransparent tells whether
  // it counts.
  if (h.transparent >= 0) param.nTransparent = h.transparent;
  param.bInterlace = h.interlaced ? 1 : 0;
}

// Hands decoded rows to a buffer, one full row from column 0 at a time. It borrows the handle and
// does not free it.
class BufferTarget final : public RowTarget {
 public:
  BufferTarget(HBUF32 buffer, int width) : buffer_(buffer), width_(width) {}
  bool MergeRow(int y, const uint8_t* row) override {
    return buf32MergeMem(buffer_, 0, y, row, width_, 1) != 0;
  }

 private:
  HBUF32 buffer_;
  int width_;
};

// Offers a buffer to the writer row by row. The size and depth come from the copy of BUFINFO taken
// at the start, not from a new query; the handle is borrowed.
class BufferSource final : public RowSource {
 public:
  explicit BufferSource(HBUF32 buffer, const BUFINFO& info) : buffer_(buffer), info_(info) {}
  int Width() const override { return info_.width; }
  int Height() const override { return info_.height; }
  int BitsPerPixel() const override { return static_cast<int>(info_.bitsPerPixel); }
  bool GetRow(int y, uint8_t* row) override {
    return buf32GetMem(buffer_, 0, y, info_.width, 1, row) != 0;
  }

 private:
  HBUF32 buffer_;
  BUFINFO info_;
};

// Decodes the first image into a buffer of matching bits per pixel. A buffer
// of another depth would take rows of another length: refused.
int ReadIntoBuffer(GifInput& in, const GifHeader& h, HBUF32 buffer, GIFROWPROC cb) {
  // The depth is taken from the buffer itself, since a caller of GifAction supplies its own.
  BUFINFO info{};
  if (!buf32GetInfo(buffer, &info)) return Fail(GIFERR_MISSING_ARGUMENT, kGroupImage, 17);
  if (static_cast<int>(info.bitsPerPixel) != h.bitsPerPixel)
    return Fail(GIFERR_DEPTH, kGroupImage, 18);
  BufferTarget target(buffer, h.width);
  return ReadGifImage(in, h, target, cb);
}

// Serves both measuring and writing. The same encoding runs into a CountingOutput or an
// AtomicOutput, so measuring costs a full encoding and calls cb as well.
INT_PTR Write(GifOutput& out, HBUF32 buffer, HPALETTE palette, const FORMATIOPARAM& param,
              GIFROWPROC cb) {
  BUFINFO info{};
  if (!buf32GetInfo(buffer, &info)) return Fail(GIFERR_MISSING_ARGUMENT, kGroupWriter, 4);
  // The first call, without an array, asks for the number of entries; the second fetches them.
  const int count = pal32GetEntries(palette, 0, 0, nullptr);
  if (count <= 0) return Fail(GIFERR_MISSING_ARGUMENT, kGroupWriter, 4);
  std::vector<COLORREF> entries(static_cast<size_t>(count));
  pal32GetEntries(palette, 0, count, entries.data());
  std::vector<Rgb> colours(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    colours[i] = Rgb{GetRValue(entries[i]), GetGValue(entries[i]), GetBValue(entries[i])};

  GifWriteOptions options;
  // The bounded length also copes with a comment that fills its field without a closing zero.
  options.comment = std::string_view(param.szComment, strnlen(param.szComment, sizeof param.szComment));
  options.transparent = param.nTransparent;
  options.interlace = param.bInterlace != 0;
  BufferSource source(buffer, info);
  return static_cast<INT_PTR>(WriteGif(out, source, colours, options, cb));
}

}  // namespace
}  // namespace gif

using namespace gif;

extern "C" {

// Looks at the signature alone: the three version bytes are not compared. The file must hold the
// full 13 bytes of the screen descriptor, although three are tested.
int GifCheckHeader(const char* path) {
  auto in = OpenGif(path);
  if (!in) return Fail(GIFERR_OPEN, kGroupEntry, 0);
  uint8_t head[13];
  if (in->Read(head, 13) != 13) return Fail(GIFERR_READ, kGroupEntry, 1);
  if (head[0] != 'G' || head[1] != 'I' || head[2] != 'F') return Fail(GIFERR_NOT_GIF, kGroupEntry, 2);
  return 1;
}

// The three results are optional and stay untouched on failure.
int GifGetInfo(const char* path, DWORD* width, DWORD* height, DWORD* bitsPerPixel) {
  auto in = OpenGif(path);
  if (!in) return Fail(GIFERR_OPEN, kGroupEntry, 0);
  GifHeader h;
  // ReadGifHeader has recorded the error already, so a plain 0 is enough.
  if (!ReadGifHeader(*in, h)) return 0;
  if (width) *width = static_cast<DWORD>(h.width);
  if (height) *height = static_cast<DWORD>(h.height);
  if (bitsPerPixel) *bitsPerPixel = static_cast<DWORD>(h.bitsPerPixel);
  return 1;
}

// Decodes into a buffer of its own and passes it on at the very end. With a null buffer the image
// is still decoded, then thrown away, so the result tells whether it can be read.
int GifReadFile(const char* path, HBUF32* buffer, HPALETTE* palette, DWORD* imageType,
                GIFROWPROC cb) {
  auto in = OpenGif(path);
  if (!in) return Fail(GIFERR_OPEN, kGroupEntry, 0);
  GifHeader h;
  if (!ReadGifHeader(*in, h)) return 0;
  HBUF32 buf = nullptr;
  if (!buf32Alloc(&buf, h.bitsPerPixel, h.width, h.height, 0, nullptr))
    return Fail(GIFERR_NO_MEMORY, kGroupEntry, 1);
  const int result = ReadIntoBuffer(*in, h, buf, cb);
  HPALETTE pal = nullptr;
  if (result > 0) {
    // Made before any result is stored, so a palette failure leaves the caller's variables
    // unchanged and frees the pixels.
    if (palette) pal = MakePalette(h.palette);
    if (palette && !pal) {
      buf32Free(buf);
      return Fail(GIFERR_PALETTE, kGroupHeader, 13);
    }
    if (palette) *palette = pal;
    if (imageType) *imageType = static_cast<DWORD>(h.imageType);
    if (buffer) {
      *buffer = buf;
      // Ownership has passed to the caller; clearing buf keeps the line below from freeing it.
      buf = nullptr;
    }
  }
  if (buf) buf32Free(buf);
  return result;
}

// a is the source for the size and write operations and the target for reading. The checks rely on
// the order of the op values, in which size and write come before the two that read.
INT_PTR GifAction(int op, HBUF32 a, HPALETTE b, FORMATIOPARAM* param, GIFROWPROC cb) {
  if (op < GIFACTION_SIZE || op > GIFACTION_READ) return 0;
  platform::ScopedThreadPriority priority(platform::ScopedThreadPriority::kAboveNormal);
  if (!param) return op <= GIFACTION_WRITE ? Fail(GIFERR_MISSING_ARGUMENT, kGroupWriter, 4) : 0;
  switch (op) {
    case GIFACTION_SIZE: {
      if (!a || !b) return Fail(GIFERR_MISSING_ARGUMENT, kGroupWriter, 4);
      CountingOutput out;
      return Write(out, a, b, *param, cb);
    }
    case GIFACTION_WRITE: {
      if (!a || !b) return Fail(GIFERR_MISSING_ARGUMENT, kGroupWriter, 4);
      if (!ValidPath(param->szPath)) return Fail(GIFERR_WRITE, kGroupWriter, 9);
      // The new file replaces the old one only once it is whole.
      AtomicOutput out;
      if (!out.Open(param->szPath)) return 0;
      const INT_PTR written = Write(out, a, b, *param, cb);
      // Returning without Commit keeps the old file.
      if (written <= 0) return 0;
      if (!out.Commit()) return Fail(GIFERR_WRITE, kGroupWriter, 30);
      return written;
    }
    // Describing and reading share the header work, and both leave a file-data record in param.
    default: {
      auto in = OpenGif(param->szPath);
      if (!in) return 0;
      GifHeader h;
      if (!ReadGifHeader(*in, h)) return 0;
      IMAGEFILEINFO* info = MakeFileInfo(h);
      if (!info) return 0;
      FillParam(h, *param);
      // From here on the record is the caller's, even if reading the pixels fails below.
      param->hFileInfo = info;
      // The size of the file serves as the success value.
      if (op == GIFACTION_INFO) return static_cast<INT_PTR>(in->Size());
      if (!a) return Fail(GIFERR_MISSING_ARGUMENT, kGroupImage, 17);
      return ReadIntoBuffer(*in, h, a, cb);
    }
  }
}

}  // extern "C"
