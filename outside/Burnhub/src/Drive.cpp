/*
 * Default answers for drives that lack raw reading or in-place writing of their own.
 */
#include "Drive.h"

namespace burnhub {

HRESULT Drive::ReadRawSectors(DWORD, DWORD, BYTE*, DWORD* read) {
  *read = 0;
  return E_NOTIMPL;
}

HRESULT Drive::WriteSectorsAt(DWORD, DWORD, const BYTE*) { return BURN_E_NOMEDIA; }

HRESULT Drive::FinishRandomAccess(DWORD) { return S_OK; }

}  // namespace burnhub
