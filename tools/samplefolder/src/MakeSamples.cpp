// vmb-make-samples FOLDER: fills FOLDER with the sample pictures, sounds and
// archives of the program (the folder is made; files already there are
// replaced). Everything is drawn and encoded here.
#include <cstdio>
#include <cstring>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zip.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ByteOrder.h"

namespace fs = std::filesystem;

namespace {

// An RGB picture with a gradient, a few bands and a disc, so that thumbnails
// differ from one sample to the next.
std::vector<uint8_t> DrawRgb(int w, int h, int seed) {
  // Widened before multiplying, so that large sizes do not overflow int.
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      const int dx = x - w / 2, dy = y - h / 2;
      // The disc sits in the middle with a radius of a quarter of the height.
      const bool disc = dx * dx + dy * dy < (h / 4) * (h / 4);
      // The seed shifts the gradient, and the mask lets it wrap: at the right edge with seed 2,
      // 254 + 80 = 334 becomes 78.
      p[0] = static_cast<uint8_t>(disc ? 240 : (x * 255 / w + seed * 40) & 0xFF);
      // The disc darkens by 30 for each seed. That stays above zero up to seed 6 (200 - 180 = 20),
      // the highest used here; a larger seed would wrap.
      p[1] = static_cast<uint8_t>(disc ? 200 - seed * 30 : y * 255 / h);
      p[2] = static_cast<uint8_t>(((x / 16 + y / 16) % 2) ? 180 : 60 + seed * 20);
    }
  }
  return px;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb, int w, int h, bool progressive,
                                const std::vector<uint8_t>& app1 = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  // The standard handler ends the program on a fatal error, which is why the calls below have no
  // results to test. It has to be in place before the compressor is created.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null pointer the library allocates the buffer and grows it as needed; it belongs to
  // this function and is freed below.
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the colour space, so that is set first. Quality and progressive mode
  // change the defaults and have to follow.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  // EXIF data is expected directly after the start of the image, and a JFIF header would come
  // between them.
  c.write_JFIF_header = app1.empty();
  jpeg_start_compress(&c, TRUE);
  // Extra markers are accepted only between the start of compression and the first row.
  if (!app1.empty()) jpeg_write_marker(&c, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
  while (c.next_scanline < c.image_height) {
    // The library's row type is not const, but compression only reads the row.
    JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(c.next_scanline) * w * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // Address and size are final only once compression has finished, so the copy cannot be made
  // earlier.
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// A little-endian TIFF structure of IFDs, as EXIF data holds it.
class TiffWriter {
 public:
  struct Entry {
    // The type is the TIFF code: 1 byte, 2 text, 3 short, 4 long, 5 rational. The count is in
    // units of that type, not in bytes.
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> data;  // the value bytes
  };
  // The closing zero is part of the count, so "N" has count 2.
  static Entry Ascii(uint16_t tag, const std::string& s) {
    std::vector<uint8_t> d(s.begin(), s.end());
    d.push_back(0);
    return {tag, 2, static_cast<uint32_t>(d.size()), d};
  }
  static Entry Short(uint16_t tag, uint16_t v) {
    std::vector<uint8_t> d;
    platform::AppendLE16(d, v);
    return {tag, 3, 1, d};
  }
  static Entry Long(uint16_t tag, uint32_t v) {
    std::vector<uint8_t> d;
    platform::AppendLE32(d, v);
    return {tag, 4, 1, d};
  }
  static Entry Bytes(uint16_t tag, std::vector<uint8_t> b) { return {tag, 1, static_cast<uint32_t>(b.size()), b}; }
  // Each pair is one rational of eight bytes. Three of them make count 3 and 24 bytes, too long
  // for the entry itself, so AddIfd stores them after the directory.
  static Entry Rationals(uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& r) {
    std::vector<uint8_t> d;
    for (auto [n, den] : r) {
      platform::AppendLE32(d, n);
      platform::AppendLE32(d, den);
    }
    return {tag, 5, static_cast<uint32_t>(r.size()), d};
  }

  // Places an IFD at the end of the buffer; answers its offset. `links`
  // names entries whose value is patched later (sub-IFD offsets).
  uint32_t AddIfd(std::vector<Entry> entries, uint32_t* nextOffsetField = nullptr,
                  std::vector<std::pair<uint16_t, uint32_t*>> valueFields = {}) {
    // Offsets count from the first byte of the TIFF header, so the buffer's size is the offset of
    // whatever comes next.
    const uint32_t start = static_cast<uint32_t>(buf_.size());
    // Two bytes of entry count, twelve per entry and four for the next directory come before the
    // long values. With five entries at offset 8 they begin at 8 + 2 + 60 + 4 = 74.
    const uint32_t dataStart = start + 2 + static_cast<uint32_t>(entries.size()) * 12 + 4;
    std::vector<uint8_t> data;
    platform::AppendLE16(buf_, static_cast<uint16_t>(entries.size()));
    for (const Entry& e : entries) {
      platform::AppendLE16(buf_, e.tag);
      platform::AppendLE16(buf_, e.type);
      platform::AppendLE32(buf_, e.count);
      for (auto& [tag, field] : valueFields) {
        // Remembers where the value stands, not what it is. This suits only values of up to four
        // bytes; for longer ones the place holds an offset.
        if (tag == e.tag) *field = static_cast<uint32_t>(buf_.size());
      }
      // Up to four bytes stand in the entry itself, filled up with zeros behind; anything longer
      // goes to the data block, and its offset is written instead.
      if (e.data.size() <= 4) {
        std::vector<uint8_t> v = e.data;
        v.resize(4, 0);
        buf_.insert(buf_.end(), v.begin(), v.end());
      } else {
        platform::AppendLE32(buf_, dataStart + static_cast<uint32_t>(data.size()));
        data.insert(data.end(), e.data.begin(), e.data.end());
        // TIFF wants values at even offsets, so an odd length gets a filler byte. The count in the
        // entry stays without it.
        if (data.size() % 2) data.push_back(0);
      }
    }
    // Zero marks the last directory. The caller keeps this place if another one is to be linked
    // later.
    if (nextOffsetField) *nextOffsetField = static_cast<uint32_t>(buf_.size());
    platform::AppendLE32(buf_, 0);
    buf_.insert(buf_.end(), data.begin(), data.end());
    return start;
  }
  // Takes a place reported by AddIfd, not an offset of a directory. The four bytes there must
  // already exist.
  void Patch(uint32_t field, uint32_t value) { platform::StoreLE32(&buf_[field], value); }
  uint32_t Append(const std::vector<uint8_t>& b) {
    const uint32_t at = static_cast<uint32_t>(buf_.size());
    buf_.insert(buf_.end(), b.begin(), b.end());
    return at;
  }
  std::vector<uint8_t>& Bytes() { return buf_; }

 private:
  // The header: little-endian mark, the number 42, and 8 as the offset of the first directory. The
  // first AddIfd call therefore has to be the main one, as it lands right behind these eight
  // bytes.
  std::vector<uint8_t> buf_ = {'I', 'I', 42, 0, 8, 0, 0, 0};
};

struct ExifInfo {
  std::string make, model, date;
  uint16_t orientation = 1;
  bool gps = false;
  bool thumbnail = false;
};

// The APP1 segment body: "Exif\0\0" and the TIFF structure.
std::vector<uint8_t> MakeExif(const ExifInfo& info, const std::vector<uint8_t>& thumbJpeg) {
  using T = TiffWriter;
  T t;
  uint32_t exifField = 0, gpsField = 0, next0 = 0;
  // AddIfd writes entries as given, and TIFF wants tags in ascending order, so the lists have to
  // be sorted by hand. The zero at 0x8769 is filled in once the EXIF directory has its place.
  std::vector<T::Entry> ifd0 = {T::Ascii(0x010F, info.make), T::Ascii(0x0110, info.model),
                                T::Short(0x0112, info.orientation), T::Ascii(0x0132, info.date),
                                T::Long(0x8769, 0)};
  std::vector<std::pair<uint16_t, uint32_t*>> fields = {{0x8769, &exifField}};
  if (info.gps) {
    // 0x8825 is higher than the tags before it, so adding it at the end keeps the order.
    ifd0.push_back(T::Long(0x8825, 0));
    fields.push_back({0x8825, &gpsField});
  }
  t.AddIfd(ifd0, &next0, fields);
  const uint32_t exif = t.AddIfd({T::Ascii(0x9003, info.date), T::Ascii(0x9004, info.date)});
  // The main directory has to come first, when the offset of this one is not yet known; hence the
  // later patch.
  t.Patch(exifField, exif);
  if (info.gps) {
    // 48 deg 51' 30" N, 2 deg 17' 40" E
    const uint32_t gps = t.AddIfd({T::Bytes(0x0000, {2, 3, 0, 0}), T::Ascii(0x0001, "N"),
                                   T::Rationals(0x0002, {{48, 1}, {51, 1}, {30, 1}}), T::Ascii(0x0003, "E"),
                                   T::Rationals(0x0004, {{2, 1}, {17, 1}, {40, 1}})});
    t.Patch(gpsField, gps);
  }
  if (info.thumbnail) {
    uint32_t offsetField = 0;
    const uint32_t ifd1 = t.AddIfd({T::Short(0x0103, 6), T::Long(0x0201, 0),
                                    T::Long(0x0202, static_cast<uint32_t>(thumbJpeg.size()))},
                                   nullptr, {{0x0201, &offsetField}});
    // The thumbnail's directory is not a sub-directory but the next in the chain after the main
    // one.
    t.Patch(next0, ifd1);
    // Append runs before Patch is entered, so Patch works on the buffer after it has grown.
    t.Patch(offsetField, t.Append(thumbJpeg));
  }
  // Put in front last, because the offsets count from the TIFF header and not from this prefix.
  std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), t.Bytes().begin(), t.Bytes().end());
  return app1;
}

// Opening empties a file that is already there. If it cannot be opened the write does nothing and
// the result is false.
bool WriteBytes(const fs::path& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(f);
}

bool WriteExifJpeg(const fs::path& p, int w, int h, int seed, const ExifInfo& info) {
  const std::vector<uint8_t> rgb = DrawRgb(w, h, seed);
  std::vector<uint8_t> thumb;
  // The same seed gives a thumbnail that looks like the picture, and 160 by 120 has the 4:3 shape
  // of the EXIF samples made in main.
  if (info.thumbnail) thumb = EncodeJpeg(DrawRgb(160, 120, seed), 160, 120, false);
  return WriteBytes(p, EncodeJpeg(rgb, w, h, false, MakeExif(info, thumb)));
}

bool WritePngWithAlpha(const fs::path& p, int w, int h) {
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, so failures in the calls below end up in
  // this branch, which releases the structures and the file.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::vector<uint8_t> rgb = DrawRgb(w, h, 3);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* s = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      uint8_t* d = &row[static_cast<size_t>(x) * 4];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      // Alpha rises from 0 in the first column to 255 in the last; in the middle of 320 columns it
      // is 160 * 255 / 319 = 127. The width must be at least 2, or this divides by zero.
      d[3] = static_cast<uint8_t>(x * 255 / (w - 1));  // transparent on the left
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing writes out what is still buffered, so a full disk may show up only here.
  return std::fclose(f) == 0;
}

bool WriteTiff(const fs::path& p, int w, int h, int bits, int pages) {
  TIFF* t = TIFFOpen(p.c_str(), "w");
  if (!t) return false;
  for (int page = 0; page < pages; ++page) {
    // The tags belong to one directory and are gone after TIFFWriteDirectory, so each page sets
    // them again.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
    if (pages > 1) {
      TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_PAGENUMBER, page, pages);
    }
    // A seed per page, so that the pages can be told apart.
    const std::vector<uint8_t> rgb = DrawRgb(w, h, page + 4);
    // Samples in the machine's own order, as libtiff takes them.
    std::vector<uint8_t> row8(static_cast<size_t>(w) * 3);
    std::vector<uint16_t> row16(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
      const uint8_t* src = &rgb[static_cast<size_t>(y) * w * 3];
      for (size_t i = 0; i < row8.size(); ++i) {
        row8[i] = src[i];
        // 257 stretches 8 bits over the full 16: 255 becomes 65535 and 128 becomes 32896. Both
        // rows are filled, and the depth decides below which one is written.
        row16[i] = static_cast<uint16_t>(src[i] * 257);
      }
      void* row = bits == 16 ? static_cast<void*>(row16.data()) : static_cast<void*>(row8.data());
      if (TIFFWriteScanline(t, row, static_cast<uint32_t>(y), 0) < 0) {
        TIFFClose(t);
        return false;
      }
    }
    // Ends the page and starts an empty directory for the next.
    TIFFWriteDirectory(t);
  }
  TIFFClose(t);
  return true;
}

bool WriteAnimatedGif(const fs::path& p, int w, int h, int frames) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(p.c_str(), false, &error);
  if (!gif) return false;
  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i].Red = static_cast<GifByteType>(i * 16);
    colours[i].Green = static_cast<GifByteType>(255 - i * 16);
    colours[i].Blue = static_cast<GifByteType>((i * 64) & 0xFF);
  }
  // giflib wants a power of two as the number of colours.
  ColorMapObject* map = GifMakeMapObject(16, colours);
  // Extensions such as looping and delays need the 89a version, which has to be chosen before the
  // screen description is written.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, 4, 0, map) == GIF_OK;
  // Loop forever (the NETSCAPE2.0 application extension).
  const GifByteType loop[] = {1, 0, 0};
  // The loop block has to come before the first image. From here on a failure turns ok false, and
  // the remaining writes are passed over.
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
       EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int f = 0; ok && f < frames; ++f) {
    GraphicsControlBlock gcb{};
    // In hundredths of a second, so each frame stays for 0.2 seconds.
    gcb.DelayTime = 20;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    // This control block applies to the image that follows it, so it is written anew before each
    // frame.
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; ++y) {
      // Squares of 8 pixels that move 4 pixels to the left with each frame. The remainder keeps
      // the index inside the palette of 16.
      for (int x = 0; x < w; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>(((x + f * 4) / 8 + y / 8) % 16);
      ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
  }
  // The screen description made its own copy of the map, so this one can go.
  GifFreeMapObject(map);
  // The close comes first in the condition so that it also runs after a failed write.
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

bool WriteWav(const fs::path& p, int seconds) {
  constexpr uint32_t kRate = 22050;
  std::vector<uint8_t> pcm;
  for (uint32_t i = 0; i < kRate * static_cast<uint32_t>(seconds); ++i) {
    const double v = std::sin(2 * M_PI * 440.0 * i / kRate) * 8000;
    // Through int16_t first, so that negative samples keep their two's complement bits.
    platform::AppendLE16(pcm, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  // The size leaves out the first eight bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data heading make 36. One second of sound has 44100 bytes, giving 44136.
  platform::AppendLE32(b, static_cast<uint32_t>(36 + pcm.size()));
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  platform::AppendLE32(b, 16);
  platform::AppendLE16(b, 1);  // PCM
  platform::AppendLE16(b, 1);  // mono
  platform::AppendLE32(b, kRate);
  // Bytes per second: one channel of two bytes per sample, hence 44100.
  platform::AppendLE32(b, kRate * 2);
  platform::AppendLE16(b, 2);
  platform::AppendLE16(b, 16);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  platform::AppendLE32(b, static_cast<uint32_t>(pcm.size()));
  b.insert(b.end(), pcm.begin(), pcm.end());
  return WriteBytes(p, b);
}

bool WriteVideo(const fs::path& p, int w, int h, int frames) {
  AVFormatContext* fmt = nullptr;
  // The container is chosen from the ending of the file name.
  if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, p.c_str()) < 0 || !fmt) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVStream* st = codec ? avformat_new_stream(fmt, nullptr) : nullptr;
  AVCodecContext* cc = codec ? avcodec_alloc_context3(codec) : nullptr;
  // From here on failures only clear ok, so that all paths reach the release calls at the end.
  bool ok = st && cc;
  AVFrame* frame = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  if (ok) {
    cc->width = w;
    cc->height = h;
    // One tick is one frame at ten frames a second, which lets the frame number serve as the time
    // stamp.
    cc->time_base = AVRational{1, 10};
    cc->framerate = AVRational{10, 1};
    cc->pix_fmt = AV_PIX_FMT_YUV420P;
    cc->bit_rate = 200000;
    // Formats such as MP4 keep the codec header once in the file instead of in the stream. The
    // encoder has to know before it is opened, and its parameters are copied to the stream only
    // afterwards, when that header exists.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(cc, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, cc) >= 0;
    st->time_base = cc->time_base;
  }
  ok = ok && avio_open(&fmt->pb, p.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
  // Sends one frame, or null to flush, and writes the packets that are ready. A frame may give no
  // packet at first, so an empty result is not a failure.
  auto drain = [&](AVFrame* f) {
    if (avcodec_send_frame(cc, f) < 0) return false;
    while (avcodec_receive_packet(cc, pkt) == 0) {
      // Writing the file header may change the stream's time base, so times are converted from the
      // encoder's.
      av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
      pkt->stream_index = st->index;
      if (av_interleaved_write_frame(fmt, pkt) < 0) return false;
    }
    return true;
  };
  if (ok) {
    frame->format = cc->pix_fmt;
    frame->width = w;
    frame->height = h;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }
  for (int i = 0; ok && i < frames; ++i) {
    // The encoder may still hold the previous frame's buffer; this makes a copy in that case, so
    // that drawing does not alter a picture not yet encoded.
    ok = av_frame_make_writable(frame) >= 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(x + y + i * 8);
    // The colour planes have half the width and height, so both should be even. linesize is used
    // for the rows because they may be padded beyond the width.
    for (int y = 0; y < h / 2; ++y)
      for (int x = 0; x < w / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(128 + y + i * 2);
        frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(64 + x + i * 5);
      }
    frame->pts = i;
    ok = drain(frame);
  }
  // The encoder is flushed before the trailer; otherwise the frames it still holds would be
  // missing.
  ok = ok && drain(nullptr) && av_write_trailer(fmt) >= 0;
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&cc);
  if (fmt && fmt->pb) avio_closep(&fmt->pb);
  avformat_free_context(fmt);
  return ok;
}

bool WriteZip(const fs::path& p, const std::vector<fs::path>& files) {
  int error = 0;
  zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return false;
  bool ok = true;
  for (const fs::path& f : files) {
    // Nothing is read yet: the files are opened when the archive is closed, so they have to stay
    // in place until then.
    zip_source_t* src = zip_source_file(z, f.c_str(), 0, -1);
    const std::string name = "pictures/" + f.filename().string();
    if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
      // A source belongs to the archive once it has been added; only after a failed add is it
      // still ours to free.
      if (src) zip_source_free(src);
      ok = false;
    }
  }
  // The archive is written here, and the close comes first so that it runs even if a file could
  // not be added.
  return zip_close(z) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code ec;
  // Making the inner folder makes the outer one as well. The call returns false for folders that
  // already exist, so the error code is tested instead.
  fs::create_directories(root / "Holiday", ec);
  if (ec) {
    std::fprintf(stderr, "cannot make %s: %s\n", root.c_str(), ec.message().c_str());
    return 1;
  }
  int failures = 0;
  // A failed sample is reported and counted but does not stop the others; the count decides the
  // exit code.
  auto check = [&failures](bool ok, const fs::path& p) {
    if (!ok) {
      std::fprintf(stderr, "could not write %s\n", p.c_str());
      ++failures;
    }
  };
  const fs::path camera = root / "IMG_0001.JPG", rotated = root / "IMG_0002_rotated.jpg",
                 gps = root / "Holiday" / "DSC_0100.jpg";
  check(WriteExifJpeg(camera, 1024, 768, 0,
                      {"Kamera Works", "KW-100", "2024:05:17 10:30:00", 1, false, true}), camera);
  // Orientation 6 means that a viewer has to turn the picture a quarter clockwise, so 800 by 600
  // shows as 600 by 800.
  check(WriteExifJpeg(rotated, 800, 600, 1,
                      {"Kamera Works", "KW-100", "2024:05:17 10:31:12", 6, false, true}), rotated);
  check(WriteExifJpeg(gps, 1200, 900, 2,
                      {"Phone Maker", "Pocket 7", "2023:08:02 18:04:55", 1, true, true}), gps);
  const fs::path progressive = root / "progressive.jpg";
  check(WriteBytes(progressive, EncodeJpeg(DrawRgb(640, 480, 5), 640, 480, true)), progressive);
  check(WritePngWithAlpha(root / "alpha.png", 320, 240), root / "alpha.png");
  check(WriteTiff(root / "deep16.tif", 320, 240, 16, 1), root / "deep16.tif");
  check(WriteTiff(root / "two_pages.tif", 200, 150, 8, 2), root / "two_pages.tif");
  check(WriteAnimatedGif(root / "animated.gif", 96, 64, 6), root / "animated.gif");
  check(WriteVideo(root / "clip.mp4", 160, 120, 20), root / "clip.mp4");
  check(WriteWav(root / "tone.wav", 1), root / "tone.wav");
  // Has to come after the two pictures, which it reads from disk.
  check(WriteZip(root / "pictures.zip", {camera, progressive}), root / "pictures.zip");
  // A name that is not UTF-8 (Latin-1 "café.jpg"), as old cards and archives hold.
  const fs::path latin1 = root / std::string("caf\xe9.jpg");
  check(WriteBytes(latin1, EncodeJpeg(DrawRgb(200, 150, 6), 200, 150, false)), latin1);
  if (failures) return 1;
  std::printf("%s\n", root.c_str());
  return 0;
}
