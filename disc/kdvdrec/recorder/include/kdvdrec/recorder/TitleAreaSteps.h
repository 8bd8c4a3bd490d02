#pragma once
// The stages of a title update that put material into the title area,
// driven by the authoring context over its title writer.

#include <cstdint>
#include <string>

#include "kdvdrec/media/KdvdProgress.h"
#include "platform/Com.h"

namespace kdvdrec {

class KdvdAuthoringContext;
class KdvdTitleWriter;

// Multiplexes the still titles into the temporary photo VOB at `path`.
HRESULT EncodeStillTitles(KdvdAuthoringContext& context, const std::string& path, std::uint32_t units,
                          IKdvdProgress* progress);
// Writes the new video and still titles into free stretches (the still
// titles from the photo VOB), in title map order.
HRESULT WriteNewTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, const std::string& photoVob,
                       IKdvdProgress* progress);

}  // namespace kdvdrec
