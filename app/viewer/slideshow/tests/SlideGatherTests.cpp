/*
 * Gathers slides from a listed folder, from a saved slideshow package and from a selection of
 * items, and checks the result of each route. GatherHost stands in for the viewer: a test fills
 * its maps first, the gather asks it for kinds, listings and narrations, and it records the
 * messages it is told to show. A test then compares the returned count with the output it asked
 * for, either a path list or a slide array with settings. The recorded messages stay in the host
 * between calls, so a test clears them before checking a later gather. The package test also
 * writes real files, in the temporary directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "appcore/FileKinds.h"
#include "slideshow/SlideGather.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace slideshow;
using namespace appcore;

namespace {

// Files known by name: their kind comes from the extension.
class GatherHost : public CGatherHost {
 public:
  // The extension match is case-sensitive, and a name without an extension counts as a folder,
  // which is how "sub" and "/p/trip" become folders. The flag is added with OR, so bits the caller
  // has already set survive, and a null flags pointer is allowed.
  int FileKind(const std::string& path, DWORD* flags) override {
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".jpg") return FILEKIND_IMAGE;
    if (ext == ".mp4") return FILEKIND_VIDEO;
    if (ext == ".wav") return FILEKIND_AUDIO;
    if (ext == ".kes") {
      if (flags) *flags |= FILEKIND_F_SLIDESHOW;
      return FILEKIND_OTHER;
    }
    if (ext.empty()) return FILEKIND_FOLDER;
    return FILEKIND_OTHER;
  }
  // False means the folder was not registered and leaves names untouched. A folder registered with
  // an empty list would still return true.
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    const auto it = folders.find(folder);
    if (it == folders.end()) return false;
    names = it->second;
    return true;
  }
  void ShowMessage(UINT id, const std::string& arg) override { messages.emplace_back(id, arg); }
  int SlideshowInterval() override { return 7; }
  // The count check comes first because operator[] on the map would add an empty note for an
  // unknown picture.
  bool FindAudioNote(const std::string& picture, std::string& note) override {
    if (!notes.count(picture)) return false;
    note = notes[picture];
    return true;
  }
  bool HasExifAudio(const std::string& picture) override { return exifAudio.count(picture) != 0; }
  // Gives a bare file name, not a path; the gather has to join it to the picture's folder.
  bool RelatedAudioName(const std::string& picture, std::string& name) override {
    if (!related.count(picture)) return false;
    name = related[picture];
    return true;
  }

  // Keys are matched as exact strings, and the values are bare names in the order the gather will
  // meet them.
  std::map<std::string, std::vector<std::string>> folders;
  std::vector<std::pair<UINT, std::string>> messages;
  std::map<std::string, std::string> notes, related;
  std::set<std::string> exifAudio;
};

}  // namespace

// Of the 17 names listed, ten pictures, one video and one sound file qualify, which gives 12. The
// slides keep the listing order, so the video and the sound come before the pictures.
TEST(SlideGather, FolderGathersItsMediaAndReportsWhatItSkipped) {
  GatherHost host;
  std::vector<std::string> names = {".", "..", "sub", "KEYWORD.BAS", "film.mp4", "song.wav", "notes.txt"};
  for (int i = 0; i < 10; ++i) names.push_back("p" + std::to_string(i) + ".jpg");
  host.folders["/photos"] = names;
  CSliderArray slides;
  CSliderData settings;
  // A value that neither the defaults nor the host would give, so the later check for 7 proves the
  // settings were replaced.
  settings.m_nInterval = 99;
  EXPECT_EQ(GatherFromFolder(host, kGatherAllMedia, "/photos", {nullptr, &slides, &settings}, kMsgSomeItemsSkipped),
            12);
  ASSERT_EQ(slides.fnGetSize(), 12);
  EXPECT_STREQ(slides.fnGetAt(0)->m_szPath, "/photos/film.mp4");
  EXPECT_EQ(slides.fnGetAt(0)->m_nKind, SLIDE_KIND_VIDEO);
  EXPECT_EQ(slides.fnGetAt(1)->m_nKind, SLIDE_KIND_AUDIO);
  EXPECT_EQ(slides.fnGetAt(2)->m_nKind, SLIDE_KIND_PICTURE);
  EXPECT_EQ(settings.m_nInterval, 7);  // fresh defaults with the viewer's interval
  EXPECT_EQ(settings.m_nTransitionSpeed, CSliderData().m_nTransitionSpeed);
  // The subfolder and the text file were seen and skipped; the keyword file is neither.
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, kMsgSomeItemsSkipped);

  // Pictures only, as a list; test mode stops at the first; no listing: 0.
  host.messages.clear();
  std::vector<std::string> list;
  // With the picture mask the video and the sound drop out, so 12 becomes 10 and the first path is
  // p0.jpg.
  EXPECT_EQ(GatherFromFolder(host, FILEKIND_IMAGE, "/photos", {&list, nullptr, nullptr}, 1), 10);
  EXPECT_EQ(list.front(), "/photos/p0.jpg");
  // With no output pointers the gather just tests whether anything is there: it returns 1 although
  // 12 files qualify.
  EXPECT_EQ(GatherFromFolder(host, kGatherAllMedia, "/photos", {}, 1), 1);
  EXPECT_EQ(GatherFromFolder(host, kGatherAllMedia, "/missing", {&list, nullptr, nullptr}, 1), 0);
  host.folders["/clean"] = {"a.jpg", "b.jpg"};
  host.messages.clear();
  EXPECT_EQ(GatherFromFolder(host, kGatherAllMedia, "/clean", {&list, nullptr, nullptr}, 1), 2);
  EXPECT_TRUE(host.messages.empty());
}

// The unwanted text file sits between the two media files, so the second gathered slide must be
// the third saved one, with its caption and duration still attached.
TEST(SlideGather, PackageGivesItsSlidesAndSettings) {
  GatherHost host;
  const std::string package = (vmbtest::TempDir() / "show.kes").string();
  CSliderArray saved;
  for (const char* path : {"/a/one.jpg", "/a/readme.txt", "/a/two.mp4"}) {
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", path);
    std::snprintf(item.m_szCaption, sizeof item.m_szCaption, "caption of %s", path);
    item.m_nDuration = 12;
    saved.fnAdd(item);
  }
  CSliderData savedSettings;
  // Differs from the 7 the host reports, so the check below shows that a package's own interval
  // wins over the viewer's.
  savedSettings.m_nInterval = 3;
  savedSettings.m_bLoop = 1;
  CSSAudioSectionArray sections;
  ASSERT_TRUE(vmbSaveSlideFile(package.c_str(), &saved, &savedSettings, &sections));

  CSliderArray slides;
  CSliderData settings;
  GatherSource source;
  // The kind alone says nothing here; the slideshow flag is what marks the item as a package to
  // open.
  source.selection = {{package, FILEKIND_OTHER, FILEKIND_F_SLIDESHOW}};
  EXPECT_EQ(GatherSlideshowItems(host, source, kGatherAllMedia, {nullptr, &slides, &settings}, kMsgSomeItemsSkipped),
            2);
  ASSERT_EQ(slides.fnGetSize(), 2);
  EXPECT_STREQ(slides.fnGetAt(1)->m_szCaption, "caption of /a/two.mp4");
  EXPECT_EQ(slides.fnGetAt(1)->m_nDuration, 12);
  EXPECT_EQ(settings.m_nInterval, 3);
  EXPECT_EQ(settings.m_bLoop, 1);
  ASSERT_EQ(host.messages.size(), 1u);  // the text file was left out

  host.messages.clear();
  const std::string broken = (vmbtest::TempDir() / "broken.kes").string();
  std::FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("not a package", f);
  // Closing flushes the text to disk before the gather opens the file.
  std::fclose(f);
  std::vector<std::string> list;
  EXPECT_EQ(GatherFromPackage(host, kGatherAllMedia, broken, {&list, nullptr, nullptr}, 1), 0);
  ASSERT_EQ(host.messages.size(), 1u);
  // The message carries the package's path, so the user can be told which file failed.
  EXPECT_EQ(host.messages[0], std::make_pair(kMsgPackageUnreadable, broken));
}

// A note file wins over sound inside the picture, so both.jpg gets source 1 and a path while
// exif.jpg gets source 0 and none. A related name is joined to the picture's folder, turning
// talk.wav into /p/talk.wav.
TEST(SlideGather, SelectionFindsNarrationsAndChoosesItsSource) {
  GatherHost host;
  host.notes["/p/both.jpg"] = "/p/both.wav";
  host.exifAudio = {"/p/both.jpg", "/p/exif.jpg"};
  host.related["/p/related.jpg"] = "talk.wav";
  // The leading space makes the name count as no narration, so this picture keeps duration -1.
  host.related["/p/blank.jpg"] = " talk.wav";
  GatherSource source;
  for (const char* p : {"/p/both.jpg", "/p/exif.jpg", "/p/related.jpg", "/p/blank.jpg"})
    source.selection.push_back({p, FILEKIND_IMAGE, 0});
  source.selection.push_back({"/p/doc.txt", FILEKIND_OTHER, 0});
  source.selection.push_back({"", FILEKIND_IMAGE, 0});  // no local path: skipped
  CSliderArray slides;
  CSliderData settings;
  EXPECT_EQ(GatherSlideshowItems(host, source, kGatherAllMedia, {nullptr, &slides, &settings}, kMsgSomeItemsSkipped),
            4);
  // Duration -3 goes with a narration and -1 with none. Source 1 is also what a picture without
  // narration has, so the source alone does not tell whether there is one.
  const struct {
    int duration, source, narration;
    const char* path;
  } expected[] = {{-3, 1, 1, "/p/both.wav"}, {-3, 0, 1, ""}, {-3, 1, 1, "/p/talk.wav"}, {-1, 1, 0, ""}};
  for (int i = 0; i < 4; ++i) {
    const CSliderItem& item = *slides.fnGetAt(i);
    EXPECT_EQ(item.m_nDuration, expected[i].duration) << i;
    EXPECT_EQ(item.m_nNarrationSource, expected[i].source) << i;
    EXPECT_EQ(item.m_bNarration, expected[i].narration) << i;
    EXPECT_STREQ(item.m_szNarration, expected[i].path) << i;
  }
  EXPECT_EQ(host.messages.size(), 1u);  // six selected, five of the mask's kinds

  // One selected folder gathers the folder's files, not the folder.
  host.messages.clear();
  host.folders["/p/trip"] = {"x.jpg", "y.jpg"};
  GatherSource folder;
  folder.selection = {{"/p/trip", FILEKIND_FOLDER, 0}};
  std::vector<std::string> list;
  EXPECT_EQ(GatherSlideshowItems(host, folder, kGatherAllMedia, {&list, nullptr, nullptr}, 1), 2);
  EXPECT_EQ(list, (std::vector<std::string>{"/p/trip/x.jpg", "/p/trip/y.jpg"}));
  // The folder tree's folder comes first; one it cannot have locally gives 0.
  GatherSource tree;
  // The tree is active and names a folder, but treeFolder is still empty; that is the case without
  // a local path.
  tree.treeActive = tree.treeNamesFolder = true;
  EXPECT_EQ(GatherSlideshowItems(host, tree, kGatherAllMedia, {}, 1), 0);
  tree.treeFolder = "/p/trip";
  // Again without outputs, so the result is 1 although the folder holds two pictures.
  EXPECT_EQ(GatherSlideshowItems(host, tree, kGatherAllMedia, {}, 1), 1);
  EXPECT_EQ(GatherSlideshowItems(host, GatherSource{}, kGatherAllMedia, {}, 1), 0);
}
