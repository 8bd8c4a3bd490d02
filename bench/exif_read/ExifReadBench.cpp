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

#include <unistd.h>

#include <cstdio>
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
  // turn file by file, beside the floor: a C++ program of the same runtime
  // that starts and reads nothing. What each reader adds over the floor is
  // its own start-up and read.
  const std::string floorProgram = (helpers / "exif_date_none").string();
  {
    std::vector<double> floor, ours, peer, ratios;
    int ow = 0, pw = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t i = 0; i < n; ++i) {
        std::string outA, outB, outF;
        bool okA = false, okB = false;
        const auto t = vmbbench::InTurn(
            1 + static_cast<int>((i + pass) % 3),
            {[&] { okA = vmbbench::RunProgramOutput({oursProgram, g_photos[i].path}, outA); },
             [&] { okB = vmbbench::RunProgramOutput({peerProgram, g_photos[i].path}, outB); },
             [&] { vmbbench::RunProgramOutput({floorProgram, g_photos[i].path}, outF); }});
        if (pass == 0) {
          ow += !okA || outA != g_photos[i].date + "\n";
          pw += !okB || outB != g_photos[i].date + "\n";
        }
        // The last round of the turn: its order differs from file to file.
        ours.push_back(t[0].back());
        peer.push_back(t[1].back());
        floor.push_back(t[2].back());
        ratios.push_back(t[1].back() / t[0].back());
      }
    }
    failures += ow + pw;
    const double f = vmbbench::Median(floor), a = vmbbench::Median(ours), b = vmbbench::Median(peer);
    PrintRow("a process per file:", a, b, vmbbench::Median(ratios), ow, pw);
    PrintRow("  the same over the empty program's", a - f, b - f, (b - f) / (a - f), ow, pw);
    std::printf("  %-34s %8.1f us (a C++ program that starts and ends)\n", "  the empty program:", f * 1e6);
  }

  // A process for the whole list: start-up once, then every file.
  {
    std::vector<std::string> args{oursProgram}, peerArgs{peerProgram}, floorArgs{floorProgram};
    for (const Photo& p : g_photos)
      args.push_back(p.path), peerArgs.push_back(p.path), floorArgs.push_back(p.path);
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
    PrintRow("  the same over the empty program's", (a - f) / n, (b - f) / n, (b - f) / (a - f), ow, pw);
  }
  fs::remove_all(dir);
  if (failures) std::printf("  some dates were not read as written: the figures do not count\n");
  return failures ? 1 : 0;
}
