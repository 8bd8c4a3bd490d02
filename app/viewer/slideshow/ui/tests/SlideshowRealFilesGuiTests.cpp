// A slideshow of real files with the program's own host: generated
// pictures, a WAV and a video become slides and music, the package is saved
// and opened again after its folder moved, and the moved files are found
// through the missing-file question.

#include <gtest/gtest.h>

#include <cstring>

#include "VmbComm/FileDialogs.h"
#include "appcore/FileKinds.h"
#include "platform/ResourceLibrary.h"
#include "settings/SettingsStore.h"
#include "slideshow/OrderPaneModel.h"
#include "slideshowui/SlideHost.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbDesc/CvmbDescList.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"
#include "k32videotest/VideoMaker.h"

namespace fs = std::filesystem;
using namespace slideshow;

namespace {

// The program's host with a save dialog that answers a given name; the
// previews are the strip's own (a picture decoded, a video's first frame).
class TestHost : public CSlideHost {
 public:
  // An empty saveName acts like a cancelled save dialog, since the method then returns false.
  bool ChooseSaveName(std::string& path) override {
    path = saveName;
    return !path.empty();
  }
  bool MakePreview(SLIDEENTRY& slide, int width, int height) override {
    return slide.UpdatePreview(width, height) != 0;
  }
  std::string saveName;
};

class SlideshowRealFiles : public vmbuitest::ResourceUiTest {
 protected:
  // If an ASSERT fails here, the test body is skipped but TearDown still runs, so the lists and
  // the chooser are reset either way.
  void SetUp() override {
    ResourceUiTest::SetUp();
    // The extension lists outlive a single test, so they are dropped before being built again and
    // once more in TearDown.
    appcore::ForgetFileKindLists();
    ASSERT_EQ(appcore::BuildImageExtensionList(), 1);
    CSettingsStore store;
    store.WriteInt(appcore::kFileTypeSection, "CheckWhenExit", 1);
    // The video and audio lists have to be in the settings before InitMediaExtensionLists is
    // called. The test depends on *.MP4 and *.WAV being among them.
    store.WriteString(appcore::kFileTypeSection, "Video", "*.AVI;*.MPG;*.MP4;");
    store.WriteString(appcore::kFileTypeSection, "Audio", "*.WAV;*.MP3;");
    ASSERT_EQ(appcore::InitMediaExtensionLists(1), 1);
  }
  void TearDown() override {
    vmbcomm::SetFileChooser({});
    appcore::ForgetFileKindLists();
    ResourceUiTest::TearDown();
  }
};

TEST_F(SlideshowRealFiles, APackageReopensAfterItsFolderMoved) {
  const fs::path root = vmbtest::MakeScratchDir();
  // Everything the slides and the music refer to lies under Trip, so one rename later moves all of
  // it while the package stays behind in Shows.
  const fs::path trip = root / "Old" / "Trip";
  const std::string a = vmbtest::WritePicture(trip / "beach.jpg", vmbtest::MakeGradient(64, 48), vmbtest::PictureFormat::Jpeg);
  const std::string b =
      vmbtest::WritePicture(trip / "Day2" / "dunes.png", vmbtest::MakeGradient(40, 30, 3, 7), vmbtest::PictureFormat::Png);
  k32videotest::MakeWave(trip / "waves.wav", 8000, 1, 1);
  k32videotest::MakeVideo(trip / "clip.mp4", 160, 120, 10, 10);
  {
    // The descriptions are written to disk before any file is dropped, because the dropped slides
    // take their captions from them.
    CvmbDescList list;
    const std::string folder = trip.string() + "/";
    list.fnSetPath(folder.c_str());
    // The escapes are the UTF-8 bytes of a dash, to check that captions outside ASCII survive
    // saving and loading. The space after \x94 also ends the escape; a hex digit there would be
    // read as part of it.
    list.fnAdd("beach.jpg", "Low tide \xe2\x80\x94 morning", folder.c_str(), DESCRANK_1);
    list.fnAdd("clip.mp4", "Waves at noon", folder.c_str(), DESCRANK_1);
    ASSERT_EQ(list.fnSerialize(0, DESCLIST_BOTH), 1);
  }

  // The second picture comes through a desktop link, the video through a
  // link of ours (a symbolic link).
  const fs::path links = root / "Desktop";
  vmbtest::WriteFile(links / "dunes.desktop",
                     "[Desktop Entry]\nType=Link\nName=Dunes\nURL=file://" + b + "\n");
  // This link leads to a web address instead of a local file, so it must not yield a slide.
  vmbtest::WriteFile(links / "web.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org/x.jpg\n");
  fs::create_symlink(trip / "clip.mp4", links / "clip.lnk");

  TestHost host;
  COrderPaneModel model(host);
  // Five paths go in: the picture, the PNG behind its link and the video behind its link make
  // three slides, the WAV becomes one music section, and the web link adds nothing.
  model.DropFiles({a, (trip / "waves.wav").string(), (links / "dunes.desktop").string(),
                   (links / "web.desktop").string(), (links / "clip.lnk").string()},
                  0, -1);
  ASSERT_EQ(model.GetSlideCount(), 3);
  EXPECT_EQ(model.Slides()[0].strCaption, "Low tide \xe2\x80\x94 morning");
  // The slide holds the path of the picture itself, not that of the .desktop file that was
  // dropped.
  EXPECT_EQ(model.Slides()[1].strPath, b);
  EXPECT_EQ(model.Slides()[2].nKind, kSlideVideo);
  ASSERT_EQ(model.Music().GetCount(), 1);
  // The name has no extension; the package path checked below shows that saving adds .kes.
  host.saveName = (root / "Shows" / "trip").string();
  fs::create_directories(root / "Shows");
  ASSERT_TRUE(model.OnSave());
  const std::string package = (root / "Shows" / "trip.kes").string();
  ASSERT_EQ(model.PackagePath(), package);

  fs::create_directories(root / "New");
  fs::rename(root / "Old" / "Trip", root / "New" / "Trip");

  int chooserCalls = 0;
  // Answers with the new place of the first picture. The lambda refers to locals of this test,
  // which is why TearDown clears it.
  vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest&, std::string& path, int& index) {
    ++chooserCalls;
    path = (root / "New" / "Trip" / "beach.jpg").string();
    index = 0;
    return true;
  });
  // A fresh host and model, so what is checked below comes from the package and not from the state
  // of the first model.
  TestHost again;
  COrderPaneModel reopened(again);
  vmbuitest::DialogScript script;
  std::string missing;
  // Control 601 shows the path being asked for, which must be the old path of beach.jpg. One OK
  // has to be enough for all three slides.
  script.Read(601, &missing).Press(IDOK);
  script.Run([&] {
    reopened.LoadSlideFile(package);
    return INT_PTR(1);
  });
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(missing, a);
  EXPECT_EQ(chooserCalls, 1);  // the other two follow without a question

  ASSERT_EQ(reopened.GetSlideCount(), 3);
  const auto& s = reopened.Slides();
  EXPECT_EQ(s[0].strPath, (root / "New" / "Trip" / "beach.jpg").string());
  // The subfolder is kept: as Old/Trip/beach.jpg became New/Trip/beach.jpg,
  // Old/Trip/Day2/dunes.png is expected at New/Trip/Day2/dunes.png.
  EXPECT_EQ(s[1].strPath, (root / "New" / "Trip" / "Day2" / "dunes.png").string());
  EXPECT_EQ(s[2].strPath, (root / "New" / "Trip" / "clip.mp4").string());
  EXPECT_EQ(s[2].nKind, kSlideVideo);
  for (const SLIDEENTRY& slide : s) {
    EXPECT_EQ(slide.bUnavailable, 0) << slide.strPath;
    EXPECT_FALSE(slide.preview.empty()) << slide.strPath;  // the video's from its first frame
  }
  EXPECT_EQ(s[0].strCaption, "Low tide \xe2\x80\x94 morning");
  EXPECT_EQ(s[2].strCaption, "Waves at noon");
  ASSERT_EQ(reopened.Music().GetCount(), 1);
  const MUSICSECTION& music = reopened.Music().Sections()[0];
  // The section spans slides 0 to 2, that is, all three.
  EXPECT_EQ(music.first, 0);
  EXPECT_EQ(music.last, 2);
  // The music entry is expected to keep the path it was saved with, even though the folder has
  // moved; just the slide paths have changed.
  EXPECT_EQ(music.music, std::vector<std::string>{(trip / "waves.wav").string()});
}

}  // namespace
