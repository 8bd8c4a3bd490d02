// The JPEG marker walk that splits a file into the read-write handle's
// segments: its segments match a plain byte-by-byte walk (image data with
// stuffed 0xFF bytes, restart markers, fill bytes, markers after the image,
// truncated files), stopping at the image data and going on later gives the
// same as one walk, and the handle, which loads only up to the image data,
// still finds and keeps what follows it.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <tuple>

#include "ExifTestSupport.h"
#include "JpegWalk.h"
#include "kExifLib/kExifLib.h"
#include "testing/TestEnvironment.h"

using namespace exiftest;
namespace fs = std::filesystem;

namespace {

using Piece = std::tuple<int, int, uint64_t, uint64_t>;  // kind, marker, offset, length

// The walk done the slow and obvious way: every byte looked at in turn.
bool ReferenceWalk(const std::string& b, std::vector<Piece>& out) {
  const size_t n = b.size();
  uint64_t scanStart = 0, scanCount = 0;
  bool afterSos = false;
  auto scan = [&](uint64_t at, uint64_t k) {
    if (scanCount == 0) scanStart = at;
    scanCount += k;
  };
  auto add = [&](kexif::SegKind kind, int marker, uint64_t offset, uint64_t length) {
    if (scanCount) out.emplace_back(static_cast<int>(kexif::SegKind::Scan), 0, scanStart, scanCount);
    scanCount = 0;
    out.emplace_back(static_cast<int>(kind), marker, offset, length);
  };
  auto byte = [&](size_t i) { return static_cast<uint8_t>(b[i]); };
  for (size_t at = 0; at < n;) {
    if (byte(at) != 0xFF) {
      scan(at++, 1);
      continue;
    }
    if (at + 1 >= n) {
      scan(at++, 1);
      break;
    }
    const int code = byte(at + 1);
    if (code == 0xFF) {
      scan(at++, 1);
      continue;
    }
    if (code == 0x00 || (code >= 0xD0 && code <= 0xDF && code != 0xD8 && code != 0xD9 && code != 0xDA &&
                         code != 0xDB && code != 0xDD)) {
      scan(at, 2);
      at += 2;
      continue;
    }
    if (code == 0xD8 || code == 0xD9) {
      add(code == 0xD8 ? kexif::SegKind::Soi : kexif::SegKind::Eoi, code, at, 0);
      at += 2;
      continue;
    }
    if (!(code >= 0xE0 && code <= 0xEF) && afterSos) {
      scan(at, 2);
      at += 2;
      continue;
    }
    if (at + 4 > n) return false;
    const size_t L = (byte(at + 2) << 8) | byte(at + 3);
    if (L < 2 || at + 2 + L > n) return false;
    add(kexif::SegKind::Marker, code, at + 4, L - 2);
    afterSos = afterSos || code == 0xDA;
    at += 2 + L;
  }
  if (scanCount) out.emplace_back(static_cast<int>(kexif::SegKind::Scan), 0, scanStart, scanCount);
  return true;
}

std::vector<Piece> Pieces(const std::vector<std::unique_ptr<kexif::Segment>>& segs) {
  std::vector<Piece> out;
  for (const auto& s : segs) out.emplace_back(static_cast<int>(s->kind), s->marker, s->offset, s->length);
  return out;
}

// A literal's bytes, zero bytes included.
template <size_t N>
std::string Bytes(const char (&a)[N]) {
  return std::string(a, N - 1);
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A camera file's bytes up to the end of its first SOS header.
std::string HeadOf(const std::string& jpeg) {
  const size_t sos = jpeg.find("\xFF\xDA");
  if (sos == std::string::npos) return {};
  const size_t L = (static_cast<uint8_t>(jpeg[sos + 2]) << 8) | static_cast<uint8_t>(jpeg[sos + 3]);
  return jpeg.substr(0, sos + 2 + L);
}

std::string App(int marker, const std::string& payload) {
  const size_t L = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(L >> 8), static_cast<char>(L & 0xFF)} +
         payload;
}

// Image data with what entropy-coded data holds: stuffed 0xFF bytes, restart
// markers, fill bytes, a run of plain bytes longer than a read block.
std::string ImageDataLike() {
  std::string d;
  for (int i = 0; i < 40000; ++i) {
    d += static_cast<char>((i * 37) & 0x7F);
    if (i % 997 == 0) d += std::string("\xFF\x00", 2);
    if (i % 4096 == 4095) d += std::string{'\xFF', static_cast<char>(0xD0 + (i / 4096) % 8)};
  }
  d += std::string(70000, '\x55');
  d += "\xFF\xFF\xFF\xD3" + std::string(10, '\x11');
  d += Bytes("\xFF\xC4\x00\x05\x01\xFF");  // a table marker inside the image: data there
  return d;
}

// Every walk of `bytes`: one walk over the file, and a walk stopped at the
// image data then taken up again, both against the reference.
void ExpectWalksMatch(const std::string& bytes, const std::string& label) {
  SCOPED_TRACE(label);
  std::vector<Piece> want;
  const bool wantOk = ReferenceWalk(bytes, want);
  const kexif::MemorySource src(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));

  std::vector<std::unique_ptr<kexif::Segment>> whole;
  kexif::JpegWalk walk;
  EXPECT_EQ(kexif::WalkJpeg(src, walk, false, whole, nullptr), wantOk);
  if (wantOk) EXPECT_EQ(Pieces(whole), want);

  std::vector<std::unique_ptr<kexif::Segment>> parts;
  kexif::JpegWalk part;
  bool ok = kexif::WalkJpeg(src, part, true, parts, nullptr);
  if (ok && part.stopped) ok = kexif::WalkJpeg(src, part, false, parts, nullptr);
  EXPECT_EQ(ok, wantOk);
  if (wantOk) EXPECT_EQ(Pieces(parts), want);
  EXPECT_LE(part.pos, bytes.size());
}

}  // namespace

TEST(kExifLibJpegWalk, SegmentsMatchAByteByByteWalk) {
  for (const std::string& name : CameraFileNames()) {
    const std::string jpeg = ReadAll(CameraFile(name));
    ExpectWalksMatch(jpeg, name);
    // Truncated: inside the image data, just after a 0xFF, inside a marker
    // segment in front, inside a segment's length.
    const std::string head = HeadOf(jpeg);
    ASSERT_FALSE(head.empty()) << name;
    const std::string full = head + ImageDataLike() + "\xFF\xD9";
    ExpectWalksMatch(full, name + " with image data");
    ExpectWalksMatch(full.substr(0, head.size() + 5000), name + " cut in the image data");
    ExpectWalksMatch(head + "\x12\x34\xFF", name + " cut after 0xFF");
    ExpectWalksMatch(jpeg.substr(0, 200), name + " cut in a segment in front");
    ExpectWalksMatch(jpeg.substr(0, 5), name + " cut in a length");
  }
  const std::string head = HeadOf(ReadAll(CameraFile(CameraFileNames().front())));
  const std::string exif = App(0xE1, Bytes("Exif\0\0MM\0*\0\0\0\x08\0\0\0\0\0\0"));
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"markers after the image", head + ImageDataLike() + "\xFF\xD9" + App(0xE2, Bytes("FPXR\0\0\x02more")) + exif +
                                      "trailing bytes\xFF"},
      {"a second picture after the first", head + "\x01\x02\xFF\xD9\xFF\xD8" + App(0xE0, Bytes("JFIF\0")) + "\xFF\xD9"},
      {"an APP segment after the image cut short", head + "\x01\xFF\xD9" + App(0xE2, Bytes("FPXR\0\0\x02more")).substr(0, 7)},
      {"nothing but markers", "\xFF\xD8\xFF\xD9"},
      {"no image data", head},
  };
  for (const auto& c : cases) ExpectWalksMatch(c.bytes, c.label);
}

// The handle reads up to the image data; what follows still counts when an
// edit needs it, and a save copies it unchanged.
TEST(kExifLibJpegWalk, HandleKeepsAndFindsWhatFollowsTheImage) {
  const std::string camera = ReadAll(CameraFile(CameraFileNames().front()));
  const std::string head = HeadOf(camera);
  const std::string foreign = App(0xE1, Bytes("Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0"));
  const std::string tail = ImageDataLike() + "\xFF\xD9" + App(0xE2, Bytes("FPXR\0\0\x02note")) + foreign + "end";
  const fs::path in = vmbtest::TempDir() / "in.jpg", out = vmbtest::TempDir() / "out.jpg";
  WriteAll(in, head + tail);

  {
    Handle h(in);
    ASSERT_TRUE(h.h);
    ASSERT_EQ(kExifSaveFile(h, out.c_str()), 0);
  }
  std::string saved = ReadAll(out);
  ASSERT_GE(saved.size(), tail.size());
  EXPECT_EQ(saved.substr(saved.size() - tail.size()), tail);
  EXPECT_EQ(ImageData(saved), ImageData(head + tail));

  // Removing the EXIF segments removes the one after the image too; the
  // rest of what follows the image stays.
  {
    Handle h(in);
    ASSERT_TRUE(h.h);
    ASSERT_EQ(kExifRemoveMarker(h, KEXIF_MARKER_APP1, KEXIF_ID_EXIF), 0);
    ASSERT_EQ(kExifSaveFile(h, out.c_str()), 0);
  }
  saved = ReadAll(out);
  EXPECT_EQ(saved.find(std::string("Exif\0\0", 6)), std::string::npos);
  std::string without = tail;
  without.erase(without.find(foreign), foreign.size());
  ASSERT_GE(saved.size(), without.size());
  EXPECT_EQ(saved.substr(saved.size() - without.size()), without);
}

// A truncated file loads or is refused without reading past its end.
TEST(kExifLibJpegWalk, TruncatedFilesLoadOrAreRefused) {
  const std::string camera = ReadAll(CameraFile(CameraFileNames().front()));
  const std::string head = HeadOf(camera);
  const fs::path p = vmbtest::TempDir() / "cut.jpg";
  const struct {
    size_t keep;
    bool loads, exif;
  } cases[] = {{head.size() + 3000, true, true}, {head.size(), true, true}, {head.size() / 2, false, false},
               {3, false, false}};
  const std::string full = head + ImageDataLike() + "\xFF\xD9";
  for (const auto& c : cases) {
    WriteAll(p, full.substr(0, c.keep));
    Handle h(p);
    EXPECT_EQ(h.h != nullptr, c.loads) << c.keep;
    if (h.h) EXPECT_EQ(kExifIsExifExist(h), c.exif ? 1 : 0) << c.keep;
  }
}
