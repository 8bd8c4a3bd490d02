/*
 * Checks ParseIconCell with one well-formed text, read field by field, and with a list of texts
 * that must give no cell.
 */
#include <gtest/gtest.h>

#include "Kl3dui/IconButton.h"

TEST(IconCell, ReadsTheBitmapAndCellOfAButtonsText) {
  const auto cell = ParseIconCell("101;16,0,16,15");
  // Ends the test when there is no cell, since the lines below dereference it.
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->bitmap, 101u);
  EXPECT_EQ(cell->x, 16);
  EXPECT_EQ(cell->y, 0);
  EXPECT_EQ(cell->width, 16);
  EXPECT_EQ(cell->height, 15);
  // Texts that name no cell: the button keeps them as its label.
  for (const char* text : {"", "&Preview", "101", "101;", "101;16,0,16", "101;16,0,16,15,",
                           "101;16,0,0,15", "101;-16,0,16,15", "101;16,0,16,15x",
                           "101;16,0,257,15", "70000;0,0,16,15", "101;99999999999999999999,0,1,1",
                           " 101;0,0,16,15"})
    EXPECT_FALSE(ParseIconCell(text)) << text;
}
