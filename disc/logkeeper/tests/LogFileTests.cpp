// The log object: numbering, time stamps, its CR CR LF line ends, opening
// and its failures, serialised writes, and the module's registration.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "logkeeper/KLXLogCObj.h"
#include "platform/Modules.h"
#include "platform/Registry.h"
#include "testing/TestEnvironment.h"

namespace logkeeper {
namespace {

// Each test gets a new object, without a server lock, and a log path; the log file interface it
// uses is valid only until TearDown.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object = new KLXLogCObj;
    // A new object counts zero references; this one makes the Release in TearDown the last, which
    // deletes it.
    object->AddRef();
    path = (vmbtest::MakeScratchDir("log") / "disc.log").string();
  }
  void TearDown() override { EXPECT_EQ(object->Release(), 0u); }
  // Uses EXPECT_EQ because gtest's ASSERT macros need a function returning void; after a failed
  // open the caller gets null.
  IKLXLogFile* Open(BOOL append, BOOL numbering, BOOL stamping, BOOL header = FALSE) {
    IKLXLogFile* log = nullptr;
    EXPECT_EQ(object->OpenLog(&log, path.c_str(), append, numbering, stamping, header), S_OK);
    return log;
  }
  std::string Text() { return vmbtest::ReadFile(path); }
  KLXLogCObj* object = nullptr;
  std::string path;
};

TEST_F(LogFileTest, NumberedLinesRestartAfterAnUnnumberedOne) {
  IKLXLogFile* log = Open(FALSE, TRUE, FALSE);
  ASSERT_NE(log, nullptr);
  for (const char* t : {"one", "two", "three"}) ASSERT_EQ(log->WriteLine(0, t, TRUE, FALSE), S_OK);
  // The unnumbered line sets the counter back to 1 and, having no prefix, gets just its one indent
  // tab.
  ASSERT_EQ(log->WriteLine(1, "plain", FALSE, FALSE), S_OK);
  // Indent 2 plus the tab after the number makes three tabs. The percent sign must come out as it
  // is, since the text is no format.
  ASSERT_EQ(log->WriteLine(2, "again 100%", TRUE, FALSE), S_OK);
  log->Close();
  EXPECT_EQ(Text(),
            "0001:\tone\r\r\n0002:\ttwo\r\r\n0003:\tthree\r\r\n\tplain\r\r\n0001:\t\t\tagain 100%\r\r\n");
}

TEST_F(LogFileTest, WriteOfALineBreakIsNeverNumbered) {
  IKLXLogFile* log = Open(FALSE, TRUE, FALSE);
  ASSERT_EQ(log->WriteLine(0, "a", TRUE, FALSE), S_OK);
  ASSERT_EQ(log->Write(0, "tail\n", TRUE, FALSE), S_OK);  // no number, counter kept
  ASSERT_EQ(log->Write(0, "b", FALSE, FALSE), S_OK);      // unnumbered Write keeps the counter too
  // Write adds no line end, so "0002:" follows directly on "b".
  ASSERT_EQ(log->Write(0, "c", TRUE, FALSE), S_OK);
  // The text's LF becomes CR LF, and the added line end CR CR LF.
  ASSERT_EQ(log->WriteRaw("raw\n", TRUE), S_OK);
  log->Close();
  EXPECT_EQ(Text(), "0001:\ta\r\r\ntail\r\nb0002:\tcraw\r\n\r\r\n");
}

TEST_F(LogFileTest, StampedLinesCarryTheLocalTime) {
  IKLXLogFile* log = Open(FALSE, TRUE, TRUE);
  // Numbering is on but not asked for here, so the stamp opens the line and a single tab follows
  // it.
  ASSERT_EQ(log->WriteLine(0, "stamped", FALSE, TRUE), S_OK);
  ASSERT_EQ(log->WriteLine(1, "both", TRUE, TRUE), S_OK);
  log->Close();
  // The hundredths may begin with a blank, hence [ \d] for their first digit.
  const std::string stamp = R"(\[\d{4}/\d\d/\d\d\]\[\d\d:\d\d:\d\d\.[ \d]\d\])";
  EXPECT_TRUE(std::regex_match(Text(), std::regex(stamp + "\tstamped\r\r\n0001:\t" + stamp + "\t\tboth\r\r\n")))
      << Text();
}

TEST_F(LogFileTest, AppendKeepsTheOldContentAndAFreshOpenEmptiesIt) {
  IKLXLogFile* log = Open(FALSE, FALSE, FALSE);
  log->WriteLine(0, "first", FALSE, FALSE);
  // Reopens without a Close: Open closes the earlier file itself, so "first" is already stored
  // when appending begins.
  log = Open(TRUE, FALSE, FALSE);
  log->WriteLine(0, "second", FALSE, FALSE);
  log->Close();
  EXPECT_EQ(Text(), "first\r\r\nsecond\r\r\n");
  log = Open(FALSE, FALSE, FALSE);
  log->Close();
  EXPECT_EQ(Text(), "");
}

TEST_F(LogFileTest, FailuresAreReported) {
  // A non-null dummy that is never followed: the failed open leaves it alone, and the helper
  // replaces it before the first write.
  IKLXLogFile* log = reinterpret_cast<IKLXLogFile*>(1);
  // The folder "no" is never made, and fopen creates no folders, so opening must fail.
  const std::string missing = (vmbtest::MakeScratchDir("gone") / "no" / "such.log").string();
  EXPECT_EQ(object->OpenLog(&log, missing.c_str(), FALSE, FALSE, FALSE, FALSE), E_FAIL);
  EXPECT_EQ(object->OpenLog2(nullptr, nullptr, FALSE, FALSE, FALSE, FALSE), E_FAIL);
  log = Open(FALSE, FALSE, FALSE);
  EXPECT_EQ(log->WriteLine(0, nullptr, FALSE, FALSE), E_FAIL);
  EXPECT_EQ(log->Write(0, nullptr, FALSE, FALSE), E_FAIL);
  EXPECT_EQ(log->WriteRaw(nullptr, TRUE), E_FAIL);
  log->Close();
  EXPECT_EQ(log->WriteLine(0, "late", FALSE, FALSE), E_FAIL);
  EXPECT_EQ(log->Printf(0, 0, 0, "%d", 1), E_FAIL);
  // The file and text are checked before a head is written, so refused calls leave nothing behind.
  EXPECT_EQ(Text(), "");

  // A failed reopen leaves no file open behind it.
  log = Open(FALSE, FALSE, FALSE);
  // The failed call does not touch `log`, which still points at the object's embedded interface,
  // so the next write is a valid call that finds no file.
  EXPECT_EQ(object->OpenLog(&log, missing.c_str(), FALSE, FALSE, FALSE, FALSE), E_FAIL);
  EXPECT_EQ(log->WriteLine(0, "x", FALSE, FALSE), E_FAIL);
}

TEST_F(LogFileTest, VersionHeaderAndPrintf) {
  IKLXLogFile* log = Open(FALSE, FALSE, FALSE, TRUE);
  // Printf adds neither head nor line end: the LF in the format is what becomes the CR LF after
  // "value=7".
  ASSERT_EQ(log->Printf(1, 2, 3, "%s=%d\n", "value", 7), S_OK);
  // A longer text is cut at 1023 characters.
  ASSERT_EQ(log->Printf(0, 0, 0, "%s", std::string(2000, 'z').c_str()), S_OK);
  log->Close();
  const std::string text = Text();
  // The header's own LF gives CR LF and the added line end CR CR LF. The 2000 z's shrink to 1023,
  // the buffer's 1024 less the terminating zero.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\S+ \S+ \(Build .*\)\r\n\r\r\nvalue=7\r\nz{1023})")))
      << text;
}

TEST_F(LogFileTest, LastReleaseOfTheLogInterfaceClosesTheFile) {
  IKLXLogFile* log = Open(FALSE, FALSE, FALSE);
  void* p = nullptr;
  // QueryInterface takes the first counted reference, so the Release below brings the count from 1
  // to 0 and closes the file. The pointer stays usable because the object itself lives on.
  ASSERT_EQ(log->QueryInterface(IID_IKLXLogFile2, &p), S_OK);
  EXPECT_EQ(p, static_cast<void*>(log));
  EXPECT_EQ(log->Release(), 0u);
  EXPECT_EQ(log->WriteLine(0, "closed", FALSE, FALSE), E_FAIL);
}

// Several threads writing through one log: every line comes out whole.
TEST_F(LogFileTest, WritesFromSeveralThreadsStayWhole) {
  IKLXLogFile* log = Open(FALSE, TRUE, FALSE);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([log, t] {
      const std::string line = "thread " + std::to_string(t) + " " + std::string(40, static_cast<char>('a' + t));
      // Four threads with 200 lines each make 800; indent 1 and the number give the two tabs the
      // pattern expects.
      for (int i = 0; i < 200; ++i) log->WriteLine(1, line.c_str(), TRUE, FALSE);
    });
  }
  for (std::thread& t : threads) t.join();
  log->Close();
  const std::string text = Text();
  const std::regex line(R"((\d{4}):\t\tthread (\d) (a{40}|b{40}|c{40}|d{40})\r\r\n)");
  size_t lines = 0;
  int expectedNumber = 1;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
    // Numbers must run from 1 to 800 in file order, which holds only if counting and writing
    // happen under one lock.
    EXPECT_EQ(std::stoi((*it)[1]), expectedNumber++);
    ++lines;
  }
  EXPECT_EQ(lines, 800u);
  // The search skips text that does not match, so the size proves there is nothing between the
  // lines: 19 characters of frame plus 40 letters, 59 for each of 800 lines, 47200 in all.
  EXPECT_EQ(text.size(), 800u * std::string("0001:\t\tthread 0 \r\r\n").size() + 800u * 40u);
}

TEST(LogkeeperServer, RegistersAndCreatesByProgId) {
  CoInitialize(nullptr);
  HMODULE m = LoadLibrary("Logkeeper");
  ASSERT_NE(m, nullptr) << platform::LastModuleErrorText();
  auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(m, "DllRegisterServer"));
  auto unreg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(m, "DllUnregisterServer"));
  // The ProgID can be looked up only once the server has registered itself.
  ASSERT_EQ(reg(), S_OK);

  IKLXLogOpen* open = nullptr;
  ASSERT_EQ(platform::CoCreateInstanceByProgID(kLogVersionIndependentProgId, nullptr, IID_IKLXLogOpen2,
                                               reinterpret_cast<void**>(&open)),
            S_OK);
  const std::string path = (vmbtest::MakeScratchDir("log") / "server.log").string();
  IKLXLogFile* log = nullptr;
  ASSERT_EQ(open->OpenLog2(&log, path.c_str(), FALSE, FALSE, FALSE, FALSE), S_OK);
  log->WriteLine(0, "through the server", FALSE, FALSE);
  void* dual = nullptr;
  ASSERT_EQ(open->QueryInterface(IID_IKLXLogCObj, &dual), S_OK);
  // Starts at 9 so that the 0 expected below must come from the call.
  UINT infos = 9;
  EXPECT_EQ(static_cast<platform::IDispatchSlots*>(dual)->GetTypeInfoCount(&infos), S_OK);
  EXPECT_EQ(infos, 0u);
  // `open` and `dual` share the object's one count, so releasing the second leaves 1.
  EXPECT_EQ(static_cast<platform::IDispatchSlots*>(dual)->Release(), 1u);
  EXPECT_EQ(open->Release(), 0u);  // destroying the object closes its file
  EXPECT_EQ(vmbtest::ReadFile(path), "through the server\r\r\n");

  ASSERT_EQ(unreg(), S_OK);
  CLSID gone{};
  // The lookup uses the versioned ProgID, while creation used the version-independent one.
  EXPECT_EQ(CLSIDFromProgID(kLogProgId, &gone), CO_E_CLASSSTRING);
  // The module goes only after the object is destroyed and `unreg`, whose code lies in it, has
  // run.
  FreeLibrary(m);
  CoFreeUnusedLibraries();
  CoUninitialize();
}

}  // namespace
}  // namespace logkeeper
