#pragma once
// The stages of a title update that put material into the title area,
// driven by the authoring context over its title writer.

#include <string>

#include "platform/Com.h"

namespace kdvdrec {

class CDiscReader;
class KdvdAuthoringContext;
class KdvdTitleWriter;

// Multiplexes the still titles into the temporary photo VOB at `path`.
HRESULT EncodeStillTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, const std::string& path,
                          std::uint32_t units);
// Takes the titles made of material on the opened disc into the title area;
// `rewriteSpan` gets the progress share of rewriting their navigation packs.
HRESULT CollectOnDiscTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context, CDiscReader& disc,
                            int* rewriteSpan);
HRESULT UpdateOnDiscVobus(KdvdTitleWriter& writer, KdvdAuthoringContext& context);
// Writes the new video and still titles into free stretches.
HRESULT WriteNewTitles(KdvdTitleWriter& writer, KdvdAuthoringContext& context);

}  // namespace kdvdrec
