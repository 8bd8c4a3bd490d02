#pragma once
// What the parts of the calendar plug-in share: its resource library and
// texts, its message box, its folder and the record with which the action
// opens the designer.

#include <filesystem>
#include <string>

#include "calendar/CalOption.h"
#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

// The record the action hands to the designer.
struct CALACTIONPARAM {
  HWND hWndParent;
  HBUF32 hPicture;      // the mask-merged copy, or the host's source
  HBUF32 hDisplay;      // the picture to show (the same here: displays have no palette)
  CALENDAROPTION* pOptions;
  int nImageType;
  int nXResolution;     // of the picture, dots per inch
  int nYResolution;
  int nPaletteEntries;  // 0: true-colour display
  HPALETTE hPalette;    // the host's palette of the picture, or null
  HPALETTE hMadePalette;
  COLORREF crFill;      // white, the canvas of the mask merge
};

// The resource library "Calendar_Res"; null when it is missing.
HINSTANCE CalResources();
std::string CalText(UINT id);
// The plug-in's own folder (where its help files lie).
std::filesystem::path CalPluginFolder();
// The shipped styles, "Calendar.dat": beside the plug-in in a build tree,
// in the program's data folder (<prefix>/share/vmb) once installed.
std::filesystem::path CalStyleFile();

// The plug-in's message box: text `id` (470..499 from the plug-in's texts,
// else the common table), titled with the item name. With keep = 0 the
// pending error of the common library is dropped first.
int ShowCalendarError(HWND owner, int id, int module, int place1, int place2, int keep);

// Runs the designer modally: IDOK after Close, 0 when it could not start.
int RunCalendarDesigner(CALACTIONPARAM& param);
