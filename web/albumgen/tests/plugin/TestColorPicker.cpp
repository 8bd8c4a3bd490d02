// A stand-in for the colour-picker plug-in. The red byte of the colour it is
// shown says what it answers: 1 picks 0x30/0x20/0x10, 2 answers -1 (declines),
// anything else answers 0 (the user closed it). A record that is not the
// 188-byte one with only its own fields set is answered with 7. Built a
// second time with the entry under another name, as a plug-in without it.
#include <cstdint>

#include "albumgen/ColorPicker.h"
#include "platform/Export.h"

#ifdef PICKER_WITHOUT_ENTRY
#define ShowColorPickerDlg ShowSomethingElse
#endif

extern "C" VMB_EXPORT int ShowColorPickerDlg(albumgen::COLORPICKERINFO* info, HWND) {
  uint8_t* record = reinterpret_cast<uint8_t*>(info);
  const uint32_t size = record[0] | record[1] << 8 | record[2] << 16 | static_cast<uint32_t>(record[3]) << 24;
  if (size != 188 || record[4] != 1) return 7;
  for (int i = 5; i < 188; ++i)
    if ((i < 36 || i > 38) && record[i] != 0) return 7;
  switch (record[36]) {
    case 1:
      record[56] = 0x30;
      record[57] = 0x20;
      record[58] = 0x10;
      return 1;
    case 2:
      return -1;
    default:
      return 0;
  }
}
