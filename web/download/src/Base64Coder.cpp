#include "download/Base64Coder.h"

#include <array>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kInvalid = 0xFF;
constexpr unsigned char kPad = 0xFE;

const std::array<unsigned char, 256>& DecodeTable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    t.fill(kInvalid);
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    t['='] = kPad;
    return t;
  }();
  return table;
}

bool IsSpace(unsigned char c) { return (c >= 7 && c <= 13) || c == 32; }

}  // namespace

void CBase64Coder::MakeRoom(std::vector<unsigned char>& buffer, size_t& length, size_t needed) {
  // Room for the result and its terminator, in whole pages of 4096 bytes.
  if (needed + 1 > buffer.size()) buffer.resize(((needed + 1) / 4096 + 1) * 4096);
  std::fill(buffer.begin(), buffer.end(), 0);
  length = 0;
}

void CBase64Coder::Encode(const char* text) {
  Encode(reinterpret_cast<const unsigned char*>(text ? text : ""), text ? std::strlen(text) : 0);
}

void CBase64Coder::Encode(const unsigned char* data, size_t length) {
  MakeRoom(m_plain, m_plainLength, length);
  if (length) std::memcpy(m_plain.data(), data, length);
  m_plainLength = length;
  MakeRoom(m_encoded, m_encodedLength, (length / 3 + 1) * 4);
  size_t out = 0;
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned v = (unsigned(data[i]) << 16) | (unsigned(data[i + 1]) << 8) | data[i + 2];
    m_encoded[out++] = kAlphabet[(v >> 18) & 63];
    m_encoded[out++] = kAlphabet[(v >> 12) & 63];
    m_encoded[out++] = kAlphabet[(v >> 6) & 63];
    m_encoded[out++] = kAlphabet[v & 63];
  }
  if (const size_t rest = length - i; rest) {
    unsigned v = unsigned(data[i]) << 16;
    if (rest == 2) v |= unsigned(data[i + 1]) << 8;
    m_encoded[out++] = kAlphabet[(v >> 18) & 63];
    m_encoded[out++] = kAlphabet[(v >> 12) & 63];
    m_encoded[out++] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    m_encoded[out++] = '=';
  }
  m_encodedLength = out;
}

void CBase64Coder::Decode(const char* text) {
  Decode(reinterpret_cast<const unsigned char*>(text ? text : ""), text ? std::strlen(text) : 0);
}

void CBase64Coder::Decode(const unsigned char* data, size_t length) {
  MakeRoom(m_encoded, m_encodedLength, length);
  for (size_t i = 0; i < length; ++i)
    if (!IsSpace(data[i])) m_encoded[m_encodedLength++] = data[i];
  MakeRoom(m_plain, m_plainLength, (m_encodedLength / 4 + 1) * 3);
  const auto& table = DecodeTable();
  // Characters outside the alphabet are dropped; a padding character counts
  // as zero bits and ends the data.
  unsigned group = 0;
  int count = 0;
  int pads = 0;
  for (size_t i = 0; i < m_encodedLength; ++i) {
    const unsigned char v = table[m_encoded[i]];
    if (v == kInvalid) continue;
    if (v == kPad) ++pads;
    group = (group << 6) | (v == kPad ? 0 : v);
    if (++count == 4) {
      const int bytes = 3 - std::min(pads, 2);
      for (int b = 0; b < bytes; ++b) m_plain[m_plainLength++] = static_cast<unsigned char>(group >> (16 - 8 * b));
      group = 0;
      count = 0;
      pads = 0;
    }
  }
  if (count >= 2) {
    group <<= 6 * (4 - count);
    const int bytes = count - 1 - std::min(pads, count - 1);
    for (int b = 0; b < bytes; ++b) m_plain[m_plainLength++] = static_cast<unsigned char>(group >> (16 - 8 * b));
  }
}

std::string CBase64Coder::EncodeText(std::string_view text) {
  CBase64Coder coder;
  coder.Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return coder.GetEncoded();
}

std::string CBase64Coder::DecodeText(std::string_view text) {
  CBase64Coder coder;
  coder.Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return std::string(coder.GetPlain(), coder.GetPlainLength());
}
