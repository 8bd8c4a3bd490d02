// DevelopRawImage (through the library's full development) on a DNG of
// 6000 x 4000 pixels written here, at noise settings 0, 50 and 100, in
// megapixels a second, beside dcraw_emu developing the same file to linear
// 16 bits (its time includes reading and demosaicing the file, which ours
// has done before the clock starts; the decode alone is timed too). Then
// the preview's refresh of a 1600 x 1000 block after a change of settings,
// against its target of 100 ms.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/RawDng.h"
#include "bench/BenchCommon.h"
#include "k32RawAdjust/RawAdjust.h"
#include "klibraw/KLibRaw.h"

namespace fs = std::filesystem;

int main() {
  const fs::path dir = vmbbench::MakeScratchFolder("raw_develop");
  if (dir.empty()) return 1;
  const fs::path dng = dir / "big.dng";
  rawtest::DngSpec spec;
  spec.width = 6000;
  spec.height = 4000;
  if (!rawtest::WriteDng(dng, spec)) return 1;
  const double mp = spec.width * static_cast<double>(spec.height) / 1e6;

  std::vector<WORD> decoded;
  int w = 0, h = 0;
  const double decode = vmbbench::TimeOf([&] {
    InitDCRaw(dng.c_str());
    QuickInterpolate();
    ConvertRawToRGB();
    GetImageDimension(&w, &h);
    decoded.assign(static_cast<size_t>(w) * h * 3, 0);
    WORD bits = 0;
    GetImageData16(decoded.data(), decoded.size() * 2, &bits);
  });
  std::printf("decode (klibraw, bilinear): %.2f s, %.1f MP/s\n", decode, mp / decode);

  std::vector<WORD> out(decoded.size());
  double plain = 0;
  for (int noise : {0, 50, 100}) {
    SetLumSmooth(noise);
    SetColorNoiseReduction(noise);
    SetSharpenValue(noise);
    std::vector<double> times;
    for (int round = 0; round < 2; ++round) {
      SetRawImageData(decoded.data(), w, h, 16);
      times.push_back(vmbbench::TimeOf([&] { GetAdjustedRawImageData(out.data()); }));
    }
    const double s = *std::min_element(times.begin(), times.end());
    std::printf("DevelopRawImage, noise %3d: %.2f s, %.1f MP/s\n", noise, s, mp / s);
    if (noise == 0) plain = s;
  }
  FreeDCRaw();

  const fs::path ppm = dir / "ref.ppm";
  const double peer = vmbbench::TimeOf([&] {
    vmbbench::RunProgram({"dcraw_emu", "-q", "0", "-4", "-o", "0", "-w", "-Z", ppm.string(), dng.string()});
  });
  std::printf("dcraw_emu -q 0 -4 (decode and develop): %.2f s, %.1f MP/s\n", peer, mp / peer);
  std::printf("ours, decode and develop at noise 0: %.2f s, %.1f MP/s (%.2f of dcraw_emu's rate)\n", decode + plain,
              mp / (decode + plain), peer / (decode + plain));

  // The preview: a 1600 x 1000 block developed after each change.
  const int pw = 1600, ph = 1000;
  std::vector<WORD> preview(static_cast<size_t>(pw) * ph * 3);
  for (int y = 0; y < ph; ++y)
    std::copy_n(decoded.begin() + static_cast<ptrdiff_t>(y) * w * 3, pw * 3,
                preview.begin() + static_cast<ptrdiff_t>(y) * pw * 3);
  SetLumSmooth(0);
  SetColorNoiseReduction(0);
  SetSharpenValue(0);
  SetRawPreviewData(preview.data(), pw, ph, 16);
  std::vector<double> refresh;
  for (int round = 0; round < 6; ++round) {
    std::vector<WORD> block = preview;
    SetExposureValue(round % 2 ? 0.5f : 0.0f);
    refresh.push_back(vmbbench::TimeOf([&] { render_preview_x_16(block.data(), block.data(), 0, 0, pw, ph, pw * 3); }));
  }
  std::printf("preview refresh of 1600 x 1000: %.1f ms (target 100 ms)\n", vmbbench::Median(refresh) * 1000);
  FreeRawData();
  fs::remove_all(dir);
  return 0;
}
