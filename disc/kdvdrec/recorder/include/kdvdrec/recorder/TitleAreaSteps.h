#pragma once
// The stages of a title update that put material into the title area,
// driven by the authoring context over its title writer.

#include <cstdint>
#include <string>

#include "platform/Com.h"

namespace kdvdrec {

class KdvdAuthoringContext;
class KdvdTitleWriter;

// Multiplexes the still titles into the temporary photo VOB at `path`.
HRESULT EncodeStillTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, const std::string& path,
                          std::uint32_t units);
// Writes the new video and still titles into free stretches (the still
// titles from the photo VOB), in title map order.
HRESULT WriteNewTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, const std::string& photoVob,
                       int progressBase, int progressSpan);

}  // namespace kdvdrec
