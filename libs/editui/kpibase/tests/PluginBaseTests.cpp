// The base class's action paths with a plug-in object of the test's own:
// which step processes, the mask handshake, the item defaults and a dialog
// that cannot be made.

#include <gtest/gtest.h>

#include <cstring>

#include "TestBuffer.h"
#include "k32Comm/ErrorRecord.h"
#include "kpibase/KPIPlugin.h"
#include "kpibase/KpiHost.h"
#include "platform/Modules.h"

namespace {

// A fixed 12-byte option block held by value. Clone and Release form a pair: the copy comes from
// new and Release deletes the object itself, so Release must not be called on the fixture's
// prototype_, which is a plain member.
class PlainOption : public IOption {
 public:
  IOption* Clone() override { return new PlainOption(*this); }
  void Release() override { delete this; }
  int GetSize() override { return sizeof m_data; }
  void* GetData() override { return m_data; }
  void SaveTo(void* block) override { std::memcpy(block, m_data, sizeof m_data); }
  int IsEqual(IOption& o) override { return std::memcmp(m_data, o.GetData(), sizeof m_data) == 0; }
  void Assign(IOption& o) override { std::memcpy(m_data, o.GetData(), sizeof m_data); }
  void* GetSaveData() override { return m_data; }
  void LoadFrom(void* block) override { std::memcpy(m_data, block, sizeof m_data); }
  int GetSaveSize() override { return sizeof m_data; }
  PlainOption() = default;

 private:
  PlainOption(const PlainOption&) = default;
  int32_t m_data[3] = {12, 0, 0};
};

// Names and texts come from the sample plug-in's resources.
class ProbePlugin : public CKPIPlugin {
 public:
  explicit ProbePlugin(IOption& prototype) : CKPIPlugin(prototype) {}
  int templ = 0;
  int supportMask = 0;
  int processed = 0;
  void** lastMaskSlot = nullptr;

  int vfnGetItemValue(int index) override {
    switch (index) {
      case KPIV_NAME_ID: return 1;
      case KPIV_DIALOG_TEMPLATE: return templ;
      case KPIV_SUPPORT_MASK: return supportMask;
      case KPIV_OWN_RESOURCES: return 1;
      default: return 0;
    }
  }
  // Touches no image. It only counts the call and keeps the mask slot it was given, so a test can
  // tell whether processing was reached and with which slot.
  int vfnDoKpiActionEx(int, void*, int, void*, void*, void** ppDest, void** ppDestMask, int*, int*,
                       DSAIK32PCB*) override {
    ++processed;
    lastMaskSlot = ppDestMask;
    return 1;
  }
  // No dialog object can be made (the default).
};

// Everything is static because the callback is a plain function pointer with no object behind it.
// The code list therefore outlives each test and has to be cleared in SetUp.
struct Host {
  static int Callback(int code, INT_PTR, INT_PTR, void* data) {
    Codes().push_back(code);
    if (code == KPICB_OBJECT_COUNT) *static_cast<int*>(data) = 1;
    // Only entry 0 is filled, which is enough because the object count answered above is 1.
    if (code == KPICB_OBJECTS2) static_cast<tagMultObj2*>(data)[0].ppDestMask = &MaskSlot();
    return 1;
  }
  static std::vector<int>& Codes() {
    static std::vector<int> codes;
    return codes;
  }
  static void*& MaskSlot() {
    static void* slot = nullptr;
    return slot;
  }
};

class PluginBase : public ::testing::Test {
 protected:
  // The loaded module supplies the resources only; the object under test is plugin_, which is
  // handed the module through MyDllMain with reason 1, the process attach value.
  void SetUp() override {
    module_ = LoadLibrary(KpiPluginPath("kpisample").c_str());
    ASSERT_NE(module_, nullptr);
    plugin_.MyDllMain(module_, 1, nullptr);
    Host::Codes().clear();
    c32ResetDLLErrInfo();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  int Run(int flags) {
    return plugin_.MyAction("Brighten", nullptr, flags, 6, options_, 2, src_.h, nullptr, &dest_, &pcb_);
  }

  HMODULE module_ = nullptr;
  PlainOption prototype_;
  ProbePlugin plugin_{prototype_};
  TestBuffer src_{24, 4, 4};
  void* dest_ = nullptr;
  // The first value, 12, equals the block's size in bytes, as in PlainOption's own data.
  int32_t options_[3] = {12, 0, 0};
  DSAIK32PCB pcb_{FALSE, &Host::Callback, nullptr, 0, 100};
};

TEST_F(PluginBase, WithoutATemplateEveryActionBitProcesses) {
  for (int flags : {KPIACT_APPLY, KPIACT_PREVIEW, KPIACT_DIALOG}) {
    // Reset for each flag, so that 1 below means exactly one processing call per action.
    plugin_.processed = 0;
    EXPECT_EQ(Run(flags), 1) << flags;
    EXPECT_EQ(plugin_.processed, 1) << flags;
  }
}

TEST_F(PluginBase, ADialogThatCannotBeMadeFailsTheAction) {
  // A template number other than 0 asks for a dialog, while the probe keeps the default that makes
  // none.
  plugin_.templ = 3301;
  EXPECT_EQ(Run(KPIACT_PREVIEW), 0);
  EXPECT_EQ(c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr), KPIERR_NO_MEMORY);
  EXPECT_EQ(plugin_.processed, 0);
  // Applying without a dialog does not need one.
  EXPECT_EQ(Run(KPIACT_APPLY), 1);
  EXPECT_EQ(plugin_.processed, 1);
}

TEST_F(PluginBase, MaskSupportAsksForTheObjectListEvenForOneObject) {
  plugin_.supportMask = 1;
  ASSERT_EQ(Run(KPIACT_APPLY), 1);
  EXPECT_EQ(Host::Codes()[0], KPICB_OBJECT_COUNT);
  EXPECT_EQ(Host::Codes()[1], KPICB_OBJECTS2);
  EXPECT_EQ(plugin_.lastMaskSlot, &Host::MaskSlot());  // the host's slot of entry 0

  // The pointer passed in is not null, so the record is filled in place and there is nothing to
  // free.
  tagDSPiItem item{};
  tagDSPiItem* record = &item;
  ASSERT_EQ(plugin_.MyQueryItems(&record), 1);
  EXPECT_EQ(item.nCapsFlags, 10);  // 2 plus the mask bit
  EXPECT_EQ(item.nOptionSize, 12);
  // The probe answers 0 for the image type, the action parameter and the kind, so 2, 6 and 1 are
  // the base class's defaults.
  EXPECT_EQ(item.nImageTypeMask, 2);
  EXPECT_EQ(item.nActionParam, 6);
  EXPECT_EQ(item.nKindFlags, 1);
}

}  // namespace
