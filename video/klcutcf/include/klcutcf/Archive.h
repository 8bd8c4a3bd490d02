#pragma once
// The archive that clips and sources are stored in: little-endian numbers and
// length-prefixed strings (one byte of length below 255, else 0xFF and a
// 16-bit length, else 0xFF, 0xFFFF and a 32-bit length), in one byte block.
// Every read is checked against the bytes left; a short or damaged archive
// throws CArchiveException, a load that meets data it refuses throws
// CUserException.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace klcutcf {

class CArchiveException : public std::runtime_error {
 public:
  CArchiveException() : std::runtime_error("archive ends early or is damaged") {}
};

class CUserException : public std::runtime_error {
 public:
  explicit CUserException(const char* what) : std::runtime_error(what) {}
};

class CArchive {
 public:
  // An archive that stores into its own block.
  CArchive() : m_storing(true) {}
  // An archive that loads from `data` (which must outlive it).
  explicit CArchive(std::span<const uint8_t> data) : m_storing(false), m_in(data) {}

  bool IsStoring() const { return m_storing; }
  bool IsLoading() const { return !m_storing; }
  const std::vector<uint8_t>& Data() const { return m_out; }
  // Bytes not read yet.
  size_t Remaining() const { return m_in.size() - m_pos; }

  void Write(const void* data, size_t size);
  void Read(void* data, size_t size);
  void WriteInt(int32_t v);
  int32_t ReadInt();
  void WriteDouble(double v);
  double ReadDouble();
  // Text as it is kept: UTF-8 out; text read that is not UTF-8 is taken as
  // Windows-1252.
  void WriteString(const std::string& s);
  std::string ReadString();

 private:
  bool m_storing;
  std::vector<uint8_t> m_out;
  std::span<const uint8_t> m_in;
  size_t m_pos = 0;
};

}  // namespace klcutcf
