#pragma once
// Sets a value of an ini file for the length of a scope and puts the value
// it had back when the scope ends, on every path out of it.

#include <string>

namespace inview {

class ScopedProfileValue {
 public:
  // Reads section/key of `file` (defaultValue when absent) and writes
  // `value` in its place. An empty file name does nothing.
  ScopedProfileValue(std::string file, std::string section, std::string key,
                     const std::string& defaultValue, const std::string& value);
  ~ScopedProfileValue();
  ScopedProfileValue(const ScopedProfileValue&) = delete;
  ScopedProfileValue& operator=(const ScopedProfileValue&) = delete;

  const std::string& Kept() const { return kept_; }

 private:
  std::string file_, section_, key_, kept_;
};

// The maker's common ini file ("" when it cannot be named).
std::string CommonIniFile();

}  // namespace inview
