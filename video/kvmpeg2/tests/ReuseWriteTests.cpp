#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "mpegcore/MpegOptions.h"
#include "mpegcore/VideoUnits.h"
#include "kvmpeg2/kvMPEG2.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

// Helpers and tests share a named namespace: the test programs are built as one unit.
namespace reusetest {

std::string Shell(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

int CountFrames(const std::string& path) {
  return std::atoi(
      Shell("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 " + path)
          .c_str());
}

// Eight seconds of PAL DVD with MPEG audio; noisy pictures keep them large.
std::string MakeSource(const std::filesystem::path& dir, const char* name, const char* size = "720x576") {
  const std::string path = (dir / name).string();
  Shell(std::string("ffmpeg -v error -y -f lavfi -i testsrc2=duration=8:rate=25 -f lavfi -i "
                    "sine=duration=8:sample_rate=48000 -vf noise=alls=12:allf=t -ac 2 -target pal-dvd -s ") +
        size + " -g 12 -c:a mp2 -b:a 224k -threads 2 " + path);
  return path;
}

// A timeline of pieces of source files at 25 frames and 48,000 samples a
// second; a piece without a file is the caller's own (a moving bar).
struct EditPiece {
  std::string file;
  long in;
  long length;
};

struct EditTimeline {
  std::vector<EditPiece> pieces;
  std::vector<std::uint8_t> frame;
  std::vector<std::int16_t> pcm;
  DTRSOURCEINFO info{};
  long framesAsked = 0, framesDone = 0, samplesDone = 0, samplesAsked = 0;
  long cancelAfter = -1;  // frames reported done before the caller cancels

  long Frames() const {
    long n = 0;
    for (const EditPiece& p : pieces) n += p.length;
    return n;
  }

  static long Callback(void* user, int code, long index, long count, void* out) {
    auto* t = static_cast<EditTimeline*>(user);
    switch (code) {
      case 1: case 2: return kMayCopy;
      case 3: ++t->framesDone; return t->cancelAfter >= 0 && t->framesDone > t->cancelAfter ? 0 : 1;
      case 4: t->samplesDone += count; return 1;
      case 7: case 8: {
        const long scale = code == 7 ? 1 : 1920;
        long start = 0;
        for (const EditPiece& p : t->pieces) {
          if (index < (start + p.length) * scale) {
            t->info = {p.file.empty() ? nullptr : p.file.c_str(),
                       static_cast<std::int32_t>(p.in * scale + index - start * scale),
                       static_cast<std::int32_t>((p.in + p.length) * scale)};
            *static_cast<DTRSOURCEINFO*>(out) = t->info;
            return 1;
          }
          start += p.length;
        }
        return 0;
      }
      case 5: {
        ++t->framesAsked;
        const int w = 720, h = 576, row = w * 3;
        t->frame.assign(sizeof(BITMAPINFOHEADER) + static_cast<std::size_t>(row) * h, 0);
        auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(t->frame.data());
        bih->biSize = sizeof(BITMAPINFOHEADER);
        bih->biWidth = w;
        bih->biHeight = h;
        bih->biPlanes = 1;
        bih->biBitCount = 24;
        std::uint8_t* px = t->frame.data() + sizeof(BITMAPINFOHEADER);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) px[y * row + x * 3] = std::abs(x - index * 8 % w) < 30 ? 250 : 40;
        *static_cast<void**>(out) = t->frame.data();
        return 1;
      }
      case 6:
        t->samplesAsked += count;
        t->pcm.assign(static_cast<std::size_t>(count * 2), 0);
        *static_cast<void**>(out) = t->pcm.data();
        return 1;
      default:
        return 1;
    }
  }
};

VIOWRITEPARAM WriteParam(EditTimeline& t, MPEGOPTIONS* o) {
  VIOWRITEPARAM p{};
  p.bVideo = 1;
  p.dwFrameRate = 25000;
  p.dwWidth = 720;
  p.dwHeight = 576;
  p.dwTotalFrames = static_cast<std::int32_t>(t.Frames());
  p.bAudio = 1;
  p.wChannels = 2;
  p.dwSampleRate = 48000;
  p.dwTotalSamples = static_cast<std::int32_t>(t.Frames() * 1920);
  p.callback = &EditTimeline::Callback;
  p.options = o;
  p.wFieldOrder = 1;
  return p;
}

// The coded pictures of a file from their picture header on (the headers
// before them may differ where a piece starts).
std::vector<std::string> Pictures(const std::string& path) {
  std::vector<std::string> out;
  auto reader = VideoUnitReader::Open(path);
  if (!reader) return out;
  PictureUnit u;
  static const std::uint8_t kPicture[4] = {0, 0, 1, 0};
  while (reader->Next(u)) {
    const auto at = std::search(u.bytes.begin(), u.bytes.end(), kPicture, kPicture + 4);
    out.emplace_back(at, u.bytes.end());
  }
  return out;
}

double CopiedShare(const std::string& source, const std::string& output) {
  const auto src = Pictures(source);
  const std::set<std::string> known(src.begin(), src.end());
  const auto out = Pictures(output);
  long same = 0;
  for (const std::string& p : out) same += known.count(p);
  return out.empty() ? 0 : static_cast<double>(same) / static_cast<double>(out.size());
}

// PSNR of two frames read through the driver.
double FramePsnr(const std::string& a, long fa, const std::string& b, long fb) {
  void* ra = VIODRIVER_ReadVideoBegin(a.c_str(), nullptr, 0);
  void* rb = VIODRIVER_ReadVideoBegin(b.c_str(), nullptr, 0);
  BITMAPINFOHEADER *da = nullptr, *db = nullptr;
  double psnr = 0;
  if (ra && rb && VIODRIVER_ReadVideo(ra, static_cast<int>(fa), &da, nullptr) &&
      VIODRIVER_ReadVideo(rb, static_cast<int>(fb), &db, nullptr) && da->biSizeImage == db->biSizeImage) {
    const auto* pa = reinterpret_cast<const std::uint8_t*>(da) + da->biSize;
    const auto* pb = reinterpret_cast<const std::uint8_t*>(db) + db->biSize;
    const std::size_t n = static_cast<std::size_t>(da->biWidth) * std::abs(da->biHeight) * 3;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += (pa[i] - pb[i]) * (pa[i] - pb[i]);
    psnr = sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
  }
  if (ra) VIODRIVER_ReadVideoEnd(ra);
  if (rb) VIODRIVER_ReadVideoEnd(rb);
  return psnr;
}

bool WorkFoldersLeft(const std::filesystem::path& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("~~", 0) == 0) return true;
  return false;
}

// The DVD source is the same for every case and only read, so it is encoded
// once a program, outside the cases' worlds (emptied after each case); each
// case that asks for it gets a copy in its own folder.
class ProgramDvdSource {
 public:
  static const std::filesystem::path& Get() {
    static ProgramDvdSource source;
    return source.file_;
  }

 private:
  ProgramDvdSource() {
    const char* base = std::getenv("VMB_TEST_BASE_TMP");
    std::string templ = ((base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                         "vmb-reuse-XXXXXX").string();
    if (!::mkdtemp(templ.data())) return;
    dir_ = templ;
    file_ = MakeSource(dir_, "source.mpg");
  }
  ~ProgramDvdSource() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_, file_;
};

class ReuseWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VIODRIVER_Init());
    dir_ = vmbtest::MakeScratchDir("reuse");
  }
  void TearDown() override {
    if (options_) VIODRIVER_FreeOptions(options_);
    VIODRIVER_UnInit();
  }
  // The DVD source and the options that write what it holds.
  void MakeDvdSource() {
    const std::filesystem::path& made = ProgramDvdSource::Get();
    ASSERT_TRUE(std::filesystem::is_regular_file(made)) << "the DVD source was not made";
    source_ = (dir_ / "source.mpg").string();
    std::filesystem::copy_file(made, source_);
    ASSERT_TRUE(VIODRIVER_GetOptions(&options_, source_.c_str()));
  }
  std::filesystem::path dir_;
  std::string source_;
  MPEGOPTIONS* options_ = nullptr;
};

TEST(PictureGroups, CopyableRunsAreWholeGroups) {
  // Groups of 12 from 0; the one at 36 is open (two pictures lean on the one before).
  std::vector<PictureGroup> groups;
  for (long g = 0; g < 6; ++g) groups.push_back({g * 12, 12, g == 3 ? 2 : 0, g != 3});
  struct Case {
    long in, out;
    bool start;
    long first, end;
  } cases[] = {
      {0, 72, true, 0, 72},    // all of it
      {5, 60, false, 12, 60},  // cut inside the first and last groups
      {13, 23, false, 0, 0},   // inside one group: nothing to copy
      {36, 72, true, 48, 72},  // an open group cannot start the output
      {36, 72, false, 36, 72}, // but can follow other pictures
  };
  for (const Case& c : cases) {
    const GroupRun r = CopyableGroups(groups, c.in, c.out, c.start);
    EXPECT_EQ(r.first, c.first) << c.in << ".." << c.out;
    EXPECT_EQ(r.end, c.end) << c.in << ".." << c.out;
  }
}

TEST_F(ReuseWrite, GroupsAreReadFromWhereTheyStart) {
  ASSERT_NO_FATAL_FAILURE(MakeDvdSource());
  std::vector<PictureGroup> groups;
  ASSERT_TRUE(ScanPictureGroups(source_, groups));
  ASSERT_GT(groups.size(), 4u);
  // Every unit read from the start, by position.
  std::vector<std::vector<std::uint8_t>> units;
  {
    auto reader = VideoUnitReader::Open(source_);
    ASSERT_TRUE(reader);
    PictureUnit u;
    while (reader->Next(u)) units.push_back(u.bytes);
  }
  for (const std::size_t g : {std::size_t{1}, groups.size() / 2, groups.size() - 1}) {
    const PictureGroup& group = groups[g];
    ASSERT_GE(group.packetPosition, 0) << g;
    auto reader = VideoUnitReader::Open(source_);
    ASSERT_TRUE(reader->SeekTo(group.packetPosition, group.packetOffset)) << g;
    PictureUnit u;
    for (long i = 0; i < 3; ++i) {
      ASSERT_TRUE(reader->Next(u)) << g;
      EXPECT_TRUE(u.bytes == units[static_cast<std::size_t>(group.first + i)]) << g << "+" << i;
    }
  }
  // A place where no unit starts is refused.
  auto reader = VideoUnitReader::Open(source_);
  EXPECT_FALSE(reader->SeekTo(groups[2].packetPosition, groups[2].packetOffset + 1));
}

TEST_F(ReuseWrite, UnchangedFileIsCopied) {
  ASSERT_NO_FATAL_FAILURE(MakeDvdSource());
  EditTimeline t{{{source_, 0, 200}}};
  VIOWRITEPARAM p = WriteParam(t, options_);
  const std::string out = (dir_ / "same.mpg").string();
  ASSERT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr));
  EXPECT_EQ(t.framesAsked, 0);
  EXPECT_EQ(t.framesDone, 200);
  EXPECT_GE(CopiedShare(source_, out), 0.95);
  EXPECT_EQ(Shell("ffmpeg -v error -i " + out + " -f null - 2>&1"), "");
  EXPECT_EQ(CountFrames(out), 200);
  EXPECT_GT(FramePsnr(source_, 150, out, 150), 60);
  EXPECT_FALSE(WorkFoldersLeft(dir_));
}

TEST_F(ReuseWrite, CutAndTitleKeepTheirPictures) {
  ASSERT_NO_FATAL_FAILURE(MakeDvdSource());
  // A cut inside groups on both sides, then a title of the caller's own.
  EditTimeline t{{{source_, 0, 90}, {source_, 131, 60}, {"", 0, 30}, {source_, 20, 40}}};
  VIOWRITEPARAM p = WriteParam(t, options_);
  const std::string out = (dir_ / "cut.mpg").string();
  ASSERT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr));
  EXPECT_EQ(t.framesAsked, 30);  // only the title is asked for
  EXPECT_EQ(t.framesDone, 220);
  EXPECT_EQ(Shell("ffmpeg -v error -i " + out + " -f null - 2>&1"), "");
  EXPECT_EQ(CountFrames(out), 220);
  EXPECT_GE(CopiedShare(source_, out), 0.6);
  // Pictures on both sides of each join are where the timeline puts them.
  const std::pair<long, long> at[] = {{89, 89}, {90, 131}, {95, 136}, {149, 190}, {180, 20}, {219, 59}};
  for (const auto& [outFrame, srcFrame] : at) EXPECT_GT(FramePsnr(out, outFrame, source_, srcFrame), 30) << outFrame;
  // The sound lasts as long as the pictures.
  const double sound = std::atof(
      Shell("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 " + out).c_str());
  EXPECT_NEAR(sound, 220 / 25.0, 0.1);
  EXPECT_FALSE(WorkFoldersLeft(dir_));
}

TEST_F(ReuseWrite, CancelWhilePiecesAreMadeLeavesNothing) {
  ASSERT_NO_FATAL_FAILURE(MakeDvdSource());
  // Cuts inside groups: pictures on both sides are being encoded again when
  // the caller cancels at its first frames.
  for (const long after : {0L, 3L, 100L}) {
    EditTimeline t{{{source_, 0, 90}, {source_, 131, 60}, {source_, 20, 40}}};
    t.cancelAfter = after;
    VIOWRITEPARAM p = WriteParam(t, options_);
    const std::string out = (dir_ / "cancelled.mpg").string();
    EXPECT_FALSE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr)) << after;
    EXPECT_FALSE(std::filesystem::exists(out)) << after;
    EXPECT_FALSE(WorkFoldersLeft(dir_)) << after;
  }
}

TEST_F(ReuseWrite, SourceOfAnotherSizeIsEncoded) {
  // The small file's own options, for an output of full size.
  const std::string small = MakeSource(dir_, "small.mpg", "352x288");
  ASSERT_TRUE(VIODRIVER_GetOptions(&options_, small.c_str()));
  EditTimeline t{{{small, 0, 100}}};
  VIOWRITEPARAM p = WriteParam(t, options_);
  const std::string out = (dir_ / "encoded.mpg").string();
  ASSERT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr));
  EXPECT_EQ(t.framesAsked, 100);  // the plain encoder asked for every frame
  EXPECT_EQ(CountFrames(out), 100);
}

}  // namespace reusetest

namespace reusetest {

TEST_F(ReuseWrite, SoundAloneIsCopiedByFrames) {
  const std::string source = (dir_ / "tone.mp2").string();
  Shell("ffmpeg -v error -y -f lavfi -i sine=duration=6:sample_rate=48000 -ac 2 -c:a mp2 -b:a 224k " + source);
  ASSERT_TRUE(VIODRIVER_GetOptions(&options_, source.c_str()));
  // 2.4 s, a cut, 1.6 s more (in 1920-sample steps).
  EditTimeline t{{{source, 0, 60}, {source, 100, 40}}};
  VIOWRITEPARAM p = WriteParam(t, options_);
  p.bVideo = 0;
  p.dwTotalFrames = 0;
  const std::string out = (dir_ / "tone-cut.mp2").string();
  ASSERT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr));
  EXPECT_EQ(t.samplesAsked, 0);
  EXPECT_EQ(Shell("ffmpeg -v error -i " + out + " -f null - 2>&1"), "");
  const double seconds =
      std::atof(Shell("ffprobe -v error -show_entries format=duration -of csv=p=0 " + out).c_str());
  EXPECT_NEAR(seconds, 4.0, 0.1);
}

TEST_F(ReuseWrite, SmallWholeMpeg2FileIsCopiedAsAFile) {
  // Four seconds of MPEG-2 at constant rate: not a disc kind, far below 10 MiB.
  const std::string source = (dir_ / "plain.mpg").string();
  Shell("ffmpeg -v error -y -f lavfi -i testsrc2=duration=4:size=352x288:rate=25 -f lavfi -i "
        "sine=duration=4:sample_rate=48000 -ac 2 -c:v mpeg2video -b:v 1500k -minrate 1500k -maxrate 1500k "
        "-bufsize 1835008 -g 12 -c:a mp2 -b:a 224k -threads 2 -f vob " + source);
  MPEGOPTIONS* options = nullptr;
  ASSERT_TRUE(VIODRIVER_GetOptions(&options, source.c_str()));
  EditTimeline t{{{source, 0, 100}}};
  VIOWRITEPARAM p = WriteParam(t, options);
  p.dwWidth = 352;
  p.dwHeight = 288;
  const std::string out = (dir_ / "copy.mpg").string();
  EXPECT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr));
  VIODRIVER_FreeOptions(options);
  EXPECT_EQ(t.framesAsked, 0);
  EXPECT_EQ(t.framesDone, 100);  // all of the timeline is reported done
  EXPECT_EQ(t.samplesDone, 4 * 48000);
  EXPECT_EQ(Shell("cmp " + source + " " + out + " && echo same"), "same\n");
}

}  // namespace reusetest

namespace reusetest {

// A timeline of one DV file, answered in the extended form with its code.
struct DvTimeline {
  std::string file;
  long frames = 0;
  DTRSOURCEFORMAT format{};
  long framesAsked = 0, framesDone = 0;

  static long Callback(void* user, int code, long index, long, void* out) {
    auto* t = static_cast<DvTimeline*>(user);
    switch (code) {
      case 1: case 2: return kMayCopy;
      case 3: ++t->framesDone; return 1;
      case 5: ++t->framesAsked; return 0;
      case 7: case 8: {
        auto* x = static_cast<DTRSOURCEINFOEX*>(out);
        const long scale = code == 7 ? 1 : 1602;
        x->markIn = static_cast<std::int32_t>(index);
        x->markOut = static_cast<std::int32_t>(t->frames * scale);
        std::snprintf(x->name, sizeof x->name, "%s", t->file.c_str());
        x->format = &t->format;
        return kExtendedSource;
      }
      default: return 1;
    }
  }
};

TEST(ReuseWriteDv, DvSourcesAreConverted) {
  ASSERT_TRUE(VIODRIVER_Init());
  const auto dir = vmbtest::MakeScratchDir("reuse-dv");
  DvTimeline t;
  t.file = (dir / "camera.dv").string();
  Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i sine=sample_rate=48000 "
        "-ac 2 -t 2.0 -target ntsc-dv -f dv " + t.file);
  t.frames = CountFrames(t.file);
  ASSERT_GT(t.frames, 50);
  std::memcpy(t.format.fourcc, "DVSD", 4);  // the code is compared without case
  MpegOptions o = DefaultOptions(16);
  OutputDescription desc;
  ApplyStreamPreset(o, EntryOfStreamType(kStreamDvdNtsc), desc);
  VIOWRITEPARAM p{};
  p.bVideo = 1;
  p.dwFrameRate = 29970;
  p.dwWidth = 720;
  p.dwHeight = 480;
  p.dwTotalFrames = static_cast<std::int32_t>(t.frames);
  p.bAudio = 1;
  p.wChannels = 2;
  p.dwSampleRate = 48000;
  p.dwTotalSamples = static_cast<std::int32_t>(t.frames * 1602);
  p.callback = &DvTimeline::Callback;
  p.options = reinterpret_cast<MPEGOPTIONS*>(&o);
  p.wFieldOrder = 1;
  const std::string out = (dir / "camera.mpg").string();
  ASSERT_TRUE(VIODRIVER_Write(&t, out.c_str(), &p, nullptr));
  EXPECT_EQ(t.framesAsked, 0);
  EXPECT_EQ(t.framesDone, t.frames);
  EXPECT_EQ(Shell("ffmpeg -v error -i " + out + " -f null - 2>&1"), "");
  EXPECT_EQ(CountFrames(out), t.frames);
  VIODRIVER_UnInit();
}

}  // namespace reusetest
