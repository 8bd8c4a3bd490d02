// Drop-file blocks through the clipboard as file lists, both ways.
#include <gtest/gtest.h>

#include <span>

#include "AppDialogsFixture.h"
#include "appcommon/DropFiles.h"
#include "appdialogs/DropFilesTransfer.h"
#include "platform/ui/Clipboard.h"

using DropFilesTransfer = AppDialogsFixture;

// Blocks with and without a header must give the same list, including a name with a blank and one
// with a UTF-8 character. What comes back has a header in both rounds, so it is parsed with true
// each time.
TEST_F(DropFilesTransfer, BlocksGoToTheClipboardAsFileListsAndComeBackHeaded) {
  const std::vector<std::string> paths = {"/pics/a b.jpg", "/pics/caf\xc3\xa9.png"};
  for (bool header : {false, true}) {
    size_t size = 0;
    HGLOBAL block = BuildDropFiles(paths, header, &size);
    // The block is handed over here; only the one fetched back is freed below.
    ASSERT_TRUE(SetClipboardDropFiles(block, size, header)) << header;
    EXPECT_TRUE(platform::ui::IsClipboardFormatAvailable(CF_HDROP));
    std::vector<std::string> listed;
    ASSERT_TRUE(platform::ui::GetClipboardFiles(listed));
    EXPECT_EQ(listed, paths);
    HGLOBAL back = GetClipboardDropFiles(&size);
    ASSERT_NE(back, nullptr);
    std::vector<std::string> parsed;
    EXPECT_TRUE(ParseDropFiles(std::span<const uint8_t>(static_cast<const uint8_t*>(back), size), true, parsed));
    EXPECT_EQ(parsed, paths);
    FreeDropFiles(back);
  }
  // A malformed block is refused (and freed).
  size_t size = 0;
  HGLOBAL bad = BuildDropFiles(paths, false, &size);
  // A size of 3 cuts the block short.
  EXPECT_FALSE(SetClipboardDropFiles(bad, 3, false));
}
