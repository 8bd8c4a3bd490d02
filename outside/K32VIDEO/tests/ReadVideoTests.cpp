/*
 * Reads generated clips through the library's frame readers and checks the DIBs, positions and
 * return codes that come back. Each reader follows the same order: file information first, then
 * begin, reads with the handle that begin stored, and end. Frames are recognised by the colour of
 * their centre pixel, which the clip maker derives from the frame number. Other tests cover a file
 * without pictures, handles that are not valid, and readers working at the same time on separate
 * threads.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "k32videotest/VideoMaker.h"
#include "k32Comm/ErrorRecord.h"
#include "testing/TestEnvironment.h"

namespace {

KVIDEOFILEINFO OpenInfo(const std::string& path) {
  KVIDEOFILEINFO info{};
  // The record starts zeroed and the copy stops one byte short of the array, so the name stays
  // terminated even when it is cut.
  std::strncpy(info.szFileName, path.c_str(), sizeof info.szFileName - 1);
  EXPECT_EQ(kVideoGetFileInfo(&info), 1) << path;
  return info;
}

// The colour of the DIB's centre pixel (rows bottom-up, blue-green-red).
k32videotest::Rgb Centre(const BITMAPINFOHEADER* h) {
  // DIB rows are padded to a multiple of 4 bytes: 33 pixels take 99 bytes and a stride of 100,
  // while 64 pixels take exactly 192.
  const size_t stride = (static_cast<size_t>(h->biWidth) * 3 + 3) & ~size_t{3};
  const auto* bits = reinterpret_cast<const uint8_t*>(h) + h->biSize;
  const uint8_t* p = bits + stride * (h->biHeight / 2) + 3 * (h->biWidth / 2);
  return {p[2], p[1], p[0]};
}

// The clips go through lossy coding and a colour conversion, so each channel may be off by up to
// 12.
void ExpectNear(k32videotest::Rgb got, k32videotest::Rgb want, const std::string& what) {
  EXPECT_NEAR(got.r, want.r, 12) << what;
  EXPECT_NEAR(got.g, want.g, 12) << what;
  EXPECT_NEAR(got.b, want.b, 12) << what;
}

}  // namespace

TEST(K32VIDEORead, FramesAsBottomUpDibs) {
  const auto dir = vmbtest::MakeScratchDir();
  for (const char* name : {"clip.avi", "clip.mp4"}) {
    const auto path = dir / name;
    k32videotest::MakeVideo(path, 64, 48, 8, 10, std::string(name).ends_with(".avi") ? "mjpeg" : "mpeg4");
    KVIDEOFILEINFO info = OpenInfo(path.string());
    int one = 1;
    KVIDEOREADSTATE state{};
    ASSERT_EQ(kVideoReadVideoBegin(&info, &one, &state, nullptr), 1) << name;
    ASSERT_NE(state.hReader, nullptr);

    BITMAPINFOHEADER* dib = nullptr;
    // Starts at a value that frame 0 cannot have, so the 0 expected below shows that the call
    // wrote it.
    DWORD position = 99;
    ASSERT_EQ(kVideoReadVideo(&info, 0, &dib, &position, state.hReader), 1) << name;
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biSize, 40u);
    EXPECT_EQ(dib->biWidth, 64);
    EXPECT_EQ(dib->biHeight, 48) << "bottom-up";
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->biSizeImage, 64u * 3 * 48);
    EXPECT_EQ(position, 0u);
    ExpectNear(Centre(dib), k32videotest::FrameColour(0), std::string(name) + " frame 0");

    // Any frame, backwards too; past the end gives the last one.
    for (int frame : {5, 2, 7, 50}) {
      ASSERT_EQ(kVideoReadVideo(&info, frame, &dib, &position, state.hReader), 1) << frame;
      // The clip has frames 0 to 7 at 10 a second, 100 ms apart. Frame 50 therefore shows frame 7
      // and reports position 700, not 5000.
      const int shown = frame > 7 ? 7 : frame;
      ExpectNear(Centre(dib), k32videotest::FrameColour(shown), std::string(name) + " frame " + std::to_string(frame));
      EXPECT_EQ(position, static_cast<DWORD>(shown * 100)) << frame;
    }
    EXPECT_TRUE(kVideoReadVideoEnd(&info, state.hReader));
    EXPECT_FALSE(kVideoReadVideoEnd(&info, state.hReader)) << "a handle ends once";
    EXPECT_EQ(kVideoReadVideo(&info, 0, &dib, nullptr, state.hReader), 0) << "a stale handle is refused";
  }
}

TEST(K32VIDEORead, SoundFilesHaveNoFrames) {
  const auto path = vmbtest::MakeScratchDir() / "note.wav";
  k32videotest::MakeWave(path, 8000, 1, 1);
  KVIDEOFILEINFO info = OpenInfo(path.string());
  KVIDEOREADSTATE state{};
  EXPECT_EQ(kVideoReadVideoBegin(&info, nullptr, &state, nullptr), 0);
  EXPECT_EQ(state.hReader, nullptr);
  // The failed begin also leaves its reason in the error record, which is cleared next so that it
  // does not linger for later checks.
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), KVIDEO_ERR_UNSUPPORTED);
  c32ResetDLLErrInfo();
  BITMAPINFOHEADER* dib = nullptr;
  // This value never came from a begin call, so the read has to refuse it.
  EXPECT_EQ(kVideoReadVideo(&info, 0, &dib, nullptr, reinterpret_cast<HANDLE>(0x1234)), 0);
}

TEST(K32VIDEORead, ReadersOnSeveralThreads) {
  const auto path = vmbtest::MakeScratchDir() / "clip.avi";
  k32videotest::MakeVideo(path, 32, 32, 4, 10);
  std::vector<std::thread> threads;
  // Each thread writes only its own int, which needs no lock. A vector of bool could pack several
  // results into one byte and make those writes race.
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      KVIDEOFILEINFO info{};
      std::strncpy(info.szFileName, path.c_str(), sizeof info.szFileName - 1);
      // An early return leaves this thread's entry at 0, which the comparison after the joins
      // reports.
      if (kVideoGetFileInfo(&info) != 1) return;
      KVIDEOREADSTATE state{};
      if (kVideoReadVideoBegin(&info, nullptr, &state, nullptr) != 1) return;
      BITMAPINFOHEADER* dib = nullptr;
      ok[t] = kVideoReadVideo(&info, t, &dib, nullptr, state.hReader) == 1 && dib->biWidth == 32;
      kVideoReadVideoEnd(&info, state.hReader);
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(4, 1));
}
