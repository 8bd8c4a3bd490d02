/*
 * Tests CColorScheme: DIB size arithmetic, the switches between plain colours and textures, the
 * tiled background, and the route by which preferences reach the scheme. Most cases use a local
 * scheme and DIBs from MakeDib, whose patterned bytes show whether pixels were copied to the right
 * place. The last case works on the shared CColorScheme::Instance() and on real files, so it
 * removes its texture when done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "appcommon/ColorScheme.h"
#include "appcommon/ColorSchemePreferences.h"
#include "k32Comm/ErrorRecord.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;

namespace {

// A packed DIB whose pixel (x, y) of row storage order holds a value made
// from x and y, so that tiles can be checked.
std::vector<uint8_t> MakeDib(int width, int height, int bits, DWORD clrUsed = 0) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biClrUsed = clrUsed;
  // Both sizes come from the class under test and depend on the fields set above, so the header
  // must be filled in first.
  const size_t header = CColorScheme::GetDibHeaderSize(&h);
  const size_t row = CColorScheme::GetDibRowSize(&h);
  // A negative height marks a top-down DIB; only its magnitude counts towards the size.
  std::vector<uint8_t> dib(header + row * std::abs(height), 0);
  std::memcpy(dib.data(), &h, sizeof h);
  for (int y = 0; y < std::abs(height); ++y) {
    // Covers the pixel bytes only, so row padding and the colour table stay zero.
    for (size_t b = 0; b < size_t(width) * bits / 8; ++b) {
      // Neighbouring bytes differ by 7 and rows by 13, modulo 256: byte 1 of row 2 holds 7 + 26 +
      // 1 = 34.
      dib[header + y * row + b] = static_cast<uint8_t>(b * 7 + y * 13 + 1);
    }
  }
  return dib;
}

}  // namespace

TEST(ColorScheme, HeaderSizes) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biBitCount = 8;
  // biClrUsed 0 means a full table at 8 bits: 40 + 256 * 4.
  EXPECT_EQ(CColorScheme::GetDibHeaderSize(&h), 1064u);
  h.biClrUsed = 16;
  // 40 + 16 * 4.
  EXPECT_EQ(CColorScheme::GetDibHeaderSize(&h), 104u);
  h.biClrUsed = 0;
  h.biBitCount = 24;
  EXPECT_EQ(CColorScheme::GetDibHeaderSize(&h), 40u);
  h.biBitCount = 32;  // no table above 8 bits
  EXPECT_EQ(CColorScheme::GetDibHeaderSize(&h), 40u);
}

TEST(ColorScheme, DefaultsAndThePlainColourHidesTheTextures) {
  CColorScheme s;
  EXPECT_EQ(s.GetBackColor(), 0xFD7F7Fu);
  EXPECT_EQ(s.GetUseBackColor(), 0);
  EXPECT_EQ(s.GetUseThumbColor(), 1);
  const auto tex = MakeDib(64, 64, 24);
  // The area is set before the texture, so the tiled background is expected without a call to
  // PrepareTiledBack.
  s.SetScreenRect(RECT{0, 0, 100, 50});
  s.SetBackTexture(std::span<const uint8_t>(tex));
  s.SetThumbTexture(std::span<const uint8_t>(tex));
  EXPECT_NE(s.GetBackTexture(), nullptr);
  EXPECT_NE(s.GetTiledBackBits(), nullptr);
  EXPECT_EQ(s.GetThumbTexture(), nullptr);  // plain thumbnail colour by default
  s.SetUseThumbColor(0);
  // The texture given while the plain colour was on has been kept and now shows.
  EXPECT_NE(s.GetThumbTextureBits(), nullptr);
  s.SetUseBackColor(1);
  EXPECT_EQ(s.GetBackTexture(), nullptr);
  EXPECT_EQ(s.GetTiledBackTexture(), nullptr);
  EXPECT_EQ(s.GetTiledBackBits(), nullptr);
  s.SetUseBackColor(0);
  EXPECT_NE(s.GetBackTexture(), nullptr);  // stayed stored
}

TEST(ColorScheme, TiledBackgroundIsWholeTilesAndGrowsOnlyWhenNeeded) {
  // Depths 1 and 8 carry a colour table, 24 and 32 do not, so the pixel offset differs between
  // them.
  for (int bits : {1, 8, 24, 32}) {
    CColorScheme s;
    s.SetScreenRect(RECT{0, 0, 100, 50});
    const auto tex = MakeDib(64, 64, bits);
    s.SetBackTexture(std::span<const uint8_t>(tex));
    const BITMAPINFOHEADER* t = s.GetTiledBackTexture();
    ASSERT_NE(t, nullptr) << bits;
    // The number of tiles is the whole quotient plus one: 100 / 64 gives 1 + 1 tiles, or 128
    // pixels, and 50 / 64 gives 0 + 1, or 64.
    EXPECT_EQ(t->biWidth, 128);
    EXPECT_EQ(t->biHeight, 64);
    EXPECT_EQ(s.PrepareTiledBack(RECT{0, 0, 80, 20}), 1);  // smaller: kept
    // The same pointer shows that the block was not built again.
    EXPECT_EQ(s.GetTiledBackTexture(), t);
    // An exact fit still grows, by the same rule: 128 / 64 + 1 = 3 tiles across and 64 / 64 + 1 =
    // 2 down. The old pointer must not be used after this call, so t is fetched again.
    EXPECT_EQ(s.PrepareTiledBack(RECT{0, 0, 128, 64}), 1);
    t = s.GetTiledBackTexture();
    EXPECT_EQ(t->biWidth, 192);
    EXPECT_EQ(t->biHeight, 128);
    // Every tile holds the texture's pixels.
    const size_t texHeader = CColorScheme::GetDibHeaderSize(
        reinterpret_cast<const BITMAPINFOHEADER*>(tex.data()));
    const size_t texRow = CColorScheme::GetDibRowSize(reinterpret_cast<const BITMAPINFOHEADER*>(tex.data()));
    const size_t newRow = CColorScheme::GetDibRowSize(t);
    // 64 pixels fill whole bytes at each of these depths, 8 bytes at 1 bit and 192 at 24, so tiles
    // begin on byte boundaries and memcmp can compare them.
    const size_t rowBytes = 64 * bits / 8;
    const BYTE* bitsOut = s.GetTiledBackBits();
    // Checks the 3 by 2 tiles at rows 0, 21, 42 and 63, which include the first and last row of
    // each tile. Source and result step by their own row sizes.
    for (int ty = 0; ty < 2; ++ty)
      for (int tx = 0; tx < 3; ++tx)
        for (int r = 0; r < 64; r += 21)
          ASSERT_EQ(std::memcmp(bitsOut + (ty * 64 + r) * newRow + tx * rowBytes,
                                tex.data() + texHeader + r * texRow, rowBytes),
                    0)
              << bits << " tile " << tx << "," << ty;
    // At 1 bit, for example, a row of 192 pixels takes 24 bytes, so the image size is 24 * 128 =
    // 3072.
    EXPECT_EQ(t->biSizeImage, newRow * 128);
  }
}

TEST(ColorScheme, RefusedBlocksLeaveTheTextureEmpty) {
  CColorScheme s;
  EXPECT_EQ(s.PrepareTiledBack(RECT{0, 0, 10, 10}), 0);  // no texture
  auto tex = MakeDib(16, 16, 24);
  // The header promises one byte more than the span holds.
  s.SetBackTexture(std::span<const uint8_t>(tex.data(), tex.size() - 1));  // short block
  EXPECT_EQ(s.GetBackTexture(), nullptr);
  // The block is whole again for the next call, so the impossible depth is what gets it refused.
  reinterpret_cast<BITMAPINFOHEADER*>(tex.data())->biBitCount = 7;
  // The handle only borrows the vector's buffer; tex still frees it at the end of the test.
  s.SetBackTexture(static_cast<HGLOBAL>(tex.data()));
  EXPECT_EQ(s.GetBackTexture(), nullptr);
  // The typed null selects the handle overload.
  s.SetBackTexture(HGLOBAL{nullptr});
  EXPECT_EQ(s.GetBackTexture(), nullptr);
}

TEST(ColorScheme, PreferencesHandTheirChoicesOver) {
  CColorScheme s;
  s.SetScreenRect(RECT{0, 0, 200, 100});
  // The sink writes into s, so calls through the interface can be checked on the scheme itself.
  CColorSchemePreferences sink(s);
  appcore::IPreferenceColorScheme& prefs = sink;
  const auto tex = MakeDib(64, 64, 24);
  // The two FALSE values turn the plain colours off. Without that the thumbnail texture would stay
  // hidden, as plain thumbnail colour is the default.
  prefs.SetColors(RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9), FALSE, FALSE);
  prefs.SetBackgroundTexture(tex);
  prefs.SetThumbnailTexture(tex);
  EXPECT_EQ(s.GetBackColor(), RGB(1, 2, 3));
  EXPECT_EQ(s.GetThumbColor(), RGB(4, 5, 6));
  EXPECT_EQ(s.GetTextColor(), RGB(7, 8, 9));
  EXPECT_NE(s.GetThumbTexture(), nullptr);
  prefs.PrepareScreenBackground();
  ASSERT_NE(s.GetTiledBackTexture(), nullptr);
  // 200 / 64 + 1 = 4 tiles of 64 pixels.
  EXPECT_EQ(s.GetTiledBackTexture()->biWidth, 256);
  prefs.SetBackgroundTexture({});  // none: the texture goes
  EXPECT_EQ(s.GetBackTexture(), nullptr);
  EXPECT_EQ(s.GetTiledBackTexture(), nullptr);
}

// The program's preferences read the texture pictures a user chose through
// the image libraries, into the program's own colour scheme; an unreadable
// picture answers as such and leaves the block as it was.
TEST(ColorScheme, TheProgramsPreferencesReadTexturePictures) {
  // TMPDIR must be set, because a path cannot be built from the null that getenv returns
  // otherwise.
  const fs::path dir = fs::path(std::getenv("TMPDIR"));
  const auto jpeg = vmbtest::WritePicture(dir / "wall.jpg", vmbtest::MakeGradient(40, 30),
                                          vmbtest::PictureFormat::Jpeg);
  const appcore::PreferenceServices services = ProgramPreferenceServices();
  ASSERT_NE(services.colorScheme, nullptr);
  // Asserted before use, since calling an empty function would end the test with an exception.
  ASSERT_TRUE(services.readImageFileToDib);
  std::vector<uint8_t> dib;
  ASSERT_EQ(services.readImageFileToDib(jpeg.string().c_str(), dib), 0);
  BITMAPINFOHEADER header{};
  // The size is checked before the copy so that a short result fails here instead of being read
  // past its end.
  ASSERT_GE(dib.size(), sizeof header);
  std::memcpy(&header, dib.data(), sizeof header);
  EXPECT_EQ(header.biWidth, 40);
  // The reader may deliver rows in either order, so the sign is ignored.
  EXPECT_EQ(std::abs(header.biHeight), 30);
  services.colorScheme->SetBackgroundTexture(dib);
  // Looks at the singleton to prove that the services write to the program's own scheme.
  ASSERT_NE(CColorScheme::Instance().GetBackTexture(), nullptr);
  EXPECT_EQ(CColorScheme::Instance().GetBackTexture()->biWidth, 40);
  // Takes the texture out of the shared scheme again, so later tests in this process do not find
  // it.
  services.colorScheme->SetBackgroundTexture({});

  const fs::path junk = dir / "junk-wall.jpg";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // reader opens the file.
  std::ofstream(junk) << "not a picture";
  // A recognisable value, to show that a failed read neither clears nor overwrites the caller's
  // block.
  std::vector<uint8_t> kept{9};
  EXPECT_EQ(services.readImageFileToDib(junk.string().c_str(), kept), 1);
  EXPECT_EQ(kept, std::vector<uint8_t>{9});
}
