#pragma once
// The four exports of an in-process server of one class, written once: the
// class object, whether the module may go, and its registration. A module
// names its class, the factory that makes it, the lock its objects hold and
// the function that gives its registration record:
//
//   VMB_ONE_CLASS_SERVER(CLSID_Thing, g_factory, g_lock, Registration)

#include "platform/ComRegistration.h"
#include "platform/Export.h"
#include "platform/Modules.h"

// The module's path is found from a mark of its own: the exported names are
// the same in every server, so the address of one of them may be another
// module's in a process that links a server directly.
#define VMB_ONE_CLASS_SERVER(clsid, factory, lock, registration)                              \
  static const char vmbServerModuleMark = 0;                                                  \
  extern "C" VMB_EXPORT HRESULT DllGetClassObject(REFCLSID wanted, REFIID riid, void** ppv) { \
    return platform::GetClassObject(wanted, riid, ppv, clsid, factory);                       \
  }                                                                                           \
  extern "C" VMB_EXPORT HRESULT DllCanUnloadNow() { return (lock).CanUnloadNow(); }           \
  extern "C" VMB_EXPORT HRESULT DllRegisterServer() {                                         \
    return platform::RegisterComClass(registration(),                                         \
                                      platform::ModulePathOfAddress(&vmbServerModuleMark));   \
  }                                                                                           \
  extern "C" VMB_EXPORT HRESULT DllUnregisterServer() { return platform::UnregisterComClass(registration()); }
