// JPEG through libjpeg-turbo. Reduced reads let the decoder scale by n/8
// inside the inverse DCT, so a thumbnail never decodes the full picture.

#include "JpegCodec.h"

#include <jpeglib.h>
#include <jerror.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "BufferOut.h"
#include "ExifThumbnail.h"
#include "FileSink.h"
#include "JpegArrayMemory.h"
#include "JpegQuality.h"
#include "JpegScanFilter.h"
#include "k32Base/k32Image.h"
#include "platform/LastError.h"
#include "platform/RegularFile.h"

namespace k32file {
namespace {

struct JpegError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A picture whose whole-picture arrays would pass kMostPictureBytes.
struct JpegTooLarge : JpegError {
  using JpegError::JpegError;
};

// libjpeg reports fatal errors through error_exit, which must not return.
[[noreturn]] void ThrowError(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) throw JpegTooLarge(text);
  throw JpegError(text);
}

// The last error of a read that libjpeg ended.
BOOL FailedRead(const JpegError& e) {
  return platform::FailWith(dynamic_cast<const JpegTooLarge*>(&e) ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_DATA);
}
void SilentMessage(j_common_ptr) {}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A libjpeg source reading a file in large pieces. libjpeg-turbo decodes the
// entropy-coded data on its fast path only while a few kilobytes for the
// next MCU are buffered, which its own 4 KB file source seldom has; and a
// system call per 4 KB costs more than decoding them at 1/8 on some
// machines.
class FileSource {
 public:
  static constexpr size_t kPieceBytes = 64 * 1024;

  explicit FileSource(FILE* file) : file_(file) {
    mgr_.owner = this;
    mgr_.pub.init_source = [](j_decompress_ptr) {};
    mgr_.pub.fill_input_buffer = Fill;
    mgr_.pub.skip_input_data = Skip;
    mgr_.pub.resync_to_restart = jpeg_resync_to_restart;
    mgr_.pub.term_source = [](j_decompress_ptr) {};
  }
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  // The source of `d` from now on; this object must outlive the reading.
  void Attach(j_decompress_ptr d) { d->src = &mgr_.pub; }

 private:
  struct Manager {
    jpeg_source_mgr pub;  // first: d->src leads back here
    FileSource* owner;
  };
  static FileSource& Of(j_decompress_ptr d) { return *reinterpret_cast<Manager*>(d->src)->owner; }

  static boolean Fill(j_decompress_ptr d) {
    static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
    FileSource& self = Of(d);
    const size_t got = std::fread(self.buffer_.data(), 1, self.buffer_.size(), self.file_);
    if (got == 0) {
      // An empty file is an error; a cut one ends as if its end marker came.
      if (self.startOfFile_) ERREXIT(d, JERR_INPUT_EMPTY);
      WARNMS(d, JWRN_JPEG_EOF);
      d->src->next_input_byte = kEndOfImage;
      d->src->bytes_in_buffer = 2;
      return TRUE;
    }
    self.startOfFile_ = false;
    d->src->next_input_byte = self.buffer_.data();
    d->src->bytes_in_buffer = got;
    return TRUE;
  }

  static void Skip(j_decompress_ptr d, long count) {
    if (count <= 0) return;
    auto bytes = static_cast<size_t>(count);
    while (bytes > d->src->bytes_in_buffer) {
      bytes -= d->src->bytes_in_buffer;
      Fill(d);
    }
    d->src->next_input_byte += bytes;
    d->src->bytes_in_buffer -= bytes;
  }

  Manager mgr_{};
  FILE* file_;
  bool startOfFile_ = true;
  std::vector<JOCTET> buffer_ = std::vector<JOCTET>(kPieceBytes);
};

// A libjpeg compressor or decompressor whose fatal errors throw.
template <typename Info>
class JpegObject {
 public:
  JpegObject() {
    info_.err = jpeg_std_error(&err_);
    err_.error_exit = ThrowError;
    err_.output_message = SilentMessage;
    if constexpr (std::is_same_v<Info, jpeg_compress_struct>) jpeg_create_compress(&info_);
    else jpeg_create_decompress(&info_);
    arrays_.Attach(reinterpret_cast<j_common_ptr>(&info_));
  }
  ~JpegObject() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&info_)); }
  JpegObject(const JpegObject&) = delete;
  JpegObject& operator=(const JpegObject&) = delete;
  Info* operator->() { return &info_; }
  Info* get() { return &info_; }

 private:
  JpegArrayMemory arrays_;  // outlives info_'s destruction in ~JpegObject
  Info info_{};
  jpeg_error_mgr err_{};
};
using Decompressor = JpegObject<jpeg_decompress_struct>;
using Compressor = JpegObject<jpeg_compress_struct>;

bool IsCmyk(J_COLOR_SPACE s) { return s == JCS_CMYK || s == JCS_YCCK; }

// Reads the header and sets the output: colour space, and the scale of a
// reduced read. Throws JpegError.
void ReadHeader(Decompressor& d, const ReadJob& job) {
  // The arrays of a progressive picture are as large as the whole picture
  // even when it is read reduced.
  d->mem->max_memory_to_use = static_cast<long>(kMostPictureBytes);
  jpeg_read_header(d.get(), TRUE);
  const bool cmyk = IsCmyk(d->jpeg_color_space);
  const bool grey = d->jpeg_color_space == JCS_GRAYSCALE;
  if (cmyk) d->out_color_space = JCS_CMYK;
  else if (grey) d->out_color_space = JCS_GRAYSCALE;
  else d->out_color_space = JCS_RGB;
  if (job.Reduced()) {
    d->scale_num = static_cast<unsigned>(
        EighthsForBox(static_cast<int>(d->image_width), static_cast<int>(d->image_height),
                      job.boxWidth, job.boxHeight));
    d->scale_denom = 8;
  }
}

// Decodes a picture whose header was read into a new buffer. Throws
// JpegError.
bool DecodeRows(Decompressor& d, ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  const bool cmyk = IsCmyk(d->jpeg_color_space);
  const bool grey = d->jpeg_color_space == JCS_GRAYSCALE;
  jpeg_start_decompress(d.get());
  const int w = static_cast<int>(d->output_width), h = static_cast<int>(d->output_height);
  const bool keepCmyk = cmyk && (job.flags & KFREAD_KEEP_CMYK);
  BufferOut buf;
  // Every row is decoded into place (a cut file ends in grey rows), or the
  // buffer is freed.
  if (!buf.Alloc(grey ? 8 : (keepCmyk ? 32 : 24), w, h, true)) return false;
  // Adobe writers store CMYK inverted (255 = no ink).
  const bool inverted = cmyk && d->saw_Adobe_marker;
  std::vector<uint8_t> cmykRow(cmyk ? static_cast<size_t>(w) * 4 : 0);
  // Plain rows are decoded straight into the buffer, as many as the decoder
  // gives at a time (up to the next 64-row progress report).
  constexpr int kRowsAtOnce = 16;
  JSAMPROW rows[kRowsAtOnce];
  while (d->output_scanline < d->output_height) {
    const int y = static_cast<int>(d->output_scanline);
    int got = 1;
    if (cmyk) {
      JSAMPROW row = cmykRow.data();
      jpeg_read_scanlines(d.get(), &row, 1);
      if (inverted)
        for (auto& b : cmykRow) b = static_cast<uint8_t>(255 - b);
      if (keepCmyk) std::copy(cmykRow.begin(), cmykRow.end(), buf.Row(y));
      else CmykToRgbRow(cmykRow.data(), buf.Row(y), w);
    } else {
      const int want = std::min({kRowsAtOnce, h - y, 64 - (y & 63)});
      for (int i = 0; i < want; ++i) rows[i] = buf.Row(y + i);
      got = static_cast<int>(jpeg_read_scanlines(d.get(), rows, static_cast<JDIMENSION>(want)));
      if (got <= 0) break;  // only a suspending source stops short; finishing then fails
    }
    const int last = y + got - 1;
    if ((last & 63) == 63 && !job.Continue(last * 100 / h)) {
      jpeg_abort_decompress(d.get());
      return false;
    }
  }
  jpeg_finish_decompress(d.get());
  result.dwImageType = grey ? IMGTYPE_GREY8 : (keepCmyk ? IMGTYPE_RGBA32 : IMGTYPE_RGB24);
  result.nColourSpace = keepCmyk ? KF_COLOUR_CMYK : (grey ? KF_COLOUR_GREY : KF_COLOUR_RGB);
  *out = buf.Release();
  return true;
}

bool Decode(Decompressor& d, ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  ReadHeader(d, job);
  return DecodeRows(d, job, out, result);
}

// A reduced read of a progressive picture whose header `d` has read: the
// components whose reduced blocks are one pixel need only their DC
// coefficients, so the scans that carry only their AC coefficients (most of
// the file) need not be decoded. Such a read takes the file whole, drops
// those scans (DropAcOnlyScans) and decodes the rest, giving the same
// pixels. Files larger than this are read as any other: their bytes and the
// whole-picture arrays of several makers at once would take too much
// memory, and pictures that large are rare.
constexpr long kMostFilteredBytes = long{16} << 20;

// The components whose reduced blocks are one pixel, when `d` (its header
// read and its scale set) is a progressive Huffman-coded picture.
JpegComponentSet DcOnlyComponents(Decompressor& d) {
  JpegComponentSet set;
  if (!d->progressive_mode || d->arith_code || d->data_precision != 8) return set;
  jpeg_calc_output_dimensions(d.get());
  for (int i = 0; i < d->num_components; ++i) {
    const jpeg_component_info& c = d->comp_info[i];
    if (c.DCT_scaled_size == 1 && c.component_id >= 0 && c.component_id < 256)
      set.set(static_cast<size_t>(c.component_id));
  }
  return set;
}

// Decodes the file `f` without its AC scans of the components in `dcOnly`;
// nothing when the file does not lend itself (too large, or not a stream
// the walk takes whole), and then the file is where it was. The file's
// bytes are read into a buffer that each thread keeps between pictures, so
// that a run of pictures does not fault fresh memory in for each. Throws
// JpegError.
std::optional<bool> DecodeWithoutAcScans(FILE* f, const JpegComponentSet& dcOnly, ReadJob& job,
                                         HBUF32* out, KFREADRESULT& result) {
  thread_local std::vector<uint8_t> bytes;
  const long at = std::ftell(f);
  struct stat st{};
  if (at < 0 || ::fstat(::fileno(f), &st) != 0 || st.st_size <= 0 || st.st_size > kMostFilteredBytes)
    return std::nullopt;
  bytes.resize(static_cast<size_t>(st.st_size));
  const bool whole = std::fseek(f, 0, SEEK_SET) == 0 &&
                     std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const size_t kept = whole ? DropAcOnlyScans(bytes, dcOnly) : 0;
  if (kept == 0) {
    if (std::fseek(f, at, SEEK_SET) != 0) throw JpegError("the file cannot be read again");
    return std::nullopt;
  }
  Decompressor d;
  jpeg_mem_src(d.get(), bytes.data(), static_cast<unsigned long>(kept));
  ReadHeader(d, job);
  // The decoder would smooth the blocks of the dropped coefficients, which
  // changes nothing that a one-pixel block reads and only costs time.
  d->do_block_smoothing = FALSE;
  return DecodeRows(d, job, out, result);
}

bool Probe(std::span<const uint8_t> head, const char*) {
  return head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool Describe(IMAGEFILEINFO& info) {
  FilePtr f(platform::OpenRegularFileStream(info.szPath));
  if (!f) return platform::FailWithErrno(errno);
  try {
    FileSource source(f.get());
    Decompressor d;
    source.Attach(d.get());
    jpeg_save_markers(d.get(), JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(d.get(), TRUE);
    const bool cmyk = IsCmyk(d->jpeg_color_space);
    const bool grey = d->jpeg_color_space == JCS_GRAYSCALE;
    info.image.nWidth = static_cast<LONG>(d->image_width);
    info.image.nHeight = static_cast<LONG>(d->image_height);
    info.image.nBitsPerPixel = grey ? 8 : (cmyk ? 32 : 24);
    info.image.nImageType = grey ? IMGTYPE_GREY8 : (cmyk ? IMGTYPE_RGBA32 : IMGTYPE_RGB24);
    info.nColourSpace = grey ? KF_COLOUR_GREY : (cmyk ? KF_COLOUR_CMYK : KF_COLOUR_RGB);
    if (d->saw_JFIF_marker && d->X_density && d->Y_density) {
      const double unit = d->density_unit == 1 ? 1.0 : (d->density_unit == 2 ? 2.54 : 0.0);
      info.image.nXResolution = ResolutionFromDpi(d->X_density * unit);
      info.image.nYResolution = ResolutionFromDpi(d->Y_density * unit);
    }
    // A camera's thumbnail in the EXIF segment.
    for (jpeg_saved_marker_ptr m = d->marker_list; m; m = m->next) {
      LONG w = 0, h = 0, components = 0;
      if (m->marker != JPEG_APP0 + 1 || !ExifThumbnailSize({m->data, m->data_length}, &w, &h, &components)) continue;
      info.bThumbnail = 1;
      info.thumbnail.nWidth = w;
      info.thumbnail.nHeight = h;
      info.thumbnail.nBitsPerPixel = components == 1 ? 8 : 24;
      info.thumbnail.nImageType = components == 1 ? IMGTYPE_GREY8 : IMGTYPE_RGB24;
      break;
    }
  } catch (const JpegError&) {
    return platform::FailWith(ERROR_INVALID_DATA);
  }
  return true;
}

bool Read(ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  if (job.frame != 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  if (job.flags & KFREAD_ALPHA) return platform::FailWith(ERROR_NOT_SUPPORTED);
  FilePtr f(platform::OpenRegularFileStream(job.info->szPath));
  if (!f) return platform::FailWithErrno(errno);
  try {
    FileSource source(f.get());
    Decompressor d;
    source.Attach(d.get());
    ReadHeader(d, job);
    if (job.Reduced()) {
      const JpegComponentSet dcOnly = DcOnlyComponents(d);
      if (dcOnly.any()) {
        // The shorter stream decodes as the file does; should it fail all
        // the same, the file is read as it always was.
        try {
          if (const auto done = DecodeWithoutAcScans(f.get(), dcOnly, job, out, result)) return *done;
        } catch (const JpegError&) {
          if (std::fseek(f.get(), 0, SEEK_SET) != 0) throw;
          FileSource again(f.get());
          Decompressor whole;
          again.Attach(whole.get());
          return Decode(whole, job, out, result);
        }
      }
    }
    return DecodeRows(d, job, out, result);
  } catch (const JpegError& e) {
    return FailedRead(e);
  }
}

// Destination that streams the compressed bytes into the file sink.
struct SinkDestination {
  jpeg_destination_mgr mgr{};
  FileSink* sink = nullptr;
  bool failed = false;
  std::vector<JOCTET> block = std::vector<JOCTET>(65536);
};

void InitDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<SinkDestination*>(c->dest);
  d->mgr.next_output_byte = d->block.data();
  d->mgr.free_in_buffer = d->block.size();
}
boolean EmptyBuffer(j_compress_ptr c) {
  auto* d = reinterpret_cast<SinkDestination*>(c->dest);
  if (!d->sink->Write(d->block.data(), d->block.size())) d->failed = true;
  InitDestination(c);
  return TRUE;
}
void TermDestination(j_compress_ptr c) {
  auto* d = reinterpret_cast<SinkDestination*>(c->dest);
  const size_t used = d->block.size() - d->mgr.free_in_buffer;
  if (used && !d->sink->Write(d->block.data(), used)) d->failed = true;
}

// Sets the compression parameters of a picture of width x height.
void SetUp(Compressor& c, int width, int height, bool grey, const JpegOptions& options,
           int quality) {
  c->image_width = static_cast<JDIMENSION>(width);
  c->image_height = static_cast<JDIMENSION>(height);
  c->input_components = grey ? 1 : 3;
  c->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(c.get());
  jpeg_set_quality(c.get(), quality, TRUE);
  if (!grey) {
    c->comp_info[0].h_samp_factor = options.sample >= 1 ? 2 : 1;
    c->comp_info[0].v_samp_factor = options.sample >= 2 ? 2 : 1;
  }
}

// The thumbnail as a JPEG stream at the given quality; empty when it is not
// an 8-bit grey or 24-bit buffer. Throws JpegError.
std::vector<uint8_t> EncodeThumbnail(HBUF32 thumbnail, const JpegOptions& options, int quality) {
  BUFINFO info{};
  if (!buf32GetInfo(thumbnail, &info) || (info.bitsPerPixel != 8 && info.bitsPerPixel != 24))
    return {};
  BufferIn in;
  if (!in.Open(thumbnail)) return {};
  struct MemoryOut {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~MemoryOut() { std::free(data); }
  } memory;
  Compressor c;
  jpeg_mem_dest(c.get(), &memory.data, &memory.size);
  const bool grey = info.bitsPerPixel == 8;
  SetUp(c, in.Width(), in.Height(), grey, options, quality);
  c->write_JFIF_header = FALSE;
  jpeg_start_compress(c.get(), TRUE);
  while (c->next_scanline < c->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(in.Row(static_cast<int>(c->next_scanline)));
    jpeg_write_scanlines(c.get(), &row, 1);
  }
  jpeg_finish_compress(c.get());
  return std::vector<uint8_t>(memory.data, memory.data + memory.size);
}

// The EXIF segment holding the thumbnail, at the writer's quality or lower
// until it fits in one segment; empty when it never does. Throws JpegError.
std::vector<uint8_t> ThumbnailSegment(const WriteJob& job, const JpegOptions& options) {
  for (const int lower : {0, 75, 50, 25}) {
    if (lower != 0 && lower >= options.quality) continue;
    const int quality = lower != 0 ? lower : options.quality;
    const auto jpeg = EncodeThumbnail(job.thumbnail, options, quality);
    if (jpeg.empty()) return {};
    auto segment = ExifThumbnailSegment(jpeg, job.xResolution, job.yResolution);
    if (!segment.empty()) return segment;
  }
  return {};
}

int Write(WriteJob& job) {
  const bool grey = job.bits == 8 && job.imageType == IMGTYPE_GREY8;
  if (!(job.bits == 24 && job.imageType == IMGTYPE_RGB24) && !grey) {
    platform::FailWith(ERROR_NOT_SUPPORTED);
    return KF_FAILED;
  }
  BufferIn in;
  if (!in.Open(job.buffer)) return KF_FAILED;
  const JpegOptions options = job.jpeg ? JpegOptionsOf(*job.jpeg) : ReadJpegOptions();
  FileSink sink;
  if (!sink.Open(job.path, job.flush)) return KF_WRITE_FAILED;
  try {
    const std::vector<uint8_t> exif =
        job.thumbnail ? ThumbnailSegment(job, options) : std::vector<uint8_t>{};
    Compressor c;
    SinkDestination dest;
    dest.sink = &sink;
    dest.mgr.init_destination = InitDestination;
    dest.mgr.empty_output_buffer = EmptyBuffer;
    dest.mgr.term_destination = TermDestination;
    c->dest = &dest.mgr;
    SetUp(c, in.Width(), in.Height(), grey, options, options.quality);
    c->write_JFIF_header = options.jfif ? TRUE : FALSE;
    if (options.jfif && job.xResolution > 0 && job.yResolution > 0) {
      c->density_unit = 1;
      c->X_density = static_cast<UINT16>(std::min(ResolutionToDpi(job.xResolution), 65535L));
      c->Y_density = static_cast<UINT16>(std::min(ResolutionToDpi(job.yResolution), 65535L));
    }
    jpeg_start_compress(c.get(), TRUE);
    if (!exif.empty())
      jpeg_write_marker(c.get(), JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    while (c->next_scanline < c->image_height) {
      const int y = static_cast<int>(c->next_scanline);
      JSAMPROW row = const_cast<JSAMPROW>(in.Row(y));
      jpeg_write_scanlines(c.get(), &row, 1);
      if ((y & 63) == 63 && !job.Continue(y * 100 / in.Height())) {
        jpeg_abort_compress(c.get());
        return KF_ABORTED;
      }
    }
    jpeg_finish_compress(c.get());
    if (dest.failed) {
      platform::FailWith(ERROR_WRITE_FAULT);
      return KF_WRITE_FAILED;
    }
  } catch (const JpegError&) {
    platform::FailWith(ERROR_INVALID_DATA);
    return KF_FAILED;
  }
  return sink.Commit();
}

}  // namespace

bool DecodeJpegMemory(std::span<const uint8_t> bytes, ReadJob& job, HBUF32* out,
                      KFREADRESULT& result) {
  try {
    Decompressor d;
    jpeg_mem_src(d.get(), bytes.data(), static_cast<unsigned long>(bytes.size()));
    return Decode(d, job, out, result);
  } catch (const JpegError&) {
    return platform::FailWith(ERROR_INVALID_DATA);
  }
}

bool JpegMemorySize(std::span<const uint8_t> bytes, int& width, int& height) {
  try {
    Decompressor d;
    jpeg_mem_src(d.get(), bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(d.get(), TRUE);
    width = static_cast<int>(d->image_width);
    height = static_cast<int>(d->image_height);
    return true;
  } catch (const JpegError&) {
    return platform::FailWith(ERROR_INVALID_DATA);
  }
}

int JpegFileQuality(const char* path) {
  if (!path) return 0;
  FilePtr f(platform::OpenRegularFileStream(path));
  if (!f) return 0;
  try {
    FileSource source(f.get());
    Decompressor d;
    source.Attach(d.get());
    jpeg_read_header(d.get(), TRUE);
    // The tables of the first component (luminance) and, in a colour
    // picture, of the second (chrominance).
    auto table = [&d](int component) -> std::span<const uint16_t> {
      if (component >= d->num_components) return {};
      const int slot = d->comp_info[component].quant_tbl_no;
      if (slot < 0 || slot >= NUM_QUANT_TBLS || !d->quant_tbl_ptrs[slot]) return {};
      return {d->quant_tbl_ptrs[slot]->quantval, DCTSIZE2};
    };
    return EstimateJpegQuality(table(0), d->num_components >= 3 ? table(1) : std::span<const uint16_t>{});
  } catch (const JpegError&) {
    return 0;
  }
}

const Codec kJpegCodec{KF_FORMAT_JPG, "JPG", "JPG;JPEG;JPE;JFIF", Probe, Describe, Read, Write,
                       true};

}  // namespace k32file
