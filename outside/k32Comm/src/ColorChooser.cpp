/*
 * Forwards the colour dialog to the dialog part, loaded on first use; FALSE when it is missing.
 */
#include "k32Comm/ColorChooser.h"

#include "DialogEntryPoints.h"
#include "DialogModule.h"

extern "C" BOOL k32ChooseColor(HWND owner, COLORREF* colour) {
  if (!colour) return FALSE;
  const auto choose = k32comm::DialogModule::Find<K32COMMUI_CHOOSECOLOR>(kK32CommUiChooseColor);
  return choose ? choose(owner, colour) : FALSE;
}
