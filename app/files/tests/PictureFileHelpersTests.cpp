// Destinations, deletes with questions and the routines that reach the
// file-format library and the program's modules.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "K32BROWS/k32Brows.h"
#include "files/PathUtils.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "k32File/k32File.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Volumes.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;
using namespace files;

namespace {

struct Pending {
  int code = 0;
  std::string text;
};
// The pending error, cleared. Without the program's texts loaded a
// recorded text comes as its id with the argument.
Pending TakePending() {
  // Zeroed, so the text is an empty string if the call writes nothing.
  char text[1024] = {};
  Pending p;
  p.code = c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr);
  p.text = text;
  // The next check then sees only errors recorded after this point, and an old code cannot pass
  // for a new one.
  c32ResetDLLErrInfo();
  return p;
}

}  // namespace

TEST(PathDestinations, DriveFullPathAndFormatExtension) {
  // The error record outlives a single test, so each test that reads it starts by clearing it.
  c32ResetDLLErrInfo();
  const fs::path dir = vmbtest::MakeScratchDir("dest");
  // A destination that does not exist yet is on the drive of its nearest
  // existing folder.
  const std::string missing = (dir / "new" / "sub" / "a.jpg").string();
  const UINT type = CheckDestinationDrive(missing);
  EXPECT_NE(type, DRIVE_UNKNOWN);
  EXPECT_NE(type, DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(TakePending().code, 0);
  struct Bad {
    const char* path;
    int code;
  };
  // A failure returns 0, which is also the value of DRIVE_UNKNOWN, so the recorded code has to
  // give the reason: 25028 for a path without a complete root, such as a server with no share, and
  // 25029 for a well-formed share path whose drive cannot be used.
  for (const Bad& c : {Bad{"", 25028}, Bad{"pics/a.jpg", 25028}, Bad{"//srv", 25028},
                       Bad{"//srv/share/a.jpg", 25029}}) {
    EXPECT_EQ(CheckDestinationDrive(c.path), 0u) << c.path;
    EXPECT_EQ(TakePending().code, c.code) << c.path;
  }

  std::string out;
  // The "." is dropped and "b/.." cancels out, which leaves "/a/c.jpg".
  EXPECT_TRUE(GetFullLongPath(out, "/a/./b/../c.jpg"));
  EXPECT_EQ(out, "/a/c.jpg");
  EXPECT_TRUE(GetFullLongPath(out, "rel.jpg"));
  EXPECT_EQ(out, (fs::current_path() / "rel.jpg").string());
  const std::string tooLong = "/" + std::string(300, 'x');
  EXPECT_FALSE(GetFullLongPath(out, tooLong));
  // On failure the overlong path is handed back in full, not cut off.
  EXPECT_EQ(out, tooLong);
  EXPECT_FALSE(GetFullLongPath(out, ""));

  // Just the part after the last dot is replaced, so "a.b" survives. In the next case the dot
  // belongs to the folder, and the extension is appended to the name instead.
  EXPECT_TRUE(ReplaceExtensionByFormat("/p/a.b.jpg", KF_FORMAT_PNG, out));
  EXPECT_EQ(out, "/p/a.b.PNG");
  EXPECT_TRUE(ReplaceExtensionByFormat("/p.d/name", KF_FORMAT_JPG, out));
  EXPECT_EQ(out, "/p.d/name.JPG");
  // The marker shows that a refused format leaves the output alone.
  out = "untouched";
  EXPECT_FALSE(ReplaceExtensionByFormat("/p/a.jpg", 0, out));
  EXPECT_FALSE(ReplaceExtensionByFormat("/p/a.jpg", 999, out));
  EXPECT_EQ(out, "untouched");
}

TEST(PathDestinations, DeleteWithQuestionsFollowsTheAnswers) {
  CVfsManager vfs;
  const fs::path dir = vmbtest::MakeScratchDir("delete");
  std::vector<std::pair<UINT, std::string>> asked;
  // Builds a question that records its id and path and gives the same answer each time. The answer
  // is captured by value because the question outlives this call; the list is captured by
  // reference and must outlive the question.
  auto answering = [&](int answer) {
    return DeleteQuestion([&asked, answer](UINT id, const std::string& path) {
      asked.emplace_back(id, path);
      return answer;
    });
  };
  struct Case {
    const char* name;
    bool exists;
    int deleteAnswer;  // 0: no question
    // 1 means deleted, 0 kept, 2 that there was nothing to delete, and -2 that the user stopped
    // the whole action.
    int result;
    bool gone;
  };
  for (const Case& c : {Case{"missing", false, IDYES, 2, false}, Case{"none", true, 0, 1, true},
                        Case{"yes", true, IDYES, 1, true}, Case{"no", true, IDNO, 0, false},
                        Case{"cancel", true, IDCANCEL, -2, false}}) {
    asked.clear();
    const fs::path file = dir / (std::string(c.name) + ".jpg");
    if (c.exists) vmbtest::WriteFile(file, "x");
    // An empty question means that nobody is asked and the delete goes ahead.
    const DeleteQuestion ask = c.deleteAnswer ? answering(c.deleteAnswer) : DeleteQuestion();
    EXPECT_EQ(DeleteWithQuestions(vfs, file.string(), TRUE, ask, {}), c.result) << c.name;
    EXPECT_EQ(fs::exists(file), c.exists && !c.gone) << c.name;
    if (c.exists && c.deleteAnswer) {
      ASSERT_EQ(asked.size(), 1u) << c.name;
      EXPECT_EQ(asked[0], std::make_pair(kIdsAskDelete, file.string()));
    }
  }

  // A DCS file takes its plates; a missing plate is no failure.
  const fs::path dcs = dir / "scan.DCS";
  vmbtest::WriteFile(dcs, "x");
  // The fourth plate, scan.y, is left out on purpose; it is the missing one.
  for (const char* plate : {"scan.c", "scan.m", "scan.k"}) vmbtest::WriteFile(dir / plate, "p");
  // Shares the base name but is no plate, so it has to survive.
  vmbtest::WriteFile(dir / "scan.jpg", "other");
  // The failure question would answer IDNO and turn the result into -2, so a result of 1 also
  // shows that it was not needed for the missing plate.
  EXPECT_EQ(DeleteWithQuestions(vfs, dcs.string(), TRUE, {}, answering(IDNO)), 1);
  for (const char* gone : {"scan.DCS", "scan.c", "scan.m", "scan.k"}) EXPECT_FALSE(fs::exists(dir / gone)) << gone;
  EXPECT_TRUE(fs::exists(dir / "scan.jpg"));

  // An entry that cannot go (a folder with contents, for every user): the
  // failure question decides, with the path of what stayed.
  const fs::path kept = dir / "kept.jpg";
  fs::create_directories(kept / "inside");
  asked.clear();
  // Without a failure question the entry simply counts as kept. IDYES gives the same 0 so that a
  // caller can go on with the next file, and IDNO gives -2 to stop.
  EXPECT_EQ(DeleteWithQuestions(vfs, kept.string(), TRUE, {}, {}), 0);
  EXPECT_EQ(DeleteWithQuestions(vfs, kept.string(), TRUE, {}, answering(IDYES)), 0);
  EXPECT_EQ(DeleteWithQuestions(vfs, kept.string(), TRUE, {}, answering(IDNO)), -2);
  // Two questions for three calls, since the first call had none to ask.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], std::make_pair(kIdsDeleteFailed, kept.string()));
  EXPECT_TRUE(fs::exists(kept / "inside"));
  // A plate that stays is asked about; without the question the file
  // itself counts as deleted.
  vmbtest::WriteFile(dcs, "x");
  // A folder with contents stands in for the plate, because it cannot be deleted like a file.
  fs::create_directories(dir / "scan.y" / "inside");
  asked.clear();
  EXPECT_EQ(DeleteWithQuestions(vfs, dcs.string(), TRUE, {}, answering(IDNO)), -2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].second, (dir / "scan.y").string());
  // A result of -2 does not mean that nothing was deleted: the file itself is already gone when
  // its plate fails.
  EXPECT_FALSE(fs::exists(dcs));
  // Written again because the call before removed it.
  vmbtest::WriteFile(dcs, "x");
  EXPECT_EQ(DeleteWithQuestions(vfs, dcs.string(), TRUE, {}, {}), 1);
}

TEST(PictureFiles, OpenImageFileDataChecksFileAndFormat) {
  c32ResetDLLErrInfo();
  const fs::path dir = vmbtest::MakeScratchDir("open");
  const fs::path jpeg = vmbtest::WritePicture(dir / "a.jpg", vmbtest::MakeGradient(40, 30, 3, 1),
                                              vmbtest::PictureFormat::Jpeg);
  vmbtest::WriteFile(dir / "notes.xyz", "text");
  vmbtest::WriteFile(dir / "broken.jpg", "no picture here");
  vmbtest::WriteFile(dir / "noext", "x");
  std::vector<UINT> reported;
  // The reporter collects the ids in a list that the cases below clear and compare.
  ImageDataReport reporter{[&](UINT id) { reported.push_back(id); }, 120};

  struct Case {
    std::string path;
    DWORD flags;
    int pendingCode;  // 0: nothing recorded
    std::vector<UINT> reported;
  };
  const std::string missing = (dir / "gone.jpg").string();
  const std::string xyz = (dir / "notes.xyz").string();
  const std::string noext = (dir / "noext").string();
  // The flag changes where a failure shows up. A missing file is recorded as 25086 either way, and
  // with the flag id 0 is reported as well. An unknown extension is recorded as 20409 without the
  // flag but reported, with nothing recorded, when it is set. A name without an extension fails
  // silently.
  for (const Case& c : {Case{missing, 0, 25086, {}}, Case{missing, kOpenDataShowErrors, 25086, {0}},
                        Case{xyz, 0, 20409, {}}, Case{xyz, kOpenDataShowErrors, 0, {20409}},
                        Case{noext, kOpenDataShowErrors, 0, {}}}) {
    reported.clear();
    int format = -7;
    EXPECT_FALSE(OpenImageFileData(c.path, &format, nullptr, c.flags, reporter)) << c.path;
    const Pending p = TakePending();
    EXPECT_EQ(p.code, c.pendingCode) << c.path;
    if (c.pendingCode == 25086) {
      EXPECT_EQ(p.text, c.path);
    }
    EXPECT_EQ(reported, c.reported) << c.path;
  }

  // The format alone, then the file data with the screen's resolution put
  // in for the missing one.
  int format = 0;
  // With a null data pointer just the format is determined, and there is nothing to free.
  EXPECT_TRUE(OpenImageFileData(jpeg.string(), &format, nullptr, 0, reporter));
  EXPECT_EQ(format, KF_FORMAT_JPG);
  HGLOBAL data = nullptr;
  format = 0;
  ASSERT_TRUE(OpenImageFileData(jpeg.string(), &format, &data, 0, reporter));
  ASSERT_NE(data, nullptr);
  // The handle is used directly as a pointer to the record, without a lock. It belongs to the
  // caller until k32FileFreeFileData.
  const auto* record = static_cast<const IMAGEFILEINFO*>(data);
  EXPECT_EQ(record->image.nWidth, 40);
  EXPECT_GT(record->image.nXResolution, 0);
  EXPECT_EQ(format, KF_FORMAT_JPG);
  k32FileFreeFileData(data);

  // Unreadable contents: no record handed out.
  reported.clear();
  // Starts as a bogus non-null value to show that a failed call sets it to null, so a caller
  // cannot go on to use or free a stale handle.
  data = reinterpret_cast<HGLOBAL>(0x1);
  EXPECT_FALSE(OpenImageFileData((dir / "broken.jpg").string(), &format, &data, kOpenDataShowErrors, reporter));
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(TakePending().code, 25087);
  EXPECT_EQ(reported, std::vector<UINT>{0});
  // Any extension when asked: the contents decide.
  const fs::path renamed = dir / "a.dat";
  fs::copy_file(jpeg, renamed);
  // Refused for its extension alone, although the contents are a good JPEG; the same file opens
  // below once the flag is given.
  EXPECT_FALSE(OpenImageFileData(renamed.string(), &format, &data, 0, reporter));
  ASSERT_TRUE(OpenImageFileData(renamed.string(), &format, &data, kOpenDataAnyExtension, reporter));
  EXPECT_EQ(format, KF_FORMAT_JPG);
  k32FileFreeFileData(data);
  c32ResetDLLErrInfo();
}

TEST(PictureFiles, GifConversionThroughTheLibraryFile) {
  c32ResetDLLErrInfo();
  const fs::path dir = vmbtest::MakeScratchDir("gif");
  const std::string source = std::string(FILES_TEST_DATA) + "/transparent.gif";
  const std::string target = (dir / "out.gif").string();

  // A library that cannot be loaded gives -1 and code 25089. The refused colour depth below also
  // gives -1, so only the recorded code tells the two apart.
  EXPECT_EQ(ConvertGifWithLibraryAt("/nonexistent/libkssagcvt.so", source, target, 0, 0, {20, 10}, 0), -1);
  EXPECT_EQ(TakePending().code, 25089);
  // The program folder of a test holds no such library.
  EXPECT_EQ(ConvertGifWithLibrary(source, target, 0, 0, {20, 10}, 0), -1);
  EXPECT_EQ(TakePending().code, 25089);
  // GIF files hold no 24-bit colour.
  EXPECT_EQ(ConvertGifWithLibraryAt(KSSAGCVT_FILE, source, target, static_cast<int>(IMGTYPE_INDEX8),
                                    static_cast<int>(IMGTYPE_RGB24), {20, 10}, 1),
            -1);
  EXPECT_EQ(TakePending().code, 25088);
  // None of the refused calls may leave an output file behind.
  EXPECT_FALSE(fs::exists(target));

  // An assertion that ends the test, because the size check below needs the written file.
  ASSERT_EQ(ConvertGifWithLibraryAt(KSSAGCVT_FILE, source, target, static_cast<int>(IMGTYPE_INDEX8),
                                    static_cast<int>(IMGTYPE_GREY8), {20, 10}, 0),
            1);
  int width = 0, height = 0;
  // The size is read back from the file itself and must be the 20 by 10 that was asked for, not
  // the size of the source.
  ASSERT_TRUE(ReadGifScreenSize(target, &width, &height));
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 10);
}

TEST(PictureFiles, FolderChooserThroughTheLibraryFile) {
  // A bogus start value again: the call has to clear the block even when the library cannot be
  // loaded.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1);
  EXPECT_EQ(BrowseFolderByLibAt("/nonexistent/libk32Brows.so", nullptr, "/x/*.jpg", &block, 0, 0), -1);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(BrowseFolderByLib(nullptr, "/x/*.jpg", &block, 0, 0), -1);

  const fs::path dir = vmbtest::MakeScratchDir("start");
  const fs::path chosen = vmbtest::MakeScratchDir("chosen");
  std::string start;
  bool answer = true;
  // Takes the place of the folder dialog. It holds references to local variables, so changing
  // answer later changes what it returns without setting it again.
  k32brows::SetFolderChooser([&](const std::string& s, std::string& out) {
    start = s;
    out = chosen.string();
    return answer;
  });
  EXPECT_EQ(BrowseFolderByLibAt(K32BROWS_FILE, nullptr, (dir / "*.jpg").string(), &block, 0, 0), 1);
  // The file pattern is cut off, and the dialog starts in the folder before it.
  EXPECT_EQ(start, dir.string());
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(static_cast<const char*>(block), chosen.c_str());
  // The block holds the chosen path as a C string and is the caller's to release with free.
  std::free(block);
  answer = false;
  // A cancelled dialog gives 0 and no block, as distinct from -1 when the library cannot be
  // loaded.
  EXPECT_EQ(BrowseFolderByLibAt(K32BROWS_FILE, nullptr, (dir / "*.jpg").string(), &block, 0, 0), 0);
  EXPECT_EQ(block, nullptr);
  // Removed before the test ends, because the chooser refers to variables that are about to go out
  // of scope.
  k32brows::SetFolderChooser({});
}
