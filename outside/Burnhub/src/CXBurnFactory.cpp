/*
 * Runs burns and erases on a worker thread, one at a time, and reports to the page through its
 * callback. Burn and Erase gather what the job needs and hand it to Run, which claims the busy
 * flag, starts the thread and posts the notifications. The thread uses this object and the
 * callback, so both must outlast it; the destructor waits for that.
 */
#include "burnhub/CXBurnFactory.h"

namespace burnhub {

namespace {

// The callback's progress, for a device; also stops the device when the
// page's abort flag is set.
class ProgressRelay final : public IKCDRProgress {
 public:
  explicit ProgressRelay(ICallBack* callback) : callback_(callback) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IKCDRProgress::Iid())) return E_NOINTERFACE;
    *ppv = static_cast<IKCDRProgress*>(this);
    return S_OK;
  }
  // The relay lives on the worker's stack, so reference counts do not govern its life. A device
  // must not keep it after the job returns.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT Function(LONG status) override { return callback_->Function(status); }
  HRESULT Progress(LONG percent, LONG* cancel) override {
    LONG c = 0;
    callback_->Progress(percent, &c);
    // Either the callback's own cancel value or the abort flag stops the device.
    if (callback_->IsAbort()) c = 1;
    if (cancel) *cancel = c;
    return S_OK;
  }

 private:
  ICallBack* callback_;
};

}  // namespace

CXBurnFactory::~CXBurnFactory() { Wait(); }

void CXBurnFactory::Wait() {
  if (worker_.joinable()) worker_.join();
}

HRESULT CXBurnFactory::InitReg(const char* module, const char* version) {
  if (module == nullptr || version == nullptr) return E_INVALIDARG;
  settingsKey_ = std::string("Software\\") + module + "\\" + version;
  return S_OK;
}

template <class Work>
HRESULT CXBurnFactory::Run(ICallBack* callback, IBurnDevice* device, Work work) {
  // The exchange tests and claims in one step, so two callers cannot both start. Run uses up the
  // device reference on this path as well as in the worker.
  if (busy_.exchange(true)) {
    device->Release();
    return BURN_E_BUSY;
  }
  // Assigning to a thread that is still joinable would end the process, so the finished one is
  // joined first.
  Wait();  // the last worker has posted its end
  callback->PostResult(WM_WVCD_NOTIFY, kNotifyControls, 2);
  callback->PostResult(WM_WVCD_NOTIFY, kNotifyBusy, 1);
  worker_ = std::thread([this, callback, device, work] {
    ProgressRelay relay(callback);
    const HRESULT hr = work(device, &relay);
    device->Release();
    callback->PostResult(WM_WVCD_NOTIFY, kNotifyControls, 3);
    callback->PostResult(WM_WVCD_NOTIFY, kNotifyBusy, 0);
    // Cleared before the end is posted, so a page that answers kNotifyEnd with a new job is not
    // refused as busy.
    busy_ = false;
    callback->PostResult(WM_WVCD_NOTIFY, kNotifyEnd, FAILED(hr) ? hr : 1);
  });
  return S_OK;
}

HRESULT CXBurnFactory::Burn(const BurnRequest& request) {
  if (!request.source || !request.callback || !request.devices) return E_INVALIDARG;
  ISectorSource* source = nullptr;
  HRESULT hr = request.source->CreateSource(&source);
  if (FAILED(hr)) return hr;
  IBurnDevice* device = request.devices->GetActiveDevice();
  if (!device) {
    source->Release();
    return BURN_E_NODEVICE;
  }
  DWORD options = 0;
  LONG speed = -1;
  if (const CBurnDevUIParam* p = request.params) {
    if (p->GetTestWrite()) options |= kBurnTestWrite;
    if (p->GetAppendable()) options |= kBurnLeaveOpen;
    if (p->GetBurnProof()) options |= kBurnUnderrunFree;
    if (p->GetReformatDVDPlusRW()) options |= kBurnReformat;
    speed = p->GetRecordSpeed();
  }
  device->SetSpeed(speed);
  request.callback->Reset();
  // Source and options are captured by value because Burn returns while the job is still running.
  hr = Run(request.callback, device, [source, options](IBurnDevice* d, IKCDRProgress* progress) {
    const HRESULT result = d->Burn(source, options, progress);
    source->Release();
    return result;
  });
  // A failed Run never called the lambda, so the source is still to be released here.
  if (FAILED(hr)) source->Release();
  return hr;
}

HRESULT CXBurnFactory::Erase(const EraseRequest& request) {
  if (request.kind != 2 || !request.callback || !request.devices) return E_INVALIDARG;
  IBurnDevice* device = request.devices->GetActiveDevice();
  if (!device) return BURN_E_NODEVICE;
  const DWORD fast = request.fast;
  request.callback->Reset();
  return Run(request.callback, device,
             [fast](IBurnDevice* d, IKCDRProgress* progress) { return d->Erase(fast, progress); });
}

}  // namespace burnhub
