#pragma once
// What an in-process server needs to implement its objects: a lock count of
// the module (live objects, class factory references and LockServer calls,
// which DllCanUnloadNow answers from), a base for reference-counted objects,
// and a class factory.
//
//   platform::ServerLock g_serverLock;             // one per server module
//   class CCalc : public platform::ComObject<ICalc> { ... };
//   platform::ClassFactory<CCalc> g_factory(g_serverLock);
//   HRESULT DllCanUnloadNow() { return g_serverLock.CanUnloadNow(); }

#include <atomic>
#include <memory>
#include <new>
#include <tuple>
#include <type_traits>

#include "platform/Com.h"

namespace platform {

class ServerLock {
 public:
  void Lock() { ++count_; }
  void Unlock() { --count_; }
  long Count() const { return count_.load(); }
  // S_OK when nothing holds the module, else S_FALSE.
  HRESULT CanUnloadNow() const { return count_.load() == 0 ? S_OK : S_FALSE; }

 private:
  std::atomic<long> count_{0};
};

// An object answering IUnknown and `Interfaces` (each with a static Iid()),
// created with a reference count of 0 and destroyed on its last Release.
// Each live object holds one lock on its server module. Derived classes
// answer further interface ids by overriding QueryInterface and calling
// ComObject::QueryInterface for the rest.
template <class... Interfaces>
class ComObject : public Interfaces... {
  static_assert(sizeof...(Interfaces) > 0);

 public:
  explicit ComObject(ServerLock* lock = nullptr) : lock_(lock) {
    if (lock_) lock_->Lock();
  }
  virtual ~ComObject() {
    if (lock_) lock_->Unlock();
  }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    void* found = nullptr;
    if (IsEqualIID(riid, IID_IUnknown)) {
      found = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      // The first listed interface with that id answers.
      (void)((IsEqualIID(riid, Interfaces::Iid())
                  ? (found = static_cast<Interfaces*>(this), true)
                  : false) ||
             ...);
    }
    if (found == nullptr) return E_NOINTERFACE;
    *ppv = found;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    const long left = --refs_;
    if (left == 0) delete this;  // the object owns itself through its count
    return static_cast<ULONG>(left);
  }

 private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<long> refs_{0};
  ServerLock* lock_;
};

// The class factory of `T` (constructed from a ServerLock*). A static object
// of the server module: its references lock the module instead of freeing it.
template <class T>
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(ServerLock& lock) : lock_(lock) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) {
      return E_NOINTERFACE;
    }
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override {
    lock_.Lock();
    return 2;
  }
  ULONG Release() override {
    lock_.Unlock();
    return 1;
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    T* object = new (std::nothrow) T(&lock_);
    if (object == nullptr) return E_OUTOFMEMORY;
    // Hold a reference while asking, so that a refused interface frees it.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      lock_.Lock();
    } else {
      lock_.Unlock();
    }
    return S_OK;
  }

 private:
  ServerLock& lock_;
};

// The body of a server's DllGetClassObject: hands out `factory` for `clsid`.
inline HRESULT GetClassObject(REFCLSID requested, REFIID riid, void** ppv, REFCLSID clsid,
                              IClassFactory& factory) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(requested, clsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(riid, ppv);
}

}  // namespace platform
