// Reads the date taken (DateTimeOriginal) of camera JPEGs through the EXIF
// library's read-only interface and through libexiv2, and prints both rates
// and their ratio three ways: both readers in this process with the files in
// the page cache (warm), each reader started as a process of its own for
// every file (what a tool run per file pays: loading, start-up, one read),
// and each reader started once for the whole list. The two go in turn, round
// by round (and file by file), so that others' load on a shared machine
// weighs on both alike; the figures are medians.
//
// The files are made at start in a scratch folder from the camera fixtures
// of testing/data/camera-exif, whose metadata segments are the cameras' own
// (full tag sets with maker notes and thumbnails): each fixture gives many
// distinct variants, each with a date taken of its own and the size of a
// real photo (the picture data is padded). Every answer of both readers is
// checked against the date written into the variant.
//
// Then every tag (IFD0, the Exif and GPS IFDs, IFD1) through the read-write
// handle beside libexiv2's reading of all its metadata, in this process and
// in a process per file, with min/median/max of the rounds' ratios of ours
// to libexiv2's time; and the same metadata in front of a 1 MP and a 24 MP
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

constexpr int kVariants = 36;  // of each camera file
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
// own, and the file padded to 1.5 to 5 MB after its picture data.
bool MakePhotos(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::path> sources;
  for (const auto& e : fs::directory_iterator(VMB_CAMERA_EXIF_DIR, ec))
    if (e.path().extension() == ".jpg") sources.push_back(e.path());
  std::sort(sources.begin(), sources.end());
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
      if (!ok || ::truncate(to.c_str(), static_cast<off_t>(1536 * 1024 + v * 100 * 1024)) != 0) return false;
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

// A tag as the read-write handle is asked for it: IFD index and number.
struct TagRef {
  int ifd;
  int tag;
};

// The tags of IFD0, the Exif and GPS IFDs and IFD1 that libexiv2 lists.
std::vector<TagRef> TagsOf(const std::string& path) {
  std::vector<TagRef> out;
  try {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    for (const auto& d : image->exifData()) {
      const std::string group = d.groupName();
      if (group == "Image" || group == "Photo" || group == "GPSInfo")
        out.push_back({0, d.tag()});
      else if (group == "Thumbnail")
        out.push_back({1, d.tag()});
    }
  } catch (const Exiv2::AnyError&) {
  }
  return out;
}

std::string TagArgument(const std::vector<TagRef>& tags) {
  std::string out;
  for (const TagRef& t : tags) out += (out.empty() ? "" : ",") + std::to_string(t.ifd) + ":" + std::to_string(t.tag);
  return out;
}

// Loads the file and reads each tag's value; answers how many were found.
int OursEveryTag(const std::string& path, const std::vector<TagRef>& tags) {
  EXIFHANDLE h = kExifLoadFile(path.c_str());
  if (!h) return 0;
  int found = 0;
  for (const TagRef& t : tags) {
    EXIFTAGVALUE v{};
    if (kExifGetTag(h, t.tag, &v, t.ifd) == 0) {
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
  std::printf("  %-34s ours %8.1f us/file   libexiv2 %8.1f us/file   ours faster by %6.2fx   wrong dates: %d / %d\n",
              mode, oursPerFile * 1e6, peerPerFile * 1e6, ratio, oursWrong, peerWrong);
}

size_t LineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// Every tag, ours beside libexiv2; answers the count of wrong answers.
int EveryTag(const fs::path& dir) {
  const size_t n = g_photos.size();
  std::vector<std::vector<TagRef>> tags(n);
  size_t listed = 0;
  for (size_t i = 0; i < n; ++i) listed += (tags[i] = TagsOf(g_photos[i].path)).size();
  std::printf("\nEvery tag (IFD0, Exif, GPS, IFD1: %.1f a file; libexiv2 reads all of its metadata, maker notes\n"
              "included) of the same %zu files, on cores %s; ratios are ours / libexiv2 time (below 1: ours faster)\n",
              static_cast<double>(listed) / static_cast<double>(n), n, vmbbench::CoresUsed().c_str());
  int failures = 0;
  {
    int found = 0, peerShort = 0;  // tags ours did not find; files where libexiv2 read fewer
    // A round of ours lasts some 10 ms: many rounds, so that the median
    // stands still from run to run.
    const vmbbench::Alternated t = vmbbench::Alternate(
        61,
        [&] {
          found = 0;
          for (size_t i = 0; i < n; ++i) found += OursEveryTag(g_photos[i].path, tags[i]);
        },
        [&] {
          peerShort = 0;
          for (size_t i = 0; i < n; ++i)
            peerShort += Exiv2EveryTag(g_photos[i].path) < static_cast<long>(tags[i].size());
        });
    std::vector<double> ratios;
    for (size_t r = 0; r < t.a.size(); ++r) ratios.push_back(t.a[r] / t.b[r]);
    const int missing = static_cast<int>(listed) - found;
    failures += missing + peerShort;
    std::printf("  in this process (warm): ours %.1f us/file, libexiv2 %.1f us/file (medians); tags not found: %d / "
                "files short: %d\n",
                t.MedianA() / n * 1e6, t.MedianB() / n * 1e6, missing, peerShort);
    vmbbench::PrintSpread("ours / libexiv2 time, in this process", ratios);
  }
  {
    const fs::path helpers = vmbbench::ProgramFolder() / "helpers";
    // Each side's smallest program that reads every tag and prints it, a
    // line each: ours linked static, libexiv2's linked to its shared
    // library; and two that read nothing, a static C program (the floor)
    // and a C++ program linked as libexiv2's is.
    const std::string ours = (helpers / "exif_tags_ours").string(), peer = (helpers / "exif_tags_exiv2").string(),
                      floor = (helpers / "exif_none_c").string(), cxx = (helpers / "exif_date_none").string();
    // Wall time, and the processor time each program took (what others'
    // load on a shared machine does not lengthen).
    std::vector<double> whole, over, cpuWhole, tf, ta, tb, tc, cf, ca, cb, cc;
    int wrong = 0;
    for (size_t i = 0; i < n; ++i) {
      const std::string list = TagArgument(tags[i]);
      std::string outA, outB, outF, outC;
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
                                      {run(0, {ours, g_photos[i].path, list}, &outA, &okA),
                                       run(1, {peer, g_photos[i].path}, &outB, &okB),
                                       run(2, {floor}, &outF, nullptr), run(3, {cxx, g_photos[i].path}, &outC, nullptr)});
      wrong += !okA || LineCount(outA) != tags[i].size();
      wrong += !okB || LineCount(outB) < tags[i].size();
      const double a = t[0].back(), b = t[1].back(), f = t[2].back();
      ta.push_back(a), tb.push_back(b), tf.push_back(f), tc.push_back(t[3].back());
      ca.push_back(cpu[0]), cb.push_back(cpu[1]), cf.push_back(cpu[2]), cc.push_back(cpu[3]);
      whole.push_back(a / b);
      if (a > f && b > f) over.push_back((a - f) / (b - f));
      if (cpu[1] > 0) cpuWhole.push_back(cpu[0] / cpu[1]);
    }
    // Processor time is counted in ticks: the part over the empty program
    // is compared on the medians.
    const double mf = vmbbench::Median(cf), ma = vmbbench::Median(ca), mb = vmbbench::Median(cb);
    failures += wrong;
    std::printf("  a process per file, wall: ours %.1f us, libexiv2 %.1f us; programs that read nothing: static C"
                " %.1f us, C++ %.1f us (medians); wrong answers: %d\n",
                vmbbench::Median(ta) * 1e6, vmbbench::Median(tb) * 1e6, vmbbench::Median(tf) * 1e6,
                vmbbench::Median(tc) * 1e6, wrong);
    vmbbench::PrintSpread("ours / libexiv2 time, a process per file", whole);
    vmbbench::PrintSpread("  the same over the static C program's time", over);
    std::printf("  a process per file, processor time: ours %.1f us, libexiv2 %.1f us; static C %.1f us, C++ %.1f us"
                " (medians)\n",
                ma * 1e6, mb * 1e6, mf * 1e6, vmbbench::Median(cc) * 1e6);
    vmbbench::PrintSpread("ours / libexiv2 processor time", cpuWhole);
    if (mb > mf && ma >= mf)
      std::printf("  %-44s %7.3f (medians)\n", "  the same over the static C program's", (ma - mf) / (mb - mf));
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
    const std::vector<TagRef> list = TagsOf(small.string());
    int foundSmall = 0, foundLarge = 0;
    const vmbbench::Alternated t = vmbbench::AlternateCalls(
        21, 0.05, [&] { foundSmall = OursEveryTag(small.string(), list); },
        [&] { foundLarge = OursEveryTag(large.string(), list); });
    std::vector<double> ratios;
    for (size_t r = 0; r < t.a.size(); ++r) ratios.push_back(t.b[r] / t.a[r]);
    const bool ok = foundSmall == static_cast<int>(list.size()) && foundLarge == foundSmall && !list.empty();
    failures += !ok;
    std::printf("  the same %zu tags in front of 1 MP and 24 MP of picture data: %.1f us and %.1f us (medians)%s\n",
                list.size(), t.MedianA() * 1e6, t.MedianB() * 1e6, ok ? "" : "; tags not found");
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
  std::printf("Date taken of %zu camera JPEGs (variants of the camera fixtures, 1.5-5 MB each), one thread;\n"
              "ours and libexiv2 in turn, medians of the rounds (load average at start: ",
              n);
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("%.2f %.2f %.2f", load[0], load[1], load[2]);
  std::printf(")\n");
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
    PrintRow("in this process (warm):", t.MedianA() / n, t.MedianB() / n, t.MedianRatio(), ow, pw);
  }

  // A process per file: each reader's program started for one file, in
  // turn file by file, beside the floor: a static C program that starts and
  // does nothing (and, for comparison, a C++ program linked as libexiv2's
  // that reads nothing). What each reader adds over the floor is its own
  // start-up and read.
  const std::string floorProgram = (helpers / "exif_none_c").string();
  const std::string cxxProgram = (helpers / "exif_date_none").string();
  {
    std::vector<double> floor, cxx, ours, peer, ratios;
    int ow = 0, pw = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        std::string outA, outB, outF, outC;
        bool okA = false, okB = false;
        const auto t = vmbbench::InTurn(
            1 + static_cast<int>((i + pass) % 4),
            {[&] { okA = vmbbench::RunProgramOutput({oursProgram, g_photos[i].path}, outA); },
             [&] { okB = vmbbench::RunProgramOutput({peerProgram, g_photos[i].path}, outB); },
             [&] { vmbbench::RunProgramOutput({floorProgram}, outF); },
             [&] { vmbbench::RunProgramOutput({cxxProgram, g_photos[i].path}, outC); }});
        if (pass == 0) {
          ow += !okA || outA != g_photos[i].date + "\n";
          pw += !okB || outB != g_photos[i].date + "\n";
        }
        // The last round of the turn: its order differs from file to file.
        ours.push_back(t[0].back());
        peer.push_back(t[1].back());
        floor.push_back(t[2].back());
        cxx.push_back(t[3].back());
        ratios.push_back(t[1].back() / t[0].back());
      }
    }
    failures += ow + pw;
    const double f = vmbbench::Median(floor), a = vmbbench::Median(ours), b = vmbbench::Median(peer);
    PrintRow("a process per file:", a, b, vmbbench::Median(ratios), ow, pw);
    PrintRow("  over the static C program's", a - f, b - f, (b - f) / (a - f), ow, pw);
    std::printf("  %-34s %8.1f us (a static C program that starts and ends)\n", "  the floor:", f * 1e6);
    std::printf("  %-34s %8.1f us (a C++ program linked as libexiv2's, reading nothing)\n", "  an empty C++ program:",
                vmbbench::Median(cxx) * 1e6);
  }

  // A process for the whole list: start-up once, then every file.
  {
    std::vector<std::string> args{oursProgram}, peerArgs{peerProgram}, floorArgs{floorProgram};
    for (const Photo& p : g_photos) args.push_back(p.path), peerArgs.push_back(p.path);
    std::string outA, outB, outF;
    bool okA = true, okB = true;
    const auto t = vmbbench::InTurn(9, {[&] { okA = vmbbench::RunProgramOutput(args, outA) && okA; },
                                        [&] { okB = vmbbench::RunProgramOutput(peerArgs, outB) && okB; },
                                        [&] { vmbbench::RunProgramOutput(floorArgs, outF); }});
    const int ow = okA ? Wrong(Lines(outA)) : static_cast<int>(n);
    const int pw = okB ? Wrong(Lines(outB)) : static_cast<int>(n);
    failures += ow + pw;
    std::vector<double> ratios;
    for (size_t r = 0; r < t[0].size(); ++r) ratios.push_back(t[1][r] / t[0][r]);
    const double f = vmbbench::Median(t[2]), a = vmbbench::Median(t[0]), b = vmbbench::Median(t[1]);
    PrintRow("a process for the whole list:", a / n, b / n, vmbbench::Median(ratios), ow, pw);
    PrintRow("  over the static C program's", (a - f) / n, (b - f) / n, (b - f) / (a - f), ow, pw);
  }
  failures += EveryTag(dir);
  fs::remove_all(dir);
  if (failures) std::printf("  some dates were not read as written: the figures do not count\n");
  return failures ? 1 : 0;
}
