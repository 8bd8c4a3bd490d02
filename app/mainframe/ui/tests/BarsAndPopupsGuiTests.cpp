// The main window's bars and popups on a display: the customisable toolbars
// and their dialog (kept after a restart), the shot-information bar, the
// media layout with its title bar, menu and month navigator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include <zip.h>

#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "ExifTestSupport.h"
#include "FrameGuiFixture.h"
#include "appcore/FileKinds.h"
#include "appcore/KnownPaths.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
#include "browsertreeui/LeftPane.h"
#include "mainframeui/CameraInfoBar.h"
#include "mainframe/CameraInfoText.h"
#include "mainframe/DesktopCommandLogic.h"
#include "mainframeui/CustomToolBar.h"
#include "mainframeui/ItemCommands.h"
#include "mainframeui/MainFrame.h"
#include "mainframe/MetadataCommandLogic.h"
#include "mainframeui/MediaTitleBar.h"
#include "mainframeui/PanePlaceholders.h"
#include "mainframeui/SplitFrames.h"
#include "mainframeui/ToolbarCustomizeDlg.h"
#include "metadata/NoteAudio.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/uiframe/DocTemplate.h"
#include "settings/SettingsStore.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vmbuitest/DialogScript.h"
#include "platform/ui/WindowSystem.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int ImageSide(CToolBar* bar) { return bar->FindToolByIndex(0)->GetBitmapBundle().GetDefaultSize().x; }

std::vector<UINT> ButtonsOf(CToolBar* bar) {
  std::vector<UINT> ids;
  for (int i = 0; i < bar->GetCount(); ++i) ids.push_back(bar->GetItemID(i));
  return ids;
}

// Runs `fn` on the window of that name once a modal loop shows it.
class WhenShownTimer : public wxTimer {
 public:
  WhenShownTimer(const char* name, std::function<void(wxWindow*)> fn)
      : name_(name), fn_(std::move(fn)), until_(wxGetLocalTimeMillis() + vmbuitest::kBusyMachineLimit.count()) {
    Start(20);
  }
  void Notify() override {
    wxWindow* w = wxWindow::FindWindowByName(name_);
    if (w && w->IsShown()) {
      Stop();
      fn_(w);
      wxTheApp->CallAfter([this] { delete this; });
    } else if (wxGetLocalTimeMillis() > until_) {
      Stop();
      ADD_FAILURE() << name_ << " never shown";
      wxTheApp->CallAfter([this] { delete this; });
    }
  }

 private:
  const char* name_;
  std::function<void(wxWindow*)> fn_;
  wxLongLong until_;
};

void WhenShown(const char* name, std::function<void(wxWindow*)> fn) { new WhenShownTimer(name, std::move(fn)); }

class BarsTest : public mainframetest::FrameGuiTest {
 protected:
  // The template goes with the frame, so that a frame made afterwards
  // starts afresh.
  void CloseFrame(CMainFrame* f) {
    FrameGuiTest::CloseFrame(f);
    tmpl_.reset();
  }
};

TEST_F(BarsTest, ToolbarCustomisedSavedAndRestoredAfterARestart) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  CCustomToolBar* bar = f->GetBrowserToolBar();
  // Nothing stored: the built-in arrangement with large pictures.
  const std::vector<UINT> builtIn = ButtonsOf(bar);
  EXPECT_EQ(builtIn.front(), 10201u);
  EXPECT_EQ(std::count_if(builtIn.begin(), builtIn.end(), [](UINT id) { return id != 0; }), 24);
  EXPECT_EQ(ImageSide(bar), 32);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "toolbar_built_in").empty());

  auto* dlg = new CToolbarCustomizeDlg(f);
  dlg->m_layouts[0].LoadBrowser(CCustomToolBar::DesktopWidth());
  dlg->m_layouts[1].LoadViewer(CCustomToolBar::DesktopWidth());
  dlg->Start();
  CToolbarButtonList* current = dlg->Current();
  CToolbarButtonList* available = dlg->Available();
  ASSERT_EQ(current->m_items.size(), 31u);  // 30 and the end marker
  EXPECT_EQ(current->m_items.back().number, kEndMarkerItem);
  EXPECT_EQ(available->m_items.front().number, kSeparatorItem);
  // The end marker cannot be removed or moved.
  current->SetSelection(30);
  dlg->Remove();
  EXPECT_EQ(current->m_items.size(), 31u);
  // Remove the first button: it goes back to the available list in table order.
  current->SetSelection(0);
  dlg->Remove();
  EXPECT_EQ(current->m_items.front().number, 2);  // 10434
  EXPECT_TRUE(std::any_of(available->m_items.begin(), available->m_items.end(),
                          [](const ToolbarListItem& i) { return i.number == 1; }));
  // Add the table's first button (position 0) at the top, then a separator after it.
  const auto up = std::find_if(available->m_items.begin(), available->m_items.end(),
                               [](const ToolbarListItem& i) { return i.number == 0; });
  ASSERT_NE(up, available->m_items.end());
  available->SetSelection(static_cast<int>(up - available->m_items.begin()));
  current->SetSelection(0);
  dlg->Add();
  EXPECT_EQ(current->m_items.front().number, 0);
  const size_t availableCount = available->m_items.size();
  available->SetSelection(0);
  current->SetSelection(1);
  dlg->Add();
  EXPECT_EQ(available->m_items.size(), availableCount);  // the separator stays available
  dlg->Move(1);
  EXPECT_EQ(current->m_items[2].number, kSeparatorItem);
  dlg->Show();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "toolbar_customize_dialog").empty());
  dlg->ChooseSize(0);
  dlg->Apply();
  dlg->Destroy();
  f->ReloadToolBars();
  const std::vector<UINT> mine = ButtonsOf(bar);
  ASSERT_GE(mine.size(), 3u);
  EXPECT_EQ(mine[0], 10414u);
  EXPECT_EQ(mine[1], 10434u);
  EXPECT_EQ(mine[2], 0u);
  EXPECT_EQ(ImageSide(bar), 16);
  EXPECT_EQ(CSettingsStore().GetString("LongToolbar", "Browser").rfind("0;2;-1;", 0), 0u);
  CloseFrame(f);

  // After a restart the saved arrangement and size come back.
  f = Make();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ButtonsOf(f->GetBrowserToolBar()), mine);
  EXPECT_EQ(ImageSide(f->GetBrowserToolBar()), 16);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "toolbar_customised_after_restart").empty());

  // Reset gives the built-in arrangement back.
  {
    CToolbarCustomizeDlg again(f);
    again.m_layouts[0].LoadBrowser(CCustomToolBar::DesktopWidth());
    again.m_layouts[1].LoadViewer(CCustomToolBar::DesktopWidth());
    again.Start();
    again.Reset();
    again.ChooseSize(1);
    again.Apply();
  }
  f->ReloadToolBars();
  EXPECT_EQ(ButtonsOf(f->GetBrowserToolBar()), builtIn);
  CloseFrame(f);
}

TEST_F(BarsTest, ShotInformationOfACameraPicture) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path picture = fs::path(VMB_CAMERA_EXIF_DIR) / "CanonEOS450D.jpg";
  f->ShowCameraInfoBar(TRUE);
  EXPECT_TRUE(f->IsCameraInfoBarVisible());
  f->UpdateCameraInfoBar(picture.c_str());
  CvmbCameraPropertyDB* bar = f->GetCameraInfoBar();
  ASSERT_TRUE(bar->HasExif());
  EXPECT_EQ(bar->FieldText(549), "Canon");
  EXPECT_NE(bar->FieldText(550).find("450D"), std::string::npos);
  EXPECT_FALSE(bar->FieldText(541).empty());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(bar, "shot_information_bar").empty());
  ASSERT_TRUE(bar->CopyToClipboard());
  if (wxTheClipboard->Open()) {
    wxTextDataObject text;
    if (wxTheClipboard->GetData(text)) {
      EXPECT_NE(text.GetText().utf8_string().find("Make: Canon\r\n"), std::string::npos);
    }
    wxTheClipboard->Close();
  }
  // No file: empty fields and no copy.
  f->UpdateCameraInfoBar(nullptr);
  EXPECT_FALSE(bar->HasExif());
  EXPECT_EQ(bar->FieldText(549), "");
  EXPECT_FALSE(bar->CopyToClipboard());
  // A bar far off the desktop comes back to the middle when shown.
  bar->Move(-5000, 100);
  f->ShowCameraInfoBar(TRUE);
  EXPECT_GE(bar->GetPosition().x, 0);
  CloseFrame(f);
}

std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The bar's Edit EXIF button on real camera files: the edit lands in the
// file, every other tag and the picture's own bytes stay; a read-only file
// the user keeps and a file that is no JPEG are left alone.
TEST_F(BarsTest, ShotInformationEditsTheShownFilesExif) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  std::vector<std::string> asked;
  std::vector<int> answers;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    asked.push_back(r.text);
    const int a = answers.empty() ? IDNO : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  });
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path dir = vmbtest::MakeScratchDir("edit-exif");
  CvmbCameraPropertyDB* bar = f->GetCameraInfoBar();
  f->ShowCameraInfoBar(TRUE);
  auto press = [&] {
    wxCommandEvent click(wxEVT_BUTTON, camera_info::kEditExif);
    bar->FindWindow(camera_info::kEditExif)->GetEventHandler()->ProcessEvent(click);
    return IDOK;
  };

  for (const char* name : {"CanonEOS450D.jpg", "NikonD70.jpg"}) {
    SCOPED_TRACE(name);
    const fs::path p = exiftest::CopyCameraFile(name, dir);
    const auto before = exiftest::ExifToolTags(p);
    const std::string picture = exiftest::ImageData(FileBytes(p));
    f->UpdateCameraInfoBar(p.c_str());
    ASSERT_TRUE(bar->FindWindow(camera_info::kEditExif)->IsEnabled());
    vmbuitest::DialogScript script;
    script.Set(541, "1/125").Press(IDOK);
    script.Run(press);
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
    EXPECT_EQ(exiftest::ExifTool(p, "EXIF:ExposureTime"), "1/125");
    EXPECT_EQ(exiftest::ImageData(FileBytes(p)), picture);
    // Every other tag reads as before; the shutter speed value and the light
    // value follow the exposure time, and the writer may move the thumbnail.
    auto after = exiftest::ExifToolTags(p);
    for (const auto& [tag, value] : before) {
      const bool follows = tag.find("ExposureTime") != std::string::npos || tag.find("ShutterSpeed") != std::string::npos ||
                           tag.find("LightValue") != std::string::npos;
      if (follows || tag.rfind("File:", 0) == 0 || tag.find("Offset") != std::string::npos) continue;
      EXPECT_EQ(after[tag], value) << tag;
    }
    // exiv2 reads the written file as well.
    int status = -1;
    exiftest::RunTool({"exiv2", "-q", "-K", "Exif.Photo.ExposureTime", "-Pv", p.string()}, &status);
    EXPECT_EQ(status, 0);
  }

  // A picture inside a zip archive is edited in a local copy: the edit goes
  // back into the archive.
  {
    SCOPED_TRACE("zip");
    fs::create_directories(dir / "to-zip");
    const fs::path source = exiftest::CopyCameraFile("NikonD70.jpg", dir / "to-zip");
    const fs::path zip = dir / "trip.zip";
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    ASSERT_GE(zip_file_add(za, "day1/shot.jpg", zip_source_file(za, source.c_str(), 0, -1), 0), 0);
    ASSERT_EQ(zip_close(za), 0);
    f->UpdateCameraInfoBar((zip / "day1" / "shot.jpg").c_str());
    ASSERT_TRUE(bar->FindWindow(camera_info::kEditExif)->IsEnabled());
    vmbuitest::DialogScript script;
    script.Set(541, "1/250").Press(IDOK);
    script.Run(press);
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
    std::string entry;
    za = zip_open(zip.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    if (zip_file_t* zf = zip_fopen(za, "day1/shot.jpg", 0)) {
      char buf[65536];
      for (zip_int64_t n; (n = zip_fread(zf, buf, sizeof buf)) > 0;) entry.append(buf, static_cast<size_t>(n));
      zip_fclose(zf);
    }
    zip_close(za);
    const fs::path out = dir / "from-zip.jpg";
    vmbtest::WriteFile(out, entry);
    EXPECT_EQ(exiftest::ExifTool(out, "EXIF:ExposureTime"), "1/250");
    EXPECT_EQ(exiftest::ImageData(entry), exiftest::ImageData(FileBytes(source)));
  }

  // Read-only and the user says no: no editor, the file as it was. The
  // file's mode decides, also for the superuser, who may write any file.
  {
    fs::create_directories(dir / "locked");
    const fs::path locked = exiftest::CopyCameraFile("CanonEOS450D.jpg", dir / "locked");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string lockedBytes = FileBytes(locked);
    f->UpdateCameraInfoBar(locked.c_str());
    answers = {IDNO};
    asked.clear();
    press();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_NE(asked.empty() ? std::string() : asked[0], std::string()) << "no read-only question";
    EXPECT_EQ(FileBytes(locked), lockedBytes);
    EXPECT_EQ(fs::status(locked).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }

  // A PNG under a JPEG's name is listed as refused and not touched.
  const fs::path png = dir / "not-really.jpg";
  vmbtest::WritePicture(png, vmbtest::MakeGradient(32, 24), vmbtest::PictureFormat::Png);
  const std::string pngBytes = FileBytes(png);
  f->UpdateCameraInfoBar(png.c_str());
  vmbuitest::DialogScript list;
  list.Press(IDOK);
  list.Run(press);
  EXPECT_TRUE(list.Errors().empty()) << list.Errors().front();
  EXPECT_EQ(FileBytes(png), pngBytes);
  CloseFrame(f);
  platform::ui::SetMessageBoxSink(previous);
}

// Edit EXIF on photos chosen in a zip archive: the edits go back into the
// archive, and when the archive is gone by then, each photo that could not
// go back is named to the user.
TEST_F(BarsTest, EditExifOfChosenPhotosNamesThoseThatCouldNotGoBack) {
  if (!exiftest::HaveExifTool()) GTEST_SKIP() << "exiftool is not installed (package libimage-exiftool-perl)";
  std::vector<std::string> told;
  auto previous = platform::ui::SetMessageBoxSink([&](const platform::ui::MessageBoxRequest& r) {
    told.push_back(r.text);
    return IDOK;
  });
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const fs::path dir = vmbtest::MakeScratchDir("edit-exif-chosen");
  fs::create_directories(dir / "parts");
  const std::vector<std::string> names{"a.jpg", "b.jpg"};
  const fs::path parts[] = {exiftest::CopyCameraFile("NikonD70.jpg", dir / "parts"),
                            exiftest::CopyCameraFile("CanonEOS450D.jpg", dir / "parts")};
  const fs::path zip = dir / "trip.zip";
  auto entry = [&](const std::string& name) {
    std::string bytes;
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY, &err);
    if (!za) return bytes;
    if (zip_file_t* zf = zip_fopen(za, ("day1/" + name).c_str(), 0)) {
      char buf[65536];
      for (zip_int64_t n; (n = zip_fread(zf, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
      zip_fclose(zf);
    }
    zip_close(za);
    return bytes;
  };

  for (const bool archiveGone : {false, true}) {
    SCOPED_TRACE(archiveGone ? "archive gone" : "archive in place");
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_GE(zip_file_add(za, ("day1/" + names[i]).c_str(), zip_source_file(za, parts[i].c_str(), 0, -1), 0), 0);
    ASSERT_EQ(zip_close(za), 0);
    const std::string day1 = (zip / "day1").string() + "/";
    ASSERT_TRUE(f->BrowseFolder(day1));
    vmbuitest::PumpPending();
    CBrowserList* list = f->GetFileView()->GetList();
    list->SetFocus();
    list->RestoreSelectionByNames(names);
    vmbuitest::PumpPending();
    CCmdUI ui(metacmd::kCmdEditExif);
    f->OnCmdMsg(metacmd::kCmdEditExif, CN_UPDATE_COMMAND_UI, &ui);
    ASSERT_TRUE(ui.m_bEnabled);
    told.clear();
    vmbuitest::DialogScript script;
    bool shown = false;
    script.Set(541, "1/250").Do([&](wxDialog*) {
      shown = true;
      if (archiveGone) fs::remove(zip);
    });
    script.Press(IDOK);
    script.Run([&] {
      f->RouteCommand(metacmd::kCmdEditExif);
      return IDOK;
    });
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
    EXPECT_TRUE(shown);
    if (!archiveGone) {
      EXPECT_EQ(told, std::vector<std::string>{});
      // The list lets go of the archive's photos once it moves on; the edit
      // was made on the photo the dialog opened at.
      ASSERT_TRUE(f->BrowseFolder(dir.string() + "/"));
      vmbuitest::PumpPending();
      std::vector<std::string> times;
      for (const std::string& name : names) {
        const fs::path out = dir / ("from-zip-" + name);
        vmbtest::WriteFile(out, entry(name));
        times.push_back(exiftest::ExifTool(out, "EXIF:ExposureTime"));
      }
      EXPECT_EQ(std::count(times.begin(), times.end(), "1/250"), 1) << ::testing::PrintToString(times);
    } else {
      std::vector<std::string> expected;
      for (const std::string& name : names) expected.push_back("\"" + day1 + name + "\" could not be changed.");
      EXPECT_EQ(told, expected);
    }
    vmbuitest::PumpPending();
  }
  CloseFrame(f);
  platform::ui::SetMessageBoxSink(previous);
}

// A month source with photos on two days of March 2021.
class FakeDates : public IPhotoDateSource {
 public:
  bool FindPreviousDate(int y, int m, int, int& oy, int& om, int& od) override {
    if (y * 12 + m <= 2021 * 12 + 3) return false;
    oy = 2021, om = 3, od = 20;
    return true;
  }
  bool FindNextDate(int y, int m, int, int& oy, int& om, int& od) override {
    if (y * 12 + m >= 2021 * 12 + 3) return false;
    oy = 2021, om = 3, od = 4;
    return true;
  }
  void GetDayCounts(int y, int m, int (&counts)[31]) override {
    if (y == 2021 && m == 3) counts[3] = 2, counts[19] = 5;
  }
  void SetDateFilter(int y, int m, int first, int last) override {
    filters.push_back({y, m, first, last});
  }
  std::vector<std::array<int, 4>> filters;
};

TEST_F(BarsTest, MediaLayoutWithItsMenuAndMonthNavigator) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  const bool labels = f->GetFileView()->GetList()->Geometry().ShowLabels();
  const auto thumb = f->GetFileView()->GetList()->GetThumbSize();
  const bool tab = f->LayoutSettings().ShowTabContainer;
  const int bars = f->GetBarFlags();
  // Message 2025 with 1 switches the layout on.
  ASSERT_TRUE(vmbuitest::PostAndPumpUntil(f->GetSafeHwnd(), kMsgEnterMediaLayout, 1, 0,
                                          [f] { return f->IsMediaLayout() != FALSE; }, "media layout"));
  ASSERT_NE(f->GetMediaTitleBar(), nullptr);
  EXPECT_EQ(f->GetMenuBar(), nullptr);
  EXPECT_FALSE(f->GetFileView()->GetList()->Geometry().ShowLabels());
  EXPECT_EQ(f->GetFileView()->GetList()->GetThumbSize().width, kMediaThumbSide);
  EXPECT_EQ(f->GetBarFlags(), 0);
  EXPECT_FALSE(f->GetTabContainer()->IsShownOnScreen());
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f->GetMediaTitleBar(), "media_title_bar").empty());
  EXPECT_FALSE(vmbuitest::SaveScreenshot(f, "media_layout").empty());

  // The menu: Down from "browse folders" to "browse by date", Return; the
  // month navigator opens on the latest month with photos.
  FakeDates dates;
  f->GetDatePopup().SetSource(&dates);
  int ineffective = 0;
  f->GetDatePopup().m_ineffectiveSound = [&] { ++ineffective; };
  std::string shotMenu, shotMonth;
  int menuRow = -2, hovered = 0, ineffectiveAtLastDate = -1;
  wxPoint day20;
  WhenShown("CPopupListDlg", [&](wxWindow* w) {
    auto* menu = dynamic_cast<CPopupListWindow*>(w);
    ASSERT_NE(menu, nullptr);
    menu->HandleKey(popup_key::kDown, false, false);
    menuRow = f->GetMediaMenu().CurrentRow();
    shotMenu = vmbuitest::SaveScreenshot(menu, "media_menu").string();
    WhenShown("CDateNavigatorPopup", [&](wxWindow* w2) {
      auto* month = dynamic_cast<CDateNavigatorWindow*>(w2);
      ASSERT_NE(month, nullptr);
      month->HandleKey(popup_key::kRight);  // the first day with photos
      // The mouse over a day frames it; off the days, nothing is framed.
      for (int y = 0; y < month->GetClientSize().y && day20 == wxPoint(); y += 4)
        for (int x = 0; x < month->GetClientSize().x; x += 4) {
          month->TrackHover(wxPoint(x, y));
          if (month->HoverDay() == 20) {
            day20 = wxPoint(x, y);
            break;
          }
        }
      hovered = month->HoverDay();
      shotMonth = vmbuitest::SaveScreenshot(month, "date_navigator").string();
      month->TrackHover(wxPoint(1, 1));
      EXPECT_EQ(month->HoverDay(), 0);
      // No date with photos before the first one: the "ineffective" sound.
      month->HandleKey(popup_key::kLeft);
      ineffectiveAtLastDate = ineffective;
      month->HandleKey(popup_key::kEscape);
    });
    menu->HandleKey(popup_key::kReturn, false, false);
  });
  f->ShowMediaMenu();
  EXPECT_EQ(menuRow, 2);
  EXPECT_FALSE(shotMenu.empty());
  EXPECT_FALSE(shotMonth.empty());
  EXPECT_EQ(hovered, 20);
  EXPECT_EQ(ineffectiveAtLastDate, 1);
  // The sound the popup plays is the resource library's own.
  metadata::WavFormat format;
  std::vector<uint8_t> pcm;
  EXPECT_TRUE(metadata::ReadWavData(platform::LoadResourceSound(AfxGetResourceHandle(), "Ineffective.WAV"), format, pcm));
  EXPECT_GT(pcm.size(), 1000u);
  EXPECT_EQ(f->GetDatePopup().Model().Year(), 2021);
  EXPECT_EQ(f->GetDatePopup().Model().Month(), 3);
  ASSERT_GE(dates.filters.size(), 2u);
  EXPECT_EQ(dates.filters.front(), (std::array<int, 4>{2021, 3, 1, 20}));  // the month up to its last photo
  EXPECT_EQ(dates.filters.back(), (std::array<int, 4>{2021, 3, 4, 4}));    // day 4 chosen

  // Command 10260 switches it off: everything as it was.
  f->RouteCommand(frame_cmd::kMediaLayout);
  vmbuitest::PumpPending();
  EXPECT_FALSE(f->IsMediaLayout());
  EXPECT_EQ(f->GetMediaTitleBar(), nullptr);
  ASSERT_NE(f->GetMenuBar(), nullptr);
  EXPECT_EQ(f->GetFileView()->GetList()->Geometry().ShowLabels(), labels);
  EXPECT_EQ(f->GetFileView()->GetList()->GetThumbSize(), thumb);
  EXPECT_EQ(f->LayoutSettings().ShowTabContainer, tab);
  EXPECT_EQ(f->GetBarFlags(), bars);
  CloseFrame(f);
}

TEST_F(BarsTest, MediaLayoutGivesBackTheViewItFound) {
  const fs::path folder = vmbtest::MakeScratchDir("media-restore");
  vmbtest::WritePicture(folder / "beach.jpg", vmbtest::MakeGradient(160, 120, 3, 1), vmbtest::PictureFormat::Jpeg);
  vmbtest::WritePicture(folder / "harbour.png", vmbtest::MakeGradient(120, 160, 3, 2), vmbtest::PictureFormat::Png);
  fs::create_directories(folder / "Trip");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  vmbuitest::PumpPending();
  CBrowserList* list = f->GetFileView()->GetList();
  CFolderModel* model = f->GetFileView()->GetModel();
  ASSERT_NE(model, nullptr);
  // A view of the user's own: sorted by size, pictures and folders only,
  // rows, the order pane open, the favourites tab chosen.
  model->Sort(SORT_SIZE);
  model->SetDisplayTypes(BI_KIND_IMAGE | BI_KIND_FOLDER);
  list->SetIconView(false);
  if (!f->LayoutSettings().ShowSlideShow) f->ToggleSlideshowTray();
  ASSERT_EQ(f->LayoutSettings().ShowSlideShow, 1);
  f->GetTabContainer()->SelectTab(CTabContainer::kFavorites);
  vmbuitest::PumpPending();
  const auto thumb = list->GetThumbSize();
  const bool labels = list->Geometry().ShowLabels();
  const bool tabShown = f->LayoutSettings().ShowTabContainer != 0;
  const bool previewShown = f->LayoutSettings().ShowPreview != 0;
  ASSERT_TRUE(f->GetOrderPane()->IsShownOnScreen());
  int left = 0, right = 0, third = 0;
  f->GetUpperFrame()->GetColumnWidths(left, right, third);
  // The left pane made wider by the user.
  f->GetUpperFrame()->SetColumnWidths(left + 37, -1, -1);
  vmbuitest::PumpPending();
  f->GetUpperFrame()->GetColumnWidths(left, right, third);

  f->RouteCommand(frame_cmd::kMediaLayout);
  vmbuitest::PumpPending();
  ASSERT_TRUE(f->IsMediaLayout());
  EXPECT_TRUE(list->IsMediaLayout());
  EXPECT_TRUE(list->IsIconView());
  EXPECT_EQ(model->GetDisplayTypes(), static_cast<DWORD>(-1));
  EXPECT_EQ(model->GetSortType(), SORT_SIZE);
  EXPECT_EQ(list->GetThumbSize().width, kMediaThumbSide);
  // The order pane's row is hidden, not closed: the layout keeps it.
  EXPECT_FALSE(f->GetOrderPane()->IsShownOnScreen());
  EXPECT_EQ(f->LayoutSettings().ShowSlideShow, 1);
  // ".." is the way up, drawn with its own picture; names inside the cells.
  ASSERT_EQ(f->GetFileView()->GetModel(), model);
  ASSERT_GT(model->GetSize(), 0) << model->GetFolderPath() << " " << list->GetItemCount();
  EXPECT_STREQ(model->GetItemAt(0)->szName, "..");
  // The layout starts on the first item, chosen in the thumbnails; 1150
  // chooses another.
  EXPECT_EQ(list->GetFocusIndex(), 0);
  EXPECT_EQ(list->GetSelectedIndexes(), std::vector<int32_t>{0});
  ASSERT_TRUE(vmbuitest::PostAndPumpUntil(f->GetSafeHwnd(), 1150, 0, 2,
                                          [list] { return list->GetFocusIndex() == 2; }, "item 2 chosen"));
  EXPECT_EQ(list->GetSelectedIndexes(), std::vector<int32_t>{2});
  vmbuitest::PumpPending();
  EXPECT_FALSE(vmbuitest::SaveScreenshot(list->GetThumbWindow(), "media_layout_list").empty());

  f->RouteCommand(frame_cmd::kMediaLayout);
  vmbuitest::PumpPending();
  EXPECT_FALSE(f->IsMediaLayout());
  EXPECT_FALSE(list->IsMediaLayout());
  EXPECT_FALSE(list->IsIconView());
  EXPECT_EQ(model->GetSortType(), SORT_SIZE);
  EXPECT_EQ(model->GetDisplayTypes(), static_cast<DWORD>(BI_KIND_IMAGE | BI_KIND_FOLDER));
  EXPECT_EQ(list->GetThumbSize(), thumb);
  EXPECT_EQ(list->Geometry().ShowLabels(), labels);
  EXPECT_EQ(f->LayoutSettings().ShowTabContainer != 0, tabShown);
  EXPECT_EQ(f->LayoutSettings().ShowPreview != 0, previewShown);
  EXPECT_EQ(f->GetTabContainer()->GetCurrentTab(), CTabContainer::kFavorites);
  EXPECT_TRUE(f->GetOrderPane()->IsShownOnScreen());
  EXPECT_EQ(f->LayoutSettings().ShowSlideShow, 1);
  int leftAfter = 0, rightAfter = 0, thirdAfter = 0;
  f->GetUpperFrame()->GetColumnWidths(leftAfter, rightAfter, thirdAfter);
  EXPECT_EQ(leftAfter, left);
  ASSERT_GT(model->GetSize(), 0);
  EXPECT_STRNE(model->GetItemAt(0)->szName, "..");
  EXPECT_NE(f->GetMenuBar(), nullptr);
  CloseFrame(f);
}

// A key as the frame sees it (its char hook).
void PressOnFrame(CMainFrame* f, int key) {
  wxKeyEvent e(wxEVT_CHAR_HOOK);
  e.m_keyCode = key;
  e.SetEventObject(f);
  f->GetEventHandler()->ProcessEvent(e);
}

TEST_F(BarsTest, DatePopupWalksTheAlbumsMonthsFromTheMediaMenu) {
  // The program's album source with two photos of different months.
  RegisterAlbumSourceFactory();
  const fs::path photos = vmbtest::MakeScratchDir("album");
  const fs::path exif = VMB_CAMERA_EXIF_DIR;
  fs::copy_file(exif / "CanonEOS450D.jpg", photos / "popup_canon.jpg");  // taken 2008-04-15
  fs::copy_file(exif / "NikonD70.jpg", photos / "popup_nikon.jpg");      // taken 2004-11-21
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  auto* album = dynamic_cast<CVfsAlbumSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM));
  ASSERT_NE(album, nullptr);
  // The album lives as long as the process and numbers a name it met
  // before, so these names are this test's own.
  const std::vector<std::string> added{(photos / "popup_canon.jpg").string(), (photos / "popup_nikon.jpg").string()};
  const std::unique_ptr<void, std::function<void(void*)>> cleanup(album, [&](void*) {
    album->SetDateFilter(0, 0, 0, 0, 0, 0);
    for (const std::string& p : added) album->RemoveByPath(p);
  });
  for (const std::string& p : added) ASSERT_TRUE(album->AddFile(p));
  const std::string root = album->GetRootName();
  ASSERT_TRUE(vmbuitest::PostAndPumpUntil(f->GetSafeHwnd(), kMsgEnterMediaLayout, 1, 0,
                                          [f] { return f->IsMediaLayout() != FALSE; }, "media layout"));
  vmbuitest::PumpPending();

  // What the list shows: the album's folder and its items.
  auto listed = [f] {
    std::vector<std::string> names;
    CFileView* view = f->GetFileView();
    CFolderModel* model = view ? view->GetModel() : nullptr;
    if (!model) return names;
    model->WithItems([&] {
      for (int i = 0; i < model->GetSize(); ++i)
        if (const BROWSERITEM* item = model->GetItemAt(i)) names.push_back(item->szName);
    });
    return names;
  };
  auto folder = [f] {
    std::string path = f->GetCurrentFolder();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  };

  // Each month the popup showed: year, month, selected day, the days with
  // photos and the title; and what the list held meanwhile.
  struct Shown {
    int year, month, selected;
    std::vector<int> marked;
    std::string title;
    std::vector<std::string> list;
    std::string folder;
  };
  std::vector<Shown> shown;
  auto note = [&] {
    const CDateNavigatorPopup& p = f->GetDatePopup();
    std::vector<int> marked;
    for (int d = 1; d <= 31; ++d)
      if (p.Grid().HasPhotos(d)) marked.push_back(d);
    // The list follows through the frame's refresh and sort messages.
    vmbuitest::PumpPending();
    shown.push_back({f->GetDatePopup().Model().Year(), f->GetDatePopup().Model().Month(), p.SelectedDay(), marked,
                     p.Title(), listed(), folder()});
  };
  int firstRow = -2, dateRow = -2;
  std::string shot, shotDay;
  bool forwardedWhileOpen = false;
  WhenShown("CPopupListDlg", [&](wxWindow* w) {
    auto* menu = dynamic_cast<CPopupListWindow*>(w);
    ASSERT_NE(menu, nullptr);
    firstRow = f->GetMediaMenu().CurrentRow();
    PressOnFrame(f, WXK_DOWN);  // a key reaching the frame goes to the menu
    dateRow = f->GetMediaMenu().CurrentRow();
    WhenShown("CDateNavigatorPopup", [&](wxWindow* w2) {
      ASSERT_EQ(f->GetDatePopup().Window(), dynamic_cast<CDateNavigatorWindow*>(w2));
      forwardedWhileOpen = f->IsPopupRunning();
      note();
      shot = vmbuitest::SaveScreenshot(w2, "date_popup_album").string();
      vmbuitest::SaveWholeScreen("date_popup_over_media_layout");
      PressOnFrame(f, WXK_LEFT);  // before the first day with photos: the previous date
      note();
      shotDay = vmbuitest::SaveScreenshot(w2, "date_popup_album_day").string();
      PressOnFrame(f, WXK_RIGHT);  // after the last: the next date
      note();
      PressOnFrame(f, WXK_HOME);  // the month before, without photos
      note();
      PressOnFrame(f, WXK_RETURN);
    });
    menu->HandleKey(popup_key::kReturn, false, false);
  });
  f->ShowMediaMenu();
  EXPECT_EQ(firstRow, 1);
  EXPECT_EQ(dateRow, 2);
  EXPECT_TRUE(forwardedWhileOpen);
  EXPECT_FALSE(shot.empty());
  EXPECT_FALSE(shotDay.empty());
  // The day with photos stands on the desktop's selection colour (seen
  // through the popup's translucency: the same colour, darker).
  {
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(shot), wxBITMAP_TYPE_PNG));
    const wxColour mark = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const double markSum = mark.Red() + mark.Green() + mark.Blue();
    ASSERT_GT(markSum, 0);
    int marked = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) {
        const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
        const double k = (r + g + b) / markSum;
        marked += k > 0.3 && std::abs(r - k * mark.Red()) < 8 && std::abs(g - k * mark.Green()) < 8 &&
                  std::abs(b - k * mark.Blue()) < 8;
      }
    EXPECT_GT(marked, 300);
  }
  ASSERT_EQ(shown.size(), 4u);
  // Opens on the latest month with photos, the list narrowed to that month.
  EXPECT_EQ(shown[0].year, 2008);
  EXPECT_EQ(shown[0].month, 4);
  EXPECT_EQ(shown[0].selected, 0);
  EXPECT_EQ(shown[0].marked, std::vector<int>{15});
  EXPECT_EQ(shown[0].title, "2008 April");
  EXPECT_EQ(shown[0].folder, root);
  EXPECT_EQ(shown[0].list, std::vector<std::string>{"popup_canon.jpg"});
  // Left: the previous date with photos, its day chosen.
  EXPECT_EQ(shown[1].year, 2004);
  EXPECT_EQ(shown[1].month, 11);
  EXPECT_EQ(shown[1].selected, 21);
  EXPECT_EQ(shown[1].marked, std::vector<int>{21});
  EXPECT_EQ(shown[1].title, "2004 November");
  EXPECT_EQ(shown[1].list, std::vector<std::string>{"popup_nikon.jpg"});
  // Right: back to April 2008 and its day.
  EXPECT_EQ(shown[2].year, 2008);
  EXPECT_EQ(shown[2].month, 4);
  EXPECT_EQ(shown[2].selected, 15);
  EXPECT_EQ(shown[2].list, std::vector<std::string>{"popup_canon.jpg"});
  // Home: March 2008 has no photos and an empty list.
  EXPECT_EQ(shown[3].month, 3);
  EXPECT_EQ(shown[3].selected, 0);
  EXPECT_TRUE(shown[3].marked.empty());
  EXPECT_TRUE(shown[3].list.empty());
  EXPECT_FALSE(f->IsPopupRunning());
  EXPECT_EQ(f->GetDatePopup().Window(), nullptr);
  CloseFrame(f);
}

TEST_F(BarsTest, PopupListRunsWithMouseAndKeys) {
  CPopupListDlg list;
  EXPECT_EQ(list.Run(nullptr), -1);  // no texts, no window
  list.m_texts = {"First", "A row much wider than two hundred pixels", "Last"};
  list.m_x = 5000;
  list.m_y = 5000;
  WhenShown("CPopupListDlg", [](wxWindow* window) {
    auto* w = dynamic_cast<CPopupListWindow*>(window);
    ASSERT_NE(w, nullptr);
    const wxRect r = w->GetScreenRect();
    const wxRect screen = wxGetClientDisplayRect();
    EXPECT_LE(r.GetRight(), wxGetDisplaySize().x - 1);
    EXPECT_LE(r.GetBottom(), wxGetDisplaySize().y - 1);
    EXPECT_GT(r.width, 200);
    (void)screen;
    EXPECT_FALSE(vmbuitest::SaveScreenshot(w, "popup_list").empty());
    w->HandleKey(popup_key::kUp, false, false);  // from the first row to the last
    w->HandleKey(popup_key::kReturn, false, false);
  });
  EXPECT_EQ(list.Run(nullptr), 2);
  WhenShown("CPopupListDlg", [](wxWindow* window) {
    auto* w = dynamic_cast<CPopupListWindow*>(window);
    ASSERT_NE(w, nullptr);
    w->HandleKey('M', true, true);
  });
  EXPECT_EQ(list.Run(nullptr), -1);
}

TEST_F(BarsTest, LogoOpensOnlyWebAddressesAndKeepsItsPicture) {
  wxFrame host(nullptr, wxID_ANY, "host");
  auto* logo = new CLogoButton(&host);
  EXPECT_TRUE(logo->Link().empty());
  EXPECT_FALSE(logo->OpenLink());  // no address: nothing happens
  logo->SetLink("file:///etc/passwd");
  EXPECT_FALSE(logo->OpenLink());
  logo->SetLink("http://example.org/ ; touch /tmp/x");
  EXPECT_FALSE(logo->OpenLink());
  const fs::path dir = fs::temp_directory_path();
  const fs::path bmp = vmbtest::WritePicture(dir / "logo.bmp", vmbtest::MakeGradient(40, 20), vmbtest::PictureFormat::Bmp);
  ASSERT_TRUE(logo->LoadLogoPicture(bmp.string()));
  EXPECT_EQ(logo->Picture().GetWidth(), 40);
  const fs::path png = vmbtest::WritePicture(dir / "logo.png", vmbtest::MakeGradient(10, 10), vmbtest::PictureFormat::Png);
  EXPECT_FALSE(logo->LoadLogoPicture(png.string()));  // not "BM": the old picture stays
  EXPECT_EQ(logo->Picture().GetWidth(), 40);
  EXPECT_FALSE(logo->LoadLogoPicture((dir / "missing.bmp").string()));
  // A FIFO or a device under the logo's name is refused at once, and the old
  // picture stays.
  const fs::path special = vmbtest::MakeScratchDir("logo");
  vmbtest::MakeFifo(special / "pipe.bmp");
  vmbtest::LinkToZeroDevice(special / "zero.bmp");
  for (const char* name : {"pipe.bmp", "zero.bmp"}) {
    bool loaded = true;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit, [&] { loaded = logo->LoadLogoPicture((special / name).string()); },
        {special / "pipe.bmp"}))
        << name;
    EXPECT_FALSE(loaded) << name;
  }
  EXPECT_EQ(logo->Picture().GetWidth(), 40);
}

// The toolbar buttons that drop menus down: a click shows the menu below the
// button, pressed while the menu is up, and the frame carries out the chosen
// item with the item's state from the frame.
TEST_F(BarsTest, ToolbarButtonsDropTheirMenusDown) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  f->SetSize(1000, 600);
  vmbuitest::PumpPending();
  CCustomToolBar* bar = f->GetBrowserToolBar();
  const std::map<UINT, UINT> browserMenus{{15205, 40}, {15206, 41}, {15207, 42}, {15208, 43}};
  EXPECT_EQ(bar->GetDropDownMenus(), browserMenus);
  EXPECT_EQ(f->GetViewerToolBar()->GetDropDownMenus(), (std::map<UINT, UINT>{{15225, 44}}));
  for (const auto& [command, menu] : browserMenus) {
    // The button's own command is taken, so the button is enabled.
    CCmdUI ui(command);
    f->DoUpdate(ui, TRUE);
    EXPECT_TRUE(ui.m_bEnabled) << command;
    EXPECT_NE(platform::LoadPopupMenu(AfxGetResourceHandle(), menu, 0), nullptr) << menu;
  }
  EXPECT_NE(platform::LoadPopupMenu(AfxGetResourceHandle(), 44, 0), nullptr);
  const int index = bar->CommandToIndex(15207);  // Show, in the built-in layout
  ASSERT_GE(index, 0);
  wxAuiToolBarItem* show = bar->FindToolByIndex(index);
  EXPECT_TRUE(show->HasDropDown());
  EXPECT_FALSE(bar->FindToolByIndex(bar->CommandToIndex(10201))->HasDropDown());

  const bool foldersShown = Update(f, 10222).m_nCheck != 0;
  std::vector<UINT> items;
  bool pressed = false, foldersChecked = false;
  f->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    wxMenu* menu = e.GetMenu();
    if (!menu || !items.empty()) return;
    for (wxMenuItem* item : menu->GetMenuItems()) items.push_back(platform::ui::ProgramId(item->GetId()));
    pressed = (show->GetState() & wxAUI_BUTTON_STATE_PRESSED) != 0;
    wxTheApp->CallAfter([&, menu] {
      if (wxMenuItem* folders = menu->FindItem(static_cast<int>(platform::ui::ToolkitId(10222))))
        foldersChecked = folders->IsChecked();
      vmbuitest::SaveWholeScreen("toolbar_show_menu");
      wxUIActionSimulator sim;
      sim.Char(WXK_DOWN);
      sim.Char(WXK_RETURN);
    });
  });
  wxUIActionSimulator sim;
  const wxRect r = bar->GetToolRect(show->GetId());
  sim.MouseMove(vmbuitest::ScreenPoint(bar, wxPoint(r.x + r.width / 2, r.y + r.height / 2)));
  vmbuitest::PumpPending();
  sim.MouseClick();
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return (Update(f, 10222).m_nCheck != 0) != foldersShown; }, "folders toggled"));
  EXPECT_EQ(items, (std::vector<UINT>{10222, 10223, 10224, 10225, 10226}));
  EXPECT_TRUE(pressed);
  EXPECT_EQ(foldersChecked, foldersShown);
  EXPECT_FALSE(show->GetState() & wxAUI_BUTTON_STATE_PRESSED);
  // A button without a menu drops nothing down.
  EXPECT_FALSE(bar->TrackDropDown(10201));
  CloseFrame(f);
}

// A toolbar button's tip shows while the pointer rests on the button, by
// the pointer and on the screen, and goes when the pointer leaves it.
TEST_F(BarsTest, AToolbarButtonsTipShowsByThePointerAndGoesWithIt) {
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  f->SetSize(1000, 700);  // larger than half the screen (ScreenPoint on Wayland)
  vmbuitest::PumpPending();
  CCustomToolBar* bar = f->GetBrowserToolBar();
  wxAuiToolBarItem* open = bar->FindToolByIndex(bar->CommandToIndex(10201));
  ASSERT_NE(open, nullptr);
  const wxRect r = bar->GetToolRect(open->GetId());
  const wxPoint on = vmbuitest::ScreenPoint(bar, r.GetPosition() + r.GetSize() / 2);
  ASSERT_TRUE(vmbuitest::MappedPopups().empty());
  wxUIActionSimulator sim;
  sim.MouseMove(on);
  vmbuitest::PumpPending();
  sim.MouseMove(on + wxPoint(2, 2));
  ASSERT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().size() == 1; }, "the button's tip shown"));
  EXPECT_EQ(bar->GetToolTipText(), open->GetShortHelp());
  // Just below the pointer. (On Wayland the toolkit tells no sure place
  // of a popup; the screenshot shows it.)
  const wxRect tip = vmbuitest::MappedPopups()[0];
  if (!platform::ui::OnWayland()) {
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wxGetDisplaySize()).Contains(tip)) << tip.x << "," << tip.y;
    EXPECT_GT(tip.y, on.y);
    EXPECT_LT(tip.y, on.y + 64);
    EXPECT_LE(tip.x, on.x + 32);
    EXPECT_GE(tip.GetRight(), on.x - 32);
  }
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("toolbar_button_tip").empty());
  // Off to the empty end of the menu bar.
  wxMenuBar* menus = f->GetMenuBar();
  ASSERT_NE(menus, nullptr);
  sim.MouseMove(vmbuitest::ScreenPoint(menus, wxPoint(menus->GetSize().x - 20, menus->GetSize().y / 2)));
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "the tip gone"));
  CloseFrame(f);
}

// The menu bar by the keyboard: F10 opens the first menu, Right the next,
// whose window hangs below the bar on the screen; the arrows go down to an
// item and Return carries it out.
TEST_F(BarsTest, F10AndTheArrowsChooseAMenuBarItem) {
  const fs::path folder = vmbtest::MakeScratchDir("keys");
  for (const char* name : {"a.jpg", "b.jpg"})
    vmbtest::WritePicture(folder / name, vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  f->SetSize(1000, 700);  // larger than half the screen (ScreenPoint on Wayland)
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  CBrowserList* list = f->GetFileView()->GetList();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return list->GetItemCount() == 2; }, "the pictures listed"));
  ASSERT_TRUE(f->SelectedNames().empty());
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenu* edit = bar->GetMenu(1);
  ASSERT_EQ(bar->GetMenuLabelText(1), "Edit");
  bool editOpen = false;
  int highlighted = wxID_NONE;
  f->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
    e.Skip();
    if (e.GetMenu() == edit) editOpen = true;
  });
  f->Bind(wxEVT_MENU_HIGHLIGHT, [&](wxMenuEvent& e) {
    e.Skip();
    highlighted = e.GetMenuId();
  });
  // Where the bar is on the screen, for the menu's window below it.
  const wxPoint barBottom = vmbuitest::ScreenPoint(bar, wxPoint(0, bar->GetSize().y));
  // The keys go to the active window: on Wayland the compositor makes the
  // new frame active when it gets to it.
  ASSERT_TRUE(vmbuitest::BringToFront(f, "the frame active"));
  ASSERT_TRUE(vmbuitest::PressKeyUntil(
      WXK_F10, [] { return vmbuitest::MappedPopups().size() == 1; }, "the first menu open"));
  ASSERT_TRUE(vmbuitest::PressKeyUntil(
      WXK_RIGHT, [&] { return editOpen && vmbuitest::MappedPopups().size() == 1; }, "the Edit menu open"));
  const wxRect shown = vmbuitest::MappedPopups()[0];
  if (!platform::ui::OnWayland()) {  // (as for the tip above)
    EXPECT_TRUE(wxRect(wxPoint(0, 0), wxGetDisplaySize()).Contains(shown)) << shown.x << "," << shown.y;
    EXPECT_GE(shown.y, barBottom.y - 2);
    EXPECT_LE(shown.y, barBottom.y + 8);
    EXPECT_GT(shown.x, barBottom.x);
  }
  EXPECT_FALSE(vmbuitest::SaveWholeScreen("edit_menu_by_keys").empty());
  const int selectAll = static_cast<int>(platform::ui::ToolkitId(10108));
  wxUIActionSimulator keys;
  for (size_t presses = 0; highlighted != selectAll && presses < edit->GetMenuItemCount(); ++presses) {
    const int before = highlighted;
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return highlighted != before; }, "the next item highlighted"));
  }
  ASSERT_EQ(highlighted, selectAll);
  keys.Char(WXK_RETURN);
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return f->SelectedNames().size() == 2; }, "all chosen"));
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "the menu closed"));
  CloseFrame(f);
}

// With a picture chosen the File menu holds the picture's items; its first
// opening shows every item down to Exit, as the next one does, with no
// scroll arrow.
TEST_F(BarsTest, FileMenuShowsAllItsItemsAtItsFirstOpening) {
  const fs::path folder = vmbtest::MakeScratchDir("menu");
  vmbtest::WritePicture(folder / "a.jpg", vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Jpeg);
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  f->SetSize(1000, 700);  // larger than half the screen (ScreenPoint on Wayland)
  ASSERT_TRUE(f->BrowseFolder(folder.string()));
  CBrowserList* list = f->GetFileView()->GetList();
  ASSERT_TRUE(vmbuitest::PumpUntil([&] { return list->GetItemCount() == 1; }, "the picture listed"));
  Select(f, {"a.jpg"});
  vmbuitest::PumpPending();
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenu* file = bar->GetMenu(0);
  ASSERT_TRUE(vmbuitest::MappedPopups().empty());

  for (const char* opening : {"first", "second"}) {
    ASSERT_TRUE(vmbuitest::ClickMenuTitle(bar, 0)) << opening;
    vmbuitest::PumpPending();
    EXPECT_NE(file->FindChildItem(static_cast<int>(platform::ui::ToolkitId(itemcmd::kImageInfo))), nullptr) << opening;
    EXPECT_TRUE(vmbuitest::ShownMenuFitsWhole(file)) << opening;
    EXPECT_FALSE(vmbuitest::SaveWholeScreen(std::string("file_menu_") + opening + "_opening").empty());
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "the menu closed")) << opening;
  }
  CloseFrame(f);
}

// A menu filled as it opens shows what it was filled with: the favourites
// added since its last opening show with the others, with no scroll arrow,
// and the main window hears of each opening once.
TEST_F(BarsTest, FavoritesMenuShowsTheFavouritesAddedSinceItsLastOpening) {
  char folderBuf[MAX_PATH] = {};
  appcore::GetFavoritesFolder(folderBuf, sizeof folderBuf);
  const fs::path favorites = folderBuf;
  const fs::path places = vmbtest::MakeScratchDir("places");
  const char* const names[] = {"Alps", "Beach", "Canyon", "Delta"};
  for (const char* name : names) fs::create_directories(places / name);
  fs::create_directories(favorites);
  fs::create_symlink(places / names[0], favorites / "Alps.lnk");
  CMainFrame* f = Make();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->BrowseFolder(places.string()));
  wxMenuBar* bar = f->GetMenuBar();
  ASSERT_NE(bar, nullptr);
  wxMenu* menu = bar->GetMenu(desktopcmd::kFavoritesPopup);
  struct Openings {
    wxMenu* menu;
    int count = 0;
    void On(wxMenuEvent& event) {
      event.Skip();
      if (event.GetMenu() == menu) ++count;
    }
  } openings{menu};
  f->Bind(wxEVT_MENU_OPEN, &Openings::On, &openings);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(vmbuitest::ClickMenuTitle(bar, desktopcmd::kFavoritesPopup));
    vmbuitest::PumpPending();
    const int shown = round == 1 ? 1 : 4;
    for (int i = 0; i < 4; ++i) {
      const wxMenuItem* item = menu->FindChildItem(static_cast<int>(platform::ui::ToolkitId(desktopcmd::kFirstFavorite + i)));
      EXPECT_EQ(item != nullptr, i < shown) << names[i];
    }
    EXPECT_TRUE(vmbuitest::ShownMenuFitsWhole(menu));
    EXPECT_EQ(openings.count, round);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(vmbuitest::PumpUntil([] { return vmbuitest::MappedPopups().empty(); }, "the menu closed"));
    // Added meanwhile, as the Favorites page or a second window adds them.
    if (round == 1)
      for (const char* name : {names[1], names[2], names[3]})
        fs::create_symlink(places / name, favorites / (std::string(name) + ".lnk"));
  }
  EXPECT_FALSE(f->IsMenuOpen());
  f->Unbind(wxEVT_MENU_OPEN, &Openings::On, &openings);
  CloseFrame(f);
}

}  // namespace
