// The video-mode multiplexer over streams made by ffmpeg: every NAV pack
// reads with libdvdread and points at the VOBU's end, SCR and VOBU times
// rise, and ffprobe reads the streams and the duration of the VOB.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// libdvdread's records are packed: an assertion takes its arguments by
// reference, so a field goes in as a copy (a reference to a misaligned
// field is undefined).
extern "C" {
#include <dvdread/nav_read.h>
#include <dvdread/nav_types.h>
}

#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "kdvdrec/mux/SuperMux.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;

namespace {

// Keeps the VOB in memory so that the tests can parse it. GetBuffer hands out the same buffer each
// time; Commit appends its content to vob and notes the pack where the VOBU starts and its frames.
// The vectors vobuStarts and vobuFrames therefore run in step, one entry per VOBU.
class CollectSink : public IVobuSink {
public:
  HRESULT Open() override { return S_OK; }
  HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override {
    *buffer = &m_buffer;
    return S_OK;
  }
  HRESULT Commit(int packs, int frames, int continuation) override {
    // The pack count must match the bytes in the buffer, so the multiplexer has to leave nothing
    // of the previous VOBU in it.
    EXPECT_EQ(static_cast<std::size_t>(packs) * kPackSize, m_buffer.size());
    vobuStarts.push_back(vob.size() / kPackSize);
    vobuFrames.push_back(frames);
    vob.insert(vob.end(), m_buffer.begin(), m_buffer.end());
    return S_OK;
  }
  HRESULT Close() override {
    closed = true;
    return S_OK;
  }
  std::vector<std::uint8_t> vob;
  std::vector<std::size_t> vobuStarts;
  std::vector<int> vobuFrames;
  // Tells a finished run from a cancelled one, which ends without Close.
  bool closed = false;

private:
  std::vector<std::uint8_t> m_buffer;
};

// Returns what the command writes to standard output. The exit status is dropped, and if no pipe
// can be opened the result is an empty string, so a failure shows up only in the checks on the
// text.
std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

}  // namespace

TEST(SuperMux, VideoWithAc3BecomesReadableVobus) {
  const auto dir = vmbtest::MakeScratchDir("supermux");
  const std::string video = (dir / "v.m2v").string(), audio = (dir / "a.ac3").string();
  const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=4:size=720x576:rate=25 -c:v mpeg2video "
                           "-g 12 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -f mpeg2video '" + video +
                           "' && ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=4 -ar 48000 -ac 2 -c:a ac3 -b:a 192k '" +
                           audio + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);

  std::string log;
  const MediaLogSink previous = SetMediaLogSink([&](std::string_view l) { log += l; });
  CSuperMux mux;
  mux.pal = true;
  // One PAL frame is 90000 / 25 = 3600 ticks, and the first picture is shown one frame after the
  // start time, at 21132.
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  mux.firstPts = 17532 + 3600;
  mux.scrFloorOffset = 0;
  mux.SetAudioCount(1);
  CAudioMuxSource& slot = mux.Audio(0);
  // AC-3 at 192 kbit/s is 24000 bytes a second: 186840000 / 24000 = 7785 ticks, below the cap of
  // three frames at 10800, so the first value counts.
  slot.audioLead = std::min(186840000 / (192000 / 8), 3 * 3600);
  // The last argument is the stream number; the loop below looks for this stream's sync value in
  // a_synca[0].
  ASSERT_EQ(slot.Open(3, audio.c_str(), kSelectRaw, 1, mux.firstPts, 0), S_OK);
  CollectSink sink;
  ASSERT_EQ(mux.MuxVideo(video.c_str(), 1, &sink), S_OK);
  SetMediaLogSink(previous);
  EXPECT_TRUE(sink.closed);
  // 100 pictures in GOPs of 12: the last VOBU, shorter than the least a
  // VOBU takes otherwise, counts its own pictures, so the title lasts as
  // long as its stream.
  int total = 0;
  for (const int frames : sink.vobuFrames) total += frames;
  EXPECT_EQ(mux.frameCount, total);
  EXPECT_EQ(total, 100);
  EXPECT_LT(sink.vobuFrames.back(), 10);
  // The VOBUs together last 100 * 3600 ticks, so the end lies at 21132 + 360000 = 381132.
  EXPECT_EQ(mux.endPts, mux.firstPts + static_cast<std::uint32_t>(total) * 3600);
  EXPECT_EQ(log.find("underflow"), std::string::npos) << log;

  ASSERT_GE(sink.vobuStarts.size(), 8u);
  std::uint32_t previousStart = 0;
  double previousScr = -1;
  for (std::size_t v = 0; v < sink.vobuStarts.size(); ++v) {
    const std::uint8_t* nav = sink.vob.data() + sink.vobuStarts[v] * kPackSize;
    pci_t pci;
    dsi_t dsi;
    // libdvdread takes a pointer to non-const bytes, hence the casts; it fills its own records,
    // with the fields in the byte order of the machine.
    navRead_PCI(&pci, const_cast<std::uint8_t*>(nav) + kPciData);
    navRead_DSI(&dsi, const_cast<std::uint8_t*>(nav) + kDsiData);
    // The VOBU ends where the next one starts, or at the end of the VOB for the last. vobu_ea
    // counts from the NAV pack and names the last pack itself: a VOBU at pack 100 with the next at
    // 250 has 149.
    const std::size_t end = v + 1 < sink.vobuStarts.size() ? sink.vobuStarts[v + 1] : sink.vob.size() / kPackSize;
    EXPECT_EQ(std::uint32_t{dsi.dsi_gi.vobu_ea}, end - sink.vobuStarts[v] - 1) << v;
    EXPECT_GT(std::uint32_t{pci.pci_gi.vobu_e_ptm}, std::uint32_t{pci.pci_gi.vobu_s_ptm});
    // The first VOBU has no predecessor to compare with; from then on a start must equal the end
    // before it, so neither a gap nor an overlap gets through.
    if (v > 0) {
      EXPECT_EQ(std::uint32_t{pci.pci_gi.vobu_s_ptm}, previousStart) << v;  // VOBUs follow each other
    }
    previousStart = pci.pci_gi.vobu_e_ptm;
    EXPECT_GT(std::uint32_t{dsi.dsi_gi.vobu_1stref_ea}, 0u);
    // A zero here would mean that the VOBU has no audio to point at.
    EXPECT_NE(std::uint16_t{dsi.synci.a_synca[0]}, 0) << v;
  }
  for (std::size_t p = 0; p < sink.vob.size() / kPackSize; ++p) {
    const double scr = ReadScr(sink.vob.data() + p * kPackSize);
    // SCR has to rise strictly from pack to pack, NAV packs included; the start value of -1 lets
    // the first pack have an SCR of 0.
    EXPECT_GT(scr, previousScr) << p;
    previousScr = scr;
  }

  const auto vobPath = dir / "t.vob";
  std::ofstream(vobPath, std::ios::binary).write(reinterpret_cast<const char*>(sink.vob.data()),
                                                 static_cast<std::streamsize>(sink.vob.size()));
  const std::string streams = Capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + vobPath.string() + "'");
  EXPECT_NE(streams.find("mpeg2video"), std::string::npos) << streams;
  EXPECT_NE(streams.find("ac3"), std::string::npos) << streams;
  const std::string frames = Capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                                 vobPath.string() + "'");
  // ffprobe decodes the video to count its frames, so a picture lost in the split over packs would
  // lower the number.
  EXPECT_EQ(std::atoi(frames.c_str()), 100) << frames;
}

namespace {

// Pictures coded by ffmpeg, with the given display durations.
class FileStills : public IStillPictureSource {
public:
  // The stills all show the same coded picture; the number of durations sets how many there are.
  FileStills(std::vector<std::uint8_t> picture, std::vector<int> durations)
      : m_picture(std::move(picture)), m_durations(std::move(durations)) {}
  int Count() override { return static_cast<int>(m_durations.size()); }
  HRESULT EncodeNext(std::uint8_t* buffer, std::size_t capacity, std::size_t* bytes, int* frames) override {
    // Running out of stills or a buffer that is too small fails before anything is written, and
    // m_next advances only after a copy.
    if (m_next >= m_durations.size() || m_picture.size() > capacity) return E_FAIL;
    std::copy(m_picture.begin(), m_picture.end(), buffer);
    *bytes = m_picture.size();
    *frames = m_durations[m_next++];
    return S_OK;
  }

private:
  std::vector<std::uint8_t> m_picture;
  std::vector<int> m_durations;
  std::size_t m_next = 0;
};

std::vector<std::uint8_t> StillPicture(const std::filesystem::path& dir) {
  const std::string out = (dir / "still.m2v").string();
  const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 1 -c:v mpeg2video "
                           "-q:v 4 -f mpeg2video '" + out + "'";
  // EXPECT and not ASSERT, since the ASSERT macros need a function that returns void.
  EXPECT_EQ(std::system(make.c_str()), 0);
  std::ifstream in(out, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

// A still is one VOBU with the picture, then VOBUs that only continue it. PAL VOBUs take 12 and 13
// frames in turn, half a second on average, and NTSC ones 15. The first still has neither duration
// nor audio and gets a single VOBU; the second fills its 50 frames as 13 + 12 + 13 + 12, the turn
// going on across the border between the stills.
TEST(SuperMux, StillsFillTheirTimeWithVobusWithoutVideo) {
  const auto dir = vmbtest::MakeScratchDir("stills");
  struct Case { bool pal; std::vector<int> durations; std::vector<int> vobus; std::vector<int> continuation; };
  const Case cases[] = {
      {true, {0, 50}, {12, 13, 12, 13, 12}, {0, 0, 1, 1, 1}},
      {false, {0, 30}, {15, 15, 15}, {0, 0, 1}},
  };
  const auto picture = StillPicture(dir);
  ASSERT_FALSE(picture.empty());
  for (const Case& c : cases) {
    CSuperMux mux;
    mux.pal = c.pal;
    // An NTSC frame lasts 90000 * 1001 / 30000 = 3003 ticks.
    mux.frameDuration = c.pal ? 3600 : 3003;
    mux.startTime = 17532;
    mux.firstPts = 17532 + static_cast<std::uint32_t>(mux.frameDuration);
    FileStills stills(picture, c.durations);
    // Records the continuation flag, which the base class drops, and passes the call on so that
    // the base still checks and collects the VOBU.
    struct FlagSink : CollectSink {
      std::vector<int> flags;
      HRESULT Commit(int packs, int frames, int continuation) override {
        flags.push_back(continuation);
        return CollectSink::Commit(packs, frames, continuation);
      }
    } sink;
    ASSERT_EQ(mux.MuxStills(&stills, &sink), S_OK);
    EXPECT_EQ(sink.vobuFrames, c.vobus);
    EXPECT_EQ(sink.flags, c.continuation);
    // The two stills differ in duration (0 and 50, or 0 and 30), so there is no common one to
    // report.
    EXPECT_EQ(mux.commonDuration, -1);
    for (std::size_t v = 0; v < sink.vobuStarts.size(); ++v) {
      const std::uint8_t* nav = sink.vob.data() + sink.vobuStarts[v] * kPackSize;
      pci_t pci;
      dsi_t dsi;
      navRead_PCI(&pci, const_cast<std::uint8_t*>(nav) + kPciData);
      navRead_DSI(&dsi, const_cast<std::uint8_t*>(nav) + kDsiData);
      // A VOBU lasts for its frames even without video: 13 PAL frames are 46800 ticks.
      EXPECT_EQ(pci.pci_gi.vobu_e_ptm - pci.pci_gi.vobu_s_ptm, static_cast<std::uint32_t>(c.vobus[v] * mux.frameDuration));
      // Only the VOBU carrying a picture has video and a sequence end time.
      EXPECT_EQ(pci.pci_gi.vobu_se_e_ptm != 0, c.continuation[v] == 0) << v;
      EXPECT_EQ(dsi.dsi_gi.vobu_1stref_ea != 0, c.continuation[v] == 0) << v;
    }
    const auto vobPath = dir / "s.vob";
    std::ofstream(vobPath, std::ios::binary).write(reinterpret_cast<const char*>(sink.vob.data()),
                                                   static_cast<std::streamsize>(sink.vob.size()));
    const std::string frames = Capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                                       vobPath.string() + "'");
    // One coded picture per still comes out, however many VOBUs the still is spread over.
    EXPECT_EQ(std::atoi(frames.c_str()), 2) << frames;
  }
}

TEST(SuperMux, StillWithoutDurationLastsAsLongAsItsAudio) {
  const auto dir = vmbtest::MakeScratchDir("stillaudio");
  const std::string audio = (dir / "a.mp2").string();
  const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=2 -ar 48000 -ac 2 -c:a mp2 -b:a 192k '" + audio + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  CSuperMux mux;
  mux.pal = true;
  mux.frameDuration = 3600;
  mux.firstPts = 17532 + 3600;
  mux.SetAudioCount(1);
  // Here the cap decides: 186840000 / 24000 = 7785 is above 3892.
  mux.Audio(0).audioLead = std::min(186840000 / (192000 / 8), 3892);
  ASSERT_EQ(mux.Audio(0).Open(2, audio.c_str(), kSelectRaw, 1, mux.firstPts, 0), S_OK);
  // Duration 0 together with an audio source lets the audio decide how long the still stands.
  FileStills stills(StillPicture(dir), {0});
  CollectSink sink;
  struct Percents : IKdvdProgress {
    std::vector<int> seen;
    HRESULT Progress(int percent, int* cancel) override {
      seen.push_back(percent);
      *cancel = 0;
      return S_OK;
    }
  } progress;
  mux.progress = &progress;
  mux.progressBase = 20;
  mux.progressSpan = 50;
  ASSERT_EQ(mux.MuxStills(&stills, &sink), S_OK);
  // Progress follows the audio within 20 .. 70 and ends at 70.
  ASSERT_GE(progress.seen.size(), 3u);
  EXPECT_TRUE(std::is_sorted(progress.seen.begin(), progress.seen.end()));
  EXPECT_GE(progress.seen.front(), 20);
  EXPECT_LT(progress.seen.front(), 70);
  EXPECT_EQ(progress.seen.back(), 70);
  // Two seconds of audio: 50 frames, so the picture stands for 12 + 13 + 12 + 13 = 50 frames.
  int total = 0;
  for (const int frames : sink.vobuFrames) total += frames;
  // The time is made up of whole VOBUs, so the picture may stand up to one VOBU of 13 frames
  // longer than the audio.
  EXPECT_GE(total, 50);
  EXPECT_LE(total, 50 + 13);
  // The one still has duration 0, which is then also the common value; the differing durations of
  // the test above give -1.
  EXPECT_EQ(mux.commonDuration, 0);
  const auto vobPath = dir / "s.vob";
  std::ofstream(vobPath, std::ios::binary).write(reinterpret_cast<const char*>(sink.vob.data()),
                                                 static_cast<std::streamsize>(sink.vob.size()));
  const std::string streams = Capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + vobPath.string() + "'");
  EXPECT_NE(streams.find("mp2"), std::string::npos) << streams;
}

namespace {

// Writes a black 24-bit BMP of 720 x 576 with a red rectangle of 100 x 40. Rows are stored bottom
// up, as the height is positive, and at 2160 bytes each they need no padding.
void WriteMask(const std::filesystem::path& path) {
  std::vector<std::uint8_t> file(54, 0);
  const auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  le32(10, 54);
  le32(14, 40);
  le32(18, 720);
  le32(22, 576);
  file[26] = 1;
  file[28] = 24;
  for (int r = 0; r < 576; ++r)
    for (int x = 0; x < 720; ++x) {
      const bool inside = x >= 100 && x < 200 && r >= 100 && r < 140;
      file.push_back(0);
      file.push_back(0);
      file.push_back(inside ? 0xFF : 0);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

}  // namespace

// The callback asks for the stop through its flag and still returns S_OK, so KDVD_E_ABORT has to
// come from the flag and not from a failed callback.
TEST(SuperMux, CancelFromTheProgressCallbackStopsTheRun) {
  const auto dir = vmbtest::MakeScratchDir("cancel");
  struct Cancel : IKdvdProgress {
    HRESULT Progress(int, int* cancel) override {
      *cancel = 1;
      return S_OK;
    }
  } progress;
  CSuperMux mux;
  mux.pal = true;
  mux.frameDuration = 3600;
  mux.firstPts = 17532 + 3600;
  mux.progress = &progress;
  // Two stills leave work to do after the first VOBU, so a single committed VOBU shows that the
  // run stopped early.
  FileStills stills(StillPicture(dir), {0, 0});
  CollectSink sink;
  EXPECT_EQ(mux.MuxStills(&stills, &sink), KDVD_E_ABORT);
  EXPECT_EQ(sink.vobuStarts.size(), 1u);
  EXPECT_FALSE(sink.closed);
}

TEST(SuperMux, StillMenuCarriesItsHighlightSubpicture) {
  const auto dir = vmbtest::MakeScratchDir("stillmenu");
  WriteMask(dir / "mask.bmp");
  CSuperMux mux;
  mux.pal = true;
  mux.frameDuration = 3600;
  mux.firstPts = 17532 + 3600;
  mux.SetSubpictureCount(1);
  std::uint8_t highlight[kHighlightInfoSize] = {};
  // The subpicture starts with the first picture, at 3600 + 17532 = 21132. The highlight info is
  // kept here to be compared with the NAV packs at the end.
  ASSERT_EQ(mux.Subpicture(0).OpenMask((dir / "mask.bmp").c_str(), 3600 + 17532, kTvPal, highlight), S_OK);
  FileStills stills(StillPicture(dir), {25});
  CollectSink sink;
  ASSERT_EQ(mux.MuxStills(&stills, &sink), S_OK);
  ASSERT_EQ(sink.vobuFrames, (std::vector<int>{12, 13}));
  // The unit goes into the first VOBU, after the NAV pack and with the picture.
  const std::uint8_t* first = sink.vob.data();
  bool subpicture = false;
  // Pack 0 is the NAV pack, so the search starts after it and stops before the second VOBU.
  for (std::size_t p = 1; p < sink.vobuStarts[1]; ++p) {
    const std::uint8_t* pack = first + p * kPackSize;
    // Subpictures travel in private stream 1 (0xBD), whose first payload byte names the substream;
    // the mask 0xE0 leaves 0x20 for the ids 0x20 to 0x3F.
    if (pack[17] == 0xBD && (pack[23 + pack[22]] & 0xE0) == 0x20) subpicture = true;
  }
  EXPECT_TRUE(subpicture);
  for (std::size_t v = 0; v < 2; ++v) {
    const std::uint8_t* nav = sink.vob.data() + sink.vobuStarts[v] * kPackSize;
    dsi_t dsi;
    pci_t pci;
    navRead_DSI(&dsi, const_cast<std::uint8_t*>(nav) + kDsiData);
    navRead_PCI(&pci, const_cast<std::uint8_t*>(nav) + kPciData);
    // Sent in this VOBU, then still showing (open-ended) one VOBU later.
    EXPECT_EQ(std::uint32_t{dsi.synci.sp_synca[0]}, v == 0 ? 0x7FFFFFFFu : 0x80000000u + static_cast<std::uint32_t>(sink.vobuStarts[1])) << v;
    // The highlight info starts 96 bytes into the PCI data. Its first two bytes, the status, are
    // left out; the rest has to be the same in both VOBUs, since the menu stays up through the
    // second one.
    EXPECT_EQ(std::memcmp(nav + kPciData + 96 + 2, highlight + 2, kHighlightInfoSize - 2), 0);
  }
}

TEST(SuperMux, SourcePtsJumpShiftsLaterVobus) {
  const auto dir = vmbtest::MakeScratchDir("ptsjump");
  const std::string mpg = (dir / "j.mpg").string();
  // A program stream whose PTS jumps two frames ahead at the fifth GOP (picture 48).
  // Noise keeps every picture larger than a pack, so each one carries its own
  // PTS, and a fixed thread count gives the same file on any machine (with
  // small pictures the muxer left the jumping picture without a PTS on some).
  const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=4:size=720x576:rate=25 "
                           "-vf \"noise=alls=12:allf=t,setpts=PTS+if(gte(N\\,48)\\,2\\,0)\" -fps_mode passthrough "
                           "-c:v mpeg2video -threads 2 -g 12 -bf 0 "
                           "-b:v 4M -maxrate 8M -bufsize 1835k -f vob '" + mpg + "'";
  // Without B pictures coded order is display order, and with GOPs of 12 picture 48 opens the
  // fifth. Passthrough keeps the gap in time, which ffmpeg could otherwise fill with repeated
  // pictures.
  ASSERT_EQ(std::system(make.c_str()), 0);
  std::string log;
  const MediaLogSink previous = SetMediaLogSink([&](std::string_view l) { log += l; });
  CSuperMux mux;
  mux.pal = true;
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  mux.firstPts = 17532 + 3600;
  CollectSink sink;
  ASSERT_EQ(mux.MuxVideo(mpg.c_str(), 1, &sink), S_OK);
  SetMediaLogSink(previous);
  EXPECT_NE(log.find("PTS discrepancy 7200 (2 frames) compensated"), std::string::npos) << log;
  // The jump must leave no gap in the output: each VOBU has to start where the one before it
  // ended.
  std::uint32_t expected = mux.firstPts;
  for (std::size_t v = 0; v < sink.vobuStarts.size(); ++v) {
    pci_t pci;
    navRead_PCI(&pci, sink.vob.data() + sink.vobuStarts[v] * kPackSize + kPciData);
    EXPECT_EQ(std::uint32_t{pci.pci_gi.vobu_s_ptm}, expected) << v;
    expected = pci.pci_gi.vobu_e_ptm;
    // VOBU 3 holds pictures 36 to 47; its 12 frames plus the 2 of the jump last 14 * 3600 = 50400
    // ticks.
    if (v == 3) {
      EXPECT_EQ(std::uint32_t{pci.pci_gi.vobu_e_ptm}, pci.pci_gi.vobu_s_ptm + 14u * 3600) << "the VOBU before the jump takes it";
    }
  }
}

TEST(SuperMux, VideoWithMpegAudioAndLpcm) {
  const auto dir = vmbtest::MakeScratchDir("muxaudio");
  const std::string video = (dir / "v.m2v").string();
  const std::string makeVideo = "ffmpeg -nostdin -v fatal -y -threads 2 -f lavfi -i testsrc=duration=3:size=720x480:rate=30000/1001 "
                                "-c:v mpeg2video -g 15 -bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -f mpeg2video '" + video + "'";
  ASSERT_EQ(std::system(makeVideo.c_str()), 0);
  struct Case { const char* file; const char* encode; int codec; int bitRate; const char* probed; };
  // For the LPCM case, 16-bit stereo at 48 kHz makes 48000 * 2 * 16 = 1536000 bits a second.
  for (const Case c : {Case{"a.mp2", "-c:a mp2 -b:a 224k", 2, 224000, "mp2"},
                       Case{"a.wav", "-c:a pcm_s16le", 10, 1536000, "pcm_dvd"}}) {
    const std::string audio = (dir / c.file).string();
    const std::string make = "ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=3 -ar 48000 -ac 2 " + std::string(c.encode) +
                             " '" + audio + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::string log;
    const MediaLogSink previous = SetMediaLogSink([&](std::string_view l) { log += l; });
    CSuperMux mux;
    mux.pal = false;
    mux.frameDuration = 3003;
    mux.startTime = 17532;
    mux.firstPts = 17532 + 3003;
    mux.SetAudioCount(1);
    // The higher the bit rate, the shorter the lead: 186840000 / 28000 = 6672 ticks for MPEG audio
    // and 186840000 / 192000 = 973 for LPCM, both below the cap of 9009.
    mux.Audio(0).audioLead = std::min(186840000 / (c.bitRate / 8), 3 * 3003);
    ASSERT_EQ(mux.Audio(0).Open(c.codec, audio.c_str(), kSelectRaw, 1, mux.firstPts, 1), S_OK) << c.file;
    CollectSink sink;
    ASSERT_EQ(mux.MuxVideo(video.c_str(), 1, &sink), S_OK) << c.file;
    SetMediaLogSink(previous);
    EXPECT_EQ(log.find("underflow"), std::string::npos) << c.file << log;
    for (std::size_t v = 0; v < sink.vobuStarts.size(); ++v) {
      dsi_t dsi;
      navRead_DSI(&dsi, sink.vob.data() + sink.vobuStarts[v] * kPackSize + kDsiData);
      EXPECT_NE(std::uint16_t{dsi.synci.a_synca[1]}, 0) << c.file << " " << v;  // stream number 1
      // Entry 0 belongs to stream number 0, which has no source here and must stay zero.
      EXPECT_EQ(std::uint16_t{dsi.synci.a_synca[0]}, 0);
    }
    const auto vobPath = dir / "t.vob";
    std::ofstream(vobPath, std::ios::binary).write(reinterpret_cast<const char*>(sink.vob.data()),
                                                   static_cast<std::streamsize>(sink.vob.size()));
    const std::string streams = Capture("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + vobPath.string() + "'");
    EXPECT_NE(streams.find(c.probed), std::string::npos) << streams;
    const std::string frames = Capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 '" +
                                       vobPath.string() + "'");
    // Three seconds at 30000/1001 frames a second are 89.9 frames, which come out as 90 pictures.
    EXPECT_EQ(std::atoi(frames.c_str()), 90) << frames;
  }
}
