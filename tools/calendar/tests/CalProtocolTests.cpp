// The calendar plug-in through its entry points, as a host drives it: the
// item with its numbers, the zero default block, name checks and refusals
// with their error records, and an action that needs no dialog.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "calendar/CalOption.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"

namespace {

class CalendarProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibrary(CALENDAR_MODULE);
    ASSERT_NE(module_, nullptr) << platform::LastModuleErrorText();
    query_ = reinterpret_cast<PFN_k32kPiQueryItems>(GetProcAddress(module_, KPI_EXPORT_QUERY_ITEMS));
    info_ = reinterpret_cast<PFN_k32kPiGetInfo>(GetProcAddress(module_, KPI_EXPORT_GET_INFO));
    action_ = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(module_, KPI_EXPORT_ACTION));
    ASSERT_TRUE(query_ && info_ && action_);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  static int Code(int* place1, int* place2) {
    int module = 0, source = 0;
    const int code = c32GetDLLErrorInfo(nullptr, 0, &module, &source, place1, place2);
    EXPECT_EQ(module, CALENDAR_ERROR_MODULE);
    return code;
  }
  HMODULE module_ = nullptr;
  PFN_k32kPiQueryItems query_ = nullptr;
  PFN_k32kPiGetInfo info_ = nullptr;
  PFN_k32kPiAction action_ = nullptr;
};

}  // namespace

TEST_F(CalendarProtocol, ItemAndDefaults) {
  tagDSPiItem* item = nullptr;
  ASSERT_EQ(query_(&item), 1);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->szName, "Calendar");
  EXPECT_EQ(item->nCategory, 101);
  EXPECT_EQ(item->nOptionSize, 180);
  EXPECT_EQ(item->nImageTypeMask, 382);
  EXPECT_EQ(item->nActionParam, 4);
  EXPECT_EQ(item->nCapsFlags, 2);
  EXPECT_EQ(item->bFlagA, 1);
  EXPECT_EQ(item->bFlagB, 1);
  EXPECT_EQ(item->nKindFlags, 0x00100010);
  EXPECT_EQ(item->nReserved, -1);

  std::vector<uint8_t> block(180, 0xAB);
  EXPECT_EQ(info_("calendar", nullptr, 0, block.data()), 1);  // no defaults asked: unchanged
  EXPECT_EQ(block[0], 0xAB);
  EXPECT_EQ(info_("CALENDAR", nullptr, 1, block.data()), 1);
  EXPECT_EQ(block, std::vector<uint8_t>(180, 0));
  c32ResetDLLErrInfo();
  int p1 = 0, p2 = 0;
  EXPECT_EQ(info_("Lens Distortion", nullptr, 1, block.data()), 0);
  EXPECT_EQ(Code(&p1, &p2), KPIERR_REFUSED);
  EXPECT_EQ(p1 * 10 + p2, 11);
  GlobalFree(item);
}

TEST_F(CalendarProtocol, ActionsWithoutADialog) {
  HBUF32 picture = nullptr;
  ASSERT_TRUE(buf32Alloc(&picture, 24, 16, 16, BUF32_KIND_PLAIN, nullptr));
  CALENDAROPTION options{};
  void* result = reinterpret_cast<void*>(0x1234);
  int p1 = 0, p2 = 0;
  // No action bit: refused.
  c32ResetDLLErrInfo();
  EXPECT_EQ(action_("Calendar", nullptr, 0, 4, &options, 2, picture, nullptr, &result, nullptr), 0);
  EXPECT_EQ(Code(&p1, &p2), KPIERR_REFUSED);
  EXPECT_EQ(p1 * 10 + p2, 21);
  // Another item's name: refused with the second place 2.
  c32ResetDLLErrInfo();
  EXPECT_EQ(action_("Red Eye", nullptr, 4, 4, &options, 2, picture, nullptr, &result, nullptr), 0);
  EXPECT_EQ(Code(&p1, &p2), KPIERR_REFUSED);
  EXPECT_EQ(p1 * 10 + p2, 22);
  // Apply alone: nothing to do, nothing shown, the result slot untouched.
  EXPECT_EQ(action_("Calendar", nullptr, 2, 4, &options, 2, picture, nullptr, &result, nullptr), 1);
  EXPECT_EQ(result, reinterpret_cast<void*>(0x1234));
  buf32Free(picture);
}
