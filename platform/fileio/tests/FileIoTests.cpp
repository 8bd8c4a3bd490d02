#include <gtest/gtest.h>
#include <functional>
#include <set>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileLock.h"
#include "platform/TemporaryName.h"
#include "platform/FolderLock.h"
#include "platform/RegularFile.h"
#include "platform/SideFile.h"
#include "testing/BusyMachine.h"
#include "testing/FileSizeLimit.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using platform::AtomicFileWriter;

namespace {

size_t FilesIn(const fs::path& dir) {
  size_t n = 0;
  for (auto& e : fs::directory_iterator(dir)) { (void)e; ++n; }
  return n;
}

}  // namespace

TEST(AtomicFile, ReplacesContentAndKeepsPermissions) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path f = dir / "settings.dat";
  vmbtest::WriteFile(f, "old");
  ::chmod(f.c_str(), 0640);
  std::error_code ec;
  ASSERT_TRUE(platform::WriteFileAtomic(f, std::string_view("new content"), ec)) << ec.message();
  EXPECT_EQ(vmbtest::ReadFile(f), "new content");
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FilesIn(dir), 1u) << "a temporary file was left behind";
}

// Another group this process may give a file: any for the superuser, else
// one of its supplementary groups; -1 when there is none.
gid_t OtherGroup() {
  if (::geteuid() == 0) return ::getegid() + 4321;
  gid_t groups[64];
  const int n = ::getgroups(64, groups);
  for (int i = 0; i < n; ++i)
    if (groups[i] != ::getegid()) return groups[i];
  return static_cast<gid_t>(-1);
}

// Every way a file takes another's place gives it the replaced file's mode
// and group, and a file that replaces nothing the mode a new file gets.
TEST(AtomicFile, AReplacingFileTakesTheOldModeAndGroupAndANewOneTheUmask) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const mode_t savedMask = ::umask(027);
  struct Case {
    const char* name;
    bool exists;
    mode_t old;
    mode_t want;
  };
  const Case cases[] = {
      {"shared.jpg", true, 0644, 0644},
      {"group.jpg", true, 0664, 0664},
      {"private.jpg", true, 0600, 0600},
      {"readonly.jpg", true, 0444, 0444},
      {"new.jpg", false, 0, 0640},
  };
  using Replace = std::function<bool(const fs::path&)>;
  const std::pair<const char*, Replace> ways[] = {
      {"atomic writer",
       [](const fs::path& target) {
         std::error_code ec;
         return platform::WriteFileAtomic(target, std::string_view("new picture"), ec);
       }},
      {"rename",
       [&dir](const fs::path& target) {
         const fs::path made = dir / "made.tmp";
         vmbtest::WriteFile(made, "new picture");
         ::chmod(made.c_str(), 0600);
         std::error_code ec;
         return platform::RenameKeepingMode(made, target, ec) && !fs::exists(made);
       }},
  };
  const gid_t other = OtherGroup();
  for (const auto& [way, replace] : ways)
    for (const Case& c : cases) {
      const fs::path target = dir / (std::string(way) + "-" + c.name);
      if (c.exists) {
        vmbtest::WriteFile(target, "old picture");
        ASSERT_EQ(::chmod(target.c_str(), c.old), 0);
        if (other != static_cast<gid_t>(-1)) ASSERT_EQ(::chown(target.c_str(), static_cast<uid_t>(-1), other), 0);
      }
      ASSERT_TRUE(replace(target)) << way << " " << c.name;
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(vmbtest::ReadFile(target), "new picture") << way << " " << c.name;
      EXPECT_EQ(st.st_mode & 07777, c.want) << way << " " << c.name;
      if (c.exists && other != static_cast<gid_t>(-1)) EXPECT_EQ(st.st_gid, other) << way << " " << c.name;
      if (!c.exists) EXPECT_EQ(st.st_gid, ::getegid()) << way << " " << c.name;
    }
  ::umask(savedMask);
}

// A set-id bit never passes to a file of another owner: the new file is
// the writer's, the replaced one someone else's.
TEST(AtomicFile, SetIdBitsGoWhenTheOwnerIsAnother) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another owner";
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path target = dir / "tool";
  vmbtest::WriteFile(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 4321, 4321), 0);
  ASSERT_EQ(::chmod(target.c_str(), 06755), 0);
  std::error_code ec;
  ASSERT_TRUE(platform::WriteFileAtomic(target, std::string_view("new"), ec)) << ec.message();
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(st.st_gid, 4321u);
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileWholeAndReportsFailure) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path f = dir / "keyword.bas";
  vmbtest::WriteFile(f, "precious words");
  std::error_code ec;
  {
    const vmbtest::FileSizeLimit fullDisk(5);
    EXPECT_FALSE(platform::WriteFileAtomic(f, std::string(100, 'x'), ec));
  }
  EXPECT_EQ(ec, std::make_error_code(std::errc::file_too_large));
  EXPECT_EQ(vmbtest::ReadFile(f), "precious words");
  EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(AtomicFile, AbandonedWriterLeavesNoTrace) {
  const fs::path dir = vmbtest::MakeScratchDir();
  {
    AtomicFileWriter w;
    std::error_code ec;
    ASSERT_TRUE(w.Open(dir / "new.txt", ec));
    w.Write("half");
  }
  EXPECT_EQ(FilesIn(dir), 0u);
}

TEST(AtomicFile, NoReplaceLeavesAFileThatAppearedMeanwhile) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path f = dir / "IMG_0001.JPG";
  for (const bool appears : {true, false}) {
    AtomicFileWriter w;
    w.SetNoReplace(true);
    std::error_code ec;
    ASSERT_TRUE(w.Open(f, ec));
    w.Write("copy");
    // Another program writes the same name while the copy is being made.
    if (appears) vmbtest::WriteFile(f, "theirs");
    EXPECT_EQ(w.Commit(ec), !appears);
    EXPECT_EQ(ec == std::errc::file_exists, appears);
    EXPECT_EQ(vmbtest::ReadFile(f), appears ? "theirs" : "copy");
    EXPECT_EQ(FilesIn(dir), 1u) << "a temporary file was left behind";
    fs::remove(f);
  }
}

// A file replaced through a symbolic link is the file the link names: the
// link stays a link (whether it is absolute, relative or one of a chain into
// another folder), the named file takes the new content and keeps its mode,
// and the temporary file was made beside it, not beside the link. A link
// that leads nowhere or round in a circle is refused and left as it was.
TEST(AtomicFile, AFileReplacedThroughALinkIsTheFileTheLinkNames) {
  const fs::path dir = vmbtest::MakeScratchDir();
  fs::create_directories(dir / "real" / "deeper");
  fs::create_directories(dir / "links");
  const fs::path real = dir / "real" / "deeper" / "p.jpg";
  struct Way {
    const char* name;
    std::function<bool(const fs::path&, std::error_code&)> write;
  };
  const Way ways[] = {
      {"atomic writer", [](const fs::path& t, std::error_code& ec) {
         return platform::WriteFileAtomic(t, std::string_view("new picture"), ec);
       }},
      {"rename keeping mode", [&dir](const fs::path& t, std::error_code& ec) {
         const fs::path from = dir / "links" / "finished";
         vmbtest::WriteFile(from, "new picture");
         const bool ok = platform::RenameKeepingMode(from, t, ec);
         if (!ok) fs::remove(from);
         return ok;
       }},
  };
  struct Link {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> links;  // (link, what it holds), the first is written through
  };
  const Link links[] = {
      {"absolute", {{dir / "links" / "a.jpg", real}}},
      {"relative", {{dir / "real" / "r.jpg", "deeper/p.jpg"}}},
      {"chain", {{dir / "links" / "c.jpg", "../real/c2.jpg"}, {dir / "real" / "c2.jpg", "deeper/p.jpg"}}},
  };
  for (const Way& way : ways)
    for (const Link& link : links) {
      vmbtest::WriteFile(real, "old");
      ::chmod(real.c_str(), 0604);
      for (const auto& [at, text] : link.links) {
        fs::remove(at);
        fs::create_symlink(text, at);
      }
      std::error_code ec;
      ASSERT_TRUE(way.write(link.links.front().first, ec)) << way.name << " " << link.name << ": " << ec.message();
      for (const auto& [at, text] : link.links) {
        EXPECT_TRUE(fs::is_symlink(at)) << way.name << " " << link.name;
        EXPECT_EQ(fs::read_symlink(at), text) << way.name << " " << link.name;
      }
      EXPECT_EQ(vmbtest::ReadFile(real), "new picture") << way.name << " " << link.name;
      struct stat st {};
      ASSERT_EQ(::stat(real.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0604u) << way.name << " " << link.name;
      EXPECT_EQ(FilesIn(dir / "real" / "deeper"), 1u) << way.name << " " << link.name;
    }

  // Broken links: nothing is written, the links stay.
  const fs::path dangling = dir / "links" / "gone.jpg";
  fs::create_symlink(dir / "real" / "missing.jpg", dangling);
  const fs::path loop = dir / "links" / "loop1.jpg";
  fs::create_symlink("loop2.jpg", loop);
  fs::create_symlink("loop1.jpg", dir / "links" / "loop2.jpg");
  const std::pair<fs::path, std::errc> broken[] = {{dangling, std::errc::no_such_file_or_directory},
                                                   {loop, std::errc::too_many_symbolic_link_levels}};
  for (const Way& way : ways)
    for (const auto& [at, want] : broken) {
      std::error_code ec;
      EXPECT_FALSE(way.write(at, ec)) << way.name << " " << at;
      EXPECT_EQ(ec, std::make_error_code(want)) << way.name << " " << at;
      EXPECT_TRUE(fs::is_symlink(at)) << way.name << " " << at;
      EXPECT_FALSE(fs::exists(dir / "real" / "missing.jpg"));
    }
  EXPECT_EQ(FilesIn(dir / "links"), 5u) << "a temporary file was left behind";
}

// A finished file renamed over a link into another file system is copied
// beside the file the link names and takes its place there.
TEST(AtomicFile, ARenameOverALinkIntoAnotherFileSystemCopies) {
  const fs::path dir = vmbtest::MakeScratchDir();
  struct stat a {}, b {};
  if (::stat("/dev/shm", &b) != 0 || ::stat(dir.c_str(), &a) != 0 || a.st_dev == b.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system (/dev/shm)";
  const fs::path other = fs::path("/dev/shm") / ("vmbtest-link-" + std::to_string(::getpid()));
  fs::create_directories(other);
  const fs::path real = other / "p.jpg";
  vmbtest::WriteFile(real, "old");
  ::chmod(real.c_str(), 0640);
  const fs::path link = dir / "p.jpg";
  fs::create_symlink(real, link);
  const fs::path from = dir / "finished";
  vmbtest::WriteFile(from, "new picture");
  std::error_code ec;
  const bool ok = platform::RenameKeepingMode(from, link, ec);
  const std::string content = vmbtest::ReadFile(real);
  struct stat st {};
  const int statted = ::stat(real.c_str(), &st);
  const size_t leftOver = FilesIn(other);
  fs::remove_all(other);
  ASSERT_TRUE(ok) << ec.message();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(content, "new picture");
  ASSERT_EQ(statted, 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(leftOver, 1u);
}

// A side file the program keeps in a folder follows its links only while
// they stay in that folder: a link out of it, to nothing or round in a
// circle is refused with words the user can act on, and nothing outside the
// folder (nor the link) changes. A user's file still goes through its link.
TEST(AtomicFile, SideFilesAreNeverWrittenOutOfTheirFolder) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path folder = dir / "album";
  const fs::path outside = dir / "home";
  struct Way {
    const char* name;
    std::function<bool(const fs::path&, std::error_code&)> write;
  };
  const Way ways[] = {
      {"atomic side file", [](const fs::path& t, std::error_code& ec) {
         return platform::WriteSideFileAtomic(t, std::string_view("side"), ec);
       }},
      {"opened side file", [](const fs::path& t, std::error_code& ec) {
         const int fd = platform::OpenSideFile(t, O_RDWR | O_CREAT | O_TRUNC, 0666, ec);
         if (fd < 0) return false;
         const bool ok = ::write(fd, "side", 4) == 4;
         ::close(fd);
         return ok;
       }},
  };
  struct Case {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> links;  // (link in `folder`, what it holds)
    bool written;
    fs::path lands;  // where the bytes go when written
  };
  const Case cases[] = {
      {"relative link out", {{"keyword.bas", "../home/.bashrc"}}, false, {}},
      {"absolute link out", {{"keyword.bas", outside / ".bashrc"}}, false, {}},
      {"through a folder link out", {{"out", "../home"}, {"keyword.bas", "out/.bashrc"}}, false, {}},
      {"out and back again", {{"keyword.bas", "../home/back"}}, true, folder / "real.bas"},
      {"link in the folder", {{"keyword.bas", "real.bas"}}, true, folder / "real.bas"},
      {"dangling", {{"keyword.bas", "missing.bas"}}, false, {}},
      {"loop", {{"keyword.bas", "loop.bas"}, {"loop.bas", "keyword.bas"}}, false, {}},
  };
  for (const Way& way : ways)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(way.name) + ", " + c.name);
      fs::remove_all(folder);
      fs::remove_all(outside);
      fs::create_directories(folder);
      fs::create_directories(outside);
      vmbtest::WriteFile(outside / ".bashrc", "precious");
      vmbtest::WriteFile(folder / "real.bas", "old");
      fs::create_symlink("../album/real.bas", outside / "back");
      for (const auto& [at, text] : c.links) fs::create_symlink(text, folder / at);
      std::error_code ec;
      EXPECT_EQ(way.write(folder / "keyword.bas", ec), c.written) << ec.message();
      EXPECT_EQ(vmbtest::ReadFile(outside / ".bashrc"), "precious");
      EXPECT_EQ(FilesIn(outside), 2u);
      for (const auto& [at, text] : c.links) EXPECT_EQ(fs::read_symlink(folder / at), text);
      if (c.written) {
        EXPECT_EQ(vmbtest::ReadFile(c.lands), "side");
      } else {
        EXPECT_EQ(ec, platform::SideFileLinkError());
        EXPECT_NE(ec.message().find("symbolic link"), std::string::npos) << ec.message();
        EXPECT_EQ(vmbtest::ReadFile(folder / "real.bas"), "old");
        EXPECT_FALSE(fs::exists(folder / "missing.bas"));
      }
      EXPECT_EQ(FilesIn(folder), 1 + c.links.size()) << "a temporary file was left behind";
    }

  // The same link out, written as the user's own file, is written through.
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::create_symlink("../home/.bashrc", folder / "mine.txt");
  std::error_code ec;
  ASSERT_TRUE(platform::WriteFileAtomic(folder / "mine.txt", std::string_view("chosen"), ec)) << ec.message();
  EXPECT_TRUE(fs::is_symlink(folder / "mine.txt"));
  EXPECT_EQ(vmbtest::ReadFile(outside / ".bashrc"), "chosen");
}

// What is kept aside of a damaged file is its bytes, whatever the writer then
// does to the name: also when the name is a link whose target the writer
// rewrites (a settings file linked into a folder of dotfiles).
TEST(AtomicFile, ADamagedFileIsKeptByteForByteAlsoThroughALink) {
  const fs::path dir = vmbtest::MakeScratchDir();
  fs::create_directories(dir / "dotfiles");
  fs::create_directories(dir / "config");
  const std::string damaged("\x00\xFF" "damaged\x01", 10);
  struct Case {
    const char* name;
    bool link;
  } cases[] = {{"regular file", false}, {"symbolic link", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "config");
    fs::create_directories(dir / "config");
    const fs::path name = dir / "config" / "user.hive";
    const fs::path real = c.link ? dir / "dotfiles" / "user.hive" : name;
    vmbtest::WriteFile(real, damaged);
    if (c.link) fs::create_symlink(real, name);
    ASSERT_TRUE(platform::KeepDamagedCopy(name));
    std::error_code ec;
    ASSERT_TRUE(platform::WriteFileAtomic(name, std::string_view("repaired"), ec)) << ec.message();
    EXPECT_EQ(vmbtest::ReadFile(real), "repaired");
    EXPECT_EQ(fs::is_symlink(name), c.link);
    std::vector<fs::path> kept;
    for (auto& e : fs::directory_iterator(dir / "config"))
      if (e.path().filename().string().starts_with("user.hive.damaged-")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(fs::is_symlink(kept[0]));
    EXPECT_EQ(vmbtest::ReadFile(kept[0]), damaged);
  }
  // A link to nothing has nothing to keep.
  fs::create_symlink(dir / "none", dir / "config" / "gone.hive");
  EXPECT_TRUE(platform::KeepDamagedCopy(dir / "config" / "gone.hive"));
}

TEST(AtomicFile, ReadWholeFileRefusesOversizeAndMissing) {
  const fs::path f = vmbtest::MakeScratchDir() / "big";
  vmbtest::WriteFile(f, std::string(1000, 'a'));
  std::string out;
  std::error_code ec;
  EXPECT_TRUE(platform::ReadWholeFile(f, out, ec));
  EXPECT_EQ(out.size(), 1000u);
  EXPECT_FALSE(platform::ReadWholeFile(f, out, ec, 999));
  EXPECT_EQ(ec, std::make_error_code(std::errc::file_too_large));
  EXPECT_FALSE(platform::ReadWholeFile(f.parent_path() / "none", out, ec));
  EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));
}

// A FIFO or a device under a reader's name is refused at once: no open that
// waits for a writer, no read of a device to the cap. Folders keep EISDIR.
TEST(RegularFile, OnlyRegularFilesOpenAndNothingBlocks) {
  const fs::path dir = vmbtest::MakeScratchDir();
  vmbtest::WriteFile(dir / "plain.cfl", "bytes");
  vmbtest::MakeFifo(dir / "pipe.cfl");
  vmbtest::LinkToZeroDevice(dir / "zero.kes");
  fs::create_directory(dir / "folder.kes");
  fs::create_symlink(dir / "plain.cfl", dir / "link.cfl");

  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  struct Case {
    const char* name;
    std::errc refusal;          // {} when the file is read
    std::errc noFollowRefusal;  // the same when links are not followed
  } cases[] = {
      {"plain.cfl", {}, {}},
      {"link.cfl", {}, std::errc::too_many_symbolic_link_levels},
      {"pipe.cfl", std::errc::invalid_argument, std::errc::invalid_argument},
      {"zero.kes", std::errc::invalid_argument, std::errc::too_many_symbolic_link_levels},
      {"folder.kes", std::errc::is_a_directory, std::errc::is_a_directory},
      {"missing.kes", std::errc::no_such_file_or_directory, std::errc::no_such_file_or_directory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / c.name;
    std::string whole;
    std::error_code wholeError, openError, checkError;
    int fd = -1, sizedFd = -1, noFollowFd = -1, noFollowError = 0;
    uint64_t size = 0;
    std::FILE* stream = nullptr;
    bool regular = false;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] {
          platform::ReadWholeFile(path, whole, wholeError, uint64_t{256} << 20);
          fd = platform::OpenRegularFile(path, openError);
          sizedFd = platform::OpenRegularFile(path.c_str(), size);
          stream = platform::OpenRegularFileStream(path.c_str());
          regular = platform::IsRegularFileToRead(path, checkError);
          noFollowFd = platform::OpenRegularFileNoFollow(path.c_str());
          noFollowError = noFollowFd < 0 ? errno : 0;
        },
        {path}));
    const bool accepted = c.refusal == std::errc{};
    EXPECT_EQ(!wholeError, accepted);
    EXPECT_EQ(fd >= 0, accepted);
    EXPECT_EQ(sizedFd >= 0, accepted);
    EXPECT_EQ(stream != nullptr, accepted);
    EXPECT_EQ(regular, accepted);
    if (accepted) {
      EXPECT_EQ(whole, "bytes");
      EXPECT_EQ(size, whole.size());
      // Each descriptor and the stream read the file whole.
      for (const int open : {fd, sizedFd, noFollowFd}) {
        if (open < 0) continue;  // a link, not followed
        char bytes[8] = {};
        EXPECT_EQ(::pread(open, bytes, sizeof bytes, 0), 5);
        EXPECT_STREQ(bytes, "bytes");
      }
      char streamed[8] = {};
      EXPECT_EQ(std::fread(streamed, 1, sizeof streamed, stream), 5u);
      EXPECT_STREQ(streamed, "bytes");
    } else {
      for (const std::error_code& ec : {wholeError, openError, checkError})
        EXPECT_EQ(ec, std::make_error_code(c.refusal)) << ec.message();
    }
    EXPECT_EQ(std::error_code(noFollowError, std::generic_category()), std::make_error_code(c.noFollowRefusal));
    if (fd >= 0) ::close(fd);
    if (sizedFd >= 0) ::close(sizedFd);
    if (noFollowFd >= 0) ::close(noFollowFd);
    if (stream) std::fclose(stream);
  }
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}

TEST(FileLock, ExclusiveBetweenProcessesAndFreedWhenHolderDies) {
  const fs::path lockFile = vmbtest::RuntimeDir() / "test.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::FileLock held;
    if (!held.Lock(lockFile, platform::FileLock::Mode::Exclusive)) _exit(1);
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    ::pause();  // killed while holding the lock
    _exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  platform::FileLock mine;
  EXPECT_FALSE(mine.Lock(lockFile, platform::FileLock::Mode::Exclusive, 50));
  EXPECT_FALSE(mine.Lock(lockFile, platform::FileLock::Mode::Shared, 0));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.Lock(lockFile, platform::FileLock::Mode::Exclusive, static_cast<int>(vmbtest::kBusyMachineLimitMs)));
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(TemporaryName, FitsEveryNameAndIsRecognised) {
  // Names up to 255 bytes, cut inside a several-byte character or not.
  for (const std::string& name : {std::string("a.jpg"), std::string(255, 'n'),
                                  std::string(62, 'n') + "\xE2\x82\xAC" + std::string(190, 'n'), std::string()}) {
    const std::string temp = platform::TemporaryPathBeside("/some/folder/" + name);
    const fs::path p(temp);
    EXPECT_EQ(p.parent_path(), "/some/folder");
    const std::string leaf = p.filename().string();
    EXPECT_LE(leaf.size(), platform::kTemporaryNameMax);
    EXPECT_EQ(leaf.front(), '.');
    EXPECT_EQ(leaf.rfind("." + name.substr(0, 5), 0), 0u) << leaf;
    EXPECT_TRUE(platform::IsOurTemporaryName(leaf)) << leaf;
    for (size_t i = 0; i < leaf.size(); ++i) {  // never a character cut in two
      if ((static_cast<unsigned char>(leaf[i]) & 0xC0) == 0x80) {
        ASSERT_GT(i, 0u);
        EXPECT_NE(static_cast<unsigned char>(leaf[i - 1]) & 0xC0, 0x00) << leaf;
      }
    }
  }
  EXPECT_NE(platform::TemporaryPathBeside("x.jpg"), platform::TemporaryPathBeside("x.jpg"));
}

TEST(TemporaryName, WritingAFolderCleansOnlyOurStaleLeftovers) {
  const fs::path dir = vmbtest::MakeScratchDir("leftovers");
  const auto make = [&](const std::string& name, mode_t mode = 0600) {
    vmbtest::WriteFile(dir / name, "x");
    ::chmod((dir / name).c_str(), mode);
  };
  const std::vector<std::string> ours = {
      ".IMG_0001.jpg.k3j9x0ab.vmbtmp",  // this version's writers
      ".IMG_0002.jpg.Ab3dE9.vmbcopy",   // an earlier copy, unfinished (still 0600)
      ".vmb-copy-aB3xY9",               // earlier copies to a new name
      ".vm.cah.0a1b2c3d.tmp",           // the earlier atomic writer, still private
      ".IMG_0003.jpg.vmb_zip-1f2e-0",   // archive extraction
  };
  for (const std::string& name : ours) make(name);
  const std::vector<std::string> theirs = {
      "IMG_0004.jpg",
      ".IMG_0005.jpg.abcdefgh.tmp",  // the atomic writer's pattern, but made public: not ours to judge
      "notes.k3j9x0ab.vmbtmp",       // not hidden
      ".a.k3j9x0a.vmbtmp",           // seven random characters
      ".a.K3J9X0AB.vmbtmp",          // capitals
      ".a.Ab3dE9.vmbcopy.jpg",
      ".vmb-copy-aB3xY9z",
      "..Ab3dE9.vmbmove",
      ".x.vmb_zip-12-zz",
  };
  make(theirs[0]);
  make(theirs[1], 0644);
  for (size_t i = 2; i < theirs.size(); ++i) make(theirs[i]);
  for (size_t i = 2; i < theirs.size(); ++i) EXPECT_FALSE(platform::IsOurTemporaryName(theirs[i])) << theirs[i];
  // A folder and a link under our names are left alone, and so is a file
  // that a writer still holds.
  fs::create_directory(dir / ".d.k3j9x0ab.vmbtmp");
  fs::create_symlink(dir / "IMG_0004.jpg", dir / ".l.k3j9x0ab.vmbtmp");
  std::string held;
  const int heldFd = platform::CreateTemporaryBeside((dir / "IMG_0006.jpg").string(), held);
  ASSERT_GE(heldFd, 0);
  // A photo an earlier version parked while moving it goes back under its
  // own name; where that name is taken again it stays as it is.
  make(".IMG_0007.jpg.Xy12Zw.vmbmove");
  make(".IMG_0004.jpg.Qr34St.vmbmove");
  // A finished copy of that version likewise; where its name is taken, it
  // is a spare and goes.
  make(".IMG_0008.jpg.Xy12Zw.vmbcopy", 0644);
  make(".IMG_0004.jpg.Xy12Zw.vmbcopy", 0644);

  // Fresh leftovers may belong to a writer at work: none goes.
  const std::set<std::string> before = [&] {
    std::set<std::string> s;
    for (auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
  }();
  platform::CleanStaleTemporaries(dir.string(), true);
  std::set<std::string> after;
  for (auto& e : fs::directory_iterator(dir)) after.insert(e.path().filename().string());
  EXPECT_EQ(after, before);

  // Stale ones go when the folder is next written.
  platform::AtomicFileWriter writer;
  writer.SetStaleAge(std::chrono::seconds(0));
  std::error_code ec;
  ASSERT_TRUE(writer.Open(dir / "vm.inf", ec)) << ec.message();
  EXPECT_TRUE(writer.Write(std::string_view("cache")));
  EXPECT_TRUE(writer.Commit(ec)) << ec.message();
  after.clear();
  for (auto& e : fs::directory_iterator(dir)) after.insert(e.path().filename().string());
  std::set<std::string> expected(theirs.begin(), theirs.end());
  expected.insert({".d.k3j9x0ab.vmbtmp", ".l.k3j9x0ab.vmbtmp", fs::path(held).filename().string(), "IMG_0007.jpg", "IMG_0008.jpg",
                   ".IMG_0004.jpg.Qr34St.vmbmove", "vm.inf"});
  EXPECT_EQ(after, expected);
  ::close(heldFd);
}

TEST(FolderLock, OneLockPerFolderAndKindWhateverTheSpelling) {
  const fs::path dir = vmbtest::MakeScratchDir("pictures");
  const fs::path other = vmbtest::MakeScratchDir("others");
  fs::create_directory_symlink(dir, dir.parent_path() / "link");
  std::error_code ec;
  platform::FileLock held;
  ASSERT_TRUE(platform::LockFolderSideFiles(held, dir, "desc", ec)) << ec.message();
  // Each FileLock is an open file of its own, so they compete even here.
  platform::FileLock again;
  EXPECT_FALSE(platform::LockFolderSideFiles(again, dir.parent_path() / "link" / "", "desc", ec, 30));
  EXPECT_EQ(ec, std::make_error_code(std::errc::timed_out));
  EXPECT_TRUE(platform::LockFolderSideFiles(again, dir, "thumbs", ec, 0));
  platform::FileLock third;
  EXPECT_TRUE(platform::LockFolderSideFiles(third, other, "desc", ec, 0));
  EXPECT_FALSE(platform::LockFolderSideFiles(third, dir / "missing", "desc", ec, 0));
  EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));
  held.Unlock();
  platform::FileLock fourth;
  EXPECT_TRUE(platform::LockFolderSideFiles(fourth, dir, "desc", ec, 0));
}

TEST(FileLock, TransientLockFileIsRemovedWithTheLockAndTakenAgainAfter) {
  const fs::path lockFile = vmbtest::RuntimeDir() / "transient.lock";
  platform::FileLock first, second;
  ASSERT_TRUE(first.LockTransient(lockFile, 0));
  EXPECT_TRUE(fs::exists(lockFile));
  EXPECT_FALSE(second.LockTransient(lockFile, 0));
  EXPECT_FALSE(second.Lock(lockFile, platform::FileLock::Mode::Exclusive, 0));
  first.Unlock();
  EXPECT_FALSE(fs::exists(lockFile));
  // Taken on a new file of that name, also by one that had opened the old.
  ASSERT_TRUE(second.LockTransient(lockFile, 0));
  EXPECT_FALSE(first.LockTransient(lockFile, 0));
  platform::FileLock moved = std::move(second);
  EXPECT_FALSE(first.LockTransient(lockFile, 0));
  moved.Unlock();
  EXPECT_FALSE(fs::exists(lockFile));
  EXPECT_TRUE(first.LockTransient(lockFile, 0));
}
