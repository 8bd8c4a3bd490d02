/*
 * Drives the mail calls with a small shell script named xdg-email standing in for the desktop's
 * mail program. A test puts the script first on $PATH, hands kfnSendMail a zero-separated list of
 * paths, and reads back the arguments the script recorded. PATH and MAILGATE_TEST_OUT belong to
 * the whole process and are not put back afterwards, so every test sets the PATH it needs before
 * its first call. Failures are checked through the shared error record, which is cleared before a
 * code is expected in it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Mailgate/Mailgate.h"
#include "k32Comm/ErrorRecord.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A stand-in mail client on the $PATH that writes its arguments, one a line,
// into the file named by $MAILGATE_TEST_OUT.
class StandInMailClient {
 public:
  StandInMailClient() {
    bin_ = vmbtest::MakeScratchDir("bin");
    out_ = vmbtest::TempDir() / "mail-args.txt";
    // The script writes to a ".part" file and renames it at the end, because Arguments() waits
    // only for the final name to exist and must not read half a list.
    vmbtest::WriteFile(bin_ / "xdg-email",
                       "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MAILGATE_TEST_OUT.part\"\n"
                       "mv \"$MAILGATE_TEST_OUT.part\" \"$MAILGATE_TEST_OUT\"\n");
    chmod((bin_ / "xdg-email").c_str(), 0755);
    // The scratch folder comes first so that it wins over an installed xdg-email; the system
    // folders stay because the script itself needs mv.
    setenv("PATH", (bin_.string() + ":/usr/bin:/bin").c_str(), 1);
    setenv("MAILGATE_TEST_OUT", out_.c_str(), 1);
  }

  // The arguments the client was started with (waits for it).
  std::vector<std::string> Arguments() const {
    EXPECT_TRUE(vmbtest::WaitUntil([&] { return fs::exists(out_); }, "the client's arguments"));
    std::vector<std::string> lines;
    std::string text = vmbtest::ReadFile(out_);
    size_t start = 0;
    // Only text ended by a newline counts as an argument: "a\nb\n" gives {"a", "b"}. An argument
    // holding a newline would come back as two.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    return lines;
  }

 private:
  fs::path bin_;
  fs::path out_;
};

// Two files give "/a\0/b\0\0": a zero after each path and one more to end the list. The zeros are
// appended as characters, since appending them as C strings would add nothing.
std::string FileList(const std::vector<fs::path>& files) {
  std::string list;
  for (const auto& f : files) {
    list += f.string();
    list += '\0';
  }
  list += '\0';
  return list;
}

int PendingError() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }

}  // namespace

TEST(Mailgate, ClientOnThePathMeansMailCanBeSent) {
  setenv("PATH", vmbtest::MakeScratchDir("empty").c_str(), 1);
  EXPECT_FALSE(kfnIsThereMAPI());
  StandInMailClient client;
  EXPECT_TRUE(kfnIsThereMAPI());
  EXPECT_TRUE(kfnCreateMAPIObj());
  EXPECT_TRUE(kfnDeleteMAPIObj());
}

TEST(Mailgate, AttachmentsOutliveTheCallersFiles) {
  StandInMailClient client;
  ASSERT_TRUE(kfnCreateMAPIObj());
  const fs::path dir = vmbtest::MakeScratchDir("photos");
  const fs::path other = vmbtest::MakeScratchDir("more");
  // The second name starts with a dash and holds a space, so it must arrive as one absolute path
  // and not as an option; the first and third share a name in different folders.
  const std::vector<fs::path> files = {dir / "beach.jpg", dir / "-odd name.mpg", other / "beach.jpg"};
  vmbtest::WriteFile(files[0], "first");
  vmbtest::WriteFile(files[1], "second");
  vmbtest::WriteFile(files[2], "third");

  const std::string list = FileList(files);
  ASSERT_TRUE(kfnSendMail(nullptr, list.c_str()));
  // The caller deletes its converted copies as soon as the call returns.
  for (const auto& f : files) fs::remove(f);

  const std::vector<std::string> args = client.Arguments();
  // Three files make three "--attach" and path pairs; the null first argument of the send adds
  // nothing.
  ASSERT_EQ(args.size(), 6u);
  const char* contents[] = {"first", "second", "third"};
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(args[2 * i], "--attach");
    const fs::path attached = args[2 * i + 1];
    EXPECT_TRUE(attached.is_absolute()) << attached;
    EXPECT_EQ(attached.filename(), files[i].filename()) << "attachments keep their names";
    EXPECT_EQ(vmbtest::ReadFile(attached), contents[i]);
  }
  // Index 1 is the path for files[0] and index 5 the one for files[2], both named beach.jpg.
  EXPECT_NE(args[1], args[5]) << "two files of one name stay apart";
  kfnDeleteMAPIObj();
}

TEST(Mailgate, OnePathInAZeroedBuffer) {
  StandInMailClient client;
  const fs::path file = vmbtest::MakeScratchDir() / "album.zip";
  vmbtest::WriteFile(file, "zip");
  char buffer[260] = {};
  // string::copy writes no terminator, so the zeroed rest of the buffer supplies both the end of
  // the path and the end of the list.
  file.string().copy(buffer, sizeof buffer - 1);
  ASSERT_TRUE(kfnSendMail(nullptr, buffer));
  const auto args = client.Arguments();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(vmbtest::ReadFile(args[1]), "zip");
}

TEST(Mailgate, RefusalsStartNoClient) {
  StandInMailClient client;
  const fs::path file = vmbtest::MakeScratchDir() / "a.jpg";
  vmbtest::WriteFile(file, "a");
  // An empty list is a wrong argument, one missing file refuses the whole list even beside a good
  // one, and a folder does not count as a file.
  struct Case {
    std::string list;
    int error;
  } cases[] = {
      {std::string(2, '\0'), MAILGATE_ERR_ARGUMENT},
      {FileList({file, file.parent_path() / "gone.jpg"}), MAILGATE_ERR_NOT_FOUND},
      {FileList({file.parent_path()}), MAILGATE_ERR_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // Cleared each time so that the code of the case before cannot satisfy this one.
    c32ResetDLLErrInfo();
    EXPECT_FALSE(kfnSendMail(nullptr, c.list.c_str()));
    EXPECT_EQ(PendingError(), c.error);
  }
  EXPECT_FALSE(kfnSendMail(nullptr, nullptr));

  setenv("PATH", vmbtest::MakeScratchDir("empty").c_str(), 1);
  c32ResetDLLErrInfo();
  EXPECT_FALSE(kfnSendMail(nullptr, FileList({file}).c_str()));
  EXPECT_EQ(PendingError(), MAILGATE_ERR_NO_CLIENT);
  // A client started by mistake would write its file a little later, so it gets a moment before
  // the file's absence is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(vmbtest::TempDir() / "mail-args.txt"));
  c32ResetDLLErrInfo();
}

// The desktop's handler that finds no mail program ends at once with its
// code 3: the send fails with the reason, and its copies go.
TEST(Mailgate, AHandlerThatRefusesIsAFailureWithItsReason) {
  const fs::path bin = vmbtest::MakeScratchDir("refusing");
  vmbtest::WriteFile(bin / "xdg-email", "#!/bin/sh\necho 'xdg-email: no method available' >&2\nexit 3\n");
  chmod((bin / "xdg-email").c_str(), 0755);
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  const fs::path file = vmbtest::MakeScratchDir() / "a.jpg";
  vmbtest::WriteFile(file, "a");
  c32ResetDLLErrInfo();
  EXPECT_FALSE(kfnSendMail(nullptr, FileList({file}).c_str()));
  char text[512] = {};
  EXPECT_EQ(c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr), MAILGATE_ERR_REFUSED);
  EXPECT_NE(std::string(text).find("No mail program"), std::string::npos) << text;
  c32ResetDLLErrInfo();
}
