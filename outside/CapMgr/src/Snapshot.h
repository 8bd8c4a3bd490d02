#pragma once
#include "Session.h"

namespace capmgr {
// One frame of the connected driver at the current format as a packed DIB
// (malloc'd; the caller frees it).
bool Snapshot(const Session& s, BYTE** dib, DWORD* size);
}  // namespace capmgr
