#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>

#include "k32Comm/ErrorRecord.h"
#include "k32Comm/Strings.h"

TEST(k32CommErrorRecord, RecordsReadsAndClears) {
  c32ResetDLLErrInfo();
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 0);

  c32SetDLLErrInfo("photo.jpg", 4007, 2, 16333, 1, 42);
  char text[64] = "untouched";
  int module = 0, source = 0, place = 0, line = 0;
  EXPECT_EQ(c32GetDLLErrorInfo(text, sizeof text, &module, &source, &place, &line), 4007);
  EXPECT_STREQ(text, "photo.jpg");
  EXPECT_EQ(module, 2);
  EXPECT_EQ(source, 16333);
  EXPECT_EQ(place, 1);
  EXPECT_EQ(line, 42);

  // A size of 0 leaves the caller's buffer alone; a short buffer gets a cut text.
  char zeroSized[4] = "abc";
  EXPECT_EQ(c32GetDLLErrorInfo(zeroSized, 0, nullptr, nullptr, nullptr, nullptr), 4007);
  EXPECT_STREQ(zeroSized, "abc");
  char shortBuf[5];
  c32GetDLLErrorInfo(shortBuf, sizeof shortBuf, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(shortBuf, "phot");

  // A later error replaces the earlier one, text included.
  c32SetDLLErrInfo(nullptr, 1001, 0, 70701, 0, 1634);
  EXPECT_EQ(c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr), 1001);
  EXPECT_STREQ(text, "");

  c32ResetDLLErrInfo();
  EXPECT_EQ(c32GetDLLErrorInfo(text, sizeof text, &module, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(module, 0);
}

TEST(k32CommErrorRecord, ErrorOfAWorkerStaysPendingForTheCaller) {
  c32ResetDLLErrInfo();
  std::thread([] { c32SetDLLErrInfo(nullptr, 2001, 0, 19173, 1, 7); }).join();
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), 2001);
  EXPECT_FALSE(c32IsReportableError(0));
  EXPECT_FALSE(c32IsReportableError(5200));
  EXPECT_TRUE(c32IsReportableError(2001));
  c32ResetDLLErrInfo();
}

TEST(k32CommStrings, OwnTextsAndTheirBuffers) {
  char buf[260];
  EXPECT_GT(c32GetString(1001, buf, sizeof buf), 0);
  EXPECT_GT(std::string(buf).size(), 5u);

  // Unknown ids (and resource ids of the program) give 0 and an empty text.
  std::strcpy(buf, "old");
  EXPECT_EQ(c32GetString(25119, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(c32GetString(1001, nullptr, 10), 0);
  EXPECT_EQ(c32GetString(1001, buf, 0), 0);

  // The decimal separator fits the two-byte buffer its callers use.
  char sep[2] = {'x', 'x'};
  EXPECT_EQ(c32GetString(C32_STR_DECIMAL_SEPARATOR, sep, sizeof sep), 1);
  EXPECT_EQ(sep[0], '.');
  EXPECT_EQ(sep[1], '\0');

  // A short buffer gets a cut, terminated text.
  char small[6];
  EXPECT_EQ(c32GetString(1001, small, sizeof small), 5);
  EXPECT_EQ(std::string(small), k32comm::LoadOwnString(1001).substr(0, 5));
}
