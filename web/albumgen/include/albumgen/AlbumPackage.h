#pragma once
// The self-extracting package of an album: the unpacking program, then a
// cabinet of every file of the album folder, then the trailer.
#include <cstdint>
#include <string>
#include <vector>

namespace albumgen {

// Writes outputFolder + programName from `stub` and the files of
// `albumFolder`. The package is written to a temporary file and renamed, so
// a failed build leaves an earlier package of that name as it was. False
// with a reason.
bool BuildPackageProgram(const std::string& albumFolder, const std::string& outputFolder,
                         const std::string& programName, const std::vector<uint8_t>& stub,
                         std::string& error);

}  // namespace albumgen
