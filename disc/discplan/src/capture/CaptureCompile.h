#pragma once
// The compile step the two capture classes share: the project they keep
// for an opened disc compiled onto it by their on-disc core.

#include "ContentObject.h"
#include "dvd/KLXOnDiscDvdCompilerCore.h"

namespace discplan {

// Hands the core the project's content, the record pool, the progress
// callback, flags and log and the compiler value, then compiles and writes.
// `setUp` is the outcome of the class's own step before (S_OK without one):
// a failure there is the answer, and nothing is compiled.
HRESULT CompileCaptureProject(KLXOnDiscDvdCompilerCore& core, IKXContentCenterEdit* project, HRESULT setUp,
                              DWORD mode, LPCSTR discFolder, burnhub::ICallBack* callback, DWORD updateFlags,
                              LPCSTR volumeLabel, LPCSTR tempFolder, IExtraFilesCallBack* imageHook, DWORD flags,
                              DWORD menuOption, IKLXDvdCompileLog* log);

}  // namespace discplan
