#pragma once
// Joliet names on a (Super) Video CD image. The image program writes an ISO
// 9660 file system only; this adds the Joliet volume descriptor, path tables
// and directories in the free sectors of the file-system area (below the
// disc's own information files at sector 150), so that computers show the
// long names of the files the caller put on the disc. The image is a raw
// bin file of 2352-byte mode 2 sectors; every sector written gets its error
// codes anew.

#include <string>

#include "platform/WinTypes.h"

namespace kdvdrec {
class CImageFolder;
}

namespace discplan {

// The WriteDisc flag that asks for the Joliet names.
constexpr DWORD kVcdFlagJoliet = 0x8000000;

// `extras` (may be null) is the caller's file tree, whose wide names become
// the Joliet names of its entries; other entries keep their ISO names.
// E_FAIL when the image is not one this code can read or the Joliet tree
// does not fit in the free sectors; the image may then be partly changed.
HRESULT AddJolietToVcdImage(const std::string& binPath, const kdvdrec::CImageFolder* extras,
                            const std::string& volumeLabel);

// Fills in the EDC and ECC of a raw mode 2 form 1 sector (2352 bytes).
void SealMode2Form1Sector(unsigned char* sector);

}  // namespace discplan
