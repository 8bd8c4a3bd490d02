// The burn page's view of the engine's notifications: the part of
// CXBurnFactory that touches windows, kept in BurnhubUi with the callback.
#include <algorithm>
#include <string>

#include "burnhub/CXBurnFactory.h"
#include "platform/uiframe/Controls.h"
#include "platform/uiframe/DialogControls.h"

namespace burnhub {

// Turns one notification into changes of the progress bar and text controls named in the record.
// Kinds without a case give S_FALSE and change nothing.
HRESULT CXBurnFactory::OnCBNotifyFilter(const BurnNotifyRecord& record) {
  if (record.window == nullptr) return E_INVALIDARG;
  CProgressCtrl progress(record.window, record.progressBar);
  switch (record.type) {
    case kNotifyStatus:
      progress.SetPos(0);
      platform::SetDlgItemText(record.window, record.secondText, "");
      return S_OK;
    case kNotifyPercent: {
      // Values outside the range are pinned: 250 shows as 100% and -5 as 0%.
      const int percent = static_cast<int>(std::clamp<LPARAM>(record.value, 0, 100));
      progress.SetRange32(0, 100);
      progress.SetPos(percent);
      platform::SetDlgItemText(record.window, record.secondText, std::to_string(percent) + "%");
      return S_OK;
    }
    case kNotifyEnd:
      progress.SetRange32(0, 100);
      // CXBurnFactory::Run posts 1 for success and the failed HRESULT otherwise, so a failed job
      // empties the bar.
      progress.SetPos(record.value == 1 ? 100 : 0);
      platform::SetDlgItemText(record.window, record.secondText, "");
      return S_OK;
    case kNotifyText: {
      // The value carries a pointer here, so the text must still exist when the record is handled.
      const auto* text = reinterpret_cast<const char*>(record.value);
      if (text == nullptr) return E_INVALIDARG;
      platform::SetDlgItemText(record.window, record.statusText, text);
      return S_OK;
    }
    default:
      return S_FALSE;
  }
}

}  // namespace burnhub
