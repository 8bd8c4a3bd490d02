#pragma once
// Drawing of display runs (k32Base/k32Display.h) into wxWidgets device
// contexts. A DisplayDc gives a device context a handle for the display
// functions for as long as it lives; a handle that is not (or no longer)
// registered is refused.

#include <wx/dc.h>

#include "platform/WinTypes.h"

namespace k32display {

class DisplayDc {
 public:
  explicit DisplayDc(wxDC& dc);
  ~DisplayDc();
  DisplayDc(const DisplayDc&) = delete;
  DisplayDc& operator=(const DisplayDc&) = delete;

  HDC Handle() const { return handle_; }

 private:
  HDC handle_;
};

}  // namespace k32display
