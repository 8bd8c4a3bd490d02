#pragma once
// Copies a title's byte stream into a file in pieces of 64 KiB, reporting
// the whole percentage before each piece and stopping when asked to.

#include "discplan/DiscRead.h"

namespace discplan {

constexpr std::uint32_t kTitleCopyPiece = 65536;

// `stream` is what the title's stream operation gave (its failure `opened`
// is passed through): null gives KLX_E_NO_STREAM. The target is created
// afresh (KLX_E_TARGET_FILE when it cannot be); what was written stays when
// the copy fails or is stopped (E_ABORT). A stream that gives no bytes
// before its reported size ends the copy with 0x8004138D, a short write
// with 0x8004138E. The progress, when given, always hears 100 at the end.
HRESULT CopyTitleStreamToFile(HRESULT opened, IUnknown* stream, const char* path, IKLXCopyProgress* progress);

}  // namespace discplan
