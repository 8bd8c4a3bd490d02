/*
 * Checks how the preferences record is read from the settings store, kept within its limits,
 * written back and handed to the colour scheme. A typical test stores raw values, loads a new
 * CPreferences and compares its fields, so values pass from one record to the next through the
 * store. SetPreferenceServices has to come before Load, because Load calls the colour scheme, the
 * editor lookups and the picture reader it supplies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppCoreTestSupport.h"
#include "appcore/AppResources.h"
#include "appcore/KnownPaths.h"
#include "appcore/Preferences.h"
#include "platform/KnownFolders.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Dib.h"
#include "settings/SettingsStore.h"

using namespace appcore;
namespace fs = std::filesystem;

namespace {

// These are worked out during static initialization, ahead of any SetUp, so PreferenceSection must
// not depend on the program resources being ready.
const std::string kGeneral = PreferenceSection(0);
const std::string kEditor = PreferenceSection(1);
const std::string kCache = PreferenceSection(2);
const std::string kThumb = PreferenceSection(3);
const std::string kViewer = PreferenceSection(4);
const std::string kBrowser = PreferenceSection(12);

void PutInt(const std::string& section, const char* name, int value) {
  CSettingsStore().WriteInt(section.c_str(), name, value);
}
void PutText(const std::string& section, const char* name, const char* text) {
  CSettingsStore().WriteString(section.c_str(), name, text);
}

// Keeps what Load hands to the colour scheme. The textures start with one byte and the flag at -1,
// so an empty texture afterwards proves that an empty one was passed and not that the call was
// left out.
struct RecordingScheme : IPreferenceColorScheme {
  std::vector<uint8_t> background{1};
  std::vector<uint8_t> thumbnail{1};
  COLORREF text = 0;
  BOOL backgroundIsColor = -1;
  int prepared = 0;
  void SetBackgroundTexture(std::span<const uint8_t> dib) override { background.assign(dib.begin(), dib.end()); }
  void SetThumbnailTexture(std::span<const uint8_t> dib) override { thumbnail.assign(dib.begin(), dib.end()); }
  void SetColors(COLORREF, COLORREF, COLORREF t, BOOL, BOOL bkg) override {
    text = t;
    backgroundIsColor = bkg;
  }
  void PrepareScreenBackground() override { ++prepared; }
};

class AppCorePreferences : public ::testing::Test {
 protected:
  void SetUp() override { test::UseProgramResources(); }
  // The services hold a bare pointer to a scheme that is a local of the test body. That object is
  // gone by now, so the pointer is dropped before a later test can load through it.
  void TearDown() override { SetPreferenceServices({}); }
};

}  // namespace

TEST_F(AppCorePreferences, SectionsFollowGroupAndPage) {
  EXPECT_EQ(kGeneral, "Preference\\General\\General");
  EXPECT_EQ(kBrowser, "Preference\\General\\Browser");
  EXPECT_EQ(kViewer, "Preference\\Viewer\\Viewer");
  EXPECT_EQ(PreferenceSection(11), "Preference\\General\\Camera and Exif");
}

TEST_F(AppCorePreferences, DefaultsOfAFirstRun) {
  RecordingScheme scheme;
  SetPreferenceServices({&scheme, {}, {}, {}});
  CPreferences p;
  EXPECT_EQ(p.GetCacheFolder(), std::string());
  ASSERT_EQ(p.Load(nullptr), 1);
  EXPECT_EQ(p.RemRecentFolder, 1);
  EXPECT_EQ(p.RecentFolderCount, 9);
  EXPECT_EQ(p.bBkgColor, 1);  // no skin
  EXPECT_EQ(p.bThumbColor, 1);
  EXPECT_EQ(p.crBkg, 0x999999u);
  // The colour scheme page makes the skins folder beside the program when it
  // is first shown, and the page's tests share this program folder: which
  // one ran first must not matter.
  std::error_code ec;
  const std::string skins = GetProgramFolder() + LoadAppString(kIdsSkinsFolder);
  EXPECT_STREQ(p.szBkg, fs::is_directory(skins, ec) ? (fs::path(skins) / "Back01.BMP").c_str() : "");
  EXPECT_STREQ(p.CMYKProfile, "Kavlo Vimbra 85 CMYK.icc");
  EXPECT_EQ(p.AutoFixAction, 2);
  EXPECT_EQ(p.LaunchEasyWizard, 1);
  EXPECT_EQ(p.Dispname, 1);
  EXPECT_EQ(p.DisplayGoUpALevel, 0);
  EXPECT_EQ(p.BrowseHidden, 0);  // hidden files and folders are not listed until asked for
  EXPECT_EQ(p.AutoDetectMemoryCardDB, 1);
  EXPECT_EQ(p.CacheSize, 100000);
  EXPECT_EQ(std::string(p.GetCacheFolder()), (platform::LocalAppDataFolder() / "vmb" / "Cache").string() + "/");
  EXPECT_EQ(p.Width, 80);
  EXPECT_EQ(p.Height, 80);
  EXPECT_EQ(p.AutoAdvDelay, 5);
  EXPECT_EQ(p.ZoomRatio, 1);
  EXPECT_EQ(p.ConfirmWhenEndOfFolder, 1);
  EXPECT_EQ(p.UseJFIFDescAsDefault, 1);
  EXPECT_EQ(p.VisualConfirmDialog_ShowImage, 1);
  EXPECT_EQ(p.BackTexture->m_colour, 0x999999u);
  EXPECT_EQ(p.BackTexture_FullScr->m_colour, 0xFF0000u);
  EXPECT_EQ(p.BackTexture->m_mode, 0);
  // No editor is installed: the table stays empty.
  EXPECT_EQ(p.Editors[0].enabled, 0);
  EXPECT_STREQ(p.Editors[0].path, "");
  // Colour mode: no textures handed over, the colours and the screen
  // background prepared.
  EXPECT_TRUE(scheme.background.empty());
  EXPECT_TRUE(scheme.thumbnail.empty());
  EXPECT_EQ(scheme.backgroundIsColor, 1);
  EXPECT_EQ(scheme.prepared, 1);
}

TEST_F(AppCorePreferences, StoredValuesAreClamped) {
  // The stored values come first, the values expected after Load second. The count is held to 1
  // through 9 and the zoom to -16 through 16, with 0 and -1 both turned into 1: -20 gives -16, 17
  // gives 16 and -2 stays. A width or height of 0 or less becomes 80, while 500 is kept.
  const struct {
    int count, zoom, width, height;
    int wantCount, wantZoom, wantWidth, wantHeight;
  } cases[] = {
      {0, -1, 0, -7, 1, 1, 80, 80},
      {12, 0, 1, 2, 9, 1, 1, 2},
      {-5, -20, -1, 500, 1, -16, 80, 500},
      {3, 17, 160, 120, 3, 16, 160, 120},
      {9, -2, 80, 80, 9, -2, 80, 80},
  };
  for (const auto& c : cases) {
    PutInt(kGeneral, "RecentFolderCount", c.count);
    PutInt(kViewer, "ZoomRatio", c.zoom);
    PutInt(kThumb, "Width", c.width);
    PutInt(kThumb, "Height", c.height);
    PutInt(kBrowser, "AutoDetectMemoryCard", 1);
    CPreferences p;
    p.Load(nullptr);
    EXPECT_EQ(p.RecentFolderCount, c.wantCount) << c.count;
    EXPECT_EQ(p.ZoomRatio, c.wantZoom) << c.zoom;
    EXPECT_EQ(p.Width, c.wantWidth) << c.width;
    EXPECT_EQ(p.Height, c.wantHeight) << c.height;
    // The stored 1 is ignored: this setting is not taken from the store.
    EXPECT_EQ(p.AutoDetectMemoryCard, 0);
  }
}

TEST_F(AppCorePreferences, HostileValuesFallBackSafely) {
  // An over-long text is cut to its buffer; a binary value where a number
  // belongs gives the default; a background block of the wrong size leaves
  // the setting alone; a partial store gives defaults for the rest.
  const std::string longPath(5000, 'x');
  PutText(kGeneral, "VisitFolder", longPath.c_str());
  const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CSettingsStore().WriteBinary(kGeneral.c_str(), "crBkg", eight, sizeof eight);
  // This block has 10 bytes where Save writes 528; the mismatch makes Load keep the default
  // texture.
  const BYTE shortBlock[10] = {1};
  CSettingsStore().WriteBinary(kViewer.c_str(), "BackTexture", shortBlock, sizeof shortBlock);
  PutInt(kBrowser, "Dispname", 0);
  CPreferences p;
  p.Load(nullptr);
  // The 5000 characters are cut to one less than the buffer, which leaves room for the closing
  // zero.
  EXPECT_EQ(std::strlen(p.VisitFolder), static_cast<size_t>(MAX_PATH - 1));
  EXPECT_EQ(p.crBkg, 0x999999u);
  EXPECT_EQ(p.BackTexture->m_mode, 0);
  EXPECT_EQ(p.BackTexture->m_colour, 0x999999u);
  EXPECT_EQ(p.Dispname, 0);
  EXPECT_EQ(p.DispInfo, 1);
}

TEST_F(AppCorePreferences, EditorValues) {
  // An editor value is a digit for enabled, the name up to the first '@', then the path.
  // DefaultEditor fills slot 0 and Editor1 slot 1. In "1Paint@/usr/bin/paint@2" the second '@'
  // therefore stays in the path.
  PutText(kEditor, "DefaultEditor", "0Viewer@C:\\v.exe");
  PutText(kEditor, "Editor1", "1Paint@/usr/bin/paint@2");
  CPreferences p;
  p.Load(nullptr);
  EXPECT_EQ(p.Editors[0].enabled, 0);
  EXPECT_STREQ(p.Editors[0].name, "Viewer");
  EXPECT_STREQ(p.Editors[0].path, "C:\\v.exe");
  EXPECT_EQ(p.Editors[1].enabled, 1);
  EXPECT_STREQ(p.Editors[1].name, "Paint");
  EXPECT_STREQ(p.Editors[1].path, "/usr/bin/paint@2");

  // A value without '@' stops the reading of the later ones.
  PutText(kEditor, "DefaultEditor", "1NoPath");
  PutText(kEditor, "Editor2", "1Late@/late");
  // Editor1 is still stored from the first half, so its empty slot in this record shows that
  // reading stopped at slot 0.
  CPreferences q;
  q.Load(nullptr);
  EXPECT_STREQ(q.Editors[0].name, "");
  EXPECT_STREQ(q.Editors[1].name, "");
  EXPECT_STREQ(q.Editors[2].name, "");
}

TEST_F(AppCorePreferences, InstalledEditorsWhenNoneIsStored) {
  // Here a and b are the paths the two lookups report, empty meaning not installed. Editors found
  // fill the table from slot 0 without a gap: when a is empty, Photo Studio moves up to slot 0 and
  // slot 1 stays empty.
  const struct {
    const char* a;
    const char* b;
    const char* name0;
    const char* path0;
    const char* name1;
  } cases[] = {
      {"/opt/editor", "/opt/studio", "Photo Editor", "/opt/editor", "Photo Studio"},
      {"", "/opt/studio", "Photo Studio", "/opt/studio", ""},
      {"/opt/editor", "", "Photo Editor", "/opt/editor", ""},
  };
  for (const auto& c : cases) {
    PreferenceServices services;
    services.photoEditorPath = [&] { return std::string(c.a); };
    services.consumerEditorPath = [&] { return std::string(c.b); };
    SetPreferenceServices(services);
    CPreferences p;
    p.Load(nullptr);
    EXPECT_EQ(p.Editors[0].enabled, 1);
    EXPECT_STREQ(p.Editors[0].name, c.name0);
    EXPECT_STREQ(p.Editors[0].path, c.path0);
    EXPECT_STREQ(p.Editors[1].name, c.name1);
  }
}

TEST_F(AppCorePreferences, SaveAndLoadKeepEveryValue) {
  CPreferences p;
  p.Load(nullptr);
  p.RecentFolderCount = 4;
  p.crText = 0x123456;
  std::strcpy(p.szThumb, "/pics/tile.png");
  p.Editors[2] = {1, "Gimp", "/usr/bin/gimp"};
  p.CacheSize = 777;
  p.BackTexture->m_mode = 1;
  p.BackTexture->m_colour = 0x010203;
  p.BackTexture->m_picture = "/pics/back.jpg";
  p.AutoDetectMemoryCard = 1;  // never stored
  p.Save(nullptr);

  CSettingsStore store;
  std::unique_ptr<BYTE[]> block;
  UINT size = 0;
  ASSERT_TRUE(store.GetBinary(kViewer.c_str(), "BackTexture", block, size));
  // The mode is at byte 0 and the colour at byte 4, lowest byte first, so 0x010203 puts 3 there;
  // the picture path starts at byte 8. Load ignores a block of the wrong size, so changing this
  // layout would lose stored textures.
  ASSERT_EQ(size, 528u);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[4], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.get() + 8)), "/pics/back.jpg");
  EXPECT_EQ(store.GetString(kEditor.c_str(), "Editor2", ""), "1Gimp@/usr/bin/gimp");
  // An empty slot is still written as "0@". Without the '@', Load would stop at Editor1 and not
  // reach the editor stored in slot 2.
  EXPECT_EQ(store.GetString(kEditor.c_str(), "Editor1", "?"), "0@");
  EXPECT_EQ(store.GetInt(kBrowser.c_str(), "AutoDetectMemoryCard", -1), -1);

  CPreferences q;
  q.Load(nullptr);
  EXPECT_EQ(q.RecentFolderCount, 4);
  EXPECT_EQ(q.crText, 0x123456u);
  EXPECT_STREQ(q.szThumb, "/pics/tile.png");
  EXPECT_STREQ(q.Editors[2].path, "/usr/bin/gimp");
  EXPECT_EQ(q.CacheSize, 777);
  EXPECT_EQ(q.BackTexture->m_mode, 1);
  EXPECT_EQ(q.BackTexture->m_colour, 0x010203u);
  EXPECT_EQ(q.BackTexture->m_picture, "/pics/back.jpg");
  EXPECT_EQ(std::string(q.GetCacheFolder()), p.GetCacheFolder());
}

TEST_F(AppCorePreferences, SkinAndSkinsFolderDefaults) {
  const fs::path dir = fs::temp_directory_path() / "program";
  const fs::path skins = dir / "Skins";
  const fs::path oem = dir / "oem.dat";
  // 999 means that no mode is stored. It becomes 1 for colour mode or 0 for picture mode, while a
  // mode already chosen, like the 1 further down, is left as it is.
  int color = 999;
  EXPECT_EQ(DefaultBackgroundPicture(color, skins.string(), oem.string()), "");
  EXPECT_EQ(color, 1);
  fs::create_directories(skins);
  color = 999;
  // The folder alone yields a picture name but keeps colour mode; it takes a DEFAULTSKIN in the
  // OEM file to switch to the picture.
  EXPECT_EQ(DefaultBackgroundPicture(color, skins.string(), oem.string()), (skins / "Back01.BMP").string());
  EXPECT_EQ(color, 1);
  std::ofstream(oem) << "[SKIN]\nDEFAULTSKIN=Wood.bmp\n";
  color = 999;
  EXPECT_EQ(DefaultBackgroundPicture(color, skins.string(), oem.string()), (skins / "Wood.bmp").string());
  EXPECT_EQ(color, 0);
  // A stored choice keeps its mode; the skin is not consulted.
  color = 1;
  EXPECT_EQ(DefaultBackgroundPicture(color, skins.string(), oem.string()), (skins / "Back01.BMP").string());
  EXPECT_EQ(color, 1);
}

TEST_F(AppCorePreferences, TexturesFromPicturesOrTheResourceBitmaps) {
  RecordingScheme scheme;
  PreferenceServices services{&scheme, {}, {}, {}};
  // This reader succeeds, which it reports with 0, and gives 60 bytes of 7. The picture file below
  // has to exist, but its content is not decoded.
  services.readImageFileToDib = [](const char*, std::vector<uint8_t>& dib) {
    dib.assign(60, 7);
    return 0;
  };
  SetPreferenceServices(services);
  const fs::path picture = fs::temp_directory_path() / "wall.jpg";
  std::ofstream(picture) << "picture";
  PutInt(kGeneral, "bBkgColor", 0);
  PutText(kGeneral, "szBkg", picture.c_str());
  PutInt(kGeneral, "bThumbColor", 0);
  PutText(kGeneral, "szThumb", "/no/such/tile.jpg");
  CPreferences p;
  p.Load(nullptr);
  EXPECT_EQ(p.bBkgColor, 0);
  EXPECT_EQ(scheme.background, std::vector<uint8_t>(60, 7));
  // A missing picture: emptied, and the resource bitmap stands in.
  EXPECT_EQ(p.bThumbColor, 0);
  EXPECT_STREQ(p.szThumb, "");
  std::vector<uint8_t> bitmap;
  ASSERT_TRUE(LoadBitmapResourceDib(kIdbThumbnailTexture, bitmap));
  EXPECT_EQ(scheme.thumbnail, bitmap);

  // An unreadable picture switches its area to colour mode.
  services.readImageFileToDib = [](const char*, std::vector<uint8_t>&) { return 2; };
  SetPreferenceServices(services);
  // The file wall.jpg still exists, so this load gets as far as the reader and fails there with 2.
  // The missing tile above took the other path, to the resource bitmap.
  CPreferences q;
  q.Load(nullptr);
  EXPECT_EQ(q.bBkgColor, 1);
  EXPECT_TRUE(scheme.background.empty());
}

TEST_F(AppCorePreferences, ResourceBitmapHasItsImageSize) {
  std::vector<uint8_t> dib;
  ASSERT_TRUE(LoadBitmapResourceDib(kIdbBackgroundTexture, dib));
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib.data(), sizeof header);
  EXPECT_EQ(header.biWidth, 32);
  EXPECT_EQ(header.biSizeImage, 32u * 96u);
  EXPECT_FALSE(LoadBitmapResourceDib(9999, dib));
  AfxSetResourceHandle(nullptr);
  EXPECT_FALSE(LoadBitmapResourceDib(kIdbBackgroundTexture, dib));
}

TEST_F(AppCorePreferences, DialogChangeFlags) {
  CPreferences p;
  p.Load(nullptr);
  EXPECT_EQ(p.ShowDialog([](CPreferences& r) {
    r.crText = 0x00FF00;
    return false;  // cancelled: nothing saved
  }),
            0);
  EXPECT_EQ(CSettingsStore().GetInt(kGeneral.c_str(), "crText", -1), -1);

  // The flags add up: 1 marks an accepted dialog, 8 a new thumbnail size, 0x100 a changed look,
  // 0x200 Dispname, 0x400 DispInfo and 0x800 ShowFolders, so a new width gives 9. The cases run in
  // order on one record: SaveCache is set to 0, which adds nothing, and the step from 0 to 1 then
  // adds 0x800. Toggling with ^= makes a change whatever the value was before.
  const struct {
    std::function<void(CPreferences&)> change;
    int flags;
  } cases[] = {
      {[](CPreferences& r) { r.crText ^= 0x0000FF; }, 0x101},
      {[](CPreferences& r) { r.Width += 10; }, 0x9},
      {[](CPreferences& r) { std::strcpy(r.szBkg, "/X.jpg"); }, 0x101},
      {[](CPreferences& r) { r.Dispname ^= 1; }, 0x201},
      {[](CPreferences& r) { r.DispInfo ^= 1; }, 0x401},
      {[](CPreferences& r) { r.ShowFolders ^= 1; }, 0x801},
      {[](CPreferences& r) { r.SaveCache = 0; }, 0x1},
      {[](CPreferences& r) { r.SaveCache = 1; }, 0x801},
      {[](CPreferences&) {}, 0x1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(p.ShowDialog([&](CPreferences& r) {
      c.change(r);
      return true;
    }),
              c.flags);
  // OK saved the record.
  EXPECT_EQ(CSettingsStore().GetInt(kThumb.c_str(), "Width", -1), p.Width);

  // Starting from -1 shows whether the callback ran; it receives the new gridline setting.
  int applied = -1;
  EXPECT_EQ(p.ShowDialog(
                [](CPreferences& r) {
                  r.ShowGridline = 1;
                  return true;
                },
                [&](int on) { applied = on; }),
            0x101);
  EXPECT_EQ(applied, 1);
}

TEST_F(AppCorePreferences, CopiesShareTheOwnedParts) {
  CPreferences p;
  p.Load(nullptr);
  {
    // The copy points at the same texture object, so a change to it through either record is seen
    // in both. The inner block ends the copy's life before the source is read again.
    CPreferences copy = p;
    EXPECT_EQ(copy.BackTexture, p.BackTexture);
    EXPECT_EQ(copy.GetCacheFolder(), p.GetCacheFolder());
  }
  // The source's parts outlive the copy.
  EXPECT_EQ(p.BackTexture->m_colour, 0x999999u);
  EXPECT_NE(std::string(p.GetCacheFolder()), "");
}
