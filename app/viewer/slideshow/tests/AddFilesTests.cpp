// Adding files to the slideshow: the order of batches around packages,
// drops and browser selections, narrations and captions.

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "vmbDesc/CvmbDescList.h"

using namespace slidetest;

namespace {

// A package of three slides k1..k3 with music over k2..k3.
std::string MakePackage(const fs::path& dir) {
  FakeHost host;
  COrderPaneModel model(host);
  model.InsertSlides({Picture((dir / "k1.jpg").string()), Picture((dir / "k2.jpg").string()),
                      Picture((dir / "k3.jpg").string())},
                     0);
  // Section bounds are slide positions from 0 with both ends included, so 1 to 2 covers k2 and k3.
  model.Music().AddSection(1, 2, {"/m/pkg.mp3"}, 1, false);
  const std::string path = (dir / "pkg.kes").string();
  // An expectation cannot end the calling test from here; after a failed save the path is still
  // returned and the later checks fail too.
  EXPECT_EQ(model.SaveSlideFile(path), 1);
  return path;
}

// Reduces the sections to their first and last slide, so a test can compare all of them in one
// expectation.
std::vector<std::pair<int, int>> SectionRanges(const COrderPaneModel& model) {
  std::vector<std::pair<int, int>> out;
  for (const MUSICSECTION& s : model.Music().Sections()) out.emplace_back(s.first, s.last);
  return out;
}

TEST(AddFiles, APackageBetweenPicturesSplitsTheBatchesInOrder) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string pkg = MakePackage(dir);
  // Both ways of adding must give the same slides, music and progress, so each runs the same
  // checks on a fresh model.
  for (bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "drop" : "browser");
    FakeHost host;
    COrderPaneModel model(host);
    model.InsertSlides({Picture(Touch(dir / "s0.jpg")), Picture(Touch(dir / "s1.jpg"))}, 0);
    // This section sits on s1 alone. It has to travel with that slide when the new ones push it
    // back.
    model.Music().AddSection(1, 1, {"/m/own.mp3"}, 1, false);
    // The package stands between pictures on purpose: its slides must come out between p2 and p3,
    // not before or after all the pictures.
    const std::vector<std::string> files = {Touch(dir / "p1.jpg"), Touch(dir / "p2.jpg"), pkg,
                                            Touch(dir / "p3.jpg")};
    if (drop)
      model.DropFiles(files, 1, -1);
    else
      model.AddBrowserSelection(files, 1);
    // Three pictures and the package's three slides go in at position 1, so they take 1 to 6 and
    // s1 moves to 7. The slide k1 lands on 3, which shifts the package's section from 1..2 to
    // 4..5; p3 at 6 then stretches it to 4..6.
    EXPECT_EQ(Names(model),
              (std::vector<std::string>{"s0.jpg", "p1.jpg", "p2.jpg", "k1.jpg", "k2.jpg", "k3.jpg", "p3.jpg",
                                        "s1.jpg"}));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(model.Slide(i).bSelected, 1) << i;
    // The package's music lands on its own slides (and grows over the
    // picture inserted right after it); the pane's own music stays on s1.
    EXPECT_EQ(SectionRanges(model), (std::vector<std::pair<int, int>>{{4, 6}, {7, 7}}));
    // The ranges alone do not tell whose music is where; this ties the section on slide 7 to the
    // pane's own file.
    EXPECT_EQ(model.Music().Sections()[1].music, std::vector<std::string>{"/m/own.mp3"});
    EXPECT_TRUE(model.IsModified());
    // The batch before the package is always shown building; the one
    // picture after it is not.
    ASSERT_EQ(host.progress.size(), 3u);
    // The entries follow the batches: p1 with p2, then the package, then p3.
    EXPECT_TRUE(host.progress[0].second);
    EXPECT_TRUE(host.progress[1].second);
    EXPECT_FALSE(host.progress[2].second);
  }
}

TEST(AddFiles, MusicGoesOverTheNewSlidesOrFromTheSelectedSlide) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string song = Touch(dir / "song.mp3");
  {
    FakeHost host;
    COrderPaneModel model(host);
    model.InsertSlides({Picture(Touch(dir / "s0.jpg")), Picture(Touch(dir / "s1.jpg"))}, 0);
    model.Music().AddSection(1, 1, {"/m/own.mp3"}, 1, false);
    // The song stands between two pictures but does not part them: p1 and p2 end up side by side
    // and share it.
    model.AddBrowserSelection({Touch(dir / "p1.jpg"), song, Touch(dir / "p2.jpg")}, 1);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"s0.jpg", "p1.jpg", "p2.jpg", "s1.jpg"}));
    // The song covers the new slides 1 and 2, and the pane's own section moves with s1 from 1 to
    // 3.
    EXPECT_EQ(SectionRanges(model), (std::vector<std::pair<int, int>>{{1, 2}, {3, 3}}));
    EXPECT_EQ(model.Music().Sections()[0].music, std::vector<std::string>{song});
  }
  {
    // Audio alone, one slide selected (the insertion point after it): from
    // that slide to the last.
    FakeHost host;
    COrderPaneModel model(host);
    model.InsertSlides({Picture("a"), Picture("b"), Picture("c")}, 0);
    // Inserting the slides may have set the flag already; clearing it lets the check below speak
    // for the song alone.
    model.SetModified(false);
    // Position 2 is the place after slide 1, so the music runs over slides 1 and 2 and slide 0
    // stays silent.
    model.AddBrowserSelection({song}, 2);
    EXPECT_EQ(SectionRanges(model), (std::vector<std::pair<int, int>>{{1, 2}}));
    EXPECT_TRUE(model.IsModified());
  }
}

// One list of mixed files goes through both ways of adding, to show where they differ: a drop
// takes folders and MIDI files, the browser does not.
TEST(AddFiles, WhatADropAndTheBrowserTake) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path temp = dir / "vfs-temp";
  const std::string target = Touch(dir / "target.jpg");
  const std::string link = (dir / "link.lnk").string();
  // The shortcut is a plain file holding the target's path; the slide made from it must carry the
  // target's name.
  vmbtest::WriteFile(link, target);
  fs::create_directories(dir / "folder");
  // The two files of the temporary folder must stay in front, because the browser part below
  // leaves them out by starting at the third.
  const std::vector<std::string> files = {
      Touch(temp / "a.jpg"), Touch(temp / "b.jpg"), Touch(dir / "x.kfo"),  Touch(dir / "y.cr2"),
      (dir / "folder").string(), link,             Touch(dir / "tune.mid"), Touch(dir / "v.mp4")};
  {
    FakeHost host;
    host.vfsTemp = temp.string();
    COrderPaneModel model(host);
    // The slide starts out selected, so the later check that it is not shows the drop's effect.
    model.InsertSlides({Picture(Touch(dir / "s0.jpg"), true)}, 0);
    model.DropFiles(files, 0, -1);
    ASSERT_EQ(host.messages.size(), 1u);  // once for both files of the temporary folder
    EXPECT_EQ(host.messages[0].first, kMsgCannotMakeLocal);
    // Of eight files three become slides. The two temporary ones are refused with the message, the
    // kfo and cr2 files are passed over without one, and the MIDI file turns into music.
    EXPECT_EQ(Names(model), (std::vector<std::string>{"folder", "target.jpg", "v.mp4", "s0.jpg"}));
    // A folder is not rejected in a drop but becomes a blank slide marked unavailable.
    EXPECT_EQ(model.Slide(0).nKind, kSlideBlank);
    EXPECT_EQ(model.Slide(0).bUnavailable, 1);
    EXPECT_EQ(model.Slide(1).nKind, kSlidePicture);
    EXPECT_EQ(model.Slide(2).nKind, kSlideVideo);
    EXPECT_EQ(model.Slide(3).bSelected, 0);  // a drop deselects the others
    EXPECT_EQ(model.GetSelectedCount(), 3);
    // The MIDI file joins the music of a drop.
    EXPECT_EQ(SectionRanges(model), (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_EQ(model.Music().Sections()[0].music, std::vector<std::string>{(dir / "tune.mid").string()});
  }
  {
    // The browser skips folders and MIDI files and makes virtual items local.
    FakeHost host;
    // The fake host maps the path inside the archive to a file on disk, which stands in for
    // unpacking it.
    host.virtuals["zip:/album.zip/in.jpg"] = Touch(dir / "local-copy.jpg");
    COrderPaneModel model(host);
    std::vector<std::string> selection(files.begin() + 2, files.end());
    selection.push_back("zip:/album.zip/in.jpg");
    model.AddBrowserSelection(selection, 0);
    EXPECT_EQ(Names(model), (std::vector<std::string>{"target.jpg", "v.mp4", "local-copy.jpg"}));
    // The MIDI file was in the selection, yet no section came of it, unlike in the drop above.
    EXPECT_EQ(model.Music().GetCount(), 0);
    // The slide refers to the local copy and not to the path inside the archive.
    EXPECT_EQ(model.Slide(2).strTip, (dir / "local-copy.jpg").string());
  }
}

// Each row is one picture with its possible sources of sound. A sound file beside the picture wins
// over sound in the EXIF data, and that wins over a related name. A related name counts only as a
// bare file name: one with a slash or backslash, a leading space or just dots leaves the slide
// without narration.
TEST(AddFiles, NarrationsAndCaptions) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const std::string folder = dir.string() + "/";
  FakeHost host;
  const struct {
    const char* name;
    const char* related;  // the name the EXIF data gives, or null
    bool exifAudio;
    int source;
    int duration;
    std::string narration;
  } cases[] = {
      {"note.jpg", nullptr, true, kNarrationFile, kDurationNarration, folder + "note.wav"},  // the sibling first
      {"exif.jpg", "other.wav", true, kNarrationExif, kDurationNarration, ""},
      {"named.jpg", "voice.wav", false, kNarrationFile, kDurationNarration, folder + "voice.wav"},
      {"up.jpg", "../secret.wav", false, kNarrationFile, kDurationDefault, ""},
      {"abs.jpg", "/etc/passwd", false, kNarrationFile, kDurationDefault, ""},
      {"back.jpg", "sub\\x.wav", false, kNarrationFile, kDurationDefault, ""},
      {"space.jpg", " x.wav", false, kNarrationFile, kDurationDefault, ""},
      {"dots.jpg", "..", false, kNarrationFile, kDurationDefault, ""},
      {"none.jpg", nullptr, false, kNarrationFile, kDurationDefault, ""},
  };
  // This is the one sound file created. The slide of named.jpg gets voice.wav as its narration
  // although no such file exists, so the name alone decides there.
  Touch(dir / "note.wav");
  std::vector<std::string> selection;
  for (const auto& c : cases) {
    const std::string path = Touch(dir / c.name);
    selection.push_back(path);
    if (c.related) host.relatedNames[path] = c.related;
    if (c.exifAudio) host.exifAudio.insert(path);
  }
  // Captions from the folder's descriptions; a long one is cut on a whole
  // character at 999 bytes.
  std::string longText;
  // Each character takes two bytes, 1200 in all. A cut at 999 would split the 500th character, so
  // 998 bytes, or 499 characters, are expected.
  for (int i = 0; i < 600; ++i) longText += "\xc3\xa9";
  {
    // The descriptions must be written to the folder before the pictures are added, since the
    // captions are taken from there.
    CvmbDescList list;
    list.fnSetPath(folder.c_str());
    list.fnAdd("named.jpg", "On the beach", folder.c_str(), DESCRANK_2);
    list.fnAdd("none.jpg", longText, folder.c_str(), DESCRANK_NONE);
    ASSERT_EQ(list.fnSerialize(0, DESCLIST_BOTH), 1);
  }
  COrderPaneModel model(host);
  model.AddBrowserSelection(selection, 0);
  // The loop below uses the slide's position as the row number, so a wrong count has to end the
  // test first.
  ASSERT_EQ(model.GetSlideCount(), int(std::size(cases)));
  for (int i = 0; i < model.GetSlideCount(); ++i) {
    const SLIDEENTRY& s = model.Slides()[size_t(i)];
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(s.nNarrationSource, cases[i].source);
    EXPECT_EQ(s.nDuration, cases[i].duration);
    EXPECT_EQ(s.strNarration, cases[i].narration);
    // The flag goes with the duration and not with the file name: exif.jpg has it set while its
    // narration path is empty.
    EXPECT_EQ(s.bNarration, cases[i].duration == kDurationNarration ? 1 : 0);
  }
  // Slides 2, 8 and 0 are named.jpg, none.jpg and note.jpg; the last has no description and so no
  // caption.
  EXPECT_EQ(model.Slides()[2].strCaption, "On the beach");
  EXPECT_EQ(model.Slides()[8].strCaption, longText.substr(0, 998));
  EXPECT_EQ(model.Slides()[0].strCaption, "");
}

}  // namespace
