/*
 * Makes small test pictures in memory and turns them into JPEG, PNG, TIFF and BMP bytes, with
 * decoders for JPEG and PNG to read results back. A Picture holds interleaved 8-bit samples, top
 * row first, and passes between the generators, the encoders and the decoders. Encode picks the
 * encoder by format, and WritePicture hands its bytes to WriteFile. Failures reported by the codec
 * libraries become exceptions; libjpeg and libpng get there by a long jump back into the calling
 * function. Further helpers forge headers that claim another size, read the process's memory peak,
 * splice Exif data into a JPEG and store a scene turned for an orientation.
 */
#include "testing/TestPictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include "testing/HugePictures.h"
#include "testing/TestEnvironment.h"

namespace vmbtest {

// Red rises from left to right and green from top to bottom, each from 0 to exactly 255; a side of
// one pixel gets 0, which avoids dividing by zero. With a width of 64, x = 32 gives 32 * 255 / 63
// = 129.
Picture MakeGradient(int width, int height, int channels, int seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.pixels.resize(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = p.Row(y);
    for (int x = 0; x < width; ++x) {
      uint8_t r = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
      uint8_t g = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
      // The seed tells pictures of the same size apart: seed 1 at x = 5, y = 3 gives 37 + 6 = 43.
      // The mask wraps larger sums into a byte.
      uint8_t b = static_cast<uint8_t>((seed * 37 + (x ^ y)) & 0xFF);
      uint8_t* px = row + static_cast<size_t>(x) * channels;
      if (channels == 1) {
        // Blue is left out here, so grey pictures of one size are alike whatever the seed.
        px[0] = static_cast<uint8_t>((r + g) / 2);
      } else {
        px[0] = r;
        px[1] = g;
        px[2] = b;
        // The divisor is the sum of the sides, so alpha never reaches 255: the far corner of a 4x4
        // picture gets 6 * 255 / 8 = 191.
        if (channels == 4) px[3] = static_cast<uint8_t>((x + y) * 255 / (width + height));
      }
    }
  }
  return p;
}

namespace {

// The library's manager must stay the first member: JpegErrorExit gets a pointer to it and casts
// that to the whole struct to find the jump target.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg requires that this handler does not return, so it jumps to the setjmp of the running
// encoder or decoder, which cleans up and throws.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(err->jump, 1);
}

// The io pointer is the output string that EncodePng registered; libpng calls this many times,
// with a piece of the file each time.
void PngWrite(png_structp png, png_bytep data, png_size_t len) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), len);
}

// The string needs no flushing, but the callback must exist: given null, libpng falls back on its
// own flush, which takes the io pointer for a FILE.
void PngFlush(png_structp) {}

// Low byte first, as BMP and the "II" form of TIFF want it: 0x0112 becomes 12 01.
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, static_cast<uint16_t>(v & 0xFFFF));
  Put16(s, static_cast<uint16_t>(v >> 16));
}

}  // namespace

namespace {

// Shared by the public JPEG encoders. Four channels mean CMYK inks here, not RGB with alpha.
std::string EncodeJpegAs(const Picture& p, int quality, bool progressive) {
  if (p.channels != 1 && p.channels != 3 && p.channels != 4) throw std::invalid_argument("JPEG takes 1, 3 or 4 channels");
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    free(mem);
    throw std::runtime_error("JPEG encoding failed");
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates this buffer and replaces it as the output grows, so ownership comes to this
  // function, which frees it.
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = static_cast<JDIMENSION>(p.width);
  cinfo.image_height = static_cast<JDIMENSION>(p.height);
  cinfo.input_components = p.channels;
  cinfo.in_color_space = p.channels == 1 ? JCS_GRAYSCALE : p.channels == 4 ? JCS_CMYK : JCS_RGB;
  // The defaults are derived from the component count and input colour space, so both are set
  // before. Quality, progression and the Adobe marker follow, since this call would overwrite
  // them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  // CMYK inks go in as Adobe's writers store them, inverted, and say so.
  cinfo.write_Adobe_marker = p.channels == 4;
  jpeg_start_compress(&cinfo, TRUE);
  // Holds one inverted row at a time, since the caller's picture is const; full ink, 255, is
  // stored as 0.
  std::vector<uint8_t> inverted(static_cast<size_t>(p.width) * 4);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p.Row(static_cast<int>(cinfo.next_scanline)));
    if (p.channels == 4) {
      for (size_t i = 0; i < inverted.size(); ++i) inverted[i] = static_cast<uint8_t>(255 - row[i]);
      row = inverted.data();
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Finishing flushes the last bytes and sets the final pointer and size, so the copy into the
  // string has to come after it.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(mem), size);
  free(mem);
  return out;
}

}  // namespace

// RGBA pixels would pass the shared encoder's check and be taken for inks, so four channels are
// refused here.
std::string EncodeJpeg(const Picture& p, int quality) {
  if (p.channels == 4) throw std::invalid_argument("JPEG takes 1 or 3 channels");
  return EncodeJpegAs(p, quality, false);
}

std::string EncodeCmykJpeg(const Picture& inks, int quality) {
  if (inks.channels != 4) throw std::invalid_argument("CMYK takes 4 channels");
  return EncodeJpegAs(inks, quality, false);
}

// Encodes a real 64x64 picture and overwrites only the size in its header, so the scan data still
// covers 64x64. Each side has 16 bits in the header; higher bits are dropped, so 70000 would read
// as 4464.
std::string ClaimedJpeg(int width, int height, bool progressive) {
  std::string jpeg = EncodeJpegAs(MakeGradient(64, 64), 90, progressive);
  // The frame header: FFC0 (baseline) or FFC2 (progressive), its length,
  // the precision, then the height and the width.
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    // The cast matters where char is signed: without it a byte of 0xFF would compare as -1 and
    // never match.
    const auto at = [&](size_t k) { return static_cast<uint8_t>(jpeg[k]); };
    if (at(i) != 0xFF || (at(i + 1) != 0xC0 && at(i + 1) != 0xC2)) continue;
    // Counted from the marker, two bytes of length and one of precision come first, so the height
    // starts at 5 and the width at 7. A width of 40000, 0x9C40, is stored as 9C 40.
    jpeg[i + 5] = static_cast<char>(height >> 8);
    jpeg[i + 6] = static_cast<char>(height & 0xFF);
    jpeg[i + 7] = static_cast<char>(width >> 8);
    jpeg[i + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
  }
  throw std::runtime_error("no frame header");
}

// The header claims the full height, but the data holds just eight black rows, so a taller claim
// runs out of pixels early. The rows do have the claimed width: 30000 pixels make 8 * 90001 =
// 720008 bytes before compression.
std::string ClaimedPng(int width, int height) {
  // Eight rows of 24-bit pixels, each led by its filter byte.
  const std::string rows(8 * (1 + static_cast<size_t>(width) * 3), '\0');
  // This is the worst case; compress2 replaces it with the real length, to which the string is
  // then cut.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                static_cast<uLong>(rows.size()), 9) != Z_OK)
    throw std::runtime_error("zlib failed");
  packed.resize(packedSize);
  // The five bytes are the bit depth 8, colour type 2 (RGB), and zero for compression, filter and
  // interlacing. The explicit length keeps the zeros, at which a plain literal would end.
  const std::string ihdr = BigEndian32(static_cast<uint32_t>(width)) + BigEndian32(static_cast<uint32_t>(height)) +
                           std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n") + PngChunk("IHDR", ihdr) + PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

// On Linux, writing 5 here sets the peak resident size back to the present one. Call it just
// before the work to be measured, then read MemoryPeakKilobytes after. The temporary stream closes
// at the end of the statement, which sends the write.
void ResetMemoryPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Reads the peak resident size from the VmHWM line; stol skips the blanks before the number and
// stops at the unit. Returns -1 if there is no such line.
long MemoryPeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The channel count follows the file: 1 for grey, 3 for colour, 4 for CMYK. Inks come back as
// stored, so those from EncodeCmykJpeg are still inverted.
Picture DecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw std::runtime_error("JPEG decoding failed");
  }
  jpeg_create_decompress(&cinfo);
  // The library reads straight from the string, without a copy, so the bytes must stay in place
  // until decoding ends.
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // The output sizes and component count are final only once decompression has started, so the
  // buffer is sized here and not after the header.
  Picture p;
  p.width = static_cast<int>(cinfo.output_width);
  p.height = static_cast<int>(cinfo.output_height);
  p.channels = cinfo.output_components;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height * p.channels);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = p.Row(static_cast<int>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return p;
}

// The explicit length keeps zero bytes: 800 becomes 00 00 03 20.
std::string BigEndian32(uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  return std::string(b, 4);
}

// The length field counts the data alone, while the checksum covers type and data but not the
// length.
std::string PngChunk(const std::string& type, const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : type + data) {
    crc ^= static_cast<unsigned char>(ch);
    // Subtracting the low bit from zero gives all ones or all zeros, so the polynomial is applied
    // only when the bit shifted out was set.
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return BigEndian32(static_cast<uint32_t>(data.size())) + type + data + BigEndian32(~crc);
}

std::string EncodePng(const Picture& p) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG encoding failed");
  }
  // Must precede the first write, or libpng would treat its io pointer as a file.
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  int type = p.channels == 1 ? PNG_COLOR_TYPE_GRAY
             : p.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA
                               : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height), 8,
               type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < p.height; ++y) png_write_row(png, const_cast<png_bytep>(p.Row(y)));
  // Writes the closing chunk; the string is a complete PNG only after this.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Picture DecodePng(const std::string& bytes) {
  png_image img;
  // libpng's simplified reader wants the struct zeroed and its version set before the first call.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()))
    throw std::runtime_error("PNG decoding failed");
  Picture p;
  p.width = static_cast<int>(img.width);
  p.height = static_cast<int>(img.height);
  p.channels = PNG_IMAGE_PIXEL_CHANNELS(img.format);
  // Grey with alpha is widened to RGBA, so callers never see two channels. The format must change
  // before the size is computed and the pixels are read, as both depend on it.
  if (p.channels == 2) {
    img.format = PNG_FORMAT_RGBA;
    p.channels = 4;
  }
  p.pixels.resize(PNG_IMAGE_SIZE(img));
  // A stride of 0 means tightly packed rows, top first, which is the layout of Picture.
  if (!png_image_finish_read(&img, nullptr, p.pixels.data(), 0, nullptr))
    throw std::runtime_error("PNG decoding failed");
  return p;
}

std::string EncodeTiff(const Picture& p) {
  // libtiff writes to files; use a private temporary file.
  std::string templ = (std::filesystem::temp_directory_path() / "pic-XXXXXX").string();
  // mkstemp creates the file and so reserves its name; the descriptor is closed at once because
  // TIFFOpen opens it again by name.
  int fd = ::mkstemp(templ.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  TIFF* t = TIFFOpen(templ.c_str(), "w");
  if (!t) throw std::runtime_error("TIFFOpen failed");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(p.channels));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  // Without this tag a reader could not tell what the fourth sample is; it is declared as alpha
  // not multiplied into the colours.
  if (p.channels == 4) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // All rows go into one strip. This and the other layout tags must be set before the first
  // scanline is written.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(p.height));
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  for (int y = 0; y < p.height; ++y) {
    if (TIFFWriteScanline(t, const_cast<uint8_t*>(p.Row(y)), static_cast<uint32_t>(y), 0) < 0) {
      TIFFClose(t);
      throw std::runtime_error("TIFFWriteScanline failed");
    }
  }
  // Closing writes the directory with the tags, so the file can be read back only afterwards.
  TIFFClose(t);
  std::string out = ReadFile(templ);
  std::filesystem::remove(templ);
  return out;
}

std::string EncodeBmp(const Picture& p) {
  const int bits = p.channels == 1 ? 8 : p.channels == 4 ? 32 : 24;
  // Rows are padded to a multiple of four bytes: five RGB pixels take 15 bytes, and (120 + 31) /
  // 32 * 4 gives 16.
  const uint32_t stride = static_cast<uint32_t>(((p.width * bits + 31) / 32) * 4);
  const uint32_t paletteBytes = bits == 8 ? 256 * 4 : 0;
  // File header, info header and palette come before the pixels, which start at 1078 for grey and
  // at 54 otherwise.
  const uint32_t offset = 14 + 40 + paletteBytes;
  const uint32_t imageBytes = stride * static_cast<uint32_t>(p.height);
  std::string s;
  s += "BM";
  Put32(s, offset + imageBytes);
  Put32(s, 0);
  Put32(s, offset);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(p.width));
  Put32(s, static_cast<uint32_t>(p.height));  // positive: bottom-up
  Put16(s, 1);
  Put16(s, static_cast<uint16_t>(bits));
  Put32(s, 0);  // BI_RGB
  Put32(s, imageBytes);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, bits == 8 ? 256 : 0);
  Put32(s, 0);
  if (bits == 8) {
    // Maps each index to the grey of the same value, so the samples can be written unchanged; the
    // fourth byte is reserved.
    for (int i = 0; i < 256; ++i) {
      s.push_back(static_cast<char>(i));
      s.push_back(static_cast<char>(i));
      s.push_back(static_cast<char>(i));
      s.push_back(0);
    }
  }
  // Bottom row first, to match the positive height in the header.
  for (int y = p.height - 1; y >= 0; --y) {
    const uint8_t* row = p.Row(y);
    std::string line;
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = row + static_cast<size_t>(x) * p.channels;
      if (p.channels == 1) {
        line.push_back(static_cast<char>(px[0]));
      } else {
        // BMP stores blue, green, red, the reverse of Picture.
        line.push_back(static_cast<char>(px[2]));
        line.push_back(static_cast<char>(px[1]));
        line.push_back(static_cast<char>(px[0]));
        if (p.channels == 4) line.push_back(static_cast<char>(px[3]));
      }
    }
    line.resize(stride, '\0');
    s += line;
  }
  return s;
}

std::string Encode(const Picture& p, PictureFormat f) {
  switch (f) {
    case PictureFormat::Jpeg: return EncodeJpeg(p);
    case PictureFormat::Png: return EncodePng(p);
    case PictureFormat::Tiff: return EncodeTiff(p);
    case PictureFormat::Bmp: return EncodeBmp(p);
  }
  // Reached only by a value outside the enumerators, which gives an empty string.
  return {};
}

// A failed write is recorded by WriteFile as a test failure, not thrown, so the path is returned
// even then.
std::filesystem::path WritePicture(const std::filesystem::path& path, const Picture& p,
                                   PictureFormat f) {
  WriteFile(path, Encode(p, f));
  return path;
}

}  // namespace vmbtest

namespace vmbtest {

namespace {
// Appends one twelve-byte directory entry with its value inline. Little-endian order puts a 16-bit
// value into the first two bytes of the value field, where TIFF expects it, so shorts and longs
// share this code.
void Entry(std::string& b, unsigned tag, unsigned type, unsigned count, unsigned value) {
  Put16(b, static_cast<uint16_t>(tag));
  Put16(b, static_cast<uint16_t>(type));
  Put32(b, count);
  Put32(b, value);
}
}  // namespace

std::string WithExif(const std::string& jpeg, const ExifParts& parts) {
  // Little-endian TIFF: IFD0 (orientation, Exif IFD pointer), the Exif IFD
  // (pixel size), IFD1 (the thumbnail), then the thumbnail's bytes.
  const bool sized = parts.pixelWidth > 0 && parts.pixelHeight > 0;
  const bool thumb = !parts.thumbnail.empty();
  const unsigned n0 = (parts.orientation ? 1u : 0u) + (sized ? 1u : 0u);
  // Offsets count from the "II" at the start of the TIFF data. With orientation and pixel size,
  // the Exif IFD lies at 8 + 2 + 24 + 4 = 38, IFD1 at 38 + 30 = 68 and the thumbnail at 68 + 42 =
  // 110. These sums must match the bytes appended below.
  const unsigned ifd0 = 8, exifIfd = ifd0 + 2 + n0 * 12 + 4;
  const unsigned nExif = sized ? 2u : 0u;
  const unsigned ifd1 = exifIfd + (sized ? 2 + nExif * 12 + 4 : 0);
  const unsigned data = ifd1 + 2 + 3 * 12 + 4;
  std::string tiff = "II";
  Put16(tiff, uint16_t{42});
  Put32(tiff, ifd0);
  Put16(tiff, static_cast<uint16_t>(n0));
  // Entries of a directory must rise by tag, so orientation comes before the Exif pointer.
  if (parts.orientation) Entry(tiff, 0x0112, 3, 1, static_cast<unsigned>(parts.orientation));
  if (sized) Entry(tiff, 0x8769, 4, 1, exifIfd);
  // The link to the next directory; zero ends the chain when there is no thumbnail.
  Put32(tiff, thumb ? ifd1 : 0u);
  if (sized) {
    Put16(tiff, static_cast<uint16_t>(nExif));
    Entry(tiff, 0xA002, 4, 1, static_cast<unsigned>(parts.pixelWidth));
    Entry(tiff, 0xA003, 4, 1, static_cast<unsigned>(parts.pixelHeight));
    Put32(tiff, 0);
  }
  if (thumb) {
    Put16(tiff, uint16_t{3});
    Entry(tiff, 0x0103, 3, 1, 6);  // JPEG compression
    Entry(tiff, 0x0201, 4, 1, data);
    Entry(tiff, 0x0202, 4, 1, static_cast<unsigned>(parts.thumbnail.size()));
    Put32(tiff, 0);
    tiff += parts.thumbnail;
  }
  // Counts its own two bytes and the six of the Exif signature, but not the marker. The field has
  // 16 bits, so the TIFF data with its thumbnail may take at most 65527 bytes.
  const size_t length = 2 + 6 + tiff.size();
  // The segment goes directly after the two-byte start marker. Input shorter than that makes the
  // later substr throw.
  std::string out = jpeg.substr(0, 2);
  out += "\xFF\xE1";
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out.append("Exif\0\0", 6);
  out += tiff;
  out += jpeg.substr(2);
  return out;
}

// Red, green, blue and white fill top left, top right, bottom left and bottom right, in the order
// of the numbers Quadrant returns, so a test can tell how a picture was turned or mirrored.
Picture MakeQuadrants(int width, int height) {
  static constexpr uint8_t kColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = 3;
  p.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Doubling avoids a rounded half; at width 5 the middle column, x = 2, gives 4 < 5 and
      // belongs to the left.
      const int q = (y * 2 >= height ? 2 : 0) + (x * 2 >= width ? 1 : 0);
      std::memcpy(p.Row(y) + x * 3, kColours[q], 3);
    }
  }
  return p;
}

// The threshold leaves room for the losses of JPEG and scaling. Black and mixtures such as yellow
// give -1.
int Quadrant(const uint8_t* rgb) {
  const bool r = rgb[0] > 160, g = rgb[1] > 160, b = rgb[2] > 160;
  if (r && g && b) return 3;
  if (r && !g && !b) return 0;
  if (!r && g && !b) return 1;
  if (!r && !g && b) return 2;
  return -1;
}

// Builds the pixels as a file with this orientation tag stores them, so that a reader obeying the
// tag gets the upright picture back. It walks the stored pixels and looks up the upright one for
// each. For orientation 6, a 4x2 scene is stored 2 wide and 4 high, and stored (0, 0) comes from
// the top right, (3, 0). Other values than 2 to 8 copy unchanged.
Picture StoredForOrientation(const Picture& upright, int orientation) {
  const int W = upright.width, H = upright.height;
  const bool across = orientation >= 5 && orientation <= 8;  // stored rows run down the scene
  Picture s;
  s.width = across ? H : W;
  s.height = across ? W : H;
  s.channels = upright.channels;
  s.pixels.resize(upright.pixels.size());
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      int ux = x, uy = y;
      switch (orientation) {
        case 2: ux = W - 1 - x; break;                    // row 0 top, column 0 right
        case 3: ux = W - 1 - x, uy = H - 1 - y; break;    // row 0 bottom, column 0 right
        case 4: uy = H - 1 - y; break;                    // row 0 bottom, column 0 left
        case 5: ux = y, uy = x; break;                    // row 0 left, column 0 top
        case 6: ux = W - 1 - y, uy = x; break;            // row 0 right, column 0 top
        case 7: ux = W - 1 - y, uy = H - 1 - x; break;    // row 0 right, column 0 bottom
        case 8: ux = y, uy = H - 1 - x; break;            // row 0 left, column 0 bottom
        default: break;
      }
      std::memcpy(s.Row(y) + x * s.channels, upright.Row(uy) + ux * upright.channels, static_cast<size_t>(s.channels));
    }
  }
  return s;
}

}  // namespace vmbtest
