#pragma once
// Reading a camera RAW file into an image buffer through the options
// library, as a file-format reader does: the options go in, the dialog runs
// when asked (else the options apply as they are), the picture is decoded,
// developed, turned by the chosen rotation and given the chosen depth, and
// the options the user chose come back.

#include "k32Base/k32Base.h"
#include "k32RawOption/RawOption.h"

extern "C" {

// A new 24-bit or 48-bit buffer in *out (by the options' colour type), or
// null. *status (when given) is 0 when the file could not be read, 1 when
// the user cancelled the dialog or the progress callback stopped.
// `parent` is the dialog's parent window (a wxWindow*, may be null).
HBUF32 ReadRawFileToBuffer(const char* path, _RAW_OPTION* options, BOOL showSettings, void* parent,
                           RAWDEMOSAICPROC progress, int* status);
}
