// BMP files: our own reader (BmpReader.cpp) over the file, and the writer
// of 1-, 8-, 24- and 32-bit pictures.

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "BmpFormat.h"
#include "BufferOut.h"
#include "FileSink.h"
#include "PaletteUtil.h"
#include "platform/ByteOrder.h"
#include "platform/LastError.h"
#include "platform/RegularFile.h"

namespace k32file {
namespace {

// Connects BMP files on disk to the layout parser and row decoder, and writes picture buffers out
// as BMP. Describing and reading both start by opening the file, reading its headers into a
// BmpLayout and handing the open stream back; describing stops there, reading goes on to fetch
// rows through that stream. Writing is separate: it builds header and colour table in memory, then
// sends rows bottom first to a FileSink, whose Commit gives the result. The stream closes itself
// on every return.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

bool Probe(std::span<const uint8_t> head, const char*) {
  return head.size() >= 2 && head[0] == 'B' && head[1] == 'M';
}

// Opens the file and reads its headers.
FilePtr Open(const char* path, BmpLayout& layout) {
  FilePtr f(platform::OpenRegularFileStream(path));
  if (!f) {
    platform::FailWithErrno(errno);
    return nullptr;
  }
  // The longest header, its masks and a whole colour table.
  std::vector<uint8_t> head(4096);
  // Shrunk to what was really read, so that for a file shorter than 4096 bytes the parser sees no
  // bytes that are not in it.
  head.resize(std::fread(head.data(), 1, head.size(), f.get()));
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return nullptr;
  // The size lets ParseBmp check offsets and row data against the whole file, not just the head.
  // The stream is left at its end, so later reads must seek first.
  const long size = std::ftell(f.get());
  if (size < 0 || !ParseBmp(head, static_cast<uint64_t>(size), layout)) return nullptr;
  return f;
}

bool Describe(IMAGEFILEINFO& info) {
  BmpLayout l;
  if (!Open(info.szPath, l)) return false;
  int bits = 0;
  DWORD type = 0;
  // Reports what a read delivers, not what is stored: a 4-bit file is described as 8 bits, a
  // 16-bit one as 24.
  BmpDelivered(l, bits, type);
  info.image.nWidth = l.width;
  info.image.nHeight = l.height;
  info.image.nBitsPerPixel = bits;
  info.image.nImageType = static_cast<LONG>(type);
  info.image.nXResolution = ResolutionFromPerMetre(l.xPerMetre);
  info.image.nYResolution = ResolutionFromPerMetre(l.yPerMetre);
  info.nColourSpace = l.bits <= 8 ? KF_COLOUR_INDEXED : KF_COLOUR_RGB;
  return true;
}

bool Read(ReadJob& job, HBUF32* out, KFREADRESULT& result) {
  if (job.frame != 0) return platform::FailWith(ERROR_INVALID_PARAMETER);
  BmpLayout l;
  FilePtr f = Open(job.info->szPath, l);
  if (!f) return false;
  FILE* file = f.get();
  // The lambda borrows the raw stream, which f keeps open until DecodeBmp has returned. Each call
  // seeks from the file's start, so rows can be asked for in any order.
  const ByteSource source = [file](uint64_t offset, size_t size, uint8_t* dst) {
    return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(dst, 1, size, file) == size;
  };
  return DecodeBmp(l, source, job, out, result);
}

int Write(WriteJob& job) {
  // Refused before the sink is opened, as are the failures below up to the size check.
  if (job.bits != 1 && job.bits != 8 && job.bits != 24 && job.bits != 32) {
    platform::FailWith(ERROR_NOT_SUPPORTED);
    return KF_FAILED;
  }
  BufferIn in;
  if (!in.Open(job.buffer)) return KF_FAILED;
  std::vector<COLORREF> colours;
  if (job.bits <= 8) {
    const bool grey = job.bits == 8 && job.imageType == IMGTYPE_GREY8;
    colours = grey ? std::vector<COLORREF>{} : PaletteColours(job.palette);
    // A grey picture, or one whose palette gives no colours, gets a grey ramp. The table is then
    // cut to what the depth can index, 2 or 256 entries.
    if (colours.empty()) colours = GreyRamp(job.bits == 1 ? 2 : 256);
    colours.resize(std::min<size_t>(colours.size(), job.bits == 1 ? 2 : 256));
  }
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, so 3 words or 12 bytes, 9 of them
  // pixels.
  const uint64_t rowBytes = ((static_cast<uint64_t>(in.Width()) * job.bits + 31) / 32) * 4;
  // Pixels follow the 14-byte file header, the 40-byte info header and 4 bytes a colour: 1078 with
  // 256 colours.
  const uint64_t offset = 14 + 40 + colours.size() * 4;
  const uint64_t total = offset + rowBytes * static_cast<uint64_t>(in.Height());
  // The header holds the file size in 32 bits.
  if (total > 0xFFFFFFFFu) {
    platform::FailWith(ERROR_NOT_SUPPORTED);
    return KF_FAILED;
  }
  std::vector<uint8_t> head;
  head.push_back('B');
  head.push_back('M');
  platform::AppendLE32(head, static_cast<uint32_t>(total));
  platform::AppendLE32(head, 0);
  platform::AppendLE32(head, static_cast<uint32_t>(offset));
  platform::AppendLE32(head, 40);
  platform::AppendLE32(head, static_cast<uint32_t>(in.Width()));
  platform::AppendLE32(head, static_cast<uint32_t>(in.Height()));
  platform::AppendLE16(head, 1);
  platform::AppendLE16(head, static_cast<uint16_t>(job.bits));
  platform::AppendLE32(head, 0);
  platform::AppendLE32(head, static_cast<uint32_t>(rowBytes * static_cast<uint64_t>(in.Height())));
  platform::AppendLE32(head, static_cast<uint32_t>(ResolutionToPerMetre(job.xResolution)));
  platform::AppendLE32(head, static_cast<uint32_t>(ResolutionToPerMetre(job.yResolution)));
  platform::AppendLE32(head, static_cast<uint32_t>(colours.size()));
  platform::AppendLE32(head, 0);
  for (COLORREF c : colours) {
    head.push_back(GetBValue(c));
    head.push_back(GetGValue(c));
    head.push_back(GetRValue(c));
    head.push_back(0);
  }
  FileSink sink;
  if (!sink.Open(job.path, job.flush)) return KF_WRITE_FAILED;
  if (!sink.Write(head.data(), head.size())) return sink.Commit();
  // Zeroed once and reused; the loop writes only pixel bytes, so the padding stays zero.
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
  for (int i = 0; i < in.Height(); ++i) {
    // A positive height in the header means the bottom row comes first.
    const uint8_t* src = in.Row(in.Height() - 1 - i);
    if (job.bits == 24 || job.bits == 32) {
      const int step = job.bits / 8;
      for (int x = 0; x < in.Width(); ++x) {
        const uint8_t* s = src + static_cast<size_t>(x) * step;
        uint8_t* d = row.data() + static_cast<size_t>(x) * step;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        if (step == 4) d[3] = s[3];
      }
    } else {
      // Stride leaves out the padding: 10 pixels at 1 bit copy 2 bytes into a 4-byte row.
      std::memcpy(row.data(), src, in.Stride());
    }
    if (!sink.Write(row.data(), row.size())) break;
    // Asked once every 64 rows. A stop returns without Commit, which would finish the file.
    if ((i & 63) == 63 && !job.Continue(i * 100 / in.Height())) return KF_ABORTED;
  }
  return sink.Commit();
}

}  // namespace

const Codec kBmpCodec{KF_FORMAT_BMP, "BMP", "BMP;DIB", Probe, Describe, Read, Write};

}  // namespace k32file
