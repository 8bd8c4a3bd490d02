/*
 * Follows one array through appending, growing, inserting, searching and removing; each step
 * relies on the contents left by the one before. Refused inserts answer -1.
 */
#include <gtest/gtest.h>

#include "appcommon/IntArrayEx.h"

TEST(IntArrayEx, InsertFindRemoveAndGrowth) {
  CIntArrayEx a;
  EXPECT_EQ(a.InsertAt(1, 5), -1);  // beyond the count
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(a.Add(i), i);
  EXPECT_EQ(a.GetCapacity(), 1000);
  EXPECT_EQ(a.Add(1000), 1000);     // the 1001st value grows by another 1000
  EXPECT_EQ(a.GetCapacity(), 2000);
  EXPECT_EQ(a.InsertAt(a.GetCount(), 7), 1001);   // index == count appends
  EXPECT_EQ(a.InsertAt(a.GetCount() + 1, 7), -1);
  EXPECT_EQ(a.InsertAt(0, -4), 0);
  EXPECT_EQ(a[0], -4);
  EXPECT_EQ(a[1], 0);
  // The insert at 0 shifted everything by one: value 7 moved from index 7 to 8, and the appended 7
  // from 1001 to 1002.
  EXPECT_EQ(a.Find(7), 8);
  EXPECT_EQ(a.Find(7, 9), 1002);
  EXPECT_EQ(a.Find(7, a.GetCount()), -1);
  a.RemoveAt(0);
  a.RemoveAt(5000);  // outside: nothing
  EXPECT_EQ(a.GetCount(), 1002);
  EXPECT_EQ(a[0], 0);
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0);
  EXPECT_EQ(a.GetCapacity(), 0);
}
