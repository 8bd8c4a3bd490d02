#pragma once
// What the plug-in's action hands to the lens distortion dialog.

#include "Barrelfix/LensOption.h"
#include "k32Base/k32Base.h"
#include "kpibase/KpiProtocol.h"

struct LENSDIALOGCALL {
  HWND hWndParent;
  HBUF32 hSource;       // the full-size source (the host's)
  HBUF32 hMask;         // may be null
  HBUF32* phResult;     // the result slot; holds an allocated picture
  int nImageType;
  int nActionParam;
  int nActionFlags;
  LENSOPTION* pOptions; // the working block; on OK holds the settings to keep
  DSAIK32PCB* pPCB;     // may be null
};

// Runs the dialog modally. 1 after OK (the result slot holds the corrected
// picture, or a copy of the source when every setting is at its default),
// 0 after Cancel, -1 when the dialog cannot start.
int RunLensDialog(HINSTANCE resources, LENSDIALOGCALL& call);
