// Which frame a frame number gives, and frames of every width turned into
// DIBs without writing past them.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DibConverter.h"
#include "FfmpegHandles.h"
#include "K32VIDEO/K32Video.h"
#include "k32videotest/VideoMaker.h"
#include "testing/TestEnvironment.h"

namespace {

// A frame reader on one file, ended with the test.
class Reader {
 public:
  explicit Reader(const std::filesystem::path& path, int mode = 1) {
    std::strncpy(info_.szFileName, path.c_str(), sizeof info_.szFileName - 1);
    EXPECT_EQ(kVideoGetFileInfo(&info_), 1) << path;
    EXPECT_EQ(kVideoReadVideoBegin(&info_, &mode, &state_, nullptr), 1) << path;
  }
  ~Reader() {
    kVideoReadVideoEnd(&info_, state_.hReader);
    kVideoFreeFileInfo(&info_);
  }
  const KVIDEOFILEINFO& Info() const { return info_; }
  // The DIB of a frame, null when the read fails.
  const BITMAPINFOHEADER* Read(int frame, DWORD* position = nullptr) {
    BITMAPINFOHEADER* dib = nullptr;
    return kVideoReadVideo(&info_, frame, &dib, position, state_.hReader) == 1 ? dib : nullptr;
  }
  // The number shown by a frame, -1 when the read fails or shows none.
  int Number(int frame, DWORD* position = nullptr) { return k32videotest::FrameNumber(Read(frame, position)); }

 private:
  KVIDEOFILEINFO info_{};
  KVIDEOREADSTATE state_{};
};

// True when the first and last pixels of every row show the clip's red and
// blue bands: a row whose neighbour was written past its end shows otherwise.
bool EdgesIntact(const BITMAPINFOHEADER* dib, std::string& where) {
  size_t length = 0;
  platform::ui::DibInfo info;
  const auto* bytes = reinterpret_cast<const uint8_t*>(dib);
  if (!platform::ui::PackedDibLength(bytes, length) || !platform::ui::ParseDibHeader({bytes, length}, info)) {
    where = "not a DIB";
    return false;
  }
  // Up to 8 pixels of each band, clear of the blur at the band's inner edge.
  const int edge = std::min(8, info.width / 8 - 2);
  for (int y = 0; y < info.height; ++y) {
    const auto row = platform::ui::DibRow(std::span<const uint8_t>(bytes, length), info, y);
    for (int i = 0; i < 2 * edge; ++i) {
      const bool red = i < edge;
      const int x = red ? i : info.width - 1 - (i - edge);
      const uint8_t* p = &row[3 * static_cast<size_t>(x)];
      if ((red && (p[2] < 160 || p[0] > 96)) || (!red && (p[0] < 160 || p[2] > 96))) {
        where = "row " + std::to_string(y) + " pixel " + std::to_string(x);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

TEST(K32VIDEOFrames, WidthsThatAreNotMultiplesOf16) {
  const auto dir = vmbtest::MakeScratchDir();
  for (int width : {190, 568, 1080}) {
    const auto path = dir / ("w" + std::to_string(width) + ".avi");
    k32videotest::MakeNumberedVideo(path, {.width = width, .height = 24, .frames = 3, .gop = 1});
    Reader reader(path);
    for (int frame = 0; frame < 3; ++frame) {
      const BITMAPINFOHEADER* dib = reader.Read(frame);
      ASSERT_NE(dib, nullptr) << width;
      EXPECT_EQ(dib->biWidth, width);
      EXPECT_EQ(k32videotest::FrameNumber(dib), frame) << width;
      std::string where;
      EXPECT_TRUE(EdgesIntact(dib, where)) << width << " wide, frame " << frame << ": " << where;
    }
  }
}

TEST(K32VIDEOFrames, ConverterWritesNothingPastTheDib) {
  const long page = sysconf(_SC_PAGESIZE);
  for (int width : {190, 568, 1080, 33, 64}) {
    const int height = 6;
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    // A grey picture whose right half is white (video levels: 128 is grey
    // 130, 235 white).
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane ? height / 2 : height;
      const int cols = plane ? (width + 1) / 2 : width;
      for (int y = 0; y < rows; ++y)
        for (int x = 0; x < frame->linesize[plane]; ++x)
          frame->data[plane][y * frame->linesize[plane] + x] = plane ? 128 : (x < cols / 2 ? 128 : 235);
    }

    platform::ui::DibInfo info;
    ASSERT_TRUE(k32video::CDibConverter::Layout(width, height, info));
    // The DIB ends where a page that must not be touched begins.
    const size_t span = (info.totalSize + page - 1) / page * page;
    auto* mem = static_cast<uint8_t*>(
        mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    ASSERT_EQ(mprotect(mem + span, page, PROT_NONE), 0);
    std::span<uint8_t> packed(mem + span - info.totalSize, info.totalSize);

    k32video::CDibConverter converter;
    EXPECT_FALSE(converter.Convert(*frame, packed.first(info.totalSize - 1))) << "too short";
    ASSERT_TRUE(converter.Convert(*frame, packed)) << width;
    platform::ui::DibInfo parsed;
    ASSERT_TRUE(platform::ui::ParseDibHeader(packed, parsed));
    EXPECT_EQ(parsed.width, width);
    EXPECT_EQ(parsed.height, height);
    EXPECT_FALSE(parsed.topDown);
    EXPECT_EQ(parsed.bitCount, 24);
    for (int y = 0; y < height; ++y) {
      const auto row = platform::ui::DibRow(std::span<const uint8_t>(packed), parsed, y);
      EXPECT_NEAR(row[0], 130, 4) << width << " row " << y;
      EXPECT_NEAR(row[3 * static_cast<size_t>(width) - 1], 255, 4) << width << " row " << y;
    }
    munmap(mem, span + page);
    av_frame_free(&frame);
  }
}

TEST(K32VIDEOFrames, FramesStampedALittleEarlyKeepTheirNumbers) {
  // 30 frames a second in whole milliseconds: 0, 33, 66, 100, 133, ...
  const auto path = vmbtest::MakeScratchDir() / "early.mkv";
  k32videotest::NumberedClip clip{.frames = 12, .fps = 30, .timeBaseDen = 1000, .gop = 4};
  for (int i = 0; i < clip.frames; ++i) clip.times.push_back(i * 1000 / 30);
  k32videotest::MakeNumberedVideo(path, clip);
  Reader reader(path);
  EXPECT_EQ(reader.Info().dwFrameRate, 30000u);
  EXPECT_EQ(reader.Info().nFrames, 12u);
  // In order, then jumping back and forth across keyframes, then past the end.
  for (int frame : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4, 1, 9, 0, 11, 6, 2}) {
    DWORD position = 0;
    EXPECT_EQ(reader.Number(frame, &position), frame);
    EXPECT_EQ(position, static_cast<DWORD>(clip.times[static_cast<size_t>(frame)])) << frame;
  }
  EXPECT_EQ(reader.Number(40), 11) << "past the end: the last frame";
}

TEST(K32VIDEOFrames, VariableRateClipGivesEachFrameOnce) {
  // Frames about 30 a second, at uneven times in 120ths of a second, which
  // FFmpeg reports with a base rate of 120.
  const auto path = vmbtest::MakeScratchDir() / "uneven.mp4";
  const k32videotest::NumberedClip clip{
      .frames = 10, .fps = 30, .times = {0, 3, 8, 12, 15, 20, 24, 27, 32, 36}, .timeBaseDen = 120};
  k32videotest::MakeNumberedVideo(path, clip);
  Reader reader(path);
  EXPECT_EQ(reader.Info().nFrames, 10u);
  EXPECT_NEAR(reader.Info().dwFrameRate, 30000u, 500u);
  for (int frame : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 1}) EXPECT_EQ(reader.Number(frame), frame);
}

TEST(K32VIDEOFrames, InterlacedTransportStreamFromItsOnlyKeyframe) {
  // Pictures in B-frame order: the only keyframe is decoded before the
  // stream's first picture time, so a seek to that time lands past it.
  const auto path = vmbtest::MakeScratchDir() / "interlaced.mts";
  k32videotest::MakeNumberedVideo(path, {.width = 96, .height = 64, .frames = 10, .fps = 25,
                                         .encoder = "libx264", .gop = 250, .bFrames = 2, .interlaced = true});
  Reader reader(path);
  EXPECT_NE(reader.Info().dwVideoFlags & KVIDEO_VF_INTERLACED, 0u);
  EXPECT_EQ(reader.Info().dwFrameRate, 25000u);
  EXPECT_EQ(reader.Info().nFrames, 10u);
  DWORD position = 99;
  EXPECT_EQ(reader.Number(0, &position), 0);
  EXPECT_EQ(position, 0u);
  for (int frame : {9, 3, 0, 5, 6, 1}) {
    EXPECT_EQ(reader.Number(frame, &position), frame);
    EXPECT_EQ(position, static_cast<DWORD>(frame * 40)) << frame;
  }
}

TEST(K32VIDEOFrames, SeeksReachEveryFrameOfALongerClip) {
  // Keyframes every 10 frames, B-frames between, two seconds of frames.
  const auto path = vmbtest::MakeScratchDir() / "long.mp4";
  k32videotest::MakeNumberedVideo(path, {.frames = 60, .fps = 30, .gop = 10, .bFrames = 2});
  Reader reader(path);
  ASSERT_EQ(reader.Info().nFrames, 60u);
  for (int frame : {45, 12, 59, 0, 31, 30, 29, 50, 51, 10, 9, 58, 1}) EXPECT_EQ(reader.Number(frame), frame);
  EXPECT_EQ(reader.Number(1000), 59);
  EXPECT_EQ(reader.Number(20), 20) << "after the end was reached";
}

TEST(K32VIDEOFrames, AviWithBFramesKeepsTheirNumbers) {
  // AVI stores no presentation times: the decoder stamps each picture with
  // the decode time of a later one, a frame behind.
  const auto path = vmbtest::MakeScratchDir() / "b.avi";
  k32videotest::MakeNumberedVideo(path, {.frames = 40, .fps = 25, .gop = 12, .bFrames = 2});
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "in order, on the decoder's own threads" : "jumping back and forth, across keyframes");
    Reader reader(path, pass == 0 ? KVIDEO_READ_ONWARD : 1);
    ASSERT_EQ(reader.Info().nFrames, 40u);
    std::vector<int> frames;
    if (pass == 0)
      for (int i = 0; i < 40; ++i) frames.push_back(i);
    else
      frames = {25, 12, 13, 11, 39, 0, 1, 24, 36, 2, 37, 30};
    for (int frame : frames) {
      DWORD position = 0;
      EXPECT_EQ(reader.Number(frame, &position), frame);
      EXPECT_EQ(position, DWORD(frame * 40)) << frame;
    }
  }
}

// The rate that numbers the frames: frames, not fields, and not the fine
// base of a variable-rate file's timestamps.
TEST(K32VIDEOFrames, FrameRateOfFrames) {
  struct Case {
    AVRational base, average, want;
    const char* what;
  } cases[] = {
      {{30, 1}, {30, 1}, {30, 1}, "constant"},
      {{30000, 1001}, {2997, 100}, {30000, 1001}, "NTSC, average rounded"},
      {{30, 1}, {1200, 37}, {30, 1}, "short file: the last frame skews the average"},
      {{50, 1}, {25, 1}, {25, 1}, "interlaced, counted in fields"},
      {{120, 1}, {30, 1}, {30, 1}, "variable rate"},
      {{90000, 1}, {30, 1}, {30, 1}, "base implausible"},
      {{0, 1}, {25, 1}, {25, 1}, "no base"},
      {{24, 1}, {0, 0}, {24, 1}, "no average"},
      {{0, 1}, {0, 0}, {0, 1}, "neither"},
  };
  AVFormatContext* context = avformat_alloc_context();
  AVStream* stream = avformat_new_stream(context, nullptr);
  for (const Case& c : cases) {
    stream->r_frame_rate = c.base;
    stream->avg_frame_rate = c.average;
    const AVRational got = k32video::FrameRate(stream);
    EXPECT_EQ(av_cmp_q(got, c.want) == 0 || (got.num == 0 && c.want.num == 0), true)
        << c.what << ": " << got.num << "/" << got.den;
  }
  avformat_free_context(context);
}
