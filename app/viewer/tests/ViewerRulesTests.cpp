/*
 * Checks the viewer's rules as plain calls: which files to read ahead, how long a slide stays, how
 * zoom is expressed, and what clicks, wheel turns and dropped files lead to. The classes that keep
 * state, for clicks, cursor parking and pending decodes, are driven through sequences of events,
 * and each check depends on the calls before it. Callbacks that count or record replace the real
 * cursor and loader, so a repeated or missing notification shows up as a wrong count.
 */
#include "viewer/ViewerRules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Inview/Inview.h"
#include "appcore/FileKinds.h"
#include "viewer/ExifAudio.h"
#include "viewer/ImagePanelLogic.h"
#include "viewer/ViewerFileList.h"

using namespace viewer;

TEST(ViewerRules, PrefetchAsksForBothNeighboursInTheDirectionOfTheLastMove) {
  CViewerFileList list;
  for (const char* p : {"a", "b", "c"}) list.Append(p);
  list.SetCurrentIndex(0);
  // The neighbour in the direction of travel comes first. The list counts as a ring although its
  // wrap is not set: from "a" the previous file is "c".
  EXPECT_EQ(PrefetchWanted(list, kForward), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(PrefetchWanted(list, kBackward), (std::vector<std::string>{"c", "b"}));
  EXPECT_TRUE(PrefetchWanted(list, 7).empty());
  list.SetCurrentIndex(2);
  EXPECT_EQ(PrefetchWanted(list, kForward), (std::vector<std::string>{"a", "b"}));
  CViewerFileList two;
  two.Append("a");
  two.Append("b");
  two.SetCurrentIndex(0);
  // With two files both neighbours are the same one, and it is listed twice. A single file has no
  // neighbour but itself, so nothing is asked for.
  EXPECT_EQ(PrefetchWanted(two, kForward), (std::vector<std::string>{"b", "b"}));
  CViewerFileList one;
  one.Append("a");
  one.SetCurrentIndex(0);
  EXPECT_TRUE(PrefetchWanted(one, kForward).empty());
}

TEST(ViewerRules, SlideTimesZoomRatiosAndZoomTexts) {
  EXPECT_EQ(AdvanceIntervalMs(0, 0), 500u);
  EXPECT_EQ(AdvanceIntervalMs(0, 5), 5000u);
  // The note outlasts the 5-second slide time, so the slide stays until it has ended: 8000 ms
  // covers 7.2 seconds.
  EXPECT_EQ(AdvanceIntervalMs(AudioSeconds(72, 10), 5), 8000u);  // a 7.2-second note
  EXPECT_EQ(AudioSeconds(70, 10), 7u);
  // A zero divisor gives no length instead of a division by zero.
  EXPECT_EQ(AudioSeconds(5, 0), 0u);
  // Both 0 and -1 mean actual size and become 1; larger values are cut to 16 in either direction.
  for (auto [stored, used] : {std::pair{0, 1}, {-1, 1}, {1, 1}, {-2, -2}, {40, 16}, {-40, -16}})
    EXPECT_EQ(ViewerZoomRatio(stored), used) << stored;

  INVIEWSTATE s{};
  EXPECT_LT(ZoomPercent(s), 0);  // no scale yet
  s.fScale = 0.5f;
  // The mode is still 0, so the scale of 0.5 does not count and the picture is at 100 percent.
  EXPECT_EQ(ZoomPercent(s), 100);
  s.nZoomMode = 2;
  s.bFit = 1;
  EXPECT_EQ(ZoomPercent(s), 50);
  s.bFit = 0;
  s.nZoomFactor = 4;
  // Factor 4 is a reduction in mode 2, 100 / 4 = 25, and an enlargement in mode 1, 4 * 100 = 400.
  EXPECT_EQ(ZoomPercent(s), 25);
  s.nZoomMode = 1;
  EXPECT_EQ(ZoomPercent(s), 400);
}

TEST(ViewerRules, ClicksAndMouseGestures) {
  CClickTracker clicks;
  // A press yields nothing yet, since it may be the first half of a double click. The timer
  // releases it as a single click, once.
  EXPECT_TRUE(clicks.ButtonDown(false).empty());
  EXPECT_EQ(clicks.TimerElapsed(), kCmdNext);  // a single click moves on
  EXPECT_EQ(clicks.TimerElapsed(), 0u);
  bool asDown = false;
  clicks.ButtonDown(false);
  EXPECT_EQ(clicks.DoubleClick(false, &asDown), kCmdClose);
  EXPECT_FALSE(asDown);
  clicks.ButtonDown(false);
  EXPECT_EQ(clicks.DoubleClick(true, &asDown), kCmdFitToggle);
  // No press is waiting after the previous double click, so this one gives no command and asks the
  // caller to treat it as a button press.
  EXPECT_EQ(clicks.DoubleClick(false, &asDown), 0u);
  EXPECT_TRUE(asDown);
  clicks.ButtonDown(true);
  EXPECT_EQ(clicks.ButtonDown(true), std::vector<UINT>{kCmdNext});  // full screen: the waiting click goes at once

  struct Case {
    MouseKeys keys;
    // 0 means no command. Each modifier in the table turns the wheel from paging to zooming; with
    // the zoom key, shift reverses the left button, while on the right button shift wins.
    UINT leftUp, rightUp, wheelAway, wheelTowards;
  } cases[] = {
      {{}, 0, 0, kCmdPrevious, kCmdNext},
      {{.shift = true}, 0, kCmdFitToggle, kCmdZoomOut, kCmdZoomIn},
      {{.control = true}, 0, 0, kCmdZoomOut, kCmdZoomIn},
      {{.zoomKey = true}, kCmdZoomIn, kCmdZoomOut, kCmdZoomOut, kCmdZoomIn},
      {{.shift = true, .zoomKey = true}, kCmdZoomOut, kCmdFitToggle, kCmdZoomOut, kCmdZoomIn},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeftButtonUpCommand(c.keys), c.leftUp);
    EXPECT_EQ(RightButtonUpCommand(c.keys), c.rightUp);
    EXPECT_EQ(WheelCommand(c.keys, true), c.wheelAway);
    EXPECT_EQ(WheelCommand(c.keys, false), c.wheelTowards);
  }
}

// A screen of 800 x 600: the system stops a parked cursor at its edge.
TEST(ViewerRules, CursorParkingSendsTheCursorAwayAndBringsItBackAtTheFirstRealMove) {
  POINT cursor{300, 200};
  std::vector<POINT> moves;
  CCursorParking parking([&] { return cursor; },
                         [&](POINT p) {
                           moves.push_back(p);
                           // The cursor stops at x 799 although 10000 was asked for, so a real
                           // move can only be told from the place where it landed.
                           cursor = POINT{std::min<LONG>(p.x, 799), std::min<LONG>(p.y, 599)};
                         });
  parking.Restore();  // not parked: nothing
  EXPECT_TRUE(moves.empty());
  parking.Park();
  parking.Park();  // parked already: nothing
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 10000);
  EXPECT_TRUE(parking.Parked());
  // Movements that leave the cursor where it was parked, or a picture not
  // yet shown, keep it parked.
  EXPECT_FALSE(parking.OnMouseMove(true));
  cursor = POINT{790, 10};
  EXPECT_FALSE(parking.OnMouseMove(false));
  // The user moved it: back to where it was taken from.
  EXPECT_TRUE(parking.OnMouseMove(true));
  EXPECT_FALSE(parking.Parked());
  EXPECT_EQ(cursor.x, 300);
  EXPECT_EQ(cursor.y, 200);
  EXPECT_FALSE(parking.OnMouseMove(true));
  // Leaving full screen restores it too, once.
  parking.Park();
  parking.Restore();
  parking.Restore();
  // Two parkings and two returns make four moves; the repeated calls add none.
  EXPECT_EQ(moves.size(), 4u);
  EXPECT_EQ(cursor.x, 300);
}

TEST(ViewerRules, OnlyPicturesAreTakenFromADrop) {
  ASSERT_EQ(appcore::BuildImageExtensionList(), 1);  // what the program does at start
  // The extension matches whatever its case, and the paths come back unchanged and in their order.
  EXPECT_EQ(ImageFilesOf({"/d/notes.txt", "/d/a.JPG", "/d/clip.avi", "/d/b.png"}),
            (std::vector<std::string>{"/d/a.JPG", "/d/b.png"}));
  EXPECT_TRUE(ImageFilesOf({"/d/song.wav"}).empty());
}

TEST(ImagePanel, ZoomSliderScale) {
  struct Case {
    int position, zoom;
  } cases[] = {{0, -16}, {1, -15}, {13, -3}, {14, -2}, {15, 1}, {16, 2}, {30, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomOfSliderPosition(c.position), c.zoom) << c.position;
    EXPECT_EQ(SliderPositionOfZoom(c.zoom), c.position) << c.zoom;
  }
  EXPECT_EQ(SliderPositionOfZoom(-1), 15);  // no position of its own
  EXPECT_EQ(SliderPositionOfZoom(0), 15);
  EXPECT_EQ(SliderPositionOfZoom(-40), 0);
  EXPECT_EQ(SliderPositionOfZoom(99), 30);

  INVIEWSTATE s{};
  EXPECT_EQ(PanelZoomOfState(s).zoom, 1);
  s.nZoomMode = 2;
  s.bFit = 1;
  s.fScale = 0.25f;
  // A scale of 0.25 is a reduction by 4 on the slider, while the factor keeps the exact scale.
  EXPECT_EQ(PanelZoomOfState(s).zoom, -4);
  EXPECT_DOUBLE_EQ(PanelZoomOfState(s).factor, 0.25);
  s.bFit = 0;
  s.nZoomFactor = 3;
  EXPECT_EQ(PanelZoomOfState(s).zoom, -3);
  s.nZoomMode = 1;
  EXPECT_EQ(PanelZoomOfState(s).zoom, 3);
  EXPECT_DOUBLE_EQ(PanelZoomOfState(s).factor, 3.0);
}

TEST(ImagePanel, TheLoaderWaitsForTheLastDecodeAndNeverForARefusedFile) {
  int paused = 0, woken = 0;
  CPreviewDecodeTracker t([&] { ++paused; }, [&] { ++woken; });
  t.HandedOver(true);
  t.HandedOver(true);  // the first was cancelled by the second
  // The loader is paused once for overlapping decodes, yet each accepted one must report its end,
  // even if cancelled, before the loader is woken.
  EXPECT_EQ(paused, 1);
  t.Decoded();
  EXPECT_TRUE(t.Busy());
  t.Decoded();
  EXPECT_FALSE(t.Busy());
  EXPECT_EQ(woken, 1);

  t.HandedOver(false);  // refused: no end will be reported
  EXPECT_FALSE(t.Busy());
  // A refused file still pauses the loader, so it must wake it in the same call, or the loader
  // would wait forever.
  EXPECT_EQ(paused, 2);
  EXPECT_EQ(woken, 2);

  // A file operation cancels the decode and hands the file over again.
  t.HandedOver(true);
  t.Suspend();
  t.Decoded();  // the cancelled decode's end does not count
  EXPECT_TRUE(t.Busy());
  ASSERT_TRUE(t.Resume());
  t.HandedOver(true);
  // The loader stayed paused through the suspension, so handing the file over again does not pause
  // it a second time.
  EXPECT_EQ(paused, 3);
  EXPECT_EQ(t.Pending(), 1);
  t.Decoded();
  EXPECT_FALSE(t.Busy());
  EXPECT_EQ(woken, 3);
  EXPECT_FALSE(t.Resume());
}

TEST(ExifAudio, OnlyBareNamesBesideThePictureAndAPrivateTemporaryFile) {
  struct Case {
    const char* name;
    const char* candidate;
  } cases[] = {
      {"note.wav", "/p/q/note.wav"}, {"", ""}, {".", ""}, {"..", ""}, {"../secret.wav", ""},
      {"/etc/passwd", ""}, {"sub\\x.wav", ""}, {"a/b.wav", ""}, {"..note.wav", "/p/q/..note.wav"},
  };
  // An empty candidate means the name was rejected. Separators of either kind are refused, as are
  // "." and ".." as whole names, but "..note.wav" is an ordinary file name.
  for (const Case& c : cases) EXPECT_EQ(RelatedAudioCandidate("/p/q/img.jpg", c.name), c.candidate) << c.name;

  const std::string temp = ExifAudioTempPath();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(std::filesystem::path(temp).filename(), "~Exif.wav");
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(temp).parent_path()));
  // Repeated calls must give the same path, so that the note is played from where it was
  // extracted.
  EXPECT_EQ(temp, ExifAudioTempPath());
}
