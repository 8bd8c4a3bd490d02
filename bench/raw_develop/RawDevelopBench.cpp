// Camera RAW development of a DNG of 6000 x 4000 pixels written here,
// beside dcraw_emu developing the same file to linear 16 bits at the same
// (bilinear) quality. Both sides do the same work: open and decode the
// file, develop it and write a 16-bit PPM of 144 MB. Rounds alternate which
// side goes first; the figures are min / median / max over the rounds with
// the cores each side kept busy, and the processor time (user + system) of
// each side with its ratio, which a machine busy with other work disturbs
// less than the real time. Our own steps (decode; development at noise
// settings 0, 50 and 100) are timed apart, and then the preview's refresh of
// a 1600 x 1000 block after a change of settings, against 100 ms.
//
// Usage: raw_develop_bench [rounds (5)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// The decoder's linear 16-bit picture of `dng`; false when it failed.
bool Decode(const fs::path& dng, Block& pixels, int& w, int& h) {
  InitDCRaw(dng.c_str());
  QuickInterpolate();
  if (ConvertRawToRGB() != 1 || !GetImageDimension(&w, &h)) return false;
  pixels.Allocate(static_cast<size_t>(w) * h * 3);
  WORD bits = 0;
  const bool ok = GetImageData16(pixels.data(), pixels.size * 2, &bits) != 0;
  FreeDCRaw();
  return ok;
}

// A binary 16-bit PPM (big-endian samples), as dcraw_emu writes.
bool WritePpm16(const fs::path& path, const Block& rgb, int w, int h) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n65535\n", w, h);
  std::vector<unsigned char> row(static_cast<size_t>(w) * 6);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    const WORD* s = rgb.data() + static_cast<size_t>(y) * w * 3;
    for (size_t i = 0; i < static_cast<size_t>(w) * 3; ++i) {
      row[i * 2] = static_cast<unsigned char>(s[i] >> 8);
      row[i * 2 + 1] = static_cast<unsigned char>(s[i]);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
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

}  // namespace

int main(int argc, char** argv) {
  // As the program does at its start.
  platform::KeepFreedMemoryForReuse();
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

  // The whole development, ours and dcraw_emu's, each writing its file.
  const fs::path oursOut = dir / "ours.ppm", peerOut = dir / "peer.ppm";
  bool oursOk = true, peerOk = true;
  auto ours = [&] {
    Block decoded;
    int w = 0, h = 0;
    oursOk = Decode(dng, decoded, w, h) && oursOk;
    SetLumSmooth(0);
    SetColorNoiseReduction(0);
    SetSharpenValue(0);
    SetRawImageData(decoded.data(), w, h, 16);
    Block out;
    out.Allocate(decoded.size);
    oursOk = GetAdjustedRawImageData(out.data()) > 0 && WritePpm16(oursOut, out, w, h) && oursOk;
    FreeRawData();
  };
  auto peer = [&] {
    peerOk = vmbbench::RunProgram({"dcraw_emu", "-q", "0", "-4", "-o", "0", "-w", "-Z", peerOut.string(),
                                   dng.string()}) && peerOk;
  };
  const vmbbench::AlternatedTimings whole = vmbbench::AlternateTimed(rounds, ours, false, peer, true);
  std::printf("\ndecode, develop and write a 16-bit PPM:\n");
  vmbbench::PrintTimings(std::string("ours") + (oursOk ? "" : " (FAILED)"), whole.a);
  vmbbench::PrintTimings(std::string("dcraw_emu -q 0 -4") + (peerOk ? "" : " (FAILED)"), whole.b);
  vmbbench::PrintRatio("ours", whole.a, "dcraw_emu", whole.b);
  PrintProcessorTimes("ours", whole.a, "dcraw_emu", whole.b);

  // Our steps apart.
  Block decoded;
  int w = 0, h = 0;
  std::vector<vmbbench::Timing> decodes;
  for (int r = 0; r < rounds; ++r)
    decodes.push_back(vmbbench::TimeWithProcessor([&] { Decode(dng, decoded, w, h); }, false));
  std::printf("\nour steps:\n");
  vmbbench::PrintTimings("decode (klibraw, bilinear)", decodes);
  Block out;
  out.Allocate(decoded.size);
  for (int noise : {0, 50, 100}) {
    SetLumSmooth(noise);
    SetColorNoiseReduction(noise);
    SetSharpenValue(noise);
    std::vector<vmbbench::Timing> times;
    for (int round = 0; round < rounds; ++round) {
      SetRawImageData(decoded.data(), w, h, 16);
      times.push_back(vmbbench::TimeWithProcessor([&] { GetAdjustedRawImageData(out.data()); }, false));
    }
    vmbbench::PrintTimings("develop, noise " + std::to_string(noise), times);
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
