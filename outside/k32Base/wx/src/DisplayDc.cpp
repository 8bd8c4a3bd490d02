#include "k32Base/k32DisplayWx.h"

#include <memory>

#include "k32Base/k32Display.h"
#include "k32common/HandleTable.h"
#include "platform/LastError.h"
#include "platform/ui/DibImage.h"

namespace k32display {

namespace {

k32common::HandleTable<HDC, wxDC>& Dcs() {
  static k32common::HandleTable<HDC, wxDC> table;
  return table;
}

// Device contexts are used on the user-interface thread only, so the one
// found stays alive for the call.
BOOL DrawIntoDc(HDC handle, const RECT* area, const BYTE* packedDib, size_t length) {
  const auto dc = Dcs().Find(handle);
  if (!dc || !area || !packedDib) return platform::FailWith(ERROR_INVALID_HANDLE);
  const wxRect dest(area->left, area->top, area->right - area->left, area->bottom - area->top);
  return platform::ui::DrawDib(*dc, dest, {packedDib, length}) ? TRUE : FALSE;
}

}  // namespace

// The table does not own the device context: it shares it without deleting.
DisplayDc::DisplayDc(wxDC& dc) : handle_(Dcs().Add(std::shared_ptr<wxDC>(&dc, [](wxDC*) {}))) {
  disp32SetDrawProc(&DrawIntoDc);
}

DisplayDc::~DisplayDc() { Dcs().Take(handle_); }

}  // namespace k32display
