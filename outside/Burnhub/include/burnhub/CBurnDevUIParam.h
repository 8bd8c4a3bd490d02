#pragma once
// The burn parameters the disc wizard keeps between runs: recording speed
// and switches, the disc label and two size texts, and the generic device
// block that remembers the last device. Init loads them from the registry
// key "Software\<module>\<version>\<section>"; Save writes them back.

#include <string>

#include "platform/Registry.h"

namespace burnhub {

// Nine 32-bit values: the last device and speed the engine used.
struct CGenericBurnDevParam {
  LONG firstAdapter = -1;
  LONG secondAdapter = -1;
  DWORD identity[3] = {0, 0, 0};
  LONG lastSpeed = -1;
  DWORD reserved[3] = {0, 0, 0};
};
static_assert(sizeof(CGenericBurnDevParam) == 36);

class CBurnDevUIParam {
 public:
  virtual ~CBurnDevUIParam() = default;

  // Loads the kept values (defaults for those never saved).
  void Init(HKEY root, const char* module, const char* version, const char* section);
  // Writes them under the key Init named; false when nothing can be written.
  bool Save() const;

  LONG GetRecordSpeed() const { return recordSpeed_; }  // -1: the fastest
  void SetRecordSpeed(LONG speed) { recordSpeed_ = speed; }
  BOOL GetBurnProof() const { return burnProof_; }
  void SetBurnProof(BOOL on) { burnProof_ = on; }
  BOOL GetReformatDVDPlusRW() const { return reformat_; }
  void SetReformatDVDPlusRW(BOOL on) { reformat_ = on; }
  BOOL GetAppendable() const { return appendable_; }
  void SetAppendable(BOOL on) { appendable_ = on; }
  BOOL GetTestWrite() const { return testWrite_; }
  void SetTestWrite(BOOL on) { testWrite_ = on; }
  const std::string& GetDiscLabel() const { return discLabel_; }
  void SetDiscLabel(const std::string& label) { discLabel_ = label; }
  const std::string& GetDiscSpace() const { return discSpace_; }
  void SetDiscSpace(const std::string& text) { discSpace_ = text; }
  const std::string& GetRequiredStorage() const { return requiredStorage_; }
  void SetRequiredStorage(const std::string& text) { requiredStorage_ = text; }

  CGenericBurnDevParam& GenericDevParam() { return generic_; }
  const CGenericBurnDevParam& GenericDevParam() const { return generic_; }

 private:
  HKEY root_ = nullptr;
  std::string key_;
  LONG recordSpeed_ = -1;
  BOOL burnProof_ = 1;
  BOOL reformat_ = 0;
  BOOL appendable_ = 0;
  BOOL testWrite_ = 0;
  std::string discLabel_;
  std::string discSpace_ = "0";
  std::string requiredStorage_ = "0";
  CGenericBurnDevParam generic_;
};

}  // namespace burnhub
