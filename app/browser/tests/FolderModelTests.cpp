/*
 * Runs CFolderModel against real files: listing and filtering, sorting, merging with cached
 * records, descriptions and ranks, shortcuts, and failures part-way through a load. The fixture
 * gives each test a picture folder, a cache folder and a model whose classifier goes by file
 * extension. A typical test writes files, opens the folder and compares names in list order. Tests
 * of a warm open first save the folder's state, then change the disk and open the folder again, so
 * that old records meet new files. A few tests need no folder and fill a model or the settings
 * store directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "k32videotest/VideoMaker.h"
#include "browser/FolderModel.h"
#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "platform/ByteOrder.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace {

// Kinds by extension, as the file-type lists would give them.
int ClassifyByExtension(const char* name, DWORD* flags) {
  const std::string ext = std::string(platform::PathExtension(name));
  if (platform::EqualsNoCaseAscii(ext, "jpg")) return BI_KIND_IMAGE;
  if (platform::EqualsNoCaseAscii(ext, "avi")) return BI_KIND_VIDEO;
  if (platform::EqualsNoCaseAscii(ext, "wav")) return BI_KIND_AUDIO;
  // Slideshows and archives have no kind of their own here: they add a flag and fall through to
  // BI_KIND_OTHER. The model acts on the flag later, so "pics.zip" leaves here as OTHER and is
  // listed as a folder. A null `flags` drops the flag but not the kind.
  if (platform::EqualsNoCaseAscii(ext, "kes") && flags) *flags |= BI_FLAG_SLIDESHOW;
  if (platform::EqualsNoCaseAscii(ext, "zip") && flags) *flags |= BI_FLAG_ZIP;
  return BI_KIND_OTHER;
}

// Names come back in the model's current order, so comparing the result with a list checks order
// as well as membership.
std::vector<std::string> Names(CFolderModel& model) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < model.GetSize(); ++i) names.push_back(model.GetItem(i)->szName);
  return names;
}

class FolderModelTest : public ::testing::Test {
 protected:
  // The classifier is set before any folder is opened, since listing asks it for each file's kind.
  // If the cache does not open, the fatal assertion keeps the test body from running.
  void SetUp() override {
    dir_ = vmbtest::MakeScratchDir("photos");
    cacheDir_ = vmbtest::MakeScratchDir("cache");
    model_.SetClassifier(ClassifyByExtension);
    ASSERT_TRUE(model_.Cache().Open(cacheDir_.string(), -1, FALSE));
  }
  // The state is saved while the cache is still open, because the records go there. googletest
  // calls this after a failed body too, so it must cope with whatever folder the test left shown,
  // even one removed from disk.
  void TearDown() override {
    model_.SaveFolderState();
    model_.Cache().Close();
  }
  // Writing a name again replaces the file. A different width or seed gives a different picture,
  // which is how tests make a changed file: "change.jpg" goes from 32 to 64 pixels wide.
  void Picture(const std::string& name, int width = 32, int seed = 0) {
    vmbtest::WritePicture(dir_ / name, vmbtest::MakeGradient(width, 24, 3, seed), vmbtest::PictureFormat::Jpeg);
  }
  void Touch(const std::string& name, const std::string& bytes = "x") { vmbtest::WriteFile(dir_ / name, bytes); }
  // The trailing slash lets a file name be appended directly, and it is also the form in which
  // GetFolderPath gives the folder back.
  std::string Folder() const { return dir_.string() + "/"; }
  struct Described {
    const char* name;
    const char* text;
    emDescRank rank;
  };
  // The folder's keyword and rank files, written as another program would.
  void WriteDescriptions(std::initializer_list<Described> entries) {
    // A direction of 0 writes the files, while the tests that read them back pass 1. A failed
    // assertion in this helper returns only from the helper: the test carries on, already marked
    // as failed.
    CvmbDescList list;
    list.fnSetPath(Folder().c_str());
    for (const Described& d : entries) list.fnAdd(d.name, d.text, Folder().c_str(), d.rank);
    ASSERT_EQ(list.fnSerialize(0, DESCLIST_BOTH), 1);
  }

  fs::path dir_;
  fs::path cacheDir_;
  CFolderModel model_;
};

}  // namespace

TEST_F(FolderModelTest, FiltersFollowKindsAndPreferences) {
  Picture("a.jpg");
  // This needs a file system that tells letter case apart. On one that does not, this would
  // overwrite a.jpg and each expected list would be one name too long.
  Picture("A.jpg");  // another file: names match exactly
  Picture(".hidden.jpg");
  Touch("sound.wav");
  Touch("notes.txt");
  Touch("show.kes");
  // The model's own side files are left out of every list below, whatever their letter case, even
  // with all kinds and hidden files shown.
  Touch("KEYWORD.BAS");
  Touch("vmbrank.VMB");
  fs::create_directory(dir_ / "sub");

  struct Case {
    const char* what;
    FolderModelSettings settings;
    DWORD mask;
    std::vector<std::string> names;
  };
  FolderModelSettings plain;
  FolderModelSettings hidden;
  hidden.browseHidden = true;
  FolderModelSettings noFolders;
  noFolders.showFolders = false;
  FolderModelSettings media;
  media.digitalMedia = true;
  // Folders come first, then files by name without regard to case, with "A.jpg" ahead of "a.jpg"
  // on a tie. A mask of picture kinds drops "sub" as well. The media layout adds ".." and drops
  // notes.txt but keeps show.kes: both are BI_KIND_OTHER, and only the slideshow flag tells them
  // apart.
  const std::vector<Case> cases = {
      {"everything", plain, 0xFFFFFFFF, {"sub", "A.jpg", "a.jpg", "notes.txt", "show.kes", "sound.wav"}},
      {"hidden files", hidden, 0xFFFFFFFF, {"sub", ".hidden.jpg", "A.jpg", "a.jpg", "notes.txt", "show.kes", "sound.wav"}},
      {"no folders", noFolders, 0xFFFFFFFF, {"A.jpg", "a.jpg", "notes.txt", "show.kes", "sound.wav"}},
      {"pictures only", plain, BI_KIND_IMAGE, {"A.jpg", "a.jpg"}},
      {"pictures and sounds", plain, BI_KIND_IMAGE | BI_KIND_AUDIO, {"A.jpg", "a.jpg", "sound.wav"}},
      {"media layout", media, 0xFFFFFFFF, {"..", "sub", "A.jpg", "a.jpg", "show.kes", "sound.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Settings and mask are in place before Open, so that each listing is built under them. They
    // stay on the model afterwards, so the last case still applies after the loop.
    model_.SetSettings(c.settings);
    model_.SetViewSettings(c.mask, SORT_NAME, TRUE);
    model_.Open(Folder(), FALSE);
    EXPECT_EQ(Names(model_), c.names);
  }
  EXPECT_EQ(model_.GetFolderPath(), Folder());
  // Lookup takes the exact spelling: "A.jpg" and "a.jpg" are separate items, and "SOUND.WAV" does
  // not find "sound.wav".
  EXPECT_GE(model_.FindItem("A.jpg"), 0);
  EXPECT_NE(model_.FindItem("A.jpg"), model_.FindItem("a.jpg"));
  EXPECT_EQ(model_.FindItem("SOUND.WAV"), -1);

  // A folder that is not there leaves the model empty, but for ".." in the
  // media layout.
  model_.Open(Folder() + "missing/", FALSE);
  // The media settings of the last case are still in force here, which is why ".." remains. With
  // the plain settings restored below, the same missing folder gives no items at all.
  EXPECT_EQ(Names(model_), std::vector<std::string>{".."});
  EXPECT_TRUE(model_.GetFolderPath().empty());
  model_.SetSettings(plain);
  model_.Open(Folder() + "missing/", FALSE);
  EXPECT_EQ(model_.GetSize(), 0);
}

TEST_F(FolderModelTest, AZipArchiveIsOneItemShownAsAFolder) {
  Picture("a.jpg");
  // Four signature bytes and 18 zeros make the 22-byte end record that a zip file has even when it
  // holds no entries.
  Touch("pics.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));  // an empty archive
  model_.SetSettings(FolderModelSettings{});
  model_.SetViewSettings(0xFFFFFFFF, SORT_NAME, TRUE);
  model_.Open(Folder(), FALSE);
  EXPECT_EQ(Names(model_), (std::vector<std::string>{"pics.zip", "a.jpg"}));
  const int32_t zip = model_.FindItem("pics.zip");
  ASSERT_GE(zip, 0);
  // The classifier said BI_KIND_OTHER with the zip flag. The model turned the kind into a folder,
  // which also sorts it ahead of a.jpg, and kept the flag so that an archive can still be told
  // from a real folder.
  EXPECT_EQ(model_.GetItem(zip)->nKind, BI_KIND_FOLDER);
  EXPECT_TRUE(model_.GetItem(zip)->dwFlags & BI_FLAG_ZIP);
}

// The items are added in memory and no folder is opened, so sizes, dates and ranks can take values
// that would be awkward to give real files.
TEST_F(FolderModelTest, EverySortKeyBothWays) {
  struct Spec {
    const char* name;
    int kind;
    uint64_t size;
    uint64_t modified;  // local file time, 100 ns ticks
    bool taken;
    uint64_t takenAt;
    int width, height;
    int rank;
  };
  // FILETIME counts in units of 100 ns: 86,400 seconds times 10,000,000 ticks is 864,000,000,000
  // ticks a day.
  constexpr uint64_t kDay = 864'000'000'000ull;
  constexpr uint64_t kSecond = 10'000'000ull;
  const Spec specs[] = {
      {"img10.jpg", 1, 100, 5 * kDay + 3600 * kSecond, true, 3 * kDay, 640, 480, 2},
      {"IMG2.jpg", 1, 3'000'000'000ull, 7 * kDay + 60 * kSecond, false, 0, 640, 480, 0},
      {"b.avi", 2, 500, 6 * kDay + 7200 * kSecond, true, 1 * kDay, 320, 240, 1},
      {"noext", 16, 50, 0, false, 0, 0, 0, -1},
      {"zeta", 8, 0, 2 * kDay, false, 0, 0, 0, 0},
      {"Alpha", 8, 0, 9 * kDay, false, 0, 0, 0, 0},
      {"..", 8, 0, 0, false, 0, 0, 0, 0},
  };
  for (const auto& s : specs) {
    BROWSERITEM item;
    InitBrowserItem(&item);
    std::snprintf(item.szName, sizeof(item.szName), "%s", s.name);
    item.nKind = s.kind;
    // Sizes and times are split into 32-bit halves as the record holds them. 3,000,000,000 still
    // fits the low half but is beyond a signed 32-bit int: compared as signed it would turn
    // negative and IMG2.jpg would sort as the smallest file. The times do need the high half,
    // since even one day exceeds 32 bits.
    item.nSizeLow = static_cast<DWORD>(s.size);
    item.nSizeHigh = static_cast<DWORD>(s.size >> 32);
    item.ftModified = {static_cast<DWORD>(s.modified), static_cast<DWORD>(s.modified >> 32)};
    if (s.taken) {
      item.dwFlags |= BI_FLAG_TAKEN_VALID;
      item.ftTaken = {static_cast<DWORD>(s.takenAt), static_cast<DWORD>(s.takenAt >> 32)};
    }
    item.nWidth = s.width;
    item.nHeight = s.height;
    item.nBitCount = s.width ? 24 : 0;
    item.nRank = s.rank;
    // Each thumbnail spells its item's name: sorting must move them together.
    EXPECT_TRUE(SetBrowserItemThumb(&item, std::span(reinterpret_cast<const uint8_t*>(s.name), std::strlen(s.name))));
    model_.AddItem(std::move(item));
  }
  std::map<std::string, std::string> makers = {{"img10.jpg", "Zed"}, {"IMG2.jpg", "Acme"}, {"b.avi", ""}, {"noext", "Beta"}};
  int exifReads = 0;
  // Stands in for reading the maker from the file. It counts its calls and checks that no other
  // sort key asks for text.
  model_.SetExifTextProvider([&](const std::string& path, int key) {
    ++exifReads;
    EXPECT_EQ(key, SORT_MAKER);
    return makers[std::string(platform::PathName(path))];
  });

  // By name "img10" precedes "IMG2" because '1' is less than '2'; the natural order compares 2
  // with 10 and swaps them. By time of day the dates are ignored: IMG2.jpg at 00:01, img10.jpg at
  // 01:00, b.avi at 02:00, and the undated noext last. By date taken, b.avi (day 1) and img10.jpg
  // (day 3) lead the files, and those without a valid date follow. By rank, 1 and 2 come first,
  // then the files with 0 and -1.
  const std::vector<std::pair<int, std::vector<std::string>>> cases = {
      {SORT_NAME, {"..", "Alpha", "zeta", "b.avi", "img10.jpg", "IMG2.jpg", "noext"}},
      {SORT_EXTENSION, {"..", "Alpha", "zeta", "noext", "b.avi", "img10.jpg", "IMG2.jpg"}},
      {SORT_SIZE, {"..", "Alpha", "zeta", "noext", "img10.jpg", "b.avi", "IMG2.jpg"}},
      {SORT_MODIFIED, {"..", "zeta", "Alpha", "noext", "img10.jpg", "b.avi", "IMG2.jpg"}},
      {SORT_NATURAL, {"..", "Alpha", "zeta", "b.avi", "IMG2.jpg", "img10.jpg", "noext"}},
      {SORT_TAKEN, {"..", "zeta", "Alpha", "b.avi", "img10.jpg", "noext", "IMG2.jpg"}},
      {SORT_DIMENSIONS, {"..", "Alpha", "zeta", "noext", "b.avi", "img10.jpg", "IMG2.jpg"}},
      {SORT_SECONDS, {"..", "Alpha", "zeta", "img10.jpg", "b.avi", "IMG2.jpg", "noext"}},
      {SORT_TIME_OF_DAY, {"..", "Alpha", "zeta", "IMG2.jpg", "img10.jpg", "b.avi", "noext"}},
      {SORT_MAKER, {"..", "Alpha", "zeta", "b.avi", "IMG2.jpg", "noext", "img10.jpg"}},
      {SORT_RANK, {"..", "Alpha", "zeta", "b.avi", "img10.jpg", "IMG2.jpg", "noext"}},
  };
  for (const auto& [key, ascending] : cases) {
    SCOPED_TRACE(key);
    exifReads = 0;
    model_.SetAscending(TRUE);
    model_.Sort(key);
    EXPECT_EQ(Names(model_), ascending);
    if (key == SORT_MAKER) {
      // Seven items less the three folders leave four reads. Asking for the text inside each
      // comparison would read files over and over, so the texts have to be gathered before
      // sorting.
      EXPECT_EQ(exifReads, 4);  // once per file and sort
    }
    // Changing the direction sorts again by itself, with no call to Sort. Descending is the exact
    // reverse of ascending, so the folders and ".." move to the end instead of staying on top.
    model_.SetAscending(FALSE);
    EXPECT_EQ(Names(model_), std::vector<std::string>(ascending.rbegin(), ascending.rend()));
  }
  // A key past the last keeps the order.
  const auto before = Names(model_);
  model_.Sort(SORT_KEY_COUNT);
  EXPECT_EQ(Names(model_), before);
  // The name index follows the new order.
  for (const char* n : {"..", "img10.jpg", "IMG2.jpg", "zeta"}) {
    const int32_t i = model_.FindItem(n);
    ASSERT_GE(i, 0) << n;
    EXPECT_STREQ(model_.GetItem(i)->szName, n);
  }
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    const auto dib = model_.GetItem(i)->thumb.Bytes();
    EXPECT_EQ(std::string(dib.begin(), dib.end()), model_.GetItem(i)->szName);
  }
}

TEST_F(FolderModelTest, ReopeningMergesCachedRecordsAndRefreshFollowsTheDisk) {
  Picture("keep.jpg", 32, 1);
  Picture("change.jpg", 32, 2);
  Picture("gone.jpg", 32, 3);
  model_.Open(Folder(), FALSE);
  ASSERT_EQ(model_.GetSize(), 3);
  // What the loader does: a thumbnail and picture data for every item.
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    BROWSERITEM* item = model_.GetItem(i);
    ASSERT_TRUE(SetBrowserItemThumb(item, std::vector<uint8_t>(256, static_cast<uint8_t>(i))));
    // The width is set before anything is written, so that it travels with the record and can be
    // recognised after the next open.
    item->nWidth = 32;
    ASSERT_TRUE(model_.Cache().StoreThumbnail(model_.Records(), i, 96, 96));
  }
  // Saved while all three files exist. After the changes below, the next open then meets a record
  // without a file, a record whose file has changed, and a file without a record.
  model_.SaveFolderState();

  fs::remove(dir_ / "gone.jpg");
  Picture("change.jpg", 64, 2);
  Picture("new.jpg", 32, 4);
  model_.Open(Folder(), FALSE);
  EXPECT_EQ(Names(model_), (std::vector<std::string>{"change.jpg", "keep.jpg", "new.jpg"}));
  const BROWSERITEM* keep = model_.GetItem(model_.FindItem("keep.jpg"));
  EXPECT_NE(keep->nBlobOffset, -1);  // known and unchanged: its thumbnail comes from the cache
  EXPECT_EQ(keep->nWidth, 32);
  EXPECT_EQ(keep->bVanished, 0);
  std::vector<uint8_t> dib;
  ASSERT_TRUE(model_.Cache().ReadThumbnail(keep->nBlobOffset, &dib));
  EXPECT_EQ(dib.size(), 256u);
  // No record means no stored thumbnail, which an offset of -1 stands for.
  EXPECT_EQ(model_.GetItem(model_.FindItem("new.jpg"))->nBlobOffset, -1);
  // Files known to the records were listed by name: each is compared with
  // its file once, when the loader comes to it, and only a changed one
  // loses its thumbnail and takes the file's size.
  BROWSERITEM* change = model_.GetItem(model_.FindItem("change.jpg"));
  EXPECT_NE(change->nBlobOffset, -1);
  EXPECT_FALSE(model_.CheckListedFile(model_.FindItem("keep.jpg")));
  // new.jpg had no record, so its details came from the disk during listing and there is nothing
  // left to compare.
  EXPECT_FALSE(model_.CheckListedFile(model_.FindItem("new.jpg")));
  EXPECT_TRUE(model_.CheckListedFile(model_.FindItem("change.jpg")));
  EXPECT_EQ(change->nBlobOffset, -1);
  EXPECT_EQ((uint64_t{change->nSizeHigh} << 32) | change->nSizeLow, fs::file_size(dir_ / "change.jpg"));
  // The first call settled this item, so the second finds nothing to do although the file did
  // change.
  EXPECT_FALSE(model_.CheckListedFile(model_.FindItem("change.jpg")));
  EXPECT_NE(model_.GetItem(model_.FindItem("keep.jpg"))->nBlobOffset, -1);

  // Refresh after changes outside the program: a rename, a new file, an
  // unchanged file that keeps its thumbnail in memory.
  BROWSERITEM* kept = model_.GetItem(model_.FindItem("keep.jpg"));
  // Eight bytes, against the 256 stored in the cache: the size checked after the refresh then
  // shows that the thumbnail in memory survived and was not read again from the cache.
  ASSERT_TRUE(SetBrowserItemThumb(kept, std::vector<uint8_t>(8)));
  fs::rename(dir_ / "new.jpg", dir_ / "renamed.jpg");
  bool changed = false;
  ASSERT_TRUE(model_.Refresh(FALSE, &changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(model_.GetOrderChanged() == FALSE);  // re-sorted
  EXPECT_EQ(Names(model_), (std::vector<std::string>{"change.jpg", "keep.jpg", "renamed.jpg"}));
  // The item is looked up again because a refresh may rebuild the list. Pointers and indexes taken
  // before Open, Refresh or a sort must not be used afterwards.
  kept = model_.GetItem(model_.FindItem("keep.jpg"));
  EXPECT_TRUE(kept->thumb.Held());
  EXPECT_EQ(kept->thumb.ByteCount(), 8);

  // Preset to true so that the check below fails unless Refresh itself writes false when nothing
  // has changed.
  changed = true;
  ASSERT_TRUE(model_.Refresh(FALSE, &changed));
  EXPECT_FALSE(changed);

  // The folder itself goes.
  fs::remove_all(dir_);
  // A vanished folder is reported in two ways, a false result and `changed` set, and the list is
  // emptied with it.
  EXPECT_FALSE(model_.Refresh(FALSE, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(model_.GetSize(), 0);
}

// A large folder's names are listed while its records are read, and
// settled with them on several threads: the merged list is the same, with a
// file gone and a new one, and only the names merged with a record wait to
// be compared with their files.
TEST_F(FolderModelTest, ALargeFolderIsListedWhileItsRecordsAreRead) {
  constexpr int kCount = 4500;
  // Starting at 10000 keeps every number at five digits, so name order is number order: p10000 to
  // p14499. One byte per file is enough, as the kind comes from the extension.
  for (int i = 0; i < kCount; ++i) Touch("p" + std::to_string(10000 + i) + ".jpg");
  model_.Open(Folder(), FALSE);
  ASSERT_EQ(model_.GetSize(), kCount);
  // No thumbnails are stored in this test, so the records are written to the cache explicitly for
  // the second open to find.
  ASSERT_TRUE(model_.Cache().WriteFolderItems(model_.Records()));
  model_.SaveFolderState();
  fs::remove(dir_ / "p10005.jpg");
  Touch("extra.jpg");

  model_.Open(Folder(), FALSE);
  const std::vector<std::string> names = Names(model_);
  // One file went and one came, so the count is 4500 again and cannot show by itself that the
  // merge is right. The names at both ends and the two lookups do that.
  ASSERT_EQ(names.size(), size_t{kCount});
  EXPECT_EQ(names.front(), "extra.jpg");
  EXPECT_EQ(names[1], "p10000.jpg");
  EXPECT_EQ(names.back(), "p" + std::to_string(10000 + kCount - 1) + ".jpg");
  EXPECT_LT(model_.FindItem("p10005.jpg"), 0);
  EXPECT_GE(model_.FindItem("p10006.jpg"), 0);
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    const BROWSERITEM* item = model_.GetItem(i);
    SCOPED_TRACE(item->szName);
    ASSERT_EQ(item->nKind, BI_KIND_IMAGE);
    ASSERT_EQ(item->bVanished, 0);
    ASSERT_EQ(model_.IsListedUnchecked(i), std::string(item->szName) != "extra.jpg");
  }
}

// A file listed by name keeps its record's time and size until the loader
// compares them with the file: a file whose size is unchanged but whose time
// moved is found changed, and takes the time that a full listing gives it.
TEST_F(FolderModelTest, ListedFileIsComparedByTimeAsTheListingGivesIt) {
  Picture("same.jpg", 32, 1);
  Picture("touched.jpg", 32, 2);
  model_.Open(Folder(), FALSE);
  ASSERT_EQ(model_.GetSize(), 2);
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    ASSERT_TRUE(SetBrowserItemThumb(model_.GetItem(i), std::vector<uint8_t>(64, 1)));
    ASSERT_TRUE(model_.Cache().StoreThumbnail(model_.Records(), i, 96, 96));
  }
  model_.SaveFolderState();
  const fs::path touched = dir_ / "touched.jpg";
  // Only the time moves. The content is not rewritten, so a comparison by size alone would take
  // this file for unchanged.
  fs::last_write_time(touched, fs::last_write_time(touched) + std::chrono::seconds(3));

  model_.Open(Folder(), FALSE);
  EXPECT_FALSE(model_.CheckListedFile(model_.FindItem("same.jpg")));
  EXPECT_TRUE(model_.CheckListedFile(model_.FindItem("touched.jpg")));
  const BROWSERITEM* item = model_.GetItem(model_.FindItem("touched.jpg"));
  EXPECT_EQ(item->nBlobOffset, -1);
  // Copied by value, since the refresh below may replace the item that `item` points to.
  const FILETIME checked = item->ftModified;
  ASSERT_TRUE(model_.Refresh(TRUE));
  const FILETIME listed = model_.GetItem(model_.FindItem("touched.jpg"))->ftModified;
  // Both ways of reading a file's time must agree to the tick. If they rounded differently, a file
  // just checked could look changed to the next listing.
  EXPECT_EQ(checked.dwLowDateTime, listed.dwLowDateTime);
  EXPECT_EQ(checked.dwHighDateTime, listed.dwHighDateTime);
}

TEST_F(FolderModelTest, AWarmOpenFindsEachRecordByItsExactNameAndSideFilesUnderAnyCase) {
  // Names equal but for case are two files, each with a record of its own.
  const std::vector<std::string> names = {"A.jpg", "a.jpg", "b.jpg", "B.JPG", "c.jpg"};
  for (size_t i = 0; i < names.size(); ++i) Picture(names[i], 32, static_cast<int>(i));
  model_.Open(Folder(), FALSE);
  ASSERT_EQ(model_.GetSize(), 5);
  for (int32_t i = 0; i < model_.GetSize(); ++i) {
    BROWSERITEM* item = model_.GetItem(i);
    // The list is in another order than `names`, so each item's place k is looked up and then put
    // into both the width and the thumbnail's bytes. A.jpg gets 100 and bytes of 0, a.jpg gets 101
    // and bytes of 1: a record handed to the wrong twin shows in either.
    const auto k = std::find(names.begin(), names.end(), std::string(item->szName)) - names.begin();
    ASSERT_TRUE(SetBrowserItemThumb(item, std::vector<uint8_t>(64, static_cast<uint8_t>(k))));
    item->nWidth = 100 + static_cast<int32_t>(k);
    ASSERT_TRUE(model_.Cache().StoreThumbnail(model_.Records(), i, 96, 96));
  }
  model_.SaveFolderState();
  // Descriptions written elsewhere, under upper-case names.
  WriteDescriptions({{"b.jpg", "Lower b", DESCRANK_3}});
  // The list writes its files as keyword.bas and VmbRank.vmb; renaming them makes an exact-name
  // open fail, so the model has to find them by comparing names without case.
  fs::rename(dir_ / "keyword.bas", dir_ / "KEYWORD.BAS");
  fs::rename(dir_ / "VmbRank.vmb", dir_ / "VMBRANK.VMB");

  // An item refers to its description by index into the model's list, and a negative index means
  // it has none. An unknown name and a missing description both give empty text.
  auto text = [this](const char* name) {
    const BROWSERITEM* item = model_.GetItem(model_.FindItem(name));
    std::string t;
    if (item && item->nDescIndex >= 0) model_.Descriptions().fnGetAt(item->nDescIndex, 0)->fnGetItemText(t);
    return t;
  };
  // Returns 0 when there is no entry, so the later comparison with DESCRANK_NONE relies on that
  // constant being 0.
  auto rank = [this](const char* name) {
    const BROWSERITEM* item = model_.GetItem(model_.FindItem(name));
    CvmbDescItem* entry = item && item->nDescIndex >= 0 ? model_.Descriptions().fnGetAt(item->nDescIndex, 0) : nullptr;
    return entry ? static_cast<int>(entry->fnGetRank()) : 0;
  };
  model_.Open(Folder(), FALSE);
  ASSERT_EQ(model_.GetSize(), 5);
  for (size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(names[k]);
    const int32_t index = model_.FindItem(names[k].c_str());
    ASSERT_GE(index, 0);
    const BROWSERITEM* item = model_.GetItem(index);
    EXPECT_EQ(item->nWidth, 100 + static_cast<int32_t>(k));
    std::vector<uint8_t> dib;
    ASSERT_TRUE(model_.Cache().ReadThumbnail(item->nBlobOffset, &dib));
    EXPECT_EQ(dib, std::vector<uint8_t>(64, static_cast<uint8_t>(k)));
  }
  EXPECT_EQ(text("b.jpg"), "Lower b");
  EXPECT_EQ(rank("b.jpg"), DESCRANK_3);

  // Without the side files nothing is found again.
  fs::remove(dir_ / "KEYWORD.BAS");
  fs::remove(dir_ / "VMBRANK.VMB");
  model_.Open(Folder(), FALSE);
  EXPECT_EQ(text("b.jpg"), "");
  EXPECT_EQ(rank("b.jpg"), DESCRANK_NONE);
}

// A folder new to the cache is scanned by name before it is listed: side
// files written under any letter case are read from that scan, and a
// folder without them reads none.
TEST_F(FolderModelTest, AFolderNewToTheCacheReadsItsSideFilesUnderAnyCase) {
  Picture("b.jpg");
  Picture("c.jpg");
  WriteDescriptions({{"b.jpg", "Lower b", DESCRANK_3}});
  fs::rename(dir_ / "keyword.bas", dir_ / "KEYWORD.BAS");
  fs::rename(dir_ / "VmbRank.vmb", dir_ / "VMBRANK.VMB");
  // Without the cache no records are kept, so both passes of the loop open the folder as a new
  // one.
  model_.EnableCache(FALSE);
  for (const bool withFiles : {true, false}) {
    SCOPED_TRACE(withFiles);
    if (!withFiles) {
      model_.SaveFolderState();  // whatever it stores goes before the files do
      fs::remove(dir_ / "KEYWORD.BAS");
      fs::remove(dir_ / "VMBRANK.VMB");
    }
    model_.Open(Folder(), FALSE);
    ASSERT_EQ(model_.GetSize(), 2);
    const BROWSERITEM* item = model_.GetItem(model_.FindItem("b.jpg"));
    CvmbDescItem* entry = item->nDescIndex >= 0 ? model_.Descriptions().fnGetAt(item->nDescIndex, 0) : nullptr;
    std::string text;
    if (entry) entry->fnGetItemText(text);
    EXPECT_EQ(text, withFiles ? "Lower b" : "");
    EXPECT_EQ(entry ? static_cast<int>(entry->fnGetRank()) : 0, withFiles ? DESCRANK_3 : DESCRANK_NONE);
  }
}

TEST_F(FolderModelTest, SavingKeepsDescriptionsOfHiddenFilesAndPrunesOnlyGoneOnes) {
  Picture("shown.jpg");
  Picture(".secret.jpg");
  // Three different fates: a file that is listed, one that exists but is filtered out as hidden,
  // and one that has only its description left.
  WriteDescriptions({{"shown.jpg", "On the beach", DESCRANK_2},
                     {".secret.jpg", "Not for everyone", DESCRANK_1},
                     {"gone.jpg", "Deleted long ago", DESCRANK_NONE}});
  model_.Open(Folder(), FALSE);
  ASSERT_EQ(Names(model_), std::vector<std::string>{"shown.jpg"});
  const BROWSERITEM* shown = model_.GetItem(0);
  ASSERT_GE(shown->nDescIndex, 0);
  std::string text;
  model_.Descriptions().fnGetAt(shown->nDescIndex, 0)->fnGetItemText(text);
  EXPECT_EQ(text, "On the beach");

  model_.Sort(SORT_RANK);
  // The dirty mark is what makes the save write the list. Pruning has to ask the disk and not the
  // shown items, or .secret.jpg, which is not listed, would lose its text along with gone.jpg.
  model_.SetDescriptionsDirty();
  model_.SaveFolderState();

  // A separate list reads the files back, so the checks see what reached the disk and not what the
  // model still holds in memory.
  CvmbDescList back;
  back.fnSetPath(Folder().c_str());
  ASSERT_EQ(back.fnSerialize(1, DESCLIST_BOTH), 1);
  EXPECT_GE(back.fnFindItem("shown.jpg", 0), 0);
  EXPECT_GE(back.fnFindItem(".secret.jpg", 0), 0);
  EXPECT_EQ(back.fnFindItem("gone.jpg", 0), -1);
}

// Descriptions and ranks another window saved while the folder was shown
// stay when the folder's list is saved on leaving it.
TEST_F(FolderModelTest, SavingKeepsWhatAnotherWindowSavedWhileTheFolderWasShown) {
  Picture("mine.jpg");
  Picture("theirs.jpg");
  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, (Folder() + "mine.jpg").c_str(), "Old words"), 1);
  model_.Open(Folder(), FALSE);
  ASSERT_GE(model_.GetItem(0)->nDescIndex, 0);

  // Plays the other window: it loads the same files, adds an entry and saves, while the model
  // keeps the copy it read on opening.
  CvmbDescList other;
  ASSERT_EQ(vmbLoadDescList(nullptr, Folder().c_str(), &other, DESCLIST_BOTH), 1);
  other.fnAdd("theirs.jpg", "Their words", nullptr, DESCRANK_3);
  ASSERT_EQ(vmbSaveDescList(nullptr, Folder().c_str(), &other, DESCLIST_BOTH), 1);

  const int mine = model_.Descriptions().fnFindItem("mine.jpg", 0);
  ASSERT_GE(mine, 0);
  // The edit is made in the model's older copy, which knows nothing of theirs.jpg. Writing that
  // copy out as it stands would erase the other entry, so the save has to merge with the files on
  // disk.
  model_.Descriptions().fnGetAt(mine, 0)->fnSetItemText("New words");
  model_.SetDescriptionsDirty();
  model_.SaveFolderState();

  CvmbDescList back;
  ASSERT_EQ(vmbLoadDescList(nullptr, Folder().c_str(), &back, DESCLIST_BOTH), 1);
  const std::pair<const char*, const char*> wants[] = {{"mine.jpg", "New words"}, {"theirs.jpg", "Their words"}};
  for (const auto& [name, want] : wants) {
    const int at = back.fnFindItem(name, 0);
    ASSERT_GE(at, 0) << name;
    std::string text;
    back.fnGetAt(at, 0)->fnGetItemText(text);
    EXPECT_EQ(text, want) << name;
  }
  EXPECT_EQ(back.fnGetAt(back.fnFindItem("theirs.jpg", 0), 0)->fnGetRank(), DESCRANK_3);
}

TEST_F(FolderModelTest, ShortcutsListAsTheirTargetsAndChangedFilesAreMadeAgain) {
  Picture("a.jpg");
  fs::create_directory(dir_ / "sub");
  // Symbolic links play the shortcuts, one with a live target and one whose target does not exist.
  fs::create_symlink(dir_ / "a.jpg", dir_ / "pic.lnk");
  fs::create_symlink(dir_ / "missing.jpg", dir_ / "dead.lnk");
  model_.SetClassifier([](const char* name, DWORD* flags) -> int {
    if (platform::EqualsNoCaseAscii(platform::PathExtension(name), "lnk")) {
      *flags |= BI_FLAG_SHORTCUT;
      return BI_KIND_OTHER;
    }
    return ClassifyByExtension(name, flags);
  });
  model_.Open(Folder(), FALSE);
  struct Expect {
    const char* name;
    int kind;
    bool shortcut;
  };
  // Both links leave the classifier as BI_KIND_OTHER with the shortcut flag. pic.lnk then takes
  // the kind of a.jpg and keeps the flag; dead.lnk keeps its kind and loses the flag, as there is
  // nothing to follow.
  for (const Expect& e : {Expect{"pic.lnk", BI_KIND_IMAGE, true}, Expect{"dead.lnk", BI_KIND_OTHER, false},
                          Expect{"a.jpg", BI_KIND_IMAGE, false}}) {
    SCOPED_TRACE(e.name);
    const int32_t i = model_.FindItem(e.name);
    ASSERT_GE(i, 0);
    EXPECT_EQ(model_.GetItem(i)->nKind, e.kind);
    EXPECT_EQ((model_.GetItem(i)->dwFlags & BI_FLAG_SHORTCUT) != 0, e.shortcut);
  }
  EXPECT_EQ(model_.FindLinkTarget((dir_ / "a.jpg").string()), model_.FindItem("pic.lnk"));

  // A file changed by a command is made again; an unchanged one is left.
  std::vector<int32_t> told;
  model_.SetItemChangedProc([&](int32_t index) { told.push_back(index); });
  BROWSERITEM* a = model_.GetItem(model_.FindItem("a.jpg"));
  ASSERT_TRUE(SetBrowserItemThumb(a, std::vector<uint8_t>(4)));
  // The result is 1 whenever the file exists, changed or not, and 0 once it is gone. What tells
  // the two apart is the dropped thumbnail and the change callback, which must have run exactly
  // once by the end.
  EXPECT_EQ(model_.RefreshItemIfChanged(a), 1);
  EXPECT_TRUE(a->thumb.Held());
  Picture("a.jpg", 48);
  EXPECT_EQ(model_.RefreshItemIfChanged(a), 1);
  EXPECT_EQ(a->thumb.State(), BrowserThumbState::kNone);
  EXPECT_EQ(a->thumb.ByteCount(), 0);
  EXPECT_EQ(told, std::vector<int32_t>{model_.FindItem("a.jpg")});
  fs::remove(dir_ / "a.jpg");
  EXPECT_EQ(model_.RefreshItemIfChanged(a), 0);

  // Sorting once by date taken keeps the chosen key.
  model_.Sort(SORT_SIZE);
  // The list is now in date order while the chosen key is still size, so the order counts as
  // changed.
  model_.SortOnceByDateTaken();
  EXPECT_EQ(model_.GetSortType(), SORT_SIZE);
  EXPECT_TRUE(model_.GetOrderChanged());
}

TEST(FolderModelView, TrimKeepsThumbnailsAroundTheTopAndFitsKeepProportions) {
  CFolderModel model;
  ASSERT_TRUE(model.Records().SetSize(200));
  for (int32_t i = 0; i < 200; ++i) {
    BROWSERITEM* item = model.GetItem(i);
    ASSERT_TRUE(SetBrowserItemThumb(item, std::vector<uint8_t>(4)));
    // The value only has to differ from -1: it marks the thumbnail as stored, so trimming may drop
    // the bytes and fetch them again later.
    item->nBlobOffset = 12;
  }
  model.SetPageEstimate(10);
  model.SetVisibleRange(100, 12);
  // The last visible index is inclusive: top 100 with 12 items ends at 111.
  EXPECT_EQ(model.GetLastVisibleIndex(), 111);
  model.TrimThumbnails();
  // With these numbers trimming keeps 65 to 145, that is 35 items before the top and 45 after it;
  // 64 and 146 are the first to go on either side.
  for (int32_t i : {65, 100, 145}) EXPECT_TRUE(model.GetItem(i)->thumb.Held()) << i;
  for (int32_t i : {0, 64, 146, 199}) {
    EXPECT_EQ(model.GetItem(i)->thumb.State(), BrowserThumbState::kNone) << i;
    EXPECT_EQ(model.GetItem(i)->thumb.ByteCount(), 4) << i;  // comes back from the cache
    EXPECT_EQ(model.GetItem(i)->nBlobOffset, 12) << i;
  }

  struct Fit {
    int w, h, cw, ch, ow, oh;
  };
  // The smaller of the two ratios sets the scale. 3000x4000 in 160x120 scales by 0.03 to 90x120,
  // and 50x20 is enlarged by 3.2 to 160x64. 10000x1 in 100x100 would come out 0.01 high and is
  // held at 1, so no side reaches zero.
  for (const Fit& f : {Fit{4000, 3000, 160, 120, 160, 120}, Fit{3000, 4000, 160, 120, 90, 120},
                       Fit{50, 20, 160, 120, 160, 64}, Fit{10000, 1, 100, 100, 100, 1}}) {
    const ThumbSize fit = FitToCell({f.w, f.h}, {f.cw, f.ch});
    EXPECT_EQ(fit.width, f.ow) << f.w << "x" << f.h;
    EXPECT_EQ(fit.height, f.oh) << f.w << "x" << f.h;
  }
  // A Windows bitmap header is 40 bytes, with the width at offset 4 and the height at 8. A
  // negative height marks rows stored top-down, so the match must use its absolute value.
  std::vector<uint8_t> header(40, 0);
  platform::StoreLE32(&header[4], 160);
  platform::StoreLE32(&header[8], static_cast<uint32_t>(-90));
  // One fitting side is enough: 160x120 matches the 160x90 bitmap by width, 120x90 by height, and
  // 100x100 by neither. Twelve bytes do reach past both fields but are still refused as an
  // incomplete header.
  EXPECT_EQ(IsSizeMatch(160, 120, header), 1);
  EXPECT_EQ(IsSizeMatch(120, 90, header), 1);
  EXPECT_EQ(IsSizeMatch(100, 100, header), 0);
  EXPECT_EQ(IsSizeMatch(160, 120, std::span<const uint8_t>(header.data(), 12)), 0);
}

TEST_F(FolderModelTest, CompanionSoundsAreHiddenOnlyWhenAsked) {
  Picture("a.jpg");
  Touch("a.wav");
  Touch("A.WAV");  // another base name: names match exactly
  Touch("alone.wav");
  Touch("card.thm");
  Touch("card.wav");
  FolderModelSettings settings;
  model_.SetSettings(settings);
  model_.Open(Folder(), FALSE);
  EXPECT_EQ(Names(model_), (std::vector<std::string>{"a.jpg", "A.WAV", "a.wav", "alone.wav", "card.thm", "card.wav"}));
  // Now a.wav goes with a.jpg and card.wav with card.thm, although .thm is no picture kind here.
  // A.WAV stays because its base name differs in case, and alone.wav because it has no partner.
  settings.associateSound = true;
  model_.SetSettings(settings);
  model_.Open(Folder(), FALSE);
  EXPECT_EQ(Names(model_), (std::vector<std::string>{"a.jpg", "A.WAV", "alone.wav", "card.thm"}));
}

TEST_F(FolderModelTest, KeywordFileWritability) {
  model_.Open(Folder(), FALSE);
  EXPECT_TRUE(model_.CanWriteKeywordFile());  // absent
  Touch("Keyword.BAS");
  // This replaces the whole mode, so the write permission goes. The last check makes sure that
  // asking about writability did not bring it back.
  fs::permissions(dir_ / "Keyword.BAS", fs::perms::owner_read);
  // A read-only file whose state can be lifted counts as writable, and
  // stays read-only.
  EXPECT_TRUE(model_.CanWriteKeywordFile());
  EXPECT_EQ(fs::status(dir_ / "Keyword.BAS").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST(FolderModelHistoryTest, ClearHistoryDeletesTheHistoryKeysWithWhatIsBelowThem) {
  // The model is never handed this store: both reach the same settings, so what is written here is
  // what ClearHistory deletes.
  CSettingsStore store;
  for (const char* section : {"Recent KES", "Recent Path", "Folder", "Folder\\Expanded", "BarSetting",
                              "Internet Download", "Keep"})
    ASSERT_TRUE(store.WriteInt(section, "Value", 7));
  CFolderModel model;
  std::vector<std::string> told;
  model.ClearHistory([&](const char* key) { told.emplace_back(key); });
  // The callback hears of the five top keys only. "Folder\Expanded" goes with its parent and is
  // not reported.
  EXPECT_EQ(told, (std::vector<std::string>{"Recent KES", "Recent Path", "Folder", "BarSetting", "Internet Download"}));
  for (const char* section : {"Recent KES", "Recent Path", "Folder", "BarSetting", "Internet Download"}) {
    SCOPED_TRACE(section);
    HKEY key = store.OpenSectionKey(section, FALSE, TRUE);
    EXPECT_EQ(key, nullptr);
    if (key) RegCloseKey(key);
  }
  EXPECT_EQ(store.GetInt("Keep", "Value", 0), 7);
}

TEST_F(FolderModelTest, VideoExtensionsAreProbedOncePerRun) {
  // The extension alone proves nothing: text under an .avi name counts as unreadable. Once a real
  // clip is there and the folder is refreshed, the answer turns to true, so the earlier no is not
  // final.
  Touch("noise.avi", "not a video");
  model_.Open(Folder(), FALSE);
  EXPECT_FALSE(model_.IsReadableVideoExtension("avi"));
  k32videotest::MakeVideo(dir_ / "clip.avi", 64, 48, 2, 10, "mjpeg");
  model_.Refresh(FALSE);
  EXPECT_TRUE(model_.IsReadableVideoExtension("avi"));
  EXPECT_TRUE(model_.IsReadableVideoExtension("AVI"));  // extensions without case
}

// Running out of memory or system resources part-way through a folder keeps
// the model usable and tells the user once.
TEST_F(FolderModelTest, ALoadThatRunsOutTellsTheUserOnceAndStaysUsable) {
  Picture("a.jpg");
  Picture("b.jpg");
  // Each case throws a different exception type. resource_unavailable_try_again is the error
  // std::thread raises when the system cannot start another thread.
  struct Case {
    std::function<void()> fail;
    const char* text;
  } cases[] = {
      {[] { throw std::bad_alloc(); }, "Memory not enough!"},
      {[] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); },
       "System resource low!"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> alerts;
    bool failing = true;
    model_.SetClassifier([&](const char* name, DWORD* flags) {
      // Throws from inside the listing, at the first file classified. Open has to catch it, as an
      // exception leaving Open would fail the test.
      if (failing) c.fail();
      return ClassifyByExtension(name, flags);
    });
    model_.SetAlertProc([&](const char* text) { alerts.emplace_back(text); });
    model_.Open(Folder(), FALSE);
    EXPECT_EQ(alerts, std::vector<std::string>{c.text});
    // The same model opens the same folder again: the failed load must leave nothing behind that
    // blocks a full listing or repeats the alert.
    failing = false;
    alerts.clear();
    model_.Open(Folder(), FALSE);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Names(model_), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  }
}
