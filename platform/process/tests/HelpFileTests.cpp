/*
 * Checks how a help request (a file name and a topic number) finds its page and who gets to show
 * it. The tests build small books on disk with MakeBook, then go from single steps, the book name
 * and the topic table, to the full search and the display through a viewer or opener. The viewer
 * and openers are shared state outside the tests, so each test that sets a viewer removes it at
 * the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/HelpFile.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when the caller goes on.
  std::ofstream(file, std::ios::binary) << text;
}

// A book "tool" under `base`/help with pages a.html and b.html.
fs::path MakeBook(const fs::path& base, const std::string& topics) {
  const fs::path book = base / "help" / "tool";
  // index.html is the default topic, the page the tests expect whenever a topic leads nowhere.
  Write(book / "book.hhp", "[OPTIONS]\nDefault topic=index.html\n");
  for (const char* page : {"index.html", "a.html", "b.html"}) Write(book / page, "<p>x</p>");
  Write(book / "topics.tsv", topics);
  return book;
}

// The window part after '>' is dropped with or without a blank before it, and so is a leading
// folder.
TEST(HelpFile, BookNameIsTheLowerCaseStemWithoutTheWindow) {
  EXPECT_EQ(platform::HelpBookName("Renamer.hlp >d"), "renamer");
  EXPECT_EQ(platform::HelpBookName("VMBWVCD.HLP"), "vmbwvcd");
  EXPECT_EQ(platform::HelpBookName("kpi2.hlp>d"), "kpi2");
  EXPECT_EQ(platform::HelpBookName("/some/folder/Quennet.CHM"), "quennet");
}

TEST(HelpFile, TopicTableMapsNumbersAndFallsBackToTheContents) {
  const fs::path book = MakeBook(vmbtest::TempDir() / "table",
                                 "# topics\n"
                                 "10\ta.html\n"
                                 " 20 \t b.html  # trailing comment\r\n"
                                 "30\t../outside.html\n"
                                 "40\tsub/a.html\n"
                                 "50\tnotes.txt\n"
                                 "x60\ta.html\n"
                                 "70 a.html\n"
                                 "80\ta.html#cmd-80 # a place in the page\n"
                                 "90\ta.html#../b\n");
  // Topic 20 shows that blanks, a trailing comment and a CR are dropped. Topics 30 to 50 name
  // pages outside the book folder, in a subfolder or of another type, and fall back to the
  // contents. So do 60, whose line starts with a letter, and 70, which has a blank where the tab
  // belongs. A '#' right after the page starts an anchor, as in 80, while one after a blank starts
  // a comment; the anchor of 90 holds a path and is refused. 0 and 99 are not in the table.
  struct Case {
    unsigned long topic;
    const char* page;
  } cases[] = {{10, "a.html"},     {20, "b.html"},     {30, "index.html"}, {40, "index.html"},
               {50, "index.html"}, {60, "index.html"}, {70, "index.html"}, {0, "index.html"},
               {99, "index.html"}, {80, "a.html#cmd-80"}, {90, "index.html"}};
  for (const Case& c : cases) EXPECT_EQ(platform::HelpPageOfTopic(book, c.topic), c.page) << c.topic;
}

TEST(HelpFile, FindsTheBookBesideTheFolderAndChecksThePageExists) {
  const fs::path base = vmbtest::TempDir() / "find";
  // Topics 2 and 4 are in the table, but their page is not on disk, so finding the line alone is
  // not enough.
  const fs::path book = MakeBook(base, "1\ta.html\n2\tmissing.html\n3\ta.html#entry\n4\tmissing.html#entry\n");
  auto page = platform::FindHelpPage(base, "Tool.HLP >d", 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->book, book);
  EXPECT_EQ(page->page, "a.html");
  page = platform::FindHelpPage(base, "Tool.HLP", 2);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->page, "index.html");
  page = platform::FindHelpPage(base, "Tool.HLP", 3);
  ASSERT_TRUE(page);
  // "a.html#entry" comes back in two parts, the page to load and the place in it.
  EXPECT_EQ(page->page, "a.html");
  EXPECT_EQ(page->anchor, "entry");
  page = platform::FindHelpPage(base, "Tool.HLP", 4);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->page, "index.html");
  // The anchor belonged to the missing page and must not be carried over to the contents.
  EXPECT_EQ(page->anchor, "");
  EXPECT_FALSE(platform::FindHelpPage(base, "Other.hlp", 1));
  // "help/.." does exist as a folder, yet it must not pass for a book.
  EXPECT_FALSE(platform::FindHelpPage(base, "..", 1));
}

// An installed program's folder (<prefix>/lib/vmb) keeps no books: they are
// in <prefix>/share/vmb/help.
TEST(HelpFile, FindsTheBookOfAnInstalledProgramUnderShare) {
  const fs::path prefix = vmbtest::TempDir() / "usr";
  // The program's folder is left without a "help" folder, so the book can come from share alone.
  fs::create_directories(prefix / "lib" / "vmb");
  const fs::path book = MakeBook(prefix / "share" / "vmb", "1\ta.html\n");
  const auto page = platform::FindHelpPage(prefix / "lib" / "vmb", "Tool.hlp >d", 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->book, book);
  EXPECT_EQ(page->page, "a.html");
}

TEST(HelpFile, TheViewerGetsThePageAndAMissingBookFails) {
  const fs::path base = vmbtest::TempDir() / "viewer";
  MakeBook(base, "7\tb.html\n");
  platform::HelpPage seen;
  bool popup = false;
  // The viewer writes to `seen` and `popup` through references, so it has to be removed before
  // they go out of scope.
  platform::SetHelpViewer([&](const platform::HelpPage& page, bool asPopup) {
    seen = page;
    popup = asPopup;
    return true;
  });
  EXPECT_TRUE(platform::ShowHelpFile(base, "tool.hlp >d", 7));
  EXPECT_EQ(seen.page, "b.html");
  EXPECT_FALSE(popup);
  EXPECT_TRUE(platform::ShowHelpPopup(base, "tool.hlp", 8));
  // Topic 8 is not in the table, so the viewer is given the contents page.
  EXPECT_EQ(seen.page, "index.html");
  EXPECT_TRUE(popup);
  // The viewer would answer true, so the false here means that it was not asked.
  EXPECT_FALSE(platform::ShowHelpFile(base, "none.hlp", 7));
  EXPECT_FALSE(platform::ShowHelpFile(base, "", 7));
  platform::SetHelpViewer({});
}

// An opener in place takes every request, also for a missing book; one put
// in place inside it takes them until it ends, and then the outer one does
// again; with none left the book viewer is back.
TEST(HelpFile, AScopedOpenerTakesTheRequestsUntilItEnds) {
  const fs::path base = vmbtest::TempDir() / "opener";
  MakeBook(base, "7\tb.html\n");
  std::vector<std::string> seen;
  platform::SetHelpViewer([&](const platform::HelpPage& page, bool) {
    seen.push_back("viewer " + page.page);
    return true;
  });
  {
    const platform::ScopedHelpOpener outer([&](const platform::HelpRequest& r) {
      seen.push_back("outer " + r.file.filename().string() + " " + std::to_string(r.topic));
      return true;
    });
    {
      const platform::ScopedHelpOpener inner([&](const platform::HelpRequest& r) {
        seen.push_back("inner " + std::to_string(r.topic) + (r.popup ? " popup" : ""));
        // The false must come back to the caller as it is; the request is not passed on to the
        // outer opener or the viewer.
        return false;
      });
      EXPECT_FALSE(platform::ShowHelpPopup(base, "tool.hlp", 3));
    }
    // No book "none" exists, but the opener gets the request before a book is needed. Its file
    // name arrives without the ">d".
    EXPECT_TRUE(platform::ShowHelpFile(base, "none.hlp >d", 5));
  }
  EXPECT_TRUE(platform::ShowHelpFile(base, "tool.hlp", 7));
  platform::SetHelpViewer({});
  // One entry for each request, in order: each reached a single receiver, and both openers were
  // gone by the third.
  EXPECT_EQ(seen, (std::vector<std::string>{"inner 3 popup", "outer none.hlp 5", "viewer b.html"}));
}

}  // namespace
