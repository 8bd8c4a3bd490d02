#pragma once
// In-process components: HRESULTs, IUnknown and IClassFactory, and the
// client calls that find a class through the classes hive of the registry
// (HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 names the module; a ProgID
// key names the class id, a version-independent one its current version under
// CurVer), load its module and ask its exported DllGetClassObject.
//
// Interfaces are classes of pure virtual methods with no destructor in the
// table, so that QueryInterface, AddRef and Release take slots 0 to 2 and an
// interface's own methods follow from slot 3. Each interface names its id with
// a static constexpr function Iid().
//
// Ids are plain constexpr values (internal linkage), never `inline` variables
// or static data members: those become GNU unique symbols, and a module that
// has one can never be unloaded again.

#include <string>

#include "platform/Guid.h"
#include "platform/WinTypes.h"

constexpr HRESULT MakeHresult(DWORD code) { return static_cast<HRESULT>(code); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT NOERROR = 0;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
constexpr HRESULT E_ABORT = MakeHresult(0x80004004u);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
constexpr HRESULT SELFREG_E_CLASS = MakeHresult(0x80040201u);
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_ALL = 0x17;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

struct IUnknown {
  static constexpr IID Iid() {
    return platform::GuidFromText("{00000000-0000-0000-C000-000000000046}");
  }
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects go through Release, never delete
};
using LPUNKNOWN = IUnknown*;

constexpr IID IID_IUnknown = IUnknown::Iid();

struct IClassFactory : IUnknown {
  static constexpr IID Iid() {
    return platform::GuidFromText("{00000001-0000-0000-C000-000000000046}");
  }
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};
constexpr IID IID_IClassFactory = IClassFactory::Iid();

// The exports of an in-process server, as the client calls them.
using DllGetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();

// Counted per thread; S_OK for the first call of a thread, S_FALSE after.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// S_OK, or CO_E_CLASSSTRING when the ProgID is not registered (or holds a
// backslash, which no ProgID may).
HRESULT CLSIDFromProgID(LPCSTR progId, LPCLSID clsid);
// Parses the registry text form ("{...}"); CO_E_CLASSSTRING when it is not one.
HRESULT CLSIDFromString(LPCSTR text, LPCLSID clsid);
// *progId receives text from CoTaskMemAlloc; REGDB_E_CLASSNOTREG when the
// class has no ProgID.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPSTR* progId);
// Writes the registry text form; returns the characters written with the
// terminating zero, 0 when the buffer is too small.
int StringFromGUID2(REFGUID guid, LPSTR buffer, int cchMax);

// REGDB_E_CLASSNOTREG when the class has no in-process server registered,
// CO_E_DLLNOTFOUND when its module cannot be loaded, CO_E_ERRORINDLL when it
// exports no DllGetClassObject; otherwise what the server answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, LPVOID serverInfo, REFIID riid,
                         LPVOID* ppv);
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext, REFIID riid,
                         LPVOID* ppv);
// Frees the server modules whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// A new unique id (random, RFC 4122 version 4); E_POINTER for a null output,
// E_FAIL when the system gives no random bytes.
HRESULT CoCreateGuid(GUID* guid);

LPVOID CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(LPVOID p);

namespace platform {

// Creates an object by ProgID (versioned or version-independent): the class
// id from CLSIDFromProgID, then CoCreateInstance for an in-process server.
// REGDB_E_CLASSNOTREG also when the ProgID is not registered.
HRESULT CoCreateInstanceByProgID(LPCSTR progId, LPUNKNOWN outer, REFIID riid, LPVOID* ppv);

// Number of server modules that the component layer holds loaded.
size_t LoadedServerCount();

// The reason for a failure in words, as SetErrorInfo and GetErrorInfo carry
// it: a component sets it on the calling thread before it returns the
// failure; the caller takes it (which clears it) to show with its own text.
void SetErrorText(std::string text);
std::string TakeErrorText();

}  // namespace platform
