#pragma once
// The dialogs of the file-format library live in a module of their own,
// k32FileUi, so that the codecs load no toolkit. The library loads it from
// its own folder the first time a dialog function is called and binds these
// entry points by name.

#include <string>

#include "k32File/TreePreference.h"
#include "platform/WinTypes.h"

namespace k32file {

// Receives one chosen path.
using ChosenPathProc = void (*)(const char* path, void* data);

// The desktop's file chooser starting in `folder` (null: the current one)
// with the picture types of `wildcard`: TRUE after the user chose at least
// one file (each handed to `add`), FALSE when cancelled.
using ChooseFilesProc = BOOL (*)(const char* folder, const char* wildcard, BOOL multiple,
                                 ChosenPathProc add, void* data);
using ShowTreePreferenceProc = int (*)(HWND parent, int count, PAGEENTRY* entries);
using SetPageResultProc = void (*)(HWND page, LRESULT result);
// The JPEG writer's options (quality 1-100, sampling 0-2, JFIF 0/1): 1 and
// the new values on OK, 0 when cancelled.
using ShowJpegOptionsProc = int (*)(int* quality, int* sample, int* jfif);
// A file's facts as label and value rows under a title, with a close button.
using ShowFileDataProc = void (*)(const char* title, int count, const char* const* labels,
                                  const char* const* values);

inline constexpr const char* kDialogModuleFile = "libk32FileUi.so";
inline constexpr const char* kChooseFilesName = "k32FileUiChooseFiles";
inline constexpr const char* kShowTreePreferenceName = "k32FileUiShowTreePreference";
inline constexpr const char* kSetPageResultName = "k32FileUiSetPageResult";
inline constexpr const char* kShowJpegOptionsName = "k32FileUiShowJpegOptions";
inline constexpr const char* kShowFileDataName = "k32FileUiShowFileData";

struct DialogModule {
  ChooseFilesProc chooseFiles = nullptr;
  ShowTreePreferenceProc showTreePreference = nullptr;
  SetPageResultProc setPageResult = nullptr;
  ShowJpegOptionsProc showJpegOptions = nullptr;
  ShowFileDataProc showFileData = nullptr;
};

// The dialog module, loaded on the first call; null (ERROR_MOD_NOT_FOUND or
// ERROR_PROC_NOT_FOUND) when it cannot be loaded. Later calls after a
// failure try again.
const DialogModule* LoadDialogModule();
// The dialog module when it is already loaded, else null; loads nothing.
const DialogModule* LoadedDialogModule();

}  // namespace k32file
