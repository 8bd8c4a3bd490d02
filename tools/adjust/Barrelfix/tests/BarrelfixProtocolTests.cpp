// The lens plug-in through its entry points, as a host drives it: the item,
// defaults and help, name checks, refusals with their error codes, and the
// apply path without a dialog.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Barrelfix/LensOption.h"
#include "k32Base/k32Base.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KpiProtocol.h"
#include "platform/Modules.h"

namespace {

HBUF32 Picture(int w, int h) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<BYTE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool line = x % 16 == 0 || y % 16 == 0;
      row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] =
          line ? 0 : static_cast<BYTE>(100 + (x + y) % 100);
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

std::vector<BYTE> Pixels(HBUF32 b) {
  int w = 0, h = 0;
  buf32GetWHU(b, &w, &h, nullptr);
  std::vector<BYTE> out(size_t(w) * size_t(h) * 3);
  buf32GetMem(b, 0, 0, w, h, out.data());
  return out;
}

struct Host {
  int objects = 1;
  std::vector<int> codes;
  static Host*& Current() {
    static Host* host = nullptr;
    return host;
  }
  static int Callback(int code, INT_PTR, INT_PTR, void* data) {
    Current()->codes.push_back(code);
    if (code == KPICB_OBJECT_COUNT) *static_cast<int*>(data) = Current()->objects;
    return 1;
  }
};

class Barrelfix : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibrary(BARRELFIX_MODULE);
    ASSERT_NE(module_, nullptr) << platform::LastModuleErrorText();
    query_ = reinterpret_cast<PFN_k32kPiQueryItems>(GetProcAddress(module_, KPI_EXPORT_QUERY_ITEMS));
    info_ = reinterpret_cast<PFN_k32kPiGetInfo>(GetProcAddress(module_, KPI_EXPORT_GET_INFO));
    action_ = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(module_, KPI_EXPORT_ACTION));
    ASSERT_TRUE(query_ && info_ && action_);
    Host::Current() = &host_;
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    Host::Current() = nullptr;
    if (module_) FreeLibrary(module_);
  }
  static int LastError() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }
  int Apply(LENSOPTION& o, HBUF32 src, HBUF32* dest, int flags = KPIACT_APPLY) {
    DSAIK32PCB pcb{0, &Host::Callback, nullptr, 0, 0};
    return action_("Lens Distortion", nullptr, flags, 6, &o, 2, src, nullptr,
                   reinterpret_cast<void**>(dest), &pcb);
  }

  HMODULE module_ = nullptr;
  PFN_k32kPiQueryItems query_ = nullptr;
  PFN_k32kPiGetInfo info_ = nullptr;
  PFN_k32kPiAction action_ = nullptr;
  Host host_;
};

TEST_F(Barrelfix, ItemDefaultsAndHelp) {
  tagDSPiItem* item = nullptr;
  ASSERT_EQ(query_(&item), 1);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->szName, "Lens Distortion");
  EXPECT_STREQ(item->szMenuText, "&Lens Distortion...");
  EXPECT_STREQ(item->szMenuGroup, "&Camera Lens");
  EXPECT_EQ(item->nCategory, 3);
  EXPECT_EQ(item->nOptionSize, 280);
  EXPECT_EQ(item->nImageTypeMask, 2);
  EXPECT_EQ(item->nActionParam, 6);
  EXPECT_EQ(item->nCapsFlags, 2);
  EXPECT_EQ(item->nReserved, -1);

  std::vector<uint8_t> block(item->nOptionSize);
  EXPECT_EQ(info_("LENS DISTORTION", nullptr, 1, block.data()), 1);  // case ignored
  LENSOPTION defaults;
  SetDefaultLensOption(&defaults);
  EXPECT_EQ(std::memcmp(block.data(), &defaults, sizeof defaults), 0);

  // Flags 5: the help record over the start of the default block.
  EXPECT_EQ(info_(item->szName, nullptr, 5, block.data()), 1);
  KPIHELPINFO help;
  std::memcpy(&help, block.data(), sizeof help);
  EXPECT_EQ(help.nHelpContext, 11191);
  const std::string file = help.szHelpFile;
  EXPECT_NE(file.find("/plugin/kpi.hlp>m"), std::string::npos) << file;
  EXPECT_EQ(std::memcmp(block.data() + 264, reinterpret_cast<uint8_t*>(&defaults) + 264, 16), 0);

  EXPECT_EQ(info_("Lens DistortionX", nullptr, 1, block.data()), 0);
  EXPECT_EQ(LastError(), 3200);
  GlobalFree(item);
}

TEST_F(Barrelfix, RefusalsRecordTheirCodes) {
  LENSOPTION o;
  SetDefaultLensOption(&o);
  HBUF32 src = Picture(40, 30);
  HBUF32 dest = nullptr;
  DSAIK32PCB pcb{0, &Host::Callback, nullptr, 0, 0};
  EXPECT_EQ(action_("Lens Distortion", nullptr, 8, 6, &o, 2, src, nullptr,
                    reinterpret_cast<void**>(&dest), &pcb), 0);
  EXPECT_EQ(LastError(), 3200);
  c32ResetDLLErrInfo();
  EXPECT_EQ(action_("Lens", nullptr, 2, 6, &o, 2, src, nullptr, reinterpret_cast<void**>(&dest),
                    &pcb), 0);
  EXPECT_EQ(LastError(), 3200);
  EXPECT_EQ(dest, nullptr);

  // Under 10 pixels on a side, when the plug-in allocates the result.
  c32ResetDLLErrInfo();
  HBUF32 narrow = Picture(9, 2000);
  EXPECT_EQ(Apply(o, narrow, &dest), 0);
  EXPECT_EQ(LastError(), 5404);
  EXPECT_EQ(dest, nullptr);

  // Several selected objects are not handled, and nothing is recorded.
  c32ResetDLLErrInfo();
  host_.objects = 2;
  EXPECT_EQ(Apply(o, src, &dest), 0);
  EXPECT_EQ(LastError(), 0);
  if (dest) buf32Free(dest);
  buf32Free(narrow);
  buf32Free(src);
}

TEST_F(Barrelfix, ApplyStraightensOrKeepsThePicture) {
  HBUF32 src = Picture(64, 48);
  const std::vector<BYTE> before = Pixels(src);
  LENSOPTION o;
  SetDefaultLensOption(&o);

  // Every amount 0: the same pixels come back, and the source is untouched.
  HBUF32 dest = nullptr;
  ASSERT_EQ(Apply(o, src, &dest), 1);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(Pixels(dest), before);
  buf32Free(dest);
  dest = nullptr;

  // A barrel correction changes the picture and leaves the host's block.
  o.correction.spherical.dAmountX = o.correction.spherical.dAmountY = 5;
  const LENSOPTION stored = o;
  ASSERT_EQ(Apply(o, src, &dest), 1);
  EXPECT_NE(Pixels(dest), before);
  EXPECT_EQ(std::memcmp(&o, &stored, sizeof o), 0);
  EXPECT_EQ(Pixels(src), before);
  buf32Free(dest);
  dest = nullptr;

  // A stored rotation is applied even though the block says nothing is
  // pending (a stored block never does).
  SetDefaultLensOption(&o);
  o.dRotation = 5;
  ASSERT_EQ(Apply(o, src, &dest), 1);
  EXPECT_NE(Pixels(dest), before);
  buf32Free(dest);
  dest = nullptr;

  // An old 240-byte block is accepted.
  SetDefaultLensOption(&o);
  o.nSize = 240;
  o.correction.spherical.dAmountX = 50;  // clamped to 10
  ASSERT_EQ(Apply(o, src, &dest), 1);
  EXPECT_NE(dest, nullptr);
  buf32Free(dest);
  buf32Free(src);
}

}  // namespace
