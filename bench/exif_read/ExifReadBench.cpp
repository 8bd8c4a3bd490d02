// Reads the date taken (DateTimeOriginal) of camera JPEGs through the EXIF
// library's read-only interface and through libexiv2, and prints both rates
// and their ratio three ways: both readers in this process with the files in
// the page cache (warm), each reader started as a process of its own for
// every file (what a tool run per file pays: loading, start-up, one read),
// and each reader started once for the whole list. The two go in turn, round
// by round (and file by file), so that others' load on a shared machine
// weighs on both alike; the figures are medians, and every ratio is ours
// over libexiv2's (below 1 ours is faster). Each side's program started
// without a file is that side's own start (its loading and linking), which
// the lines "over each side's own start" take off its time.
//
// The files are made at start in a scratch folder from the camera fixtures
// of testing/data/camera-exif and camera-metadata, whose metadata segments
// are the cameras' own (full tag sets with maker notes and thumbnails, from
// some twenty makes and models), as varied as a person's folder: each
// fixture gives sixteen variants, each with a date taken of its own and a
// size of its own between the fixture's and some 1.8 MB (a photo of 1 to 6
// megapixels; the picture data is padded), so that no one camera's layout
// or one file size weighs more than the others. Every answer of both
// readers is checked against the date written into the variant.
//
// Then every tag (IFD0, the Exif, GPS and Interoperability IFDs, IFD1)
// through the read-write handle, which lists the file's tags itself, beside
// libexiv2's reading of all its metadata, in this process and in a process
// per file, with min/median/max of the rounds' ratios of ours to
// libexiv2's time; and the same metadata in front of a 1 MP and a 24 MP
// picture's data, whose reading should cost the same. Run it under taskset:
// every contender (and every program started) runs on the cores printed.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "kExifLib/kExifLib.h"

namespace fs = std::filesystem;

namespace {

constexpr int kVariants = 16;  // of each camera file
struct Photo {
  std::string path;
  std::string date;  // the date taken written into it
};
std::vector<Photo> g_photos;

std::string ReadFileBytes(const fs::path& p) {
  std::string out;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

std::string OursDate(const std::string& path) {
  std::string date = "-";
  REXIFHANDLE h = kRExifBeginRead(path.c_str());
  EXIFTAGVALUE v{};
  if (h && kRExifGetTag(h, KEXIF_TAG_DATE_TIME_ORIGINAL, &v) == 0 && v.count > 0)
    date = static_cast<const char*>(v.data);
  kRExifEndRead(h);
  return date;
}

std::string Exiv2Date(const std::string& path) {
  static const Exiv2::ExifKey key("Exif.Photo.DateTimeOriginal");
  try {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    auto it = exif.findKey(key);
    if (it != exif.end()) return it->toString();
  } catch (const Exiv2::AnyError&) {
  }
  return "-";
}

// Variants of every camera fixture: the fixture's date taken (every copy of
// it in the segment, as cameras repeat it) replaced by one of the variant's
// own, and the file padded after its picture data to one of sixteen sizes
// from 0.3 to 1.8 MB (never below the fixture's own), in turn from fixture
// to fixture.
bool MakePhotos(const fs::path& dir) {
  std::vector<fs::path> sources;
  for (const char* folder : {VMB_CAMERA_EXIF_DIR, VMB_CAMERA_METADATA_DIR}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".jpg") sources.push_back(e.path());
  }
  std::sort(sources.begin(), sources.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  int index = 0;
  for (const fs::path& src : sources) {
    const std::string original = ReadFileBytes(src);
    const std::string date = OursDate(src.string());
    if (date.size() != 19) continue;  // no date to vary
    for (int v = 0; v < kVariants; ++v) {
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d:%02d", (index + v) % 24, v % 60, (index * 7) % 60);
      const std::string mine = date.substr(0, 11) + time;
      std::string bytes = original;
      for (size_t at = bytes.find(date); at != std::string::npos; at = bytes.find(date, at + 1))
        bytes.replace(at, date.size(), mine);
      const fs::path to = dir / (src.stem().string() + "-" + std::to_string(v) + ".jpg");
      FILE* f = std::fopen(to.c_str(), "wb");
      if (!f) return false;
      const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
      std::fclose(f);
      const size_t padded = std::max(bytes.size(), static_cast<size_t>((300 + (index * 5 + v) % kVariants * 100) * 1024));
      if (!ok || ::truncate(to.c_str(), static_cast<off_t>(padded)) != 0) return false;
      g_photos.push_back({to.string(), mine});
    }
    ++index;
  }
  return !g_photos.empty();
}

// Processor time (user and system) of every child waited for so far.
double ChildrenProcessorSeconds() {
  struct rusage u {};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The tags of IFD0, the Exif, GPS and Interoperability IFDs and IFD1 that
// libexiv2 lists (its other groups are maker notes).
long Exiv2TagCount(const std::string& path) {
  long n = 0;
  try {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    for (const auto& d : image->exifData()) {
      const std::string group = d.groupName();
      n += group == "Image" || group == "Photo" || group == "GPSInfo" || group == "Iop" || group == "Thumbnail";
    }
  } catch (const Exiv2::AnyError&) {
  }
  return n;
}

// Loads the file, lists its tags and reads each tag's value; `listed` is
// how many the handle listed, the answer how many of them were read.
int OursEveryTag(const std::string& path, int& listed) {
  listed = 0;
  EXIFHANDLE h = kExifLoadFile(path.c_str());
  if (!h) return 0;
  EXIFTAGREF tags[256];
  listed = std::min(kExifListTags(h, tags, 256), 256);
  int found = 0;
  for (int i = 0; i < listed; ++i) {
    EXIFTAGVALUE v{};
    if (kExifGetTag(h, tags[i].tag, &v, tags[i].ifd) == 0) {
      ++found;
      std::free(v.data);
    }
  }
  kExifDestroy(h);
  return found;
}

// Reads all of the file's metadata and each tag's value; answers how many.
long Exiv2EveryTag(const std::string& path) {
  long tags = 0, bytes = 0;
  try {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    for (const auto& d : image->exifData()) {
      ++tags;
      bytes += static_cast<long>(d.size());
    }
  } catch (const Exiv2::AnyError&) {
  }
  benchmark::DoNotOptimize(bytes);
  return tags;
}

// A camera fixture's bytes up to the end of its SOS header, then image data
// of `dataBytes` (entropy-like bytes with a JPEG's stuffing and restart
// markers) and the end marker: the same metadata in front of pictures of
// any size.
bool WritePictureOfSize(const std::string& original, size_t dataBytes, const fs::path& to) {
  size_t sos = original.find("\xFF\xDA");
  if (sos == std::string::npos || sos + 4 > original.size()) return false;
  const size_t header = (static_cast<uint8_t>(original[sos + 2]) << 8) | static_cast<uint8_t>(original[sos + 3]);
  std::string bytes = original.substr(0, sos + 2 + header);
  bytes.reserve(bytes.size() + dataBytes + dataBytes / 128 + 2);
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0, rst = 0; i < dataBytes; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const uint8_t b = static_cast<uint8_t>(x >> 24);
    bytes += static_cast<char>(b);
    if (b == 0xFF) bytes += '\0';
    if (i % 4096 == 4095) bytes += '\xFF', bytes += static_cast<char>(0xD0 + rst++ % 8);
  }
  bytes += "\xFF\xD9";
  FILE* f = std::fopen(to.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Files whose answer differs from the date written into them.
int Wrong(const std::vector<std::string>& dates) {
  int wrong = 0;
  for (size_t i = 0; i < g_photos.size(); ++i) wrong += i >= dates.size() || dates[i] != g_photos[i].date;
  return wrong;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void PrintRow(const char* mode, double oursPerFile, double peerPerFile, double ratio, int oursWrong,
              int peerWrong) {
  std::printf("  %-34s ours %8.1f us/file   libexiv2 %8.1f us/file   ours / libexiv2 time %6.3f   wrong dates: %d / %d\n",
              mode, oursPerFile * 1e6, peerPerFile * 1e6, ratio, oursWrong, peerWrong);
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Every tag, ours beside libexiv2; answers the count of wrong answers.
int EveryTag(const fs::path& dir) {
  const size_t n = g_photos.size();
  std::vector<int> ourTags(n);
  long ours = 0, theirs = 0;
  for (size_t i = 0; i < n; ++i) {
    OursEveryTag(g_photos[i].path, ourTags[i]);
    ours += ourTags[i];
    theirs += Exiv2TagCount(g_photos[i].path);
  }
  std::printf("\nEvery tag of the same %zu files (IFD0, Exif, GPS, Interoperability, IFD1: ours lists %.1f a file,\n"
              "libexiv2 %.1f; libexiv2 reads all of its metadata, maker notes included), on cores %s; %s\n",
              n, static_cast<double>(ours) / static_cast<double>(n), static_cast<double>(theirs) / static_cast<double>(n),
              vmbbench::CoresUsed().c_str(), vmbbench::LoadNote().c_str());
  int failures = 0;
  {
    int missing = 0;  // tags ours listed and could not read
    // A round of ours lasts some 10 ms: many rounds, so that the median
    // stands still from run to run.
    const vmbbench::Alternated t = vmbbench::Alternate(
        61,
        [&] {
          missing = 0;
          for (size_t i = 0; i < n; ++i) {
            int listed = 0;
            const int found = OursEveryTag(g_photos[i].path, listed);
            missing += listed - found;
          }
        },
        [&] {
          for (size_t i = 0; i < n; ++i) Exiv2EveryTag(g_photos[i].path);
        });
    std::vector<double> ratios;
    for (size_t r = 0; r < t.a.size(); ++r) ratios.push_back(t.a[r] / t.b[r]);
    failures += missing;
    std::printf("  in this process (warm): ours %.1f us/file, libexiv2 %.1f us/file (medians); tags listed and not "
                "read: %d\n",
                t.MedianA() / n * 1e6, t.MedianB() / n * 1e6, missing);
    vmbbench::PrintSpread("ours / libexiv2 time, in this process", ratios);
  }
  {
    const fs::path helpers = vmbbench::ProgramFolder() / "helpers";
    // Each side's smallest program that reads every tag and prints it, a
    // line each: ours linked static, libexiv2's linked to its shared
    // library; each started without a file is its side's own start.
    const std::string oursTool = (helpers / "exif_tags_ours").string(), peerTool = (helpers / "exif_tags_exiv2").string();
    // Wall time, and the processor time each program took (what others'
    // load on a shared machine does not lengthen).
    std::vector<double> whole, over, cpuWhole, ta, tb, fa, fb, ca, cb, cfa, cfb;
    int wrong = 0;
    for (size_t i = 0; i < n; ++i) {
      std::string outA, outB, outFa, outFb;
      bool okA = false, okB = false;
      double cpu[4] = {};
      auto run = [&cpu](int k, const std::vector<std::string>& argv, std::string* out, bool* ok) {
        return [&cpu, k, argv, out, ok] {
          const double c0 = ChildrenProcessorSeconds();
          const bool r = vmbbench::RunProgramOutput(argv, *out);
          cpu[k] = ChildrenProcessorSeconds() - c0;
          if (ok) *ok = r;
        };
      };
      const auto t = vmbbench::InTurn(1 + static_cast<int>(i % 4),
                                      {run(0, {oursTool, g_photos[i].path}, &outA, &okA),
                                       run(1, {peerTool, g_photos[i].path}, &outB, &okB),
                                       run(2, {oursTool}, &outFa, nullptr), run(3, {peerTool}, &outFb, nullptr)});
      wrong += !okA || LineCount(outA) != static_cast<size_t>(ourTags[i]);
      wrong += !okB;
      const double a = t[0].back(), b = t[1].back(), sa = t[2].back(), sb = t[3].back();
      ta.push_back(a), tb.push_back(b), fa.push_back(sa), fb.push_back(sb);
      ca.push_back(cpu[0]), cb.push_back(cpu[1]), cfa.push_back(cpu[2]), cfb.push_back(cpu[3]);
      whole.push_back(a / b);
      if (a > sa && b > sb) over.push_back((a - sa) / (b - sb));
      if (cpu[1] > 0) cpuWhole.push_back(cpu[0] / cpu[1]);
    }
    // Processor time is counted in ticks: the part over each side's start
    // is compared on the medians.
    const double ma = vmbbench::Median(ca), mb = vmbbench::Median(cb), mfa = vmbbench::Median(cfa),
                 mfb = vmbbench::Median(cfb);
    failures += wrong;
    std::printf("  a process per file, wall: ours %.1f us, libexiv2 %.1f us; each program started without a file "
                "(its own start): ours %.1f us, libexiv2's %.1f us (medians); wrong answers: %d\n",
                vmbbench::Median(ta) * 1e6, vmbbench::Median(tb) * 1e6, vmbbench::Median(fa) * 1e6,
                vmbbench::Median(fb) * 1e6, wrong);
    vmbbench::PrintSpread("ours / libexiv2 time, a process per file", whole);
    vmbbench::PrintSpread("  the same, each over its own start", over);
    std::printf("  a process per file, processor time: ours %.1f us, libexiv2 %.1f us; their own starts %.1f us and"
                " %.1f us (medians)\n",
                ma * 1e6, mb * 1e6, mfa * 1e6, mfb * 1e6);
    vmbbench::PrintSpread("ours / libexiv2 processor time", cpuWhole);
    if (mb > mfb && ma >= mfa)
      std::printf("  %-44s %7.3f (medians)\n", "  the same, each over its own start", (ma - mfa) / (mb - mfb));
  }
  {
    // The same metadata in front of a 1 MP and a 24 MP picture's data
    // (about 300 KB and 7 MB at a camera's compression).
    const fs::path small = dir / "size-1mp.jpg", large = dir / "size-24mp.jpg";
    const std::string original = ReadFileBytes(g_photos.front().path);
    if (!WritePictureOfSize(original, 300u << 10, small) || !WritePictureOfSize(original, 7200u << 10, large)) {
      std::printf("  the pictures of 1 and 24 MP cannot be made\n");
      return failures + 1;
    }
    int foundSmall = 0, foundLarge = 0, listedSmall = 0, listedLarge = 0;
    const vmbbench::Alternated t = vmbbench::AlternateCalls(
        21, 0.05, [&] { foundSmall = OursEveryTag(small.string(), listedSmall); },
        [&] { foundLarge = OursEveryTag(large.string(), listedLarge); });
    std::vector<double> ratios;
    for (size_t r = 0; r < t.a.size(); ++r) ratios.push_back(t.b[r] / t.a[r]);
    const bool ok = foundSmall == listedSmall && foundLarge == foundSmall && foundSmall > 0;
    failures += !ok;
    std::printf("  the same %d tags in front of 1 MP and 24 MP of picture data: %.1f us and %.1f us (medians)%s\n",
                foundSmall, t.MedianA() * 1e6, t.MedianB() * 1e6, ok ? "" : "; tags not found");
    vmbbench::PrintSpread("24 MP / 1 MP time (target: within 0.9-1.1)", ratios);
  }
  return failures;
}

}  // namespace

int main() {
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  const fs::path dir = vmbbench::MakeScratchFolder("exif_read");
  if (dir.empty() || !MakePhotos(dir)) {
    std::fprintf(stderr, "could not make the camera photos of %s in a scratch folder\n", VMB_CAMERA_EXIF_DIR);
    if (!dir.empty()) fs::remove_all(dir);
    return 1;
  }
  const fs::path helpers = vmbbench::ProgramFolder() / "helpers";
  const std::string oursProgram = (helpers / "exif_date_ours").string();
  const std::string peerProgram = (helpers / "exif_date_exiv2").string();
  const size_t n = g_photos.size();
  std::printf("Date taken of %zu camera JPEGs (%zu cameras' files, 0.3-1.8 MB each), one thread;\n"
              "ours and libexiv2 in turn, medians of the rounds, on cores %s; %s\n",
              n, n / kVariants, vmbbench::CoresUsed().c_str(), vmbbench::LoadNote().c_str());
  int failures = 0;

  // Warm: both readers in this process, the files in the page cache.
  {
    std::vector<std::string> ours(n), peer(n);
    for (size_t i = 0; i < n; ++i) ours[i] = OursDate(g_photos[i].path), peer[i] = Exiv2Date(g_photos[i].path);
    const vmbbench::Alternated t = vmbbench::Alternate(
        15,
        [&] {
          for (size_t i = 0; i < n; ++i) ours[i] = OursDate(g_photos[i].path);
        },
        [&] {
          for (size_t i = 0; i < n; ++i) peer[i] = Exiv2Date(g_photos[i].path);
        });
    const int ow = Wrong(ours), pw = Wrong(peer);
    failures += ow + pw;
    std::vector<double> ratios;
    for (size_t r = 0; r < t.a.size(); ++r) ratios.push_back(t.a[r] / t.b[r]);
    PrintRow("in this process (warm):", t.MedianA() / n, t.MedianB() / n, vmbbench::Median(ratios), ow, pw);
  }

  // A process per file: each reader's program started for one file, in
  // turn file by file, beside each program started without a file (its own
  // start: loading, linking, start-up and end). What each reader adds over
  // its own start is the read.
  {
    std::vector<double> startA, startB, ours, peer, ratios;
    int ow = 0, pw = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        std::string outA, outB, outSa, outSb;
        bool okA = false, okB = false;
        const auto t = vmbbench::InTurn(
            1 + static_cast<int>((i + pass) % 4),
            {[&] { okA = vmbbench::RunProgramOutput({oursProgram, g_photos[i].path}, outA); },
             [&] { okB = vmbbench::RunProgramOutput({peerProgram, g_photos[i].path}, outB); },
             [&] { vmbbench::RunProgramOutput({oursProgram}, outSa); },
             [&] { vmbbench::RunProgramOutput({peerProgram}, outSb); }});
        if (pass == 0) {
          ow += !okA || outA != g_photos[i].date + "\n";
          pw += !okB || outB != g_photos[i].date + "\n";
        }
        // The last round of the turn: its order differs from file to file.
        ours.push_back(t[0].back());
        peer.push_back(t[1].back());
        startA.push_back(t[2].back());
        startB.push_back(t[3].back());
        ratios.push_back(t[0].back() / t[1].back());
      }
    }
    failures += ow + pw;
    const double sa = vmbbench::Median(startA), sb = vmbbench::Median(startB), a = vmbbench::Median(ours),
                 b = vmbbench::Median(peer);
    PrintRow("a process per file:", a, b, vmbbench::Median(ratios), ow, pw);
    PrintRow("  over each side's own start", a - sa, b - sb, (a - sa) / (b - sb), ow, pw);
    std::printf("  %-34s ours %8.1f us        libexiv2 %8.1f us (each program started without a file)\n",
                "  their own starts:", sa * 1e6, sb * 1e6);
  }

  // A process for the whole list: start-up once, then every file.
  {
    std::vector<std::string> args{oursProgram}, peerArgs{peerProgram};
    for (const Photo& p : g_photos) args.push_back(p.path), peerArgs.push_back(p.path);
    std::string outA, outB, outSa, outSb;
    bool okA = true, okB = true;
    const auto t = vmbbench::InTurn(9, {[&] { okA = vmbbench::RunProgramOutput(args, outA) && okA; },
                                        [&] { okB = vmbbench::RunProgramOutput(peerArgs, outB) && okB; },
                                        [&] { vmbbench::RunProgramOutput({oursProgram}, outSa); },
                                        [&] { vmbbench::RunProgramOutput({peerProgram}, outSb); }});
    const int ow = okA ? Wrong(Lines(outA)) : static_cast<int>(n);
    const int pw = okB ? Wrong(Lines(outB)) : static_cast<int>(n);
    failures += ow + pw;
    std::vector<double> ratios;
    for (size_t r = 0; r < t[0].size(); ++r) ratios.push_back(t[0][r] / t[1][r]);
    const double sa = vmbbench::Median(t[2]), sb = vmbbench::Median(t[3]), a = vmbbench::Median(t[0]),
                 b = vmbbench::Median(t[1]);
    PrintRow("a process for the whole list:", a / n, b / n, vmbbench::Median(ratios), ow, pw);
    PrintRow("  over each side's own start", (a - sa) / n, (b - sb) / n, (a - sa) / (b - sb), ow, pw);
  }
  failures += EveryTag(dir);
  fs::remove_all(dir);
  if (failures) std::printf("  some dates were not read as written: the figures do not count\n");
  return failures ? 1 : 0;
}
