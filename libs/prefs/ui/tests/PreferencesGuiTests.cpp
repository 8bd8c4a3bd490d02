// The preferences dialog on a display: every page shown (with a screenshot
// of each), a changed thumbnail size reported to the caller, Defaults of
// the colour page, a refused field keeping its page, and the program
// chooser over the desktop's applications.

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/panel.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "appcommon/ColorScheme.h"
#include "appcore/Preferences.h"
#include "platform/HelpFile.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/uiframe/PreferenceDialog.h"
#include "prefs/ColorSchemePage.h"
#include "prefsui/PreferencesDialog.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// The tree's page indexes.
constexpr int kThumbnailPage = 4;
constexpr int kColorPage = 8;

class PrefsDialogTest : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
    prefs_.Load(nullptr);
    services_.colorScheme = &scheme_;
    services_.cmykProfiles = [](std::vector<std::string>& names) {
      names = {"Coated FOGRA39", "Uncoated FOGRA29"};
      return true;
    };
  }

  // The window of page `index` of the open dialog, selected.
  static wxWindow* ShowPage(wxDialog* d, int index) {
    auto* tree = dynamic_cast<CTreePreferenceDialog*>(d);
    if (!tree || index >= tree->GetPageCount()) return nullptr;
    tree->SelectPage(index);
    return tree->GetPage(index)->GetPageWindow();
  }
  // A click on button `id` of one page (the numbers repeat across pages).
  static void Click(wxWindow* page, int id) {
    wxWindow* button = platform::FindDlgItem(page, id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }
  static void Set(wxWindow* page, int id, const std::string& value) {
    std::string why;
    EXPECT_TRUE(vmbuitest::DialogScript::SetControl(page, id, value, &why)) << id << ": " << why;
  }
  int Run(vmbuitest::DialogScript& script) {
    int flags = -1;
    // The limit only catches a dialog that never ends: a script shoots up
    // to ten pages, and each shot may wait the busy-machine limit for its
    // paint, so a minute for all of them is not enough on a loaded machine.
    script.Run(
        [&] {
          flags = prefsui::ShowPreferences(prefs_, services_);
          return static_cast<INT_PTR>(IDOK);
        },
        vmbuitest::kBusyMachineLimit * 10);
    EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
    return flags;
  }

  appcore::CPreferences prefs_;
  CColorScheme scheme_;
  prefs::PageServices services_;
};

}  // namespace

TEST_F(PrefsDialogTest, EveryPageOpensAndIsShown) {
  const char* const names[] = {"general", "browser", "editor", "cache", "thumbnail-size",
                               "associate", "viewer", "display", "color-scheme", "camera-exif"};
  std::vector<std::string> titles;
  vmbuitest::DialogScript script;
  for (int i = 0; i < 10; ++i) {
    script.Do([&, i](wxDialog* d) {
      wxWindow* page = ShowPage(d, i);
      ASSERT_NE(page, nullptr) << i;
      titles.push_back(dynamic_cast<CTreePreferenceDialog*>(d)->GetPage(i)->GetCaption());
      vmbuitest::PumpPending();
      vmbuitest::SaveScreenshot(d, std::string("prefs-") + names[i]);
    });
  }
  script.Press(IDCANCEL);
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(titles, (std::vector<std::string>{"General", "Browser", "Image Editor", "Cache", "Thumbnail Size",
                                              "Associate", "Viewer", "Display", "Color Scheme", "Camera and Exif"}));
}

TEST_F(PrefsDialogTest, ChangedThumbnailSizeIsReported) {
  prefs_.Width = prefs_.Height = 96;
  prefs_.Lock = 1;
  prefs_.UseExifThumbnail = 0;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          wxWindow* page = ShowPage(d, kThumbnailPage);
          Set(page, 541, "320");  // larger than the preview: the note shows
          vmbuitest::PumpPending();
          vmbuitest::SaveScreenshot(d, "prefs-thumbnail-size-320");
          Set(page, 541, "200");
          vmbuitest::PumpPending();
          vmbuitest::SaveScreenshot(d, "prefs-thumbnail-size-200");
        })
      .Press(IDOK);
  const int flags = Run(script);
  EXPECT_TRUE(flags & appcore::PREF_CHANGED_THUMB_SIZE) << flags;
  EXPECT_EQ(prefs_.Width, 200);
  EXPECT_EQ(prefs_.Height, 200);  // the lock moved the height along
}

TEST_F(PrefsDialogTest, RefusedSizeKeepsItsPageOpen) {
  vmbuitest::MessageBoxRecorder boxes;
  int active = -1;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          ShowPage(d, 0);
          Set(ShowPage(d, kThumbnailPage), 541, "321");
          ShowPage(d, 0);
        })
      .Press(IDOK)
      .Do([&](wxDialog* d) { active = dynamic_cast<CTreePreferenceDialog*>(d)->GetActiveIndex(); })
      .Press(IDCANCEL);
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(active, kThumbnailPage);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("320"), std::string::npos);
}

TEST_F(PrefsDialogTest, ColorDefaultsRestoreTheScheme) {
  prefs_.bBkgColor = 0;
  prefs_.crBkg = 0x112233;
  prefs_.BackTexture_FullScr->m_mode = 0;
  prefs_.BackTexture_FullScr->m_colour = 0x00FF00;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          Click(ShowPage(d, kColorPage), 581);
          vmbuitest::PumpPending();
          vmbuitest::SaveScreenshot(d, "prefs-color-scheme-defaults");
        })
      .Press(IDOK);
  const int flags = Run(script);
  EXPECT_TRUE(flags & appcore::PREF_CHANGED_COLORS) << flags;
  EXPECT_EQ(prefs_.crBkg, prefs::kDefaultBackColor);
  EXPECT_EQ(prefs_.bBkgColor, 1);
  EXPECT_EQ(prefs_.BackTexture_FullScr->m_colour, prefs::kDefaultFullScreenColor);
  EXPECT_EQ(scheme_.GetBackColor(), prefs::kDefaultBackColor);
  EXPECT_TRUE(scheme_.GetUseBackColor());
}

TEST_F(PrefsDialogTest, ChooserOffersTheDesktopPrograms) {
  const fs::path tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  const fs::path bin = tmp / "bin";
  // The test's own data folder, where the desktop looks for applications.
  const fs::path apps = fs::path(g_get_user_data_dir()) / "applications";
  fs::create_directories(bin);
  fs::create_directories(apps);
  for (const char* name : {"paint", "retouch"}) {
    std::ofstream(bin / name) << "#!/bin/sh\n";
    chmod((bin / name).c_str(), 0755);
    std::ofstream(apps / (std::string("vmbtest-") + name + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << (bin / name).string() << " %F\n";
  }
  // Two entries of one program appear once.
  std::ofstream(apps / "vmbtest-paint-again.desktop")
      << "[Desktop Entry]\nType=Application\nName=Paint again\nExec=" << (bin / "paint").string() << "\n";
  // The desktop's program list learns of new entries from its folder
  // watch, which reports when it will: the chooser opens once it has.
  ASSERT_TRUE(vmbuitest::PumpUntil(
      [] {
        bool known = false;
        GList* all = g_app_info_get_all();
        for (GList* i = all; i; i = i->next) {
          const char* id = g_app_info_get_id(G_APP_INFO(i->data));
          if (id && std::string(id) == "vmbtest-retouch.desktop") known = true;
        }
        g_list_free_full(all, g_object_unref);
        return known;
      },
      "the new programs in the desktop's list"));

  prefs::ProgramPair pair{};
  int paints = 0, retouches = 0;
  bool okBefore = true;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          auto* list = vmbuitest::FindControl<wxListCtrl>(d, 701);
          ASSERT_NE(list, nullptr);
          okBefore = platform::FindDlgItem(d, IDOK)->IsEnabled();
          vmbuitest::SaveScreenshot(d, "prefs-choose-program");
          for (long i = 0; i < list->GetItemCount(); ++i) {
            if (list->GetItemText(i) == "paint") ++paints;
            if (list->GetItemText(i) != "retouch") continue;
            ++retouches;
            list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
          }
        })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return prefsui::ChooseProgram(nullptr, pair) ? IDOK : IDCANCEL; }), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(retouches, 1);
  EXPECT_FALSE(okBefore);
  EXPECT_STREQ(pair.name, "retouch");
  EXPECT_EQ(std::string(pair.path), (bin / "retouch").string());
}

// What the main window hears from one OK: hidden files asked for gives the
// reload flag, and a new cache folder and size reach the folder model
// through the services while the dialog applies.
TEST_F(PrefsDialogTest, HiddenFilesAndCacheChangesReachTheCaller) {
  constexpr int kBrowserPage = 1;
  constexpr int kCachePage = 3;
  prefs_.BrowseHidden = 0;
  prefs_.SaveCache = 1;
  prefs_.SameFolder = 0;
  prefs_.NoCacheLimit = 0;
  const fs::path folder = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "new-cache";
  std::vector<std::string> calls;
  services_.enableCache = [&](BOOL on) { calls.push_back("enable " + std::to_string(on)); };
  services_.setCacheFolder = [&](const std::string& f, BOOL same) {
    calls.push_back("folder " + f + " " + std::to_string(same));
  };
  services_.setCacheLimit = [&](int64_t k) { calls.push_back("limit " + std::to_string(k)); };
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          Set(ShowPage(d, kBrowserPage), 524, "1");
          wxWindow* cache = ShowPage(d, kCachePage);
          Set(cache, 541, "5000");
          Set(cache, 542, folder.string());
        })
      .Press(IDOK);
  const int flags = Run(script);
  EXPECT_TRUE(flags & appcore::PREF_CHANGED_RELOAD) << flags;
  EXPECT_EQ(prefs_.BrowseHidden, 1);
  EXPECT_TRUE(fs::is_directory(folder)) << "the page makes the folder it accepts";
  EXPECT_EQ(calls, (std::vector<std::string>{"enable 1", "folder " + folder.string() + " 0", "limit 5000"}));
}

// F1 opens the program's help at the topic of the page showing, its own
// pages and the file library's alike.
TEST_F(PrefsDialogTest, F1OpensThePagesTopic) {
  std::vector<platform::HelpRequest> asked;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return true;
  });
  vmbuitest::DialogScript script;
  for (int index : {kThumbnailPage, 5}) {
    script.Do([index](wxDialog* d) {
      ASSERT_NE(ShowPage(d, index), nullptr);
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = WXK_F1;
      key.SetEventObject(d);
      d->GetEventHandler()->ProcessEvent(key);
    });
  }
  script.Press(IDCANCEL);
  Run(script);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].file.filename(), "db.hlp");
  EXPECT_EQ(asked[0].topic, 204u);
  EXPECT_EQ(asked[1].file.filename(), "db.hlp");
  EXPECT_EQ(asked[1].topic, 1053u);
}
