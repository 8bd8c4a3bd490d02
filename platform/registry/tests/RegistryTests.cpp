/*
 * Runs the registry calls against the real hive files and checks their results, in memory and on
 * disk. TestKey, SetString, SetDword and QueryAsInt shorten the common calls, while ValuesOnDisk
 * parses the user hive file itself, so a test can tell what was saved from what this process
 * merely sees. Later tests fork children and use pipes to fix the order in which two processes
 * reach the same hive. Several tests need a fresh user hive at their start, because they expect
 * certain keys to be new or to be the first in a listing.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/HiveFile.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "testing/FileReplacements.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSection[] = "Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\Layout";

// A key created (with every level) and closed again at the end of the test.
struct TestKey {
  // Stays null when the creation fails, so later calls in the test report errors instead of using
  // a random pointer.
  HKEY h = nullptr;
  // Uses EXPECT because a fatal ASSERT returns from the function, which googletest does not
  // support in a constructor.
  explicit TestKey(const char* path = kSection, HKEY root = HKEY_CURRENT_USER) {
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &h, nullptr),
              ERROR_SUCCESS);
  }
  // Closing gives up only the handle; the key and its values stay in the hive. That is why a bare
  // { TestKey make; } is enough to prepare a key for a later open.
  ~TestKey() { RegCloseKey(h); }
};

LONG SetString(HKEY h, const char* name, const std::string& text) {
  // The size counts the terminating zero, so "abc" is stored as 4 bytes.
  return RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

LONG SetDword(HKEY h, const char* name, DWORD v) {
  return RegSetValueEx(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// What a settings reader gets when it asks for an integer: the value read
// through a zeroed 4-byte buffer, whatever its type.
LONG QueryAsInt(HKEY h, const char* name, DWORD& out) {
  // The zeroing matters for short values: a 3-byte value fills only the low three bytes, and the
  // top byte must not hold leftovers.
  out = 0;
  DWORD size = sizeof out;
  return RegQueryValueEx(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size);
}

fs::path UserHive() { return platform::ProgramSettingsFolder() / "user.hive"; }

}  // namespace

// Stores one integer and three texts around the 4-byte limit, then reads them through the same
// integer buffer. What decides the outcome is the length of the data, not its type.
TEST(Registry, FourByteIntegerReadsFollowTheValueSize) {
  TestKey key;
  ASSERT_EQ(SetDword(key.h, "ThumbSize", 0x12345678), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key.h, "Short", "ab"), ERROR_SUCCESS);     // 3 bytes
  ASSERT_EQ(SetString(key.h, "Three", "abc"), ERROR_SUCCESS);    // 4 bytes
  ASSERT_EQ(SetString(key.h, "Longer", "abcd"), ERROR_SUCCESS);  // 5 bytes

  // Expected results follow from little-endian order: "ab" is stored as 61 62 00 and reads as
  // 0x6261, "abc" as 61 62 63 00 and reads as 0x636261. "abcd" needs 5 bytes and does not fit.
  struct Case {
    const char* name;
    LONG rc;
    DWORD value;
  } cases[] = {
      {"ThumbSize", ERROR_SUCCESS, 0x12345678},
      {"thumbsize", ERROR_SUCCESS, 0x12345678},
      {"Short", ERROR_SUCCESS, 'a' | ('b' << 8)},
      {"Three", ERROR_SUCCESS, 'a' | ('b' << 8) | ('c' << 16)},
      {"Longer", ERROR_MORE_DATA, 0},
      {"Missing", ERROR_FILE_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    DWORD v = 0;
    LONG rc = QueryAsInt(key.h, c.name, v);
    EXPECT_EQ(rc, c.rc) << c.name;
    // The number is compared only after a successful read; for the failing cases just the return
    // code counts.
    if (rc == ERROR_SUCCESS) {
      EXPECT_EQ(v, c.value) << c.name;
    }
  }
}

TEST(Registry, QueryReportsTypeAndSizeAndRefusesSmallBuffers) {
  TestKey key;
  const BYTE blob[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(RegSetValueEx(key.h, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With a null data pointer the call succeeds and only reports type and length, which lets a
  // caller size its buffer first.
  ASSERT_EQ(RegQueryValueEx(key.h, "BLOB", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_BINARY);
  EXPECT_EQ(size, 10u);

  BYTE buf[16] = {};
  // One byte less than the value needs, the closest size that must still be refused.
  size = 9;
  EXPECT_EQ(RegQueryValueEx(key.h, "Blob", nullptr, &type, buf, &size), ERROR_MORE_DATA);
  // Even a refused query reports the length needed, so the caller can retry with a larger buffer.
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(buf[0], 0) << "a refused query must not write into the buffer";
  // The size is both input (room in the buffer) and output (length of the data), so it has to be
  // set again before the next query.
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueEx(key.h, "Blob", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(std::memcmp(buf, blob, 10), 0);
  // A data buffer without a size gives the call no way to know how much room there is, so it is
  // refused as a bad parameter.
  EXPECT_EQ(RegQueryValueEx(key.h, "Blob", nullptr, &type, buf, nullptr), ERROR_INVALID_PARAMETER);

  // The default value has an empty (or null) name.
  ASSERT_EQ(SetString(key.h, nullptr, "dflt"), ERROR_SUCCESS);
  size = sizeof buf;
  // The value was stored under a null name and is read back under an empty one; both must reach
  // the same value.
  ASSERT_EQ(RegQueryValueEx(key.h, "", nullptr, &type, buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<char*>(buf), "dflt");
}

// Uses names with umlauts, so matching has to fold more than the ASCII letters. Data set under
// another spelling replaces the old data, while the first spelling stays as the name.
TEST(Registry, NamesIgnoreCaseButKeepIt) {
  TestKey key("Software\\Kavlo Systems\\Überschrift");
  ASSERT_EQ(SetDword(key.h, "ÄpfelWert", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key.h, "äPFELwERT", 2), ERROR_SUCCESS);  // same value, spelling kept

  HKEY again = nullptr;
  // The path also ends in a backslash, which is accepted; an empty level at the start or in the
  // middle is not, as a later test checks.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\kavlo systems\\üBERSCHRIFT\\", 0, KEY_READ,
                         &again),
            ERROR_SUCCESS);
  DWORD v = 0;
  ASSERT_EQ(QueryAsInt(again, "äpfelwert", v), ERROR_SUCCESS);
  EXPECT_EQ(v, 2u);
  char name[64];
  DWORD cch = sizeof name;
  ASSERT_EQ(RegEnumValue(again, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "ÄpfelWert");
  // Index 1 being past the end proves that the second spelling did not create a second value.
  EXPECT_EQ(RegEnumValue(again, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(again);

  HKEY parent = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\KAVLO SYSTEMS", 0, KEY_READ, &parent), ERROR_SUCCESS);
  cch = sizeof name;
  // Index 0 is the expected key only while this parent has no other sub-key sorting ahead of it.
  ASSERT_EQ(RegEnumKeyEx(parent, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Überschrift");
  // The returned length leaves out the terminating zero and counts bytes, not letters, which is
  // what strlen gives as well.
  EXPECT_EQ(cch, std::strlen("Überschrift"));
  cch = 3;
  EXPECT_EQ(RegEnumKeyEx(parent, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(parent);
}

TEST(Registry, CreateMakesEveryLevelAndReportsDisposition) {
  HKEY h = nullptr;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\A\\B\\C", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &h, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  RegCloseKey(h);
  // Creating a path that exists in another letter case opens the existing key, and the disposition
  // tells the two outcomes apart.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "software\\a\\b\\c", 0, nullptr, 0, KEY_READ,
                           nullptr, &h, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_OPENED_EXISTING_KEY);
  RegCloseKey(h);

  // "Software" exists in a brand-new user and machine hive.
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &h), ERROR_SUCCESS);
  RegCloseKey(h);
  // The variable still holds the handle just closed, so the null check that follows shows that a
  // failed open clears its output.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nope", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);
  for (const char* bad : {"\\Software", "Software\\\\A"}) {
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, bad, 0, KEY_READ, &h), ERROR_BAD_PATHNAME) << bad;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                             nullptr),
              ERROR_BAD_PATHNAME)
        << bad;
  }
}

// Checks that the access asked for at opening limits the handle, in both directions: a read handle
// cannot change anything, and a handle opened only for setting values cannot query them.
TEST(Registry, ReadOnlyKeysRefuseWrites) {
  { TestKey make; SetDword(make.h, "Kept", 7); }
  HKEY ro = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &ro), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(ro, "New", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValue(ro, "Kept"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyEx(ro, "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  // No key "Child" exists here, so the answer also shows that missing access is reported ahead of
  // a missing key.
  EXPECT_EQ(RegDeleteKey(ro, "Child"), ERROR_ACCESS_DENIED);
  DWORD v = 0;
  EXPECT_EQ(QueryAsInt(ro, "Kept", v), ERROR_SUCCESS);
  // Still the first number, so the refused calls had no effect on the existing value.
  EXPECT_EQ(v, 7u);
  RegCloseKey(ro);

  HKEY wo = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_SET_VALUE, &wo), ERROR_SUCCESS);
  EXPECT_EQ(QueryAsInt(wo, "Kept", v), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(wo, "Kept", 8), ERROR_SUCCESS);
  RegCloseKey(wo);
}

// Deletes from the bottom up, because a key with sub-keys is refused. The parent's handle stays
// open throughout, to see what it answers once its key is gone.
TEST(Registry, DeleteKeyIsRefusedWhileItHasSubKeys) {
  TestKey parent("Software\\Del\\Parent");
  { TestKey child("Software\\Del\\Parent\\Child"); }
  HKEY del = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_ALL_ACCESS, &del), ERROR_SUCCESS);
  // The child's handle is already closed; what blocks the deletion is the sub-key itself, not an
  // open handle on it.
  EXPECT_EQ(RegDeleteKey(del, "Parent"), ERROR_ACCESS_DENIED);
  // The name may be a path of several levels below the handle, and its letter case is ignored.
  EXPECT_EQ(RegDeleteKey(del, "Parent\\CHILD"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(del, "Parent\\Child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(del, "Parent"), ERROR_SUCCESS);
  // The handle still open on the deleted key says so.
  EXPECT_EQ(SetDword(parent.h, "x", 1), ERROR_KEY_DELETED);
  DWORD v;
  EXPECT_EQ(QueryAsInt(parent.h, "x", v), ERROR_KEY_DELETED);
  RegCloseKey(del);
}

TEST(Registry, ClosedAndForgedHandlesAreRefused) {
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &h), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(h), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
  DWORD v;
  EXPECT_EQ(QueryAsInt(h, "x", v), ERROR_INVALID_HANDLE);
  int junk = 0;
  // Points at a live variable, so a handle cannot be accepted merely because its address is
  // readable.
  HKEY forged = reinterpret_cast<HKEY>(&junk);
  EXPECT_EQ(SetDword(forged, "x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyEx(nullptr, "Software", 0, KEY_READ, &h), ERROR_INVALID_HANDLE);
  // The predefined roots are never opened by a caller, yet closing one reports success.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

// Two children write 40 values each under names that do not overlap. If either saved the hive from
// a stale copy, it would wipe out values of the other and the total would fall below 80.
TEST(Registry, TwoProcessesWritingTheSameHiveKeepBothValues) {
  { TestKey make; }
  constexpr int kWrites = 40;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = ::fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      HKEY h = nullptr;
      // Children leave through _exit with a distinct code per failing step, so they do not run the
      // parent's test framework, and the parent can tell from the status what failed.
      if (RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) _exit(2);
      for (int i = 0; i < kWrites; ++i) {
        std::string name = "p" + std::to_string(k) + "_" + std::to_string(i);
        if (SetDword(h, name.c_str(), static_cast<DWORD>(i)) != ERROR_SUCCESS) _exit(3);
      }
      _exit(0);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    // Both children must have finished before the values are counted.
    ASSERT_EQ(::waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &h), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKey(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kWrites);
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kWrites; ++i) {
      std::string name = "p" + std::to_string(k) + "_" + std::to_string(i);
      DWORD v = 99;
      EXPECT_EQ(QueryAsInt(h, name.c_str(), v), ERROR_SUCCESS) << name;
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
  }
  RegCloseKey(h);
}

// True while some thread of this process has `file` open.
bool OpenInThisProcess(const fs::path& file) {
  // Another thread may close a descriptor between the listing and the reading of its link; with
  // the error code, read_symlink then returns an empty path instead of throwing.
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    // The links under /proc hold absolute, resolved paths, so `file` must be given in that form to
    // match.
    if (fs::read_symlink(fd.path(), ec) == file) return true;
  }
  return false;
}

// A child holds the hive's lock file while a thread of this process tries to write. Reads made in
// the meantime must finish before the child lets go, and the write must go through afterwards.
TEST(Registry, ReadsGoOnWhileAWriterWaitsForAnotherProcess) {
  TestKey key;
  ASSERT_EQ(SetDword(key.h, "Before", 7), ERROR_SUCCESS);
  // Appends to the full name, giving user.hive.lock; replacing the extension would name a
  // different file.
  const fs::path lockFile = fs::path(UserHive().string() + ".lock");

  // Another process holds the hive's lock until it is told to let go.
  int held[2], release[2];
  // One pipe tells the parent that the lock is taken, the other tells the child to stop holding
  // it.
  ASSERT_EQ(::pipe(held), 0);
  ASSERT_EQ(::pipe(release), 0);
  // Forked before the writer thread exists, since a child gets a copy of only the thread that
  // calls fork.
  const pid_t kid = ::fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(2);
    char c = 'h';
    if (::write(held[1], &c, 1) != 1) _exit(3);
    // Blocks until the parent writes its byte; the exit that follows closes the descriptor and
    // thereby frees the lock.
    if (::read(release[0], &c, 1) != 1) _exit(4);
    _exit(0);
  }
  char c = 0;
  // The writer may start only after this byte arrives, or it could win the lock before the child
  // does.
  ASSERT_EQ(::read(held[0], &c, 1), 1);

  // A writer of this process waits for that lock; it has the lock file open
  // while it waits.
  std::atomic<LONG> written{-1};
  std::thread writer([&] { written = SetDword(key.h, "During", 8); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  // Polls because nothing signals that the writer has begun to wait. The 90 seconds only bound a
  // failing run; normally the loop ends as soon as the lock file shows up.
  while (!OpenInThisProcess(lockFile) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(OpenInThisProcess(lockFile)) << "the writer never started waiting";

  // Reading other values does not wait for it: the writer is still waiting
  // when the reads are done.
  DWORD v = 0;
  EXPECT_EQ(QueryAsInt(key.h, "Before", v), ERROR_SUCCESS);
  EXPECT_EQ(v, 7u);
  HKEY again = nullptr;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &again), ERROR_SUCCESS);
  RegCloseKey(again);
  // Asks again after the reads: the open lock file and the unchanged -1 together show that the
  // writer is still waiting.
  EXPECT_TRUE(OpenInThisProcess(lockFile)) << "the reads waited until the writer gave up";
  EXPECT_EQ(written.load(), -1);

  // The child is released only after those checks; sent earlier, this byte could let the writer
  // finish before they run.
  ASSERT_EQ(::write(release[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(kid, &status, 0), kid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  writer.join();
  EXPECT_EQ(written.load(), ERROR_SUCCESS);
  EXPECT_EQ(QueryAsInt(key.h, "During", v), ERROR_SUCCESS);
  EXPECT_EQ(v, 8u);
  for (int fd : {held[0], held[1], release[0], release[1]}) ::close(fd);
}

// The names of the values of `section` as the hive file holds them now.
std::vector<std::string> ValuesOnDisk(const char* section) {
  platform::hive::Key root;
  std::string error;
  std::vector<std::string> names;
  // A file that does not parse gives an empty list, the same result as a missing key, so callers
  // compare against names they expect to find.
  if (!platform::hive::ParseHive(vmbtest::ReadFile(UserHive()), root, error)) return names;
  const platform::hive::Key* k = &root;
  std::string_view rest(section);
  // Takes one level per round: "Software\A" first looks up "Software" and leaves "A", then looks
  // up "A" and leaves nothing. A level that is not found makes `k` null and ends the walk.
  while (k && !rest.empty()) {
    const size_t cut = rest.find('\\');
    k = k->FindSubkey(std::string(rest.substr(0, cut)));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  if (k) {
    for (const auto& v : k->values) names.push_back(v.name);
  }
  return names;
}

TEST(Registry, ABatchWritesEachChangedHiveOnceWhenItEnds) {
  constexpr char kBatchSection[] = "Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\Batch";
  {
    TestKey key(kBatchSection);
    ASSERT_EQ(SetDword(key.h, "Before", 1), ERROR_SUCCESS);
  }
  // Records what the file holds before the batch, to compare with it while the batch is still
  // open.
  const std::vector<std::string> before = ValuesOnDisk(kBatchSection);
  ASSERT_EQ(before, std::vector<std::string>{"Before"});
  // Created after the preparing writes, so the counts below cover only what the batch and later
  // changes do.
  vmbtest::FileReplacements replaced(platform::ProgramSettingsFolder());
  constexpr int kKeys = 30;
  {
    platform::RegistryBatch batch;
    for (int i = 0; i < kKeys; ++i) {
      const std::string path = std::string(kBatchSection) + "\\K" + std::to_string(i);
      // Creating the key is itself a change to the hive and is held back by the batch like the
      // values.
      TestKey key(path.c_str());
      ASSERT_EQ(SetDword(key.h, "Value", static_cast<DWORD>(i)), ERROR_SUCCESS);
      {
        platform::RegistryBatch nested;  // ends inside the outer one: writes nothing
        ASSERT_EQ(SetString(key.h, "Text", "t"), ERROR_SUCCESS);
        EXPECT_EQ(nested.End(), ERROR_SUCCESS);
      }
      DWORD v = 99;
      EXPECT_EQ(QueryAsInt(key.h, "Value", v), ERROR_SUCCESS);  // this process sees it at once
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
    // Killed now, the program would leave the file as it was.
    EXPECT_EQ(replaced.Count("user.hive"), 0);
    EXPECT_EQ(ValuesOnDisk(kBatchSection), before);
    EXPECT_EQ(batch.End(), ERROR_SUCCESS);
    EXPECT_EQ(batch.End(), ERROR_SUCCESS);  // a second end does nothing
  }
  // Thirty new keys with two values each end up in a single replacement of the file.
  EXPECT_EQ(replaced.Count("user.hive"), 1);
  EXPECT_EQ(replaced.Count("classes.hive"), 0);
  const std::string last = std::string(kBatchSection) + "\\K" + std::to_string(kKeys - 1);
  EXPECT_EQ(ValuesOnDisk(last.c_str()), (std::vector<std::string>{"Value", "Text"}));
  // Changes after the batch are written at once again.
  TestKey key(kBatchSection);
  // Opening the existing key again changes nothing, so the count rises by just one, for this
  // value.
  ASSERT_EQ(SetDword(key.h, "After", 2), ERROR_SUCCESS);
  EXPECT_EQ(replaced.Count("user.hive"), 2);
}

// Fills one key with 20000 values inside a batch, then changes, removes and re-adds a few, and
// compares the saved order with a list built by hand.
TEST(Registry, ABigBatchInOneKeyRoundTripsInOrder) {
  constexpr char kBigSection[] = "Software\\Kavlo Systems\\Kavlo Vimbra\\8.5\\BigBatch";
  constexpr int kValues = 20000;
  {
    TestKey key(kBigSection);
    // Declared after the key, so on an early return from a failed ASSERT the batch is destroyed
    // before the handle is closed.
    platform::RegistryBatch batch;
    for (int i = 0; i < kValues; ++i) {
      ASSERT_EQ(SetDword(key.h, ("V" + std::to_string(i)).c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
    }
    // Names match without case: these change the values made above and keep
    // their spelling; a removed name made again goes to the end.
    ASSERT_EQ(SetDword(key.h, "v7", 70), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key.h, "V3"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key.h, "V3"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(SetDword(key.h, "v3", 30), ERROR_SUCCESS);
    ASSERT_EQ(batch.End(), ERROR_SUCCESS);
  }
  std::vector<std::string> want;
  for (int i = 0; i < kValues; ++i)
    if (i != 3) want.push_back("V" + std::to_string(i));
  // The list again has 20000 names, with "v3" moved to the end in its new spelling, while "V7"
  // keeps both place and spelling.
  want.push_back("v3");
  EXPECT_EQ(ValuesOnDisk(kBigSection), want);
  TestKey key(kBigSection);
  const std::pair<std::string, int> checks[] = {{"V7", 70}, {"V3", 30}, {"v" + std::to_string(kValues - 1), kValues - 1}};
  for (const auto& [name, expected] : checks) {
    DWORD v = 0;
    EXPECT_EQ(QueryAsInt(key.h, name.c_str(), v), ERROR_SUCCESS) << name;
    EXPECT_EQ(v, static_cast<DWORD>(expected)) << name;
  }
  // The handle opened above is still open here; that does not prevent the deletion, and TestKey
  // closes it afterwards.
  EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, kBigSection), ERROR_SUCCESS);
}

TEST(Registry, AnotherProcessChangingTheHiveWaitsForABatchAndBothChangesAreKept) {
  { TestKey make; }
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  // The other process starts before the batch opens (a child forked inside
  // it would inherit the batch).
  const pid_t kid = ::fork();
  ASSERT_GE(kid, 0);
  if (kid == 0) {
    char c = 0;
    // Holds the child back until the batch is open and has made its first change.
    if (::read(go[0], &c, 1) != 1) _exit(2);
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_ALL_ACCESS, &h) != ERROR_SUCCESS) _exit(3);
    _exit(SetDword(h, "FromTheOther", 2) == ERROR_SUCCESS ? 0 : 4);
  }
  TestKey key;
  {
    platform::RegistryBatch batch;
    ASSERT_EQ(SetDword(key.h, "FromTheBatch", 1), ERROR_SUCCESS);
    char c = 'g';
    ASSERT_EQ(::write(go[1], &c, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running; a child that did not wait
    // for the batch would have had 300 ms to finish and would be reported here.
    EXPECT_EQ(::waitpid(kid, &status, WNOHANG), 0) << "the other process did not wait for the batch";
    // The batch must end before the blocking waitpid below, otherwise the parent would wait for a
    // child that is waiting for the batch.
    EXPECT_EQ(batch.End(), ERROR_SUCCESS);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(kid, &status, 0), kid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Finding both names shows that the child added its value to the hive the batch had written and
  // did not replace it with an older state.
  std::vector<std::string> names = ValuesOnDisk(kSection);
  EXPECT_NE(std::find(names.begin(), names.end(), "FromTheBatch"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "FromTheOther"), names.end());
  for (int fd : go) ::close(fd);
}

TEST(Registry, DamagedHiveIsKeptAsideBeforeItIsReplaced) {
  const std::string garbage = "VMBHIVE\x1A\x01\0\0\0 not really a hive";
  vmbtest::WriteFile(UserHive(), garbage);
  HKEY h = nullptr;
  // Reading treats a hive that does not parse as one without the key, not as an error of its own.
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(vmbtest::ReadFile(UserHive()), garbage) << "reading must not touch the file";
  {
    TestKey key;
    // Creating the key and setting the value are two changes, yet one damaged copy is expected:
    // after the first change the file is a valid hive again.
    ASSERT_EQ(SetDword(key.h, "After", 5), ERROR_SUCCESS);
  }
  int kept = 0;
  for (const auto& e : fs::directory_iterator(UserHive().parent_path())) {
    // A match at position 0 means the name starts with this prefix; the rest of the name is left
    // open.
    if (e.path().filename().string().rfind("user.hive.damaged-", 0) == 0) {
      ++kept;
      EXPECT_EQ(vmbtest::ReadFile(e.path()), garbage);
    }
  }
  EXPECT_EQ(kept, 1);
  platform::hive::Key root;
  std::string error;
  EXPECT_TRUE(platform::hive::ParseHive(vmbtest::ReadFile(UserHive()), root, error)) << error;
}

TEST(Registry, TextFromTheWindowsCodePageIsConverted) {
  platform::hive::Key root;
  // The byte 0xE9 is é in Windows-1252 and is not valid UTF-8 where it stands here. It appears in
  // both the name and the text, so both need converting.
  root.AddSubkey("Software")->SetValue("Caf\xE9", REG_SZ, std::string("Ren\xE9\0", 5));
  // The file is written directly, so the raw bytes reach the hive without passing through
  // RegSetValueEx.
  vmbtest::WriteFile(UserHive(), platform::hive::SerializeHive(root));
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &h), ERROR_SUCCESS);
  char buf[16] = {};
  DWORD size = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueEx(h, "CAFÉ", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size),
            ERROR_SUCCESS);
  // The size describes the converted text: é takes two bytes in UTF-8, so the 5 stored bytes
  // become 6, terminating zero included.
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(buf, "René");
  RegCloseKey(h);
}
