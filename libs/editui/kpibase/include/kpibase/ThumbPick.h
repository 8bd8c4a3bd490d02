#pragma once
// The thumbnail pick dialog and the Stylebox sample dialog of the effect
// settings library, which the preview server and the Stylebox host load by
// name ("k32FeUI_s"). Records pass only within one process and keep native
// pointer sizes. Kept beside the plug-in protocol, so that the preview
// server reads the records without reaching into the effect library.

#include <cstdint>

#include "kpibase/KpiProtocol.h"
#include "platform/WinTypes.h"

// One object of the pick dialog's list: its picture and two fields the
// list is handed unchanged.
struct THUMBPICKOBJ {
  void* pBuffer;
  INT_PTR nData1;
  INT_PTR nData2;
};

struct THUMBPICKPARAM {
  int32_t nObjects;        // in: number of selected objects; out (OK): the chosen one
  THUMBPICKOBJ* pObjects;  // the objects (null with one object)
  void* hObjectList;       // the host's object list handle (several objects)
  int32_t bFillList;       // non-zero: the dialog fills its list with the objects
  void* pCurrentBuffer;    // the current object's picture
  RECT rcThumb;            // in: the thumbnail (its size counts); out (OK): the chosen part
  HPALETTE hPalette;       // used to draw and resample; null for none
  void** ppSourceBuf;      // receives the picture the thumbnail comes from
  void** ppThumbBuf;       // receives the cut thumbnail; null: the whole picture is it
};

// The Stylebox sample dialog's record from the host.
struct ADDDLGPARAM {
  void* pThumbnail;          // shown and copied into the sample
  const char* pszName;       // the initial sample name
  BYTE hostData[28];         // handed back unchanged
  HPALETTE hPalette;         // for drawing; null for none
  DSAIK32PCB* pHost;         // the host's callback record (queries 272, 1004, 2003)
};

constexpr int STYLEBOX_NAME_SIZE = 264;  // at most 259 characters are taken
constexpr int STYLEBOX_NAME_MAX = 259;

// What the host receives when the user confirms (zero-filled first).
struct STYLEBOXSAMPLE {
  void* pThumbnail;                    // a new copy of the shown thumbnail; the host owns it
  HPALETTE hPalette;
  char szName[STYLEBOX_NAME_SIZE];
  BYTE hostData[28];
};

// Host queries of the sample dialog.
constexpr int ADDDLG_CB_START = 272;     // (dialog, 336, host data): 0 cancels
constexpr int ADDDLG_CB_SAMPLE = 1004;   // (0, 0, STYLEBOXSAMPLE*)
constexpr int ADDDLG_CB_NO_DIALOG = 2003;  // mode 0: (0, parent, ADDDLGPARAM*)

extern "C" {
// 1 OK (the chosen index and part written back), 2 Cancel, 0 failure.
int k32ShowPickDlg(THUMBPICKPARAM* record, HWND parent);
// Mode 3 is taken as 0 and 4 as 1: 0 leaves the job to the host (its
// answer to 2003), 1 updates a sample, 2 adds a palette ramp sample.
// Answers 1 OK, 2 Cancel, or the host's answer in mode 0.
int k32ShowAddDlg(ADDDLGPARAM* record, HWND parent, int mode);

using PFN_k32ShowPickDlg = int (*)(THUMBPICKPARAM*, HWND);
using PFN_k32ShowAddDlg = int (*)(ADDDLGPARAM*, HWND, int);
}
