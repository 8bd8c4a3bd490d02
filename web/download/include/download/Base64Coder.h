#pragma once
// Base64 (the standard alphabet, "=" padding, no line breaks), used for the
// Basic authentication lines and the stored form of the passwords. The coder
// keeps its two buffers (plain and encoded) between calls; every result is
// zero-terminated.

#include <cstddef>
#include <string>
#include <vector>

class CBase64Coder {
 public:
  CBase64Coder() = default;
  virtual ~CBase64Coder() = default;

  virtual void Encode(const char* text);
  virtual void Encode(const unsigned char* data, size_t length);
  // White space (bytes 7 to 13 and 32) is skipped; characters outside the
  // alphabet are ignored; a final incomplete group decodes as far as it goes.
  virtual void Decode(const char* text);
  virtual void Decode(const unsigned char* data, size_t length);

  virtual const char* GetPlain() const { return reinterpret_cast<const char*>(m_plain.data()); }
  virtual size_t GetPlainLength() const { return m_plainLength; }
  virtual const char* GetEncoded() const { return reinterpret_cast<const char*>(m_encoded.data()); }

  static std::string EncodeText(std::string_view text);
  static std::string DecodeText(std::string_view text);

 private:
  static void MakeRoom(std::vector<unsigned char>& buffer, size_t& length, size_t needed);

  std::vector<unsigned char> m_plain = std::vector<unsigned char>(1, 0);
  size_t m_plainLength = 0;
  std::vector<unsigned char> m_encoded = std::vector<unsigned char>(1, 0);
  size_t m_encodedLength = 0;
};
