/*
 * Serves the compile calls of the COM class: each stores the options and the log sink, lets the
 * inner object prepare the core for the given content, runs it and keeps the result for
 * GetLastResult. The core outlives the run, and each run sets pool, callback, content and flags
 * again.
 */
#include "dvd/KLXDVDDiscCompiler.h"

#include "platform/ComDual.h"

namespace discplan {

// Must run before either core call, because the core's Build refuses to work without content or a
// record pool. The first failing step ends the setup and becomes the run's result.
HRESULT KLXDvdCompilerInner::SetUp(IKXContent* content, burnhub::ICallBack* callback) {
  void* pool = nullptr;
  if (HRESULT hr = TheRecordPool().QueryInterface(IID_IKXRecordPool, &pool); FAILED(hr)) return hr;
  if (HRESULT hr = core_.SetRecordPool(static_cast<IKXRecordPool*>(pool)); FAILED(hr)) return hr;
  core_.SetProgressCallback(callback);
  if (HRESULT hr = core_.SetContent(content); FAILED(hr)) return hr;
  core_.SetFlags(flags_, menuOption_);
  return S_OK;
}

HRESULT KLXDvdCompilerInner::CompileAndWrite(IKXContent* content, burnhub::ICallBack* callback, DWORD writeOption,
                                             LPCSTR volumeLabel, LPCSTR folder, LPCSTR imagePath,
                                             IExtraFilesCallBack* imageHook) {
  if (HRESULT hr = SetUp(content, callback); FAILED(hr)) return hr;
  auto* build = AskRaw<IKXContentBuild>(content, IID_IKXContentBuild);
  if (build == nullptr) return E_NOINTERFACE;
  // The content gets the menu option too, before compiling; the folder-only run leaves out this
  // step.
  if (HRESULT hr = build->SetCompilerValue(static_cast<LONG>(menuOption_)); FAILED(hr)) return hr;
  return core_.CompileAndWrite(writeOption, volumeLabel, folder, imagePath, imageHook);
}

HRESULT KLXDvdCompilerInner::CompileOnly(IKXContent* content, burnhub::ICallBack* callback, DWORD, LPCSTR folder) {
  if (HRESULT hr = SetUp(content, callback); FAILED(hr)) return hr;
  return core_.CompileOnly(folder);
}

void* KLXDVDDiscCompiler::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXDVDCompile)) return static_cast<IKLXDVDCompile*>(this);
  // Both interface ids answer with the same dual pointer; the cast picks the right base of an
  // object that has several.
  if (IsEqualIID(riid, IID_IKLXDVDDiscCompilerDual) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    return static_cast<IKXDual*>(this);
  }
  return nullptr;
}

HRESULT KLXDVDDiscCompiler::Compile(IKXContent* content, burnhub::ICallBack* callback, DWORD writeOption,
                                    LPCSTR volumeLabel, LPCSTR folder, LPCSTR imagePath,
                                    IExtraFilesCallBack* imageHook, DWORD flags, DWORD menuOption,
                                    IKLXDvdCompileLog* log) {
  // The options go in first, since SetUp hands the stored values to the core.
  inner_.SetCompileFlags(flags, menuOption);
  inner_.Core().SetLogSink(log);
  lastResult_ = inner_.CompileAndWrite(content, callback, writeOption, volumeLabel, folder, imagePath, imageHook);
  return lastResult_;
}

HRESULT KLXDVDDiscCompiler::CompileToFolder(IKXContent* content, burnhub::ICallBack* callback, DWORD ignored,
                                            LPCSTR folder, DWORD flags, DWORD menuOption, IKLXDvdCompileLog* log) {
  inner_.SetCompileFlags(flags, menuOption);
  inner_.Core().SetLogSink(log);
  lastResult_ = inner_.CompileOnly(content, callback, ignored, folder);
  return lastResult_;
}

}  // namespace discplan
