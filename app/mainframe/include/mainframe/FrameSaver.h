#pragma once
// Saving frames of a multi-frame picture (the pages of a TIFF file, the
// frames of an animated GIF) as files of their own, in the source's format.

#include <string>

#include "platform/WinTypes.h"

namespace browsecmd {

// The number of frames the file data describes (at least 1); 0 for no data.
int FrameCountOf(HGLOBAL fileData);

// Reads frame `number` (from 1) of the file described by `fileData` and
// writes it to `outputPath` in the source's format; the target is replaced
// only by a whole file. 1 on success; otherwise the reason is left as the
// common library's pending error and the answer is 0.
int SaveOneFrame(const std::string& sourcePath, int number, HGLOBAL fileData, const std::string& outputPath);

}  // namespace browsecmd
