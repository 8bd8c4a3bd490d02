/*
 * Declares the COM object that callers use to start a compile and query its outcome. Compile fills
 * the core and the last result; the getters read from those two, so their answers describe the
 * latest run.
 */
#pragma once
// KLXOnDiscDVDDiscCompiler: compiles a project onto an opened disc folder
// through the recorder, keeping the disc's earlier titles.

#include "ContentObject.h"
#include "dvd/KLXOnDiscDvdCompilerCore.h"

namespace discplan {

class KLXOnDiscDVDDiscCompiler final : public KXRefCounted, public KXDual, public IKLXOnDiscDVDCompile {
 public:
  KLXOnDiscDVDDiscCompiler() = default;
  // Lets a factory that passes a server lock create the object; the lock is not used.
  explicit KLXOnDiscDVDDiscCompiler(platform::ServerLock*) {}
  KX_IUNKNOWN(IKLXOnDiscDVDCompile)

  HRESULT GetLastResult() override { return lastResult_; }
  LONG GetTitleSetCount() override { return core_.TitleSetCount(); }
  // The set number is passed to the core as it is, without a range check here.
  LONGLONG GetTitleSetSize(LONG set) override { return core_.TitleSetSize(set); }
  HRESULT Compile(DWORD mode, LPCSTR discFolder, IKXContent* content, burnhub::ICallBack* callback, DWORD updateFlags,
                  LPCSTR volumeLabel, LPCSTR tempFolder, IExtraFilesCallBack* imageHook, DWORD flags,
                  DWORD menuOption, IKLXDvdCompileLog* log) override;
  HRESULT Reserved7() override { return E_NOTIMPL; }

  KLXOnDiscDvdCompilerCore& Core() { return core_; }

 private:
  void* Lookup(REFIID riid, bool& counted);
  HRESULT Run(DWORD mode, LPCSTR discFolder, IKXContent* content, burnhub::ICallBack* callback, DWORD updateFlags,
              LPCSTR volumeLabel, LPCSTR tempFolder, IExtraFilesCallBack* imageHook, DWORD flags, DWORD menuOption,
              IKLXDvdCompileLog* log);
  // S_OK until the first Compile, so it doesn't prove that a run took place.
  HRESULT lastResult_ = S_OK;
  KLXOnDiscDvdCompilerCore core_;
};

}  // namespace discplan
