// The order pane's window logic without a window: the toolbar layouts, the
// strip's visible range, hit zones, clicks, keys and scrolling, the music
// strip's mouse, the drag block of the pane's own slides and the preview
// sizes.

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "k32videotest/VideoMaker.h"
#include "testing/TestPictures.h"
#include "platform/ui/Dib.h"
#include "settings/SettingsStore.h"
#include "slideshow/DropPayload.h"
#include "slideshow/SlidePreview.h"
#include "slideshow/SlideStrip.h"
#include "slideshow/SlideToolbarConfig.h"

using namespace slidetest;

namespace {

// --- Toolbar layouts ------------------------------------------------------------

TEST(SlideToolbarConfig, LayoutTextGivesButtonsAndGroups) {
  const struct {
    const char* text;
    std::vector<UINT> buttons;
    std::vector<int> dropDowns;
  } cases[] = {
      {"0;-1;-2;2;3;-3", {1004, 0, 1006}, {-2, 1006, 1203, 1017, 1204, -3}},
      {"-2;5;-1;6", {1009}, {-2, 1009, 1206, -1, 1010, 1207, -3}},  // an open group is closed
      {"1;99;x;;-7;4", {1005, 0, 0, 0, 1008}, {}},  // outside the table, not a number: separators
      {"-2", {}, {-2, -3}},                           // a group mark as the last item writes nothing
  };
  for (const auto& c : cases) {
    const std::vector<int> layout = ParseLayoutText(c.text);
    EXPECT_EQ(CSlideToolbarConfig::MakeButtons(layout), c.buttons) << c.text;
    EXPECT_EQ(CSlideToolbarConfig::MakeDropDowns(layout), c.dropDowns) << c.text;
  }
  CSlideToolbarConfig config;
  config.LoadFrom("0;-1;-2;2;3;-3", "", 1024);
  EXPECT_EQ(config.GroupOf(1006), (std::vector<UINT>{1006, 1017}));
  EXPECT_TRUE(config.GroupOf(1004).empty());
  EXPECT_FALSE(config.IsDropDown(1004));
}

TEST(SlideToolbarConfig, DefaultLayoutAndDesktopWidth) {
  CSlideToolbarConfig config;
  config.LoadFrom("", "", 1280);
  const std::vector<UINT> defaults = {1004, 1006, 0, 1008, 1009, 1011, 1043, 0, 1027, 1044, 1061, 0, 1018, 1022, 1012, 0, 1013};
  EXPECT_TRUE(config.m_long);
  EXPECT_EQ(config.m_buttons, defaults);
  EXPECT_EQ(config.GroupOf(1027), (std::vector<UINT>{1027, 1007, 1023, 1019}));
  EXPECT_EQ(config.GroupOf(1043), (std::vector<UINT>{1043, 1042}));

  // A desktop exactly 800 wide gets the short layout, from the settings.
  CSettingsStore store;
  store.WriteString("ShortToolbar", "Slideshow", "0;-1;-2;2;3;-3", nullptr, TRUE);
  config.Load(800);
  EXPECT_FALSE(config.m_long);
  EXPECT_EQ(config.m_buttons, (std::vector<UINT>{1004, 0, 1006}));
  config.Load(801);
  EXPECT_EQ(config.m_buttons, defaults);
}

// --- The strip ------------------------------------------------------------------

// A model of `n` slides laid out in a client of `width` (thumbnails 80).
struct StripFixture {
  explicit StripFixture(int n, int width = 400) : model(host) {
    std::vector<SLIDEENTRY> slides;
    for (int i = 0; i < n; ++i) slides.push_back(Picture("/p/" + std::to_string(i) + ".jpg"));
    if (n) model.InsertSlides(slides, 0);
    Relayout(width);
  }
  void Relayout(int width) {
    strip.Layout(width, 80, model.GetSlideCount());
    std::vector<SLIDEENTRY>& slides = const_cast<std::vector<SLIDEENTRY>&>(model.Slides());
    strip.LayoutCells(slides, 30, 80, 80);
  }
  std::string Selected() {
    std::string s;
    for (const SLIDEENTRY& slide : model.Slides()) s += slide.bSelected ? '#' : '.';
    return s;
  }
  FakeHost host;
  COrderPaneModel model;
  CSlideStrip strip;
};

TEST(SlideStrip, VisibleRangeFollowsTheWidth) {
  EXPECT_EQ(CSlideStrip::Capacity(400, 80), 4);
  StripFixture f(10, 400);
  EXPECT_EQ(f.strip.First(), 0);
  EXPECT_EQ(f.strip.End(), 4);
  EXPECT_EQ(f.model.Slides()[1].rcItem.left, 5 + 98);
  EXPECT_EQ(f.model.Slides()[1].rcItem.bottom, 30 + 5 + 92);
  int insertion = 0;
  f.strip.Scroll(scroll::kThumbPosition, 8, 10, false, insertion);  // as far right as it goes
  EXPECT_EQ(f.strip.End(), 10);
  EXPECT_EQ(f.strip.First(), 6);
  f.Relayout(300);  // narrower: the first stays
  EXPECT_EQ(f.strip.First(), 6);
  EXPECT_EQ(f.strip.End(), 9);
  f.Relayout(2000);  // everything fits: back to the start
  EXPECT_EQ(f.strip.First(), 0);
  EXPECT_EQ(f.strip.End(), 10);
  f.strip.Scroll(scroll::kThumbPosition, 8, 10, false, insertion);
  f.model.SelectAll();
  f.model.DeleteSelected();
  f.Relayout(300);  // no slides left
  EXPECT_EQ(f.strip.First(), 0);
  EXPECT_EQ(f.strip.End(), 0);
}

TEST(SlideStrip, DropZones) {
  StripFixture f(10, 400);
  const StripRect strip{0, 30, 400, 150};
  int insertion = -5;
  // At the start: no left zone; the gaps run between the cells' centres.
  const struct {
    int x, y, zone, insertion;
  } atStart[] = {
      {2, 60, kZoneGap, 0},         {44, 60, kZoneGap, 0},    {45, 60, kZoneGap, 1},
      {200, 60, kZoneGap, 2},       {339, 60, kZoneScrollRight, 4},  // from the last visible cell's centre
      {399, 60, kZoneScrollRight, 4}, {200, 200, kZoneGap, 0},        // below the strip: no gap holds it
  };
  for (const auto& c : atStart) {
    EXPECT_EQ(f.strip.HitTestDrop(f.model.Slides(), strip, c.x, c.y, insertion), c.zone) << c.x;
    EXPECT_EQ(insertion, c.insertion) << c.x;
  }
  f.strip.Scroll(scroll::kLineRight, 0, 10, false, insertion);
  f.Relayout(400);
  EXPECT_EQ(f.strip.First(), 1);
  EXPECT_EQ(f.strip.HitTestDrop(f.model.Slides(), strip, 10, 60, insertion), kZoneScrollLeft);
  EXPECT_EQ(insertion, 0);
  EXPECT_EQ(f.strip.HitTestDrop(f.model.Slides(), strip, 41, 60, insertion), kZoneGap);
  EXPECT_EQ(insertion, 1);
  // All visible: no scroll zones, and the last gap reaches the right edge.
  StripFixture few(2, 400);
  EXPECT_EQ(few.strip.HitTestDrop(few.model.Slides(), strip, 390, 60, insertion), kZoneGap);
  EXPECT_EQ(insertion, 2);
  StripFixture none(0, 400);
  EXPECT_EQ(none.strip.HitTestDrop(none.model.Slides(), strip, 100, 60, insertion), kZoneGap);
  EXPECT_EQ(insertion, 0);
}

TEST(SlideStrip, ClicksSelect) {
  const struct {
    const char* name;
    int focusBefore;
    int hit;
    bool ctrl, shift;
    const char* before;
    const char* after;
    int focusAfter;
  } cases[] = {
      {"plain", 1, 3, false, false, "##....", "...#..", 3},
      {"empty space clears", 1, -1, false, false, "##....", "......", 1},
      {"ctrl toggles on", 1, 3, true, false, "##....", "##.#..", 3},
      {"ctrl toggles off", 1, 0, true, false, "##....", ".#....", 0},
      {"shift from the focus", 1, 4, false, true, "#.....", ".####.", 1},
      {"shift backwards", 4, 2, false, true, "......", "..###.", 4},
      {"shift without focus", -1, 2, false, true, "#.....", "..#...", 2},
      {"ctrl and shift leave the hit slide", 1, 4, true, true, "##....", "....#.", 4},
  };
  for (const auto& c : cases) {
    StripFixture f(6);
    for (int i = 0; i < 6; ++i) f.model.Slide(i).bSelected = c.before[i] == '#';
    f.model.SetFocus(c.focusBefore, -1);
    f.strip.Press(f.model, c.hit, c.ctrl, c.shift);
    EXPECT_EQ(f.Selected(), c.after) << c.name;
    EXPECT_EQ(f.model.FocusedIndex(), c.focusAfter) << c.name;
    EXPECT_EQ(f.model.AnchorIndex(), c.hit) << c.name;
  }
  StripFixture f(4);
  f.model.Slide(0).bSelected = f.model.Slide(1).bSelected = 1;
  f.strip.RightPress(f.model, 1);  // a selected slide keeps the selection
  EXPECT_EQ(f.Selected(), "##..");
  f.strip.RightPress(f.model, 3);
  EXPECT_EQ(f.Selected(), "...#");
  EXPECT_EQ(f.model.FocusedIndex(), 3);
  // The point under a cell finds its slide; the gap between cells none.
  EXPECT_EQ(f.strip.SlideAt(f.model.Slides(), 5 + 98 + 10, 60), 1);
  EXPECT_EQ(f.strip.SlideAt(f.model.Slides(), 90, 60), -1);
}

TEST(SlideStrip, KeysSelectAndScroll) {
  const struct {
    const char* name;
    int count, focus;
    UINT key;
    bool shift;
    const char* after;  // selection after ("" for no slides)
    int focusAfter, request;
  } cases[] = {
      {"right", 6, 1, keys::kRight, false, "..#...", 2, scroll::kLineRight},
      {"shift right adds", 6, 1, keys::kRight, true, ".##...", 2, scroll::kLineRight},
      {"right on the last", 6, 5, keys::kRight, false, ".....#", 5, scroll::kNone},
      {"left on the first", 6, 0, keys::kLeft, false, "#.....", 0, scroll::kNone},
      {"left without focus", 6, -1, keys::kLeft, false, "......", -1, scroll::kNone},
      {"left", 6, 3, keys::kLeft, false, "..#...", 2, scroll::kLineLeft},
      {"end", 6, 1, keys::kEnd, false, ".....#", 5, scroll::kThumbPosition},
      {"shift end", 6, 2, keys::kEnd, true, "..####", 5, scroll::kThumbPosition},
      {"shift end without focus", 6, -1, keys::kEnd, true, "######", 5, scroll::kThumbPosition},
      {"home", 6, 3, keys::kHome, false, "#.....", 0, scroll::kThumbPosition},
      {"shift home", 6, 3, keys::kHome, true, "####..", 0, scroll::kThumbPosition},
      {"home on an empty strip", 0, -1, keys::kHome, false, "", -1, scroll::kNone},
      {"end on an empty strip", 0, -1, keys::kEnd, true, "", -1, scroll::kNone},
      {"right on an empty strip", 0, -1, keys::kRight, false, "", -1, scroll::kNone},
  };
  for (const auto& c : cases) {
    StripFixture f(c.count);
    if (c.focus >= 0) f.model.Slide(c.focus).bSelected = 1;
    f.model.SetFocus(c.focus, -1);
    const CSlideStrip::KeyResult r = f.strip.Key(f.model, c.key, c.shift);
    EXPECT_TRUE(r.handled) << c.name;
    EXPECT_EQ(f.Selected(), c.after) << c.name;
    EXPECT_EQ(f.model.FocusedIndex(), c.focusAfter) << c.name;
    EXPECT_EQ(r.request, c.request) << c.name;
  }
  // Keyboard selection is a selection like any: Delete then finds it.
  StripFixture f(6);
  f.model.SetFocus(0, -1);
  EXPECT_FALSE(f.strip.Key(f.model, keys::kDelete, false).deleteSelected);
  f.strip.Key(f.model, keys::kHome, false);
  f.strip.Key(f.model, keys::kRight, true);
  EXPECT_EQ(f.model.GetSelectedCount(), 2);
  EXPECT_TRUE(f.strip.Key(f.model, keys::kDelete, false).deleteSelected);
  // End scrolls the last slide into view; Right follows the focus.
  CSlideStrip::KeyResult end = f.strip.Key(f.model, keys::kEnd, false);
  ASSERT_TRUE(f.strip.NeedsScroll(end, f.model.FocusedIndex()));
  int insertion = 0;
  f.strip.Scroll(end.request, end.position, 6, false, insertion);
  EXPECT_EQ(f.strip.End(), 6);
  EXPECT_EQ(f.strip.First(), 2);
  CSlideStrip::KeyResult home = f.strip.Key(f.model, keys::kHome, false);
  f.strip.Scroll(home.request, home.position, 6, false, insertion);
  EXPECT_EQ(f.strip.First(), 0);
  EXPECT_FALSE(f.strip.NeedsScroll(f.strip.Key(f.model, keys::kRight, false), f.model.FocusedIndex()));
}

TEST(SlideStrip, ScrollSteps) {
  StripFixture f(10, 400);  // four fit, page 4
  int insertion = kNoInsertion;
  EXPECT_FALSE(f.strip.Scroll(scroll::kLineLeft, 0, 10, true, insertion));
  EXPECT_TRUE(f.strip.Scroll(scroll::kLineRight, 0, 10, true, insertion));
  EXPECT_EQ(f.strip.First(), 1);
  EXPECT_EQ(insertion, 4);  // while armed the insertion point follows the new end
  EXPECT_TRUE(f.strip.Scroll(scroll::kPageRight, 0, 10, false, insertion));
  EXPECT_EQ(f.strip.First(), 5);
  EXPECT_TRUE(f.strip.Scroll(scroll::kPageRight, 0, 10, false, insertion));  // only one more
  EXPECT_EQ(f.strip.First(), 6);
  EXPECT_EQ(f.strip.End(), 10);
  EXPECT_FALSE(f.strip.Scroll(scroll::kLineRight, 0, 10, false, insertion));
  EXPECT_FALSE(f.strip.Scroll(scroll::kThumbTrack, 0, 10, false, insertion));
  EXPECT_TRUE(f.strip.Scroll(scroll::kLineLeft, 0, 10, true, insertion));
  EXPECT_EQ(insertion, 4);  // the new first less one
  EXPECT_TRUE(f.strip.Scroll(scroll::kPageLeft, 0, 10, false, insertion));
  EXPECT_EQ(f.strip.First(), 1);
  EXPECT_TRUE(f.strip.Scroll(scroll::kThumbPosition, 0, 10, false, insertion));
  EXPECT_EQ(f.strip.First(), 0);
  EXPECT_EQ(f.strip.End(), 4);
  f.strip.EnsureVisible(7, 10);
  EXPECT_EQ(f.strip.End(), 8);
  f.strip.EnsureVisible(2, 10);
  EXPECT_EQ(f.strip.First(), 2);
}

// --- The music strip --------------------------------------------------------------

// A strip of sections 1..3 and 5..6 over cells 98 wide from x 5, y 100..116.
struct MusicFixture {
  MusicFixture() {
    music.SetCellLayout(80, 18);
    music.SetVisibleRange(0, 7);
    music.SetRect(StripRect{5, 100, 800, 116});
    music.AddSection(1, 3, {"/m/a.mp3"}, 1, false);
    music.AddSection(5, 6, {"/m/b.mp3"}, 1, false);
  }
  int X(int cell, int dx = 40) const { return 5 + cell * 98 + dx; }
  std::vector<std::pair<int, int>> Ranges() const {
    std::vector<std::pair<int, int>> r;
    for (const MUSICSECTION& s : music.Sections()) r.emplace_back(s.first, s.last);
    return r;
  }
  CMusicSectionStrip music;
};

TEST(MusicStrip, HitTest) {
  MusicFixture f;
  StripRect cell;
  EXPECT_EQ(f.music.HitTest(f.X(0), 108, &cell, kHitAnyCell), 0);
  EXPECT_EQ(cell.left, 5);
  EXPECT_EQ(cell.right, 5 + 97);
  EXPECT_EQ(f.music.HitTest(f.X(0), 108, nullptr, kHitSectionCell), -1);
  EXPECT_EQ(f.music.HitTest(f.X(2), 108, nullptr, kHitSectionCell), 2);
  EXPECT_EQ(f.music.HitTest(f.X(1, 97), 108, nullptr, kHitAnyCell), -1);  // the pixel between cells
  EXPECT_EQ(f.music.HitTest(f.X(8), 108, nullptr, kHitAnyCell), -1);      // past the last visible
  EXPECT_EQ(f.music.HitTest(f.X(2), 99, nullptr, kHitAnyCell), -1);       // above the strip
  f.music.SetVisibleRange(2, 7);
  EXPECT_EQ(f.music.HitTest(f.X(0), 108, nullptr, kHitSectionCell), 2);
  f.music.SetVisibleRange(0, -1);
  EXPECT_EQ(f.music.HitTest(f.X(0), 108, nullptr, kHitAnyCell), -1);
}

TEST(MusicStrip, EdgeDragsAndSectionMoves) {
  {  // A press that moves 3 pixels or less changes nothing.
    MusicFixture f;
    EXPECT_TRUE(f.music.OnLButtonDown(f.X(1, 4), 104));  // on the note
    EXPECT_EQ(f.music.Sections()[0].current, 1);
    EXPECT_FALSE(f.music.OnMouseMove(f.X(1, 7), 106, true));
    EXPECT_TRUE(f.music.OnLButtonUp(f.X(1, 7), 106));
    EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 3}, {5, 6}}));
  }
  {  // Dragging the right edge into the next section cuts that one.
    MusicFixture f;
    f.music.GetSection(1)->flags = {0, 1};
    f.music.OnLButtonDown(f.X(2), 110);
    f.music.OnMouseMove(f.X(4), 110, true);
    EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 4}, {5, 6}}));
    f.music.OnMouseMove(f.X(5), 110, true);
    EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 5}, {6, 6}}));
    EXPECT_EQ(f.music.Sections()[0].flags, (std::vector<unsigned>{1, 1, 1, 1, 1}));
    EXPECT_EQ(f.music.Sections()[1].flags, (std::vector<unsigned>{1}));
    // Over the whole next section: it keeps its last slide.
    f.music.OnMouseMove(f.X(7), 110, true);
    EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 5}, {6, 6}}));
    f.music.OnLButtonUp(f.X(7), 110);
  }
  {  // Dragging the left edge of the second section into the first.
    MusicFixture f;
    f.music.OnLButtonDown(f.X(6), 110);
    f.music.OnMouseMove(f.X(2), 110, true);
    EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 6}}));
    f.music.OnMouseMove(f.X(0), 110, true);  // the first keeps its first slide
    EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 6}}));
    f.music.OnMouseMove(f.X(0), 110, false);  // the button went up elsewhere
    EXPECT_FALSE(f.music.OnMouseMove(f.X(3), 110, true));
  }
  {  // Moving the second section by its note to slide 2.
    MusicFixture f;
    f.music.OnLButtonDown(f.X(5, 3), 103);
    f.music.OnMouseMove(f.X(2), 108, true);
    EXPECT_TRUE(f.music.IsMovingSection());
    f.music.OnLButtonUp(f.X(2), 108);
    EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 7}}));
    EXPECT_EQ(f.music.Sections()[1].music, (std::vector<std::string>{"/m/b.mp3"}));
    EXPECT_EQ(f.music.Sections()[1].current, 1);
    EXPECT_EQ(f.music.Sections()[0].current, 0);
  }
}

TEST(MusicStrip, MenuCommands) {
  MusicFixture f;
  EXPECT_FALSE(f.music.OnRButtonUp(f.X(4), 108));  // between sections: no menu
  ASSERT_TRUE(f.music.OnRButtonUp(f.X(2), 108));
  EXPECT_EQ(f.music.MenuSection(), 0);
  EXPECT_EQ(f.music.MenuSlide(), 2);
  EXPECT_TRUE(f.music.ExecuteMenuCommand(kCmdMusicFlag));
  EXPECT_EQ(f.music.GetMusicFlag(2), 0);
  ASSERT_TRUE(f.music.OnRButtonUp(f.X(6), 108));
  EXPECT_TRUE(f.music.ExecuteMenuCommand(kCmdRemoveMusic));  // the one before takes its slides
  EXPECT_EQ(f.Ranges(), (std::vector<std::pair<int, int>>{{1, 6}}));
  EXPECT_FALSE(f.music.IsMenuCommandEnabled(kCmdRemoveMusic));
  EXPECT_TRUE(f.music.IsMenuCommandEnabled(kCmdRemoveAllMusic));
  f.music.ExecuteMenuCommand(kCmdRemoveAllMusic);
  EXPECT_FALSE(f.music.IsMenuCommandEnabled(kCmdRemoveAllMusic));
  EXPECT_TRUE(f.music.IsMenuCommandEnabled(kCmdMusicFlag));
}

// --- Dragging ---------------------------------------------------------------------

TEST(DropPayload, UsableFiles) {
  FakeHost host;
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string picture = Touch(dir / "a.jpg");
  vmbtest::WriteFile(dir / "to-picture.lnk", picture);
  CDropPayload payload;
  EXPECT_EQ(payload.ReadFiles(host, {(dir / "song.mid").string(), (dir / "raw.cr2").string(),
                                     (dir / "notes.txt").string()}),
            kDropNothing);
  EXPECT_TRUE(payload.IsRead());
  EXPECT_EQ(payload.ReadFiles(host, {(dir / "to-picture.lnk").string(), (dir / "b.mp4").string(),
                                     (dir / "c.kes").string(), (dir / "d.wav").string()}),
            kDropFiles);
  EXPECT_EQ(payload.Paths(), (std::vector<std::string>{picture, (dir / "b.mp4").string(),
                                                       (dir / "c.kes").string(), (dir / "d.wav").string()}));
  EXPECT_EQ(payload.GetDropKind(true), 1);
  EXPECT_EQ(payload.ReadSlides(), kDropSlides);
  EXPECT_TRUE(payload.Paths().empty());
  payload.Clear();
  EXPECT_FALSE(payload.IsRead());
}

// --- Previews -----------------------------------------------------------------------

TEST(SlidePreview, Sizes) {
  const struct {
    int bw, bh, fw, fh, w, h;
  } fits[] = {{100, 100, 1000, 1, 100, 3}, {100, 100, 50, 40, 50, 40}, {66, 66, 160, 120, 66, 49},
              {66, 66, 120, 160, 49, 66}};
  for (const auto& c : fits) {
    int w = 0, h = 0;
    EXPECT_EQ(FitSizeInto(c.bw, c.bh, c.fw, c.fh, w, h), 1);
    EXPECT_EQ(w, c.w) << c.fw << "x" << c.fh;
    EXPECT_EQ(h, c.h) << c.fw << "x" << c.fh;
  }
  const struct {
    int tw, th, pw, ph, bw, bh;
    bool large;
  } thumbs[] = {
      {120, 160, 3000, 4000, 300, 300, true},   // portrait: used at any box
      {160, 120, 4000, 3000, 150, 100, true},   // landscape reaching the box
      {160, 120, 4000, 3000, 200, 200, false},  // landscape smaller than the box
      {160, 120, 3000, 4000, 100, 100, false},  // a landscape thumbnail of a portrait picture
      {100, 100, 500, 500, 300, 300, true},
  };
  for (const auto& c : thumbs)
    EXPECT_EQ(IsThumbnailLargeEnough(c.tw, c.th, c.pw, c.ph, c.bw, c.bh), c.large) << c.tw << "x" << c.th;
}

TEST(SlidePreview, QuarterTurns) {
  // A 3 x 2 picture: red, green, blue over white, black, grey.
  platform::ui::DibPixels pixels;
  pixels.width = 3;
  pixels.height = 2;
  pixels.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255};
  std::vector<uint8_t> dib;
  ASSERT_TRUE(platform::ui::EncodePackedDib(pixels, {}, dib));
  auto decode = [](const std::vector<uint8_t>& d) {
    platform::ui::DibPixels out;
    EXPECT_TRUE(platform::ui::DecodePackedDib(d, out));
    return out;
  };
  auto at = [](const platform::ui::DibPixels& p, int x, int y) {
    const size_t i = size_t(y * p.width + x) * 4;
    return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
  };
  std::vector<uint8_t> turned;
  ASSERT_EQ(RotateDibQuarter(dib, turned, 2), 1);  // clockwise: the bottom row comes to the left
  platform::ui::DibPixels cw = decode(turned);
  ASSERT_EQ(cw.width, 2);
  ASSERT_EQ(cw.height, 3);
  EXPECT_EQ(at(cw, 0, 0), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(at(cw, 1, 0), (std::array<int, 3>{255, 0, 0}));
  ASSERT_EQ(RotateDibQuarter(dib, turned, 1), 1);  // anticlockwise: the right column comes to the top
  platform::ui::DibPixels ccw = decode(turned);
  EXPECT_EQ(at(ccw, 0, 0), (std::array<int, 3>{0, 0, 255}));
  ASSERT_EQ(RotateDibQuarter(dib, turned, 3), 1);
  EXPECT_EQ(at(decode(turned), 0, 0), (std::array<int, 3>{128, 128, 128}));
  EXPECT_EQ(RotateDibQuarter(dib, turned, 0), 0);
  EXPECT_EQ(RotateDibQuarter({}, turned, 1), 0);
  EXPECT_EQ(GetDibPixelBits(dib), std::optional<size_t>(40));

  // A slide's preview turns; a blank slide's has nothing to turn.
  SLIDEENTRY slide = Picture("/p/a.jpg");
  slide.preview = dib;
  EXPECT_EQ(slide.RotatePreview(2), 1);
  EXPECT_EQ(decode(slide.preview).width, 2);
  SLIDEENTRY blank;
  blank.bBlank = 1;
  EXPECT_EQ(blank.RotatePreview(2), 1);
  EXPECT_EQ(blank.UpdatePreview(66, 66), 1);
  EXPECT_TRUE(blank.preview.empty());
}

TEST(SlidePreview, MadeFromAPictureForTheBox) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // A 4:3 BMP file of 200 x 150.
  platform::ui::DibPixels pixels;
  pixels.width = 200;
  pixels.height = 150;
  pixels.rgba.assign(size_t(200 * 150 * 4), 200);
  std::vector<uint8_t> dib, file;
  ASSERT_TRUE(platform::ui::EncodePackedDib(pixels, {}, dib));
  ASSERT_TRUE(platform::ui::FileFromPackedDib(dib, file));
  vmbtest::WriteFile(dir / "p.bmp", std::string(file.begin(), file.end()));
  SLIDEENTRY slide = Picture((dir / "p.bmp").string());
  slide.nRotation = 2;
  ASSERT_EQ(slide.UpdatePreview(66, 66), 1);
  platform::ui::DibInfo info;
  ASSERT_TRUE(platform::ui::ParseDibHeader(slide.preview, info));
  EXPECT_EQ(info.width, 49);  // 66 x 49, turned
  EXPECT_EQ(info.height, 66);
  EXPECT_EQ(slide.nPreviewWidth, 66);
  SLIDEENTRY missing = Picture((dir / "gone.jpg").string());
  EXPECT_EQ(missing.UpdatePreview(66, 66), 0);
}

TEST(SlidePreview, VideoFirstFrameAndSoundOnlyFiles) {
  const fs::path dir = vmbtest::MakeScratchDir();
  // A wide video: its first frame fitted into the box.
  k32videotest::MakeVideo(dir / "clip.avi", 160, 90, 3, 10);
  SLIDEENTRY video = Picture((dir / "clip.avi").string());
  video.nKind = kSlideVideo;
  ASSERT_EQ(video.UpdatePreview(66, 66), 1);
  platform::ui::DibInfo info;
  ASSERT_TRUE(platform::ui::ParseDibHeader(video.preview, info));
  EXPECT_EQ(info.width, 66);
  EXPECT_EQ(info.height, 37);
  const k32videotest::Rgb first = k32videotest::FrameColour(0);
  const uint8_t* centre = platform::ui::DibRow(std::span<const uint8_t>(video.preview), info, info.height / 2).data() + size_t(info.width / 2) * 3;
  EXPECT_NEAR(centre[2], first.r, 24);
  EXPECT_NEAR(centre[0], first.b, 24);

  // A "video" with sound only becomes a sound slide and has no preview.
  k32videotest::MakeWave(dir / "talk.avi", 8000, 1, 1);
  SLIDEENTRY sound = Picture((dir / "talk.avi").string());
  sound.nKind = kSlideVideo;
  EXPECT_EQ(sound.UpdatePreview(66, 66), 0);
  EXPECT_EQ(sound.nKind, kSlideAudio);
  EXPECT_TRUE(sound.preview.empty());
}

TEST(SlidePreview, EmbeddedThumbnailWhenItIsLargeEnough) {
  // The picture is a gradient; its embedded thumbnail shows four quadrants,
  // so the preview tells which of the two it was made from.
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::ExifParts parts;
  parts.pixelWidth = 400;
  parts.pixelHeight = 300;
  parts.thumbnail = vmbtest::EncodeJpeg(vmbtest::MakeQuadrants(160, 120));
  vmbtest::WriteFile(dir / "shot.jpg",
                     vmbtest::WithExif(vmbtest::EncodeJpeg(vmbtest::MakeGradient(400, 300, 3, 5)), parts));
  auto fromThumbnail = [&](int box, bool useExif) {
    SLIDEENTRY slide = Picture((dir / "shot.jpg").string());
    EXPECT_EQ(slide.UpdatePreview(box, box, useExif), 1);
    platform::ui::DibInfo info;
    EXPECT_TRUE(platform::ui::ParseDibHeader(slide.preview, info));
    const uint8_t* bgr = platform::ui::DibRow(std::span<const uint8_t>(slide.preview), info, 2).data() + 6;
    const uint8_t rgb[3] = {bgr[2], bgr[1], bgr[0]};
    return vmbtest::Quadrant(rgb) == 0;  // red: the thumbnail's top left
  };
  EXPECT_TRUE(fromThumbnail(66, true));
  EXPECT_FALSE(fromThumbnail(66, false));   // the preference says decode
  EXPECT_FALSE(fromThumbnail(200, true));   // the thumbnail reaches neither side of the box
}

}  // namespace
