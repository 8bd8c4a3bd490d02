#pragma once
// The record a settings dialog hands to the before/after preview: the
// action's images, options and callback record.

#include "kpibase/KpiProtocol.h"

struct tagFORMATPARAM {
  void* pSrcPalette;    // points to the source palette handle
  void* pDestPalette;   // where the result palette handle goes
  RECT rcCropThumbnail; // the thumbnail area the user chose
  int32_t nDestImageType;  // buffer type of the result; 0 keeps the source type
};

struct tagKPVIEWPARAM {
  HWND hWndParent;          // the dialog
  void* pSrcBuf;            // source buffer (one object)
  void* pSrcMask;           // source selection mask or null
  void** ppDestBuf;         // where the result buffer goes
  int32_t nSrcImageType;    // buffer type of the source
  int32_t nQualityLevel;    // first argument of every effect call
  int32_t nActionType;      // the action flags
  void* pOptions;           // the caller's option block
  DSAIK32PCB* pdsPCB;       // the action's callback record
  int32_t bSupportMask;     // the effect produces a result mask
  tagFORMATPARAM* pFormatParam;
};
