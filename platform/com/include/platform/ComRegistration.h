#pragma once
// Self-registration of in-process classes in the classes hive, for a
// server's DllRegisterServer and DllUnregisterServer. One class writes:
//
//   HKCR\<ProgID>                        (default) description
//   HKCR\<ProgID>\CLSID                  (default) {clsid}
//   HKCR\<VersionIndependentProgID>      (default) description
//   HKCR\<VersionIndependentProgID>\CLSID  (default) {clsid}
//   HKCR\<VersionIndependentProgID>\CurVer (default) <ProgID>
//   HKCR\CLSID\{clsid}                   (default) description
//   HKCR\CLSID\{clsid}\ProgID            (default) <ProgID>
//   HKCR\CLSID\{clsid}\VersionIndependentProgID (default) <...>
//   HKCR\CLSID\{clsid}\InprocServer32    (default) module path,
//                                        ThreadingModel <model>
//   HKCR\CLSID\{clsid}\TypeLib           (default) {libid}   (when given)
//   HKCR\CLSID\{clsid}\Programmable                          (when asked)

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/Com.h"

namespace platform {

struct ComClassInfo {
  CLSID clsid;
  std::string progId;                    // "Dualview.KpViewProxy.1" or "VMB85.BasicEditing"
  std::string versionIndependentProgId;  // empty: none
  std::string description;               // "KpViewProxy Class"
  std::string threadingModel = "Apartment";
  std::string typeLib;                   // "{...}" or empty
  bool programmable = false;
};

// Writes the class's keys with `modulePath` as its in-process server.
// S_OK, or SELFREG_E_CLASS when a key or value cannot be written.
HRESULT RegisterComClass(const ComClassInfo& info, const std::filesystem::path& modulePath);

// Removes the class's CLSID key with everything below it, and its ProgID
// keys when they name this class. S_OK (also when nothing was registered),
// or SELFREG_E_CLASS when a key cannot be removed.
HRESULT UnregisterComClass(const ComClassInfo& info);

// Looks the class id up from a ProgID and removes that class as above.
HRESULT UnregisterComClassByProgId(const std::string& progId);

// True when some class names `modulePath` (the very file) as its in-process
// server.
bool IsServerRegistered(const std::filesystem::path& modulePath);

// Loads the server module that LoadLibrary(library) loads and runs its
// DllRegisterServer, as a registration tool does. S_OK, CO_E_DLLNOTFOUND
// when the module cannot be loaded, CO_E_ERRORINDLL without the export, or
// the server's own failure. The server's keys reach the classes hive in one
// write when it is done (SELFREG_E_CLASS when that write fails).
HRESULT RegisterServer(std::string_view library);

// What an installation does once for a server module of the program folder:
// unless some class already names the file that LoadLibrary(library) loads,
// loads it and runs its DllRegisterServer (which registers every class it
// makes). S_OK when registered before, else what RegisterServer answers.
HRESULT RegisterServerIfMissing(std::string_view library);

}  // namespace platform
