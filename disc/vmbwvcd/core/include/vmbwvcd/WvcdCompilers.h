#pragma once
// The disc project compilers and the data disc writer as the wizard's
// workers call them: created by class id, one operation each (slot 3). The
// interfaces are the disc project server's own.

#include "discplan/DataWriter.h"
#include "discplan/DvdCompiler.h"
#include "discplan/ExtraFiles.h"
#include "discplan/VcdCompile.h"

namespace vmbwvcd {

// The wizard's hook through which the compilers and the data writer let it
// add its own files and folders to the root folder of the disc's file tree
// (the archive copies, the PC disc's files).
using discplan::IExtraFilesCallBack;

using discplan::IID_IKLXDataWrite;
using discplan::IID_IKLXDVDCompile;
using discplan::IID_IKLXVCDCompile;
using IKLXDVDCompileCall = discplan::IKLXDVDCompile;
using IKLXVCDCompileCall = discplan::IKLXVCDCompile;
using IKLXDataWriteCall = discplan::IKLXDataWrite;

// Data writer flags.
constexpr DWORD kDataWriteDvd = 0x10002;
constexpr DWORD kDataWriteCd = 0x10001;
// VCD/SVCD flags when both archive and Joliet are on.
constexpr DWORD kCompileJolietArchive = 0x8000000;

}  // namespace vmbwvcd
