// The sample plug-in of the tests: brightens a 24-bit picture by an amount
// (its option block), reporting progress by rows; its texts and dialog are its
// own resources.

#include <algorithm>
#include <cstring>
#include <vector>

#include "k32Base/k32Base.h"
#include "kpibase/KPIPlugin.h"

#include "kpibase/KpViewDialog.h"

namespace {

// The plug-in's option block as it is copied, compared and saved: two 32-bit fields, 8 bytes, no
// padding. nSize has to hold the size of the record, because CBrightOption::LoadFrom ignores a
// block with any other value there.
struct BRIGHTOPTION {
  int32_t nSize;
  int32_t nAmount;
};
constexpr int kDefaultAmount = 40;
constexpr UINT kDialogTemplate = 3301;

class CBrightOption : public IOption {
 public:
  CBrightOption() { m_data = {sizeof(BRIGHTOPTION), kDefaultAmount}; }
  // Copies come from new and Release ends them with delete this, so Release must not be called on
  // the namespace-scope g_prototype.
  IOption* Clone() override { return new CBrightOption(*this); }
  void Release() override { delete this; }
  int GetSize() override { return sizeof m_data; }
  void* GetData() override { return &m_data; }
  void SaveTo(void* block) override {
    if (block) std::memcpy(block, &m_data, sizeof m_data);
  }
  // A byte comparison is enough because the record has no padding; other must hold a block of at
  // least this size.
  int IsEqual(IOption& other) override {
    return std::memcmp(&m_data, other.GetData(), sizeof m_data) == 0;
  }
  void Assign(IOption& other) override { std::memcpy(&m_data, other.GetData(), sizeof m_data); }
  void* GetSaveData() override { return &m_data; }
  void LoadFrom(void* block) override {
    // Only a block that says it is this record is taken.
    if (block && static_cast<BRIGHTOPTION*>(block)->nSize == sizeof m_data)
      std::memcpy(&m_data, block, sizeof m_data);
  }
  int GetSaveSize() override { return sizeof m_data; }

 private:
  CBrightOption(const CBrightOption&) = default;
  BRIGHTOPTION m_data;
};

class CSamplePlugin : public CKPIPlugin {
 public:
  explicit CSamplePlugin(IOption& prototype) : CKPIPlugin(prototype) {}

  int vfnGetItemValue(int index) override {
    switch (index) {
      case KPIV_NAME_ID: return 1;
      case KPIV_MENU_TEXT_ID: return 2;
      case KPIV_MENU_GROUP_ID: return 3;
      case KPIV_CATEGORY: return 7;
      case KPIV_HELP_BASE: return 55;
      case KPIV_DIALOG_TEMPLATE: return static_cast<int>(kDialogTemplate);
      case KPIV_OWN_RESOURCES: return 1;
      default: return 0;
    }
  }

  int vfnGetDefaultOption(void* options) override {
    if (!options) return 0;
    const BRIGHTOPTION defaults{sizeof(BRIGHTOPTION), kDefaultAmount};
    std::memcpy(options, &defaults, sizeof defaults);
    return 1;
  }

  IKpiDialogInstance* vfnCreateDialogInstance(DLGTYPE& type) override;

  // Works row by row from src into *ppDest through a packed row of width * 3 bytes. A source that
  // is not 3 bytes a pixel gives 0. When DoingProgress answers 0 the work stops with 0, and a
  // buffer allocated here stays in *ppDest with the rows done so far.
  int vfnDoKpiActionEx(int, void* options, int, void* src, void*, void** ppDest, void**, int*,
                       int*, DSAIK32PCB*) override {
    const auto* opt = static_cast<const BRIGHTOPTION*>(options);
    int width = 0, height = 0, bpp = 0;
    if (!src || !buf32GetWHU(static_cast<HBUF32>(src), &width, &height, &bpp) || bpp != 3) return 0;
    if (!ppDest) return 1;  // nothing wanted back
    // A buffer is made only when the caller brought none; otherwise the rows go into the caller's.
    if (!*ppDest) {
      HBUF32 out = nullptr;
      if (!buf32Alloc(&out, 24, width, height, BUF32_KIND_PLAIN, nullptr)) return 0;
      *ppDest = out;
    }
    const int amount = opt ? opt->nAmount : kDefaultAmount;
    std::vector<BYTE> row(static_cast<size_t>(width) * 3);
    if (!BeginProgress()) return 0;
    for (int y = 0; y < height; ++y) {
      buf32Line(static_cast<HBUF32>(src), y, BUF32_LINE_READ, row.data());
      // The sum is formed as int and clamped before narrowing, so it cannot wrap: 250 + 40 gives
      // 255, and 10 - 40 gives 0.
      for (BYTE& b : row) b = static_cast<BYTE>(std::clamp(b + amount, 0, 255));
      buf32Line(static_cast<HBUF32>(*ppDest), y, BUF32_LINE_WRITE, row.data());
      // Counting y + 1 makes the last row report 100; with 200 rows the first reports 0 and the
      // second 1. Once BeginProgress has succeeded, both ways out call EndProgress.
      if (!DoingProgress((y + 1) * 100 / height)) {
        EndProgress();
        return 0;
      }
    }
    EndProgress();
    return 1;
  }
};

// The settings dialog: the amount in edit 1001.
class CBrightDialog : public IKpViewDialog {
 public:
  CBrightDialog(CKPIPlugin* plugin, UINT templ) : IKpViewDialog(plugin, templ) {}

  BOOL OnInitDialog() override {
    IKpViewDialog::OnInitDialog();
    if (auto* options = static_cast<BRIGHTOPTION*>(GetOptionPtr()))
      SetDlgItemInt(kAmountEdit, static_cast<UINT>(options->nAmount), TRUE);
    return TRUE;
  }
  LRESULT vfnMessageProc(HWND, UINT msg, UINT wParam, LONG) override {
    int amount = 0;
    // The option block follows the edit as it changes, but only while OnEditCtrl accepts the value
    // against -100 to 100; otherwise the last accepted amount stays.
    if (msg == WM_COMMAND && LOWORD(wParam) == kAmountEdit && HIWORD(wParam) == 0x0300 &&
        OnEditCtrl(kAmountEdit, -100, 100, &amount)) {
      if (auto* options = static_cast<BRIGHTOPTION*>(GetOptionPtr())) options->nAmount = amount;
    }
    return 0;
  }
  // Checks the edit once more. A refused value gives 0 and leaves options untouched; with null
  // options the check alone decides the answer.
  int vfnGetAutoOption(void* options, int) override {
    int amount = 0;
    if (!CheckEditCtrl(kAmountEdit, -100, 100, &amount, 1)) return 0;
    if (options) static_cast<BRIGHTOPTION*>(options)->nAmount = amount;
    return 1;
  }

 private:
  static constexpr int kAmountEdit = 1001;
};

// Defined out of the class because CBrightDialog has to be complete here.
IKpiDialogInstance* CSamplePlugin::vfnCreateDialogInstance(DLGTYPE& type) {
  return CreateSDKDialog(new CBrightDialog(this, kDialogTemplate), type);
}

// Must stay above thePlugin: objects of one source file are constructed in the order of their
// definitions, and the plug-in's constructor is given this one by reference.
CBrightOption g_prototype;
CSamplePlugin thePlugin(g_prototype);

}  // namespace

KPI_IMPLEMENT_EXPORTS(thePlugin)
