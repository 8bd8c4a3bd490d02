// The tree preference dialog driven by test page procedures over the test
// resource library's page templates.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/dialog.h>

#include "k32File/DesktopEntry.h"
#include "k32File/TreePreference.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/PreferenceDialog.h"
#include "vmbuitest/DialogScript.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/UiTest.h"

namespace {

// What one test page saw; the record a page edits.
struct PageRecord {
  LPARAM initParam = 0;
  int inits = 0;
  int validates = 0;
  int applies = 0;
  LRESULT refuseWith = 0;  // answer to the validate request
  std::vector<WPARAM> commands;  // notifications of the page's controls
};

INT_PTR TestPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam, PageRecord*& rec) {
  if (msg == WM_INITDIALOG) {
    rec = reinterpret_cast<PageRecord*>(lParam);
    rec->initParam = lParam;
    ++rec->inits;
    return TRUE;
  }
  if (msg != WM_COMMAND || !rec) return FALSE;
  if (wParam == KTP_VALIDATE) {
    ++rec->validates;
    k32SetPageResult(page, rec->refuseWith);
  } else if (wParam == IDOK) {
    ++rec->applies;
    k32SetPageResult(page, 1);
  } else {
    rec->commands.push_back(wParam);
  }
  return TRUE;
}

// Each page keeps its record pointer in a variable of its own.
PageRecord* g_first = nullptr;
PageRecord* g_second = nullptr;
INT_PTR FirstPageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return TestPageProc(h, m, w, l, g_first); }
INT_PTR SecondPageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return TestPageProc(h, m, w, l, g_second); }

PAGEENTRY Entry(HINSTANCE lib, int templateId, const char* title, DLGPROC proc, PageRecord* rec) {
  PAGEENTRY e{};
  e.kind = KTP_KIND_PAGE;
  e.module = proc ? lib : nullptr;
  e.templateId = templateId;
  std::strncpy(e.title, title, sizeof(e.title) - 1);
  std::strncpy(e.title2, title, sizeof(e.title2) - 1);
  e.procedure = proc;
  e.parameter = reinterpret_cast<LPARAM>(rec);
  e.helpContext = templateId;
  return e;
}

CTreePreferenceDialog* TreeDialog(wxDialog* d) { return dynamic_cast<CTreePreferenceDialog*>(d); }

class TreePreferenceTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_NE(lib_, nullptr);
    g_first = g_second = nullptr;
    // Page template 200 holds edit 541, 201 check box 521.
    entries_ = {Entry(lib_, 200, "General", FirstPageProc, &first_),
                Entry(lib_, 201, "Browser", SecondPageProc, &second_),
                Entry(nullptr, KTP_PAGE_ASSOCIATION, "Associate", nullptr, nullptr),
                Entry(nullptr, KTP_PAGE_DISPLAY, "Display", nullptr, nullptr)};
    entries_[2].kind = KTP_KIND_ASSOCIATION;
  }
  void TearDown() override {
    UiTest::TearDown();
    if (lib_) FreeResourceLibrary(lib_);
  }
  INT_PTR Run(vmbuitest::DialogScript& script) {
    return script.Run([&] {
      return k32ShowTreePreference(nullptr, static_cast<int>(entries_.size()), entries_.data());
    });
  }

  HINSTANCE lib_ = LoadResourceLibrary("TestRes");
  PageRecord first_, second_;
  std::vector<PAGEENTRY> entries_;
};

TEST_F(TreePreferenceTest, AllPagesAgreeEveryPageAppliedOnceAndOk) {
  std::vector<std::string> titles;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          CTreePreferenceDialog* tree = TreeDialog(d);
          ASSERT_NE(tree, nullptr);
          for (int i = 0; i < tree->GetPageCount(); ++i) titles.push_back(tree->GetPage(i)->GetCaption());
        })
      .Press(IDOK);
  EXPECT_EQ(Run(script), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(titles, (std::vector<std::string>{"General", "Browser", "Associate", "Display"}));
  EXPECT_EQ(first_.inits, 1);
  EXPECT_EQ(first_.initParam, reinterpret_cast<LPARAM>(&first_));
  EXPECT_EQ(second_.initParam, reinterpret_cast<LPARAM>(&second_));
  EXPECT_EQ(first_.applies, 1);
  EXPECT_EQ(second_.applies, 1);
}

TEST_F(TreePreferenceTest, RefusedValidationSelectsThePageKeepsOpenAndAppliesNothing) {
  second_.refuseWith = 521;
  int activeAfterRefusal = -1;
  int appliesWhileOpen = -1;
  vmbuitest::DialogScript script;
  script.Press(IDOK)
      .Do([&](wxDialog* d) {
        activeAfterRefusal = TreeDialog(d)->GetActiveIndex();
        appliesWhileOpen = first_.applies + second_.applies;
        second_.refuseWith = 0;  // the user corrects the field
      })
      .Press(IDOK);
  EXPECT_EQ(Run(script), IDOK);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(activeAfterRefusal, 1);
  EXPECT_EQ(appliesWhileOpen, 0);
  EXPECT_EQ(second_.validates, 2);
  EXPECT_EQ(first_.applies, 1);
  EXPECT_EQ(second_.applies, 1);
}

TEST_F(TreePreferenceTest, CancelAfterRefusalAppliesNothing) {
  first_.refuseWith = 541;
  vmbuitest::DialogScript script;
  script.Press(IDOK).Press(IDCANCEL);
  EXPECT_EQ(Run(script), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(first_.validates, 1);
  EXPECT_EQ(first_.applies + second_.applies, 0);
}

TEST_F(TreePreferenceTest, PageControlsReachTheProcedureAsCommands) {
  vmbuitest::DialogScript script;
  script.Check(521, BST_CHECKED).Set(541, "7").Press(IDCANCEL);
  EXPECT_EQ(Run(script), IDCANCEL);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  auto has = [](const PageRecord& r, WPARAM w) {
    for (WPARAM c : r.commands) {
      if (c == w) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(second_, 521 | (static_cast<WPARAM>(BN_CLICKED) << 16)));
  EXPECT_TRUE(has(first_, 541 | (static_cast<WPARAM>(EN_CHANGE) << 16)));
  EXPECT_EQ(first_.applies + second_.applies, 0);
}

TEST_F(TreePreferenceTest, UnknownLibraryPageOrMissingTemplateOpensNothing) {
  PAGEENTRY unknown = Entry(nullptr, 99, "Other", nullptr, nullptr);
  EXPECT_EQ(k32ShowTreePreference(nullptr, 1, &unknown), -1);
  PAGEENTRY missing = Entry(lib_, 9999, "Missing", FirstPageProc, &first_);
  EXPECT_EQ(k32ShowTreePreference(nullptr, 1, &missing), -1);
  EXPECT_EQ(k32ShowTreePreference(nullptr, 0, nullptr), -1);
}

// The association page makes the program the desktop's default for the
// ticked picture types and, unticked again, gives each type back to the
// program that had it before (or to the desktop's own choice).
TEST_F(TreePreferenceTest, AssociationPageMakesAndUnmakesTheDefaults) {
  namespace fs = std::filesystem;
  const fs::path apps = fs::path(std::getenv("XDG_DATA_HOME")) / "applications";
  const fs::path config = std::getenv("XDG_CONFIG_HOME");
  fs::create_directories(apps);
  fs::create_directories(config);
  std::ofstream(apps / "other-viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other Viewer\nExec=true %F\nMimeType=image/png;\n";
  // The user's own list, with Windows line ends, comments and other types:
  // only the program's lines change, and giving the types up again leaves
  // it as it was, byte for byte.
  const std::string users =
      "# chosen by hand\r\n[Default Applications]\r\nimage/png=other-viewer.desktop;\r\n# the editor keeps text\r\n"
      "text/plain=other-viewer.desktop;\r\n\r\n[Added Associations]\r\nimage/png=other-viewer.desktop;\r\n";
  std::ofstream(config / "mimeapps.list", std::ios::binary) << users;
  // The default applications section of the user's list.
  auto defaults = [&] {
    std::ifstream in(config / "mimeapps.list");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t start = all.find("[Default Applications]");
    if (start == std::string::npos) return std::string();
    const size_t end = all.find("\n[", start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
  };

  // Installed as a package installs it, the program's entry lists every
  // type it opens, and the desktop's index of the folder (made by
  // update-desktop-database) names it for each: the desktop then opens the
  // RAW types with it, the one program for them, although no list makes it
  // their default, and the page shows nothing ticked before anything is
  // associated.
  std::ofstream(apps / "vmb85-image.desktop")
      << k32assoc::DesktopEntryText("VMB", fs::read_symlink("/proc/self/exe").string());
  {
    std::ofstream index(apps / "mimeinfo.cache");
    index << "[MIME Cache]\n";
    for (const k32assoc::FileKind& kind : k32assoc::FileKinds())
      for (const char* type : kind.mimeTypes) index << type << "=vmb85-image.desktop;\n";
  }
  const auto onlyOneForRaw = [] {
    GAppInfo* app = g_app_info_get_default_for_type("image/x-canon-cr2", FALSE);
    const char* id = app ? g_app_info_get_id(app) : nullptr;
    const bool ours = id && std::string_view(id) == "vmb85-image.desktop";
    if (app) g_object_unref(app);
    return ours;
  };
  ASSERT_TRUE(vmbuitest::PumpUntil(onlyOneForRaw, "the desktop's answer for RAW pictures from the installed entry"));

  KTP_ASSOCIATIONRECORD record{};
  std::strncpy(record.appName, "Picture \"Browser\"", sizeof record.appName - 1);
  std::strncpy(record.progId, "VMB85.Image", sizeof record.progId - 1);
  entries_[2].parameter = reinterpret_cast<LPARAM>(&record);
  auto showAssociations = [](wxDialog* d) { TreeDialog(d)->SelectPage(2); };

  vmbuitest::DialogScript make;
  std::vector<UINT> before;
  make.Do(showAssociations)
      .Do([&](wxDialog* d) {
        for (int id : {1100, 1101, 1105})
          before.push_back(dynamic_cast<CDialogControls*>(TreeDialog(d)->GetPage(2))->IsDlgButtonChecked(id));
      })
      .Check(1100, BST_CHECKED)
      .Check(1101, BST_CHECKED)
      .Check(1105, BST_CHECKED)
      .Do([](wxDialog* d) { vmbuitest::SaveScreenshot(d, "preferences-associations"); })
      .Press(IDOK);
  EXPECT_EQ(Run(make), IDOK);
  EXPECT_TRUE(make.Errors().empty()) << (make.Errors().empty() ? "" : make.Errors().front());
  EXPECT_EQ(before, (std::vector<UINT>{BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}));
  ASSERT_TRUE(fs::is_regular_file(apps / "vmb85-image.desktop"));
  {
    std::ifstream in(apps / "vmb85-image.desktop");
    std::stringstream entry;
    entry << in.rdbuf();
    EXPECT_NE(entry.str().find("MimeType=image/jpeg;image/png;"), std::string::npos) << entry.str();
    // A RAW type the reader cannot develop is not claimed.
    EXPECT_EQ(entry.str().find("x3f"), std::string::npos) << entry.str();
    EXPECT_NE(entry.str().find("\nExec=" + fs::read_symlink("/proc/self/exe").string() + " %F\n"), std::string::npos)
        << entry.str();
  }
  EXPECT_NE(defaults().find("image/png=vmb85-image.desktop"), std::string::npos) << defaults();
  EXPECT_NE(defaults().find("image/jpeg=vmb85-image.desktop"), std::string::npos) << defaults();
  EXPECT_EQ(defaults().find("image/gif=vmb85-image.desktop"), std::string::npos) << defaults();
  // The camera RAW box stands for every RAW type the desktop knows; each
  // gets its line, though the desktop already opened them with the program.
  for (const char* type : {"image/x-canon-cr2", "image/x-canon-cr3", "image/x-nikon-nef", "image/x-sony-arw",
                           "image/x-olympus-orf", "image/x-fuji-raf", "image/x-adobe-dng", "image/x-panasonic-rw2"})
    EXPECT_NE(defaults().find(std::string(type) + "=vmb85-image.desktop"), std::string::npos) << type;

  // The page reads the defaults through GIO, which learns of the list's
  // changes from a file monitor some time after they are written (a person
  // opening the page again comes later than that): wait until it has them.
  const auto givenToUs = [] {
    for (const k32assoc::FileKind& kind : k32assoc::FileKinds()) {
      if (kind.control != 1100 && kind.control != 1101 && kind.control != 1105) continue;
      for (const char* type : kind.mimeTypes) {
        GAppInfo* app = g_app_info_get_default_for_type(type, FALSE);
        const char* id = app ? g_app_info_get_id(app) : nullptr;
        const bool ours = id && std::string_view(id) == "vmb85-image.desktop";
        if (app) g_object_unref(app);
        if (!ours) return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(vmbuitest::PumpUntil(givenToUs, "the desktop's defaults as the page made them"));

  // Opened again, the page reads the defaults back; unticking gives PNG back
  // to the viewer it had before and JPEG to the desktop's own choice.
  vmbuitest::DialogScript unmake;
  std::vector<UINT> shown;
  unmake.Do(showAssociations)
      .Do([&](wxDialog* d) {
        for (int id : {1100, 1101, 1102, 1103, 1104, 1105})
          shown.push_back(dynamic_cast<CDialogControls*>(TreeDialog(d)->GetPage(2))->IsDlgButtonChecked(id));
      })
      .Check(1100, BST_UNCHECKED)
      .Check(1101, BST_UNCHECKED)
      .Check(1105, BST_UNCHECKED)
      .Press(IDOK);
  EXPECT_EQ(Run(unmake), IDOK);
  EXPECT_TRUE(unmake.Errors().empty()) << (unmake.Errors().empty() ? "" : unmake.Errors().front());
  EXPECT_EQ(shown, (std::vector<UINT>{BST_CHECKED, BST_CHECKED, BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED,
                                      BST_CHECKED}));
  EXPECT_NE(defaults().find("image/png=other-viewer.desktop"), std::string::npos) << defaults();
  EXPECT_EQ(defaults().find("vmb85-image.desktop"), std::string::npos) << defaults();
  std::ifstream in(config / "mimeapps.list", std::ios::binary);
  std::stringstream after;
  after << in.rdbuf();
  EXPECT_EQ(after.str(), users);
}

}  // namespace

