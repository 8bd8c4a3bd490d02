/*
 * Checks the command line on its way from the process arguments to an action. The first two tests
 * run tables of cases through CVmbCommandLineInfo and through CQueuedCommandLine::Classify. The
 * last two cover the hand-over between instances: arguments joined into one text, and that text
 * packed into a block of bytes and read back within its stated length.
 */
#include <gtest/gtest.h>

#include "vmbapp/CommandLineHandOver.h"
#include "vmbapp/QueuedCommandLine.h"
#include "vmbapp/VmbCommandLineInfo.h"

using vmbapp::CQueuedCommandLine;

// The params column holds what no known switch consumed, joined by single spaces and without the
// leading switch character, so /n arrives as n and /tmp as tmp.
TEST(VmbCommandLineInfo, ArgumentsOfTheProcess) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    bool fromMonitor, zedmo, twain;
    std::string source, params;
  } cases[] = {
      {{}, "", false, false, false, "", ""},
      {{"/home/u/Pictures/a b.jpg"}, "/home/u/Pictures/a b.jpg", false, false, false, "", "/home/u/Pictures/a b.jpg"},
      {{"-fromMONITOR", "/media/card/DCIM"}, "/media/card/DCIM", true, false, false, "", "/media/card/DCIM"},
      {{"/ZEDMO"}, "", false, true, false, "", ""},
      {{"/invoketwain:Flatbed: A4", "x.jpg"}, "x.jpg", false, false, true, "Flatbed: A4", "x.jpg"},
      {{"/n"}, "", false, false, false, "", "n"},
      // A leading slash with no further slash is a switch, not a file.
      {{"/tmp", "Pic\"ture:"}, "Pic\"ture:", false, false, false, "", "tmp Pic\"ture:"},
      {{"first", "second"}, "first", false, false, false, "", "first second"},
      // A scanner button's start names no file: the start folder is the usual one.
      {{"StiDevice:test:0", "StiEvent:scan"}, "", false, false, false, "", "StiDevice:test:0 StiEvent:scan"},
  };
  for (const Case& c : cases) {
    // A fresh object for each row, because parsing only adds to the fields and never resets them.
    CVmbCommandLineInfo info;
    info.ParseArguments(c.args);
    SCOPED_TRACE(c.params);
    EXPECT_EQ(info.m_strFileName, c.file);
    // The shell command has no column of its own: it follows from the file, since only a parameter
    // taken as the file changes it to FileOpen.
    EXPECT_EQ(info.m_nShellCommand, c.file.empty() ? CVmbCommandLineInfo::FileNew : CVmbCommandLineInfo::FileOpen);
    EXPECT_EQ(info.m_bFromMonitor != 0, c.fromMonitor);
    EXPECT_EQ(info.m_bZEDMO != 0, c.zedmo);
    EXPECT_EQ(info.m_bInvokeTwain != 0, c.twain);
    EXPECT_EQ(info.m_strTwainSource, c.source);
    EXPECT_EQ(info.m_strParams, c.params);
  }
}

// The respond column matters only to lines with the card switch: 0 asks for the transfer whatever
// the path, while 1 gives the quoted folder, or None when there is no quote.
TEST(QueuedCommandLine, Classification) {
  struct Case {
    std::string line;
    int respond;
    bool media;
    CQueuedCommandLine::Action action;
    std::string path;
    bool twain;
  } cases[] = {
      {"", 1, false, CQueuedCommandLine::None, "", false},
      {"/FromMonitor \"/media/Card/DCIM/100abcde\"", 0, false, CQueuedCommandLine::CardTransfer, "", false},
      // The card folder keeps its letter case.
      {"/FromMonitor \"/media/Card/DCIM/100abcde\"", 1, false, CQueuedCommandLine::CardFolder, "/media/Card/DCIM/100abcde", false},
      {"/fromMonitor", 1, false, CQueuedCommandLine::None, "", false},
      {"ZEDMO", 1, false, CQueuedCommandLine::MediaLayout, "", false},
      // With the media layout on, "ZEDMO" is taken as a path.
      {"ZEDMO", 1, true, CQueuedCommandLine::OpenPath, "ZEDMO", false},
      {"\"/home/u/My Pics/IMG_1.JPG\" more", 1, false, CQueuedCommandLine::OpenPath, "/home/u/My Pics/IMG_1.JPG", false},
      {"\"/home/u/unclosed", 1, false, CQueuedCommandLine::Drop, "", false},
      {"/InvokeTwain:Scanner", 1, false, CQueuedCommandLine::Drop, "", true},
      {"InvokeTwain:Scanner", 1, false, CQueuedCommandLine::OpenPath, "InvokeTwain:Scanner", true},
      {"\"" + std::string(vmbapp::kMaxHandOverPath, 'a') + "\"", 1, false, CQueuedCommandLine::Drop, "", false},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters so that the row with the overlong path does not flood the failure
    // message.
    SCOPED_TRACE(c.line.substr(0, 60));
    const CQueuedCommandLine q = CQueuedCommandLine::Classify(c.line, c.respond, c.media);
    EXPECT_EQ(q.m_action, c.action);
    EXPECT_EQ(q.m_path, c.path);
    // Checked for dropped lines too: /InvokeTwain:Scanner sets the flag but leaves no path,
    // whereas the same word without its slash is also taken as the path.
    EXPECT_EQ(q.m_bInvokeTwain != 0, c.twain);
  }
}

// The argument with a space gets quotes and the switches stay bare. Classify finds the opening
// quote at index 13 and stops at the closing one, so the trailing -n does not end up in the path.
TEST(HandOver, TextRoundTripKeepsPathsWhole) {
  const std::vector<std::string> args = {"/FromMonitor", "/home/u/Card Folder/DCIM", "-n"};
  const auto text = vmbapp::MakeHandOverText(args);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "/FromMonitor \"/home/u/Card Folder/DCIM\" -n");
  const auto q = CQueuedCommandLine::Classify(*text, 1, false);
  EXPECT_EQ(q.m_action, CQueuedCommandLine::CardFolder);
  EXPECT_EQ(q.m_path, "/home/u/Card Folder/DCIM");

  // A quote cannot travel inside the quoted text; too long a line is refused.
  EXPECT_FALSE(vmbapp::MakeHandOverText({"/home/u/a\"b.jpg"}));
  // A single argument of exactly kMaxHandOverText characters is already too long.
  EXPECT_FALSE(vmbapp::MakeHandOverText({std::string(handover::kMaxHandOverText, 'x')}));
}

TEST(HandOver, BlockIsReadWithinItsLength) {
  std::vector<uint8_t> bytes = handover::MakeHandOverBlock("\"/home/U/Pic.JPG\"");
  COPYDATASTRUCT cds{0, static_cast<DWORD>(bytes.size()), bytes.data()};
  EXPECT_EQ(handover::ReadHandOverBlock(&cds).value(), "\"/home/U/Pic.JPG\"");

  // No terminating zero inside the block: only the block's bytes are read.
  char raw[4] = {'a', 'b', 'c', 'd'};
  // The stated length is 3 although the array holds 4, so a d in the result would mean a read past
  // the block.
  COPYDATASTRUCT unterminated{0, 3, raw};
  EXPECT_EQ(handover::ReadHandOverBlock(&unterminated).value(), "abc");

  // A length of zero with a valid pointer and a null pointer with a length of 5 both have to give
  // no value, not an empty text.
  COPYDATASTRUCT empty{0, 0, raw};
  EXPECT_FALSE(handover::ReadHandOverBlock(&empty));
  COPYDATASTRUCT null{0, 5, nullptr};
  EXPECT_FALSE(handover::ReadHandOverBlock(&null));
  // Two bytes over the text limit and with no zero among them: such a block is refused as a whole,
  // not cut to the limit.
  std::vector<char> big(handover::kMaxHandOverText + 2, 'x');
  COPYDATASTRUCT tooLong{0, static_cast<DWORD>(big.size()), big.data()};
  EXPECT_FALSE(handover::ReadHandOverBlock(&tooLong));
}
