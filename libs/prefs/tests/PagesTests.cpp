// The preference pages' logic driven through their controls as a user
// would, against the preferences record, without a display.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PrefsTestSupport.h"
#include "VmbExif/VmbExif.h"
#include "appcommon/ColorScheme.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ResourceLibrary.h"
#include "prefs/BrowserPage.h"
#include "prefs/CachePage.h"
#include "prefs/CameraExifPage.h"
#include "prefs/ColorSchemePage.h"
#include "prefs/GeneralPage.h"
#include "prefs/ImageEditorPage.h"
#include "prefs/PageServices.h"
#include "prefs/PreferencePageTable.h"
#include "prefs/ThumbnailSizePage.h"
#include "prefs/ViewerPage.h"

using namespace prefs;
using prefs::test::FakePage;
namespace fs = std::filesystem;

namespace {

// Gives each test fresh controls and preferences. The resource library is loaded once and stays
// loaded for the whole run, whereas the service hooks and the shared page state are global and
// have to be reset for each test.
class PrefPages : public ::testing::Test {
 protected:
  void SetUp() override {
    static HINSTANCE res = LoadResourceLibrary("Vmb_Res");
    ASSERT_NE(res, nullptr);
    AfxSetResourceHandle(res);
    services_.cmykProfiles = [](std::vector<std::string>& names) {
      names = {"Coated", "Uncoated"};
      return true;
    };
    SetPageServices(services_);
    // This state is a static that outlives a test, so a flag such as resync would otherwise leak
    // into the next one.
    SharedPages() = {};
    tmp_ = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "prefs-pages";
    fs::create_directories(tmp_);
    prefs_.Load(nullptr);
  }
  // Hooks often capture a test's local variables by reference; dropping them here keeps a later
  // call from reaching variables that are gone.
  void TearDown() override { SetPageServices({}); }
  // Opens `page` over the fake controls.
  template <class Page>
  Page& Open() {
    // The page must exist before it is attached, and be attached before opening, so that notices
    // raised while the fields are filled reach it.
    page_ = std::make_unique<Page>(ui_, prefs_);
    ui_.Attach(page_.get());
    ui_.Open();
    return static_cast<Page&>(*page_);
  }
  // Replaces the whole set of hooks, but keeps the fixture's two CMYK profiles unless the test
  // brings its own list.
  void Use(PageServices s) {
    if (!s.cmykProfiles) s.cmykProfiles = services_.cmykProfiles;
    SetPageServices(std::move(s));
  }

  PageServices services_;
  appcore::CPreferences prefs_;
  FakePage ui_;
  // Declared after ui_ and prefs_, which the page works on, so that it is destroyed before them.
  std::unique_ptr<CPreferencePageModel> page_;
  fs::path tmp_;
};

}  // namespace

// With the box ticked, an empty count, 0 and a non-number are each refused at field 541 with one
// message and the focus moved there. With the box clear, the same empty count passes.
TEST_F(PrefPages, GeneralRecentCountIsCheckedOnlyWhenRemembered) {
  struct Case {
    bool remember;
    const char* count;
    int answer;
  };
  for (const Case& c : {Case{true, "", 541}, Case{true, "0", 541}, Case{true, "x", 541}, Case{true, "5", 0},
                        Case{true, "9", 0}, Case{false, "", 0}}) {
    SCOPED_TRACE(std::string(c.count) + (c.remember ? " remembered" : ""));
    // New controls for each case, so messages and focus of the case before can't satisfy the
    // checks.
    ui_ = FakePage();
    prefs_.RestartLastFolder = 0;
    auto& page = Open<CGeneralPage>();
    ui_.Tick(582, c.remember);
    ui_.Type(541, c.count);
    EXPECT_EQ(page.Validate(), c.answer);
    EXPECT_EQ(ui_.MessageIds(), c.answer ? std::vector<UINT>{21001} : std::vector<UINT>{});
    if (c.answer) {
      EXPECT_EQ(ui_.focused, 541);
    }
  }
}

// A stored start folder that no longer exists makes the page open in mode 0, with the folder field
// disabled and showing something else. Choosing the third radio button enables the field again,
// and then a missing folder is refused by name.
TEST_F(PrefPages, GeneralStartFolderGoneFallsBackAndBadFolderIsRefused) {
  prefs_.RestartLastFolder = 2;
  std::snprintf(prefs_.VisitFolder, sizeof prefs_.VisitFolder, "%s", (tmp_ / "gone").c_str());
  auto& page = Open<CGeneralPage>();
  EXPECT_EQ(prefs_.RestartLastFolder, 0);
  EXPECT_TRUE(ui_[501].checked);
  EXPECT_FALSE(ui_[542].enabled);
  EXPECT_NE(ui_[542].text, (tmp_ / "gone").string());

  ui_.Radio(503, {501, 502, 503});
  EXPECT_TRUE(ui_[542].enabled);
  ui_.Type(542, (tmp_ / "gone").string());
  EXPECT_EQ(page.Validate(), 542);
  ASSERT_EQ(ui_.MessageIds(), std::vector<UINT>{20411});
  EXPECT_NE(ui_.messages[0].text.find("gone"), std::string::npos);
  ui_.Type(542, tmp_.string());
  EXPECT_EQ(page.Validate(), 0);
  // The folder is expected in the preferences right after validation, while the mode is only
  // checked after Apply.
  EXPECT_EQ(std::string(prefs_.VisitFolder), tmp_.string());
  page.Apply();
  EXPECT_EQ(prefs_.RestartLastFolder, 2);
}

// The hook succeeds but offers no profile. Opening the page must then clear the preference itself,
// without waiting for Apply, and disable both the box and the profile list.
TEST_F(PrefPages, GeneralColourManagementAndRecentPaths) {
  int cleared = 0;
  PageServices s;
  s.cmykProfiles = [](std::vector<std::string>& names) {
    names.clear();
    return true;
  };
  s.clearRecentPaths = [&] { ++cleared; };
  Use(s);
  prefs_.IfEnableColorManagement = 1;
  prefs_.RemRecentFolder = 1;
  auto& page = Open<CGeneralPage>();
  EXPECT_EQ(prefs_.IfEnableColorManagement, 0);  // switched off at opening
  EXPECT_FALSE(ui_[523].checked);
  EXPECT_FALSE(ui_[523].enabled);
  EXPECT_FALSE(ui_[671].enabled);
  EXPECT_EQ(ui_[672].items.size(), 4u);
  ui_.Tick(582, false);
  EXPECT_FALSE(ui_[541].enabled);
  page.Apply();
  // Unticking alone isn't enough to clear the remembered paths; the hook must have run exactly
  // once by the end of Apply.
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(prefs_.RemRecentFolder, 0);
}

// A fresh profile offers the update check as stored: ticked, every 0 days
// (at every start), a period the field's spin holds; a typed period outside
// it leaves the stored one as it was.
TEST_F(PrefPages, GeneralUpdatePeriodOfAFreshProfile) {
  auto& page = Open<CGeneralPage>();
  EXPECT_TRUE(ui_[522].checked);
  EXPECT_EQ(ui_[543].text, "0");
  EXPECT_TRUE(ui_[543].enabled);
  EXPECT_LE(ui_[652].minimum, 0);
  EXPECT_GE(ui_[652].maximum, 0);
  // Validate isn't called here, so it is Apply itself that has to ignore these periods and keep
  // the stored 0.
  for (const char* typed : {"100", "-1", "x"}) {
    ui_.Type(543, typed);
    page.Apply();
    EXPECT_EQ(prefs_.WepUpdatePeriod, 0) << typed;
  }
  ui_.Type(543, "7");
  page.Apply();
  EXPECT_EQ(prefs_.WepUpdatePeriod, 7);
}

// "Uncoated" is second in the fixture's list, so index 1 is expected.
TEST_F(PrefPages, GeneralProfileSelectedByExactName) {
  prefs_.IfEnableColorManagement = 1;
  std::snprintf(prefs_.CMYKProfile, sizeof prefs_.CMYKProfile, "Uncoated");
  Open<CGeneralPage>();
  EXPECT_EQ(ui_[671].selection, 1);
  ui_[671].selection = 0;
  // The selection is set directly on the fake control, so the notice is sent by hand. The new name
  // must be stored at once, with no Apply.
  page_->Command(671, kCodeSelChange);
  EXPECT_STREQ(prefs_.CMYKProfile, "Coated");
}

// Stored answer 1 shows as the second radio button, 502, and choosing 501 stores 0. The page has
// nothing to validate, so Apply is called directly.
TEST_F(PrefPages, BrowserAppliesChecksAndCardAnswer) {
  prefs_.AutoDetectMemoryCardRespondMode = 1;
  auto& page = Open<CBrowserPage>();
  EXPECT_FALSE(page.HasValidation());
  EXPECT_TRUE(ui_[502].checked);
  ui_.Radio(501, {501, 502});
  ui_.Tick(530, true);
  ui_.Tick(524, false);
  page.Apply();
  EXPECT_EQ(prefs_.AutoDetectMemoryCardRespondMode, 0);
  EXPECT_EQ(prefs_.AutoDetectMemoryCard, 0);
  EXPECT_EQ(prefs_.ShowGridline, 1);
  EXPECT_EQ(prefs_.BrowseHidden, 0);
}

// Sizes 0 and "abc" are refused at field 541, while a very large size passes. A folder missing
// only its last level is created, one missing several levels is refused. With the cache kept
// beside the pictures, a bad size and an empty folder no longer matter.
TEST_F(PrefPages, CacheValidation) {
  const fs::path made = tmp_ / "new-cache";
  const fs::path locked = tmp_ / "locked";
  fs::create_directories(locked);
  chmod(locked.c_str(), 0500);
  // Root can write in spite of the mode bits, so the case of the locked folder is added only when
  // the bits really bind.
  const bool rootIgnoresModes = access(locked.c_str(), W_OK) == 0;
  struct Case {
    bool central;
    std::string size, folder;
    int answer;
    UINT message;
  };
  std::vector<Case> cases = {
      {true, "0", tmp_.string(), 541, 20410},
      {true, "abc", tmp_.string(), 541, 20410},
      {true, "99999999", tmp_.string(), 0, 0},
      {true, "100", made.string(), 0, 0},
      {true, "100", (tmp_ / "no" / "such" / "deep").string(), 542, 20411},
      {false, "0", "", 0, 0},  // beside the pictures: nothing examined
  };
  if (!rootIgnoresModes) cases.push_back({true, "100", locked.string(), 542, 22011});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + " " + c.folder);
    ui_ = FakePage();
    prefs_.SaveCache = 1;
    auto& page = Open<CCachePage>();
    ui_.Radio(c.central ? 521 : 523, {521, 523});
    ui_.Type(541, c.size);
    ui_.Type(542, c.folder);
    EXPECT_EQ(page.Validate(), c.answer);
    EXPECT_EQ(ui_.MessageIds(), c.message ? std::vector<UINT>{c.message} : std::vector<UINT>{});
  }
  EXPECT_TRUE(fs::is_directory(made));  // created during validation
  // Gives the owner write access back, so the folder can be used or removed after the test.
  chmod(locked.c_str(), 0700);
}

// The hooks log their calls in one list, which checks their order as well as their arguments:
// enabling, then the folder, then the limit.
TEST_F(PrefPages, CacheApplyHandsTheModelTheNewPlace) {
  std::vector<std::string> calls;
  PageServices s;
  s.enableCache = [&](BOOL on) { calls.push_back("enable " + std::to_string(on)); };
  s.setCacheFolder = [&](const std::string& f, BOOL same) { calls.push_back("folder " + f + " " + std::to_string(same)); };
  s.setCacheLimit = [&](int64_t k) { calls.push_back("limit " + std::to_string(k)); };
  Use(s);
  prefs_.SaveCache = 1;
  prefs_.SameFolder = 0;
  prefs_.NoCacheLimit = 0;
  auto& page = Open<CCachePage>();
  ui_.Type(541, "2048");
  ui_.Type(542, tmp_.string());
  ui_.Tick(525, true);
  EXPECT_FALSE(ui_[541].enabled);
  ui_.Radio(523, {521, 523});
  EXPECT_FALSE(ui_[542].enabled);
  page.Apply();
  // The "no limit" box sends -1 to the hook, and the radio button sends 1 for the same-folder
  // flag. The typed 2048 and the folder are still stored in the preferences, although both fields
  // are disabled by then.
  EXPECT_EQ(calls, (std::vector<std::string>{"enable 1", "folder " + tmp_.string() + " 1", "limit -1"}));
  EXPECT_EQ(prefs_.SameFolder, 1);
  EXPECT_EQ(prefs_.CacheSize, 2048);
  EXPECT_EQ(std::string(prefs_.GetCacheFolder()), tmp_.string());
}

TEST_F(PrefPages, ThumbnailSizeLimitsAndStoringOrder) {
  struct Case {
    const char* width;
    const char* height;
    int answer;
  };
  // 60 and 320 are the outermost accepted sides; 59 and 321 fall just outside. When both fields
  // are empty the answer is 542, because the height is examined first.
  for (const Case& c : {Case{"60", "320", 0}, Case{"59", "100", 541}, Case{"321", "100", 541},
                        Case{"100", "59", 542}, Case{"100", "abc", 542}, Case{"", "", 542}}) {
    SCOPED_TRACE(std::string(c.width) + "x" + c.height);
    ui_ = FakePage();
    prefs_.Width = prefs_.Height = 96;
    prefs_.Lock = 0;
    auto& page = Open<CThumbnailSizePage>();
    ui_.Type(541, c.width);
    ui_.Type(542, c.height);
    EXPECT_EQ(page.Validate(), c.answer);
    if (c.answer) {
      ASSERT_EQ(ui_.MessageIds(), std::vector<UINT>{21004});
      // The limits are filled into the message from the page's constants, so both numbers have to
      // appear in it.
      EXPECT_NE(ui_.messages[0].text.find("60"), std::string::npos);
      EXPECT_NE(ui_.messages[0].text.find("320"), std::string::npos);
      EXPECT_EQ(ui_.focused, c.answer);
    }
    // The height is stored before the width is looked at.
    EXPECT_EQ(prefs_.Height, c.answer == 542 ? 96 : std::atoi(c.height));
    EXPECT_EQ(prefs_.Width, c.answer ? 96 : std::atoi(c.width));
  }
}

// Control 723 is the width bar and 722 the height bar. Ticking the lock raises the height from 80
// to the width of 96, and from then on a change by typing, scrolling or preset must reach both
// edits and both bars.
TEST_F(PrefPages, ThumbnailSizeLockLinksFieldsAndTrackbars) {
  prefs_.Width = 96;
  prefs_.Height = 80;
  prefs_.Lock = 0;
  Open<CThumbnailSizePage>();
  EXPECT_EQ(ui_[723].pos, 96);
  EXPECT_EQ(ui_[722].pos, 80);
  ui_.Tick(521, true);
  EXPECT_EQ(ui_[542].text, "96");
  EXPECT_EQ(ui_[722].pos, 96);
  ui_.Type(541, "200");
  EXPECT_EQ(ui_[542].text, "200");
  EXPECT_EQ(ui_[722].pos, 200);
  // Dragging is imitated by setting the position and then calling Scroll, since the fake bar sends
  // no notice for a direct write.
  ui_[722].pos = 150;
  page_->Scroll(722);
  EXPECT_EQ(ui_[542].text, "150");
  EXPECT_EQ(ui_[541].text, "150");
  EXPECT_EQ(ui_[723].pos, 150);
  // Button 587 is 6 past the first preset, 581, which picks the seventh size.
  ui_.Click(587);  // 256
  EXPECT_EQ(ui_[541].text, "256");
  EXPECT_EQ(ui_[723].pos, 256);
  EXPECT_GT(ui_[721].redraws, 0);
}

// Two pages are open on separate controls and meet only through the shared state. A width of 161
// brings up the question, and the scripted answer No clears the shared Exif flag and sets resync.
TEST_F(PrefPages, LargeThumbnailsCanSwitchExifThumbnailsOff) {
  prefs_.UseExifThumbnail = 1;
  FakePage camera;
  CCameraExifPage cameraPage(camera, prefs_);
  camera.Attach(&cameraPage);
  camera.Open();
  auto& page = Open<CThumbnailSizePage>();
  ui_.Type(541, "161");
  ui_.answers = {IDNO};
  EXPECT_EQ(page.Validate(), 0);
  ASSERT_EQ(ui_.MessageIds(), std::vector<UINT>{24536});
  EXPECT_FALSE(ui_.messages[0].caption.empty());
  EXPECT_EQ(SharedPages().exifThumbnail, 0);
  EXPECT_EQ(SharedPages().resync, 1);
  // Showing the camera page again makes it take over the flag, untick its box and clear resync, so
  // the update happens once.
  cameraPage.Shown();
  EXPECT_FALSE(camera[521].checked);
  EXPECT_EQ(SharedPages().resync, 0);
}

TEST_F(PrefPages, ThumbnailPreviewLayout) {
  const RECT area{10, 20, 210, 170};  // 200 x 150
  struct Case {
    int w, h;
    RECT expected;
    bool pulled;
  };
  // The 190 x 140 box fills the area up to the 5 pixel margins and so counts as not pulled. For
  // 101 x 51 the halves round down to 50 and 25, which puts the left edge at 10 + 100 - 50 = 60
  // and the top at 20 + 75 - 25 = 70.
  for (const Case& c : {Case{100, 50, {60, 70, 160, 120}, false}, Case{190, 140, {15, 25, 205, 165}, false},
                        Case{320, 60, {15, 65, 205, 125}, true}, Case{101, 51, {60, 70, 161, 121}, false}}) {
    RECT r{};
    EXPECT_EQ(LayoutThumbnailPreview(area, c.w, c.h, r), c.pulled) << c.w << "x" << c.h;
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
              std::vector<LONG>({c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
        << c.w << "x" << c.h;
  }
}

TEST_F(PrefPages, ZoomListMapping) {
  struct Case {
    int ratio, entry;
    const char* text;
  };
  // The cases are the two ends of each half of the list, where an error of one would show: 16 and
  // 1 for enlarging, -2 and -16 for reducing.
  for (const Case& c : {Case{16, 0, "16x"}, Case{1, 15, "1x"}, Case{-2, 16, "1/2x"}, Case{-16, 30, "1/16x"}}) {
    EXPECT_EQ(ZoomRatioToEntry(c.ratio), c.entry);
    EXPECT_EQ(ZoomEntryToRatio(c.entry), c.ratio);
    EXPECT_EQ(ZoomEntryText(c.entry), c.text);
  }
  EXPECT_EQ(ZoomRatioToEntry(0), -1);
  // A ratio of -1 would mean the same as 1x, so it has no entry. Entry 31 is one past the last.
  EXPECT_EQ(ZoomRatioToEntry(-1), -1);
  EXPECT_EQ(ZoomEntryToRatio(31), 0);
}

// The 31 entries are 16x down to 1x, then 1/2x down to 1/16x, so the stored ratio -2 is entry 16.
// A delay of 3001 is refused, an empty one passes and is stored as 0, and entry 15 is stored as
// ratio 1.
TEST_F(PrefPages, ViewerDelayAndZoom) {
  prefs_.ZoomRatio = -2;
  auto& page = Open<CViewerPage>();
  EXPECT_EQ(ui_[671].items.size(), 31u);
  EXPECT_EQ(ui_[671].selection, 16);
  ui_.Type(541, "3001");
  EXPECT_EQ(page.Validate(), 541);
  EXPECT_EQ(ui_.MessageIds(), std::vector<UINT>{21008});
  ui_.Type(541, "");
  EXPECT_EQ(page.Validate(), 0);
  ui_[671].selection = 15;
  ui_.Tick(531, true);
  page.Apply();
  EXPECT_EQ(prefs_.AutoAdvDelay, 0);
  EXPECT_EQ(prefs_.ZoomRatio, 1);
  EXPECT_EQ(prefs_.Enlarge, 1);
}

// The factor and zoom range live in the Exif library and not in the preferences record, so they
// are set there first and shown with two decimals.
TEST_F(PrefPages, CameraExifNumbersReachTheLibraryDuringValidation) {
  VmbExif_SetE35mmConvertFactor(1.5);
  VmbExif_SetE35mmZoomRange(10, 100);
  auto& page = Open<CCameraExifPage>();
  EXPECT_EQ(ui_[541].text, "1.50");
  EXPECT_EQ(ui_[543].text, "100.00");
  struct Case {
    const char *factor, *low, *high;
    int answer;
    UINT message;
  };
  // Text that is empty or no number gives message 25152, a number outside its limits 25151, and a
  // lower zoom end above the upper one 28301. The answer names the first field at fault.
  for (const Case& c : {Case{"abc", "10", "20", 541, 25152}, Case{"100", "10", "20", 541, 25151},
                        Case{"2", "", "20", 542, 25152}, Case{"2", "10", "2001", 543, 25151},
                        Case{"1.6", "50", "20", 542, 28301}}) {
    SCOPED_TRACE(std::string(c.factor) + " " + c.low + " " + c.high);
    // One page serves all cases, so only the messages are cleared; what an earlier case stored in
    // the library stays, as the checks after the loop need.
    ui_.messages.clear();
    ui_.Type(541, c.factor);
    ui_.Type(542, c.low);
    ui_.Type(543, c.high);
    EXPECT_EQ(page.Validate(), c.answer);
    EXPECT_EQ(ui_.MessageIds(), std::vector<UINT>{c.message});
  }
  // The refused zoom range left the factor entered with it in place.
  EXPECT_DOUBLE_EQ(VmbExif_GetE35mmConvertFactor(), 1.6);
  double low = 0, high = 0;
  VmbExif_GetE35mmZoomRange(low, high);
  // The range 50 to 20 never reached the library, so the upper end is still the 100 set at the
  // start.
  EXPECT_DOUBLE_EQ(high, 100);
  ui_.Type(542, "20");
  ui_.Type(543, "50");
  ui_.Tick(521, false);
  EXPECT_EQ(page.Validate(), 0);
  page.Apply();
  EXPECT_EQ(prefs_.UseExifThumbnail, 0);
}

// Clicking the colour field selects the plain colour even when the colour dialog is cancelled. The
// defaults button then has to undo the changed full screen mode and colour, and Apply must carry
// the result into both the preferences and the live scheme.
TEST_F(PrefPages, ColorSchemeDefaultsAndColourChoice) {
  CColorScheme scheme;
  PageServices s;
  s.colorScheme = &scheme;
  s.chooseColor = [](HWND, COLORREF&) { return false; };  // cancelled
  Use(s);
  prefs_.bBkgColor = 0;
  // Values that differ from the defaults, so that the checks after Apply prove a reset.
  prefs_.BackTexture_FullScr->m_mode = 1;
  prefs_.BackTexture_FullScr->m_colour = 0x123456;
  auto& page = Open<CColorSchemePage>();
  // No texture files: the built-in pictures and empty paths.
  EXPECT_FALSE(page.BackPicture().empty());
  EXPECT_FALSE(page.ThumbPicture().empty());
  EXPECT_TRUE(page.ThumbPath().empty());
  EXPECT_TRUE(ui_[502].checked);
  page.Click(CColorSchemePage::kBackColor);
  EXPECT_TRUE(ui_[501].checked);  // selected though the dialog was cancelled
  EXPECT_FALSE(ui_[502].checked);

  ui_.Tick(521, true);
  ui_.Click(581);
  EXPECT_FALSE(ui_[521].checked);
  EXPECT_FALSE(page.ThumbPicture().empty());
  page.Apply();
  EXPECT_EQ(prefs_.crBkg, kDefaultBackColor);
  EXPECT_EQ(prefs_.bBkgColor, 1);
  EXPECT_EQ(prefs_.BackTexture_FullScr->m_mode, 0);
  EXPECT_EQ(prefs_.BackTexture_FullScr->m_colour, kDefaultFullScreenColor);
  EXPECT_EQ(prefs_.BackTexture->m_colour, kDefaultBackColor);
  EXPECT_EQ(scheme.GetBackColor(), kDefaultBackColor);
  EXPECT_TRUE(scheme.GetUseBackColor());
}

// No picture file is written: one hook supplies the path and another the pixels, borrowed from a
// built-in texture. Picking a texture must move the radio selection to 504 and reach the scheme
// after Apply.
TEST_F(PrefPages, ColorSchemeChosenThumbnailTextureReachesTheScheme) {
  CColorScheme scheme;
  PageServices s;
  s.colorScheme = &scheme;
  const std::string picture = (tmp_ / "tile.bmp").string();
  s.choosePicture = [&](HWND, const std::string&, std::string& chosen) {
    chosen = picture;
    return true;
  };
  std::vector<uint8_t> builtIn;
  ASSERT_TRUE(appcore::LoadBitmapResourceDib(appcore::kIdbBackgroundTexture, builtIn));
  s.readPicture = [&](const std::string& path, std::vector<uint8_t>& dib) {
    // Nonzero means failure, so the texture can load only if the page asks for exactly the chosen
    // path.
    if (path != picture) return 1;
    dib = builtIn;
    return 0;
  };
  Use(s);
  prefs_.bThumbColor = 1;
  auto& page = Open<CColorSchemePage>();
  page.Click(CColorSchemePage::kThumbTexture);
  EXPECT_TRUE(ui_[504].checked);
  EXPECT_EQ(page.ThumbPath(), picture);
  page.Apply();
  EXPECT_EQ(std::string(prefs_.szThumb), picture);
  EXPECT_EQ(prefs_.bThumbColor, 0);
  EXPECT_NE(scheme.GetThumbTexture(), nullptr);
  EXPECT_FALSE(scheme.GetUseThumbColor());
}

// A ticked row needs both a name and an existing program. A missing program is refused at the path
// field and a missing name at the name field, while a row that is empty or not ticked passes.
TEST_F(PrefPages, ImageEditorRowsValidation) {
  const std::string program = (tmp_ / "editor").string();
  std::ofstream(program) << "#!/bin/sh\n";
  struct Case {
    bool ticked;
    std::string name, path;
    int answer;
    UINT message;
  };
  for (const Case& c : {Case{true, "Ed", "", 542, 21002}, Case{true, "Ed", program + "x", 542, 21002},
                        Case{true, "", program, 541, 21003}, Case{true, "", "", 0, 0},
                        Case{false, "Ed", "", 0, 0}, Case{true, "Ed", program, 0, 0}}) {
    SCOPED_TRACE(c.name + "|" + c.path);
    ui_ = FakePage();
    auto& page = Open<CImageEditorPage>();
    ui_.Type(541, c.name);
    ui_.Type(542, c.path);
    // The tick is set directly, without a notice, because ticking an empty row as a user would
    // opens the program chooser.
    ui_[521].checked = c.ticked;
    EXPECT_EQ(page.Validate(), c.answer);
    EXPECT_EQ(ui_.MessageIds(), c.message ? std::vector<UINT>{c.message} : std::vector<UINT>{});
  }
}

// Covers the two ways to fill a row: ticking an empty one, which opens the chooser, and the quick
// buttons, which use the first empty row. The hook reads `choose` by reference, so one hook can
// first cancel and later pick.
TEST_F(PrefPages, ImageEditorChooserAndQuickFill) {
  bool choose = false;
  PageServices s;
  s.chooseProgram = [&](HWND, ProgramPair& pair) {
    if (!choose) return false;
    std::snprintf(pair.name, sizeof pair.name, "QnEdit");
    std::snprintf(pair.path, sizeof pair.path, "/opt/x/qnedit");
    return true;
  };
  s.photoEditorPath = [] { return std::string("/opt/editor/qnedit.exe"); };
  // An empty path means the editor isn't there, so its quick button has to be disabled, as 585 is
  // checked to be.
  s.consumerEditorPath = [] { return std::string(); };
  s.animationEditorPath = [] { return std::string(); };
  Use(s);
  for (auto& e : prefs_.Editors) e = {};
  auto& page = Open<CImageEditorPage>();
  EXPECT_TRUE(ui_[584].enabled);
  EXPECT_FALSE(ui_[585].enabled);
  ui_.Tick(522, true);  // empty row: the chooser, cancelled
  EXPECT_FALSE(ui_[522].checked);
  choose = true;
  ui_.Tick(522, true);
  EXPECT_TRUE(ui_[522].checked);
  // The path is taken from the chooser as it is, but the name shown is not the "QnEdit" it gave.
  EXPECT_EQ(ui_[543].text, "Photo Editor");
  EXPECT_EQ(ui_[544].text, "/opt/x/qnedit");
  ui_.Click(584);  // the first empty row
  EXPECT_EQ(ui_[541].text, "Photo Editor");
  EXPECT_EQ(ui_[542].text, "/opt/editor/qnedit.exe");
  EXPECT_TRUE(ui_[521].checked);
  // The second row is already taken by the chooser, so this click fills the third, which is
  // Editors[2] at the end.
  ui_.Click(584);
  ui_.Click(584);  // every row in use: nothing
  EXPECT_EQ(ui_[544].text, "/opt/x/qnedit");
  // Emptying the name unticks the row, and Apply stores it as disabled.
  ui_.Type(541, "");
  EXPECT_FALSE(ui_[521].checked);
  page.Apply();
  EXPECT_EQ(prefs_.Editors[0].enabled, 0);
  EXPECT_STREQ(prefs_.Editors[1].path, "/opt/x/qnedit");
  EXPECT_STREQ(prefs_.Editors[2].name, "Photo Editor");
}

// Pins the order of the ten pages along with their titles, templates and help contexts. The two
// library pages stand at 5 and 7 with page numbers 16 and 2 in place of dialog templates.
TEST_F(PrefPages, PageTableOrderTitlesAndKinds) {
  auto proc = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; };
  PageProcedures procs{proc, proc, proc, proc, proc, proc, proc, proc};
  const auto table = BuildPreferencePageTable(reinterpret_cast<HINSTANCE>(1), appcore::kPreferencePageNames, procs,
                                              42, 7, "/x/help");
  ASSERT_EQ(table.size(), 10u);
  std::vector<std::string> titles;
  std::vector<int> templates;
  for (const PAGEENTRY& e : table) {
    titles.push_back(e.title);
    templates.push_back(e.templateId);
    EXPECT_STREQ(e.title, e.title2);
    EXPECT_STREQ(e.helpFile, "/x/help>d");
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"General", "Browser", "Image Editor", "Cache", "Thumbnail Size",
                                              "Associate", "Viewer", "Display", "Color Scheme", "Camera and Exif"}));
  EXPECT_EQ(templates, (std::vector<int>{201, 224, 202, 203, 204, 16, 206, 2, 208, 221}));
  EXPECT_EQ(table[5].kind, KTP_KIND_ASSOCIATION);
  EXPECT_EQ(table[5].parameter, 7);
  EXPECT_EQ(table[5].procedure, nullptr);
  EXPECT_EQ(table[5].helpContext, 1053);
  EXPECT_EQ(table[7].helpContext, 1054);
  EXPECT_EQ(table[0].parameter, 42);
  EXPECT_EQ(table[0].helpContext, 201);
  // Two titles are fewer than the table needs, so no pages are built at all.
  EXPECT_TRUE(BuildPreferencePageTable(nullptr, "General@Cache", procs, 0, 0, "").empty());
  // Exactly 13 pieces, just enough for a table, with a first title long enough to be cut.
  const std::string longTitle = "A page title much longer than the tree shows@B@C@D@E@F@G@H@I@J@K@L@M";
  EXPECT_STREQ(BuildPreferencePageTable(nullptr, longTitle, procs, 0, 0, "")[0].title, "A page title much longer than");

  ASSOCIATIONRECORD association;
  const std::string help = "db.hlp";
  FillAssociationRecord(association, reinterpret_cast<HINSTANCE>(1), "Photos", help);
  EXPECT_STREQ(association.progId, "VMB85.Image");
  // The first entry has a help id of its own, while the other two share 1055.
  EXPECT_EQ(association.entries[0].helpId, 1057);
  EXPECT_EQ(association.entries[2].helpId, 1055);
  EXPECT_EQ(association.entries[1].id, 1004);
}
