#include "k32Base/k32DisplayWx.h"

#include <mutex>
#include <unordered_map>

#include "k32Base/k32Display.h"
#include "platform/LastError.h"
#include "platform/ui/DibImage.h"

namespace k32display {

namespace {

class DcTable {
 public:
  static DcTable& Instance() {
    static DcTable table;
    return table;
  }
  HDC Add(wxDC& dc) {
    std::lock_guard lock(mutex_);
    const uintptr_t key = next_++;
    dcs_.emplace(key, &dc);
    return reinterpret_cast<HDC>(key);
  }
  void Remove(HDC handle) {
    std::lock_guard lock(mutex_);
    dcs_.erase(reinterpret_cast<uintptr_t>(handle));
  }
  wxDC* Find(HDC handle) const {
    std::lock_guard lock(mutex_);
    const auto it = dcs_.find(reinterpret_cast<uintptr_t>(handle));
    return it == dcs_.end() ? nullptr : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<uintptr_t, wxDC*> dcs_;
  uintptr_t next_ = 0x1000;
};

// Device contexts are used on the user-interface thread only, so the one
// found stays alive for the call.
BOOL DrawIntoDc(HDC handle, const RECT* area, const BYTE* packedDib, size_t length) {
  wxDC* dc = DcTable::Instance().Find(handle);
  if (!dc || !area || !packedDib) return platform::FailWith(ERROR_INVALID_HANDLE);
  const wxRect dest(area->left, area->top, area->right - area->left, area->bottom - area->top);
  return platform::ui::DrawDib(*dc, dest, {packedDib, length}) ? TRUE : FALSE;
}

}  // namespace

DisplayDc::DisplayDc(wxDC& dc) : handle_(DcTable::Instance().Add(dc)) {
  disp32SetDrawProc(&DrawIntoDc);
}

DisplayDc::~DisplayDc() { DcTable::Instance().Remove(handle_); }

}  // namespace k32display
