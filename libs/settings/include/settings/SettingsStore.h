#pragma once
// CSettingsStore: the one way the program reads and writes its persistent
// settings. A value lives in the registry under
//   <root>\Software\Kavlo Systems\<product key>\<section>\<value name>
// where the root is HKEY_CURRENT_USER, or HKEY_LOCAL_MACHINE when the
// local-machine flag is non-zero; or, when an ini file is named, under
// [<section>] <value name> of that file (a bare file name means the file in
// the program's settings folder, see platform/Profile.h).
//
// A store is a small value made on the stack for each use; it keeps no key
// open between calls. The product key is the process-wide default (set once
// at start-up from the product information) unless SetProductKey names
// another for this object.

#include <memory>
#include <optional>
#include <string>

#include "platform/Registry.h"

class CSettingsStore {
 public:
  // The process-wide default product key, "<product key name>\<version key
  // name>". Until start-up sets it, it is kBuiltInProductKey, the product's
  // own names, so that no store ever writes straight below the company key.
  // A null or empty key restores the built-in one.
  static constexpr char kBuiltInProductKey[] = "Kavlo Vimbra\\8.5";
  static void SetDefaultProductKey(const char* productKey);
  static std::string GetDefaultProductKey();

  CSettingsStore();

  // Uses `productKey` (copied) below the company key for this object; null
  // returns to the default product key.
  void SetProductKey(const char* productKey);

  // Open the product key, or a section below it, read-only (nothing is made)
  // or writable (made as needed). The caller closes the handle; null on
  // failure.
  HKEY OpenProductKey(BOOL localMachine, BOOL readOnly) const;
  HKEY OpenSectionKey(const char* section, BOOL localMachine, BOOL readOnly) const;

  // The stored integer: in the registry the value's first four bytes
  // (little-endian, shorter values padded with zeros) whatever its type; a
  // value longer than four bytes, or a missing one, gives the default.
  int GetInt(const char* section, const char* name, int defaultValue, const char* iniFile = nullptr,
             BOOL localMachine = FALSE) const;
  // The stored text, or the default (empty for null). From an ini file at
  // most 279 bytes are read.
  std::string GetString(const char* section, const char* name, const char* defaultText = nullptr,
                        const char* iniFile = nullptr, BOOL localMachine = FALSE) const;
  BOOL WriteInt(const char* section, const char* name, int value, const char* iniFile = nullptr,
                BOOL localMachine = FALSE) const;
  // A null text deletes the value; a null name deletes the whole section.
  BOOL WriteString(const char* section, const char* name, const char* text,
                   const char* iniFile = nullptr, BOOL localMachine = FALSE) const;

  // A REG_BINARY value of at least one byte. On success `data` holds a copy
  // that the caller owns and `size` its length; on failure `data` is null
  // and `size` 0.
  BOOL GetBinary(const char* section, const char* name, std::unique_ptr<BYTE[]>& data, UINT& size,
                 BOOL localMachine = FALSE) const;
  BOOL WriteBinary(const char* section, const char* name, const BYTE* data, UINT size,
                   BOOL localMachine = FALSE) const;

 private:
  std::string ProductKey() const;

  const char* m_pszCompanyKey;
  std::optional<std::string> m_productKey;  // empty: the default product key
};
