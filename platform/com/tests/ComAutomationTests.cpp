// Late binding over a dispatch table: names to DISPIDs, arguments in call
// order, their conversion to the declared types, and the refusals a client
// relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ComAutomation.h"

namespace {

// A recorder of what the table's methods were given.
struct Target {
  std::vector<int64_t> integers;
  std::vector<float> reals;
};

char16_t* NewText(const char16_t* text) {
  const size_t n = std::char_traits<char16_t>::length(text) + 1;
  auto* out = static_cast<char16_t*>(CoTaskMemAlloc(n * sizeof(char16_t)));
  std::memcpy(out, text, n * sizeof(char16_t));
  return out;
}

constexpr platform::DispatchMethod kTable[] = {
    {u"Mix", VT_I4, {VT_I4, VT_R4, VT_I8},
     [](void* self, const platform::DispatchValue* a) {
       auto& t = *static_cast<Target*>(self);
       t.integers = {a[0].integer, a[2].integer};
       t.reals = {a[1].real};
       return platform::DispatchResult{a[0].integer - 1};
     }},
    {u"IsSet", VT_BOOL, {}, [](void*, const platform::DispatchValue*) { return platform::DispatchResult{1}; }},
    {u"Name", VT_BSTR, {}, [](void*, const platform::DispatchValue*) {
       return platform::DispatchResult{0, NewText(u"crop"), nullptr};
     }},
    {u"Nothing", VT_EMPTY, {VT_I4}, [](void*, const platform::DispatchValue*) { return platform::DispatchResult{}; }},
};

// The table as an object's IDispatch slots would offer it.
struct Object {
  Target target;
  HRESULT GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD, DISPID* ids) {
    return platform::DispatchIdsOfNames(kTable, riid, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, DWORD, WORD flags, DISPPARAMS* params, VARIANT* result, void*,
                 UINT* bad) {
    return platform::DispatchInvoke(kTable, &target, id, riid, flags, params, result, bad);
  }
};

using platform::VariantOf;

}  // namespace

TEST(ComAutomation, NamesGiveTheirPositionsWhateverTheirCase) {
  Object o;
  const std::pair<const char16_t*, DISPID> cases[] = {
      {u"Mix", 1}, {u"isset", 2}, {u"NAME", 3}, {u"Nothing", 4}};
  for (auto [name, want] : cases) {
    char16_t* names[] = {const_cast<char16_t*>(name)};
    DISPID id = 0;
    EXPECT_EQ(o.GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, want);
  }
  char16_t* unknown[] = {const_cast<char16_t*>(u"Mixer")};
  DISPID id = 7;
  EXPECT_EQ(o.GetIDsOfNames(GUID_NULL, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  // The method is found; its arguments have no names.
  char16_t* withArgument[] = {const_cast<char16_t*>(u"Mix"), const_cast<char16_t*>(u"first")};
  DISPID ids[2] = {};
  EXPECT_EQ(o.GetIDsOfNames(GUID_NULL, withArgument, 2, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  const IID other = platform::GuidFromText("{6747BB57-39FB-47A0-9F09-2667B38359C1}");
  EXPECT_EQ(o.GetIDsOfNames(other, unknown, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST(ComAutomation, ArgumentsArriveInCallOrderConvertedToTheirTypes) {
  Object o;
  VARIANT result;
  // Call order: I4 given as a 2-byte integer, R4 as a double, I8 as a 4-byte integer.
  VARIANT args[3] = {VariantOf(VT_I2, 0), VariantOf(VT_R8, 0), VariantOf(VT_I4, -5)};
  args[0].iVal = 42;
  args[1].dblVal = 2.5;
  ASSERT_EQ(platform::InvokeByName(&o, u"Mix", args, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 41);
  EXPECT_EQ(o.target.integers, (std::vector<int64_t>{42, -5}));
  EXPECT_EQ(o.target.reals, std::vector<float>{2.5f});

  // A real rounds to an integer; a variant by reference is read through.
  VARIANT inner = VariantOf(VT_I8, int64_t(1) << 40);
  VARIANT byRef{};
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &inner;
  VARIANT rounded = VariantOf(VT_R8, 0);
  rounded.dblVal = 6.6;
  const VARIANT second[3] = {rounded, VariantOf(VT_I4, 3), byRef};
  ASSERT_EQ(platform::InvokeByName(&o, u"Mix", second, &result), S_OK);
  EXPECT_EQ(o.target.integers, (std::vector<int64_t>{7, int64_t(1) << 40}));
  EXPECT_EQ(o.target.reals, std::vector<float>{3.0f});

  ASSERT_EQ(platform::InvokeByName(&o, u"IsSet", {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  ASSERT_EQ(platform::InvokeByName(&o, u"Name", {}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(result.bstrVal), u"crop");
  EXPECT_EQ(VariantClear(&result), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);
  // Without a result record the text is freed by the table (the sanitizer
  // sees a leak otherwise).
  EXPECT_EQ(platform::InvokeByName(&o, u"Name", {}, nullptr), S_OK);
  const VARIANT one[1] = {VariantOf(VT_I4, 1)};
  ASSERT_EQ(platform::InvokeByName(&o, u"Nothing", one, &result), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST(ComAutomation, RefusalsNameTheirCause) {
  Object o;
  VARIANT result{};
  UINT bad = 99;
  const VARIANT two[2] = {VariantOf(VT_I4, 1), VariantOf(VT_I4, 2)};
  EXPECT_EQ(platform::InvokeByName(&o, u"Mix", two, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(platform::InvokeByName(&o, u"Nothing", {}, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(platform::InvokeByName(&o, u"Unknown", {}, &result), DISP_E_UNKNOWNNAME);

  struct Case {
    VARIANT args[3];
    HRESULT want;
    UINT badSlot;  // counted in rgvarg, last argument first
  };
  VARIANT text{};
  text.vt = VT_BSTR;
  VARIANT huge = VariantOf(VT_I8, int64_t(1) << 33);
  VARIANT real = VariantOf(VT_R4, 0);
  real.fltVal = 1.5f;
  const Case cases[] = {
      {{text, VariantOf(VT_I4, 0), VariantOf(VT_I4, 0)}, DISP_E_TYPEMISMATCH, 2},
      {{huge, VariantOf(VT_I4, 0), VariantOf(VT_I4, 0)}, DISP_E_OVERFLOW, 2},
      {{VariantOf(VT_I4, 0), VariantOf(VT_I4, 0), real}, DISP_E_TYPEMISMATCH, 0},  // an address is never a real
  };
  for (const Case& c : cases) {
    bad = 99;
    EXPECT_EQ(platform::InvokeByName(&o, u"Mix", c.args, &result, &bad), c.want);
    EXPECT_EQ(bad, c.badSlot);
  }

  VARIANT args[3] = {VariantOf(VT_I4, 0), VariantOf(VT_I4, 0), VariantOf(VT_I4, 0)};
  DISPID named = 0;
  DISPPARAMS withNames{args, &named, 3, 1};
  EXPECT_EQ(o.Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, &withNames, &result, nullptr, &bad), DISP_E_NONAMEDARGS);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(o.Invoke(0, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, &bad), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(o.Invoke(5, GUID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, &bad), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(o.Invoke(2, GUID_NULL, 0, DISPATCH_PROPERTYPUT, &none, &result, nullptr, &bad), DISP_E_MEMBERNOTFOUND);
  // A method without arguments may be read as a property.
  EXPECT_EQ(o.Invoke(2, GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, &bad), S_OK);
}
