#pragma once
// The interface and ids of the small in-process server used by the tests.

#include "platform/Com.h"

constexpr CLSID CLSID_VmbTestCalc =
    platform::GuidFromText("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
constexpr const char* kCalcProgId = "VmbTest.Calc.1";
constexpr const char* kCalcVersionIndependentProgId = "VmbTest.Calc";

struct ICalc : IUnknown {
  static constexpr IID Iid() {
    return platform::GuidFromText("{6B29FC41-CA47-1067-B31D-00DD010662DA}");
  }
  virtual HRESULT Add(long a, long b, long* sum) = 0;

 protected:
  ~ICalc() = default;
};
constexpr IID IID_ICalc = ICalc::Iid();
