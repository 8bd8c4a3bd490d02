// A show of generated 12-megapixel pictures, 3 seconds each, rendered to an
// MPEG-4 file of 1280x720 at 25 frames a second (H.264, cuts between the
// slides, no sound), beside ffmpeg encoding the same frames with the same
// encoder and settings from pictures already reduced to 1280x720 (its time
// holds no reading of the large pictures, but it turns every repeated
// frame from RGB into the encoder's YUV, where ours turns each slide once).
// Rounds alternate between the two; the medians and the median ratio are
// printed.
//
//   slideshow_render_bench [slides=100] [rounds=3] [seconds a slide=3]
//
// Target: our time at most 1.5 times ffmpeg's.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "VmbSlide/VmbSlide.h"
#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;  // 12 megapixels

bool WritePicture(const fs::path& path, int seed) {
  HBUF32 buffer = nullptr;
  if (!buf32Alloc(&buffer, 24, kWidth, kHeight, BUF32_KIND_PLAIN, nullptr)) return false;
  BYTE* pixels = nullptr;
  buf32Lock(buffer, BUF32_LOCK_WRITE, &pixels);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = pixels + size_t(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      const int shade = 110 + int(60 * std::sin((x + seed * 37) * 0.004) * std::cos(y * 0.005));
      row[3 * x] = BYTE(std::clamp(shade + ((x ^ y) & 15), 0, 255));
      row[3 * x + 1] = BYTE(std::clamp(shade * 4 / 5 + x / 40 + seed, 0, 255));
      row[3 * x + 2] = BYTE(std::clamp(255 - shade + y / 50, 0, 255));
    }
  }
  buf32Unlock(buffer);
  const int ok = kfFileWriteBuffer(path.c_str(), k32FileGetFormatID("JPG", 0), buffer, nullptr, IMGTYPE_RGB24, 0, 0,
                                   nullptr, nullptr);
  buf32Free(buffer);
  return ok == KF_OK;
}

struct Done {
  std::atomic<int> type{0};
  static int Callback(int type, int, int, void* data) {
    if (type == SSRENDER_DONE || type == SSRENDER_ENDED) static_cast<Done*>(data)->type = type;
    return 1;
  }
};

bool RenderOurs(const CSliderArray& slides, const CSliderData& settings, const fs::path& output) {
  KVIDEOSAVEINFO save{};
  save.dwSize = sizeof save;
  save.bVideo = 1;
  save.bAudio = 0;
  save.nWidth = 1280;
  save.nHeight = 720;
  save.dwFrameRate = 25000;
  save.nFormatIndex = DWORD(kVideoGetFormatIndex(1u << 2));  // MP4
  if (!kVideoGetSaveFileInfo(&save)) return false;
  HSSRENDER render = nullptr;
  if (!vmbSSRenderInit(&render, -1, 15, 1, 0, 10, 6, &save)) return false;
  Done done;
  SSRenderProgress progress{0, &Done::Callback, &done, 0, 100};
  CSSAudioSectionArray sections;
  bool ok = vmbSSRender(render, output.c_str(), &slides, &settings, &sections, &progress, nullptr);
  while (ok && done.type == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  vmbSSRenderEnd(render);
  return ok && done.type == SSRENDER_DONE;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int seconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  kVideoInit();
  const fs::path folder = vmbbench::MakeScratchFolder("slideshow-render-bench");
  if (folder.empty()) return 1;
  std::printf("making %d pictures of %dx%d...\n", count, kWidth, kHeight);
  CSliderArray slides;
  CSliderData settings;
  settings.m_nTransition = 0;  // cuts, as the peer's frames
  std::ofstream list(folder / "frames.txt");
  for (int i = 0; i < count; ++i) {
    const fs::path picture = folder / ("slide" + std::to_string(i) + ".jpg");
    const fs::path frame = folder / ("frame" + std::to_string(i) + ".ppm");
    if (!WritePicture(picture, i)) return 1;
    // The peer's frames: the picture fitted into 1280x720, made once.
    if (!vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", picture.string(), "-vf",
                               "scale=1280:720:force_original_aspect_ratio=decrease,"
                               "pad=1280:720:(ow-iw)/2:(oh-ih)/2",
                               frame.string()})) {
      std::fprintf(stderr, "ffmpeg could not prepare the frames\n");
      return 1;
    }
    list << "file '" << frame.string() << "'\nduration " << seconds << "\n";
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", picture.c_str());
    item.m_nDuration = seconds;
    slides.fnAdd(item);
  }
  // ffmpeg's concat list repeats the last file for its duration to count.
  list << "file '" << (folder / ("frame" + std::to_string(count - 1) + ".ppm")).string() << "'\n";
  list.close();

  const fs::path ours = folder / "ours.mp4", peer = folder / "peer.mp4";
  bool oursOk = true, peerOk = true;
  const vmbbench::Alternated t = vmbbench::Alternate(
      rounds, [&] { oursOk = RenderOurs(slides, settings, ours) && oursOk; },
      [&] {
        peerOk = vmbbench::RunProgram({"ffmpeg",
                                       "-nostdin",
                                       "-v",
                                       "error",
                                       "-y",
                                       "-f",
                                       "concat",
                                       "-safe",
                                       "0",
                                       "-i",
                                       (folder / "frames.txt").string(),
                                       "-vf",
                                       "fps=25",
                                       "-frames:v",
                                       std::to_string(count * seconds * 25),
                                       "-pix_fmt",
                                       "yuv420p",
                                       "-c:v",
                                       "libx264",
                                       "-preset",
                                       "veryfast",
                                       "-crf",
                                       "21",
                                       "-g",
                                       "250",
                                       peer.string()}) &&
                 peerOk;
      });
  std::printf("\n%d slides of %dx%d, %d s each, to 1280x720 H.264 at 25 frames a second (%d frames)\n", count, kWidth,
              kHeight, seconds, count * seconds * 25);
  std::printf("  ours (from the 12-megapixel JPEG files)  %s%8.2f s (median of %d)\n", oursOk ? "" : "FAILED ",
              t.MedianA(), rounds);
  std::printf("  ffmpeg (from frames already at 1280x720) %s%8.2f s\n", peerOk ? "" : "FAILED ", t.MedianB());
  std::printf("  ours / ffmpeg (time)                        %8.2f   (target <= 1.5)\n",
              t.MedianB() > 0 ? 1.0 / t.MedianRatio() : 0.0);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return oursOk && peerOk ? 0 : 1;
}
