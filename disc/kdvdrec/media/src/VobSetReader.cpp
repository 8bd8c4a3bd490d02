/*
 * Reads up to nine numbered VOB files as one continuous run of bytes. The sizes given to Open, not
 * those on disk, define where each file begins in that run. m_file and m_inFile hold the current
 * place, and m_file equal to the number of sizes means the end.
 */
#include "kdvdrec/media/VobSetReader.h"

#include <algorithm>

#include "kdvdrec/media/KdvdResult.h"

namespace kdvdrec {

HRESULT CVobSetReader::Open(const std::string& prefix, const std::vector<std::uint64_t>& sizes) {
  Close();
  // The file name has room for one digit, 1 to 9.
  if (sizes.empty() || sizes.size() > 9) return E_INVALIDARG;
  m_prefix = prefix;
  m_sizes = sizes;
  for (auto s : sizes) m_total += s;
  return OpenFile(0, 0);
}

void CVobSetReader::Close() {
  m_stream.reset();
  m_sizes.clear();
  m_total = 0;
  m_file = 0;
  m_inFile = 0;
}

HRESULT CVobSetReader::OpenFile(std::size_t index, std::uint64_t offset) {
  m_stream.reset();
  m_file = index;
  m_inFile = offset;
  if (index >= m_sizes.size()) return S_OK;
  CFileByteStream* s = nullptr;
  const std::string name = m_prefix + static_cast<char>('1' + index) + ".VOB";
  if (const HRESULT hr = CFileByteStream::Create(name, &s); FAILED(hr)) return hr;
  m_stream.reset(s);
  return offset ? m_stream->Seek(offset) : S_OK;
}

HRESULT CVobSetReader::Seek(std::uint64_t position) {
  if (position >= m_total) return KDVD_E_BEYONDEND;
  // With sizes 1000 and 1000, position 1500 becomes offset 500 in the second file. The check
  // against m_total keeps the index inside the list, and files of size 0 are stepped over.
  std::size_t i = 0;
  while (position >= m_sizes[i]) position -= m_sizes[i++];
  if (i == m_file && m_stream) {
    m_inFile = position;
    return m_stream->Seek(position);
  }
  return OpenFile(i, position);
}

HRESULT CVobSetReader::Read(std::uint8_t* buffer, std::size_t bytes, std::size_t* read) {
  std::size_t done = 0;
  while (done < bytes && m_file < m_sizes.size()) {
    if (!m_stream) {
      if (const HRESULT hr = OpenFile(m_file, 0); FAILED(hr)) return hr;
    }
    // The min keeps the unsigned subtraction from wrapping.
    const std::uint64_t leftInFile = m_sizes[m_file] - std::min(m_inFile, m_sizes[m_file]);
    if (leftInFile == 0) {
      if (const HRESULT hr = OpenFile(m_file + 1, 0); FAILED(hr)) return hr;
      continue;
    }
    const auto take = static_cast<std::uint32_t>(std::min<std::uint64_t>({bytes - done, leftInFile, 0x7FFFFFFF}));
    std::uint32_t got = 0;
    if (const HRESULT hr = m_stream->Read(buffer + done, take, &got); FAILED(hr)) return hr;
    done += got;
    m_inFile += got;
    if (got < take) {
      // The file is shorter than the tables say: go on with the next.
      if (const HRESULT hr = OpenFile(m_file + 1, 0); FAILED(hr)) return hr;
    }
  }
  // The end of the set is not an error: the call succeeds with fewer bytes than asked for, or 0.
  if (read) *read = done;
  return S_OK;
}

}  // namespace kdvdrec
