/*
 * Answers late-bound calls from a table of methods: a name becomes an id, and a call's argument
 * records are converted to the types the method declares before it runs. An id is the method's
 * place in the table plus one, so looking names up and invoking must use the same table in the
 * same order. A wanted result passes to the caller's record, which then owns its text or object
 * until VariantClear; an unwanted one is freed at once.
 */
#include "platform/ComAutomation.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

void VariantInit(VARIANT* v) {
  if (v) std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  // Only the plain types own what they hold. With VT_BYREF set neither test matches, and the
  // target stays with its owner.
  if (v->vt == VT_BSTR) CoTaskMemFree(v->bstrVal);
  if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) v->punkVal->Release();
  VariantInit(v);
  return S_OK;
}

namespace platform {
namespace {

bool SameNameIgnoringCase(std::u16string_view a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    // Stops at the end of `b` before anything past its terminator is read.
    if (y == u'\0') return false;
    if (x >= u'A' && x <= u'Z') x = char16_t(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = char16_t(y - u'A' + u'a');
    if (x != y) return false;
  }
  // `a` may be just the beginning of `b`: "Open" must not match "OpenAll".
  return b[i] == u'\0';
}

// A number read from a record, integer or real, after VT_BYREF.
struct Number {
  bool real = false;
  int64_t integer = 0;
  double value = 0.0;
};

std::optional<Number> ReadNumber(const VARIANT& v) {
  const VARTYPE type = v.vt & VARTYPE(~VT_BYREF);
  const bool byRef = (v.vt & VT_BYREF) != 0;
  if (byRef && !v.byref) return std::nullopt;
  if (byRef && type == VT_VARIANT) {
    const VARIANT& inner = *static_cast<const VARIANT*>(v.byref);
    // A reference record that points to itself would otherwise recurse without end.
    if (inner.vt == (VT_BYREF | VT_VARIANT)) return std::nullopt;  // one level only
    return ReadNumber(inner);
  }
  // The argument only gives the type to read; its value is unused. Exactly that many bytes are
  // copied, from the referenced place or from the record's own value field.
  auto at = [&](auto field) {
    using T = decltype(field);
    T value;
    if (byRef)
      std::memcpy(&value, v.byref, sizeof value);
    else
      std::memcpy(&value, &v.llVal, sizeof value);
    return value;
  };
  Number n;
  switch (type) {
    case VT_I1: n.integer = at(int8_t{}); break;
    case VT_UI1: n.integer = at(uint8_t{}); break;
    case VT_I2: n.integer = at(int16_t{}); break;
    case VT_UI2: n.integer = at(uint16_t{}); break;
    case VT_I4:
    case VT_INT: n.integer = at(int32_t{}); break;
    case VT_UI4:
    case VT_UINT: n.integer = at(uint32_t{}); break;
    case VT_I8: n.integer = at(int64_t{}); break;
    case VT_UI8: {
      const uint64_t u = at(uint64_t{});
      if (u > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
      n.integer = int64_t(u);
      break;
    }
    // Automation's true is -1, so a VT_BOOL holding 1 also arrives as -1.
    case VT_BOOL: n.integer = at(int16_t{}) ? -1 : 0; break;
    case VT_R4: n.real = true, n.value = at(float{}); break;
    case VT_R8: n.real = true, n.value = at(double{}); break;
    default: return std::nullopt;
  }
  return n;
}

// Converts one argument to the declared type.
HRESULT Convert(const VARIANT& v, VARTYPE want, DispatchValue& out) {
  const VARTYPE type = v.vt & VARTYPE(~VT_BYREF);
  // ReadNumber can only say that it found no number, so a value too large for int64_t is caught
  // first to be answered as an overflow, not a wrong type.
  if (type == VT_UI8 && !(v.vt & VT_BYREF) && v.ullVal > uint64_t(std::numeric_limits<int64_t>::max()))
    return DISP_E_OVERFLOW;
  const std::optional<Number> n = ReadNumber(v);
  if (!n) return DISP_E_TYPEMISMATCH;
  switch (want) {
    case VT_I4: {
      // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
      double value = n->real ? std::nearbyint(n->value) : double(n->integer);
      // Written as "not within the range" so that a NaN, for which both comparisons are false, is
      // refused too. Rounding came first: 2147483647.4 still fits, 2147483647.6 does not.
      if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()))
        return DISP_E_OVERFLOW;
      out.integer = n->real ? int64_t(value) : n->integer;
      return S_OK;
    }
    case VT_R4:
      // Infinities and NaN pass through as they are; only a finite value beyond float's range is
      // an overflow.
      if (n->real && std::isfinite(n->value) && std::fabs(n->value) > std::numeric_limits<float>::max())
        return DISP_E_OVERFLOW;
      out.real = n->real ? float(n->value) : float(n->integer);
      return S_OK;
    case VT_I8:
      if (n->real) return DISP_E_TYPEMISMATCH;  // a handle or an address is never a real
      out.integer = n->integer;
      return S_OK;
    default: return DISP_E_BADVARTYPE;
  }
}

void Discard(const DispatchResult& r) {
  if (r.text) CoTaskMemFree(r.text);
  if (r.object) r.object->Release();
}

}  // namespace

HRESULT DispatchIdsOfNames(std::span<const DispatchMethod> table, REFIID riid, char16_t** names, UINT count,
                           DISPID* ids) {
  if (!IsEqualIID(riid, GUID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (count == 0) return S_OK;
  if (!names || !ids) return E_POINTER;
  // Set before any lookup, so that names left unresolved carry DISPID_UNKNOWN.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!names[0]) return DISP_E_UNKNOWNNAME;
  for (size_t i = 0; i < table.size(); ++i) {
    if (SameNameIgnoringCase(table[i].name, names[0])) {
      ids[0] = DISPID(i + 1);
      // With a count of 2 and a known method, ids[0] is filled, ids[1] stays unknown and the
      // answer is still DISP_E_UNKNOWNNAME.
      return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;  // the arguments have no names
    }
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchInvoke(std::span<const DispatchMethod> table, void* self, DISPID id, REFIID riid, WORD flags,
                       DISPPARAMS* params, VARIANT* result, UINT* badArgument) {
  if (!IsEqualIID(riid, GUID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  // Ids run from 1 to the table's size: with three methods, 0 and 4 are refused.
  if (id < 1 || size_t(id) > table.size()) return DISP_E_MEMBERNOTFOUND;
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  const DispatchMethod& method = table[size_t(id - 1)];
  // The first VT_EMPTY ends the declared arguments: VT_I4, VT_R4, VT_EMPTY wants two.
  size_t want = 0;
  while (want < method.args.size() && method.args[want] != VT_EMPTY) ++want;
  const UINT given = params ? params->cArgs : 0;
  if (params && params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
  if (given != want) return DISP_E_BADPARAMCOUNT;
  if (given > 0 && !params->rgvarg) return E_INVALIDARG;

  std::array<DispatchValue, kMaxDispatchArgs> values{};
  // Everything is converted before the call, so a bad argument means that the method has not run.
  for (size_t i = 0; i < want; ++i) {
    const size_t slot = want - 1 - i;  // the first argument comes last
    const HRESULT hr = Convert(params->rgvarg[slot], method.args[i], values[i]);
    if (FAILED(hr)) {
      // This is the place in rgvarg, not in the declaration: a bad first argument of two is
      // reported as 1.
      if (badArgument) *badArgument = UINT(slot);
      return hr;
    }
  }
  const DispatchResult r = method.call(self, values.data());
  if (!result) {
    Discard(r);
    return S_OK;
  }
  // The record is taken as uninitialized, so nothing it held before is released.
  VariantInit(result);
  result->vt = method.result;
  switch (method.result) {
    case VT_I4: result->lVal = LONG(r.integer); break;
    case VT_BOOL: result->boolVal = r.integer ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_BSTR: result->bstrVal = r.text; break;
    case VT_DISPATCH: result->punkVal = r.object; break;
    default: result->vt = VT_EMPTY; break;
  }
  return S_OK;
}

}  // namespace platform
