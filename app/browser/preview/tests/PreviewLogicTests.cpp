/*
 * Tests the player, the panel rules and the pane model without windows, media files or real
 * programs. Fakes stand in for the three outside parts: a playback handle that writes to a
 * FakeTrack, callbacks that record what was opened, and panels that log each request as text. The
 * tests set a position or item, make the call, and compare the resulting state or the exact order
 * of requests. The fixtures tie a fake and the object under test together, and each test builds
 * its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "preview/MediaPlayer.h"
#include "preview/PanelRules.h"
#include "preview/PreviewPaneModel.h"

using namespace preview;

namespace {

// A playback handle that keeps a position and records what it was asked.
struct FakeTrack {
  int position = 0;
  // Counts the handles made, which shows whether a file was opened again or its handle renewed.
  int begun = 0;
  std::vector<int> actions;
  // Each seek target in order, so that repeated seeks to one place can be counted.
  std::vector<int> seeks;
  // Start position of the latest kPlayRange, or -1 before the first.
  int lastStart = -1;
  bool playing = false;
  // Makes kPlayPrepare answer 0, which the player takes as a refusal.
  bool prepareFails = false;
};

// The track is held by reference and belongs to the fixture, so the record survives when the
// player drops this handle and makes another.
class FakePlayback : public IMediaPlayback {
 public:
  explicit FakePlayback(FakeTrack& t) : t_(t) { ++t_.begun; }
  int Action(int action, INT_PTR p1, INT_PTR, INT_PTR p3) override {
    t_.actions.push_back(action);
    switch (action) {
      case kPlayRange:
        t_.position = static_cast<int>(p3);
        t_.lastStart = static_cast<int>(p3);
        t_.playing = true;
        return 1;
      case kPlayStop:
      case kPlayHalt: t_.playing = false; return 1;
      case kPlaySeek:
        t_.position = static_cast<int>(p1);
        t_.seeks.push_back(t_.position);
        return 1;
      // The caller passes the address of an int as p1, and the position is written through it.
      case kPlayGetPos: *reinterpret_cast<int*>(p1) = t_.position; return 1;
      case kPlayPrepare: return t_.prepareFails ? 0 : 1;
      default: return 1;
    }
  }

 private:
  FakeTrack& t_;
};

// A described file: a video of `frames` frames at 25 per second (640 x 480),
// or with `frames` 0 a sound of `samples` units at 8000 a second.
DescribeFn Describe(int frames, int samples = 0, int width = 640, int height = 480) {
  // The values are captured by copy, because the function runs later, when the player opens a
  // file.
  return [=](KVIDEOFILEINFO& info) {
    if (frames) {
      info.bHasVideo = 1;
      info.nFrames = frames;
      info.nWidth = static_cast<WORD>(width);
      info.nHeight = static_cast<WORD>(height);
      info.dwFrameRate = 25000;
    }
    info.bHasAudio = samples ? 1 : 0;
    info.nAudioSamples = samples;
    info.nSampleRate = samples ? 8000 : 0;
    return true;
  };
}

// The track is declared before the player, so it is built first and destroyed last. The factory
// captures this, so a copied fixture would still write to the track of the first.
struct PlayerFixture {
  FakeTrack track;
  CMediaPlayer player;
  PlayerFixture(DescribeFn describe)
      : player([this](const KVIDEOFILEINFO&, HWND, HWND) { return std::make_unique<FakePlayback>(track); },
               std::move(describe)) {}
};

}  // namespace

TEST(MediaPlayer, OpensVideoAndSoundWithTheirRangeAndStep) {
  PlayerFixture video(Describe(250));
  ASSERT_EQ(video.player.Open("/x/clip.avi", nullptr), 1);
  EXPECT_TRUE(video.player.IsOpen());
  EXPECT_TRUE(video.player.IsStopped());
  EXPECT_EQ(video.player.Range(), 250);
  // A rate of 25000 gives a step of one second, 25 frames, and 250 frames then last 10 seconds.
  EXPECT_EQ(video.player.Step(), 25);
  EXPECT_EQ(video.player.FormatTime(250), "0:00:10");
  // The same file again (another case) is not opened a second time.
  EXPECT_EQ(video.player.Open("/x/CLIP.AVI", nullptr), 1);
  // Still one handle: the second Open returned before it reached the factory.
  EXPECT_EQ(video.track.begun, 1);

  PlayerFixture sound(Describe(0, 8000 * 3725));
  ASSERT_EQ(sound.player.Open("/x/a.wav", nullptr), 1);
  EXPECT_FALSE(sound.player.HasVideo());
  // 3725 seconds at 8000 samples each; the range is the last position, one less than the count.
  EXPECT_EQ(sound.player.Range(), 8000 * 3725 - 1);
  EXPECT_EQ(sound.player.Step(), 8000);
  // 3725 seconds are 1 hour, 2 minutes (125 / 60) and 5 seconds.
  EXPECT_EQ(sound.player.FormatTime(8000 * 3725), "1:02:05");
  // The texts of a file that is not on disk: its extension names the type,
  // and a sound's duration is its whole length.
  MEDIAINFO info;
  sound.player.GetInfo(&info);
  // No type namer is set, so the type is the upper-case extension plus the default suffix.
  EXPECT_EQ(info.type, "WAV file");
  EXPECT_EQ(info.duration, "1:02:05");
  EXPECT_TRUE(info.size.empty());
}

TEST(MediaPlayer, FailuresLeaveItClosedAndHarmless) {
  // Fails at the description, before a handle is made; the second player fails later, when its
  // handle is prepared.
  PlayerFixture unreadable([](KVIDEOFILEINFO&) { return false; });
  EXPECT_EQ(unreadable.player.Open("/x/broken.avi", nullptr), 0);
  PlayerFixture refused(Describe(50));
  refused.track.prepareFails = true;
  EXPECT_EQ(refused.player.Open("/x/clip.avi", nullptr), 0);
  for (CMediaPlayer* p : {&unreadable.player, &refused.player}) {
    EXPECT_FALSE(p->IsOpen());
    p->Play();
    p->StepForward();
    p->GoToEnd();
    EXPECT_EQ(p->Poll(), 0);
    EXPECT_FALSE(p->IsPlaying());
    // Without an open file the time is zero whatever the position.
    EXPECT_EQ(p->FormatTime(1000), "0:00:00");
  }
  // The one recorded action is the refused prepare. The handle was dropped at once, so none of the
  // calls in the loop reached it.
  EXPECT_TRUE(refused.track.actions.size() == 1u && refused.track.actions[0] == kPlayPrepare);
}

TEST(MediaPlayer, ZeroSizedVideoIsNoVideo) {
  // 100 frames with a width of 0, and one second of sound that still lets the file open.
  PlayerFixture p(Describe(100, 8000, 0, 480));
  ASSERT_EQ(p.player.Open("/x/odd.avi", nullptr), 1);
  EXPECT_FALSE(p.player.HasVideo());
  int out[2];
  // With no video there is no aspect to keep, so the box comes back unchanged.
  p.player.FitSize(300, 200, out);
  EXPECT_EQ(out[0], 300);
  EXPECT_EQ(out[1], 200);
}

TEST(MediaPlayer, PlayRestartsAtTheEndAndStepsStayInRange) {
  PlayerFixture p(Describe(250));
  ASSERT_EQ(p.player.Open("/x/clip.avi", nullptr), 1);
  p.track.position = 249;  // range - 1: plays from the start
  p.player.Play();
  EXPECT_EQ(p.track.lastStart, 0);
  EXPECT_TRUE(p.player.IsPlaying());
  p.player.Pause();
  EXPECT_FALSE(p.player.IsPlaying());
  // Pause clears the playing flag but does not set the stopped one.
  EXPECT_FALSE(p.player.IsStopped());

  // The step is 25, and 10 is less than that, so the target is 0 and not a negative position.
  p.track.position = 10;  // back near the start lands on 0
  p.player.StepBack();
  EXPECT_EQ(p.track.position, 0);
  // 240 + 25 = 265 is cut to 249, the last frame of 250.
  p.track.position = 240;  // forward near the end lands on range - 1
  p.player.StepForward();
  EXPECT_EQ(p.track.position, 249);
  p.player.StepForward();
  // Already on the last frame, so the second step does not move.
  EXPECT_EQ(p.track.position, 249);

  p.player.GoToEnd();  // a long file: five seeks to range - 2
  // Only the last five seeks are compared, because the steps above recorded some of their own.
  EXPECT_EQ(std::vector<int>(p.track.seeks.end() - 5, p.track.seeks.end()), std::vector<int>(5, 248));
  PlayerFixture shortOne(Describe(50));
  ASSERT_EQ(shortOne.player.Open("/x/s.avi", nullptr), 1);
  shortOne.player.GoToEnd();
  // The whole list is compared: opening a file does not seek, so the single entry comes from
  // GoToEnd, which aims at the range itself in a short file.
  EXPECT_EQ(shortOne.track.seeks, std::vector<int>{50});
}

TEST(MediaPlayer, EndOfPlaybackStopsOrLoops) {
  PlayerFixture p(Describe(0, 16000));
  ASSERT_EQ(p.player.Open("/x/a.wav", nullptr), 1);
  p.player.Play();
  // 16000 samples give a range of 15999, and Poll takes 15998 or more as the end.
  p.track.position = p.player.Range();
  // Poll reports the position it read before it stopped the player.
  EXPECT_EQ(p.player.Poll(), p.player.Range());
  EXPECT_TRUE(p.player.IsStopped());
  EXPECT_FALSE(p.player.IsPlaying());

  p.player.SetLoop(true);
  p.player.Play();
  p.track.position = p.player.Range();
  // With the loop on, the same end position makes Poll start the range again from 0.
  p.player.Poll();
  EXPECT_TRUE(p.player.IsPlaying());
  EXPECT_EQ(p.track.lastStart, 0);

  p.player.SetLoop(false);
  const int before = p.track.begun;
  // Cleared so that the first action recorded next belongs to the new handle.
  p.track.actions.clear();
  p.player.OnPlayEnd();  // a new handle for the same file, stopped
  EXPECT_EQ(p.track.begun, before + 1);
  EXPECT_TRUE(p.player.IsStopped());
  // The new handle is prepared like the first, so that the file plays again.
  ASSERT_FALSE(p.track.actions.empty());
  EXPECT_EQ(p.track.actions.front(), kPlayPrepare);
  p.track.position = 0;
  p.player.Play();
  EXPECT_TRUE(p.player.IsPlaying());
  EXPECT_TRUE(p.track.playing);
  EXPECT_EQ(p.track.lastStart, 0);
  // A new handle that cannot be prepared leaves nothing to play with.
  p.track.prepareFails = true;
  p.player.OnPlayEnd();
  // Drops the refused prepare from the record, so that anything left after Play would have come
  // from Play itself.
  p.track.actions.clear();
  p.player.Play();
  EXPECT_TRUE(p.track.actions.empty());
  // Close also works when the handle is already gone.
  p.player.Close();
  EXPECT_FALSE(p.player.IsOpen());
}

TEST(MediaPlayer, FitSizeKeepsTheAspect) {
  PlayerFixture p(Describe(10, 0, 640, 480));
  ASSERT_EQ(p.player.Open("/x/v.avi", nullptr), 1);
  struct Case {
    int a, b, w, h;
  };
  // For 640 x 480: in 400 x 400 the width decides and gives 400 x 300, in 800 x 300 the height
  // decides and gives the same size. In 1 x 1 the height works out as 480 / 640 = 0, so both sides
  // are raised to 1.
  for (const Case& c : {Case{400, 400, 400, 300}, Case{800, 300, 400, 300}, Case{1, 1, 1, 1}}) {
    int out[2];
    p.player.FitSize(c.a, c.b, out);
    EXPECT_EQ(out[0], c.w) << c.a << "x" << c.b;
    EXPECT_EQ(out[1], c.h) << c.a << "x" << c.b;
  }
}

TEST(PanelRules, MediaButtonsSliderAndPlayRules) {
  PlayerFixture p(Describe(250));
  ASSERT_EQ(p.player.Open("/x/v.avi", nullptr), 1);
  MediaButtons b = MediaButtonStates(p.player);
  // A file just opened counts as stopped, so pause is not offered.
  EXPECT_TRUE(b.stopChecked && !b.pauseEnabled && !b.playChecked);
  p.player.Play();
  p.player.Pause();
  b = MediaButtonStates(p.player);
  EXPECT_TRUE(b.pauseChecked && b.pauseEnabled && !b.stopChecked);

  EXPECT_EQ(SliderSeekTarget(250, 250), 248);  // dragged to the end of a long file
  EXPECT_EQ(SliderSeekTarget(248, 250), 248);
  EXPECT_EQ(SliderSeekTarget(100, 250), 100);
  // A short range moves only its very end: 50 reaches the limit of 50 and becomes 50 - 2.
  EXPECT_EQ(SliderSeekTarget(50, 50), 48);
  EXPECT_TRUE(PlayRewindsFirst(248, 250));
  // The rule needs a position above range - 3 = 247, so 247 itself does not rewind.
  EXPECT_FALSE(PlayRewindsFirst(247, 250));
  // Near the end, but a range of 50 is not long, so the rule does not apply.
  EXPECT_FALSE(PlayRewindsFirst(49, 50));
}

TEST(PanelRules, SlideshowBarCaptionAndPaging) {
  // The index counts from 0 and the caption from 1, so index 1 reads as slide 2.
  EXPECT_EQ(SlideCaption("Slide %d of %d: %s", 1, 3, "/p/b.jpg"), "Slide 2 of 3: /p/b.jpg");
  // Index 3 is one past the last of three slides and gives no caption.
  EXPECT_EQ(SlideCaption("Slide %d of %d: %s", 3, 3, "x"), "");
  // The first %s takes the file; the second has nothing left to fill it and stays as written, like
  // the unknown %x. The doubled percent sign becomes one.
  EXPECT_EQ(SlideCaption("%d/%d %s %s %x 100%%", 0, 1, "a"), "1/1 a %s %x 100%");
  EXPECT_FALSE(SlidePreviousEnabled(0));
  EXPECT_FALSE(SlideNextEnabled(0, 1));
  EXPECT_TRUE(SlidePreviousEnabled(1) && SlideNextEnabled(1, 3));
  EXPECT_FALSE(SlideNextEnabled(2, 3));
}

TEST(PanelRules, OtherFileOpensWithEditorOrVerbs) {
  std::vector<std::string> calls;
  // Builds callbacks that log into calls. The answers are copied into the shell callback, since
  // the parameter is gone once this returns; a verb without an answer counts as having no
  // association.
  auto fns = [&](std::map<std::string, INT_PTR> answers) {
    OpenFns f;
    f.runEditor = [&](const std::string& e, const std::string& file) {
      calls.push_back(e + "|" + file);
      return true;
    };
    f.shellOpen = [&calls, answers](const char* verb, const std::string& file, const std::string& folder) {
      calls.push_back(std::string(verb) + "|" + file + "|" + folder);
      auto it = answers.find(verb);
      return it == answers.end() ? INT_PTR{SE_ERR_NOASSOC} : it->second;
    };
    return f;
  };
  EXPECT_EQ(OpenOtherFile(true, "/opt/ed", "/p/a b.kfo", fns({})), kOpenStarted);
  // The editor is called once with the path whole, blank included, and no shell verb is tried.
  EXPECT_EQ(calls, std::vector<std::string>{"/opt/ed|/p/a b.kfo"});
  calls.clear();
  EXPECT_EQ(OpenOtherFile(false, "", "/p/x.doc", fns({{"edit", 42}})), kOpenStarted);
  // "open" finds no program, "edit" answers 42, which is above 32, and so "play" is never asked.
  EXPECT_EQ(calls, (std::vector<std::string>{"open|/p/x.doc|/p/", "edit|/p/x.doc|/p/"}));
  calls.clear();
  EXPECT_EQ(OpenOtherFile(false, "", "/p/x.zzz", fns({})), kOpenNoProgram);
  // All three verbs were tried before giving up.
  EXPECT_EQ(calls.size(), 3u);
  calls.clear();
  EXPECT_EQ(OpenOtherFile(false, "", "/p/gone", fns({{"open", SE_ERR_FNF}})), kOpenFailed);
  // A missing file is no association problem, so the first answer ends the search.
  EXPECT_EQ(calls.size(), 1u);
}

namespace {

// Panels as a record of what the pane asked.
class RecordingPanels : public IPreviewPanels {
 public:
  std::map<int, bool> exists, shown;
  std::map<int, std::string> real;
  std::vector<std::string> log;
  bool Exists(int kind) const override { return exists.count(kind) && exists.at(kind); }
  // Creation always succeeds here, so the tests below do not reach the pane's path for a panel
  // that cannot be made.
  bool Create(int kind) override {
    exists[kind] = true;
    log.push_back("create " + std::to_string(kind));
    return true;
  }
  void SetFile(int kind, const char* path) override {
    log.push_back("set " + std::to_string(kind) + " " + (path ? path : "null"));
  }
  void Show(int kind, bool show) override {
    shown[kind] = show;
    log.push_back((show ? "show " : "hide ") + std::to_string(kind));
  }
  // Neither this nor SetRealPath is logged, so the expected logs below do not show them.
  void Fit(int) override {}
  void SetRealPath(int kind, const std::string& p) override { real[kind] = p; }
  const std::string& RealPath(int kind) const override {
    // The method returns a reference, so the empty answer must be an object that outlives the
    // call.
    static const std::string empty;
    auto it = real.find(kind);
    return it == real.end() ? empty : it->second;
  }
};

BROWSERITEM Item(const char* name, int kind, DWORD flags = 0, DWORD modified = 1) {
  BROWSERITEM i{};
  // The record starts zeroed and its last byte is never written, so a name that is too long is cut
  // but still ends in zero.
  std::strncpy(i.szName, name, sizeof i.szName - 1);
  i.nKind = kind;
  i.dwFlags = flags;
  i.ftModified.dwLowDateTime = modified;
  return i;
}

// Member order matters: the model is built last and destroyed first, because its destructor may
// still release a path through the panels and the released list.
struct PaneFixture {
  RecordingPanels panels;
  std::vector<std::string> released;
  bool realOk = true;
  CPreviewPaneModel model{panels,
                          RealPaths{[this](const std::string& p, std::string& r) {
                                      // The path is filled in even when realOk is false, so the
                                      // pane has to go by the returned flag.
                                      r = "/real" + p;
                                      return realOk;
                                    },
                                    [this](const std::string& p) { released.push_back(p); }},
                          [](const std::string& p) { return p.ends_with(".avi") || p.ends_with(".wav"); }};
};

}  // namespace

TEST(PreviewPaneModel, ChoosesSwitchesAndClearsPanels) {
  PaneFixture f;
  // The count is shared by the whole process, so the test compares against its value at the start.
  const int base = CPreviewPaneModel::MaterializedCount();
  const BROWSERITEM pic = Item("a.jpg", BI_KIND_IMAGE);
  f.model.ShowItem(&pic, "/f", true, true);
  EXPECT_EQ(f.model.Kind(), kPanelImage);
  EXPECT_EQ(f.panels.real[kPanelImage], "/real/f/a.jpg");
  EXPECT_EQ(CPreviewPaneModel::MaterializedCount(), base + 1);

  // An image then a video: the image panel is emptied before it hides.
  f.panels.log.clear();
  const BROWSERITEM clip = Item("b.avi", BI_KIND_VIDEO);
  f.model.ShowItem(&clip, "/f", true, true);
  // The old panel is emptied and hidden before the new one is created. The first "show 3" comes
  // from the switch, the second from ReloadPanel after the file is set.
  EXPECT_EQ(f.panels.log, (std::vector<std::string>{"set 1 null", "hide 1", "create 3", "show 3", "set 3 /f/b.avi",
                                                    "show 3"}));
  EXPECT_EQ(f.released, std::vector<std::string>{"/f/a.jpg"});
  // One path was released and one obtained, so the count stands where it was.
  EXPECT_EQ(CPreviewPaneModel::MaterializedCount(), base + 1);

  struct Case {
    BROWSERITEM item;
    int kind;
  };
  // The kind in the record does not settle the panel alone: f.xyz is listed as a video, but the
  // fixture's play test accepts only .avi and .wav, so it goes to the other-file panel.
  for (const Case& c : {Case{Item("c.kfo", BI_KIND_IMAGE, 0x100), kPanelOtherFile},
                        Case{Item("d.kes", BI_KIND_OTHER, BI_FLAG_SLIDESHOW), kPanelSlideshow},
                        Case{Item("sub", BI_KIND_FOLDER), kPanelOtherFile},
                        Case{Item("e.wav", BI_KIND_AUDIO), kPanelAudio},
                        Case{Item("f.xyz", BI_KIND_VIDEO), kPanelOtherFile}}) {
    f.model.ShowItem(&c.item, "/f", true, true);
    EXPECT_EQ(f.model.Kind(), c.kind) << c.item.szName;
  }

  // "..", a shell item and no item clear the pane and hide every panel.
  for (const BROWSERITEM& clearing : {Item("..", BI_KIND_FOLDER), Item("Desktop", BI_KIND_SHELL)}) {
    // A picture is shown again before each clearing item, so that there is something to clear.
    f.model.ShowItem(&pic, "/f", true, true);
    f.model.ShowItem(&clearing, "/f", true, true);
    EXPECT_EQ(f.model.Kind(), kPanelNone);
    EXPECT_FALSE(f.model.IsShown());
    for (auto& [kind, on] : f.panels.shown) EXPECT_FALSE(on) << kind;
  }
  f.model.ShowItem(&pic, "/f", true, true);
  f.model.ShowItem(nullptr, "/f", true, true);
  EXPECT_EQ(f.model.Kind(), kPanelNone);
  // Every path obtained in this test has been given back.
  EXPECT_EQ(CPreviewPaneModel::MaterializedCount(), base);
}

TEST(PreviewPaneModel, ReloadsOnlyChangedItemsAndClearsUnmaterialisedOnes) {
  PaneFixture f;
  BROWSERITEM pic = Item("a.jpg", BI_KIND_IMAGE);
  f.model.ShowItem(&pic, "/f", true, true);
  f.panels.log.clear();
  // The item is the same and onlyIfChanged is set, so the panels are not touched.
  f.model.ShowItem(&pic, "/f", true, true);
  EXPECT_TRUE(f.panels.log.empty());
  f.model.ShowItem(&pic, "/f", true, false);  // asked to show again
  // The kind stays the same, so no panel is hidden, created or switched; the file is only set
  // again.
  EXPECT_EQ(f.panels.log, (std::vector<std::string>{"set 1 /f/a.jpg", "show 1"}));
  // The plus turns each lambda into a plain function pointer, which gives both the one type the
  // list needs. The changes add up in pic, each differing from what was shown last.
  for (auto change : {+[](BROWSERITEM& i) { i.ftModified.dwLowDateTime++; },
                      +[](BROWSERITEM& i) { i.thumb = BrowserThumb::FromStored(77); }}) {
    change(pic);
    f.panels.log.clear();
    f.model.ShowItem(&pic, "/f", true, true);
    EXPECT_EQ(f.panels.log, (std::vector<std::string>{"set 1 /f/a.jpg", "show 1"}));
  }

  // Clear keeps the last panel current; a file without a real path is
  // handed over as null.
  f.model.Clear();
  EXPECT_EQ(f.model.Kind(), kPanelNone);
  // The remembered panel is what lets the next picture reuse it without a create.
  EXPECT_EQ(f.model.CurrentPanel(), kPanelImage);
  f.realOk = false;
  f.panels.log.clear();
  const BROWSERITEM other = Item("b.jpg", BI_KIND_IMAGE);
  f.model.ShowItem(&other, "/f", true, true);
  // The first "show 1" comes from the switch, since Clear had reset the kind. Getting the real
  // path then fails, so null is set, and ReloadPanel still shows the panel.
  EXPECT_EQ(f.panels.log, (std::vector<std::string>{"show 1", "set 1 null", "show 1"}));
  EXPECT_FALSE(f.model.IsShown());
}
