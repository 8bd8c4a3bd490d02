#pragma once
// The Video CD and Super Video CD compilers' working interface, and where
// they get their disc writer from.

#include "burnhub/CBurnCallback.h"
#include "discplan/VcdWriter.h"

namespace discplan {

constexpr IID IID_IKLXVCDCompile = GuidFromText("{41AB6389-8DC4-46C0-9E32-B09E9C5C0A6C}");
struct IKLXVCDCompile : IUnknown {
  // Compiles `content` and writes the disc image to `imagePath`. `callback`
  // and `hook` may be null. Bit 0 of `option`: stop after the last title
  // instead of going back to the first. The result is also kept for
  // GetLastResult.
  virtual HRESULT Compile(IKXContent* content, burnhub::ICallBack* callback, DWORD flags, const char* volumeLabel,
                          const char* imagePath, IExtraFilesCallBack* hook, LONG option, LONG compilerValue,
                          IUnknown* logSink) = 0;
  virtual HRESULT GetLastResult() = 0;

 protected:
  ~IKLXVCDCompile() = default;
};

// Makes the writer of class CLSID_VcdDiscEngine or CLSID_SvcdDiscEngine
// with one reference for the caller.
using VcdWriterFactory = HRESULT (*)(REFCLSID writerClass, IVcdEngineWriter** writer);

// Sets the factory the compilers create their writers with and returns the
// one before. Without one a compile fails with REGDB_E_CLASSNOTREG.
VcdWriterFactory SetVcdWriterFactory(VcdWriterFactory factory);

}  // namespace discplan
