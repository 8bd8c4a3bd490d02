#pragma once
#include "Session.h"

namespace capmgr {
// Records into request.path until the limit or the idle notification's 0.
// False with the error recorded when no playable file was written.
bool Record(Session& s, const KVC_CAPTUREREQ& request);
}  // namespace capmgr
