#pragma once
// The dual interfaces of classes registered with a type library: IDispatch's
// four slots after IUnknown's. Our classes offer no late binding; a class
// that answers IDispatch (or its dual interface's id) derives from
// NoLateBinding so that the slots a client may call exist and refuse
// cleanly.

#include "platform/Com.h"

namespace platform {

constexpr IID IID_IDispatchSlots = GuidFromText("{00020400-0000-0000-C000-000000000046}");

struct IDispatchSlots : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, DWORD locale, void** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD locale, LONG* ids) = 0;
  virtual HRESULT Invoke(LONG id, REFIID riid, DWORD locale, WORD flags, void* params, void* result,
                         void* exception, UINT* badArgument) = 0;

 protected:
  ~IDispatchSlots() = default;
};

// No type information, no names, no calls.
class NoLateBinding : public IDispatchSlots {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, DWORD, void** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, char16_t**, UINT, DWORD, LONG*) override { return E_NOTIMPL; }
  HRESULT Invoke(LONG, REFIID, DWORD, WORD, void*, void*, void*, UINT*) override { return E_NOTIMPL; }

 protected:
  ~NoLateBinding() = default;
};

}  // namespace platform
