#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "SlideCanvas.h"
#include "VmbSlide/VmbSlide.h"
#include "k32Base/k32Base.h"
#include "kssagcvt/kssagcvt.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

namespace {

// A 16-bit stereo sine tone at 44.1 kHz.
void DiscTone(const fs::path& path, double seconds) {
  const int rate = 44100;
  const uint32_t frames = uint32_t(seconds * rate);
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + frames * 4);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(rate);
  u32(rate * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate)));
    u16(v);
    u16(v);
  }
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

struct DiscWaiter {
  std::mutex lock;
  std::condition_variable changed;
  int last = 0;
  static int Callback(int type, int, int, void* data) {
    auto* w = static_cast<DiscWaiter*>(data);
    std::lock_guard<std::mutex> hold(w->lock);
    if (type == SSRENDER_DONE || type == SSRENDER_ENDED) w->last = type;
    w->changed.notify_all();
    return 1;
  }
  int Wait() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::minutes(4), [&] { return last != 0; });
    return last;
  }
  DSAIK32PCB Block() { return DSAIK32PCB{0, &Callback, this, 0, 100}; }
};

CSliderItem DiscSlide(const std::string& path, int kind, int duration) {
  CSliderItem item;
  std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", path.c_str());
  item.m_nKind = kind;
  item.m_nDuration = duration;
  return item;
}

// A show of three slides on a blue background: a 400 x 300 picture of four
// coloured quadrants for 2 s, a blank slide for the interval (3 s) and a
// picture lasting as long as its 1.6 s narration; music over the first two.
fs::path MakeDiscShow(const fs::path& folder, bool music) {
  fs::create_directories(folder);
  const fs::path picture = folder / "quadrants.png";
  vmbtest::WritePicture(picture, vmbtest::MakeQuadrants(400, 300), vmbtest::PictureFormat::Png);
  DiscTone(folder / "voice.wav", 1.6);
  DiscTone(folder / "music.wav", 20);
  CSliderArray slides;
  slides.fnAdd(DiscSlide(picture.string(), SLIDE_KIND_PICTURE, 2));
  slides.fnAdd(DiscSlide("", SLIDE_KIND_BLANK, -1));
  CSliderItem talk = DiscSlide(picture.string(), SLIDE_KIND_PICTURE, -3);
  talk.m_bNarration = 1;
  talk.m_nNarrationSource = 1;
  std::snprintf(talk.m_szNarration, sizeof talk.m_szNarration, "%s", (folder / "voice.wav").string().c_str());
  slides.fnAdd(talk);
  CSliderData settings;
  settings.m_nInterval = 3;
  settings.m_crBackground = 0xFF0000;  // blue
  settings.m_bPlayNarration = music ? 1 : 0;
  CSSAudioSectionArray sections;
  if (music) {
    auto* section = new CSSAudioSection;
    section->AddMusic((folder / "music.wav").string());
    for (int s = 0; s < 2; ++s) {
      auto* d = new CBgSlideData;
      d->Init(s, 0);
      section->AddBgSlideData(d);
    }
    sections.Add(section);
  }
  const fs::path package = folder / (music ? "show.kes" : "quiet.kes");
  EXPECT_TRUE(vmbSaveSlideFile(package.string().c_str(), &slides, &settings, &sections));
  return package;
}

}  // namespace

TEST(SlideDocument, SlidesTheirTimesAndPictures) {
  const fs::path folder = vmbtest::TempDir() / "slide-doc";
  const fs::path package = MakeDiscShow(folder, true);

  HSSRENDER doc = nullptr;
  EXPECT_FALSE(vmbSSDocInit(&doc, 800, 600, (folder / "missing.kes").string().c_str(), 0));
  EXPECT_EQ(doc, nullptr);
  ASSERT_TRUE(vmbSSDocInit(&doc, 800, 600, package.string().c_str(), 10));
  ASSERT_EQ(vmbSSDocGetTotalSlide(doc), 3);
  EXPECT_DOUBLE_EQ(vmbSSDocGetSlideDur(doc, 0), 2.0);
  EXPECT_DOUBLE_EQ(vmbSSDocGetSlideDur(doc, 1), 3.0);
  EXPECT_NEAR(vmbSSDocGetSlideDur(doc, 2), 1.6, 0.05);
  EXPECT_EQ(vmbSSDocGetSlideDur(doc, 3), -1);
  // A disc's stills last whole seconds.
  ASSERT_TRUE(vmbSSDocSetPVCDDur(doc));
  EXPECT_DOUBLE_EQ(vmbSSDocGetSlideDur(doc, 2), 2.0);

  // The picture fitted inside a 10 % margin (640 x 480 at 80, 60) on the
  // background, red, green, blue in byte order.
  void* image = nullptr;
  ASSERT_TRUE(vmbSSDocGetSlide(doc, 0, nullptr, nullptr, &image));
  auto buffer = static_cast<HBUF32>(image);
  int w = 0, h = 0, bytes = 0;
  ASSERT_TRUE(buf32GetWHU(buffer, &w, &h, &bytes));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(bytes, 3);
  const struct {
    int x, y;
    uint8_t r, g, b;
  } points[] = {{10, 10, 0, 0, 255},      {79, 300, 0, 0, 255},     {150, 150, 255, 0, 0},
                {650, 150, 0, 255, 0},    {150, 450, 0, 0, 255},    {650, 450, 255, 255, 255},
                {400, 590, 0, 0, 255}};
  for (const auto& p : points) {
    const BYTE* px = buf32PointAddr(buffer, p.x, p.y);
    ASSERT_NE(px, nullptr);
    EXPECT_NEAR(px[0], p.r, 8) << p.x << "," << p.y;
    EXPECT_NEAR(px[1], p.g, 8) << p.x << "," << p.y;
    EXPECT_NEAR(px[2], p.b, 8) << p.x << "," << p.y;
  }
  buf32Free(buffer);
  // The blank slide is the background alone.
  ASSERT_TRUE(vmbSSDocGetSlide(doc, 1, nullptr, nullptr, &image));
  const BYTE* centre = buf32PointAddr(static_cast<HBUF32>(image), 400, 300);
  EXPECT_EQ(centre[2], 255);
  EXPECT_EQ(centre[0], 0);
  buf32Free(static_cast<HBUF32>(image));
  EXPECT_FALSE(vmbSSDocGetSlide(doc, 3, nullptr, nullptr, &image));
  EXPECT_EQ(image, nullptr);
  vmbSSRenderEnd(doc);

  // The same slides as the stills of a disc.
  std::vector<std::string> files;
  std::vector<double> seconds;
  std::string audio;
  ASSERT_TRUE(vmbSSGetVCDFile(package.string().c_str(), &files, &seconds, &audio, nullptr));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1], "");
  EXPECT_EQ(seconds[1], 3.0);
  EXPECT_EQ(audio, (folder / "music.wav").string());
}

TEST(SlideDocument, SoundOfAStillsDiscReadsBack) {
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
  const fs::path folder = vmbtest::TempDir() / "slide-doc-audio";
  HSSRENDER doc = nullptr;
  ASSERT_TRUE(vmbSSDocInit(&doc, 800, 600, MakeDiscShow(folder, true).string().c_str(), 0));
  ASSERT_TRUE(vmbSSDocSetPVCDDur(doc));  // 2 + 3 + 2 seconds

  const struct {
    int format;
    const char* rate;
  } kinds[] = {{SSAUDIO_DVD, "48000"}, {SSAUDIO_VCD, "44100"}};
  for (const auto& kind : kinds) {
    const fs::path out = folder / ("sound" + std::to_string(kind.format) + ".mpa");
    DiscWaiter waiter;
    DSAIK32PCB block = waiter.Block();
    ASSERT_TRUE(vmbSSRenderAudio(doc, out.string().c_str(), kind.format, &block));
    ASSERT_EQ(waiter.Wait(), SSRENDER_DONE);
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bit_rate -of csv=p=0 '" +
                    out.string() + "'"),
              std::string("mp2,") + kind.rate + ",2,224000");
    const double length = std::stod(
        Shell("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + out.string() + "'"));
    EXPECT_NEAR(length, 7.0, 0.1);
    EXPECT_EQ(Shell("ffmpeg -nostdin -v error -i '" + out.string() + "' -f null - 2>&1"), "");
  }
  vmbSSRenderEnd(doc);

  // A show without any sound writes nothing and still ends.
  ASSERT_TRUE(vmbSSDocInit(&doc, 800, 600, MakeDiscShow(folder, false).string().c_str(), 0));
  const fs::path none = folder / "none.mpa";
  DiscWaiter waiter;
  DSAIK32PCB block = waiter.Block();
  ASSERT_TRUE(vmbSSRenderAudio(doc, none.string().c_str(), SSAUDIO_SVCD, &block));
  EXPECT_EQ(waiter.Wait(), SSRENDER_DONE);
  EXPECT_FALSE(fs::exists(none));
  vmbSSRenderEnd(doc);
}

TEST(DiscRender, DiscKindsReadBackAndTheEstimateHolds) {
  if (Shell("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
  const fs::path folder = vmbtest::TempDir() / "disc-render";
  const fs::path package = MakeDiscShow(folder, true);
  const std::string pkg = package.string();

  EXPECT_EQ(vmbSSRenderEstSize(SSDISC_VCD_PAL, (folder / "missing.kes").string().c_str(), 1), 0);
  EXPECT_EQ(vmbSSRenderEstSize(5, pkg.c_str(), 1), 0);  // not a disc format
  // 6.6 s at 1150 + 224 kbit/s; the quick estimate takes the narrated
  // slide's 3 s interval.
  const double estimate = vmbSSRenderEstSize(SSDISC_VCD_PAL, pkg.c_str(), 1);
  EXPECT_NEAR(estimate, 6.6 * 1374000 / 8 * 1.04, 20000);
  EXPECT_NEAR(vmbSSRenderEstSize(SSDISC_VCD_PAL, pkg.c_str(), 0), 8.0 * 1374000 / 8 * 1.04, 20000);
  EXPECT_GT(vmbSSRenderEstSize(SSDISC_DVD_PAL, pkg.c_str(), 1), 3 * estimate);

  HSSRENDER render = nullptr;
  EXPECT_FALSE(vmbSSRenderInitDisc(&render, 3, 0, 0, 0, 0, 0, nullptr));
  const struct {
    int format;
    const char* streams;
  } kinds[] = {{SSDISC_VCD_PAL, "mpeg1video,352,288,25/1\nmp2,44100"},
               {SSDISC_VCD_NTSC, "mpeg1video,352,240,30000/1001\nmp2,44100"},
               {SSDISC_DVD_PAL, "mpeg2video,720,576,25/1\nmp2,48000"}};
  for (const auto& kind : kinds) {
    ASSERT_TRUE(vmbSSRenderInitDisc(&render, kind.format, 5, 0, 0, 0, 0, nullptr));
    const fs::path out = folder / ("show" + std::to_string(kind.format) + ".mpg");
    DiscWaiter waiter;
    DSAIK32PCB block = waiter.Block();
    int showFlag = -1;
    ASSERT_TRUE(vmbSSRender(render, out.string().c_str(), pkg.c_str(), &block, &showFlag));
    ASSERT_EQ(waiter.Wait(), SSRENDER_DONE);
    EXPECT_EQ(showFlag, 0);
    vmbSSRenderEnd(render);
    // (An MPEG-2 stream adds an empty field of side data.)
    const std::string probe = "ffprobe -v error -of csv=p=0 '" + out.string() + "' -show_entries ";
    std::string video = Shell(probe + "stream=codec_name,width,height,r_frame_rate -select_streams v");
    if (!video.empty() && video.back() == ',') video.pop_back();
    EXPECT_EQ(video + "\n" + Shell(probe + "stream=codec_name,sample_rate -select_streams a"), kind.streams);
    EXPECT_EQ(Shell("ffmpeg -nostdin -v error -i '" + out.string() + "' -f null - 2>&1"), "");
    if (kind.format == SSDISC_VCD_PAL) {
      const double size = double(fs::file_size(out));
      EXPECT_GT(size, estimate * 0.75);
      EXPECT_LT(size, estimate * 1.25);
    }
  }

  // An aborted render says so and leaves nothing behind.
  ASSERT_TRUE(vmbSSRenderInitDisc(&render, SSDISC_DVD_NTSC, 0, 0, 0, 0, 0, nullptr));
  const fs::path stopped = folder / "stopped" / "show.mpg";
  fs::create_directories(stopped.parent_path());
  DiscWaiter waiter;
  DSAIK32PCB block = waiter.Block();
  ASSERT_TRUE(vmbSSRender(render, stopped.string().c_str(), pkg.c_str(), &block, nullptr));
  vmbSSRenderAbort(render);
  EXPECT_EQ(waiter.Wait(), SSRENDER_ENDED);
  vmbSSRenderEnd(render);
  EXPECT_TRUE(fs::is_empty(stopped.parent_path()));
}

// The player lays its slides out with the canvas: without fit to screen a
// small picture keeps its size in the middle of the window.
TEST(SlideCanvas, SmallPicturesAreEnlargedOnlyWhenAsked) {
  const fs::path folder = vmbtest::TempDir() / "slide-canvas";
  fs::create_directories(folder);
  const fs::path picture = folder / "quadrants.png";
  vmbtest::WritePicture(picture, vmbtest::MakeQuadrants(400, 300), vmbtest::PictureFormat::Png);
  for (const bool enlarge : {true, false}) {
    std::vector<uint8_t> rgb(800 * 600 * 3);
    vmbslide::SlideCanvas canvas;
    canvas.SetEnlarge(enlarge);
    ASSERT_TRUE(canvas.PaintPictureRgb(picture.string(), 0, rgb.data(), 800, 600, 800 * 3, 0x000000));
    const uint8_t* corner = &rgb[(size_t(100) * 800 + 100) * 3];  // red when enlarged, else the background
    EXPECT_NEAR(corner[0], enlarge ? 255 : 0, 8) << enlarge;
    const uint8_t* inside = &rgb[(size_t(160) * 800 + 210) * 3];  // red both ways
    EXPECT_NEAR(inside[0], 255, 8) << enlarge;
    EXPECT_NEAR(inside[1], 0, 8) << enlarge;
  }
}

// A picture fitted into a video frame leaves every pixel around it in the
// ground colour, at sizes whose rows end short of the scaler's vector
// width (a Video CD frame inside its safe margin).
TEST(SlideCanvas, AFittedPictureLeavesItsSurroundingsInTheGround) {
  const fs::path folder = vmbtest::TempDir() / "slide-canvas-ground";
  fs::create_directories(folder);
  const fs::path picture = folder / "white.png";
  vmbtest::Picture white{320, 240, 3, std::vector<uint8_t>(size_t(320) * 240 * 3, 255)};
  vmbtest::WritePicture(picture, white, vmbtest::PictureFormat::Png);
  struct Case {
    int width, height, margin;
  };
  for (const Case c : {Case{352, 240, 15}, Case{352, 288, 15}, Case{720, 480, 5}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = c.width;
    frame->height = c.height;
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    vmbslide::SlideCanvas canvas;
    canvas.SetPixelAspect(4.0 * c.height / (3.0 * c.width));
    canvas.SetMargin(c.margin);
    ASSERT_TRUE(canvas.PaintPicture(picture.string(), 0, frame, 0x000000));
    // The picture's columns on its middle row, and the luma of all others.
    const uint8_t* row = frame->data[0] + size_t(c.height / 2) * size_t(frame->linesize[0]);
    int first = -1, last = -1, stray = 0;
    for (int x = 0; x < c.width; ++x) {
      if (row[x] > 200) {
        if (first < 0) first = x;
        last = x;
      } else if (row[x] != 16) {
        ++stray;
      }
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(stray, 0) << "columns " << first << "-" << last << " hold the picture";
    av_frame_free(&frame);
  }
}

namespace {

// Two slides of one picture on a blue background, the second with a caption.
fs::path CaptionShow(const fs::path& folder, bool captions, bool names) {
  fs::create_directories(folder);
  const fs::path picture = folder / "quadrants.png";
  vmbtest::WritePicture(picture, vmbtest::MakeQuadrants(400, 300), vmbtest::PictureFormat::Png);
  CSliderArray slides;
  slides.fnAdd(DiscSlide(picture.string(), SLIDE_KIND_PICTURE, 1));
  CSliderItem titled = DiscSlide(picture.string(), SLIDE_KIND_PICTURE, 1);
  std::snprintf(titled.m_szCaption, sizeof titled.m_szCaption, "%s", "Evening at the lake");
  slides.fnAdd(titled);
  CSliderData settings;
  settings.m_crBackground = 0xFF0000;
  settings.m_bShowCaption = captions ? 1 : 0;
  settings.m_bShowFileName = names ? 1 : 0;
  CSSAudioSectionArray sections;
  const fs::path package = folder / ("captions" + std::to_string(captions) + std::to_string(names) + ".kes");
  EXPECT_TRUE(vmbSaveSlideFile(package.string().c_str(), &slides, &settings, &sections));
  return package;
}

std::vector<uint8_t> DocSlide(const fs::path& package, int index) {
  HSSRENDER doc = nullptr;
  EXPECT_TRUE(vmbSSDocInit(&doc, 800, 600, package.string().c_str(), 5));
  void* image = nullptr;
  EXPECT_TRUE(vmbSSDocGetSlide(doc, index, nullptr, nullptr, &image));
  std::vector<uint8_t> rgb(800 * 600 * 3);
  if (image) {
    for (int y = 0; y < 600; ++y)
      std::memcpy(&rgb[size_t(y) * 2400], buf32PointAddr(static_cast<HBUF32>(image), 0, y), 2400);
    buf32Free(static_cast<HBUF32>(image));
  }
  vmbSSRenderEnd(doc);
  return rgb;
}

// Where two pictures of `width` pixels (`channels` bytes each) differ.
struct Difference {
  int count = 0, top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1, brightest = 0;
};
Difference Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int channels) {
  Difference d;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    const int pixel = int(i) / channels, x = pixel % width, y = pixel / width;
    ++d.count;
    d.top = std::min(d.top, y);
    d.bottom = std::max(d.bottom, y);
    d.left = std::min(d.left, x);
    d.right = std::max(d.right, x);
    d.brightest = std::max<int>(d.brightest, b[i]);
  }
  return d;
}

}  // namespace

// A slide's caption (or its file's name) is drawn as the player shows it:
// one line centred near the bottom, inside the margin, white; nothing else
// of the picture changes.
TEST(SlideDocument, CaptionsAreDrawnAsTheShowAsksOnlyInTheirPlace) {
  const fs::path folder = vmbtest::TempDir() / "slide-captions";
  const std::vector<uint8_t> plain = DocSlide(CaptionShow(folder, false, false), 0);
  const struct {
    bool captions, names;
    bool first, second;  // whether each slide shows text
  } cases[] = {{true, false, false, true}, {false, true, true, true}};
  for (const auto& c : cases) {
    const fs::path package = CaptionShow(folder, c.captions, c.names);
    for (int index = 0; index < 2; ++index) {
      const Difference d = Compare(plain, DocSlide(package, index), 800, 3);
      const bool shows = index == 0 ? c.first : c.second;
      SCOPED_TRACE(std::to_string(c.captions) + std::to_string(c.names) + " slide " + std::to_string(index));
      if (!shows) {
        EXPECT_EQ(d.count, 0);
        continue;
      }
      ASSERT_GT(d.count, 100);
      // The line's bottom 24 pixels above the 5 % margin, its middle the picture's.
      EXPECT_GE(d.top, 500);
      EXPECT_LE(d.bottom, 600 - 30 - 24 + 2);
      EXPECT_GE(d.left, 40);
      EXPECT_LE(d.right, 760);
      EXPECT_NEAR((d.left + d.right) / 2, 400, 4);
      EXPECT_GE(d.brightest, 250);
    }
  }
}

// A disc render draws the captions into its frames when asked to show
// text, over the picture's bottom only.
TEST(DiscRender, CaptionsGoIntoTheFramesWhenShown) {
  if (Shell("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path folder = vmbtest::TempDir() / "disc-captions";
  const std::string package = CaptionShow(folder, true, false).string();
  std::vector<uint8_t> luma[2];
  for (int showText = 0; showText < 2; ++showText) {
    HSSRENDER render = nullptr;
    ASSERT_TRUE(vmbSSRenderInitDisc(&render, SSDISC_DVD_PAL, 10, showText, 0, 13, 6, nullptr));
    const fs::path out = folder / ("show" + std::to_string(showText) + ".mpg");
    DiscWaiter waiter;
    DSAIK32PCB block = waiter.Block();
    ASSERT_TRUE(vmbSSRender(render, out.string().c_str(), package.c_str(), &block, nullptr));
    ASSERT_EQ(waiter.Wait(), SSRENDER_DONE);
    vmbSSRenderEnd(render);
    // The middle of the captioned second slide, as luma. The stream is
    // decoded from its start (-ss after the input): a seek into a program
    // stream lands on a pack boundary, which may fall inside a picture's
    // header, and the decoder reports the torn header as an error.
    const fs::path frame = folder / ("frame" + std::to_string(showText) + ".gray");
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -y -i '" + out.string() +
                    "' -ss 1.6 -frames:v 1 -f rawvideo -pix_fmt gray '" + frame.string() + "' 2>&1"),
              "");
    std::ifstream in(frame, std::ios::binary);
    luma[showText].assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(luma[showText].size(), 720u * 576u);
  }
  // Coding noise differs a little everywhere; the caption by far more.
  std::vector<uint8_t> a = luma[0], b = luma[1];
  for (size_t i = 0; i < a.size(); ++i)
    if (std::abs(int(a[i]) - int(b[i])) < 40) b[i] = a[i];
  const Difference d = Compare(a, b, 720, 1);
  ASSERT_GT(d.count, 100);
  EXPECT_GE(d.top, 576 - 58 - 23 - 40);
  EXPECT_LE(d.bottom, 576 - 58 - 23 + 8);
  EXPECT_NEAR((d.left + d.right) / 2, 360, 12);
}

namespace {

// The luma of one frame of a DVD render at `seconds`, decoded from the
// stream's start.
std::vector<uint8_t> DiscFrame(const fs::path& mpg, double seconds, const fs::path& out) {
  EXPECT_EQ(Shell("ffmpeg -nostdin -v error -y -i '" + mpg.string() + "' -ss " + std::to_string(seconds) +
                  " -frames:v 1 -f rawvideo -pix_fmt gray '" + out.string() + "' 2>&1"),
            "");
  std::ifstream in(out, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int Brightest(const std::vector<uint8_t>& pixels) {
  return pixels.empty() ? -1 : *std::max_element(pixels.begin(), pixels.end());
}

}  // namespace

// A show as the main window gathers it from a selection (black ground,
// cross-fades): a picture, a sound file and a 2.7 s video clip. While the
// sound plays the frames show the sound picture, never bare black, on the
// disc as in a document of stills; the clip starts on its own first frame,
// not on a fade from the slide before.
TEST(DiscRender, SoundSlidesShowTheSoundPictureAndVideoSlidesStartOnTheirFirstFrame) {
  if (Shell("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path folder = vmbtest::TempDir() / "disc-kinds";
  fs::create_directories(folder);
  const fs::path picture = folder / "quadrants.png", sound = folder / "song.wav", clip = folder / "clip.mp4";
  vmbtest::WritePicture(picture, vmbtest::MakeQuadrants(400, 300), vmbtest::PictureFormat::Png);
  DiscTone(sound, 2);
  ASSERT_EQ(Shell("ffmpeg -nostdin -v error -y -f lavfi -i color=c=yellow:size=320x240:rate=25 -t 2.7 "
                  "-c:v libx264 -bf 2 -pix_fmt yuv420p '" + clip.string() + "' 2>&1"),
            "");
  CSliderArray slides;
  slides.fnAdd(DiscSlide(picture.string(), SLIDE_KIND_PICTURE, 1));
  slides.fnAdd(DiscSlide(sound.string(), SLIDE_KIND_AUDIO, -1));
  slides.fnAdd(DiscSlide(clip.string(), SLIDE_KIND_VIDEO, -1));
  CSliderData settings;
  settings.fnGetDefault();  // a black ground, one-second cross-fades
  CSSAudioSectionArray sections;
  const fs::path package = folder / "show.kes";
  ASSERT_TRUE(vmbSaveSlideFile(package.string().c_str(), &slides, &settings, &sections));

  const std::vector<uint8_t> still = DocSlide(package, 1);
  EXPECT_GT(Brightest(still), 200) << "the stills disc's sound slide is bare background";

  HSSRENDER render = nullptr;
  ASSERT_TRUE(vmbSSRenderInitDisc(&render, SSDISC_DVD_PAL, 10, 0, 0, 13, 6, nullptr));
  const fs::path mpg = folder / "show.mpg";
  DiscWaiter waiter;
  DSAIK32PCB block = waiter.Block();
  ASSERT_TRUE(vmbSSRender(render, mpg.string().c_str(), package.string().c_str(), &block, nullptr));
  ASSERT_EQ(waiter.Wait(), SSRENDER_DONE);
  vmbSSRenderEnd(render);
  // The sound slide runs from 1 s to 3 s, the clip from 3 s.
  const std::vector<uint8_t> during = DiscFrame(mpg, 2.5, folder / "sound.gray");
  ASSERT_EQ(during.size(), 720u * 576u);
  EXPECT_GT(Brightest(during), 200) << "the sound slide's frames are black";
  const std::vector<uint8_t> first = DiscFrame(mpg, 3.02, folder / "clip.gray");
  ASSERT_EQ(first.size(), 720u * 576u);
  // Yellow is bright in luma; the middle of the frame shows the clip.
  EXPECT_GT(int(first[288 * 720 + 360]), 180) << "the clip's first frame is faded or black";
}

TEST(DiscRender, EachStillSlideShowsItsOwnPictureToItsEnd) {
  // Four pictures of their own shades, cross-faded: the end of each slide
  // shows its own picture (not the slide before or after it), however the
  // pictures are read and the frames repeated.
  if (Shell("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path folder = vmbtest::TempDir() / "disc-stills";
  fs::create_directories(folder);
  const int shades[] = {40, 200, 90, 150};
  CSliderArray slides;
  for (int k = 0; k < 4; ++k) {
    vmbtest::Picture flat;
    flat.width = 400, flat.height = 300;
    flat.pixels.assign(size_t(400) * 300 * 3, uint8_t(shades[k]));
    const fs::path picture = folder / ("shade" + std::to_string(k) + ".png");
    vmbtest::WritePicture(picture, flat, vmbtest::PictureFormat::Png);
    slides.fnAdd(DiscSlide(picture.string(), SLIDE_KIND_PICTURE, 2));
  }
  CSliderData settings;
  settings.fnGetDefault();  // a black ground, one-second cross-fades
  CSSAudioSectionArray sections;
  const fs::path package = folder / "show.kes";
  ASSERT_TRUE(vmbSaveSlideFile(package.string().c_str(), &slides, &settings, &sections));

  HSSRENDER render = nullptr;
  ASSERT_TRUE(vmbSSRenderInitDisc(&render, SSDISC_VCD_PAL, 0, 0, 0, 13, 6, nullptr));
  const fs::path mpg = folder / "show.mpg";
  DiscWaiter waiter;
  DSAIK32PCB block = waiter.Block();
  ASSERT_TRUE(vmbSSRender(render, mpg.string().c_str(), package.string().c_str(), &block, nullptr));
  ASSERT_EQ(waiter.Wait(), SSRENDER_DONE);
  vmbSSRenderEnd(render);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> frame = DiscFrame(mpg, 2.0 * k + 1.8, folder / ("end" + std::to_string(k) + ".gray"));
    ASSERT_EQ(frame.size(), 352u * 288u);
    EXPECT_NEAR(int(frame[144 * 352 + 176]), shades[k], 8);  // read back as full-range grey
  }
}
