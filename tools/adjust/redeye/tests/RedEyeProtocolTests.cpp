// The red-eye plug-in through its entry points, as a host drives it: the
// item and its option size, defaults, refusals with their error codes, and
// the apply path on a picture with a red pupil.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"
#include "redeye/RedEyeFix.h"

namespace {

// The box marked in the apply test, centre plus or minus 14, spans columns 26 to 54 and rows 16 to
// 44, so it lies inside the picture and leaves the corners unmarked.
constexpr int kW = 80, kH = 60, kCx = 40, kCy = 30, kPupil = 7;

// The caller owns the returned buffer and frees it with buf32Free.
HBUF32 EyePicture() {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, kW, kH, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<BYTE> px(size_t(kW) * kH * 3);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      BYTE* p = &px[(size_t(y) * kW + size_t(x)) * 3];
      // A distance of exactly 7 counts as inside, so the disc runs from column 33 to 47 on its
      // middle row.
      const bool pupil = std::hypot(x - kCx, y - kCy) <= kPupil;
      p[0] = pupil ? 210 : 220;
      p[1] = pupil ? 35 : 170;
      p[2] = pupil ? 40 : 140;
    }
  buf32MergeMem(b, 0, 0, px.data(), kW, kH);
  return b;
}

class RedEyePlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibrary(REDEYE_MODULE);
    ASSERT_NE(module_, nullptr) << platform::LastModuleErrorText();
    query_ = reinterpret_cast<PFN_k32kPiQueryItems>(GetProcAddress(module_, KPI_EXPORT_QUERY_ITEMS));
    info_ = reinterpret_cast<PFN_k32kPiGetInfo>(GetProcAddress(module_, KPI_EXPORT_GET_INFO));
    action_ = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(module_, KPI_EXPORT_ACTION));
    // A fatal failure here keeps the test body from running, so no test calls through a null entry
    // point.
    ASSERT_TRUE(query_ && info_ && action_);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when module_ may still be null.
    if (module_) FreeLibrary(module_);
  }
  HMODULE module_ = nullptr;
  PFN_k32kPiQueryItems query_ = nullptr;
  PFN_k32kPiGetInfo info_ = nullptr;
  PFN_k32kPiAction action_ = nullptr;
};

}  // namespace

TEST_F(RedEyePlugin, ItemDefaultsAndRefusals) {
  tagDSPiItem* item = nullptr;
  ASSERT_EQ(query_(&item), 1);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->szName, "Red Eye");
  EXPECT_EQ(item->nOptionSize, REDEYEOPTION_SIZE);
  EXPECT_GE(item->nOptionSize, 76);
  EXPECT_EQ(item->nImageTypeMask, 2);
  EXPECT_EQ(item->nKindFlags & 1, 1);
  EXPECT_EQ(item->nReserved, -1);

  std::vector<uint8_t> block(size_t(item->nOptionSize), 0);
  // Asked for in capitals although the item is named "Red Eye", so the lookup has to ignore case.
  ASSERT_EQ(info_("RED EYE", nullptr, KPIINFO_DEFAULT_OPTIONS, block.data()), 1);
  REDEYEOPTION defaults;
  SetDefaultRedEyeOption(&defaults);
  EXPECT_EQ(std::memcmp(block.data(), &defaults, sizeof defaults), 0);
  EXPECT_EQ(info_(item->szName, nullptr, KPIINFO_DEFAULT_OPTIONS, nullptr), 0);

  HBUF32 picture = EyePicture();
  void* dest = nullptr;
  // Clears the record so that the code read afterwards comes from the next call and not from an
  // earlier one.
  c32ResetDLLErrInfo();
  EXPECT_EQ(action_(item->szName, nullptr, KPIACT_STYLEBOX, 6, block.data(), 2, picture, nullptr, &dest, nullptr), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), KPIERR_REFUSED);
  c32ResetDLLErrInfo();
  EXPECT_EQ(action_("Lens", nullptr, KPIACT_APPLY, 6, block.data(), 2, picture, nullptr, &dest, nullptr), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), KPIERR_REFUSED);
  // Nothing marked: nothing to hand back.
  EXPECT_EQ(action_(item->szName, nullptr, KPIACT_APPLY, 6, block.data(), 2, picture, nullptr, &dest, nullptr), 0);
  // dest has been null since before the first action, so this one check covers the two refused
  // calls as well.
  EXPECT_EQ(dest, nullptr);
  buf32Free(picture);
  GlobalFree(item);
}

TEST_F(RedEyePlugin, ApplyCorrectsTheMarkedPupil) {
  tagDSPiItem* item = nullptr;
  ASSERT_EQ(query_(&item), 1);
  REDEYEOPTION option;
  SetDefaultRedEyeOption(&option);
  option.nEyes = 1;
  option.eye[0] = REDEYERECT{kCx - 14, kCy - 14, kCx + 14, kCy + 14};
  HBUF32 picture = EyePicture();
  void* dest = nullptr;
  // The result comes back in a separate buffer, which the test must free as well as the picture.
  ASSERT_EQ(action_(item->szName, nullptr, KPIACT_APPLY, 6, &option, 2, picture, nullptr, &dest, nullptr), 1);
  ASSERT_NE(dest, nullptr);
  BYTE before[3] = {}, after[3] = {}, skinBefore[3] = {}, skinAfter[3] = {};
  buf32GetMem(picture, kCx, kCy, 1, 1, before);
  buf32GetMem(static_cast<HBUF32>(dest), kCx, kCy, 1, 1, after);
  buf32GetMem(picture, 3, 3, 1, 1, skinBefore);
  buf32GetMem(static_cast<HBUF32>(dest), 3, 3, 1, 1, skinAfter);
  // Before the correction the first byte leads by 210 - (35 + 40) / 2 = 173 in integer arithmetic,
  // and 173 / 5 = 34, so the corrected lead must be below 34.
  EXPECT_LT(after[0] - (after[1] + after[2]) / 2, (before[0] - (before[1] + before[2]) / 2) / 5);
  // Pixel (3, 3) is outside the marked box and must come back byte for byte.
  EXPECT_EQ(std::memcmp(skinBefore, skinAfter, 3), 0);
  buf32Free(static_cast<HBUF32>(dest));
  buf32Free(picture);
  GlobalFree(item);
}
