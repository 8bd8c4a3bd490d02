/*
 * Turns progress calls into messages posted to the page's window. Posting does not wait for the
 * page, so a burn thread is not held up by it.
 */
#include "burnhub/CBurnCallback.h"

#include "platform/ui/Messages.h"

namespace burnhub {

HRESULT CBurnCallback::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  // IUnknown is reached through both bases, so one is fixed to give the object a single identity.
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IKCDRProgress::Iid())) {
    *ppv = static_cast<IKCDRProgress*>(this);
  } else if (IsEqualIID(riid, IKdvdProgress::Iid())) {
    *ppv = static_cast<IKdvdProgress*>(this);
  } else {
    return E_NOINTERFACE;
  }
  return S_OK;
}

HRESULT CBurnCallback::Function(LONG status) { return PostResult(WM_WVCD_NOTIFY, kNotifyStatus, status); }

HRESULT CBurnCallback::Progress(LONG percent, LONG* cancel) {
  PostResult(WM_WVCD_NOTIFY, kNotifyPercent, percent);
  if (cancel) *cancel = abort_ ? 1 : 0;
  return S_OK;
}

HRESULT CBurnCallback::PostResult(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without a window the report is dropped, yet S_FALSE still counts as success.
  if (window_ == nullptr) return S_FALSE;
  return PostMessage(window_, message, wParam, lParam) ? S_OK : E_FAIL;
}

}  // namespace burnhub
