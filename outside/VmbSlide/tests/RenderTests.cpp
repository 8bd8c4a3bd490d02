/*
 * Checks slide-show rendering at two levels: the plan, computed from a show and a save record, and
 * real video files read back with ffprobe and ffmpeg. The plan tests give MakeRenderPlan a table
 * of invented lengths in place of media files, so the frames and seconds they expect can be worked
 * out by hand. A render that starts follows one order of calls: vmbSSRenderInit, vmbSSRender, a
 * wait for the end message, then vmbSSRenderEnd. The Waiter receives the callback's messages
 * through its own address, so it has to outlive the render. Each test calls kVideoInit first.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "RenderPlan.h"
#include "VmbSlide/VmbSlide.h"
#include "k32Comm/ErrorRecord.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using namespace vmbslide;

namespace {

// Builds a save record for the format whose extension is ext and has kVideoGetSaveFileInfo accept
// it. The comparison is case-sensitive, so callers pass "MP4" and not "mp4".
KVIDEOSAVEINFO SaveInfo(const char* ext, int width = 320, int height = 240) {
  KVIDEOSAVEINFO save{};
  save.dwSize = sizeof save;
  save.bVideo = 1;
  save.bAudio = 1;
  save.wAudioQuality = 3;
  save.wBitCount = 24;
  save.nWidth = DWORD(width);
  save.nHeight = DWORD(height);
  // The loop runs to the end, so the last format with this extension wins. Without a match
  // nFormatIndex keeps the 0 from the initialiser, which is an index too and not a "not found"
  // mark.
  for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
    KVIDEOFORMATINFO f;
    if (kVideoGetFormatInfo(i, &f) && std::strcmp(f.szExt, ext) == 0) save.nFormatIndex = DWORD(i);
  }
  EXPECT_EQ(kVideoGetSaveFileInfo(&save), 1) << ext;
  return save;
}

KVIDEOFORMATINFO FormatOf(const KVIDEOSAVEINFO& save) {
  KVIDEOFORMATINFO f{};
  EXPECT_EQ(kVideoGetFormatInfo(int(save.nFormatIndex), &f), 1);
  return f;
}

// The default duration of -1 sets no time of its own: a picture then takes the settings' interval
// and a video its own length. The tests use -3 for a picture that lasts as long as its narration.
// Positive values are seconds.
CSliderItem Slide(const std::string& path, int kind = SLIDE_KIND_PICTURE, int duration = -1) {
  CSliderItem item;
  // snprintf cuts a path that is too long for the field and still ends it with a zero.
  std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", path.c_str());
  item.m_nKind = kind;
  item.m_nDuration = duration;
  return item;
}

// Lengths the plan asks for, without files.
double FakeLength(const std::string& path) {
  if (path == "talk.wav") return 7.5;
  if (path == "clip.mp4") return 4.0;
  if (path == "song1.mp3") return 3.0;
  if (path == "song2.mp3") return 100.0;
  // A negative length means the file cannot be read. The plan then gives gone.mp4 the interval and
  // leaves missing.mp3 out of the music.
  return -1;
}

}  // namespace

TEST(RenderPlan, ShowTimesFadesAndRates) {
  ASSERT_TRUE(kVideoInit());
  CSliderData settings;  // 5 s a slide, a one-second cross-fade
  CSliderArray slides;
  slides.fnAdd(Slide("a.jpg"));                         // the settings' interval
  slides.fnAdd(Slide("b.jpg", SLIDE_KIND_PICTURE, 2));  // its own time
  CSliderItem talk = Slide("c.jpg", SLIDE_KIND_PICTURE, -3);
  talk.m_bNarration = 1;
  talk.m_nNarrationSource = 1;
  std::snprintf(talk.m_szNarration, sizeof talk.m_szNarration, "talk.wav");
  slides.fnAdd(talk);                                 // as long as its narration
  slides.fnAdd(Slide("clip.mp4", SLIDE_KIND_VIDEO));  // as long as the video
  slides.fnAdd(Slide("gone.mp4", SLIDE_KIND_VIDEO));  // unreadable: the interval

  RenderPlan plan;
  std::string error;
  ASSERT_TRUE(MakeRenderPlan(RenderParams{}, SaveInfo("MP4"), FormatOf(SaveInfo("MP4")), slides, settings, nullptr,
                             FakeLength, plan, error))
      << error;
  EXPECT_EQ(plan.rateNum, 25);
  EXPECT_EQ(plan.rateDen, 1);
  EXPECT_EQ(plan.gop, 250);
  ASSERT_EQ(plan.slides.size(), 5u);
  // Seconds times 25 frames: 5 s gives 125, 2 s gives 50, the 7.5 s narration gives 187.5 and is
  // rounded up to 188, the 4 s clip gives 100, and the unreadable video falls back on 5 s, 125
  // again.
  const int64_t frames[] = {125, 50, 188, 100, 125};
  int64_t first = 0;
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(plan.slides[i].frames, frames[i]) << i;
    // Slides follow each other without gaps, so each begins at the sum of the frame counts before
    // it: 0, 125, 175, 363, 463.
    EXPECT_EQ(plan.slides[i].firstFrame, first) << i;
    first += frames[i];
  }
  EXPECT_EQ(plan.totalFrames, first);
  // The first slide has no slide before it to fade from.
  EXPECT_EQ(plan.slides[0].fadeFrames, 0);
  // This slide has 50 frames, so one second is also exactly the half that a fade may take of it.
  EXPECT_EQ(plan.slides[1].fadeFrames, 25);  // one second
  EXPECT_TRUE(plan.sound);
  // gone.mp4 is a video slide too, but having no readable length it adds no sound.
  ASSERT_EQ(plan.sounds.size(), 2u);  // the narration and the video's sound
  EXPECT_EQ(plan.sounds[0].path, "talk.wav");
  // The narration starts with its slide, after 5 s and 2 s of slides, which is frame 175 at 25 a
  // second.
  EXPECT_DOUBLE_EQ(plan.sounds[0].start, 7.0);

  // A longer transition is cut to the render's longest; 15 frames a second
  // become 24 where only MPEG rates may be written; a cross-fade never
  // takes more than half of a short slide.
  settings.m_nTransitionSpeed = 40;
  RenderParams params;
  params.frameRate = 15;
  ASSERT_TRUE(MakeRenderPlan(params, SaveInfo("MPG"), FormatOf(SaveInfo("MPG")), slides, settings, nullptr, FakeLength,
                             plan, error));
  EXPECT_EQ(plan.rateNum, 24);
  EXPECT_EQ(plan.slides[1].fadeFrames, 24);  // half of the 2-second slide (48 frames)
  // This slide itself lasts 7.5 s, so its own half would allow far more. The limit comes from the
  // 48 frames of the slide it fades out of, which shows that both neighbours count.
  EXPECT_EQ(plan.slides[2].fadeFrames, 24);  // half of the slide before it
  EXPECT_EQ(plan.slides[3].fadeFrames, 0);   // a video starts on its first frame
  // Two 5-second pictures have 120 frames each at 24 a second. Half of that is 60, so here the
  // limit on the transition's length decides and not the half-slide rule.
  CSliderArray pictures;
  pictures.fnAdd(Slide("a.jpg"));
  pictures.fnAdd(Slide("b.jpg"));
  RenderPlan two;
  ASSERT_TRUE(MakeRenderPlan(params, SaveInfo("MPG"), FormatOf(SaveInfo("MPG")), pictures, settings, nullptr,
                             FakeLength, two, error));
  EXPECT_EQ(two.slides[1].fadeFrames, 36);  // 1.5 s, the longest
  // No transition effect: cuts.
  settings.m_nTransition = 0;
  ASSERT_TRUE(MakeRenderPlan(params, SaveInfo("MP4"), FormatOf(SaveInfo("MP4")), slides, settings, nullptr, FakeLength,
                             plan, error));
  // MP4 takes the 15 frames a second as asked; only the MPG plan raised them to 24.
  EXPECT_EQ(plan.rateNum, 15);
  for (const auto& s : plan.slides) EXPECT_EQ(s.fadeFrames, 0);
}

TEST(RenderPlan, PictureSequenceSecondsAreBounded) {
  ASSERT_TRUE(kVideoInit());
  CSliderArray slides;
  for (int i = 0; i < 3; ++i) slides.fnAdd(Slide("p.jpg"));
  // With these parameters the plan is a picture sequence: slides last m_dSecondsPerPicture instead
  // of the interval, without sound or fades.
  RenderParams params{-1, 0, 0, 0, 10, 6};
  KVIDEOSAVEINFO save = SaveInfo("AVI");
  save.bAudio = 0;
  // The accepted range is 0.05 to 5 seconds with both ends included. Frame counts round to the
  // nearest, halves upwards: 0.05 x 25 = 1.25 gives 1, 0.1 x 25 = 2.5 gives 3, and 2.5 x 25 = 62.5
  // gives 63. 0.04 would be exactly one frame and is still refused. NAN is in the table because
  // every ordered comparison with it is false, so a check written as "below the minimum or above
  // the maximum" would let it through.
  const struct {
    double seconds;
    bool accepted;
    int64_t frames;  // at 25 frames a second
  } cases[] = {{0.04, false, 0}, {0.05, true, 1}, {0.1, true, 3}, {2.5, true, 63},
               {5.0, true, 125}, {6.0, false, 0}, {-1, false, 0}, {NAN, false, 0}};
  for (const auto& c : cases) {
    CSliderData settings;
    settings.m_dSecondsPerPicture = c.seconds;
    RenderPlan plan;
    std::string error;
    EXPECT_EQ(MakeRenderPlan(params, save, FormatOf(save), slides, settings, nullptr, FakeLength, plan, error),
              c.accepted)
        << c.seconds;
    // The check that stands alone has to agree with the plan on every value, otherwise a setting
    // could be accepted at first and refused at the render.
    EXPECT_EQ(IsValidSecondsPerPicture(c.seconds), c.accepted) << c.seconds;
    if (!c.accepted) continue;
    EXPECT_FALSE(plan.sound);
    for (const auto& s : plan.slides) {
      EXPECT_EQ(s.frames, c.frames) << c.seconds;
      EXPECT_EQ(s.fadeFrames, 0);
    }
  }
}

TEST(RenderPlan, MusicCoversItsSlidesAndFadesWhereItIsCut) {
  ASSERT_TRUE(kVideoInit());
  CSliderData settings;
  // Six slides of 2 s make a 12-second show. The section covers slides 1 to 4, counted from 0, so
  // its music may sound from 2 s to 10 s.
  settings.m_nInterval = 2;
  CSliderArray slides;
  for (int i = 0; i < 6; ++i) slides.fnAdd(Slide("p.jpg"));
  CSSAudioSectionArray sections;
  auto* section = new CSSAudioSection;
  section->AddMusic("song1.mp3");    // 3 s
  section->AddMusic("missing.mp3");  // skipped
  section->AddMusic("song2.mp3");    // cut at the end of slide 4
  for (int s = 1; s <= 4; ++s) {
    auto* d = new CBgSlideData;
    // The second argument marks slide 3, which runs from 6 s to 8 s. That is the muted span
    // expected at the end of the test.
    d->Init(s, s == 3);
    section->AddBgSlideData(d);
  }
  sections.Add(section);
  RenderPlan plan;
  std::string error;
  const KVIDEOSAVEINFO save = SaveInfo("MP4");
  ASSERT_TRUE(
      MakeRenderPlan(RenderParams{}, save, FormatOf(save), slides, settings, &sections, FakeLength, plan, error));
  ASSERT_EQ(plan.sounds.size(), 2u);
  EXPECT_EQ(plan.sounds[0].path, "song1.mp3");
  EXPECT_DOUBLE_EQ(plan.sounds[0].start, 2.0);
  EXPECT_DOUBLE_EQ(plan.sounds[0].length, 3.0);
  // song1 ends by itself at 5 s, so it needs no fade; only music that is cut short gets one.
  EXPECT_DOUBLE_EQ(plan.sounds[0].fadeOut, 0.0);
  EXPECT_EQ(plan.sounds[1].path, "song2.mp3");
  // song2 follows song1 directly at 2 + 3 = 5 s, since the missing file between them takes no
  // time. Of its 100 s only the 5 s up to the end of the section are left.
  EXPECT_DOUBLE_EQ(plan.sounds[1].start, 5.0);
  EXPECT_DOUBLE_EQ(plan.sounds[1].length, 5.0);  // to the end of slide 4 at 10 s
  EXPECT_DOUBLE_EQ(plan.sounds[1].fadeOut, 3.0);
  ASSERT_EQ(plan.mutedSpans.size(), 1u);
  EXPECT_DOUBLE_EQ(plan.mutedSpans[0].first, 6.0);
  EXPECT_DOUBLE_EQ(plan.mutedSpans[0].second, 8.0);
}

TEST(RenderPlan, RefusesWhatCannotBeWritten) {
  ASSERT_TRUE(kVideoInit());
  CSliderData settings;
  CSliderArray slides;
  slides.fnAdd(Slide("p.jpg"));
  RenderPlan plan;
  std::string error;
  KVIDEOSAVEINFO save = SaveInfo("MP4");
  EXPECT_FALSE(
      MakeRenderPlan(RenderParams{}, save, FormatOf(save), CSliderArray{}, settings, nullptr, FakeLength, plan, error));
  // The record has already passed its own check with an even width. Changing the copy afterwards
  // shows that the plan refuses an odd width by itself.
  KVIDEOSAVEINFO odd = save;
  odd.nWidth = 321;
  EXPECT_FALSE(MakeRenderPlan(RenderParams{}, odd, FormatOf(odd), slides, settings, nullptr, FakeLength, plan, error));
  // A format with the read and audio flags alone: it can neither be written nor hold pictures.
  KVIDEOFORMATINFO sound{};
  std::strcpy(sound.szExt, "WAV");
  sound.dwFlags = KVF_READ | KVF_AUDIO;
  EXPECT_FALSE(MakeRenderPlan(RenderParams{}, save, sound, slides, settings, nullptr, FakeLength, plan, error));
  // The save record's own checks.
  KVIDEOSAVEINFO wrong{};
  wrong.dwSize = 440;
  EXPECT_EQ(kVideoGetSaveFileInfo(&wrong), 0);
  odd.nWidth = 321;
  EXPECT_EQ(kVideoGetSaveFileInfo(&odd), 0);
  // The argument is a bit mask that has to name one format: bit 2 alone gives index 2, while 3 has
  // bits 0 and 1 set and gives -1.
  EXPECT_EQ(kVideoGetFormatIndex(1u << 2), 2);
  EXPECT_EQ(kVideoGetFormatIndex(3), -1);
}

// --- Rendering real files -------------------------------------------------------

namespace {

// A sine tone as a 16-bit stereo wave file.
void WriteTone(const fs::path& path, double seconds, double hz) {
  // Each frame is two 16-bit samples, hence the factor 4 in the sizes and the byte rate. A
  // 6-second tone has 264600 frames and 1058400 bytes of data. The numbers are written in the
  // machine's byte order, which matches the format on a little-endian machine.
  const int rate = 44100;
  const uint32_t frames = uint32_t(seconds * rate);
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data chunk's header make 36, and the samples follow.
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
    const auto v = int16_t(8000 * std::sin(2 * M_PI * hz * i / rate));
    u16(uint16_t(v));
    u16(uint16_t(v));
  }
}

// Runs a shell command and returns what it wrote to standard output. The exit status is dropped
// and a command that cannot be started gives an empty string, so callers judge by the text alone.
// Error output is included only where the command itself ends in 2>&1.
std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Passes the render's messages to the test that waits for them. The lock guards the fields,
// because the callback may run on another thread than Wait. last stays 0 until one of the two end
// messages arrives.
struct Waiter {
  std::mutex lock;
  std::condition_variable changed;
  int last = 0;
  int progressCalls = 0;
  // A static function can serve as a plain callback; the Waiter comes back through data, where
  // Record put its address. Progress has to stay within 0 to 99, so the end is told by its own
  // message and not by a value of 100.
  static int Callback(int type, int value, int, void* data) {
    auto* w = static_cast<Waiter*>(data);
    std::lock_guard<std::mutex> hold(w->lock);
    if (type == SSRENDER_PROGRESS) {
      EXPECT_GE(value, 0);
      EXPECT_LT(value, 100);
      ++w->progressCalls;
    }
    if (type == SSRENDER_DONE || type == SSRENDER_ENDED) w->last = type;
    w->changed.notify_all();
    return 1;
  }
  // Returns the end message, or 0 after four minutes without one, so a stuck render fails the
  // caller's comparison instead of hanging the wait. The condition is tested before sleeping, so a
  // message that came before this call is not missed.
  int Wait() {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::minutes(4), [&] { return last != 0; });
    return last;
  }
  // The record holds this object's address, so the Waiter must stay in place until vmbSSRenderEnd
  // has returned.
  SSRenderProgress Record() { return SSRenderProgress{0, &Callback, this, 0, 100}; }
};

struct Show {
  CSliderArray slides;
  CSliderData settings;
  CSSAudioSectionArray sections;
};

// Twenty one-second slides of four kinds of pictures, with two tones of
// music over them.
void MakeShow(const fs::path& folder, Show& show) {
  fs::create_directories(folder);
  // Even slides are upright gradients turned by 0 or 2 steps, odd ones are wide quadrants turned
  // by 1 or 3. That gives four combinations of shape and rotation, each used five times.
  for (int i = 0; i < 20; ++i) {
    const fs::path p = folder / ("slide" + std::to_string(i) + ".jpg");
    vmbtest::WritePicture(p, i % 2 ? vmbtest::MakeQuadrants(400, 300) : vmbtest::MakeGradient(300, 400, 3, i),
                          vmbtest::PictureFormat::Jpeg);
    CSliderItem item = Slide(p.string(), SLIDE_KIND_PICTURE, 1);
    item.m_nRotation = i % 4;
    show.slides.fnAdd(item);
  }
  WriteTone(folder / "a.wav", 6, 440);
  // The tones last 6 + 30 = 36 s against 20 s of slides, so the second one has to be cut 14 s into
  // its length.
  WriteTone(folder / "b.wav", 30, 660);
  auto* section = new CSSAudioSection;
  section->AddMusic((folder / "a.wav").string());
  section->AddMusic((folder / "b.wav").string());
  for (int s = 0; s < 20; ++s) {
    auto* d = new CBgSlideData;
    d->Init(s, 0);
    section->AddBgSlideData(d);
  }
  show.sections.Add(section);
  show.settings.m_nTransitionSpeed = 3;
}

}  // namespace

TEST(SlideRender, ShowWithMusicToMpeg4AndMpeg2) {
  ASSERT_TRUE(kVideoInit());
  if (RunCommand("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe is not installed";
  const fs::path folder = vmbtest::TempDir() / "render-show";
  Show show;
  MakeShow(folder, show);
  for (const char* ext : {"MP4", "MPG"}) {
    SCOPED_TRACE(ext);
    KVIDEOSAVEINFO save = SaveInfo(ext, 480, 270);
    const fs::path output = folder / (std::string("show.") + ext);
    HSSRENDER render = nullptr;
    ASSERT_TRUE(vmbSSRenderInit(&render, -1, 15, 1, 0, 10, 6, &save));
    Waiter waiter;
    SSRenderProgress progress = waiter.Record();
    ASSERT_TRUE(vmbSSRender(render, output.c_str(), &show.slides, &show.settings, &show.sections, &progress, nullptr));
    EXPECT_EQ(waiter.Wait(), SSRENDER_DONE);
    vmbSSRenderEnd(render);
    // Read without the lock, after the render has been ended.
    EXPECT_GT(waiter.progressCalls, 10);
    ASSERT_TRUE(fs::exists(output));
    const std::string probe = RunCommand(
        "ffprobe -v error -show_entries stream=codec_type,width,height -show_entries "
        "format=duration -of default=nw=1 '" +
        output.string() + "'");
    EXPECT_NE(probe.find("width=480"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=270"), std::string::npos) << probe;
    EXPECT_NE(probe.find("codec_type=audio"), std::string::npos) << probe;
    // "duration=" has 9 characters, so the number starts at at + 9, and stod stops at the line's
    // end.
    const size_t at = probe.find("duration=");
    ASSERT_NE(at, std::string::npos) << probe;
    // Twenty slides of 1 s make 20 s: fades take place inside the slides and do not change the
    // show's length.
    EXPECT_NEAR(std::stod(probe.substr(at + 9)), 20.0, 0.25) << probe;
    // Decodes the whole file and throws the result away. With -v error only faults are printed, so
    // empty output means that every frame could be decoded.
    EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -i '" + output.string() + "' -f null - 2>&1"), "");
  }
  // Nothing but the shows and their sources is left in the folder.
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_TRUE(e.path().extension() == ".jpg" || e.path().extension() == ".wav" || e.path().stem() == "show")
        << e.path();
}

TEST(SlideRender, AbortAndFailureLeaveNoFileAndSaySo) {
  ASSERT_TRUE(kVideoInit());
  const fs::path folder = vmbtest::TempDir() / "render-abort";
  Show show;
  MakeShow(folder, show);
  // An existing file of the same name survives an aborted render.
  const fs::path output = folder / "show.avi";
  // The temporary stream is closed at the end of this statement, so the old content is on disk
  // before the render starts.
  std::ofstream(output) << "old";
  KVIDEOSAVEINFO save = SaveInfo("AVI", 320, 240);
  HSSRENDER render = nullptr;
  ASSERT_TRUE(vmbSSRenderInit(&render, -1, 15, 1, 0, 10, 6, &save));
  Waiter waiter;
  SSRenderProgress progress = waiter.Record();
  // Clears the error record first, so that the code read after the abort comes from this render.
  c32ResetDLLErrInfo();
  ASSERT_TRUE(vmbSSRender(render, output.c_str(), &show.slides, &show.settings, &show.sections, &progress, nullptr));
  // vmbSSRender returns while the render is still going on, which is why it can be aborted here.
  // The end is still reported through the callback, as SSRENDER_ENDED instead of SSRENDER_DONE.
  vmbSSRenderAbort(render);
  EXPECT_EQ(waiter.Wait(), SSRENDER_ENDED);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), C32_ERR_CANCELLED);
  vmbSSRenderEnd(render);
  int files = 0;
  for (const auto& e : fs::directory_iterator(folder))
    files += e.path().extension() == ".avi" || e.path().extension() == ".vmbtmp";
  // The one file is the old show.avi; a .vmbtmp file left behind would make it two.
  EXPECT_EQ(files, 1);
  std::ifstream in(output);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "old");

  // A folder that does not exist: the render cannot start, and says why.
  ASSERT_TRUE(vmbSSRenderInit(&render, -1, 15, 1, 0, 10, 6, &save));
  c32ResetDLLErrInfo();
  EXPECT_FALSE(vmbSSRender(render, (folder / "no" / "show.avi").c_str(), &show.slides, &show.settings, &show.sections,
                           &progress, nullptr));
  char text[300] = {};
  EXPECT_NE(c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr), 0);
  // The message has to name the output, so that the user can tell which file could not be written.
  EXPECT_NE(std::string(text).find("show.avi"), std::string::npos) << text;
  vmbSSRenderEnd(render);
  // The refused render must not have created the folder on its way.
  EXPECT_FALSE(fs::exists(folder / "no"));
}

TEST(SlideRender, VideoSlidesAndNarrationsLastTheirOwnLength) {
  ASSERT_TRUE(kVideoInit());
  if (RunCommand("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path folder = vmbtest::TempDir() / "render-media";
  fs::create_directories(folder);
  const fs::path clip = folder / "clip.mp4";
  // testsrc draws a moving test pattern, so frames taken at different times differ. The clip's 10
  // frames a second and 160x120 pixels also differ from the render's rate and size.
  RunCommand("ffmpeg -nostdin -v error -f lavfi -i testsrc=size=160x120:rate=10 -t 2 -pix_fmt yuv420p '" +
             clip.string() + "'");
  ASSERT_TRUE(fs::exists(clip));
  WriteTone(folder / "voice.wav", 1.5, 330);
  const fs::path picture = folder / "p.jpg";
  vmbtest::WritePicture(picture, vmbtest::MakeQuadrants(200, 150), vmbtest::PictureFormat::Jpeg);

  Show show;
  show.slides.fnAdd(Slide(picture.string(), SLIDE_KIND_PICTURE, 1));
  show.slides.fnAdd(Slide(clip.string(), SLIDE_KIND_VIDEO));  // 2 s, its own length
  CSliderItem talk = Slide(picture.string(), SLIDE_KIND_PICTURE, -3);
  talk.m_bNarration = 1;
  talk.m_nNarrationSource = 1;
  std::snprintf(talk.m_szNarration, sizeof talk.m_szNarration, "%s", (folder / "voice.wav").c_str());
  show.slides.fnAdd(talk);  // 1.5 s, its narration's length
  KVIDEOSAVEINFO save = SaveInfo("MP4", 320, 240);
  const fs::path output = folder / "media.mp4";
  HSSRENDER render = nullptr;
  ASSERT_TRUE(vmbSSRenderInit(&render, -1, 15, 1, 0, 10, 6, &save));
  Waiter waiter;
  SSRenderProgress progress = waiter.Record();
  ASSERT_TRUE(vmbSSRender(render, output.c_str(), &show.slides, &show.settings, &show.sections, &progress, nullptr));
  EXPECT_EQ(waiter.Wait(), SSRENDER_DONE);
  vmbSSRenderEnd(render);
  const std::string probe =
      RunCommand("ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 '" + output.string() + "'");
  ASSERT_FALSE(probe.empty());
  // 1 s of picture, 2 s of clip and 1.5 s of narration.
  EXPECT_NEAR(std::stod(probe), 4.5, 0.15) << probe;
  // The video's own pictures are in the file: its frames differ from each other.
  const std::string a = RunCommand("ffmpeg -nostdin -v error -ss 1.3 -i '" + output.string() +
                                   "' -frames:v 1 -f rawvideo -pix_fmt gray - | md5sum");
  const std::string b = RunCommand("ffmpeg -nostdin -v error -ss 2.6 -i '" + output.string() +
                                   "' -frames:v 1 -f rawvideo -pix_fmt gray - | md5sum");
  EXPECT_NE(a, b);
  EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -i '" + output.string() + "' -f null - 2>&1"), "");
}

// A show's captions go into the video file as the player shows them (white,
// centred near the bottom, over the second slide only); a picture sequence
// of the same slides carries none.
TEST(SlideRender, CaptionsGoIntoAShowsFramesOnly) {
  ASSERT_TRUE(kVideoInit());
  if (RunCommand("command -v ffmpeg").empty()) GTEST_SKIP() << "ffmpeg is not installed";
  const fs::path folder = vmbtest::TempDir() / "render-captions";
  fs::create_directories(folder);
  const fs::path picture = folder / "quadrants.png";
  vmbtest::WritePicture(picture, vmbtest::MakeQuadrants(400, 300), vmbtest::PictureFormat::Png);
  Show show;
  show.slides.fnAdd(Slide(picture.string(), SLIDE_KIND_PICTURE, 2));
  CSliderItem titled = Slide(picture.string(), SLIDE_KIND_PICTURE, 2);
  std::snprintf(titled.m_szCaption, sizeof titled.m_szCaption, "%s", "Evening at the lake");
  show.slides.fnAdd(titled);
  show.settings.m_crBackground = 0xFF0000;
  show.settings.m_nInterval = 2;
  // The luma of a frame at `seconds` of a render with or without captions.
  const auto frameOf = [&](bool captions, int sound, double seconds) {
    show.settings.m_bShowCaption = captions ? 1 : 0;
    KVIDEOSAVEINFO save = SaveInfo("MP4", 640, 480);
    const std::string name = "show" + std::to_string(captions) + std::to_string(sound);
    const fs::path output = folder / (name + ".mp4");
    HSSRENDER render = nullptr;
    // The sound argument also picks the kind of render: with 0 it is a picture sequence, which
    // leaves captions out.
    EXPECT_TRUE(vmbSSRenderInit(&render, -1, 15, sound, 0, 10, 10, &save));
    Waiter waiter;
    SSRenderProgress progress = waiter.Record();
    EXPECT_TRUE(vmbSSRender(render, output.c_str(), &show.slides, &show.settings, &show.sections, &progress, nullptr));
    EXPECT_EQ(waiter.Wait(), SSRENDER_DONE);
    vmbSSRenderEnd(render);
    const fs::path frame = folder / (name + std::to_string(int(seconds)) + ".gray");
    // With -ss after the input, ffmpeg decodes from the start and drops frames up to that time,
    // which gives the frame at the exact position. The gray format has one byte a pixel, so a
    // frame is 640 x 480 bytes.
    EXPECT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + output.string() + "' -ss " + std::to_string(seconds) +
                         " -frames:v 1 -f rawvideo -pix_fmt gray '" + frame.string() + "' 2>&1"),
              "");
    std::ifstream in(frame, std::ios::binary);
    std::vector<uint8_t> luma(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(luma.size(), 640u * 480u);
    return luma;
  };
  // Where two frames differ by more than coding noise.
  struct Box {
    // The edges start beyond the opposite sides, so the first differing pixel sets all four. While
    // count is 0 they describe no area.
    int count = 0, top = 480, bottom = -1, left = 640, right = -1;
  };
  const auto differ = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Box box;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (std::abs(int(a[i]) - int(b[i])) < 40) continue;
      // Rows lie one after another, 640 bytes each: index 256320 is x 320, y 400.
      const int x = int(i % 640), y = int(i / 640);
      ++box.count;
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
    }
    return box;
  };
  // The second slide runs from 2 s to 4 s and its fade may take at most half of it, so at 3.5 s
  // the slide and its caption stand alone.
  const Box second = differ(frameOf(false, 1, 3.5), frameOf(true, 1, 3.5));
  ASSERT_GT(second.count, 100);
  EXPECT_GE(second.top, 400);
  // 24 x 480 / 600 is 19.2, rounded to 19, so the lowest changed row may be 480 - 19 + 4 = 465.
  // The 4 rows leave room for coding blur.
  EXPECT_LE(second.bottom, 480 - int(std::lround(24 * 480 / 600.0)) + 4);
  EXPECT_NEAR((second.left + second.right) / 2, 320, 8);
  EXPECT_EQ(differ(frameOf(false, 1, 1.0), frameOf(true, 1, 1.0)).count, 0);  // the first has no caption
  EXPECT_EQ(differ(frameOf(false, 0, 3.5), frameOf(true, 0, 3.5)).count, 0);  // a sequence shows none
}

// A render over a link: the file the link names takes the video and keeps
// its mode, and the link stays a link.
TEST(SlideRender, ARenderOverALinkWritesTheFileItNames) {
  ASSERT_TRUE(kVideoInit());
  const fs::path folder = vmbtest::MakeScratchDir("render-link");
  Show show;
  const fs::path picture = folder / "slide.jpg";
  vmbtest::WritePicture(picture, vmbtest::MakeGradient(160, 120, 3, 0), vmbtest::PictureFormat::Jpeg);
  show.slides.fnAdd(Slide(picture.string(), SLIDE_KIND_PICTURE, 1));
  // The link and the file it names lie in different folders, so a render that wrote beside the
  // link would not reach the real file.
  const fs::path real = vmbtest::MakeScratchDir("render-real") / "show.avi";
  vmbtest::WriteFile(real, "old");
  // A mode set on purpose: a new file put in the old one's place would bring its own mode unless
  // this one is carried over.
  fs::permissions(real, fs::perms(0640));
  const fs::path output = folder / "show.avi";
  fs::create_symlink(real, output);
  KVIDEOSAVEINFO save = SaveInfo("AVI", 160, 120);
  HSSRENDER render = nullptr;
  ASSERT_TRUE(vmbSSRenderInit(&render, -1, 15, 1, 0, 10, 6, &save));
  Waiter waiter;
  SSRenderProgress progress = waiter.Record();
  ASSERT_TRUE(vmbSSRender(render, output.c_str(), &show.slides, &show.settings, &show.sections, &progress, nullptr));
  EXPECT_EQ(waiter.Wait(), SSRENDER_DONE);
  vmbSSRenderEnd(render);
  // Renaming a finished file onto the link's own path would have replaced the link with a regular
  // file.
  EXPECT_TRUE(fs::is_symlink(output));
  // The old content was 3 bytes, so this size can only come from the video.
  EXPECT_GT(fs::file_size(real), 1000u);
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
}
