/*
 * Declares the COM face of DVD compilation and the worker behind it. The outer object holds the
 * inner one and that holds the core, so their state lives as long as the COM object. Title set
 * figures asked for after a run come from the tables the core filled during it.
 */
#pragma once
// KLXDVDDiscCompiler: the COM class a disc wizard creates to turn a disc
// project into a DVD-Video folder and image, and the inner object that sets
// the compiler core up for each run.

#include "ContentObject.h"
#include "dvd/KLXDvdCompilerCore.h"

namespace discplan {

// Keeps the flags between SetCompileFlags and the run that passes them to the core; values set
// later take effect at the next run.
class KLXDvdCompilerInner {
 public:
  HRESULT CompileAndWrite(IKXContent* content, burnhub::ICallBack* callback, DWORD writeOption, LPCSTR volumeLabel,
                          LPCSTR folder, LPCSTR imagePath, IExtraFilesCallBack* imageHook);
  HRESULT CompileOnly(IKXContent* content, burnhub::ICallBack* callback, DWORD ignored, LPCSTR folder);
  HRESULT SetCompileFlags(DWORD flags, DWORD menuOption) {
    flags_ = flags;
    menuOption_ = menuOption;
    return S_OK;
  }
  LONG TitleSetCount() const { return core_.TitleSetCount(); }
  LONGLONG TitleSetSize(LONG set) const { return core_.TitleSetSize(set); }
  KLXDvdCompilerCore& Core() { return core_; }

 private:
  HRESULT SetUp(IKXContent* content, burnhub::ICallBack* callback);
  KLXDvdCompilerCore core_;
  DWORD flags_ = 0;
  DWORD menuOption_ = 0;
};

class KLXDVDDiscCompiler final : public KXRefCounted, public KXDual, public IKLXDVDCompile {
 public:
  KLXDVDDiscCompiler() = default;
  explicit KLXDVDDiscCompiler(platform::ServerLock*) {}
  KX_IUNKNOWN(IKLXDVDCompile)

  HRESULT Compile(IKXContent* content, burnhub::ICallBack* callback, DWORD writeOption, LPCSTR volumeLabel,
                  LPCSTR folder, LPCSTR imagePath, IExtraFilesCallBack* imageHook, DWORD flags, DWORD menuOption,
                  IKLXDvdCompileLog* log) override;
  HRESULT CompileToFolder(IKXContent* content, burnhub::ICallBack* callback, DWORD ignored, LPCSTR folder,
                          DWORD flags, DWORD menuOption, IKLXDvdCompileLog* log) override;
  HRESULT GetLastResult() override { return lastResult_; }
  LONG GetTitleSetCount() override { return inner_.TitleSetCount(); }
  // Sets count from 1; a number outside the placed sets gives 0.
  LONGLONG GetTitleSetSize(LONG set) override { return inner_.TitleSetSize(set); }

  KLXDvdCompilerInner& Inner() { return inner_; }

 private:
  void* Lookup(REFIID riid, bool& counted);
  // Holds the result of the latest run of either kind; S_OK also stands for no run yet.
  HRESULT lastResult_ = S_OK;
  KLXDvdCompilerInner inner_;
};

}  // namespace discplan
