// The album wizard on the display, through the library's export as the main
// window calls it: an album written into a folder, a package to mail, and
// Cancel. Screenshots of the six pages are kept beside the test program.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AlbumTestSupport.h"
#include "VmbComm/FileDialogs.h"
#include "cabpack/Package.h"
#include "platform/HelpFile.h"
#include "platform/Modules.h"
#include "platform/uiframe/DialogControls.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

using ExportFn = int (*)(HINSTANCE, const char*, char*, int);

class AlbumWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibrary(ALBUMGEN_MODULE);
    ASSERT_NE(module_, nullptr);
    export_ = reinterpret_cast<ExportFn>(GetProcAddress(module_, "kwExportHtml"));
    ASSERT_NE(export_, nullptr);
    for (int i = 1; i <= 3; ++i) {
      const std::string path = (pictures_ / ("beach " + std::to_string(i) + ".jpg")).string();
      ASSERT_TRUE(albumtest::MakeJpeg(path, 800 + 100 * i, 600));
      list_ += path;
      list_.push_back('\0');
    }
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  INT_PTR Run(vmbuitest::DialogScript& script, char* result, int flag = 0) {
    return script.Run([&] { return static_cast<INT_PTR>(export_(nullptr, list_.c_str(), result, flag)); },
                      vmbuitest::kBusyMachineLimit);
  }

  HMODULE module_ = nullptr;
  ExportFn export_ = nullptr;
  albumtest::TempFolder pictures_;
  std::string list_;
};

}  // namespace

TEST_F(AlbumWizard, StartWritesTheAlbumIntoANewFolder) {
  albumtest::TempFolder out;
  const std::string folder = (out / "album").string();
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDYES);  // create the folder
  vmbuitest::DialogScript script;
  for (int page = 0; page < 6; ++page) {
    script.Set(5000, "#" + std::to_string(page)).Do([page](wxDialog* d) {
      EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "album-wizard-page" + std::to_string(page + 1)).empty());
    });
  }
  script.Set(5000, "#0").Set(5106, folder).Set(5108, "Start Page").Check(10077, 1);
  script.Set(5000, "#4").Check(5502, 1);
  script.Press(10063);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_EQ(result[0], '\0');
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Texts()[0].find(folder), std::string::npos);
  for (const char* f : {"Start Page.html", "Thum1.html", "Image3.html", "img1.jpg", "beach 2.jpg", "autorun.inf"})
    EXPECT_TRUE(fs::exists(fs::path(folder) / f)) << f;
  {
    std::ifstream autorun(fs::path(folder) / "autorun.inf");
    const std::string text((std::istreambuf_iterator<char>(autorun)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "[autorun]\r\nshellexecute=Start Page.html");
  }
  std::ifstream in(fs::path(folder) / "Thum1.html");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(page.find("beach 3.jpg<br>"), std::string::npos);

  // The next wizard shows what was saved.
  vmbuitest::DialogScript again;
  std::string shown;
  again.Read(5106, &shown).Press(10064);
  EXPECT_EQ(Run(again, result), 1);
  EXPECT_EQ(shown, folder + "/");
}

TEST_F(AlbumWizard, PackageForMailIsHandedBack) {
  vmbuitest::DialogScript script;
  // The CD's autorun, chosen for a folder, goes into the package as well.
  script.Set(5100, "1").Check(10077, 1).Set(5101, "1").Check(5105, 1).Press(10063);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result, 1), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_NE(result[0], '\0');
  const std::string package = result;
  EXPECT_EQ(fs::path(package).filename(), "kavloweb.exe");
  std::ifstream in(package, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::memcmp(bytes.data(), "\x7f" "ELF", 4), 0);
  albumtest::TempFolder back;
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(cabpack::ExtractCabinet(cabpack::FindCabinet(bytes), back.Path(), &names, error)) << error;
  EXPECT_TRUE(fs::exists(back / "kavloweb.ini"));
  EXPECT_TRUE(fs::exists(back / "autorun.inf"));
  EXPECT_TRUE(fs::exists(back / "Image1.html"));
  EXPECT_FALSE(fs::exists(back / "Thum1.html"));  // a slide show has no thumbnail pages

  // The package is a program of its own: run as the receiver would, it asks
  // where to put the album (the default under the home folder), reports,
  // asks whether to show it, and opens the start page. Its questions are
  // answered with Return on its windows.
  ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0) << "xdotool is needed (scripts/packages.txt)";
  {
    albumtest::TempFolder home, bin;
    const fs::path opened = bin / "opened.txt";
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << "'\n";
    std::ofstream(bin / "answer.sh")
        << "#!/bin/sh\nHOME=\"$1\" PATH=\"$2:$PATH\" \"$3\" & pid=$!\ni=0\n"
        << "while kill -0 $pid 2>/dev/null && [ $i -lt 300 ]; do\n"
        << "  for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do\n"
        << "    xdotool windowfocus --sync $w key Return >/dev/null 2>&1\n"
        << "  done\n  sleep 0.2; i=$((i+1))\ndone\nwait $pid\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    fs::permissions(bin / "answer.sh", fs::perms::owner_all);
    fs::permissions(package, fs::perms::owner_all);
    const std::string command = "'" + (bin / "answer.sh").string() + "' '" + home.Path() + "' '" + bin.Path() +
                                "' '" + package + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;  // the program's own "done"
    const fs::path out = home / "KavloWeb";
    EXPECT_TRUE(fs::exists(out / "Image1.html"));
    EXPECT_TRUE(fs::exists(out / "kavloweb.ini"));
    std::ifstream shown(opened);
    const std::string page((std::istreambuf_iterator<char>(shown)), std::istreambuf_iterator<char>());
    EXPECT_EQ(page, (out / "index.html").string());
  }
  fs::remove_all(fs::path(package).parent_path());
}

TEST_F(AlbumWizard, CancelAndNoList) {
  vmbuitest::DialogScript script;
  script.Press(10064);
  char result[MAX_PATH] = "unchanged";
  EXPECT_EQ(Run(script, result), 1);
  EXPECT_STREQ(result, "unchanged");
  EXPECT_EQ(export_(nullptr, nullptr, result, 0), 0);

  // Escape on the focused control cancels as the button does.
  vmbuitest::DialogScript escape;
  escape.Do([](wxDialog* d) {
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || wxGetTopLevelParent(focus) != d) focus = d;
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(focus);
    focus->GetEventHandler()->ProcessEvent(key);
  });
  EXPECT_EQ(Run(escape, result), 1);
  EXPECT_TRUE(escape.Errors().empty()) << escape.Errors().front();
  EXPECT_STREQ(result, "unchanged");
}

// Preview builds the album in a private folder, opens its start page and
// leaves the wizard open; the folder goes with the wizard.
TEST_F(AlbumWizard, PreviewOpensATemporaryAlbumThatGoesWithTheWizard) {
  albumtest::TempFolder bin;
  const fs::path opened = bin / "opened.txt";
  {
    std::ofstream script(bin / "xdg-open");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part'\n"
           << "cp \"$1\" '" << (bin / "page.html").string() << "'\n"
           << "mv '" << opened.string() << ".part' '" << opened.string() << "'\n";
  }
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin.Path() + ":" + path).c_str(), 1);
  vmbuitest::DialogScript script;
  script.Press(5001).Do([&](wxDialog*) {
    (void)vmbtest::WaitUntil([&] { return fs::exists(opened); }, "the page opened");  // checked below
  }).Press(10064);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  setenv("PATH", path.c_str(), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_TRUE(fs::exists(opened));
  std::ifstream in(opened);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(fs::path(page).filename(), "index.html");
  EXPECT_TRUE(fs::exists(bin / "page.html"));
  EXPECT_FALSE(fs::exists(fs::path(page).parent_path())) << "the preview folder is gone";
}

// Help opens the help file beside the library at the shown page's topic.
TEST_F(AlbumWizard, HelpOpensTheTopicOfTheShownPage) {
  std::vector<platform::HelpRequest> asked;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest& r) {
    asked.push_back(r);
    return true;
  });
  vmbuitest::DialogScript script;
  script.Press(5002).Set(5000, "#2").Press(5002).Press(10064);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].file, fs::path(ALBUMGEN_MODULE).parent_path() / "ALBUMGEN.hlp");
  EXPECT_EQ(asked[0].topic, 4001u);
  EXPECT_EQ(asked[1].topic, 4003u);
}

// Cancel in the progress window stops the album while the pictures are
// prepared: what was made so far is removed again and the wizard ends.
TEST_F(AlbumWizard, CancelledProgressLeavesNoPicturesBehind) {
  albumtest::TempFolder out;
  bool cancelled = false;
  std::string step;
  wxTimer watch;
  watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* w : wxTopLevelWindows) {
      wxWindow* bar = vmbuitest::FindChildById(w, 6007);
      if (!bar || !w->IsShown()) continue;
      if (wxWindow* text = vmbuitest::FindChildById(w, 10075)) step = text->GetLabel().utf8_string();
      if (step.empty()) return;  // the work has not begun
      watch.Stop();
      EXPECT_FALSE(vmbuitest::SaveScreenshot(w, "album-wizard-progress").empty());
      wxWindow* cancel = vmbuitest::FindChildById(w, 2);
      ASSERT_NE(cancel, nullptr);
      wxCommandEvent click(wxEVT_BUTTON, cancel->GetId());
      click.SetEventObject(cancel);
      cancel->GetEventHandler()->ProcessEvent(click);
      cancelled = true;
      return;
    }
  });
  watch.Start(5);
  vmbuitest::DialogScript script;
  script.Set(5106, out.Path()).Press(10063);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  watch.Stop();
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(step.empty());
  EXPECT_TRUE(fs::is_empty(out.Path())) << "pictures, thumbnails and pages are gone";
}

// The header's texture box: a picture that cannot be a background is
// refused with a message and the box keeps its own; a JPEG is taken, shown,
// and copied into the album as the header's background.
TEST_F(AlbumWizard, TextureBoxTakesOnlyWebPictures) {
  albumtest::TempFolder out;
  const std::string png = (pictures_ / "wall.png").string();
  const std::string jpeg = (pictures_ / "wall.jpg").string();
  ASSERT_TRUE(albumtest::MakeJpeg(jpeg, 64, 48));
  std::ofstream(png) << "not a background";
  std::vector<std::string> answers = {png, jpeg};
  auto previous = vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest&, std::string& path, int& index) {
    if (answers.empty()) return false;
    path = answers.front();
    answers.erase(answers.begin());
    index = 0;
    return true;
  });
  vmbuitest::MessageBoxRecorder boxes;
  auto click = [](wxDialog* d) {
    wxWindow* box = vmbuitest::FindChildById(d, 5603);
    ASSERT_NE(box, nullptr);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(down);
  };
  vmbuitest::DialogScript script;
  // The header's colour well and texture box show the library's own cursors,
  // not the desktop's hand.
  auto cursors = [](wxDialog* d) {
    const wxPoint hand = wxCursor(wxCURSOR_HAND).GetHotSpot();
    for (int id : {5601, 5603}) {
      wxWindow* w = vmbuitest::FindChildById(d, id);
      ASSERT_NE(w, nullptr) << id;
      EXPECT_TRUE(w->GetCursor().IsOk()) << id;
      EXPECT_NE(w->GetCursor().GetHotSpot(), hand) << id;
    }
  };
  script.Set(5000, "#5").Do(cursors).Do(click).Do(click).Do([](wxDialog* d) {
    EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "album-wizard-texture").empty());
  });
  script.Set(5000, "#0").Set(5100, "1").Set(5106, out.Path()).Press(10063);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  vmbcomm::SetFileChooser(previous);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_EQ(boxes.Count(), 1u) << ::testing::PrintToString(boxes.Texts());
  EXPECT_NE(boxes.Texts()[0].find(png), std::string::npos) << boxes.Texts()[0];
  EXPECT_TRUE(fs::exists(out / "wall.jpg"));
}

// The header's font button opens the album's own font dialog on the area's
// values; OK stores the choice (10 points as HTML size 2), Cancel keeps it.
TEST_F(AlbumWizard, FontDialogTakesTheAreasFont) {
  struct Shown {
    int face = -2, style = -2, size = -2;
    std::string faceText;
  };
  std::vector<Shown> shown;
  auto read = [&shown](wxDialog* d) {
    Shown s;
    for (auto [id, out] : {std::pair{6000, &s.face}, {6002, &s.style}, {6003, &s.size}})
      if (auto* list = dynamic_cast<wxListBox*>(vmbuitest::FindChildById(d, id))) *out = list->GetSelection();
    if (auto* faces = dynamic_cast<wxListBox*>(vmbuitest::FindChildById(d, 6000)); faces && s.face >= 0)
      s.faceText = faces->GetString(static_cast<unsigned>(s.face)).utf8_string();
    shown.push_back(s);
  };
  // Each font dialog is driven by a script of its own, run from a step of
  // the wizard's script that presses the header's font button.
  std::vector<std::string> innerErrors;
  auto font = [&innerErrors](std::function<void(vmbuitest::DialogScript&)> steps) {
    return [&innerErrors, steps](wxDialog* wizard) {
      vmbuitest::DialogScript inner;
      steps(inner);
      inner.Run([wizard] {
        wxWindow* button = vmbuitest::FindChildById(wizard, 5211);
        if (button) platform::NotifyControlChanged(button);
        return INT_PTR(0);
      });
      innerErrors.insert(innerErrors.end(), inner.Errors().begin(), inner.Errors().end());
    };
  };
  vmbuitest::DialogScript script;
  script.Press(5003).Set(5000, "#1");
  // The first-run header is the default face, bold, size 6; choose italic, 10 points.
  script.Do(font([&](vmbuitest::DialogScript& d) {
    d.Do(read).Do([](wxDialog* dlg) {
      EXPECT_NE(vmbuitest::FindChildById(dlg, 6004), nullptr);
      EXPECT_NE(vmbuitest::FindChildById(dlg, 10060), nullptr);
      EXPECT_FALSE(vmbuitest::SaveScreenshot(dlg, "album-font-dialog").empty());
    });
    d.Select(6003, 2).Select(6002, 2).Press(IDOK);
  }));
  // Again: change it and cancel; then once more to see what was kept.
  script.Do(font([&](vmbuitest::DialogScript& d) { d.Do(read).Select(6003, 7).Select(6002, 0).Press(IDCANCEL); }));
  script.Do(font([&](vmbuitest::DialogScript& d) { d.Do(read).Press(IDCANCEL); }));
  script.Press(10064);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  EXPECT_TRUE(innerErrors.empty()) << ::testing::PrintToString(innerErrors);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].face, 0);
  EXPECT_EQ(shown[0].style, 1);
  EXPECT_EQ(shown[0].size, 6);
  for (int i : {1, 2}) {
    // The default entry's face was stored: shown as itself when installed.
    EXPECT_TRUE(shown[i].face == 0 || shown[i].faceText.starts_with("Times New Roman")) << shown[i].faceText;
    EXPECT_EQ(shown[i].style, 2) << i;  // italic
    EXPECT_EQ(shown[i].size, 2) << i;   // 10 points
  }
}

// What a person can type or pick reaches the pages as names and texts: a
// photo whose name holds quotes, a header and footer with markup in them.
// A start page name that leads out of the output folder is refused with a
// message before anything is written, and the wizard stays open.
TEST_F(AlbumWizard, HostileNamesStayNamesAndTheStartPageStaysInTheFolder) {
  albumtest::TempFolder out;
  const fs::path folder = out / "a" / "b";
  fs::create_directories(folder);
  const std::string hostile = "x\" onerror=\"alert(document.domain)\" y=\".jpg";
  ASSERT_TRUE(albumtest::MakeJpeg((pictures_ / hostile).string(), 320, 240));
  list_ += (pictures_ / hostile).string();
  list_.push_back('\0');
  const std::string header = "</title><script>alert(document.domain)</script>";
  const std::string footer = "<b onmouseover=alert(1)>me</b>";
  vmbuitest::MessageBoxRecorder boxes;
  vmbuitest::DialogScript script;
  script.Set(5000, "#0").Set(5106, folder.string()).Set(5108, "../../escape-index.html").Press(10063);
  script.Set(5000, "#0").Set(5108, (out / "abs.html").string()).Press(10063);
  script.Set(5000, "#0").Set(5108, "index.html");
  script.Set(5000, "#1").Check(5209, 1).Set(5210, header).Check(5212, 1).Set(5213, footer);
  script.Set(5000, "#4").Check(5509, 1);  // the file name on each picture page
  script.Press(10063);
  char result[MAX_PATH] = {};
  EXPECT_EQ(Run(script, result), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors().front());
  ASSERT_EQ(boxes.Count(), 2u);
  EXPECT_NE(boxes.Texts()[0].find("../../escape-index.html"), std::string::npos) << boxes.Texts()[0];
  EXPECT_NE(boxes.Texts()[1].find("abs.html"), std::string::npos) << boxes.Texts()[1];
  EXPECT_FALSE(fs::exists(out / "escape-index.html"));
  EXPECT_FALSE(fs::exists(out / "abs.html"));
  ASSERT_TRUE(fs::exists(folder / "index.html"));

  std::ifstream in(folder / "Image4.html");
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(page.empty());
  int pictures = 0;
  for (const albumtest::Tag& tag : albumtest::StartTags(page)) {
    EXPECT_NE(tag.name, "script") << page;
    for (const auto& [attribute, value] : tag.attributes)
      EXPECT_TRUE(attribute.rfind("on", 0) != 0) << attribute << " in " << page;
    const std::string* src = tag.Find("src");
    if (tag.name != "img" || !src || src->find("navigator") == 0) continue;
    EXPECT_TRUE(fs::is_regular_file(folder / albumtest::DecodePercent(*src))) << *src;
    ++pictures;
  }
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(albumtest::TitleText(page), " " + header);
  EXPECT_NE(albumtest::DecodeReferences(page).find(footer), std::string::npos) << page;
  EXPECT_NE(albumtest::DecodeReferences(page).find(hostile + "<br>"), std::string::npos) << page;
}
