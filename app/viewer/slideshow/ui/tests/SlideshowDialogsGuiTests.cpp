// The slideshow's dialogs driven as a user would: the music list of a
// section, and the question for missing slide files inside a preview pass.

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>

#include "../../tests/FakeHost.h"
#include "VmbComm/FileDialogs.h"
#include "platform/ResourceLibrary.h"
#include "slideshowui/LocateFileDlg.h"
#include "slideshowui/MusicListDlg.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::DialogScript;
using namespace slidetest;

namespace {

// Fixture for the tests here. A test may install a file chooser that captures its own locals by
// reference, so TearDown replaces it with an empty one before the next test can reach it.
class SlideshowDialogs : public vmbuitest::ResourceUiTest {
 protected:
  void SetUp() override {
    ResourceUiTest::SetUp();
  }
  void TearDown() override {
    vmbcomm::SetFileChooser({});
    ResourceUiTest::TearDown();
  }

};

// Whether buttons Up, Down and Remove are enabled.
auto ExpectButtons(bool up, bool down, bool remove) {
  // The step captures its three flags by value because it runs later, inside DialogScript::Run,
  // when the arguments of ExpectButtons no longer exist.
  return [=](wxDialog* d) {
    EXPECT_EQ(d->FindWindow(CMusicListDlg::kUp)->IsEnabled(), up);
    EXPECT_EQ(d->FindWindow(CMusicListDlg::kDown)->IsEnabled(), down);
    EXPECT_EQ(d->FindWindow(CMusicListDlg::kRemove)->IsEnabled(), remove);
  };
}

auto ExpectList(std::vector<std::string> items, int selected) {
  return [=](wxDialog* d) {
    auto* list = vmbuitest::FindControl<wxListBox>(d, CMusicListDlg::kList);
    // ASSERT needs a function that returns void. Here it leaves just this step, so a missing list
    // cannot be dereferenced below.
    ASSERT_NE(list, nullptr);
    std::vector<std::string> shown;
    for (unsigned i = 0; i < list->GetCount(); ++i) shown.push_back(list->GetString(i).ToStdString());
    EXPECT_EQ(shown, items);
    EXPECT_EQ(list->GetSelection(), selected);
  };
}

TEST_F(SlideshowDialogs, MusicListReordersRemovesAndStoresBackOnOk) {
  CMusicSectionStrip strip;
  // Three files let the test reach the first, the middle and the last position, and each one
  // enables a different pair of buttons.
  strip.AddSection(0, 2, {"/music/one.mp3", "/music/two.wav", "/music/three.ogg"}, 1, false);
  CMusicListDlg dlg(*strip.GetSection(0));
  DialogScript script;
  // The steps are queued here and run while the dialog is open. Down swaps entry 0 with entry 1
  // and the selection moves along with the file, so one.mp3 is still selected at index 1. Removing
  // index 2 of three leaves two entries and selects index 1; Up then brings one.mp3 back to the
  // front.
  script.Do(ExpectList({"/music/one.mp3", "/music/two.wav", "/music/three.ogg"}, 0))
      .Do(ExpectButtons(false, true, true))
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-music-list").empty()); })
      .Press(CMusicListDlg::kDown)
      .Do(ExpectList({"/music/two.wav", "/music/one.mp3", "/music/three.ogg"}, 1))
      .Do(ExpectButtons(true, true, true))
      .Select(CMusicListDlg::kList, 2)
      .Do(ExpectButtons(true, false, true))
      .Press(CMusicListDlg::kRemove)  // the last: the selection goes to the new last
      .Do(ExpectList({"/music/two.wav", "/music/one.mp3"}, 1))
      .Press(CMusicListDlg::kUp)
      .Do(ExpectList({"/music/one.mp3", "/music/two.wav"}, 0))
      .Press(IDOK);
  ASSERT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty error list.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // Closing with OK does not by itself change the strip in this test; the edited list goes back
  // through this call. Both music and musicCopy must then hold the new order.
  dlg.Edit().StoreInto(strip, 0);
  EXPECT_EQ(strip.GetSection(0)->music, (std::vector<std::string>{"/music/one.mp3", "/music/two.wav"}));
  EXPECT_EQ(strip.GetSection(0)->musicCopy, strip.GetSection(0)->music);

  // Removing every file and confirming removes the section; Cancel keeps it.
  for (int answer : {IDCANCEL, IDOK}) {
    // Two files are left from the part above, so two presses of Remove empty the list and disable
    // all three buttons. Cancel has to come first: the OK round deletes section 0, which both
    // rounds open.
    CMusicListDlg again(*strip.GetSection(0));
    DialogScript empty;
    empty.Press(CMusicListDlg::kRemove).Press(CMusicListDlg::kRemove).Do(ExpectButtons(false, false, false)).Press(answer);
    ASSERT_EQ(empty.Run([&] { return again.DoModal(); }), answer);
    EXPECT_TRUE(empty.Errors().empty());
    // After Cancel nothing is stored and the count stays 1. After OK the empty list is stored,
    // which takes the section out and leaves 0.
    if (answer == IDOK) again.Edit().StoreInto(strip, 0);
    EXPECT_EQ(strip.GetCount(), answer == IDOK ? 0 : 1);
  }
}

// A host that asks about missing files with the real dialog.
class DialogHost : public FakeHost {
 public:
  // Counts each question before showing it, so a test can tell how often the model asked. A chosen
  // file goes back to the model through path, and the button through the return value.
  int LocateFile(std::string& path) override {
    ++locates;
    // The callback decides whether a picked file is acceptable: an image, a video or a sound
    // passes, and other kinds are refused.
    CLocateFileDlg dlg(path, [this](const std::string& p) {
      DWORD flags = 0;
      const int kind = FileKind(p, &flags);
      return kind == appcore::FILEKIND_IMAGE || kind == appcore::FILEKIND_VIDEO || kind == appcore::FILEKIND_AUDIO;
    });
    return int(dlg.DoModal());
  }
};

// Writes a package of count slides named p0.jpg, p1.jpg and so on in a folder "gone" that is not
// created here, so loading it finds them missing. The plain FakeHost is used, so building the
// package does not go through DialogHost.
std::string SavePackageOfMissingFiles(const fs::path& dir, int count) {
  FakeHost host;
  COrderPaneModel model(host);
  std::vector<SLIDEENTRY> slides;
  for (int i = 0; i < count; ++i) slides.push_back(Picture((dir / "gone" / ("p" + std::to_string(i) + ".jpg")).string()));
  model.InsertSlides(slides, 0);
  const std::string path = (dir / "show.kes").string();
  // EXPECT rather than ASSERT, because a function that returns a string cannot use the fatal form.
  EXPECT_EQ(model.SaveSlideFile(path), 1);
  return path;
}

TEST_F(SlideshowDialogs, OneCancelStopsAskingAboutMissingFiles) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string package = SavePackageOfMissingFiles(dir, 3);
  DialogHost host;
  COrderPaneModel model(host);
  std::string shown;
  DialogScript script;
  // The script answers a single dialog although three files are missing; a second question would
  // have no steps left to answer it.
  script.Read(CLocateFileDlg::kPath, &shown)
      .Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "slideshow-locate-file").empty()); })
      .Press(IDCANCEL);
  // LoadSlideFile opens the dialog from inside, so it has to run within the script. The returned
  // number merely satisfies the signature that Run expects.
  script.Run([&] {
    model.LoadSlideFile(package);
    return INT_PTR(host.locates);
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(host.locates, 1);
  EXPECT_EQ(shown, (dir / "gone" / "p0.jpg").string());
  ASSERT_EQ(model.GetSlideCount(), 3);
  // Cancel does not drop slides: all three stay in the model, marked as unavailable.
  for (const SLIDEENTRY& s : model.Slides()) EXPECT_EQ(s.bUnavailable, 1);
}

TEST_F(SlideshowDialogs, LocatingTakesOnlyAPictureVideoOrSound) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string package = SavePackageOfMissingFiles(dir, 2);
  const std::string text = Touch(dir / "found" / "notes.txt");
  const std::string picture = Touch(dir / "found" / "p0.jpg");
  // p1.jpg lies beside p0.jpg under its old name, which is what lets the second slide be found
  // from the answer given for the first.
  Touch(dir / "found" / "p1.jpg");
  int asked = 0;
  // Stands in for the file dialog. Call 1 returns the text file, which the callback in DialogHost
  // refuses; call 2 returns the picture. Two calls against one locate show that the repeat happens
  // inside the same question.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest& request, std::string& path, int& index) {
    EXPECT_NE(request.wildcard.find("*.jpg"), std::string::npos);
    path = ++asked == 1 ? text : picture;  // a text file first: asked again
    index = 0;
    return true;
  });
  DialogHost host;
  COrderPaneModel model(host);
  DialogScript script;
  script.Press(IDOK);
  script.Run([&] {
    model.LoadSlideFile(package);
    return INT_PTR(host.locates);
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(host.locates, 1);  // the second slide follows the first without a question
  EXPECT_EQ(model.Slides()[0].strPath, picture);
  EXPECT_EQ(model.Slides()[1].strPath, (dir / "found" / "p1.jpg").string());
  EXPECT_EQ(model.Slides()[1].bUnavailable, 0);
}

}  // namespace
