/*
 * Checks the auto-enhancer from two sides: the component interface that CreateEnhancer hands out,
 * and the core functions that name, write and commit a result file. Enhancer and Buf own the
 * component and the test pictures and give them back when a test ends, while results that Apply
 * returns are freed by hand. Apply runs either at once, answering with the outcome, or on a
 * worker, where it answers only that the run began and Reports gathers the statuses from the other
 * thread. The save test follows a camera picture from file to buffer, through a correction, to a
 * temporary file and finally over the target.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "VMBAUTOENC/AutoEnhancerCore.h"
#include "VmbExif/VmbExif.h"
#include "k32Comm/ErrorRecord.h"
#include "k32File/k32File.h"
#include "exifcarry/ExifCarry.h"
#include "platform/ResourceLibrary.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"
#include "vmbBuf/vmbBuf.h"

namespace fs = std::filesystem;

namespace {

struct Enhancer {
  // Must stay declared ahead of p: members are initialised in order of declaration, and
  // CreateEnhancer takes this handle.
  HINSTANCE res = LoadResourceLibrary("VmbAutoEnc_Res");
  IImgAutoEnhancer* p = autoenc::CreateEnhancer(res, nullptr);
  // The component goes first, because it was created over the resource library and may still use
  // it while it is released.
  ~Enhancer() {
    if (p) p->Release();
    if (res) FreeResourceLibrary(res);
  }
  IImgAutoEnhancer* operator->() const { return p; }
};

struct Buf {
  HBUF32 h = nullptr;
  Buf() = default;
  Buf(int bits, int w, int hh) {
    // An EXPECT, since the fatal assertions of the test library cannot be used in a constructor. A
    // failed allocation is recorded and the body carries on.
    EXPECT_TRUE(buf32Alloc(&h, bits, w, hh, 0, nullptr));
    std::vector<BYTE> px(size_t(w) * hh * size_t(bits / 8));
    // Gives a repeatable pattern of samples from 60 to 139: index 0 is 60, index 11 is 60 + 77 =
    // 137, index 12 wraps to 60 + 84 % 80 = 64. The picture is neither flat nor full range.
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<BYTE>(60 + (i * 7) % 80);
    buf32MergeMem(h, 0, 0, px.data(), w, hh);
  }
  ~Buf() {
    if (h) buf32Free(h);
  }
  // A copy would hold the same handle and free it a second time.
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
};

TEST(AutoEnhancer, TableAndTexts) {
  Enhancer e;
  ASSERT_NE(e.res, nullptr);
  ASSERT_NE(e.p, nullptr);
  EXPECT_EQ(e->GetCount(), 4);
  EXPECT_EQ(e->GetID(3), 3);
  // Ids run from 0 to 3, so 4 is the first one past the end. GetID answers it with the bad
  // argument code, while the mask, shortcut and text queries answer an unknown id with 0.
  EXPECT_EQ(e->GetID(4), AUTOENH_BAD_ARGUMENT);
  EXPECT_EQ(e->GetID(-1), AUTOENH_BAD_ARGUMENT);

  DWORD mask = 0;
  ASSERT_EQ(e->GetTypeMask(0, &mask), 1);
  EXPECT_EQ(mask, 0x302Eu);
  ASSERT_EQ(e->GetTypeMask(1, &mask), 1);
  EXPECT_EQ(mask, 0x3022u);
  EXPECT_EQ(e->GetTypeMask(9, &mask), 0);

  AUTOENHANCESHORTCUT key{};
  ASSERT_EQ(e->GetShortcut(3, &key), 1);
  EXPECT_EQ(key.flags, 0x0F);
  EXPECT_EQ(key.key, 'C');
  EXPECT_EQ(e->GetShortcut(4, &key), 0);

  // The size query, a short buffer, a fitting one, an unknown id and a
  // buffer missing with a length.
  const std::string menu2 = platform::LoadResourceString(e.res, 512);
  ASSERT_FALSE(menu2.empty());
  int length = 0;
  // With no buffer and a length of 0 the call only measures; the length that comes back counts the
  // terminating zero.
  EXPECT_EQ(e->GetMenuText(2, nullptr, &length), AUTOENH_BUFFER_SMALL);
  EXPECT_EQ(length, int(menu2.size()) + 1);
  char small[4];
  // The length is both input and output, so it has to be set again before each query that passes a
  // real buffer size.
  length = sizeof small;
  EXPECT_EQ(e->GetMenuText(2, small, &length), AUTOENH_BUFFER_SMALL);
  EXPECT_EQ(length, int(menu2.size()) + 1);
  // Uses the length left by the failed call, which shows that the reported size is exactly enough.
  std::vector<char> buffer(static_cast<size_t>(length));
  EXPECT_EQ(e->GetMenuText(2, buffer.data(), &length), 1);
  EXPECT_EQ(std::string(buffer.data()), menu2);
  length = 260;
  EXPECT_EQ(e->GetMenuText(7, buffer.data(), &length), 0);
  length = 5;
  EXPECT_EQ(e->GetName(0, nullptr, &length), AUTOENH_BAD_ARGUMENT);
  char name[260];
  length = sizeof name;
  ASSERT_EQ(e->GetTitle(1, name, &length), 1);
  EXPECT_EQ(std::string(name), platform::LoadResourceString(e.res, 521));
  length = sizeof name;
  ASSERT_EQ(e->GetExtraText(3, name, &length), 1);
  EXPECT_EQ(std::string(name), platform::LoadResourceString(e.res, 533));

  // Any non-null value will do here; the call is expected to refuse it rather than use it as a
  // bitmap.
  HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
  EXPECT_EQ(e->GetSmallIcon(0, &bitmap), AUTOENH_BAD_ARGUMENT);  // the slot must be empty
}

TEST(AutoEnhancer, ApplyAtOnce) {
  Enhancer e;
  Buf rgb(24, 16, 8), rgba(32, 16, 8);
  // The second field is the progress callback; null means the run has nobody to ask whether to go
  // on.
  DSAIK32PCB quiet{0, nullptr, nullptr, 0, 100};
  HBUF32 dst = nullptr;
  // Missing destination or progress in either mode.
  for (BOOL worker : {FALSE, TRUE}) {
    AUTOENHANCEREPORT report{[](int, int, void*) { return 1; }, nullptr, nullptr};
    EXPECT_EQ(e->Apply(0, rgb.h, nullptr, nullptr, IMGTYPE_RGB24, nullptr, nullptr, &quiet, worker, &report),
              AUTOENH_BAD_ARGUMENT);
    EXPECT_EQ(e->Apply(0, rgb.h, nullptr, nullptr, IMGTYPE_RGB24, &dst, nullptr, nullptr, worker, &report),
              AUTOENH_BAD_ARGUMENT);
    // A missing source is refused with the same code, and before any worker starts, so the caller
    // learns of it from the return value in both modes.
    EXPECT_EQ(e->Apply(0, nullptr, nullptr, nullptr, IMGTYPE_RGB24, &dst, nullptr, &quiet, worker, &report),
              AUTOENH_BAD_ARGUMENT);
  }
  // A worker run needs a report record.
  EXPECT_EQ(e->Apply(1, rgb.h, nullptr, nullptr, IMGTYPE_RGB24, &dst, nullptr, &quiet, TRUE, nullptr),
            AUTOENH_BAD_ARGUMENT);

  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE(id);
    // Cleared for each id, so a non-null handle afterwards can only come from this run.
    dst = nullptr;
    EXPECT_EQ(e->Apply(id, rgb.h, nullptr, nullptr, IMGTYPE_RGB24, &dst, nullptr, &quiet, FALSE, nullptr), 1);
    EXPECT_NE(dst, nullptr);
    if (dst) buf32Free(dst);
    // A picture the correction refuses is a failure for every entry, the
    // level correction included.
    dst = nullptr;
    // The 32-bit picture is a well-formed argument that cannot be corrected, hence 0 and not the
    // bad argument code. The destination must stay null, so there is nothing to free.
    EXPECT_EQ(e->Apply(id, rgba.h, nullptr, nullptr, IMGTYPE_RGBA32, &dst, nullptr, &quiet, FALSE, nullptr), 0);
    EXPECT_EQ(dst, nullptr);
  }
  EXPECT_EQ(e->Apply(4, rgb.h, nullptr, nullptr, IMGTYPE_RGB24, &dst, nullptr, &quiet, FALSE, nullptr), 0);
}

// What a worker run reported, collected across threads.
struct Reports {
  // Guards statuses, which the worker appends to while the test thread reads.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> statuses;
  // What Report answers to the started status; 0 refuses the run before it does any work.
  int answerToStart = 1;
  LONG busy = 0;

  // Static so that it fits a plain function pointer; the object comes back through the data
  // pointer of the report record. Both the notification and the reading of answerToStart happen
  // while the lock is held.
  static int Report(int, int status, void* data) {
    auto* self = static_cast<Reports*>(data);
    std::lock_guard<std::mutex> hold(self->lock);
    self->statuses.push_back(status);
    self->changed.notify_all();
    return status == AUTOENH_STATUS_STARTED ? self->answerToStart : 1;
  }
  // Waits for the run's last report (or the given count of reports).
  std::vector<int> WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    // The condition is tested before sleeping, so reports that came in earlier are not missed.
    // When the time limit passes, the list is returned as it stands and the caller's comparison
    // fails instead of the test hanging.
    changed.wait_for(hold, vmbtest::kBusyMachineLimit, [&] { return statuses.size() >= count; });
    return statuses;
  }
};

// Answers 0, meaning stop, to calls with code 2 and lets the others go on.
int StopAtOnce(int code, int, int, void*) { return code == 2 ? 0 : 1; }

TEST(AutoEnhancer, WorkerStatuses) {
  struct Case {
    const char* what;
    int id;
    bool refusedType;
    bool stop;
    int answerToStart;
    std::vector<int> expected;
  } cases[] = {
      {"finished", 2, false, false, 1, {AUTOENH_STATUS_STARTED, AUTOENH_STATUS_FINISHED}},
      {"levels finished", 0, false, false, 1, {AUTOENH_STATUS_STARTED, AUTOENH_STATUS_FINISHED}},
      {"failed", 3, true, false, 1, {AUTOENH_STATUS_STARTED, AUTOENH_STATUS_FAILED}},
      {"levels failed", 0, true, false, 1, {AUTOENH_STATUS_STARTED, AUTOENH_STATUS_FAILED}},
      {"cancelled", 1, false, true, 1, {AUTOENH_STATUS_STARTED, AUTOENH_STATUS_CANCELLED}},
      {"refused at the start", 1, false, false, 0, {AUTOENH_STATUS_STARTED}},
  };
  Enhancer e;
  Buf rgb(24, 64, 64), rgba(32, 64, 64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reports reports;
    reports.answerToStart = c.answerToStart;
    AUTOENHANCEREPORT record{&Reports::Report, &reports.busy, &reports};
    DSAIK32PCB progress{0, c.stop ? &StopAtOnce : nullptr, nullptr, 0, 100};
    HBUF32 dst = nullptr;
    // Apply answers 1 even in the cases that go on to fail, be cancelled or be refused: the return
    // value covers the start, and the outcome arrives through the report.
    ASSERT_EQ(1, e->Apply(c.id, c.refusedType ? rgba.h : rgb.h, nullptr, nullptr,
                          c.refusedType ? IMGTYPE_RGBA32 : IMGTYPE_RGB24, &dst, nullptr, &progress, TRUE, &record));
    EXPECT_EQ(reports.WaitFor(c.expected.size()), c.expected);
    // The next apply waits for this worker's end, so the results are final.
    HBUF32 second = nullptr;
    DSAIK32PCB quiet{0, nullptr, nullptr, 0, 100};
    // Runs on the 24-bit picture with no callback, so it succeeds whatever the case before it was
    // meant to provoke.
    EXPECT_EQ(1, e->Apply(c.id, rgb.h, nullptr, nullptr, IMGTYPE_RGB24, &second, nullptr, &quiet, FALSE, nullptr));
    buf32Free(second);
    // The flag began at 0, so 1 shows that the run raised it and left it raised.
    EXPECT_EQ(reports.busy, 1);  // the caller's flag is the caller's to clear
    // Only a finished run delivers a buffer. In the refused case the last status is the started
    // one, so the destination must be null there too.
    EXPECT_EQ(dst != nullptr, c.expected.back() == AUTOENH_STATUS_FINISHED);
    if (dst) buf32Free(dst);
  }
  // An unknown id ends the worker without a report.
  Reports none;
  AUTOENHANCEREPORT record{&Reports::Report, &none.busy, &none};
  DSAIK32PCB quiet{0, nullptr, nullptr, 0, 100};
  HBUF32 dst = nullptr;
  // The same unknown id answers 0 when applied at once; here 1 says only that the worker was
  // started.
  EXPECT_EQ(1, e->Apply(9, rgb.h, nullptr, nullptr, IMGTYPE_RGB24, &dst, nullptr, &quiet, TRUE, &record));
}

TEST(AutoEnhancer, NewNamesBesideTheSource) {
  const fs::path dir = vmbtest::MakeScratchDir("names");
  const std::string a = (dir / "a.jpg").string();
  vmbtest::WriteFile(a, "x");
  EXPECT_EQ(autoenc::NewNameBeside(a, "_n", "_n%d"), (dir / "a_n.jpg").string());
  vmbtest::WriteFile(dir / "a_n.jpg", "x");
  // The plain suffix is tried first and numbering begins at 2, so the second copy is a_n2 and not
  // a_n1.
  EXPECT_EQ(autoenc::NewNameBeside(a, "_n", "_n%d"), (dir / "a_n2.jpg").string());
  vmbtest::WriteFile(dir / "a_n2.jpg", "x");
  EXPECT_EQ(autoenc::NewNameBeside(a, "_n", "_n%d"), (dir / "a_n3.jpg").string());
  // Names without an extension, and dots that start a name or sit in a folder.
  EXPECT_EQ(autoenc::NewNameBeside((dir / "photo").string(), "_n", "_n%d"), (dir / "photo_n").string());
  // Neither dot marks an extension, one being in the folder and the other opening the name, so the
  // suffix goes at the very end.
  EXPECT_EQ(autoenc::NewNameBeside("/x.d/.hidden", "_n", "_n%d"), "/x.d/.hidden_n");
  // A long name loses characters before the suffix, never its extension.
  const std::string longName = "/tmp/" + std::string(300, 'p') + ".jpeg";
  // The source name has 5 + 300 + 5 = 310 characters; the cut falls on the run of p, and the 7
  // characters of "_n.jpeg" survive whole.
  const std::string cut = autoenc::NewNameBeside(longName, "_n", "_n%d");
  EXPECT_EQ(cut.size(), autoenc::kLongestPath);
  EXPECT_EQ(cut.substr(cut.size() - 7), "_n.jpeg");
  // A folder too long for any name gives none.
  EXPECT_EQ(autoenc::NewNameBeside("/" + std::string(270, 'f') + "/a.jpg", "_n", "_n%d"), "");
  // Characters are never split.
  std::string umlauts = "/tmp/";
  // Each round adds one character of two bytes in UTF-8, so a cut counted in bytes could land in
  // the middle of one.
  for (int i = 0; i < 150; ++i) umlauts += "\xC3\xA4";
  const std::string named = autoenc::NewNameBeside(umlauts + ".jpg", "_n", "_n%d");
  ASSERT_FALSE(named.empty());
  // At most, not exactly, the limit: dropping whole two-byte characters can leave one byte unused.
  EXPECT_LE(named.size(), autoenc::kLongestPath);
  EXPECT_EQ(named.substr(named.size() - 6), "_n.jpg");
  // Looks at the byte just before "_n.jpg". A lead byte such as 0xC3 has both top bits set and
  // would fail; the trailing byte 0xA4 gives 0x80 and passes.
  EXPECT_NE(static_cast<unsigned char>(named[named.size() - 7]) & 0xC0, 0xC0);  // no lead byte left alone
}

TEST(AutoEnhancer, SaveFilterPutsTheExtensionInAndEndsWithZeros) {
  const std::string f = autoenc::SaveFilter("%s Files (*.%s)|*.%s||", "jpg");
  // The length is given because the text holds zeros, at which a plain literal would end: 17
  // characters and a zero, 5 and a zero, then the closing zero make 25.
  EXPECT_EQ(f, std::string("jpg Files (*.jpg)\0*.jpg\0\0", 25));
  EXPECT_EQ(autoenc::ExtensionOf("/a.b/c"), "");
  EXPECT_EQ(autoenc::ExtensionOf("/a/c.TIF"), "TIF");
}

std::string Camera(const char* name) { return std::string(VMB_CAMERA_EXIF_DIR) + "/" + name; }

TEST(AutoEnhancer, ResultReplacesTheTargetKeepingItsExif) {
  const fs::path dir = vmbtest::MakeScratchDir("save");
  const fs::path target = dir / "photo.jpg";
  fs::copy_file(Camera("CanonEOS450D.jpg"), target);
  // A mode that new files do not usually get, so finding it again after the commit shows that it
  // was carried over.
  fs::permissions(target, fs::perms(0640));
  const std::string before = vmbtest::ReadFile(target);

  HGLOBAL data = kfFileGetFileData(target.c_str(), nullptr);
  ASSERT_NE(data, nullptr);
  HPALETTE palette = nullptr;
  DWORD type = 0;
  int status = 0;
  HBUF32 picture = gfnReadFileToBuffer(data, &palette, &type, &status, nullptr, 0);
  ASSERT_NE(picture, nullptr);
  HBUF32 result = nullptr;
  ASSERT_TRUE(autoenc::RunEnhancement(0, picture, palette, nullptr, type, &result, nullptr, nullptr));

  autoenc::WriteJob job;
  job.target = target.string();
  job.formatId = KF_FORMAT_JPG;
  job.picture = result;
  job.imageType = type;
  ASSERT_EQ(autoenc::WriteResult(job), KF_OK);
  // The temporary file has to lie in the target's own folder; a rename can replace a file in one
  // step only within one file system.
  EXPECT_EQ(fs::path(job.temp).parent_path(), dir);
  EXPECT_EQ(vmbtest::ReadFile(target), before);  // untouched until committed
  const std::string written = vmbtest::ReadFile(job.temp);
  // A JFIF segment would follow the start marker directly, so the first 32 bytes are enough to
  // show that there is none.
  EXPECT_EQ(written.substr(0, 32).find("JFIF"), std::string::npos);

  // The segment is read from the target while the original is still there: arguments are evaluated
  // before the call that replaces the file.
  ASSERT_TRUE(autoenc::CommitResult(job, metadata::ReadExifSegment(target.string())));
  EXPECT_FALSE(fs::exists(job.temp));
  EXPECT_NE(vmbtest::ReadFile(target), before);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
  CVmbExifObj exif;
  ASSERT_TRUE(exif.fnIsExifExist(target.c_str(), 0));
  std::string maker;
  EXPECT_TRUE(exif.fnGetInfo_ManufacturerName(maker));
  EXPECT_NE(maker.find("Canon"), std::string::npos);
  // An outside reader agrees: the camera and the new picture's size.
  if (std::system("command -v exiftool >/dev/null 2>&1") == 0) {
    // With -s3 the tool prints bare values, one to a line in the order asked, which is why the
    // expected text is the maker and then the width.
    const std::string command = "exiftool -s3 -Make -ExifImageWidth '" + target.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
      ::pclose(pipe);
    }
    int width = 0;
    buf32GetWHU(result, &width, nullptr, nullptr);
    EXPECT_EQ(out, "Canon\n" + std::to_string(width) + "\n");
  }

  // A target whose folder cannot take a file: the writer fails and nothing
  // is left behind.
  autoenc::WriteJob lost = job;
  lost.target = (dir / "missing" / "photo.jpg").string();
  EXPECT_EQ(autoenc::WriteResult(lost), KF_WRITE_FAILED);
  EXPECT_TRUE(lost.temp.empty());

  buf32Free(result);
  buf32Free(picture);
  k32FileFreeFileData(data);
}

}  // namespace
