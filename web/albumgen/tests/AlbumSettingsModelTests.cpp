/*
 * Exercises the settings model without the wizard: loading and saving through a key/value store,
 * the checks on what a person enters, the export to the generator and the thumbnail grid
 * arithmetic. Each test builds its own model from the resource texts, so no settings carry over
 * between tests. An in-memory store takes the place of the real one, which lets a test plant bad
 * values before Load and make writes fail during Save. Expected values are literals, so a changed
 * default or limit in the model has to be changed here too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "AlbumTestSupport.h"
#include "albumgen/AlbumSettingsModel.h"
#include "albumgen/AlbumTextIds.h"

using namespace albumgen;

namespace {

// Numbers and texts live in separate maps, and Has answers for either. A reader gets its `missing`
// value only when the key is absent, so a stored 0 or empty text still counts as stored.
class MapStore : public AlbumSettingsStore {
 public:
  std::map<std::string, int> ints;
  std::map<std::string, std::string> strings;
  // Negative means no write fails, and 0 refuses the very next one.
  int failAfter = -1;  // writes that succeed before every further one fails
  bool Has(const std::string& k) const override { return ints.count(k) || strings.count(k); }
  int GetInt(const std::string& k, int missing) const override {
    const auto it = ints.find(k);
    return it == ints.end() ? missing : it->second;
  }
  std::string GetString(const std::string& k, const std::string& missing) const override {
    const auto it = strings.find(k);
    return it == strings.end() ? missing : it->second;
  }
  bool WriteInt(const std::string& k, int v) override {
    // The count is shared with WriteString. It stops at 0, so after the first refusal all later
    // writes are refused too, and a refused write leaves the maps untouched.
    if (failAfter == 0) return false;
    if (failAfter > 0) --failAfter;
    ints[k] = v;
    return true;
  }
  bool WriteString(const std::string& k, const std::string& v) override {
    if (failAfter == 0) return false;
    if (failAfter > 0) --failAfter;
    strings[k] = v;
    return true;
  }
};

}  // namespace

TEST(AlbumSettingsModel, FirstRunShowsDefaults) {
  AlbumSettingsModel m(false, albumtest::Resources().text);
  MapStore store;
  store.ints["P2ScreenWidth"] = 999;
  EXPECT_FALSE(m.Load(store));  // no "First Run": nothing loaded
  // A non-zero mark still means first run, so the planted 999 must not show up below.
  store.ints["First Run"] = 1;
  EXPECT_FALSE(m.Load(store));
  EXPECT_EQ(m.Int("P2ScreenWidth"), 640);
  EXPECT_EQ(m.Int("P2ScreenHeight"), 480);
  EXPECT_EQ(m.Int("P1Publish"), 0);
  int w = 0, h = 0;
  // The width and height keys hold 640 x 480, yet the default selection answers 800 x 600:
  // ScreenSize does not simply return those two keys.
  m.ScreenSize(w, h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  EXPECT_EQ(m.Text("P1IndexName"), "index.html");
  EXPECT_EQ(m.Text("P2Header"), "My Photo Album");
  EXPECT_EQ(m.Text("P2Footer"), "Made with VMB 1.0");
  EXPECT_EQ(AlbumSettingsModel(true, albumtest::Resources().text).Text("P2Header"), "My Slide Show");
}

TEST(AlbumSettingsModel, LoadCorrectsStoredValues) {
  // `present` tells a missing key from a stored 0; `stored` is ignored when it is false.
  struct Case { const char* key; bool present; int stored; int loaded; };
  // Corrections differ by key. A size selection of 7 drops to the nearest choice, 2, while a
  // thumbnail size of 59 goes to 96. A flag of 5 becomes 1 for P2UseHeader, but a 2 becomes 0 for
  // P2HeaderFontBold. A missing width loads as 200, not as the 640 of a first run.
  const Case cases[] = {
      {"P2ScreenWidth", false, 0, 200},    {"P2ScreenWidth", true, -5, 200},
      {"P2ScreenWidth", true, 1111, 1111}, {"P3ThumSizeSel", false, 0, 0},
      {"P3ThumSizeSel", true, 7, 2},       {"P3ThumDim", true, 59, 96},
      {"P3ThumDim", true, 320, 320},       {"P2UseHeader", true, 5, 1},
      {"P2HeaderFontBold", false, 0, 0},   {"P2HeaderFontBold", true, 2, 0},
      {"P3ThumColumn", true, 0, 4},        {"P5ThumDesFontSize", false, 0, 3},
      {"P5ThumDesFontSize", true, 0, 3},   {"P4ImgOption", true, 5, 0},
      {"P6HeaderColor", true, -1, 16613247}, {"P6ImgNavi", true, -2, 0},
      {"P5ImgAlign", true, 3, 1},          {"P2Second", true, -1, 3},
  };
  for (const Case& c : cases) {
    MapStore store;
    // Without this 0 Load would return false and no correction would be tested.
    store.ints["First Run"] = 0;
    if (c.present) store.ints[c.key] = c.stored;
    AlbumSettingsModel m(false, albumtest::Resources().text);
    ASSERT_TRUE(m.Load(store));
    EXPECT_EQ(m.Int(c.key), c.loaded) << c.key << " " << c.present << " " << c.stored;
  }
}

TEST(AlbumSettingsModel, SaveLoadRoundTripAndFailedWrites) {
  AlbumSettingsModel m(false, albumtest::Resources().text);
  // Two values away from their defaults, so that a Load which merely kept the defaults would fail
  // the comparison.
  m.SetInt("P3ThumColumn", 6);
  m.SetText("P1OutputFolder", "/tmp/album");
  MapStore store;
  ASSERT_TRUE(m.Save(store));
  EXPECT_EQ(store.ints["First Run"], 0);
  AlbumSettingsModel back(false, albumtest::Resources().text);
  ASSERT_TRUE(back.Load(store));
  // The key list does not tell numbers from texts, so each key is read both ways.
  for (const std::string& k : AlbumSettingsModel::Keys()) {
    EXPECT_EQ(back.Int(k), m.Int(k)) << k;
    EXPECT_EQ(back.Text(k), m.Text(k)) << k;
  }
  MapStore failing;
  // Ten writes pass and the eleventh fails, so Save is interrupted midway and has to report it.
  failing.failAfter = 10;
  EXPECT_FALSE(m.Save(failing));
}

TEST(AlbumSettingsModel, StartPageSoundAndThumbnailSizeChecks) {
  AlbumSettingsModel m(false, albumtest::Resources().text);
  struct Name { const char* in; unsigned result; const char* out; };
  for (const Name n : {Name{"", kTextEmptyIndexName, ""}, Name{"start", 0, "start.html"},
                       Name{"PAGE.HTM", 0, "PAGE.HTM"}, Name{"index.php", kTextNotAPage, "index.php"},
                       // The page is written into the output folder: a name only.
                       Name{"../../escape-index.html", kTextIndexNotPlain, "../../escape-index.html"},
                       Name{"/tmp/abs.html", kTextIndexNotPlain, "/tmp/abs.html"},
                       Name{"sub/index", kTextIndexNotPlain, "sub/index.html"},
                       Name{"..\\index.html", kTextIndexNotPlain, "..\\index.html"},
                       Name{".start.html", kTextIndexNotPlain, ".start.html"}}) {
    // The check may rewrite the setting, hence the comparison of the text afterwards: "start"
    // gains ".html", and so does "sub/index" although it is refused.
    m.SetText("P1IndexName", n.in);
    EXPECT_EQ(m.CheckIndexName(), n.result) << n.in;
    EXPECT_EQ(m.Text("P1IndexName"), n.out);
  }
  albumtest::TempFolder t;
  // Only this file exists. "tune" and "song.mp3" are missing as well but must be reported for
  // their extension, so that check comes before the search for the file.
  std::ofstream(t / "tune.MID") << "MThd";
  struct Music { std::string path; unsigned result; };
  for (const Music& c : {Music{(t / "tune.MID").string(), 0}, Music{(t / "tune").string(), kTextMusicNoExtension},
                         Music{(t / "song.mp3").string(), kTextMusicType},
                         Music{(t / "gone.wav").string(), kTextMusicMissing}}) {
    m.SetText("P2Music", c.path);
    EXPECT_EQ(m.CheckMusic(), c.result) << c.path;
  }
  int size = 0;
  EXPECT_TRUE(AlbumSettingsModel::ParseThumbSize("128", size));
  EXPECT_EQ(size, 128);
  // The fraction is cut off, not rounded.
  EXPECT_TRUE(AlbumSettingsModel::ParseThumbSize("99.7", size));
  EXPECT_EQ(size, 99);
  for (const char* bad : {"", "59", "321", "96px", "abc"})
    EXPECT_FALSE(AlbumSettingsModel::ParseThumbSize(bad, size)) << bad;
}

TEST(AlbumSettingsModel, ExportToTheGenerator) {
  AlbumSettingsModel m(false, albumtest::Resources().text);
  m.SetInt("P1UnixCompatible", 1);
  m.SetText("P1IndexName", "My Album.html");
  m.SetInt("P2HeaderFontColor", 0x0000FF);  // red in the stored order
  m.SetInt("P4ImgOption", 4);
  m.SetInt("P2ScreenSize", 2);
  const AlbumSettings s = m.Export();
  EXPECT_TRUE(s.unixNames);
  // The export swaps the red and blue bytes: 0x0000FF becomes 0xFF0000.
  EXPECT_EQ(s.header.color, 0xFF0000u);
  EXPECT_FALSE(s.imagePages);
  EXPECT_EQ(s.screenWidth, 1024);
  EXPECT_EQ(s.header.texts, std::vector<std::string>{"My Photo Album"});
  // The same swap applied to 0xFD7F7F, which is the 16613247 that the load test expects for
  // P6HeaderColor.
  EXPECT_EQ(s.headerBg.bg.color, 0x7F7FFDu);
  CAlbumGenerator gen(albumtest::Resources());
  gen.SetSettings(s);
  // Unix names lose their capitals and blanks, so the settings must be handed over before the name
  // is asked for.
  EXPECT_EQ(gen.StartPageName(), "myalbum.html");
}

TEST(AlbumSettingsModel, LayoutPageComputesTheGridOrTheSize) {
  AlbumSettingsModel m(false, albumtest::Resources().text);
  m.SetInt("P5ThumFileName", 0);
  m.SetInt("P5ThumCameraSet", 0);  // no captions
  m.SetInt("P3ThumSizeSel", 0);    // size given: 96 on 800 x 600
  // The width is divided by the bare 96, the height by 96 + 15 = 111 per row, and both results are
  // rounded down.
  m.RecomputeLayout();
  EXPECT_EQ(m.Int("P3ThumColumn"), 8);  // 800 / 96 = 8.3
  EXPECT_EQ(m.Int("P3ThumRow"), 3);     // 390 / 111 = 3.5
  m.SetInt("P3FrameStyle", 1);          // one column at the side
  m.RecomputeLayout();
  EXPECT_EQ(m.Int("P3ThumColumn"), 1);
  // Back to the first style, since the other one forces a single column.
  m.SetInt("P3FrameStyle", 0);
  m.SetInt("P3ThumSizeSel", 1);  // grid given: 5 x 3 on 800 x 600
  m.SetInt("P3ThumColumn", 5);
  m.SetInt("P3ThumRow", 3);
  m.RecomputeLayout();
  // 800 / 5 = 160 and 390 / 3 - 15 = 115; the smaller one fits in both directions.
  EXPECT_EQ(m.Int("P3ThumDim"), 115);  // min(800 / 5, 390 / 3 - 15)
  m.SetInt("P3ThumSizeSel", 2);
  m.SetInt("P3ThumDim", 200);
  // With selection 2 neither side is derived: 200 and 5 columns both stay, although 5 x 200 is
  // wider than 800.
  m.RecomputeLayout();
  EXPECT_EQ(m.Int("P3ThumDim"), 200);
  EXPECT_EQ(m.Int("P3ThumColumn"), 5);
}
