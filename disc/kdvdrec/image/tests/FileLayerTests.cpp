// The file layer and the recorder log: the errno map, the case-blind
// lookup of disc folders, 64-bit sizes, and a log that is only written
// when its file exists.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "kdvdrec/image/KFile.h"
#include "kdvdrec/image/RecLog.h"
#include "testing/TestEnvironment.h"

using namespace kdvdrec;
namespace fs = std::filesystem;

namespace {
// A file that cannot be opened yields an empty string, so a missing log appears as a failed
// comparison and not as an exception.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

// Running out of descriptors (EMFILE) shares the not-found code with a missing path, while EACCES
// and EIO both land on the general system code. Callers therefore cannot tell these cases apart
// from the result alone.
TEST(FileLayer, ErrnoMap) {
  const struct {
    int error;
    HRESULT expected;
  } cases[] = {
      {0, S_OK},
      {ENOENT, KDVD_E_FILENOTFOUND},
      {ENOTDIR, KDVD_E_FILENOTFOUND},
      {EMFILE, KDVD_E_FILENOTFOUND},
      {ENOMEM, E_OUTOFMEMORY},
      {ENOSPC, KDVD_E_DISKFULL},
      {EDQUOT, KDVD_E_DISKFULL},
      {EACCES, KDVD_E_SYSTEM},
      {EIO, KDVD_E_SYSTEM},
  };
  // The errno value is streamed so that a failing row can be identified.
  for (const auto& c : cases) EXPECT_EQ(MapErrno(c.error), c.expected) << c.error;
}

TEST(FileLayer, OpenReadWriteAndTheirErrors) {
  const fs::path dir = vmbtest::MakeScratchDir("kfile");
  CKFile file;
  EXPECT_EQ(file.OpenA((dir / "missing").string()), KDVD_E_FILENOTFOUND);
  EXPECT_FALSE(file.IsOpen());
  // The parent folder is missing here, so the create reports not found and not the create code.
  EXPECT_EQ(file.CreateA((dir / "no" / "such" / "folder").string()), KDVD_E_FILENOTFOUND);
  // A create refused for another reason gets the create code.
  EXPECT_EQ(file.CreateA(dir.string()), KDVD_E_CREATE);

  ASSERT_EQ(file.CreateA((dir / "a.bin").string()), S_OK);
  EXPECT_EQ(file.Write("hello", 5), S_OK);
  file.Close();
  ASSERT_EQ(file.OpenA((dir / "a.bin").string()), S_OK);
  char buffer[16] = {};
  // The read asks for 16 bytes and gets the 5 that exist. A short read at the end of the file is
  // not an error, so LastResult stays S_OK, and the zeroed buffer keeps the text terminated.
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(file.LastResult(), S_OK);
  EXPECT_EQ(std::string(buffer), "hello");
  // Writing to a file opened for reading fails with the write code.
  EXPECT_EQ(file.Write("x", 1), KDVD_E_WRITE);
  file.Close();
  EXPECT_TRUE(DeleteA((dir / "a.bin").string()));
  EXPECT_FALSE(DeleteA((dir / "a.bin").string()));

  // A full disk.
  if (access("/dev/full", W_OK) == 0) {
    // /dev/full can be opened for writing, but writes to it fail with ENOSPC. The second argument
    // asks for write access, which the plain OpenA above does not give.
    ASSERT_EQ(file.OpenA("/dev/full", true), S_OK);
    EXPECT_EQ(file.Write("x", 1), KDVD_E_DISKFULL);
  }
}

TEST(FileLayer, SizesAboveFourGigabytes) {
  const fs::path dir = vmbtest::MakeScratchDir("kfile64");
  const fs::path big = dir / "big.bin";
  { std::ofstream(big).put('x'); }
  // Growing the file leaves a hole, so the test needs almost no disk space. A size cut to 32 bits
  // would read 705,032,704 (5,000,000,000 - 4,294,967,296).
  fs::resize_file(big, 5'000'000'000ull);
  CKFile file;
  ASSERT_EQ(file.OpenA(big.string()), S_OK);
  std::uint64_t end = 0;
  EXPECT_EQ(file.SeekEnd(&end), S_OK);
  EXPECT_EQ(end, 5'000'000'000ull);
  EXPECT_EQ(file.Seek64(4'999'999'999ull), S_OK);
  // Starting from 'y' proves that the zero checked below was stored by the read of the file's last
  // byte.
  char c = 'y';
  EXPECT_EQ(file.Read(&c, 1), 1u);
  EXPECT_EQ(c, 0);

  std::uint64_t size = 0;
  KFileTime time;
  // This starts as the wrong answer, so the check below fails if the call leaves it untouched.
  bool folder = true;
  ASSERT_EQ(GetFileInfoA(big.string(), &size, &time, &folder), S_OK);
  EXPECT_EQ(size, 5'000'000'000ull);
  EXPECT_FALSE(folder);
  EXPECT_EQ(time.valid, 1);
  EXPECT_GE(time.year, 2020);
  // The same path given twice counts twice, which takes the sum to 10,000,000,000.
  const std::string paths[] = {big.string(), big.string()};
  std::uint64_t total = 0;
  EXPECT_EQ(SumFileSizes(paths, 2, &total), S_OK);
  EXPECT_EQ(total, 10'000'000'000ull);
  // One missing path fails the whole sum, even when the other file is present.
  const std::string withMissing[] = {big.string(), (dir / "none").string()};
  EXPECT_EQ(SumFileSizes(withMissing, 2, &total), KDVD_E_FILENOTFOUND);
}

TEST(FileLayer, DiscFoldersAreFoundWhateverTheirCase) {
  const fs::path dir = vmbtest::MakeScratchDir("kfilecase");
  fs::create_directories(dir / "video_ts");
  { std::ofstream(dir / "video_ts" / "video_ts.ifo") << "ifo"; }
  CKFile file;
  EXPECT_EQ(file.OpenA((dir / "VIDEO_TS" / "VIDEO_TS.IFO").string()), S_OK);
  // The object still holds the file from the line above, so this also covers opening again without
  // a Close.
  EXPECT_EQ(file.OpenW(u"" + std::u16string((dir / "Video_TS" / "VIDEO_TS.ifo").u16string())), S_OK);
  bool folder = false;
  EXPECT_EQ(GetFileInfoA((dir / "VIDEO_TS").string(), nullptr, nullptr, &folder), S_OK);
  EXPECT_TRUE(folder);
  // Only a missing path is looked up again; an exact name wins.
  fs::create_directories(dir / "VIDEO_TS");
  EXPECT_EQ(ResolvePathNoCase((dir / "VIDEO_TS").string()), (dir / "VIDEO_TS").string());
  // A path that matches nothing in any case comes back unchanged.
  EXPECT_EQ(ResolvePathNoCase((dir / "nothing" / "here").string()), (dir / "nothing" / "here").string());

  CKFindFiles find;
  std::set<std::string> names;
  bool isFolder = false;
  for (const char* n = find.FindFirstA(dir.string(), &isFolder); n; n = find.FindNextA(&isFolder)) {
    names.insert(std::string(n) + (isFolder ? "/" : ""));
  }
  EXPECT_EQ(find.LastResult(), S_OK);
  // A set makes the comparison independent of directory order. Both spellings must appear, so the
  // scratch folder has to be on a case-sensitive file system.
  EXPECT_EQ(names, (std::set<std::string>{"./", "../", "video_ts/", "VIDEO_TS/"}));
  EXPECT_EQ(find.FindFirstA((dir / "none").string(), &isFolder), nullptr);
  // A null name ends a listing and also reports a failure; LastResult tells the two apart.
  EXPECT_EQ(find.LastResult(), KDVD_E_FILENOTFOUND);
}

TEST(RecLog, WritesOnlyToAnExistingFile) {
  const fs::path dir = vmbtest::MakeScratchDir("reclog");
  const fs::path module = dir / "libkdvdrec.so";
  CRecLog log;
  // The log goes into the module's folder, so the module's own file name is dropped. The last
  // argument is the version printed after "DLL ", empty here.
  log.Init(module.string(), "RecLog.txt", "");
  EXPECT_EQ(log.Path(), (dir / "RecLog.txt").string());
  log.Open("OpenDisc");
  EXPECT_FALSE(log.IsOpen());
  log.Print("*Err: nothing\n");
  EXPECT_FALSE(fs::exists(dir / "RecLog.txt"));

  { std::ofstream(dir / "RecLog.txt") << "earlier\n"; }
  log.Open("OpenDisc");
  ASSERT_TRUE(log.IsOpen());
  log.Print("*Err: code %d\n", 7);
  log.PrintTimed("UpdateMenus: start");
  // A second open starts a fresh block.
  log.Open("OpenDisc");
  log.Close();
  const std::string text = ReadAll(dir / "RecLog.txt");
  // The header opens with an empty line and a rule, and Close ends a block with another rule. The
  // second Open must therefore close the first block before it writes its own header.
  const std::regex block(
      "\n----\nOpenDisc Log, \\d\\d-\\d\\d-\\d{4} \\d+:\\d\\d:\\d\\d\nOS: \\S+ \\S*, DLL \n");
  const std::string head = "earlier\n";
  ASSERT_EQ(text.compare(0, head.size(), head), 0);
  std::smatch m;
  std::string rest = text.substr(head.size());
  // match_continuous ties the match to the start of the remaining text. Without it, stray output
  // between header, lines and second header would be skipped unnoticed.
  ASSERT_TRUE(std::regex_search(rest, m, block, std::regex_constants::match_continuous)) << text;
  rest = m.suffix();
  const std::regex lines("\\*Err: code 7\nUpdateMenus: start\t\\d+:\\d\\d:\\d\\d\n----\n");
  ASSERT_TRUE(std::regex_search(rest, m, lines, std::regex_constants::match_continuous)) << text;
  rest = m.suffix();
  ASSERT_TRUE(std::regex_search(rest, m, block, std::regex_constants::match_continuous)) << text;
  EXPECT_EQ(m.suffix().str(), "----\n");
}

TEST(RecLog, LinesOfTwoThreadsStayWhole) {
  const fs::path dir = vmbtest::MakeScratchDir("reclogthreads");
  { std::ofstream(dir / "RecLog.txt"); }
  CRecLog log;
  log.Init((dir / "module").string(), "RecLog.txt", "1.2.3.4");
  log.Open("OpenDisc");
  // With 200 equal letters to a line, a line broken up by the other thread shows as a wrong length
  // or as mixed letters.
  auto writer = [&](char c) {
    const std::string line(200, c);
    for (int i = 0; i < 300; ++i) log.Print("%s\n", line.c_str());
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  log.Close();
  std::istringstream in(ReadAll(dir / "RecLog.txt"));
  std::string line;
  int whole = 0;
  while (std::getline(in, line)) {
    if (line.size() == 200) {
      EXPECT_TRUE(line == std::string(200, 'a') || line == std::string(200, 'b'));
      ++whole;
    } else {
      // Lines of another length must belong to the header or the rules around the block; a
      // fragment of a thread's line fails here.
      EXPECT_TRUE(line.empty() || line == "----" || line.find("Log,") != std::string::npos ||
                  line.find(", DLL 1.2.3.4") != std::string::npos)
          << line;
    }
  }
  // Two threads write 300 lines each, so a lost line shows up in the count.
  EXPECT_EQ(whole, 600);
}
