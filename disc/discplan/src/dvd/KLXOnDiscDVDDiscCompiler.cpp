/*
 * Drives one compile run: Run prepares the core with record pool, callback, content, flags, log
 * and mode, then lets CompileAndWrite do the work. Compile wraps Run to remember its result for
 * GetLastResult. Lookup answers interface requests with the base pointer that matches the
 * requested ID.
 */
#include "dvd/KLXOnDiscDVDDiscCompiler.h"

#include "platform/ComDual.h"

namespace discplan {

void* KLXOnDiscDVDDiscCompiler::Lookup(REFIID riid, bool&) {
  // The casts matter: with several base classes, each interface has its own address inside the
  // object.
  if (IsEqualIID(riid, IID_IKLXOnDiscDVDCompile)) return static_cast<IKLXOnDiscDVDCompile*>(this);
  if (IsEqualIID(riid, IID_IKLXOnDiscDVDDiscCompilerDual) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    return static_cast<IKXDual*>(this);
  }
  return nullptr;
}

HRESULT KLXOnDiscDVDDiscCompiler::Run(DWORD mode, LPCSTR discFolder, IKXContent* content, burnhub::ICallBack* callback,
                                      DWORD updateFlags, LPCSTR volumeLabel, LPCSTR tempFolder,
                                      IExtraFilesCallBack* imageHook, DWORD flags, DWORD menuOption,
                                      IKLXDvdCompileLog* log) {
  void* pool = nullptr;
  if (HRESULT hr = TheRecordPool().QueryInterface(IID_IKXRecordPool, &pool); FAILED(hr)) return hr;
  if (HRESULT hr = core_.SetRecordPool(static_cast<IKXRecordPool*>(pool)); FAILED(hr)) return hr;
  core_.SetProgressCallback(callback);
  // Rejects null content, so the interface request on content further down has an object to ask.
  if (HRESULT hr = core_.SetDiscContent(content); FAILED(hr)) return hr;
  core_.SetFlags(flags, menuOption);
  core_.SetLogSink(log);
  auto* build = AskRaw<IKXContentBuild>(content, IID_IKXContentBuild);
  if (build == nullptr) return E_NOINTERFACE;
  // The menu option goes to the content as well as to the core, and both must have it before the
  // build starts.
  if (HRESULT hr = build->SetCompilerValue(static_cast<LONG>(menuOption)); FAILED(hr)) return hr;
  core_.SetMode(mode);
  // Comes last because it opens the disc; a failure in the setup above returns before the disc
  // folder is touched.
  return core_.CompileAndWrite(updateFlags, volumeLabel, tempFolder, discFolder, imageHook);
}

HRESULT KLXOnDiscDVDDiscCompiler::Compile(DWORD mode, LPCSTR discFolder, IKXContent* content,
                                          burnhub::ICallBack* callback, DWORD updateFlags, LPCSTR volumeLabel,
                                          LPCSTR tempFolder, IExtraFilesCallBack* imageHook, DWORD flags,
                                          DWORD menuOption, IKLXDvdCompileLog* log) {
  lastResult_ = Run(mode, discFolder, content, callback, updateFlags, volumeLabel, tempFolder, imageHook, flags,
                    menuOption, log);
  return lastResult_;
}

}  // namespace discplan
