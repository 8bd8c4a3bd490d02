#pragma once
// The Video CD and Super Video CD writer leaves its disc as a BIN of raw
// 2352-byte mode 2 sectors with a cue sheet beside it (same name, ".cue");
// the burn engine records a CD-XA image (burnhub/CdxaImage.h). These turn
// the one into the other in the work folder, between the compile and the
// burn.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "burnhub/BurnInterfaces.h"

namespace vmbwvcd {

// The tracks of a cue sheet that describes a BIN of `sectors` raw sectors:
// the start (index 01) of each track and, last, `sectors`. The sheet must
// name one file and tracks 01, 02, ... in order, all MODE2/2352, each with
// an index 01; the first track starts at 00:00:00, the starts rise and lie
// inside the BIN, at most 99 tracks. BURN_E_BADSOURCE otherwise.
HRESULT ReadCueTracks(std::string_view sheet, uint64_t sectors, std::vector<DWORD>* starts);

// Rewrites the writer's BIN at `image` (its cue sheet beside it) as the
// burn engine's CD-XA image under the same name, and removes the cue sheet.
// `aborted` is asked between runs of sectors (E_ABORT). On failure the BIN
// and the cue sheet are left as they were and nothing else remains.
HRESULT ConvertVcdImage(const std::string& image, const std::function<bool()>& aborted = {});

}  // namespace vmbwvcd
