#pragma once
// Type libraries of our in-process servers: what a server's library holds
// (its classes and their dual interfaces, each derived from IDispatch) and
// its registration in the classes hive, which a server's DllRegisterServer
// does beside its classes' keys:
//
//   HKCR\TypeLib\{libid}\<major>.<minor>          (default) help string
//   HKCR\TypeLib\{libid}\<major>.<minor>\0\linux  (default) module path
//   HKCR\TypeLib\{libid}\<major>.<minor>\FLAGS    (default) "0"
//   HKCR\TypeLib\{libid}\<major>.<minor>\HELPDIR  (default) module folder
//   HKCR\Interface\{iid}                          (default) interface name
//   HKCR\Interface\{iid}\ProxyStubClsid32         (default) {00020424-...}
//   HKCR\Interface\{iid}\TypeLib                  (default) {libid},
//                                                 Version <major>.<minor>
//
// Late binding goes through the library too: a class's dual interface
// answers a client's names from the methods the library gives it
// (TypeLibDispatch). There is no type information object to hand out;
// clients of these servers bind by name.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ComAutomation.h"
#include "platform/ComDual.h"

namespace platform {

constexpr HRESULT SELFREG_E_TYPELIB = MakeHresult(0x80040200u);
constexpr HRESULT TYPE_E_REGISTRYACCESS = MakeHresult(0x8002801Cu);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802Bu);

// The proxy of every dual interface, the automation marshaler.
constexpr CLSID CLSID_PSAutomation = GuidFromText("{00020424-0000-0000-C000-000000000046}");

struct TypeLibInterface {
  IID iid;
  std::string name;        // "IKXContentCenter"
  std::string helpString;  // "IKXContentCenter Interface"
  std::span<const DispatchMethod> methods;  // none for an empty dual interface
};

struct TypeLibClass {
  CLSID clsid;
  std::string name;        // "KXContentCenter"
  std::string helpString;  // "KXContentCenter Class"
  IID defaultInterface;
};

struct TypeLibrary {
  GUID libid;
  WORD major = 1;
  WORD minor = 0;
  std::string name;        // "DISCPLANLib"
  std::string helpString;  // "Discplan 1.0 Type Library"
  std::vector<TypeLibClass> classes;
  std::vector<TypeLibInterface> interfaces;

  const TypeLibInterface* FindInterface(REFIID iid) const;
  const TypeLibClass* FindClass(REFCLSID clsid) const;
};

// Writes the library's keys and its interfaces' keys with `modulePath` as
// the file that holds it. S_OK, or TYPE_E_REGISTRYACCESS when a key cannot
// be written.
HRESULT RegisterTypeLibrary(const TypeLibrary& library, const std::filesystem::path& modulePath);

// Removes the library's version key (and its id's key when no other
// version is left) and the keys of the interfaces that name this library.
// S_OK (also when nothing was registered), or TYPE_E_REGISTRYACCESS.
HRESULT UnregisterTypeLibrary(const TypeLibrary& library);

// What the classes hive says of a registered library version: its help
// string and the module that holds it; nullopt when it is not registered.
struct RegisteredTypeLibrary {
  std::string helpString;
  std::filesystem::path module;
};
std::optional<RegisteredTypeLibrary> FindRegisteredTypeLibrary(REFGUID libid, WORD major, WORD minor);

// IDispatch over a class's dual interface of a type library: names are
// looked up in the interface's methods (without regard to ASCII case) and
// called through them; a name the library does not give is unknown. A
// method's `self` is the object's TypeLibDispatch part (static_cast it
// back to the class).
class TypeLibDispatch : public IDispatchSlots {
 public:
  explicit TypeLibDispatch(const TypeLibInterface* dual) : m_dual(dual) {}
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT index, DWORD locale, void** info) override;
  HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD locale, LONG* ids) override;
  HRESULT Invoke(LONG id, REFIID riid, DWORD locale, WORD flags, void* params, void* result, void* exception,
                 UINT* badArgument) override;

 protected:
  ~TypeLibDispatch() = default;

 private:
  std::span<const DispatchMethod> Methods() const;
  const TypeLibInterface* m_dual;
};

}  // namespace platform
