// The background cleaning plug-in through its entry points, as a host
// drives it: the item, defaults, a refusal, and the apply path on a grey
// page lit unevenly.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cleanBKN/CleanBackground.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"

TEST(CleanPlugin, ItemDefaultsAndAnUnevenGreyPageCleaned) {
  HMODULE module = LoadLibrary(CLEANBKN_MODULE);
  ASSERT_NE(module, nullptr) << platform::LastModuleErrorText();
  auto query = reinterpret_cast<PFN_k32kPiQueryItems>(GetProcAddress(module, KPI_EXPORT_QUERY_ITEMS));
  auto info = reinterpret_cast<PFN_k32kPiGetInfo>(GetProcAddress(module, KPI_EXPORT_GET_INFO));
  auto action = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(module, KPI_EXPORT_ACTION));
  ASSERT_TRUE(query && info && action);
  tagDSPiItem* item = nullptr;
  ASSERT_EQ(query(&item), 1);
  EXPECT_STREQ(item->szName, "Background");
  EXPECT_EQ(item->nOptionSize, CLEANBKNOPTION_SIZE);
  EXPECT_EQ(item->nImageTypeMask, 2 | 32);
  CLEANBKNOPTION option{};
  ASSERT_EQ(info("BACKGROUND", nullptr, KPIINFO_DEFAULT_OPTIONS, &option), 1);
  EXPECT_EQ(option.nSize, CLEANBKNOPTION_SIZE);
  EXPECT_EQ(option.nStrength, 100);

  // A grey page: paper from 120 on the left to 240 on the right, a dark bar.
  constexpr int w = 120, h = 90;
  std::vector<BYTE> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + size_t(x)] = BYTE(y >= 40 && y < 44 && x % 20 < 14 ? 20 : 120 + x);
  HBUF32 page = nullptr;
  ASSERT_TRUE(buf32Alloc(&page, 8, w, h, BUF32_KIND_PLAIN, nullptr));
  buf32MergeMem(page, 0, 0, px.data(), w, h);
  void* dest = nullptr;
  c32ResetDLLErrInfo();
  EXPECT_EQ(action(item->szName, nullptr, 0, 6, &option, 32, page, nullptr, &dest, nullptr), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), KPIERR_REFUSED);
  ASSERT_EQ(action(item->szName, nullptr, KPIACT_APPLY, 6, &option, 32, page, nullptr, &dest, nullptr), 1);
  ASSERT_NE(dest, nullptr);
  std::vector<BYTE> out(px.size());
  buf32GetMem(static_cast<HBUF32>(dest), 0, 0, w, h, out.data());
  EXPECT_GE(out[size_t(10) * w + 5], 250);
  EXPECT_GE(out[size_t(10) * w + 110], 250);
  EXPECT_LT(out[size_t(41) * w + 5], 60);
  buf32Free(static_cast<HBUF32>(dest));
  buf32Free(page);
  GlobalFree(item);
  FreeLibrary(module);
}
