#pragma once
// The disc project compilers and the data disc writer as the wizard's
// workers call them: created by class id, one operation each (slot 3).

#include "platform/Com.h"

namespace burnhub {
class ICallBack;
}
namespace discplan {
struct IKXContent;
}

namespace kdvdrec {
struct IKdvdFileFolder;
}

namespace vmbwvcd {

// The wizard's hook through which the compilers and the data writer let it
// add its own files and folders to the root folder of the disc's file tree
// (the archive copies, the PC disc's files). One operation, no IUnknown.
class IExtraFilesCallBack {
 public:
  virtual HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG unused1, LONG unused2) = 0;

 protected:
  ~IExtraFilesCallBack() = default;
};

constexpr IID IID_IKLXDVDCompile = platform::GuidFromText("{419B092C-B966-492C-8F4A-5149178273D8}");
constexpr IID IID_IKLXVCDCompile = platform::GuidFromText("{41AB6389-8DC4-46C0-9E32-B09E9C5C0A6C}");
constexpr IID IID_IKLXDataWrite = platform::GuidFromText("{F05C28B4-66F8-42CA-B4C0-3D0DCEB06C32}");

struct IKLXDVDCompileCall : IUnknown {
  virtual HRESULT Compile(discplan::IKXContent* content, burnhub::ICallBack* callback, DWORD writeOption,
                          LPCSTR volumeLabel, LPCSTR folder, LPCSTR imagePath, IExtraFilesCallBack* hook,
                          DWORD flags, DWORD menuOption, void* logSink) = 0;  // 3

 protected:
  ~IKLXDVDCompileCall() = default;
};

struct IKLXVCDCompileCall : IUnknown {
  virtual HRESULT Compile(discplan::IKXContent* content, burnhub::ICallBack* callback, DWORD flags,
                          LPCSTR volumeLabel, LPCSTR imagePath, IExtraFilesCallBack* hook, DWORD option,
                          DWORD compilerValue, void* logSink) = 0;  // 3

 protected:
  ~IKLXVCDCompileCall() = default;
};

struct IKLXDataWriteCall : IUnknown {
  virtual HRESULT Write(DWORD flags, LPCSTR volumeLabel, LPCSTR imagePath, IExtraFilesCallBack* hook,
                        burnhub::ICallBack* callback) = 0;  // 3

 protected:
  ~IKLXDataWriteCall() = default;
};

// Data writer flags.
constexpr DWORD kDataWriteDvd = 0x10002;
constexpr DWORD kDataWriteCd = 0x10001;
// VCD/SVCD flags when both archive and Joliet are on.
constexpr DWORD kCompileJolietArchive = 0x8000000;

}  // namespace vmbwvcd
