/*
 * Checks the stored background setting, the recolouring of textures, the texture chooser and the
 * reading of texture files. Most chooser tests use Textures, whose fake reader encodes the texture
 * number in the picture width, so a width tells which texture a tile or result came from. The last
 * tests write real picture files and read them with ReadPictureDib.
 */
#include "viewer/BackgroundPicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/ui/Dib.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using appcore::CBackgroundSetting;
using viewer::CBackgroundChoice;
using viewer::Dib;

namespace {

Dib SolidDib(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  platform::ui::DibPixels pixels;
  pixels.width = width;
  pixels.height = height;
  for (int i = 0; i < width * height; ++i) pixels.rgba.insert(pixels.rgba.end(), {r, g, b, 255});
  Dib dib;
  platform::ui::EncodePackedDib(pixels, {}, dib);
  return dib;
}

// A folder of `count` texture files; the fake reader gives texture i a
// width of i + 1 so that tests can tell them apart.
struct Textures {
  std::string folder;
  viewer::ReadDibFn read = [](const std::string& path, Dib* dib) {
    // For t05.bmp the stem is t05, the number 5 and the width 6. The file's content is never
    // looked at.
    const int n = std::stoi(fs::path(path).stem().string().substr(1));
    *dib = SolidDib(n + 1, 1, 200, 40, 40);
    return true;
  };
  // Two-digit numbers make the order by name the same as the order by number, with t02 before t10.
  // The text file must not turn up among the textures, or the row counts below would change.
  explicit Textures(int count) {
    folder = vmbtest::MakeScratchDir("textures").string();
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "t%02d.bmp", i);
      std::ofstream(fs::path(folder) / name) << "x";
    }
    std::ofstream(fs::path(folder) / "notes.txt") << "not a texture";
  }
  std::string Path(int i) const {
    char name[16];
    std::snprintf(name, sizeof name, "t%02d.bmp", i);
    return (fs::path(folder) / name).string();
  }
};

// A null pointer or an unreadable header gives 0, which no fake texture has as its width.
int Width(const Dib* dib) {
  platform::ui::DibInfo info;
  return dib && platform::ui::ParseDibHeader(*dib, info) ? info.width : 0;
}

}  // namespace

TEST(BackgroundSetting, StoredFormRoundTripsAndOtherSizesAreRefused) {
  CBackgroundSetting s;
  s.m_mode = viewer::kBackRecoloured;
  s.m_colour = 0x123456;
  s.m_picture = "/usr/share/textures/marble.bmp";
  s.m_folder = "/home/me/own.jpg";
  // A null target asks for the size alone, without writing anything.
  ASSERT_EQ(s.Save(nullptr), viewer::kBackgroundStoredSize);
  std::vector<uint8_t> stored(528);
  s.Save(stored.data());
  // The layout is fixed: mode at 0, colour at 4, then two path fields of 260 bytes each, at 8 and
  // 268, which makes 528 in all.
  EXPECT_EQ(stored[0], 2);
  // The colour's low byte comes first, so 0x123456 begins with 0x56.
  EXPECT_EQ(stored[4], 0x56);
  EXPECT_EQ(stored[8], '/');
  EXPECT_EQ(stored[268], '/');

  CBackgroundSetting back;
  // One byte short must be refused as a whole, leaving the default mode and colour untouched.
  stored.pop_back();
  EXPECT_FALSE(back.Load(stored));  // 527 bytes: the defaults stay
  EXPECT_EQ(back.m_mode, 0);
  EXPECT_EQ(back.m_colour, 0x999999u);
  stored.push_back(0);
  ASSERT_TRUE(back.Load(stored));
  EXPECT_TRUE(viewer::IsEqualBackground(s, back));
  EXPECT_EQ(back.m_folder, s.m_folder);
}

TEST(BackgroundSetting, EqualityLooksOnlyAtWhatTheModeShows) {
  struct Case {
    int mode;
    COLORREF colourB;
    const char* pictureB;
    // Mode 0 looks at the colour. Mode 1 ignores the colour and compares the picture path with
    // regard to case. In mode 2 a different colour is enough to differ, and in the unknown mode 7
    // neither value matters.
    bool equal;
  } cases[] = {
      {0, 0x111111, "a.bmp", true},  {0, 0x222222, "a.bmp", false}, {1, 0x222222, "a.bmp", true},
      {1, 0x111111, "A.bmp", false}, {2, 0x222222, "a.bmp", false}, {2, 0x111111, "a.bmp", true},
      {7, 0x222222, "b.bmp", true},
  };
  for (const Case& c : cases) {
    CBackgroundSetting a, b;
    a.m_mode = b.m_mode = c.mode;
    a.m_colour = 0x111111;
    a.m_picture = "a.bmp";
    b.m_colour = c.colourB;
    b.m_picture = c.pictureB;
    EXPECT_EQ(viewer::IsEqualBackground(a, b), c.equal) << c.mode << " " << c.pictureB;
  }
  // Everything but the mode is at its default here, so the mode alone must make the two differ.
  CBackgroundSetting a, b;
  b.m_mode = 1;
  EXPECT_FALSE(viewer::IsEqualBackground(a, b));
}

TEST(BackgroundPicture, RecolouringAUniformHueTakesTheColoursHueAndKeepsSaturationAndLightness) {
  Dib dib = SolidDib(5, 3, 200, 40, 40);  // red, hue 0
  Dib darker = SolidDib(1, 1, 100, 20, 20);
  ASSERT_TRUE(viewer::RecolourDib(dib, 0x00C800));  // green, hue 120
  platform::ui::DibInfo info;
  ASSERT_TRUE(platform::ui::ParseDibHeader(dib, info));
  const viewer::Hsl before = viewer::RgbToHsl(200, 40, 40);
  // Five pixels of three bytes make 15, and DIB rows are padded to a multiple of 4. Reading every
  // row therefore also shows that the padding byte is not taken for a pixel.
  for (int y = 0; y < 3; ++y) {
    const auto row = platform::ui::DibRow(std::span<const uint8_t>(dib), info, y);
    for (int x = 0; x < 5; ++x) {
      // DIB pixels lie in the order blue, green, red, so red is at offset 2. The tolerances absorb
      // the rounding to whole bytes and back.
      const viewer::Hsl after = viewer::RgbToHsl(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
      EXPECT_NEAR(after.hue, 120, 1);
      EXPECT_NEAR(after.saturation, before.saturation, 2);
      EXPECT_NEAR(after.lightness, before.lightness, 2);
    }
  }
  // Three bytes cannot hold a DIB header, so recolouring must report failure.
  Dib notADib{1, 2, 3};
  EXPECT_FALSE(viewer::RecolourDib(notADib, 0));
  EXPECT_TRUE(viewer::RecolourDib(darker, 0xFF0000));
}

TEST(BackgroundChoice, TileRowsScrollAndOpenAtTheStoredTexture) {
  {
    Textures t(14);
    CBackgroundSetting s;
    s.m_mode = viewer::kBackPicture;
    CBackgroundChoice c;
    c.Start(s, t.folder, t.read);
    // Four tiles make a row, so 14 textures fill three rows and put two in a fourth. Three rows
    // show at a time, which leaves exactly one step to scroll.
    EXPECT_EQ(c.Rows(), 4);
    EXPECT_EQ(c.Selected(), 0);  // nothing stored: the first texture
    EXPECT_EQ(c.PicturePath(), t.Path(0));
    EXPECT_TRUE(c.CanScrollDown());
    c.ScrollDown();
    EXPECT_FALSE(c.CanScrollDown());
    EXPECT_TRUE(c.CanScrollUp());
    EXPECT_EQ(Width(c.TileTexture(0)), 5);  // texture 5 first
    // After one step the first tile is texture 4, so tile 9 is texture 13, the last one, with
    // width 14. Tiles 10 and 11 are empty.
    EXPECT_EQ(Width(c.TileTexture(9)), 14);
    EXPECT_EQ(c.TileTexture(10), nullptr);
    // Tile controls are numbered from 521 on; those without a texture are disabled and refuse a
    // click.
    EXPECT_FALSE(c.IsEnabled(521 + 10));
    EXPECT_FALSE(c.ClickTile(521 + 11));
    EXPECT_TRUE(c.ClickTile(521 + 9));
    EXPECT_EQ(c.PicturePath(), t.Path(13));
    EXPECT_EQ(Width(&c.Result()), 14);

    s.m_picture = t.Path(12);
    c.Start(s, t.folder, t.read);
    // Texture 12 lies in row 3, but with 4 rows the first visible row can be at most 1. It
    // therefore shows as tile 12 - 4 = 8.
    EXPECT_EQ(c.FirstRow(), 1);  // at most rows - 3
    EXPECT_EQ(c.SelectedControl(), 521 + 8);
  }
  Textures t(24);
  CBackgroundSetting s;
  s.m_mode = viewer::kBackRecoloured;
  s.m_picture = t.Path(12);
  CBackgroundChoice c;
  c.Start(s, t.folder, t.read);
  // With 24 textures there are 6 rows, so row 3 can be the first visible one and texture 12 lands
  // on the first tile.
  EXPECT_EQ(c.FirstRow(), 3);
  EXPECT_TRUE(c.CanScrollUp());
  EXPECT_FALSE(c.CanScrollDown());  // rows 4 to 6 are the last
  EXPECT_EQ(c.SelectedControl(), 521);
  EXPECT_FALSE(c.Result().empty());
}

TEST(BackgroundChoice, WithoutTexturesOrOwnPictureOnlyTheColourCanBeChosen) {
  CBackgroundSetting s;
  CBackgroundChoice c;
  c.Start(s, "/no/such/folder", viewer::ReadPictureDib);
  // The default mode is plain colour, so OK is available although there is no tile to select.
  EXPECT_EQ(c.Selected(), CBackgroundChoice::kNoTile);
  EXPECT_TRUE(c.IsEnabled(CBackgroundChoice::kOk));
  EXPECT_TRUE(c.IsEnabled(CBackgroundChoice::kColourWell));
  c.SetMode(viewer::kBackPicture);
  // Picture mode without a picture has nothing to apply, so OK must go off, and the colour has no
  // effect there.
  EXPECT_FALSE(c.IsEnabled(CBackgroundChoice::kOk));
  EXPECT_FALSE(c.IsEnabled(CBackgroundChoice::kColourWell));
  EXPECT_FALSE(c.IsEnabled(CBackgroundChoice::kOwnTileControl));
  EXPECT_FALSE(c.ClickTile(521));

  // A picture of the user's own, read from a real file.
  const fs::path own = vmbtest::WritePicture(vmbtest::MakeScratchDir() / "own.png", vmbtest::MakeGradient(7, 4),
                                             vmbtest::PictureFormat::Png);
  Dib dib;
  ASSERT_TRUE(viewer::ReadPictureDib(own.string(), &dib));
  // Handing over a picture of one's own selects it at once, which is what enables OK again.
  c.UseOwnPicture(own.string(), dib);
  EXPECT_TRUE(c.IsEnabled(CBackgroundChoice::kOk));
  EXPECT_EQ(Width(&c.Result()), 7);
  c.ApplyTo(s);
  EXPECT_EQ(s.m_mode, viewer::kBackPicture);
  EXPECT_EQ(s.m_picture, own.string());
  // The path of the user's own picture goes into both fields: m_picture is the choice in force,
  // and m_folder keeps the own picture.
  EXPECT_EQ(s.m_folder, own.string());
  // The texture folder does not exist, so the picture can only come from the stored path.
  const Dib made = viewer::MakeBackgroundPicture(s, "/no/such/folder");
  EXPECT_EQ(Width(&made), 7);
  s.m_mode = viewer::kBackColour;
  EXPECT_TRUE(viewer::MakeBackgroundPicture(s, "/no/such/folder").empty());
}

TEST(BackgroundPicture, RealTexturesAreReadAsTwentyFourBitPictures) {
  const fs::path folder = vmbtest::MakeScratchDir("textures");
  // Written before a.bmp and with an upper-case extension, this file shows that the list is sorted
  // by name and that the extension matches in either case.
  vmbtest::WritePicture(folder / "b.BMP", vmbtest::MakeGradient(9, 6), vmbtest::PictureFormat::Bmp);
  vmbtest::WritePicture(folder / "a.bmp", vmbtest::MakeGradient(3, 2, 4), vmbtest::PictureFormat::Bmp);
  // A file that cannot be read must be missing from both lists, so that paths and textures keep
  // matching by index.
  std::ofstream(folder / "c.bmp") << "broken";
  std::vector<Dib> textures;
  std::vector<std::string> paths;
  viewer::LoadTextures(folder.string(), viewer::ReadPictureDib, &textures, &paths);
  ASSERT_EQ(paths, (std::vector<std::string>{(folder / "a.bmp").string(), (folder / "b.BMP").string()}));
  for (const Dib& d : textures) {
    platform::ui::DibInfo info;
    ASSERT_TRUE(platform::ui::ParseDibHeader(d, info));
    EXPECT_EQ(info.bitCount, 24);
    EXPECT_EQ(info.paletteEntries, 0u);
  }
  EXPECT_EQ(Width(&textures[1]), 9);
}
