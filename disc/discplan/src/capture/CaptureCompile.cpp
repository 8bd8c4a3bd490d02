/*
 * Runs the shared compile step as one chain of HRESULTs, where each stage runs only while the
 * earlier ones succeeded and the first failure is what the caller gets back.
 */
#include "capture/CaptureCompile.h"

#include "discplan/RecordPool.h"

namespace discplan {

HRESULT CompileCaptureProject(KLXOnDiscDvdCompilerCore& core, IKXContentCenterEdit* project, HRESULT setUp,
                              DWORD mode, LPCSTR discFolder, burnhub::ICallBack* callback, DWORD updateFlags,
                              LPCSTR volumeLabel, LPCSTR tempFolder, IExtraFilesCallBack* imageHook, DWORD flags,
                              DWORD menuOption, IKLXDvdCompileLog* log) {
  HRESULT hr = setUp;
  IKXContent* content = nullptr;
  if (SUCCEEDED(hr)) hr = project->GetContent(&content);
  void* pool = nullptr;
  if (SUCCEEDED(hr)) hr = TheRecordPool().QueryInterface(IID_IKXRecordPool, &pool);
  if (SUCCEEDED(hr)) hr = core.SetRecordPool(static_cast<IKXRecordPool*>(pool));
  if (SUCCEEDED(hr)) {
    core.SetProgressCallback(callback);
    hr = core.SetDiscContent(content);
  }
  if (SUCCEEDED(hr)) {
    // Flags, log sink and the compiler value have to be in place before CompileAndWrite, which
    // takes none of them as arguments.
    core.SetFlags(flags, menuOption);
    core.SetLogSink(log);
    auto* build = AskRaw<IKXContentBuild>(content, IID_IKXContentBuild);
    hr = build != nullptr ? build->SetCompilerValue(static_cast<LONG>(menuOption)) : E_NOINTERFACE;
  }
  if (SUCCEEDED(hr)) {
    core.SetMode(mode);
    hr = core.CompileAndWrite(updateFlags, volumeLabel, tempFolder, discFolder, imageHook);
  }
  // The reference from GetContent is held until compiling has ended and is given back on the
  // failure paths too.
  if (content != nullptr) content->Release();
  return hr;
}

}  // namespace discplan
