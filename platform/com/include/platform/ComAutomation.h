#pragma once
// Late binding for our components: the VARIANT and DISPPARAMS records that
// IDispatch::GetIDsOfNames and Invoke exchange, their error codes, and a
// dispatch table that answers both over a class's methods by name.
//
// A class lists its methods in a table; a method's DISPID is its 1-based
// position. Names are matched without regard to ASCII case. Arguments come
// in rgvarg last first, as automation clients pass them; each is converted
// to the type the table declares (integers of every width, booleans and
// reals to VT_I4 and VT_R4; integers only to VT_I8, which carries buffer
// handles and addresses, pointer-sized here), also through VT_BYREF. No
// named arguments, no properties to put.
//
//   constexpr platform::DispatchMethod kMethods[] = {
//       {u"Add", VT_I4, {VT_I4, VT_I4}, [](void* self, const platform::DispatchValue* a) {
//          return platform::DispatchResult{static_cast<Calc*>(self)->Add(a[0].i4(), a[1].i4())}; }},
//   };
//   HRESULT Calc::Invoke(...) { return platform::DispatchInvoke(kMethods, this, id, riid, flags, params, result, badArgument); }

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/Com.h"

using VARTYPE = uint16_t;
using DISPID = LONG;
using VARIANT_BOOL = int16_t;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;
constexpr VARTYPE VT_UI8 = 21;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_BYREF = 0x4000;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr DISPID DISPID_UNKNOWN = -1;

constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHresult(0x80020001u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHresult(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHresult(0x80020006u);
constexpr HRESULT DISP_E_NONAMEDARGS = MakeHresult(0x80020007u);
constexpr HRESULT DISP_E_BADVARTYPE = MakeHresult(0x80020008u);
constexpr HRESULT DISP_E_OVERFLOW = MakeHresult(0x8002000Au);
constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHresult(0x8002000Eu);
constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = MakeHresult(0x8002000Fu);

struct VARIANT {
  VARTYPE vt;
  WORD reserved1;
  WORD reserved2;
  WORD reserved3;
  union {
    int64_t llVal;
    uint64_t ullVal;
    LONG lVal;
    ULONG ulVal;
    int intVal;
    unsigned int uintVal;
    BYTE bVal;
    char cVal;
    SHORT iVal;
    USHORT uiVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    char16_t* bstrVal;  // CoTaskMemAlloc'd
    IUnknown* punkVal;  // also the object of VT_DISPATCH
    VARIANT* pvarVal;
    void* byref;
    struct {
      void* pvRecord;
      void* pRecInfo;
    } record;  // keeps the record's size
  };
};
using VARIANTARG = VARIANT;

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

// Empties a record (VT_EMPTY).
void VariantInit(VARIANT* v);
// Frees what the record owns (a text, a reference to an object) and empties it.
HRESULT VariantClear(VARIANT* v);

namespace platform {

constexpr size_t kMaxDispatchArgs = 8;

// One argument as the table's method receives it.
struct DispatchValue {
  int64_t integer = 0;
  float real = 0.0f;
  LONG i4() const { return static_cast<LONG>(integer); }
  template <class T>
  T handle() const {
    return reinterpret_cast<T>(static_cast<intptr_t>(integer));
  }
};

// What a method gives back; the table's result type says which field counts.
// A text or object handed out becomes the caller's.
struct DispatchResult {
  int64_t integer = 0;
  char16_t* text = nullptr;
  IUnknown* object = nullptr;
};

struct DispatchMethod {
  std::u16string_view name;
  VARTYPE result;  // VT_EMPTY, VT_I4, VT_BOOL, VT_BSTR or VT_DISPATCH
  std::array<VARTYPE, kMaxDispatchArgs> args;  // VT_I4, VT_R4 or VT_I8; VT_EMPTY ends the list
  DispatchResult (*call)(void* self, const DispatchValue* args);
};

// GetIDsOfNames over a table: names[0] is the method; further names would
// be its arguments', which the table does not name.
HRESULT DispatchIdsOfNames(std::span<const DispatchMethod> table, REFIID riid, char16_t** names, UINT count,
                           DISPID* ids);

// Invoke over a table, with `self` handed to the method.
HRESULT DispatchInvoke(std::span<const DispatchMethod> table, void* self, DISPID id, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, UINT* badArgument);

// Records of one value, for a client's arguments.
inline VARIANT VariantOf(VARTYPE type, int64_t integer) {
  VARIANT v{};
  v.vt = type;
  v.llVal = integer;
  return v;
}
inline VARIANT VariantOfReal(float value) {
  VARIANT v{};
  v.vt = VT_R4;
  v.fltVal = value;
  return v;
}
inline VARIANT VariantOfHandle(const void* handle) {
  return VariantOf(VT_I8, static_cast<int64_t>(reinterpret_cast<intptr_t>(handle)));
}

// The client's side: looks the name up and calls the method with `args` in
// the method's own order (they go to Invoke last first). `object` is any
// interface with IDispatch's slots.
template <class Dispatch>
HRESULT InvokeByName(Dispatch* object, const char16_t* name, std::span<const VARIANT> args, VARIANT* result,
                     UINT* badArgument = nullptr) {
  char16_t* names[] = {const_cast<char16_t*>(name)};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = object->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
  if (found < 0) return found;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  return object->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, badArgument);
}

}  // namespace platform
