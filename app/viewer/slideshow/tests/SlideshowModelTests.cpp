// The order pane's model: thumbnails, resetting and the save question,
// moves, the music sections, packages and finding moved files.

#include <gtest/gtest.h>

#include "FakeHost.h"
#include "slideshow/MusicListEdit.h"
#include "slideshow/Relocation.h"

using namespace slidetest;

namespace {

// The stored size is limited for both sides together: 200x90 becomes 128x128, so the short side
// grows as well. The preview then loses the same amount both ways, for example 120x128 loses 20
// and gives 100x108, while 40x60 loses 10 because of the smallest margin.
TEST(OrderPaneModel, ThumbnailSizeRule) {
  const struct {
    int w, h, storedW, storedH, previewW, previewH;
  } cases[] = {
      {200, 90, 128, 128, 106, 106},  // either beyond 128 makes both 128
      {120, 128, 120, 128, 100, 108},
      {90, 129, 128, 128, 106, 106},
      {40, 60, 40, 60, 30, 50},       // the margin is at least 5
      {80, 80, 80, 80, 66, 66},
  };
  for (const auto& c : cases) {
    FakeHost host;
    COrderPaneModel model(host);
    model.SetThumbnailSize(c.w, c.h);
    EXPECT_EQ(model.ThumbnailWidth(), c.storedW) << c.w << "x" << c.h;
    EXPECT_EQ(model.ThumbnailHeight(), c.storedH) << c.w << "x" << c.h;
    // The music strip has to use the same cell width as the thumbnails, or its sections would not
    // line up with the slides.
    EXPECT_EQ(model.Music().CellWidth(), c.storedW);
    int pw, ph;
    model.GetPreviewSize(pw, ph);
    EXPECT_EQ(pw, c.previewW) << c.w << "x" << c.h;
    EXPECT_EQ(ph, c.previewH) << c.w << "x" << c.h;
  }
}

// Reset and the question before closing: what stays after each answer.
TEST(OrderPaneModel, ResetAndQuestionAnswers) {
  // The three entry points that can ask the save question. Reset and close empty the pane when
  // they succeed, while the query leaves the slides in place.
  enum Call { kReset, kQuery, kClose };
  // A result of 1 means the caller may go on and 0 means it must stop. The question is asked when
  // there are slides and the modified flag is set, so the first row returns 1 unasked and even
  // keeps its flag. A Yes counts as success only once the file has been written; a cancelled
  // dialog or a failed save leaves slides and flag as they were.
  const struct {
    const char* what;
    Call call;
    int slides;
    bool modified;
    std::vector<int> answers;
    bool saveDialogGivesName;
    bool saveFolderExists;
    int result;
    int slidesAfter;
    bool modifiedAfter;
    size_t questions;
  } cases[] = {
      {"no slides", kReset, 0, true, {}, false, true, 1, 0, true, 0},
      {"unchanged slides", kReset, 2, false, {}, false, true, 1, 0, false, 0},
      {"cancel", kReset, 2, true, {IDCANCEL}, false, true, 0, 2, true, 1},
      {"no", kReset, 2, true, {IDNO}, false, true, 1, 0, false, 1},
      {"yes, saved", kReset, 2, true, {IDYES}, true, true, 1, 0, false, 1},
      {"yes, save dialog cancelled", kReset, 2, true, {IDYES}, false, true, 0, 2, true, 1},
      {"yes, save failed", kReset, 2, true, {IDYES}, true, false, 0, 2, true, 1},
      {"query unchanged", kQuery, 2, false, {}, false, true, 1, 2, false, 0},
      {"query cancel", kQuery, 2, true, {IDCANCEL}, false, true, 0, 2, true, 1},
      {"query no", kQuery, 2, true, {IDNO}, false, true, 1, 2, false, 1},
      {"query yes, dialog cancelled", kQuery, 2, true, {IDYES}, false, true, 0, 2, true, 1},
      {"query yes, saved", kQuery, 2, true, {IDYES}, true, true, 1, 2, false, 1},
      {"close yes, save failed", kClose, 2, true, {IDYES}, true, false, 0, 2, true, 1},
      {"close no", kClose, 2, true, {IDNO}, false, true, 1, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory per case, so a show.kes saved by one row cannot satisfy the existence check
    // of another.
    const fs::path dir = vmbtest::MakeScratchDir();
    FakeHost host;
    host.answers.assign(c.answers.begin(), c.answers.end());
    // The folder "gone" is not created, so saving into it fails. An empty saveName makes the fake
    // dialog behave as cancelled. The name has no extension, and the check below expects show.kes.
    if (c.saveDialogGivesName) host.saveName = ((c.saveFolderExists ? dir : dir / "gone") / "show").string();
    COrderPaneModel model(host);
    std::vector<SLIDEENTRY> slides;
    for (int i = 0; i < c.slides; ++i) slides.push_back(Picture(Touch(dir / ("p" + std::to_string(i) + ".jpg"))));
    if (c.slides) {
      ASSERT_EQ(model.InsertSlides(slides, 0), 1);
      // Gives the pane some music, so that emptying it can be seen to remove the sections too.
      model.Music().AddSection(0, 0, {"/m/a.mp3"}, 1, false);
    }
    // Set after the inserts, so that the flag has the row's value whatever the edits above did to
    // it.
    model.SetModified(c.modified);
    model.Settings().m_nInterval = 33;

    const int result = c.call == kReset ? model.Reset() : c.call == kQuery ? model.QuerySaveChanges()
                                                                           : int(model.OnClosePane());
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(model.GetSlideCount(), c.slidesAfter);
    EXPECT_EQ(model.IsModified(), c.modifiedAfter);
    EXPECT_EQ(host.asked.size(), c.questions);
    if (c.call == kReset) {
      EXPECT_EQ(model.Settings().m_nInterval, 5);  // defaults, even after Cancel
    }
    // An emptied pane must not keep music, a package path or a focus index, since these would
    // refer to slides that are gone.
    if (c.slidesAfter == 0) {
      EXPECT_EQ(model.Music().GetCount(), 0);
      EXPECT_TRUE(model.PackagePath().empty());
      EXPECT_EQ(model.FocusedIndex(), -1);
    }

    // A file may appear only for a Yes with a named target in an existing folder; in the other
    // rows its absence shows that nothing was written.
    const bool saved = c.saveDialogGivesName && c.saveFolderExists && !c.answers.empty() && c.answers[0] == IDYES;
    EXPECT_EQ(fs::exists(dir / "show.kes"), saved);
    if (c.saveDialogGivesName && !c.saveFolderExists) {
      ASSERT_EQ(host.messages.size(), 1u);
      EXPECT_EQ(host.messages[0].first, kMsgCannotSavePackage);
    }
  }
}

// The target position counts gaps in the list as it was before the move. Moving b and d (1 and 3)
// to position 3 puts them before the old d: taking b out shifts that gap down by one, so they land
// at 2 and 3 and the order is a, c, b, d, e, f. Position 6, the slide count, means the end. The
// focus follows its slide, and -1 stays -1.
TEST(OrderPaneModel, MovesKeepTheSelectionAndTheMusic) {
  const struct {
    std::vector<int> moved;
    int focused;
    int position;
    std::vector<std::string> order;
    int focusAfter;
  } cases[] = {
      {{1, 3}, 3, 0, {"b", "d", "a", "c", "e", "f"}, 1},
      {{1, 3}, 3, 6, {"a", "c", "e", "f", "b", "d"}, 5},
      {{1, 3}, 1, 3, {"a", "c", "b", "d", "e", "f"}, 2},
      {{0, 5}, -1, 2, {"b", "a", "f", "c", "d", "e"}, -1},
  };
  for (const auto& c : cases) {
    FakeHost host;
    COrderPaneModel model(host);
    std::vector<SLIDEENTRY> slides;
    for (const char* n : {"a", "b", "c", "d", "e", "f"}) slides.push_back(Picture(n));
    model.InsertSlides(slides, 0);
    // Selection is a flag on the slide itself, and MoveSelected gets the indices separately, so
    // the two must be set to match.
    for (int i : c.moved) model.Slide(i).bSelected = 1;
    model.SetFocus(c.focused, c.focused);
    // Music over b..c with c silent: the flags travel with their slides.
    model.Music().AddSectionEx(1, 2, {"/m/x.mp3"}, {1, 0}, false);
    // Cleared after the setup, so that the final check sees the flag raised by the move itself.
    model.SetModified(false);

    model.MoveSelected(c.moved, c.position);
    EXPECT_EQ(Names(model), c.order);
    const std::vector<std::string> names = Names(model);
    for (int i = 0; i < model.GetSlideCount(); ++i) {
      const std::string& name = names[size_t(i)];
      // Turns an original index back into a name, 0 into "a" and 3 into "d", because indices no
      // longer identify a slide after the move.
      const bool wasMoved = std::any_of(c.moved.begin(), c.moved.end(),
                                        [&](int m) { return std::string(1, char('a' + m)) == name; });
      EXPECT_EQ(model.Slide(i).bSelected, wasMoved ? 1 : 0) << name;
      if (name == "c") {
        EXPECT_EQ(model.Music().GetMusicFlag(i), 0);
      }
    }
    EXPECT_EQ(model.FocusedIndex(), c.focusAfter);
    EXPECT_TRUE(model.IsModified());
  }
}

// Runs as one sequence in which later steps use the slides left by earlier ones: three slides,
// then a and c after the deletion, then a, c and a copy of a.
TEST(OrderPaneModel, DeleteAndDuplicate) {
  FakeHost host;
  COrderPaneModel model(host);
  model.InsertSlides({Picture("a"), Picture("b"), Picture("c")}, 0);
  model.Music().AddSection(1, 1, {"/m/x.mp3"}, 1, false);
  model.SetModified(false);
  model.DeleteSelected();  // none selected
  EXPECT_EQ(model.GetSlideCount(), 3);
  EXPECT_FALSE(model.IsModified());

  model.Slide(1).bSelected = 1;
  // Focus and anchor are put on the slide about to go; both must become -1 rather than point at
  // the slide that moves into its place.
  model.SetFocus(1, 1);
  model.DeleteSelected();
  EXPECT_EQ(Names(model), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(model.FocusedIndex(), -1);
  EXPECT_EQ(model.AnchorIndex(), -1);
  EXPECT_EQ(model.Music().GetCount(), 0);  // its only slide went
  EXPECT_TRUE(model.IsModified());

  model.Slide(0).bSelected = 1;
  model.Slide(0).preview = {1, 2, 3};
  // The copy goes to the end and takes over the selection, so a second duplicate would act on the
  // copy and not on the original.
  model.DuplicateSelected();
  EXPECT_EQ(Names(model), (std::vector<std::string>{"a", "c", "a"}));
  EXPECT_EQ(model.Slide(0).bSelected, 0);
  EXPECT_EQ(model.Slide(2).bSelected, 1);
  // Frees the copy's preview; if the two shared storage, the original's three bytes would go with
  // it.
  model.Slide(2).FreeImage();
  EXPECT_EQ(model.Slide(0).preview.size(), 3u);  // the copy owned its own
  EXPECT_EQ(model.InsertSlides({}, 0), 0);
  // There are three slides, so position 4 lies past the end and the insert is refused with 0, as
  // is an empty insert.
  EXPECT_EQ(model.InsertSlides({Picture("z")}, 4), 0);
}

// A plain copy of a section that can be compared as a whole. Both ends are inclusive and flags
// holds one entry per slide, so 3..6 has four. The defaulted comparison lets whole vectors be
// checked in one step.
struct Range {
  int first, last;
  std::vector<unsigned> flags;
  std::vector<std::string> music;
  bool operator==(const Range&) const = default;
};
std::vector<Range> Ranges(const CMusicSectionStrip& strip) {
  std::vector<Range> out;
  for (const MUSICSECTION& s : strip.Sections()) out.push_back({s.first, s.last, s.flags, s.music});
  return out;
}
// GoogleTest finds this by argument lookup and uses it in failure messages. It prints the range
// and the number of flags, not their values.
void PrintTo(const Range& r, std::ostream* os) { *os << r.first << ".." << r.last << " (" << r.flags.size() << ")"; }

// Sections must stay sorted and must not overlap, and their flags must stay matched to their
// slides. A row runs its edits on an empty strip and compares the complete list of sections
// afterwards, so an unwanted side effect on a neighbour fails too.
TEST(MusicSectionStrip, CutExtendAndRemove) {
  const std::vector<std::string> a = {"a.mp3"}, b = {"b.mp3"};
  const struct {
    const char* what;
    std::function<void(CMusicSectionStrip&)> act;
    std::vector<Range> after;
  } cases[] = {
      {"music over 3..6 cuts a section 0..4",
       [&](CMusicSectionStrip& s) {
         s.AddSection(0, 4, a, 1, false);
         // The older section gives way: 0..4 shrinks to 0..2 and loses the flags of slides 3 and
         // 4. The call returns the index of the new section, 1.
         EXPECT_EQ(s.AddSection(3, 6, b, 1, false), 1);
       },
       {{0, 2, {1, 1, 1}, a}, {3, 6, {1, 1, 1, 1}, b}}},
      {"a new section stops before the next one",
       [&](CMusicSectionStrip& s) {
         s.AddSection(5, 6, a, 1, false);
         // Here the newer one gives way, because the next section starts inside the wanted range.
         // 2..9 is cut to 2..4, and slides 7 to 9 beyond the other section get no music either.
         EXPECT_EQ(s.AddSection(2, 9, b, 0, false), 0);
       },
       {{2, 4, {0, 0, 0}, b}, {5, 6, {1, 1}, a}}},
      {"the same range with append adds music after its own",
       [&](CMusicSectionStrip& s) {
         s.AddSectionEx(1, 2, a, {0, 1}, false);
         // Appending leaves the existing flags alone: slide 1 stays silent although this call
         // passes 1.
         s.AddSection(1, 2, b, 1, true);
       },
       {{1, 2, {0, 1}, {"a.mp3", "b.mp3"}}}},
      {"the same range without append replaces",
       [&](CMusicSectionStrip& s) {
         s.AddSection(1, 2, a, 1, false);
         // One flag is given for two slides; it goes to the first, and slide 2 ends up with 1.
         s.AddSectionEx(1, 2, b, {0}, false);
       },
       {{1, 2, {0, 1}, b}}},
      {"an empty range adds nothing", [&](CMusicSectionStrip& s) { EXPECT_EQ(s.AddSection(4, 3, a, 1, false), -1); }, {}},
      {"two slides inserted just after a section extend it",
       [&](CMusicSectionStrip& s) {
         s.AddSection(2, 4, a, 1, false);
         // Position 5 is just past the end of 2..4. With the first argument true, an insertion
         // that touches a section joins it, and the new slides take the last argument, 0, as their
         // flag.
         s.InsertSlides(true, 5, 2, 0);
       },
       {{2, 6, {1, 1, 1, 0, 0}, a}}},
      {"slides inserted before a section move it",
       [&](CMusicSectionStrip& s) {
         s.AddSection(2, 3, a, 1, false);
         // Position 1 does not touch 2..3, so the section moves by two and keeps its length and
         // flags.
         s.InsertSlides(true, 1, 2, 0);
       },
       {{4, 5, {1, 1}, a}}},
      {"a section at slide 0 keeps its start when extending",
       [&](CMusicSectionStrip& s) {
         s.AddSection(0, 1, a, 1, false);
         // Touches the start of the section, which therefore grows from 0..1 to 0..2 with the new
         // slide's flag in front.
         s.InsertSlides(true, 0, 1, 0);
         s.AddSection(5, 5, b, 1, false);
         // With false the section moves instead of growing: 0..2 becomes 1..3 and 5..5 becomes
         // 6..6, and the flag argument 1 shows up nowhere.
         s.InsertSlides(false, 0, 1, 1);
       },
       {{1, 3, {0, 1, 1}, a}, {6, 6, {1}, b}}},
      {"deleting the only slide of a section deletes it",
       [&](CMusicSectionStrip& s) {
         s.AddSection(3, 3, a, 1, false);
         s.AddSectionEx(5, 7, b, {1, 0, 1}, false);
         // Slide 3 was its section's only slide, so that section goes and 5..7 moves down to 4..6.
         s.RemoveSlide(3);
         // Slide 5 is now the middle one, with flag 0. Its flag goes with it, which leaves 4..5
         // with 1, 1.
         s.RemoveSlide(5);
       },
       {{4, 5, {1, 1}, b}}},
      {"removing the first section gives its slides to nobody",
       [&](CMusicSectionStrip& s) {
         s.AddSection(0, 1, a, 1, false);
         s.AddSection(4, 5, b, 0, false);
         s.RemoveSection(0);
       },
       {{4, 5, {0, 0}, b}}},
      {"removing a later section gives its slides to the one before",
       [&](CMusicSectionStrip& s) {
         s.AddSection(0, 1, a, 0, false);
         s.AddSection(4, 5, b, 0, false);
         // The section before grows from 0..1 to 0..5, taking the gap at 2 and 3 as well as the
         // removed slides. All four gained slides get flag 1, although the removed section had 0.
         s.RemoveSection(1);
         // No such section exists, and the call must change nothing.
         s.RemoveSection(7);
       },
       {{0, 5, {0, 0, 1, 1, 1, 1}, a}}},
  };
  for (const auto& c : cases) {
    CMusicSectionStrip strip;
    c.act(strip);
    EXPECT_EQ(Ranges(strip), c.after) << c.what;
  }
}

// The pair's paths share the ending Trip/a.jpg, so the move is taken as /media/D/Old to
// /media/E/New and not just between the two Trip folders. That is why a file in the sibling folder
// Other follows too. A result of 0 means the rule does not cover the path; a pair that did not
// move, or an index outside the list, gives 1 with the path unchanged.
TEST(RelocatePath, FollowsTheMoveOfTheLocatedFile) {
  const std::vector<CRelocation> list = {{"/media/D/Old/Trip/a.jpg", "/media/E/New/Trip/a.jpg"},
                                         {"/photos/x/b.jpg", "/photos/x/b.jpg"}};
  const struct {
    int n;
    const char* missing;
    int result;
    const char* out;
  } cases[] = {
      {0, "/media/D/Old/Trip/Day2/b.jpg", 1, "/media/E/New/Trip/Day2/b.jpg"},
      {0, "/media/D/Old/Trip/c.jpg", 1, "/media/E/New/Trip/c.jpg"},
      {0, "/media/D/Old/Other/c.jpg", 1, "/media/E/New/Other/c.jpg"},
      {0, "/media/D/Older/c.jpg", 0, ""},  // not inside the old folder
      {0, "/elsewhere/c.jpg", 0, ""},
      {1, "/a/b.jpg", 1, "/a/b.jpg"},  // the pair stayed in its folder
      {2, "/a/b.jpg", 1, "/a/b.jpg"},  // no such pair
      {-1, "/a/b.jpg", 1, "/a/b.jpg"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(RelocatePath(list, c.n, c.missing, out), c.result) << c.missing;
    // The output is compared only on success; on 0 its content is left open.
    if (c.result) {
      EXPECT_EQ(out, c.out) << c.missing;
    }
  }
}

// Saves a show through one model and loads it into another, so the values compared must have gone
// through the file. The later steps reuse the second model and rely on the three slides loaded
// here.
TEST(OrderPaneModel, PackageSaveAndLoad) {
  const fs::path dir = vmbtest::MakeScratchDir();
  FakeHost host;
  COrderPaneModel model(host);
  SLIDEENTRY pic = Picture(Touch(dir / "a.jpg"));
  // 600 bytes of two-byte characters: the package keeps the first 129 whole ones.
  for (int i = 0; i < 300; ++i) pic.strCaption += "\xc3\xa9";
  pic.nRotation = 2;
  pic.nDuration = -3;
  pic.strNarration = (dir / "a.wav").string();
  pic.bNarration = 1;
  pic.nExtra = 17;
  // A blank slide has no picture file behind it. Its fixed path and its flag must both survive the
  // round trip.
  SLIDEENTRY blank;
  blank.strPath = kBlankImagePath;
  blank.bBlank = 1;
  SLIDEENTRY song = Picture(Touch(dir / "s.wav"));
  // Picture() builds a picture entry, so the kind is changed by hand; after loading, the audio
  // icon is expected for this slide.
  song.nKind = kSlideAudio;
  model.InsertSlides({pic, blank, song}, 0);
  model.Music().AddSectionEx(0, 2, {"/m/1.mp3", "/m/2.mp3"}, {1, 0, 1}, false);
  model.Settings().m_nInterval = 8;

  host.saveName = (dir / "trip.KES").string();  // capital letters: ".kes" is added
  model.OnSaveAs();
  EXPECT_EQ(model.PackagePath(), (dir / "trip.KES.kes").string());
  EXPECT_FALSE(model.IsModified());
  ASSERT_TRUE(fs::exists(dir / "trip.KES.kes"));

  // Save-as cancelled leaves the path and the flag.
  model.SetModified(true);
  // The dialog is now cancelled: the earlier package path must stay, so a later plain save still
  // has its target.
  host.saveName.clear();
  model.OnSaveAs();
  EXPECT_TRUE(model.SaveCancelled());
  EXPECT_EQ(model.PackagePath(), (dir / "trip.KES.kes").string());
  EXPECT_TRUE(model.IsModified());

  // A separate host keeps the messages and dialog counts of the loading model apart from those of
  // the saving one.
  FakeHost host2;
  COrderPaneModel loaded(host2);
  loaded.SetModified(true);
  loaded.LoadSlideFile((dir / "trip.KES.kes").string());
  EXPECT_TRUE(loaded.IsModified());  // a load keeps the flag
  EXPECT_TRUE(host2.messages.empty());
  ASSERT_EQ(loaded.GetSlideCount(), 3);
  const SLIDEENTRY& a = loaded.Slides()[0];
  // 258 bytes are 129 characters of two bytes; a cut at an odd length would leave half a character
  // at the end.
  EXPECT_EQ(a.strCaption.size(), 258u);
  EXPECT_EQ(a.strCaption, pic.strCaption.substr(0, 258));
  // The tip was not set before saving; after a load it is the slide's path.
  EXPECT_EQ(a.strTip, a.strPath);
  EXPECT_EQ(a.nRotation, 2);
  EXPECT_EQ(a.nDuration, -3);
  EXPECT_EQ(a.strNarration, pic.strNarration);
  EXPECT_EQ(a.nExtra, 17);
  EXPECT_EQ(loaded.Slides()[1].bBlank, 1);
  EXPECT_EQ(loaded.Slides()[1].strPath, kBlankImagePath);
  EXPECT_EQ(loaded.Slides()[2].strIcon, "audio-x-generic");
  EXPECT_EQ(loaded.Slides()[0].bUnavailable, 0);
  EXPECT_EQ(loaded.Settings().m_nInterval, 8);
  ASSERT_EQ(loaded.Music().GetCount(), 1);
  // The silent middle slide is the blank one, so flags are stored per slide whatever its kind.
  EXPECT_EQ(loaded.Music().Sections()[0].flags, (std::vector<unsigned>{1, 0, 1}));
  EXPECT_EQ(loaded.Music().Sections()[0].music, (std::vector<std::string>{"/m/1.mp3", "/m/2.mp3"}));

  // A damaged package: refused, the slides stay, and the next save asks for
  // a name instead of writing over it.
  vmbtest::WriteFile(dir / "broken.kes", "VMBSLIDE and then nothing");
  loaded.LoadSlideFile((dir / "broken.kes").string());
  ASSERT_EQ(host2.messages.size(), 1u);
  EXPECT_EQ(host2.messages[0].first, kMsgCannotReadPackage);
  EXPECT_EQ(loaded.GetSlideCount(), 3);
  EXPECT_TRUE(loaded.PackagePath().empty());
  // The path was cleared by the failed load, so this save has to open the dialog. The fake one has
  // no name to give, which makes the save fail and leaves the damaged file as it was.
  EXPECT_FALSE(loaded.OnSave());
  EXPECT_EQ(host2.saveDialogs, 1);
  EXPECT_EQ(vmbtest::ReadFile(dir / "broken.kes"), "VMBSLIDE and then nothing");

  // A virtual path that cannot be made local.
  loaded.LoadSlideFile("zip:/nowhere/x.kes");
  EXPECT_EQ(host2.messages.back().first, kMsgCannotMakeLocal);
}

// A package whose pictures moved: the user points to one, the others follow
// without a question; one Cancel stops the questions for the pass.
TEST(OrderPaneModel, MissingFilesAreFoundAgain) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path old = dir / "D" / "Old" / "Trip";
  const fs::path now = dir / "E" / "New" / "Trip";
  // The pictures are created in the new place only, so the paths under old are missing from the
  // start.
  for (const char* n : {"a.jpg", "b.jpg", "Day2/c.jpg"}) Touch(now / n);
  Touch(dir / "pkg" / "beside.jpg");
  {
    // The writing model lives in its own block and is gone before the loads, so what they see
    // comes from the file.
    FakeHost host;
    COrderPaneModel model(host);
    model.InsertSlides({Picture((old / "a.jpg").string()), Picture((old / "b.jpg").string()),
                        Picture((old / "Day2/c.jpg").string()), Picture((dir / "gone/beside.jpg").string()),
                        Picture((dir / "gone/never.jpg").string())},
                       0);
    host.saveName = (dir / "pkg" / "show.kes").string();
    // A model without a package path asks for a name, which is how saveName reaches a plain save.
    ASSERT_TRUE(model.OnSave());
  }
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancel" : "locate");
    FakeHost host;
    // The path goes in as the missing file and comes back as the chosen one. Skip gives up on that
    // slide alone, while Cancel ends the whole search.
    host.locate = [&](std::string& path) {
      if (cancel) return IDCANCEL;
      if (path.ends_with("never.jpg")) return kLocateSkip;
      path = (now / "a.jpg").string();
      return IDOK;
    };
    COrderPaneModel model(host);
    model.LoadSlideFile((dir / "pkg" / "show.kes").string());
    ASSERT_EQ(model.GetSlideCount(), 5);
    const auto& s = model.Slides();
    if (!cancel) {
      // Locating a.jpg teaches the move from D/Old to E/New, which then finds b.jpg and
      // Day2/c.jpg. beside.jpg turns up in the package's own folder, so never.jpg is the second
      // and last question.
      EXPECT_EQ(host.locates, 2);  // a.jpg and never.jpg
      EXPECT_EQ(s[0].strPath, (now / "a.jpg").string());
      EXPECT_EQ(s[1].strPath, (now / "b.jpg").string());
      EXPECT_EQ(s[2].strPath, (now / "Day2/c.jpg").string());
      EXPECT_EQ(s[3].strPath, (dir / "pkg" / "beside.jpg").string());  // beside the package, silently
      for (int i = 0; i < 4; ++i) EXPECT_EQ(s[size_t(i)].bUnavailable, 0) << i;
      EXPECT_EQ(s[4].bUnavailable, 1);
    } else {
      EXPECT_EQ(host.locates, 1);
      // After Cancel even beside.jpg stays unavailable, although it lies next to the package: the
      // silent search stops together with the questions.
      for (int i = 0; i < 5; ++i) EXPECT_EQ(s[size_t(i)].bUnavailable, 1) << i;
    }
    ASSERT_FALSE(host.progress.empty());
    EXPECT_EQ(host.progress[0], std::make_pair(kTextLoadingPreviews, true));
  }
}

}  // namespace

namespace {

// The selection follows the moved file, not the row: moving x.mp3 down turns x, y, z into y, x, z
// and the selection from 0 into 1. StoreInto is then called to bring the edited list into the
// strip's section.
TEST(MusicListEdit, ReorderRemoveAndStoreBack) {
  CMusicSectionStrip strip;
  strip.AddSection(0, 1, {"a.mp3"}, 1, false);
  strip.AddSection(2, 3, {"x.mp3", "y.mp3", "z.mp3"}, 0, false);
  CMusicListEdit edit(*strip.GetSection(1));
  EXPECT_EQ(edit.selected, 0);
  EXPECT_FALSE(edit.CanMoveUp());  // the first entry
  EXPECT_TRUE(edit.CanMoveDown());
  EXPECT_TRUE(edit.MoveDown());
  EXPECT_EQ(edit.music, (std::vector<std::string>{"y.mp3", "x.mp3", "z.mp3"}));
  // The second list must be kept in step with the first after a move.
  EXPECT_EQ(edit.musicCopy, edit.music);
  EXPECT_EQ(edit.selected, 1);
  // Selects z.mp3, the last of y, x, z. Removing it leaves y, x with row 1 selected, and moving
  // that row up gives x, y.
  edit.Select(2);
  EXPECT_FALSE(edit.CanMoveDown());  // the last entry
  EXPECT_TRUE(edit.Remove());        // the last: the selection follows to the new last
  EXPECT_EQ(edit.selected, 1);
  EXPECT_TRUE(edit.MoveUp());
  EXPECT_EQ(edit.music, (std::vector<std::string>{"x.mp3", "y.mp3"}));
  edit.StoreInto(strip, 1);
  EXPECT_EQ(strip.GetSection(1)->music, edit.music);

  // Removing every file removes the section; its slides go to the one before.
  CMusicListEdit empty(*strip.GetSection(1));
  // Remove returns false once the list is empty, and that ends the loop; the two remaining files
  // give two successful rounds.
  while (empty.Remove()) {
  }
  EXPECT_FALSE(empty.CanRemove());
  empty.StoreInto(strip, 1);
  ASSERT_EQ(strip.GetCount(), 1);
  // The first section covered 0..1 and now also takes slides 2 and 3.
  EXPECT_EQ(strip.GetSection(0)->last, 3);
}

}  // namespace

namespace {

// A package whose music names its slides out of order: the pane keeps the
// music within the package's slides, so the show can be saved again.
TEST(OrderPaneModel, PackageMusicStaysWithinItsSlides) {
  const fs::path dir = vmbtest::MakeScratchDir();
  CSliderArray items;
  for (int i = 0; i < 3; ++i) {
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", Touch(dir / ("p" + std::to_string(i) + ".jpg")).c_str());
    items.fnAdd(item);
  }
  CSliderData settings;
  CSSAudioSectionArray sections;
  auto* section = new CSSAudioSection;
  section->AddMusic("/m/x.mp3");
  // The first slide named is 2, so the section starts there. Three slides counted from 2 would end
  // at 4, but the last slide is 2, and the section must be cut to 2..2.
  for (int slide : {2, 0, 1}) {
    auto* data = new CBgSlideData;
    data->Init(slide, 0);
    section->AddBgSlideData(data);
  }
  sections.Add(section);
  const std::string path = (dir / "odd.kes").string();
  ASSERT_TRUE(vmbSaveSlideFile(path.c_str(), &items, &settings, &sections));

  FakeHost host;
  COrderPaneModel model(host);
  model.LoadSlideFile(path);
  ASSERT_EQ(model.GetSlideCount(), 3);
  ASSERT_EQ(model.Music().GetCount(), 1);
  EXPECT_EQ(model.Music().Sections()[0].first, 2);
  EXPECT_EQ(model.Music().Sections()[0].last, 2);
  // Saving is the real proof: the music taken over from the odd package must be in a state the
  // writer accepts.
  EXPECT_EQ(model.SaveSlideFile((dir / "again.kes").string()), 1);
}

}  // namespace

// --- Offered video formats ---------------------------------------------------------

#include "slideshow/VideoFormats.h"

// Checks the mask rule on a made-up list first, then on the video library's real list, and finally
// that the save settings pick a format from the offered mask.
TEST(VideoFormats, OfferedFormatsFollowTheCapabilityBits) {
  // The braces zero the remaining fields, and the index becomes the format's bit, so index 5
  // stands for 0x20 in the masks below.
  const auto format = [](DWORD flags, int index) {
    KVIDEOFORMATINFO f{};
    f.dwFlags = flags;
    f.dwFormatBit = 1u << index;
    return f;
  };
  const KVIDEOFORMATINFO formats[] = {
      format(KVF_READ | KVF_VIDEO, 0),                 // a video format
      format(KVF_READ | KVF_AUDIO, 1),                 // sound
      format(KVF_READ | KVF_VIDEO | 0x8, 2),           // video with an excluded bit
      format(KVF_READ | KVF_AUDIO_COMPRESSED, 3),      // compressed sound
      format(KVF_READ | KVF_VIDEO, 17),                // excluded by its own bit
      format(KVF_READ | KVF_VIDEO, 5),
  };
  // In the first row indices 0 and 5 remain, giving 0x21. 0x908 removes index 2 through its 0x8
  // bit and both sound formats, and 0x220000 contains bit 17. Without exclusions all six qualify,
  // giving 0x2F plus bit 17. When nothing is left, the result is the fallback mask and not 0.
  const struct {
    DWORD wanted, excludedCaps, excludedFormats, mask;
  } cases[] = {
      {3, 0x908, 0x220000, 0x21},       // a show's render: the plain video formats
      {3, 0, 0, 0x2F | (1u << 17)},     // nothing excluded
      {0x4000, 0, 0, slideshow::kFallbackFormatMask},  // nothing qualifies
      {1, 0x90A, 0x220002, slideshow::kFallbackFormatMask},  // every readable one carries an excluded bit
  };
  for (const auto& c : cases)
    EXPECT_EQ(slideshow::VideoFormatMask(formats, c.wanted, c.excludedCaps, c.excludedFormats), c.mask)
        << std::hex << c.wanted << " " << c.excludedCaps;
  // The video library's own list: its sound formats are never offered for a show.
  ASSERT_TRUE(kVideoInit());
  const DWORD offered = slideshow::GetVideoFormatMask(3, 0x908, 0x220000);
  for (int i = 0; i < kVideoGetFileFmtNum(); ++i) {
    KVIDEOFORMATINFO f;
    ASSERT_EQ(kVideoGetFormatInfo(i, &f), 1);
    // Checks both directions: a video format must be offered and any other must not. The extension
    // names the format in a failure message.
    EXPECT_EQ((offered & f.dwFormatBit) != 0, (f.dwFlags & KVF_VIDEO) != 0) << f.szExt;
  }
  // The remembered id falls back to an offered format.
  KVIDEOSAVEINFO save{};
  // The offered mask goes in with the remembered id, so that an id outside it can be replaced.
  slideshow::FillShowSaveSettings(save, slideshow::kDefaultRenderFormatId, offered);
  // nFormatIndex is a bit position in the mask, so shifting 1 by it tells whether the chosen
  // format was on offer.
  EXPECT_NE(offered & (1u << save.nFormatIndex), 0u);
  // The structure started zeroed, so this value shows that the function fills in the size field
  // itself.
  EXPECT_EQ(save.dwSize, 444u);
}
