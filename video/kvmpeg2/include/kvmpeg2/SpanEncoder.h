#pragma once
// Re-encoding a span of a source MPEG file into a piece that matches it:
// pictures mark-in to mark-out (both included) into an elementary video
// stream, or samples mark-in up to mark-out into an MPEG audio stream, with
// the source's kind, size, rates and sound. Used where a copied segment must
// be joined to its neighbours.

#include <functional>
#include <string>

#include "platform/Export.h"

namespace kvmpeg2 {

// Called after every frame or block of sound; an answer below 1 cancels.
using SpanProgress = std::function<long()>;

// True when the piece was written; otherwise nothing is left at `target`.
VMB_EXPORT bool EncodeSourceSpan(const std::string& source, const std::string& target,
                                                             long markIn, long markOut, bool video,
                                                             const SpanProgress& progress);

}  // namespace kvmpeg2
