#pragma once
// The upload library, loaded by name for one upload and freed afterwards.
// Either every entry is bound or none is.

#include "platform/WinTypes.h"

struct UploadLibrary {
  using StartFn = BOOL (*)(HWND, const char*, const char*, const char*, const char*, int);
  using VoidFn = void (*)();
  using AddFn = BOOL (*)(const char*, BOOL, const char*);
  using CountFn = int (*)();
  using StartUploadFn = BOOL (*)(const char*);
  using BoolFn = BOOL (*)();
  using SetFlagFn = void (*)(BOOL);
  using StatusFn = BOOL (*)(int, char*, int*);
  using UrlFn = BOOL (*)(char*, int);
  using AlbumNameFn = BOOL (*)(int, char*);

  StartFn kUploadFileStart = nullptr;
  VoidFn kUploadFileStop = nullptr;
  AddFn kAddFileToUpload = nullptr;
  VoidFn kRemoveAllUploadFile = nullptr;
  CountFn kGetUploadFileCount = nullptr;
  StartUploadFn kStartUpload = nullptr;
  BoolFn kStartUserPage = nullptr;
  VoidFn kUploadFileEnd = nullptr;
  VoidFn kRemoveSucessUploadFile = nullptr;
  BoolFn kIsPartialFail = nullptr;
  SetFlagFn kSetPartialFail = nullptr;
  StatusFn kGetUploadStatus = nullptr;
  UrlFn kGetURL = nullptr;
  UrlFn kGetUserPageURL = nullptr;
  CountFn kGetAlbumCount = nullptr;
  AlbumNameFn kGetAlbumName = nullptr;

  bool IsBound() const { return module != nullptr; }

  HMODULE module = nullptr;
};

// Loads the upload settings, then the library with its sixteen entries.
// False (nothing bound) when the library or an entry is missing.
bool BindUploadLibrary(UploadLibrary& lib);
// Frees the library when it is loaded, then saves the upload settings.
void UnbindUploadLibrary(UploadLibrary& lib);

// Tests: the library's name or path (null: "Albumsend.dll").
void SetUploadLibraryName(const char* name);
