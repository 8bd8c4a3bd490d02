// Camera RAW development of a DNG of 6000 x 4000 pixels written here,
// beside dcraw_emu developing the same file to 16 bits at the same
// (bilinear) quality and to the same rendering. Both sides do the same work
// as a program of their own, started for the file: open and decode it,
// develop it and write a 16-bit PPM of 144 MB (ours is this program started
// again with "develop": it develops the decoder's own picture in place, as
// the program does, and writes it a band of rows at a time, as dcraw_emu
// writes). Rounds alternate which side goes first; the figures are min /
// median / max over the rounds with the cores each side kept busy, and the
// processor time (user + system) of each side with its ratio, which a
// machine busy with other work disturbs less than the real time, beside
// each side's minor page faults and peak resident size. Started under
// taskset with one core, both sides (and our own steps) work on that core.
//
// The rendering: our development at the dialog's neutral settings is not
// linear. It ends in the brightness tone curve ln(1 + E x) / ln(1 + E)
// (E = 0.45^-3 - 1) and the 255/247 level stretch of the final sharpening,
// and its white balance puts this picture's white at 0.615 of full scale
// before the curve: a mid grey of the scene comes out at 0.60 of full
// scale, where dcraw_emu's linear "-4" writes 0.50. dcraw_emu has no
// logarithmic curve; its gamma curve with power 2.61, toe slope 3.05 and
// brightness 0.72, without its automatic brightening ("-6 -W -g 2.61 3.05
// -b 0.72"), was fitted to ours for this picture's balance and stays within
// 0.7 % of full scale of it over the whole range. The two pictures are
// then compared: the mean of each channel on each side, their mean and
// largest difference. Our own steps (decode; development in place at noise
// settings 0, 50 and 100) are timed apart in this process, and then the
// preview's refresh of a 1600 x 1000 block after a change of settings,
// against 100 ms.
//
// Usage: raw_develop_bench [rounds (5)] [ours]: with "ours", only our side's
// whole development in this process, for a profiler or /usr/bin/time -v.
//        raw_develop_bench develop IN.dng OUT.ppm: our side's program.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "testing/RawDng.h"
#include "bench/BenchCommon.h"
#include "k32RawAdjust/RawAdjust.h"
#include "klibraw/KLibRaw.h"
#include "platform/HeapReuse.h"

namespace fs = std::filesystem;

namespace {

// A picture that is written whole before it is read: not zeroed first, as
// the program's own blocks.
struct Block {
  std::unique_ptr<WORD[]> px;
  size_t size = 0;
  void Allocate(size_t n) { px.reset(new WORD[n]), size = n; }
  WORD* data() { return px.get(); }
  const WORD* data() const { return px.get(); }
};

// A binary 16-bit PPM (big-endian samples), as dcraw_emu writes, of a
// picture of `step` values a pixel (the first three written), a band of
// rows at a time.
bool WritePpm16(const fs::path& path, const WORD* px, int step, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n65535\n", w, h);
  constexpr int kBandRows = 16;
  std::vector<unsigned char> band(static_cast<size_t>(w) * 6 * kBandRows);
  bool ok = true;
  for (int y0 = 0; y0 < h && ok; y0 += kBandRows) {
    const int rows = std::min(kBandRows, h - y0);
    const size_t pixels = static_cast<size_t>(w) * rows;
    const WORD* s = px + static_cast<size_t>(y0) * w * step;
    unsigned char* d = band.data();
    for (size_t i = 0; i < pixels; ++i, s += step, d += 6)
      for (int c = 0; c < 3; ++c) {
        d[c * 2] = static_cast<unsigned char>(s[c] >> 8);
        d[c * 2 + 1] = static_cast<unsigned char>(s[c]);
      }
    ok = std::fwrite(band.data(), 1, pixels * 6, f) == pixels * 6;
  }
  return std::fclose(f) == 0 && ok;
}

// Processor time (user + system) beside the real time: on a machine
// shared with other work the real time says as much about that work.
void PrintProcessorTimes(const std::string& aName, const std::vector<vmbbench::Timing>& a,
                         const std::string& bName, const std::vector<vmbbench::Timing>& b) {
  std::vector<double> ca, cb, r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    ca.push_back(a[i].cpu), cb.push_back(b[i].cpu);
    if (b[i].cpu > 0) r.push_back(a[i].cpu / b[i].cpu);
  }
  std::printf("  processor time %s %s s, %s %s s (min/median/max)\n", aName.c_str(), vmbbench::Spread(ca).c_str(),
              bName.c_str(), vmbbench::Spread(cb).c_str());
  vmbbench::PrintSpread("processor time " + aName + " / processor time " + bName, r);
}

// Our whole development of `dng` into a 16-bit PPM at `out`, as the
// program does it.
bool Develop(const std::string& dng, const std::string& out) {
  int w = 0, h = 0;
  InitDCRaw(dng.c_str());
  QuickInterpolate();
  bool ok = ConvertRawToRGB() == 1 && GetImageDimension(&w, &h);
  SetLumSmooth(0);
  SetColorNoiseReduction(0);
  SetSharpenValue(0);
  WORD* px = ok ? GetImageData16InPlace() : nullptr;
  ok = px && DevelopRawImageInPlace(px, w, h) > 0 && WritePpm16(out, px, 4, w, h);
  FreeDCRaw();
  return ok;
}

// A binary 16-bit PPM's size and samples (host order); false when the file
// is not one.
bool ReadPpm16(const fs::path& path, int& w, int& h, std::vector<uint16_t>& px) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  bool ok = std::fscanf(f, "P6 %d %d %d", &w, &h, &maxval) == 3 && std::fgetc(f) != EOF && maxval == 65535 &&
            w > 0 && h > 0 && w <= 100000 && h <= 100000;
  if (ok) {
    const size_t n = size_t(w) * size_t(h) * 3;
    std::vector<unsigned char> bytes(n * 2);
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    px.resize(n);
    for (size_t i = 0; ok && i < n; ++i) px[i] = uint16_t(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  }
  std::fclose(f);
  return ok;
}

// The two sides' pictures beside each other: each channel's mean, the mean
// and largest difference of the samples and the peak signal-to-noise ratio
// (over the area both cover).
void ComparePictures(const fs::path& ours, const fs::path& peer) {
  int ow = 0, oh = 0, pw = 0, ph = 0;
  std::vector<uint16_t> a, b;
  if (!ReadPpm16(ours, ow, oh, a) || !ReadPpm16(peer, pw, ph, b)) {
    std::printf("  the two pictures cannot be read for a comparison\n");
    return;
  }
  const int w = std::min(ow, pw), h = std::min(oh, ph);
  double meanA[3] = {}, meanB[3] = {}, diff = 0, squares = 0;
  int largest = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int va = a[(size_t(y) * ow + x) * 3 + c], vb = b[(size_t(y) * pw + x) * 3 + c];
        meanA[c] += va, meanB[c] += vb;
        diff += std::abs(va - vb);
        squares += double(va - vb) * (va - vb);
        largest = std::max(largest, std::abs(va - vb));
      }
  const double n = double(w) * h;
  for (int c = 0; c < 3; ++c) meanA[c] /= n, meanB[c] /= n;
  const double allA = (meanA[0] + meanA[1] + meanA[2]) / 3, allB = (meanB[0] + meanB[1] + meanB[2]) / 3;
  std::printf("\nthe pictures (16-bit samples; ours %dx%d, dcraw_emu %dx%d, compared over %dx%d):\n", ow, oh, pw, ph,
              w, h);
  std::printf("  channel means R G B: ours %.0f %.0f %.0f, dcraw_emu %.0f %.0f %.0f\n", meanA[0], meanA[1], meanA[2],
              meanB[0], meanB[1], meanB[2]);
  std::printf("  our mean / dcraw_emu's mean %.3f; mean difference of a sample %.0f (%.1f %% of full scale), "
              "largest %d\n",
              allB > 0 ? allA / allB : 0.0, diff / (n * 3), diff / (n * 3) / 655.35, largest);
  if (squares > 0)
    std::printf("  peak signal to noise %.1f dB\n", 10 * std::log10(65535.0 * 65535.0 * n * 3 / squares));
}

}  // namespace

int main(int argc, char** argv) {
  // As the program does at its start.
  platform::KeepFreedMemoryForReuse();
  if (argc == 4 && std::string(argv[1]) == "develop") return Develop(argv[2], argv[3]) ? 0 : 1;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = vmbbench::MakeScratchFolder("raw_develop");
  if (dir.empty()) return 1;
  const fs::path dng = dir / "big.dng";
  rawtest::DngSpec spec;
  spec.width = 6000;
  spec.height = 4000;
  if (!rawtest::WriteDng(dng, spec)) return 1;
  const double mp = spec.width * static_cast<double>(spec.height) / 1e6;
  std::printf("%.0f MP DNG, %d rounds, each side on cores %s\n", mp, rounds, vmbbench::CoresUsed().c_str());

  // The whole development, ours and dcraw_emu's, each a program started
  // for the file and writing its picture.
  const fs::path oursOut = dir / "ours.ppm", peerOut = dir / "peer.ppm";
  const std::string self = (vmbbench::ProgramFolder() / "raw_develop_bench").string();
  bool oursOk = true, peerOk = true;
  std::vector<double> oursFaults, peerFaults, oursPeak, peerPeak;
  auto program = [](const std::vector<std::string>& argv, bool& ok, std::vector<double>& faults,
                    std::vector<double>& peak) {
    rusage u{};
    ok = vmbbench::RunProgramUsage(argv, u) && ok;
    faults.push_back(double(u.ru_minflt));
    peak.push_back(double(u.ru_maxrss) / 1024.0);
  };
  // Our side alone in this process, for a profiler or /usr/bin/time -v.
  if (argc > 2 && std::string(argv[2]) == "ours") {
    std::vector<vmbbench::Timing> alone;
    for (int r = 0; r < rounds; ++r)
      alone.push_back(vmbbench::TimeWithProcessor([&] { oursOk = Develop(dng, oursOut) && oursOk; }, false));
    vmbbench::PrintTimings(std::string("ours alone, in this process") + (oursOk ? "" : " (FAILED)"), alone);
    fs::remove_all(dir);
    return oursOk ? 0 : 1;
  }
  const std::vector<vmbbench::Contender> sides = {
      {"ours (a process: decode, develop, write)",
       [&] { program({self, "develop", dng.string(), oursOut.string()}, oursOk, oursFaults, oursPeak); }, true},
      {"dcraw_emu -q 0 -6 -W -g 2.61 3.05 -b 0.72 -o 0 -w -Z",
       [&] {
         program({"dcraw_emu", "-q", "0", "-6", "-W", "-g", "2.61", "3.05", "-b", "0.72", "-o", "0", "-w", "-Z",
                  peerOut.string(), dng.string()},
                 peerOk, peerFaults, peerPeak);
       },
       true}};
  vmbbench::PrintHeading("decode, develop and write a 16-bit PPM, each side a program of its own", rounds);
  const auto whole = vmbbench::RunInTurn(rounds, sides);
  if (!oursOk || !peerOk) std::printf("  FAILED: ours %s, dcraw_emu %s\n", oursOk ? "ran" : "failed",
                                      peerOk ? "ran" : "failed");
  vmbbench::PrintRounds(sides, whole);
  PrintProcessorTimes("ours", whole[0], "dcraw_emu", whole[1]);
  std::printf("  minor page faults ours %s, dcraw_emu %s (min/median/max)\n", vmbbench::Spread(oursFaults, 1, 0).c_str(),
              vmbbench::Spread(peerFaults, 1, 0).c_str());
  std::printf("  peak resident size ours %s MB, dcraw_emu %s MB (min/median/max)\n",
              vmbbench::Spread(oursPeak, 1, 0).c_str(), vmbbench::Spread(peerPeak, 1, 0).c_str());
  if (oursOk && peerOk) ComparePictures(oursOut, peerOut);

  // Our steps apart: the decode, then the development in place of a copy
  // of the decoder's picture made before each round.
  int w = 0, h = 0;
  std::vector<vmbbench::Timing> decodes;
  for (int r = 0; r < rounds; ++r)
    decodes.push_back(vmbbench::TimeWithProcessor(
        [&] {
          InitDCRaw(dng.c_str());
          QuickInterpolate();
          oursOk = ConvertRawToRGB() == 1 && oursOk;
        },
        false));
  std::printf("\nour steps:\n");
  vmbbench::PrintTimings("decode (klibraw, bilinear)", decodes);
  Block decoded, kept, work;
  const WORD* inPlace = GetImageDimension(&w, &h) ? GetImageData16InPlace() : nullptr;
  if (!inPlace) return 1;
  decoded.Allocate(static_cast<size_t>(w) * h * 3);
  kept.Allocate(static_cast<size_t>(w) * h * 4);
  std::copy_n(inPlace, kept.size, kept.data());
  if (!GetImageData16(decoded.data(), decoded.size * 2, nullptr)) return 1;
  FreeDCRaw();
  work.Allocate(kept.size);
  for (int noise : {0, 50, 100}) {
    SetLumSmooth(noise);
    SetColorNoiseReduction(noise);
    SetSharpenValue(noise);
    std::vector<vmbbench::Timing> times;
    for (int round = 0; round < rounds; ++round) {
      std::copy_n(kept.data(), kept.size, work.data());
      times.push_back(vmbbench::TimeWithProcessor([&] { DevelopRawImageInPlace(work.data(), w, h); }, false));
    }
    vmbbench::PrintTimings("develop in place, noise " + std::to_string(noise), times);
  }

  // The preview: a 1600 x 1000 block developed after each change.
  const int pw = 1600, ph = 1000;
  std::vector<WORD> preview(static_cast<size_t>(pw) * ph * 3);
  for (int y = 0; y < ph; ++y)
    std::copy_n(decoded.data() + static_cast<ptrdiff_t>(y) * w * 3, pw * 3,
                preview.begin() + static_cast<ptrdiff_t>(y) * pw * 3);
  SetLumSmooth(0);
  SetColorNoiseReduction(0);
  SetSharpenValue(0);
  SetRawPreviewData(preview.data(), pw, ph, 16);
  std::vector<vmbbench::Timing> refresh;
  for (int round = 0; round < std::max(6, rounds); ++round) {
    std::vector<WORD> block = preview;
    SetExposureValue(round % 2 ? 0.5f : 0.0f);
    refresh.push_back(vmbbench::TimeWithProcessor(
        [&] { render_preview_x_16(block.data(), block.data(), 0, 0, pw, ph, pw * 3); }, false));
  }
  std::vector<double> ms;
  for (const auto& t : refresh) ms.push_back(t.wall);
  std::printf("\npreview refresh of 1600 x 1000: %s ms (min/median/max; target 100 ms)\n",
              vmbbench::Spread(ms, 1000, 1).c_str());
  vmbbench::PrintTimings("preview refresh", refresh);
  std::vector<double> cpuMs;
  for (const auto& t : refresh) cpuMs.push_back(t.cpu);
  std::printf("  processor time of a refresh: %s ms (min/median/max)\n", vmbbench::Spread(cpuMs, 1000, 1).c_str());
  FreeRawData();
  fs::remove_all(dir);
  return 0;
}
