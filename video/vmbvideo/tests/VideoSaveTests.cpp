#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "K32VIDEO/K32Video.h"
#include "k32Comm/ErrorRecord.h"
#include "k32videotest/VideoMaker.h"
#include "kvwmeprofile/kvWMEProfile.h"
#include "vmbvideo/VideoSave.h"

using namespace vmbvideo;
namespace fs = std::filesystem;

namespace {

class VideoSave : public ::testing::Test {
 protected:
  void SetUp() override {
    kVideoInit();
    m_dir = fs::temp_directory_path() /
            ("vmbvideo-save-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    k32videotest::NumberedClip clip;
    clip.frames = 40;
    clip.fps = 25;
    m_source = (m_dir / "clip.avi").string();
    k32videotest::MakeNumberedVideo(m_source, clip);
  }
  void TearDown() override {
    fs::remove_all(m_dir);
    kVideoExit();
  }
  // The numbers shown by every frame of a file.
  static std::vector<int> Numbers(const std::string& path) {
    KVIDEOFILEINFO info;
    EXPECT_EQ(ReadFileInfo(path, info), 1) << path;
    KVIDEOREADSTATE state{};
    EXPECT_EQ(kVideoReadVideoBegin(&info, nullptr, &state, nullptr), 1);
    std::vector<int> numbers;
    for (DWORD i = 0; i < info.nFrames; ++i) {
      BITMAPINFOHEADER* dib = nullptr;
      if (kVideoReadVideo(&info, int(i), &dib, nullptr, state.hReader) != 1) break;
      numbers.push_back(k32videotest::FrameNumber(dib));
    }
    kVideoReadVideoEnd(&info, state.hReader);
    return numbers;
  }
  // What a command prints; empty when it prints nothing.
  static std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
      ::pclose(pipe);
    }
    return text;
  }
  // A checksum of each coded picture (or sound packet, stream "a") of a
  // file, in stored order.
  static std::vector<std::string> PictureSums(const std::string& path, const char* stream = "v") {
    std::vector<std::string> sums;
    std::string text =
        Output("ffmpeg -v error -i '" + path + "' -map 0:" + stream + " -c copy -f framemd5 - 2>&1");
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (!line.empty() && line[0] != '#') sums.push_back(line.substr(line.rfind(',') + 1));
      at = end + 1;
    }
    return sums;
  }
  // FFmpeg's complaints while decoding every stream of a file.
  static std::string DecodeErrors(const std::string& path) {
    return Output("ffmpeg -v error -i '" + path + "' -f null - 2>&1");
  }
  // The worst per-frame PSNR (all planes) of `path` against `reference`
  // scaled to width x height by FFmpeg; 0 when nothing was compared.
  static double WorstPsnr(const std::string& path, const std::string& reference, int width, int height) {
    const std::string text =
        Output("ffmpeg -v error -i '" + path + "' -i '" + reference + "' -lavfi \"[1:v]scale=" +
               std::to_string(width) + ":" + std::to_string(height) +
               ":flags=bicubic[ref];[0:v][ref]psnr=stats_file=-\" -f null - 2>&1");
    double worst = 0;
    bool any = false;
    for (size_t at = text.find("psnr_avg:"); at != std::string::npos; at = text.find("psnr_avg:", at + 1)) {
      const double psnr = std::strtod(text.c_str() + at + 9, nullptr);
      worst = any ? std::min(worst, psnr) : psnr;
      any = true;
    }
    return worst;
  }
  fs::path m_dir;
  std::string m_source;
};

}  // namespace

// A range goes out frame for frame, and over the source itself the new file
// replaces it only once written.
TEST_F(VideoSave, RangeKeepsItsFrames) {
  const std::string target = (m_dir / "part.avi").string();
  int steps = 0, range = 0;
  auto progress = [&](int type, int, int r) {
    if (type == 1) range = r;
    if (type == 2) ++steps;
    return 1;
  };
  ASSERT_EQ(TrimSave(m_source, target, 10, 19, progress), kSaveDone);
  EXPECT_EQ(Numbers(target), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(DecodeErrors(target), "") << "a range from the middle of a group of pictures";
  EXPECT_EQ(range, 10);
  EXPECT_EQ(steps, 10);

  ASSERT_EQ(TrimSave(m_source, m_source, 5, 7, {}), kSaveDone);
  EXPECT_EQ(Numbers(m_source), (std::vector<int>{5, 6, 7}));
  for (const auto& entry : fs::directory_iterator(m_dir))
    EXPECT_TRUE(entry.path().filename() == "clip.avi" || entry.path().filename() == "part.avi") << entry.path();
}

// A save over a link writes the file the link names, which keeps its mode,
// and the link stays.
TEST_F(VideoSave, OverALinkTheFileItNamesIsWritten) {
  const fs::path real = m_dir / "kept" / "part.avi";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "old";
  fs::permissions(real, fs::perms(0640));
  const fs::path link = m_dir / "part.avi";
  fs::create_symlink(real, link);
  ASSERT_EQ(TrimSave(m_source, link.string(), 10, 12, {}), kSaveDone);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Numbers(real.string()), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
}

// A range keeps its coded pictures byte for byte from its first keyframe
// (every third frame of the clip) on; the pictures before that are encoded,
// and a range without a keyframe is encoded whole. Either way the file
// decodes cleanly to exactly the range's frames.
TEST_F(VideoSave, RangeKeepsCodedPicturesFromItsFirstKeyframe) {
  const std::vector<std::string> source = PictureSums(m_source);
  ASSERT_EQ(source.size(), 40u);
  struct Case {
    unsigned first, last;
    int copiedFrom;  // -1: nothing copied
  };
  for (const Case c : {Case{12, 23, 12}, Case{0, 39, 0}, Case{13, 23, 15}, Case{1, 2, -1}, Case{29, 39, 30}}) {
    SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
    const std::string target = (m_dir / "part.avi").string();
    int steps = 0;
    ASSERT_EQ(TrimSave(m_source, target, c.first, c.last, [&](int type, int, int) { return type == 2 ? ++steps, 1 : 1; }),
              kSaveDone);
    const int count = int(c.last - c.first + 1);
    EXPECT_EQ(steps, count);
    std::vector<int> expected(size_t(count), 0);
    for (int i = 0; i < count; ++i) expected[size_t(i)] = int(c.first) + i;
    EXPECT_EQ(Numbers(target), expected);
    EXPECT_EQ(DecodeErrors(target), "");
    const std::vector<std::string> written = PictureSums(target);
    ASSERT_EQ(written.size(), size_t(count));
    const size_t encoded = c.copiedFrom < 0 ? size_t(count) : size_t(c.copiedFrom) - c.first;
    for (size_t i = 0; i < written.size(); ++i)
      EXPECT_EQ(written[i] == source[c.first + i], i >= encoded) << "picture " << c.first + i;
  }

  // MPEG-2 in a program stream and MPEG-4 in AVI likewise; pictures stored
  // out of their order (B-frames) are encoded whole.
  struct Coded {
    const char* encoder;
    const char* ext;
    int bFrames;
  };
  for (const Coded c : {Coded{"mpeg2video", "mpg", 0}, Coded{"mpeg2video", "mpg", 2}, Coded{"mpeg4", "avi", 2}}) {
    const int bFrames = c.bFrames;
    SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(bFrames));
    k32videotest::NumberedClip clip;
    clip.frames = 30;
    clip.fps = 25;
    clip.gop = 6;
    clip.bFrames = bFrames;
    clip.encoder = c.encoder;
    const std::string mpeg = (m_dir / (std::string("b.") + c.ext)).string();
    const std::string target = (m_dir / (std::string("part.") + c.ext)).string();
    k32videotest::MakeNumberedVideo(mpeg, clip);
    const std::vector<std::string> coded = PictureSums(mpeg);
    ASSERT_EQ(TrimSave(mpeg, target, 8, 20, {}), kSaveDone);
    std::vector<int> expected(13);
    for (int i = 0; i < 13; ++i) expected[size_t(i)] = 8 + i;
    EXPECT_EQ(Numbers(target), expected);
    EXPECT_EQ(DecodeErrors(target), "");
    const std::vector<std::string> written = PictureSums(target);
    ASSERT_EQ(written.size(), 13u);
    ASSERT_EQ(coded.size(), 30u);
    // Frames 12 to 20 are the source's own pictures when they are copied.
    EXPECT_EQ(std::equal(written.begin() + 4, written.end(), coded.begin() + 12), bFrames == 0);
  }
}

// Whether a conversion may take the source's coded streams: the library's
// comparison of the output's settings with the source's own, where a
// difference in one stream still lets the other be copied.
TEST_F(VideoSave, SettingsDecideWhatCanBeCopied) {
  KVIDEOFILEINFO source{};
  source.dwSize = sizeof source;
  source.nFormatIndex = 0;
  source.dwFormatKind = 1;
  source.bHasVideo = source.bHasAudio = 1;
  source.nWidth = 160;
  source.nHeight = 120;
  source.nBitsPerPixel = 24;
  source.dwFrameRate = 25000;
  source.dwCompression = 0x34504D46;  // FMP4
  source.nSampleRate = 22050;
  source.nChannels = 1;
  source.nBitsPerSample = 16;
  source.wFormatTag = 0x50;
  KVIDEOSAVEINFO own{};
  FillSaveFromSource(own, source);
  struct Case {
    const char* what;
    void (*change)(KVIDEOSAVEINFO&);
    int answer;
    bool compared;
  };
  const Case cases[] = {
      {"the source's own", [](KVIDEOSAVEINFO&) {}, KVIDEO_SETTINGS_SAME, true},
      {"another format", [](KVIDEOSAVEINFO& s) { s.nFormatIndex = 1; }, KVIDEO_SETTINGS_DIFFERENT, true},
      {"a rate within 5", [](KVIDEOSAVEINFO& s) { s.dwFrameRate = 25005; }, KVIDEO_SETTINGS_NEAR, true},
      {"other sound only", [](KVIDEOSAVEINFO& s) { s.nSampleRate = 44100; }, KVIDEO_SETTINGS_NEAR, true},
      {"other pictures only", [](KVIDEOSAVEINFO& s) { s.nWidth = 320; }, KVIDEO_SETTINGS_NEAR, true},
      {"other pictures and sound", [](KVIDEOSAVEINFO& s) { s.nWidth = 320; s.nChannels = 2; },
       KVIDEO_SETTINGS_DIFFERENT, true},
      {"not a save record", [](KVIDEOSAVEINFO& s) { s.dwSize = 0; }, KVIDEO_SETTINGS_DIFFERENT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KVIDEOSAVEINFO save = own;
    c.change(save);
    const KVIDEOSAVEINFO before = save;
    int answer = -1;
    EXPECT_EQ(MatchSaveSettings(source, save, answer), c.compared);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(std::memcmp(&before, &save, sizeof save), 0) << "the output's record stays as it was";
  }
}

// A conversion into the source's own format and size copies the pictures and
// encodes the sound beside them; a bit rate asked for, or a frame rate more
// than 5 thousandths away, has them encoded.
TEST_F(VideoSave, ConversionCopiesPicturesWithSound) {
  const std::string source = (m_dir / "sound.avi").string();
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
                              "sine=frequency=440:sample_rate=22050:duration=2 -c:v mpeg4 -g 12 -bf 0 -c:a mp2 "
                              "-shortest '" + source + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  KVIDEOFILEINFO info;
  ASSERT_EQ(ReadFileInfo(source, info), 1);
  const std::vector<std::string> pictures = PictureSums(source);
  struct Case {
    DWORD kbps, rate;
    bool copied;
  };
  for (const Case c : {Case{0, 25000, true}, Case{800, 25000, false}, Case{0, 25004, true}, Case{0, 25010, false}}) {
    SCOPED_TRACE(std::to_string(c.kbps) + " kbit/s at " + std::to_string(c.rate));
    KVIDEOSAVEINFO save{};
    FillSaveFromSource(save, info);
    save.nSampleRate = 44100;
    save.dwVideoKbps = c.kbps;
    save.dwFrameRate = c.rate;
    const std::string target = (m_dir / ("copy" + std::to_string(c.kbps + c.rate) + ".avi")).string();
    std::snprintf(save.szFileName, sizeof save.szFileName, "%s", target.c_str());
    ASSERT_EQ(ConvertSave(info, save, {}), kSaveDone);
    EXPECT_EQ(PictureSums(target) == pictures, c.copied);
    EXPECT_EQ(DecodeErrors(target), "");
    KVIDEOFILEINFO out;
    ASSERT_EQ(ReadFileInfo(target, out), 1);
    EXPECT_NEAR(double(out.nFrames), double(info.nFrames), 1) << "the count follows the longer stream";
    EXPECT_TRUE(out.bHasAudio);
    EXPECT_NEAR(double(out.nAudioSamples) / out.nSampleRate, 2.0, 0.1);
  }

  // A range at the source's own rate and channels keeps the sound's packets:
  // one second of it, within a packet at either end.
  const std::vector<std::string> sound = PictureSums(source, "a");
  const std::string part = (m_dir / "part.avi").string();
  ASSERT_EQ(TrimSave(source, part, 10, 34, {}), kSaveDone);
  const std::vector<std::string> kept = PictureSums(part, "a");
  ASSERT_FALSE(kept.empty());
  const auto at = std::search(sound.begin(), sound.end(), kept.begin(), kept.end());
  EXPECT_NE(at, sound.end()) << "the range's sound packets are the source's";
  EXPECT_NEAR(double(at - sound.begin()), 0.4 * 22050 / 1152, 1.0) << "from the range's start";
  EXPECT_NEAR(double(kept.size()), 22050.0 / 1152, 1.5);
  EXPECT_EQ(DecodeErrors(part), "");
}

// A cancel ends the job without an error to show and leaves no file.
TEST_F(VideoSave, CancelLeavesNothing) {
  const std::string target = (m_dir / "part.avi").string();
  std::ofstream(target) << "the only good copy";
  int calls = 0;
  EXPECT_EQ(TrimSave(m_source, target, 0, 39, [&](int type, int, int) { return type == 2 && ++calls == 3 ? 0 : 1; }),
            kSaveCancelled);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), C32_ERR_CANCELLED);
  std::ifstream in(target);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the only good copy");
  EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);

  EXPECT_EQ(TrimSave((m_dir / "missing.avi").string(), target, 0, 1, {}), kSaveFailed);
  EXPECT_TRUE(c32IsReportableError(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr)));
}

// Conversion of a whole file with sound into another format: every frame and
// the sound's length arrive.
TEST_F(VideoSave, ConversionWithSound) {
  const std::string source = (m_dir / "sound.mp4").string();
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
                              "sine=frequency=440:sample_rate=22050:duration=2 -c:v mpeg4 -c:a aac -shortest '" +
                              source + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  KVIDEOFILEINFO info;
  ASSERT_EQ(ReadFileInfo(source, info), 1);
  ASSERT_TRUE(info.bHasAudio);
  KVIDEOSAVEINFO save{};
  FillSaveFromSource(save, info);
  save.nSampleRate = 44100;
  save.nFormatIndex = DWORD(kVideoGetFormatIndex(0));
  for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
    KVIDEOFORMATINFO format;
    if (kVideoGetFormatInfo(i, &format) && std::string(format.szExt) == "MKV") save.nFormatIndex = DWORD(i);
  }
  const std::string target = (m_dir / "sound.mkv").string();
  std::snprintf(save.szFileName, sizeof save.szFileName, "%s", target.c_str());
  ASSERT_EQ(ConvertSave(info, save, {}), kSaveDone);
  KVIDEOFILEINFO out;
  ASSERT_EQ(ReadFileInfo(target, out), 1);
  EXPECT_NEAR(double(out.nFrames), double(info.nFrames), 1) << "Matroska does not store its frame count";
  EXPECT_TRUE(out.bHasAudio);
  EXPECT_EQ(out.nSampleRate, 44100u);
  EXPECT_NEAR(double(out.nAudioSamples) / 44100, 2.0, 0.1);
}

namespace {

KVPROFILE MakeProfile(const char* ext, const char* videoCodec, int width, int height, int videoBitRate,
                      const char* audioCodec) {
  KVPROFILE p{};
  std::snprintf(p.extension, sizeof p.extension, "%s", ext);
  std::snprintf(p.videoCodec, sizeof p.videoCodec, "%s", videoCodec);
  std::snprintf(p.audioCodec, sizeof p.audioCodec, "%s", audioCodec);
  p.width = width;
  p.height = height;
  p.bits = 24;
  p.videoBitRate = videoBitRate;
  if (*audioCodec) {
    p.sampleRate = 48000;
    p.channels = 2;
    p.sampleBits = 16;
    p.audioBitRate = 224000;
  }
  return p;
}

}  // namespace

// A conversion that follows a profile is written in the profile's format, at
// its frame size and bit rate; a profile no format can write changes nothing.
TEST_F(VideoSave, ConversionFollowsAProfile) {
  const std::string moving = (m_dir / "moving.mp4").string();
  const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 "
                              "-c:v mpeg4 -q:v 2 '" + moving + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  KVIDEOFILEINFO info;
  ASSERT_EQ(ReadFileInfo(moving, info), 1);
  auto convert = [&](const KVPROFILE& profile, const std::string& stem, std::string& written) {
    KVIDEOSAVEINFO save{};
    FillSaveFromSource(save, info);
    std::snprintf(save.szFileName, sizeof save.szFileName, "%s", (m_dir / "dotted.folder" / stem).string().c_str());
    if (!ApplyProfile(save, profile)) return false;
    written = save.szFileName;
    EXPECT_EQ(ConvertSave(info, save, {}), kSaveDone);
    return true;
  };
  fs::create_directories(m_dir / "dotted.folder");
  std::string low, high;
  ASSERT_TRUE(convert(MakeProfile("mpg", "mpeg2video", 720, 576, 400000, ""), "low.avi", low));
  ASSERT_TRUE(convert(MakeProfile("MPG", "mpeg2video", 720, 576, 8000000, "mp2"), "high", high));
  EXPECT_EQ(low, (m_dir / "dotted.folder" / "low.mpg").string()) << "the name takes the profile's extension";
  EXPECT_EQ(high, (m_dir / "dotted.folder" / "high.MPG").string());
  KVIDEOFILEINFO out;
  ASSERT_EQ(ReadFileInfo(low, out), 1);
  KVIDEOFORMATINFO format;
  ASSERT_TRUE(kVideoGetFormatInfo(int(out.nFormatIndex), &format));
  EXPECT_STREQ(format.szExt, "MPG");
  EXPECT_EQ(out.nWidth, 720u);
  EXPECT_EQ(out.nHeight, 576u);
  EXPECT_FALSE(out.bHasAudio);
  // Two seconds at 0.4 and at 8 Mbit/s.
  EXPECT_LT(fs::file_size(low), 250000u);
  EXPECT_GT(fs::file_size(high), 5 * fs::file_size(low) / 2) << "the profile's bit rate is kept";
  // Every picture is its own frame's, colours and all (a frame off by one
  // scores about 25 dB here).
  EXPECT_GT(WorstPsnr(high, moving, 720, 576), 35.0);

  const KVPROFILE refused[] = {MakeProfile("xyz", "mpeg4", 640, 480, 1000000, ""),
                               MakeProfile("avi", "", 0, 0, 0, "mp2"),
                               MakeProfile("", "mpeg4", 640, 480, 1000000, "")};
  for (const KVPROFILE& profile : refused) {
    KVIDEOSAVEINFO save{};
    FillSaveFromSource(save, info);
    std::snprintf(save.szFileName, sizeof save.szFileName, "%s", m_source.c_str());
    const KVIDEOSAVEINFO before = save;
    EXPECT_FALSE(ApplyProfile(save, profile)) << profile.extension;
    EXPECT_EQ(std::memcmp(&before, &save, sizeof save), 0) << profile.extension;
  }
}

// Frames read at another size and encoded with pictures held back for
// reordering each keep their own picture, from the library's own reader
// (MPEG-4 in MP4) and from the MPEG driver's (MPEG-2).
TEST_F(VideoSave, ResampledFramesKeepTheirPictures) {
  struct Case {
    const char* source;
    const char* encoder;
    const char* ext;
    const char* codec;
    int width, height;
  };
  const Case cases[] = {
      {"b.mp4", "mpeg4", "mpg", "mpeg2video", 192, 64},
      {"b.mpg", "mpeg2video", "avi", "mpeg4", 160, 48},
      {"b.mpg", "mpeg2video", "mpg", "mpeg2video", 128, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " to " + c.ext);
    k32videotest::NumberedClip clip;
    clip.frames = 30;
    clip.fps = 25;
    clip.gop = 6;
    clip.bFrames = 2;
    clip.encoder = c.encoder;
    const std::string source = (m_dir / c.source).string();
    k32videotest::MakeNumberedVideo(source, clip);
    KVIDEOFILEINFO info;
    ASSERT_EQ(ReadFileInfo(source, info), 1);
    KVIDEOSAVEINFO save{};
    FillSaveFromSource(save, info);
    std::snprintf(save.szFileName, sizeof save.szFileName, "%s", (m_dir / "out").string().c_str());
    ASSERT_TRUE(ApplyProfile(save, MakeProfile(c.ext, c.codec, c.width, c.height, 0, "")));
    ASSERT_EQ(ConvertSave(info, save, {}), kSaveDone);
    std::vector<int> expected(30);
    for (int i = 0; i < 30; ++i) expected[size_t(i)] = i;
    EXPECT_EQ(Numbers(save.szFileName), expected);
    EXPECT_EQ(DecodeErrors(save.szFileName), "");
    fs::remove(save.szFileName);
  }
}
