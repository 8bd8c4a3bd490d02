/*
 * Runs the MPEG encoder directly, through the write export and through the span encoder, and
 * examines the files that come out. OptionsFor prepares the options of a stream type, and Encode
 * feeds pictures and a tone to an encoder that is already initialised. For the write export,
 * Timeline plays the caller and makes up pictures and sound as the callback asks for them. The
 * order is Init, pictures and sound, then End, and only after that is a file read back, by ffmpeg
 * and ffprobe, by libdvdread or byte by byte.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// libdvdread's records are packed: an assertion takes its arguments by
// reference, so a field goes in as a copy (a reference to a misaligned
// field is undefined).
extern "C" {
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
}

#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegOptions.h"
#include "kvmpeg2/SpanEncoder.h"
#include "mpegcore/VideoUnits.h"
#include "k32Comm/SystemInfo.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

// Collects standard output only. With -v error and 2>&1 a decode that meets no errors returns an
// empty string, which is what the tests compare with.
std::string Capture(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

MpegOptions OptionsFor(int streamType) {
  MpegOptions o = DefaultOptions(16);
  OutputDescription out;
  ApplyStreamPreset(o, EntryOfStreamType(streamType), out);
  // Takes the bit rate from the options themselves, so the preset has to be applied before this
  // call.
  ApplyOptionsPage(o, o.VideoKbps(), true, false, out);
  return o;
}

// Writes `seconds` of a moving bar and a tone.
bool Encode(MpegEncoder& enc, const EncoderInit& init, int seconds, int cancelAtFrame = -1) {
  // Rows of a 24-bit picture are padded to a multiple of 4 bytes: a width of 350 needs 1050 bytes
  // and gets 1052.
  const int row = (init.width * 24 + 31) / 32 * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(row) * init.height);
  // Rounds the rate to whole pictures, 29970 to 30. At 44100 Hz that makes 1470 samples a picture,
  // and 1764 at 25 pictures a second.
  const int fps = (init.frameRate + 500) / 1000;
  const int perFrame = init.sampleRate / fps;
  std::vector<std::int16_t> tone(static_cast<std::size_t>(perFrame * init.channels));
  for (int f = 0; f < seconds * fps; ++f) {
    // Leaves before the picture is handed over and doesn't close the encoder; the caller still has
    // to call End(true).
    if (f == cancelAtFrame) return false;
    for (int y = 0; y < init.height; ++y)
      for (int x = 0; x < init.width; ++x) {
        std::uint8_t* p = pixels.data() + static_cast<std::ptrdiff_t>(y) * row + x * 3;
        // A bar of 79 columns whose centre moves 8 columns a picture and starts again at the left
        // edge, so that successive pictures differ.
        const bool bar = std::abs(x - (f * 8) % init.width) < 40;
        p[0] = static_cast<std::uint8_t>(bar ? 255 : x / 3);
        p[1] = static_cast<std::uint8_t>(y / 3);
        p[2] = static_cast<std::uint8_t>(bar ? 0 : 128);
      }
    if (!enc.EncodeFrame(pixels.data(), 24)) return false;
    // The phase comes from the sample's place in the whole tone, f * perFrame + i, so there is no
    // jump where two blocks meet.
    for (int i = 0; i < perFrame; ++i)
      for (int c = 0; c < init.channels; ++c)
        tone[static_cast<std::size_t>(i * init.channels + c)] =
            static_cast<std::int16_t>(8000 * std::sin((f * perFrame + i) * 2 * M_PI * 440 / init.sampleRate));
    if (!enc.EncodeAudio(tone.data(), perFrame)) return false;
  }
  return true;
}

}  // namespace

TEST(MpegEncoder, SampleCountsAlignToWholeFrames) {
  // A rest of more than 576 samples, half a sound frame, is completed and a smaller one dropped.
  // 1500 leaves 348 and goes down to 1152; 2000 leaves 848 and goes up to 2304. 48961 is 42 * 1152
  // + 577, just over half, and becomes 43 * 1152 = 49536.
  const std::pair<std::int64_t, std::int64_t> cases[] = {{1000, 1152}, {1500, 1152}, {2000, 2304}, {1152, 1152},
                                                         {48961, 49536}};
  for (const auto& [in, want] : cases) EXPECT_EQ(AlignedSampleCount(in), want) << in;
}

TEST(MpegEncoder, DiscKindsDecodeCleanlyWithTheirSizesAndRates) {
  struct Case {
    int streamType;
    int width, height, frameRate;
    const char* probe;  // width,height,rate of the video, audio codec and rate
    int pack;             // bytes of every pack: the disc's sector payload
    bool online = false;  // multiplexed from the coders' rings
  };
  // The online rows must come after the plain rows of the same stream type, because they are
  // compared with the packet counts those rows store.
  const Case cases[] = {
      {kStreamDvdPal, 720, 576, 25000, "720,576,25/1|pcm_dvd,48000", 2048},
      {kStreamSvcdPal, 480, 576, 25000, "480,576,25/1|mp2,44100", 2324},
      {kStreamVcdNtsc, 352, 240, 29970, "352,240,30000/1001|mp2,44100", 2324},
      {kStreamVcdPal, 352, 288, 25000, "352,288,25/1|mp2,44100", 2324},
      {kStreamDvdPal, 720, 576, 25000, "720,576,25/1|pcm_dvd,48000", 2048, true},
      {kStreamSvcdPal, 480, 576, 25000, "480,576,25/1|mp2,44100", 2324, true},
  };
  const auto dir = vmbtest::MakeScratchDir("encode");
  std::map<int, std::string> packets;  // per stream type: pictures and sound frames written
  for (const Case& c : cases) {
    // Adding 100 marks the online run of a stream type in a failure message.
    SCOPED_TRACE(c.streamType + (c.online ? 100 : 0));
    const MpegOptions o = OptionsFor(c.streamType);
    EncoderInit init;
    init.path = (dir / ("out" + std::to_string(c.streamType) + (c.online ? "-online" : "") + ".mpg")).string();
    init.width = c.width, init.height = c.height, init.frameRate = c.frameRate;
    // Taken from the preset and not from the table, as the sound must be fed at the rate the
    // options name: 48000 for DVD, 44100 for the two CD kinds.
    init.sampleRate = o.SampleRate();
    init.onlineMux = c.online;
    MpegEncoder enc;
    ASSERT_TRUE(enc.Init(init, o)) << enc.Error();
    ASSERT_TRUE(Encode(enc, init, 2));
    ASSERT_TRUE(enc.End(false)) << enc.Error();
    EXPECT_EQ(Capture("ffmpeg -v error -i " + init.path + " -f null - 2>&1"), "");
    const std::string v = Capture("ffprobe -v error -select_streams v:0 -show_entries stream=width,height,r_frame_rate "
                              "-of csv=p=0 " + init.path);
    const std::string a = Capture("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate "
                              "-of csv=p=0 " + init.path);
    // Keeps the first line of ffprobe's answer and removes commas at its end, so that only the
    // values are compared.
    auto line = [](std::string t) {
      t = t.substr(0, t.find('\n'));
      while (!t.empty() && t.back() == ',') t.pop_back();
      return t;
    };
    const std::string got = line(v) + "|" + line(a);
    EXPECT_EQ(got, c.probe);
    // Each sector of the disc holds one whole pack: a pack header at every
    // multiple of the pack size and nowhere a pack cut short.
    std::ifstream written(init.path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size() % static_cast<std::size_t>(c.pack), 0u) << bytes.size();
    std::size_t misplaced = 0;
    // Steps from pack to pack and not from byte to byte. The expected code is built with an
    // explicit length of 4, because its leading zero bytes would otherwise end the string at once.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += static_cast<std::size_t>(c.pack))
      if (bytes.compare(at, 4, std::string("\0\0\1\xBA", 4)) != 0) ++misplaced;
    EXPECT_EQ(misplaced, 0u) << "of " << bytes.size() / static_cast<std::size_t>(c.pack) << " packs";
    // Through the rings every picture and sound frame reaches the output.
    const std::string counted = Capture("ffprobe -v error -count_packets -show_entries stream=nb_read_packets "
                                        "-of csv=p=0 " + init.path);
    // The counts are compared as the text ffprobe prints, one line for each stream, so a lost
    // sound frame shows as well as a lost picture.
    if (c.online) EXPECT_EQ(counted, packets[c.streamType]);
    else packets[c.streamType] = counted;
  }
}

TEST(MpegEncoder, PlanarFramesKeepTheirPlanesAndRows) {
  // Planes handed over with strides wider than the picture: two colours
  // side by side over a dark top band must come back where they were put.
  const auto dir = vmbtest::MakeScratchDir("encode-planes");
  const int w = 352, h = 288;
  EncoderInit init;
  init.path = (dir / "planes.mpg").string();
  init.audio = false;
  init.width = w, init.height = h;
  MpegEncoder enc;
  ASSERT_TRUE(enc.Init(init, OptionsFor(kStreamVcdPal))) << enc.Error();
  // Strides of 400, 200 and 216 bytes for rows of 352, 176 and 176. The two colour planes differ
  // as well, so using one plane's stride for the other would shift its rows.
  const int strides[3] = {w + 48, w / 2 + 24, w / 2 + 40};
  std::vector<std::uint8_t> planes[3];
  struct Area { std::uint8_t y, u, v; };
  const Area top{30, 128, 128}, left{80, 90, 200}, right{190, 170, 60};
  for (int p = 0; p < 3; ++p) {
    const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
    planes[p].assign(static_cast<std::size_t>(strides[p]) * ph, 7);  // the padding must not show
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x) {
        // The borders are fractions of each plane's own size, so they fall on the same place in
        // all three: row 72 of 288 in brightness, row 36 of 144 in colour.
        const Area& a = y < ph / 4 ? top : x < pw / 2 ? left : right;
        planes[p][static_cast<std::size_t>(y) * strides[p] + x] = p == 0 ? a.y : p == 1 ? a.u : a.v;
      }
  }
  const std::uint8_t* const data[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
  for (int f = 0; f < 10; ++f) ASSERT_TRUE(enc.EncodePlanes(data, strides));
  ASSERT_TRUE(enc.End(false)) << enc.Error();
  const std::string raw = (dir / "planes.yuv").string();
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + init.path + " -frames:v 1 -f rawvideo -pix_fmt yuv420p " + raw).c_str()), 0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // In yuv420p each colour plane has a quarter of the samples, so a picture takes 352 * 288 * 3 /
  // 2 = 152064 bytes.
  ASSERT_EQ(back.size(), static_cast<std::size_t>(w) * h * 3 / 2);
  const std::uint8_t* at[3] = {back.data(), back.data() + w * h, back.data() + w * h + (w / 2) * (h / 2)};
  struct Probe { int x, y; Area want; };
  // The points lie well inside their areas, at (176, 18), (88, 144) and (264, 216), because lossy
  // coding blurs the borders between colours. The same loss is why a difference of 4 is allowed.
  for (const Probe& probe : {Probe{w / 2, h / 16, top}, Probe{w / 4, h / 2, left}, Probe{3 * w / 4, 3 * h / 4, right}}) {
    SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
    EXPECT_NEAR(at[0][probe.y * w + probe.x], probe.want.y, 4);
    // Colour has half the resolution both ways, so the brightness point (88, 144) is read at (44,
    // 72).
    EXPECT_NEAR(at[1][(probe.y / 2) * (w / 2) + probe.x / 2], probe.want.u, 4);
    EXPECT_NEAR(at[2][(probe.y / 2) * (w / 2) + probe.x / 2], probe.want.v, 4);
  }
}

TEST(MpegEncoder, RepeatedFramesShowThePictureHandedOverFirst) {
  // A frame repeated is the picture as it was handed over, even when the
  // caller's planes change afterwards, and counts as a frame of its own.
  const auto dir = vmbtest::MakeScratchDir("encode-repeat");
  const int w = 352, h = 288;
  EncoderInit init;
  init.path = (dir / "repeat.mpg").string();
  init.audio = false;
  init.width = w, init.height = h;
  MpegEncoder enc;
  ASSERT_TRUE(enc.Init(init, OptionsFor(kStreamVcdPal))) << enc.Error();
  // There is no picture to repeat yet. The refusal must not spoil the encoder, which goes on to
  // take pictures below.
  EXPECT_FALSE(enc.RepeatFrame());  // nothing handed over yet
  std::vector<std::uint8_t> planes[3] = {std::vector<std::uint8_t>(w * h, 80),
                                         std::vector<std::uint8_t>(w * h / 4, 90),
                                         std::vector<std::uint8_t>(w * h / 4, 200)};
  const std::uint8_t* const data[3] = {planes[0].data(), planes[1].data(), planes[2].data()};
  const int strides[3] = {w, w / 2, w / 2};
  ASSERT_TRUE(enc.EncodePlanes(data, strides));
  // The caller's planes are overwritten in place while the encoder is still open. If a repeat read
  // them again, the last picture would show 16 and not 80, 90 and 200.
  for (auto& p : planes) std::fill(p.begin(), p.end(), 16);
  // One picture handed over and 39 repeats make the 40 that ffprobe has to count.
  for (int f = 1; f < 40; ++f) ASSERT_TRUE(enc.RepeatFrame());
  ASSERT_TRUE(enc.End(false)) << enc.Error();
  EXPECT_EQ(Capture("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " + init.path),
            "40\n");
  const std::string raw = (dir / "last.yuv").string();
  // The filter counts from 0, so 39 picks the last repeat, the picture furthest from the original.
  ASSERT_EQ(std::system(("ffmpeg -v error -y -i " + init.path +
                         " -vf 'select=eq(n\\,39)' -frames:v 1 -f rawvideo -pix_fmt yuv420p " + raw).c_str()),
            0);
  std::ifstream in(raw, std::ios::binary);
  std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(back.size(), static_cast<std::size_t>(w) * h * 3 / 2);
  EXPECT_NEAR(back[(h / 2) * w + w / 2], 80, 4);
  EXPECT_NEAR(back[w * h + (h / 4) * (w / 2) + w / 4], 90, 4);
  EXPECT_NEAR(back[w * h + (w / 2) * (h / 2) + (h / 4) * (w / 2) + w / 4], 200, 4);
}

TEST(MpegEncoder, DvdNavigationPacksCarryTheirSearchPointers) {
  const auto dir = vmbtest::MakeScratchDir("encode-dvd");
  const MpegOptions o = OptionsFor(kStreamDvdPal);
  EncoderInit init;
  init.path = (dir / "dvd.mpg").string();
  init.width = 720, init.height = 576, init.frameRate = 25000, init.sampleRate = 48000;
  MpegEncoder enc;
  ASSERT_TRUE(enc.Init(init, o));
  ASSERT_TRUE(Encode(enc, init, 4));
  ASSERT_TRUE(enc.End(false));

  std::ifstream in(init.path, std::ios::binary);
  std::vector<dsi_t> navs;
  std::vector<std::uint32_t> sectors;
  // One DVD sector. The loop reads whole sectors, so n is the sector number that the search
  // pointers are measured in.
  unsigned char s[2048];
  for (std::uint32_t n = 0; in.read(reinterpret_cast<char*>(s), sizeof s); ++n) {
    // Picks the navigation packs: at 0x400 they hold the packet with start code 0x1BF, and after
    // its two length bytes the number 1 marks the search information. Other sectors are only
    // counted.
    if (!(s[0x400] == 0 && s[0x401] == 0 && s[0x402] == 1 && s[0x403] == 0xBF && s[0x406] == 1)) continue;
    dsi_t dsi{};
    navRead_DSI(&dsi, s + DSI_START_BYTE);
    navs.push_back(dsi);
    sectors.push_back(n);
  }
  // Fatal, because the checks below index the list and subtract from its size.
  ASSERT_GE(navs.size(), 4u);
  for (std::size_t k = 0; k + 1 < navs.size(); ++k) {
    // A pointer is a distance in sectors with the top bit set to mark it valid: units at sectors 0
    // and 300 would give 0x8000012C. With pictures in each unit, the next unit and the next one
    // with video are the same.
    EXPECT_EQ(std::uint32_t{navs[k].vobu_sri.next_vobu}, 0x80000000u | (sectors[k + 1] - sectors[k])) << k;
    EXPECT_EQ(std::uint32_t{navs[k].vobu_sri.next_video}, 0x80000000u | (sectors[k + 1] - sectors[k])) << k;
    EXPECT_NE(std::uint32_t{navs[k].sml_pbi.vob_v_e_e_ptm}, 0u);
  }
  // 0xBFFFFFFF says that no further unit with video exists in that direction, so it belongs at
  // both ends of the file.
  EXPECT_EQ(std::uint32_t{navs.back().vobu_sri.next_video}, 0xBFFFFFFFu);
  EXPECT_EQ(std::uint32_t{navs.front().vobu_sri.prev_video}, 0xBFFFFFFFu);
  EXPECT_EQ(std::uint32_t{navs[1].vobu_sri.prev_vobu}, 0x80000000u | (sectors[1] - sectors[0]));
  // Four seconds of units: the first reaches 1 s forward, the last 1 s back,
  // and neither reaches 10 s.
  EXPECT_EQ(navs.front().vobu_sri.fwda[19 - 2] & 0xC0000000u, 0x80000000u);
  // The two tables mirror each other. The forward one runs from far to near, where entry 17 is 1 s
  // and entry 3 is 10 s; the backward one runs from near to far, starting at half a second, so 1 s
  // is entry 1.
  EXPECT_EQ(navs.back().vobu_sri.bwda[1] & 0xC0000000u, 0x80000000u);
  // All bits below the top two set and no valid bit: there is no unit that far ahead.
  EXPECT_EQ(std::uint32_t{navs.front().vobu_sri.fwda[3]}, 0x3FFFFFFFu);
  // Times are in ticks of a 90 kHz clock, so dividing by 90000 gives seconds.
  EXPECT_NEAR(navs.front().sml_pbi.vob_v_e_e_ptm / 90000.0, 4.0, 1.0);
}

TEST(MpegEncoder, CancelAndFailureLeaveNoOutput) {
  const auto dir = vmbtest::MakeScratchDir("encode-cancel");
  const MpegOptions o = OptionsFor(kStreamVcdPal);
  EncoderInit init;
  init.path = (dir / "vcd.mpg").string();
  init.width = 352, init.height = 288, init.frameRate = 25000, init.sampleRate = 44100;
  MpegEncoder enc;
  ASSERT_TRUE(enc.Init(init, o));
  // Encode stops before picture 10 with the file half made; End(true) then gives it up, and
  // answers false although nothing went wrong in it.
  EXPECT_FALSE(Encode(enc, init, 2, 10));
  EXPECT_FALSE(enc.End(true));
  EXPECT_FALSE(std::filesystem::exists(init.path));

  // The folder in this path doesn't exist, so the failure must come from Init already and leave a
  // message to read.
  init.path = (dir / "missing" / "vcd.mpg").string();
  MpegEncoder bad;
  EXPECT_FALSE(bad.Init(init, o));
  EXPECT_NE(bad.Error().find("Unable to open file"), std::string::npos);
}

namespace {

// A caller of the write export: a moving bar and a tone, and a record of
// what it was asked.
struct Timeline {
  int width = 720, height = 576, rate = 48000, channels = 2;
  // The callback hands out pointers into these two buffers, so they live in the record and not on
  // the callback's stack. A later request of the same kind overwrites them.
  std::vector<std::uint8_t> frame;
  std::vector<std::int16_t> pcm;
  // The count of pictures done starts at 1 in the comparison, so -1 never matches and nothing is
  // cancelled.
  long cancelAfterFrames = -1;
  long framesDone = 0;
  std::int64_t lastSampleAsked = 0;
  std::vector<long> marks{7};
  VIOMARKLIST list{};

  // Answers by code: 3 reports a picture done, 5 asks for a picture, 6 for sound and 10 for the
  // list of marks; other codes just get 1, which means go on. An answer of 0 stops the write.
  static long Callback(void* user, int code, long index, long count, void* out) {
    auto* t = static_cast<Timeline*>(user);
    switch (code) {
      case 3:
        ++t->framesDone;
        return t->framesDone == t->cancelAfterFrames ? 0 : 1;
      case 5: {
        const int row = (t->width * 24 + 31) / 32 * 4;
        // Header and rows lie in one block, as the caller of code 5 expects the pixels right
        // behind the header.
        t->frame.assign(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(row) * t->height, 0);
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(t->frame.data());
        h->biSize = sizeof(BITMAPINFOHEADER);
        h->biWidth = t->width;
        h->biHeight = t->height;
        h->biPlanes = 1;
        h->biBitCount = 24;
        std::uint8_t* px = t->frame.data() + sizeof(BITMAPINFOHEADER);
        for (int y = 0; y < t->height; ++y)
          for (int x = 0; x < t->width; ++x) {
            std::uint8_t* p = px + static_cast<std::ptrdiff_t>(y) * row + x * 3;
            p[0] = static_cast<std::uint8_t>(std::abs(x - index * 8 % t->width) < 30 ? 250 : x / 3);
            p[1] = static_cast<std::uint8_t>(y / 3);
            p[2] = 90;
          }
        *static_cast<void**>(out) = t->frame.data();
        return 1;
      }
      case 6:
        t->pcm.assign(static_cast<std::size_t>(count * t->channels), 0);
        // The phase follows the absolute sample number, so blocks join without a seam and a test
        // can work out the value of any sample without knowing how the sound was split.
        for (long i = 0; i < count; ++i)
          for (int c = 0; c < t->channels; ++c)
            t->pcm[static_cast<std::size_t>(i * t->channels + c)] =
                static_cast<std::int16_t>(6000 * std::sin((index + i) * 2 * M_PI * 330 / t->rate));
        // One past the last sample requested, kept as a maximum over the requests.
        t->lastSampleAsked = std::max<std::int64_t>(t->lastSampleAsked, index + count);
        *static_cast<void**>(out) = t->pcm.data();
        return 1;
      case 10:
        // Points into the record's own vector, so the record has to outlive the use of the list.
        t->list = {static_cast<long>(t->marks.size()), t->marks.data()};
        *static_cast<VIOMARKLIST*>(out) = t->list;
        return 1;
      default:
        return 1;
    }
  }
};

VIOWRITEPARAM WriteParam(MpegOptions& o, int frames, int samples) {
  VIOWRITEPARAM p{};
  // A count of 0 switches the picture or the sound off; with 0 frames the write takes its
  // sound-only path.
  p.bVideo = frames > 0;
  p.dwFrameRate = 25000;
  p.dwWidth = 720;
  p.dwHeight = 576;
  p.dwTotalFrames = frames;
  p.bAudio = samples > 0;
  p.wChannels = 2;
  p.dwSampleRate = 48000;
  p.dwTotalSamples = samples;
  p.callback = &Timeline::Callback;
  // Not a copy: the write stores the options it adjusted, here the field order, back into the
  // caller's object, so a second write with the same object starts from those.
  p.options = reinterpret_cast<MPEGOPTIONS*>(&o);
  p.wFieldOrder = 1;
  return p;
}

}  // namespace

TEST(MpegWrite, TimelineToDvdThroughTheCallback) {
  const auto dir = vmbtest::MakeScratchDir("write");
  MpegOptions o = OptionsFor(kStreamDvdPal);
  Timeline t;
  VIOWRITEPARAM p = WriteParam(o, 50, 48961);
  const std::string out = (dir / "timeline.mpg").string();
  ASSERT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr));
  // The record given by the caller is changed by the call: 48961 leaves a rest of 577, and 1152 -
  // 577 = 575 samples are added.
  EXPECT_EQ(p.dwTotalSamples, 49536);     // the last sound frame is completed
  EXPECT_EQ(t.lastSampleAsked, 48961);    // with silence, not with the caller's samples
  EXPECT_EQ(t.framesDone, 50);
  EXPECT_EQ(Capture("ffmpeg -v error -i " + out + " -f null - 2>&1"), "");
  EXPECT_EQ(std::atoi(Capture("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                              "stream=nb_read_frames -of csv=p=0 " + out).c_str()),
            50);

  // A cancel from the progress answer and a sample rate the discs do not
  // take both fail and leave nothing behind.
  Timeline cancel;
  // The tenth progress report answers 0, which ends the write after ten of the 50 pictures.
  cancel.cancelAfterFrames = 10;
  VIOWRITEPARAM c = WriteParam(o, 50, 48000);
  const std::string cancelled = (dir / "cancelled.mpg").string();
  EXPECT_FALSE(VIODRIVER_Write(&cancel, cancelled.c_str(), &c, nullptr));
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  VIOWRITEPARAM bad = WriteParam(o, 50, 48000);
  // The rate is checked before the encoder is initialised, so no output file has been opened at
  // that point.
  bad.dwSampleRate = 22050;
  EXPECT_FALSE(VIODRIVER_Write(&cancel, (dir / "bad.mpg").string().c_str(), &bad, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir / "bad.mpg"));
}

TEST(MpegWrite, SoundAloneEndsOnWholeFrames) {
  const auto dir = vmbtest::MakeScratchDir("write-sound");
  MpegOptions o = OptionsFor(kStreamMpeg2);
  const std::pair<int, int> cases[] = {{1000, 1152}, {1500, 1152}, {2000, 2304}};
  for (const auto& [samples, want] : cases) {
    Timeline t;
    VIOWRITEPARAM p = WriteParam(o, 0, samples);
    const std::string out = (dir / ("sound" + std::to_string(samples) + ".mp2")).string();
    ASSERT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr)) << samples;
    // At most and not exactly the given number: of 1500 samples only the 1152 of the whole frame
    // are requested, while for 1000 the encoder fills up the rest of the frame itself.
    EXPECT_LE(t.lastSampleAsked, samples);
    // 128 kbit/s at 48 kHz: 384 bytes for every frame of 1152 samples.
    EXPECT_EQ(std::filesystem::file_size(out), static_cast<std::uintmax_t>(want / 1152 * 384)) << samples;
  }
}

// DebugCreateAudio writes the sound the encoder takes to CreateA<n>.raw in
// the application data folder; WriteThreadDebugDB has the writer thread log
// its queue after every block (here with ForceWriteThreadMode, so that the
// thread runs on any machine).
TEST(MpegWrite, DebugSwitchesOfTheWrite) {
  char iniPath[260] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(iniPath, sizeof iniPath));
  const std::string ini = iniPath;
  const char* keys[] = {"DebugLog", "DebugCreateAudio", "WriteThreadDebugDB", "ForceWriteThreadMode",
                        "WriteThreadBufferSize"};
  for (const char* key : keys)
    WritePrivateProfileString("VIODRIVER", key, std::strcmp(key, "WriteThreadBufferSize") ? "1" : "3", ini.c_str());
  char folder[260] = {};
  ASSERT_TRUE(k32GetAppDataFolder(folder, sizeof folder, 1, 1));
  // Logs and dumps of earlier runs go first, so that the search after the write finds what this
  // run made.
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".log" || e.path().filename().string().starts_with("CreateA"))
      std::filesystem::remove(e.path());
  ASSERT_TRUE(VIODRIVER_Init());
  const auto dir = vmbtest::MakeScratchDir("write-debug");
  MpegOptions o = OptionsFor(kStreamMpeg2);
  Timeline t;
  VIOWRITEPARAM p = WriteParam(o, 25, 48000);
  // The result is kept and checked only after the driver is closed and the keys are removed; an
  // assertion here would leave the debug switches on for later tests.
  const bool written = VIODRIVER_Write(&t, (dir / "debug.mpg").string().c_str(), &p, nullptr);
  VIODRIVER_UnInit();
  for (const char* key : keys) WritePrivateProfileString("VIODRIVER", key, nullptr, ini.c_str());
  ASSERT_TRUE(written);
  std::string dump, log;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with("CreateA")) dump = vmbtest::ReadFile(e.path());
    if (e.path().extension() == ".log") log = vmbtest::ReadFile(e.path());
  }
  // 48000 samples of two channels at 2 bytes each, 192000 bytes, with no header in front.
  ASSERT_EQ(dump.size(), 48000u * 2 * 2);
  const auto* samples = reinterpret_cast<const std::int16_t*>(dump.data());
  for (long i : {0L, 1234L, 47999L})
    EXPECT_EQ(samples[i * 2], static_cast<std::int16_t>(6000 * std::sin(i * 2 * M_PI * 330 / 48000))) << i;
  // The 3 is the queue size set above, which shows that the setting reached the writer thread.
  EXPECT_NE(log.find(" of 3 blocks queued\r\n"), std::string::npos) << log;
}

TEST(MpegSpan, PiecesOfASourceMatchIt) {
  ASSERT_TRUE(VIODRIVER_Init());
  const auto dir = vmbtest::MakeScratchDir("span");
  const std::string source = (dir / "source.mpg").string();
  Capture("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=720x576:rate=25 -f lavfi -i "
          "sine=duration=2:sample_rate=48000 -ac 2 -target pal-dvd -c:a mp2 -b:a 224k " + source);
  struct Case {
    long in, out;
    bool video;
    int frames;       // pictures in the piece
    double seconds;   // or the length of its sound
  };
  // Both ends of a picture span are included: 10 to 19 is ten pictures and 5 to 5 is one. The
  // sound row counts in samples, where 48000 at 48 kHz is one second.
  const Case cases[] = {{10, 19, true, 10, 0}, {5, 5, true, 1, 0}, {0, 48000, false, 0, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + ".." + std::to_string(c.out));
    const std::string piece = (dir / (c.video ? "piece.m2v" : "piece.mp2")).string();
    long reports = 0;
    ASSERT_TRUE(EncodeSourceSpan(source, piece, c.in, c.out, c.video, [&] { return ++reports, 1L; }));
    if (c.video) {
      EXPECT_EQ(reports, c.frames);
      const std::string probe = Capture("ffprobe -v error -count_frames -show_entries "
                                        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 " + piece);
      // The text "mpeg2video,720,576," has 19 characters, so the count begins at index 19.
      // Searching from 20 for its end keeps at least one digit and cuts off what ffprobe prints
      // after it.
      EXPECT_EQ(probe.substr(0, probe.find_first_of(",\n", 20)), "mpeg2video,720,576," + std::to_string(c.frames));
    } else {
      const double d = std::atof(Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 " + piece).c_str());
      EXPECT_NEAR(d, c.seconds, 0.05);
    }
  }
  // A cancelled piece is removed.
  const std::string cancelled = (dir / "cancelled.m2v").string();
  // The very first progress answer is 0, so the piece is given up after it has been begun.
  EXPECT_FALSE(EncodeSourceSpan(source, cancelled, 0, 40, true, [] { return 0L; }));
  EXPECT_FALSE(std::filesystem::exists(cancelled));
  // An end before the start is refused.
  EXPECT_FALSE(EncodeSourceSpan(source, cancelled, 10, 5, true, {}));
  VIODRIVER_UnInit();
}

TEST(MpegSpan, PieceIsQuantisedAsItsSource) {
  ASSERT_TRUE(VIODRIVER_Init());
  const auto dir = vmbtest::MakeScratchDir("span-matrix");
  const std::string source = (dir / "source.mpg").string();
  std::string intra, inter;
  // Intra values run from 8 to 71 and the others from 20 to 51. Neither is a default matrix of
  // MPEG-2, so a piece coded with the defaults could not match by accident.
  for (int i = 0; i < 64; ++i) {
    intra += (i ? "," : "") + std::to_string(8 + i);
    inter += (i ? "," : "") + std::to_string(20 + i / 2);
  }
  Capture("ffmpeg -v error -y -f lavfi -i testsrc=duration=1:rate=25 -target pal-dvd -s 352x288 -an -threads 1 "
          "-intra_matrix " + intra + " -inter_matrix " + inter + " " + source);
  auto matrices = [](const std::string& path) {
    QuantMatrices q;
    PictureUnit first;
    auto reader = VideoUnitReader::Open(path);
    // Next runs before the sequence header is asked for; the && keeps that order and stops at the
    // first step that fails. The lambda returns a value, so it reports with EXPECT.
    EXPECT_TRUE(reader && reader->Next(first) && ReadQuantMatrices(reader->SequenceHeader(), q)) << path;
    return q;
  };
  const QuantMatrices want = matrices(source);
  // If the source carried no matrices of its own, the comparisons below would prove nothing.
  ASSERT_TRUE(want.intra && want.nonIntra);
  EXPECT_EQ(want.intraMatrix[1], 9);  // raster order: the second of the row
  const std::string piece = (dir / "piece.m2v").string();
  // Starts at picture 3, so the piece does not begin where the source does and needs a sequence
  // header with the matrices of its own.
  ASSERT_TRUE(EncodeSourceSpan(source, piece, 3, 12, true, {}));
  const QuantMatrices got = matrices(piece);
  EXPECT_TRUE(got.intra && got.nonIntra);
  EXPECT_EQ(got.intraMatrix, want.intraMatrix);
  EXPECT_EQ(got.nonIntraMatrix, want.nonIntraMatrix);
  VIODRIVER_UnInit();
}
