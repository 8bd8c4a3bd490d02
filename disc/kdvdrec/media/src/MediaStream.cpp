/*
 * Opens a file, file list or byte stream and delivers either its raw bytes (mode 1) or the payload
 * of one selected stream out of an MPEG program stream (mode 2). Opening picks a container reader,
 * then StartDemux looks for a pack header to choose the mode. In mode 2 NextSelectedPacket feeds
 * start codes to HandleStartCode until HandlePes accepts a packet and leaves its payload size in
 * m_left, which Read then drains. The parsing methods share m_reader, so each must consume the
 * fields it is responsible for before the next start code search.
 */
#include "kdvdrec/media/MediaStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/PackLayout.h"

namespace kdvdrec {

namespace {
constexpr std::size_t kReaderBuffer = 4096;
constexpr std::size_t kMaxSkipToPack = 2324;
constexpr std::size_t kAudioDetectBytes = 2048;
}  // namespace

CMediaStream::CMediaStream() = default;
CMediaStream::~CMediaStream() { Close(); }

// Also runs at the start of both Open calls, so a field that describes the current input must be
// reset here or it leaks into the next one. m_audio is left alone and survives a reopen.
void CMediaStream::Close() {
  if (m_container) m_container->Close();
  m_container.reset();
  m_reader.SetSource(nullptr);
  m_mode = 0;
  m_pts = m_dts = -1;
  m_firstVobuStart = m_vobuStart = m_vobuEnd = -1;
  m_muxRate = 0;
  m_announcedAudio = m_subpictureCount = 0;
  m_subpictureMask = 0;
  m_videoPackSize = m_audioPackSize = 0;
  m_audioFound = 0;
  m_codecs = {};
  m_audioSeen = {};
  m_delivered = 0;
  m_scan = m_measurePacks = m_audioScan = m_subpictureSelect = m_dsiSeen = false;
  m_selectedId = m_selectedClass = 0;
  m_left = 0;
  m_packs = 0;
  m_lpcm = {};
  m_skippedBeforePack = 0;
  m_packStart = -1;
  m_packHadVideo = m_packHadAudio = false;
  m_mpeg2Packs = false;
}

// Two or more paths go to the list reader. A single input is tried as AVI first and as a plain or
// CDXA file second. m_container is set only after a reader has opened, so a failure leaves it
// empty.
HRESULT CMediaStream::OpenContainer(const char* pathList, IKdvdByteStream* stream, int fileCount) {
  if (!stream && fileCount >= 2) {
    auto list = std::make_unique<CFileListReader>();
    if (const HRESULT hr = list->Open(pathList, fileCount); FAILED(hr)) return hr;
    m_container = std::move(list);
    return S_OK;
  }
  ByteStreamPtr held;
  if (!stream) {
    CFileByteStream* file = nullptr;
    if (const HRESULT hr = CFileByteStream::Create(pathList ? pathList : "", &file); FAILED(hr)) return hr;
    held.reset(file);
    stream = file;
  }
  auto avi = std::make_unique<CAviReader>();
  const HRESULT hr = avi->Open(stream);
  if (SUCCEEDED(hr)) {
    m_container = std::move(avi);
    return S_OK;
  }
  // Only KDVD_E_MEDIA leads to the second reader; another failure is final and is returned as it
  // is.
  if (hr != KDVD_E_MEDIA) return hr;
  auto plain = std::make_unique<CPlainOrCdxaReader>();
  if (const HRESULT plainHr = plain->Open(stream); FAILED(plainHr)) return plainHr;
  m_container = std::move(plain);
  return S_OK;
}

HRESULT CMediaStream::Open(const char* pathList, int selector, int fileCount) {
  // Checked before Close, so a bad selector leaves the stream that is already open untouched.
  if (selector < 0 || selector > 63) return E_INVALIDARG;
  Close();
  if (const HRESULT hr = OpenContainer(pathList, nullptr, fileCount); FAILED(hr)) return hr;
  m_selector = selector;
  // Selectors 0 and 1 ask for the raw bytes, so no pack search is made.
  if (selector <= 1) {
    m_mode = 1;
    return S_OK;
  }
  return StartDemux();
}

HRESULT CMediaStream::Open(IKdvdByteStream* stream, int selector) {
  if (selector < 0 || selector > 63) return E_INVALIDARG;
  if (!stream) return E_INVALIDARG;
  Close();
  if (const HRESULT hr = OpenContainer(nullptr, stream, 1); FAILED(hr)) return hr;
  m_selector = selector;
  if (selector <= 1) {
    m_mode = 1;
    return S_OK;
  }
  return StartDemux();
}

HRESULT CMediaStream::StartDemux() {
  m_reader.SetSource(m_container.get());
  m_reader.SetBuffer(kReaderBuffer);
  // Look for a pack start code near the start.
  std::uint32_t window = 0xFFFFFFFF;
  bool found = false;
  // The window starts as all ones, so it cannot match before four real bytes are in. i is the
  // index of the last code byte: a pack at offset 0 is found at i = 3, which gives 0 skipped
  // bytes. The last offset accepted is kMaxSkipToPack.
  for (std::size_t i = 0; i < kMaxSkipToPack + 4; ++i) {
    window = window << 8 | m_reader.ReadByte();
    if (m_reader.AtEnd()) break;
    if (window == 0x000001BA) {
      found = true;
      m_skippedBeforePack = i - 3;
      break;
    }
  }
  if (!found) {
    // An elementary stream: pass the file through.
    m_mode = 1;
    if (FAILED(m_reader.Error())) return m_reader.Error();
    // The search has consumed bytes that the caller must still receive.
    return m_container->Rewind();
  }
  m_mode = 2;
  // A video scan turns on all three collectors: stream information, pack sizes and audio formats.
  // An audio scan needs only the last.
  m_scan = m_measurePacks = m_audioScan = m_selector == kSelectVideoScan;
  if (m_selector == kSelectAudioScan) m_audioScan = true;
  m_subpictureSelect = m_selector == kSelectFirstSubpicture || m_selector >= kSelectSubpicture0;
  m_packLimit = m_subpictureSelect ? kSubpicturePackLimit : kPackLimit;
  // The search has already consumed the pack start code, so its header is parsed directly. That
  // call returns false for a pack, and the search for the first selected packet follows.
  if (HandleStartCode(0xBA) || NextSelectedPacket(true)) return S_OK;
  // An audio scan makes NextSelectedPacket return false once the announced streams are found, so
  // having no packet is a success here.
  if (m_selector == kSelectAudioScan) return S_OK;
  if (FAILED(m_reader.Error())) return m_reader.Error();
  return KDVD_E_MEDIA;
}

// Keeps m_selectedId, so the same stream is followed again even if the selector was "first audio"
// or "first subpicture".
HRESULT CMediaStream::Rewind() {
  if (!m_mode) return KDVD_E_NOTOPEN;
  if (const HRESULT hr = m_container->Rewind(); FAILED(hr)) return hr;
  if (m_mode == 1) return S_OK;
  m_reader.Reset();
  m_reader.Skip(m_skippedBeforePack);
  m_left = 0;
  m_packs = 0;
  m_delivered = 0;
  m_packStart = -1;
  if (m_reader.NextStartCode() == 0xBA && HandleStartCode(0xBA)) return S_OK;
  // The result is not needed: with m_left still 0, the next Read or PacketRemaining searches
  // again.
  NextSelectedPacket(true);
  return S_OK;
}

HRESULT CMediaStream::Percent(int* percent) {
  if (!m_mode) return KDVD_E_NOTOPEN;
  *percent = m_container->Percent();
  return S_OK;
}

// Moves on to the next selected packet when the current one is used up, which also replaces m_pts
// and m_dts. In mode 2 a result of 0 means that no packet was found or that its payload is empty.
// Mode 1 has no packets and reports a fixed size.
HRESULT CMediaStream::PacketRemaining(std::size_t* bytes) {
  if (!m_mode) return KDVD_E_NOTOPEN;
  if (m_mode == 1) {
    *bytes = 2048;
    return S_OK;
  }
  if (m_left == 0) NextSelectedPacket(m_selectedId == 0);
  *bytes = m_left;
  return S_OK;
}

// Fills the buffer across packet borders: with 2000 bytes left, a request for 3000 takes those and
// continues in the next packet. The time stamps are then those of the later packet, so a caller
// that needs them per packet should ask for no more than PacketRemaining gives. A short count
// means the end; on failure *read stays 0.
HRESULT CMediaStream::Read(std::uint8_t* buffer, std::size_t bytes, std::size_t* read) {
  if (read) *read = 0;
  if (!m_mode) return KDVD_E_NOTOPEN;
  std::size_t done = 0;
  if (m_mode == 1) {
    while (done < bytes) {
      const std::int64_t n = m_container->Read(buffer + done, bytes - done);
      if (n < 0) return static_cast<HRESULT>(n);
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
  } else {
    while (done < bytes) {
      if (m_left == 0 && !NextSelectedPacket(m_selectedId == 0)) break;
      const std::size_t take = std::min<std::size_t>(bytes - done, m_left);
      const std::size_t got = m_reader.ReadBlock(buffer + done, take);
      done += got;
      m_left -= static_cast<std::uint32_t>(got);
      // The source ended inside the packet, so the rest of its stated length is dropped.
      if (got < take) {
        m_left = 0;
        break;
      }
    }
    if (FAILED(m_reader.Error())) return m_reader.Error();
  }
  m_delivered += done;
  if (read) *read = done;
  return S_OK;
}

bool CMediaStream::NextSelectedPacket(bool limitPacks) {
  for (;;) {
    if (m_selector == kSelectAudioScan && !m_audioScan) return false;
    // The limit counts only until a stream has been selected. With a limit of 10, the header of
    // pack 11 raises m_packs to 11 and the next pass gives up.
    if (limitPacks && m_selectedId == 0 && m_packs > m_packLimit) return false;
    const int code = m_reader.NextStartCode();
    if (code < 0) return false;
    if (HandleStartCode(code)) return true;
  }
}

// Expects the start code itself to be consumed already. Returns true only when HandlePes has
// accepted a packet; otherwise the caller goes on searching.
bool CMediaStream::HandleStartCode(int code) {
  if (code == 0xBA) {
    const auto start = static_cast<std::int64_t>(m_reader.Position()) - 4;
    // A pack's size is known only when the next one starts: starts at 2048 and 4096 give 2048. The
    // flags still describe the earlier pack, so they are cleared after this. The first video and
    // first audio sizes are kept.
    if (m_measurePacks && m_packStart >= 0) {
      const auto size = static_cast<std::uint32_t>(start - m_packStart);
      if (m_packHadVideo && !m_videoPackSize) m_videoPackSize = size;
      if (m_packHadAudio && !m_audioPackSize) m_audioPackSize = size;
      if (m_videoPackSize && m_audioPackSize) m_measurePacks = false;
    }
    m_packStart = start;
    m_packHadVideo = m_packHadAudio = false;
    ++m_packs;
    std::uint8_t p[10];
    p[0] = m_reader.ReadByte();
    std::uint32_t mux = 0;
    // Top bits 01 mark an MPEG-2 pack header of ten bytes, whose last three bits count the
    // stuffing that follows; the MPEG-1 form has eight. Both hold a 22-bit mux rate: MPEG-2 bytes
    // 01 89 C3 give 16384 + 8768 + 48 = 25200.
    if ((p[0] >> 6) == 1) {
      m_reader.ReadBlock(p + 1, 9);
      mux = static_cast<std::uint32_t>(p[6]) << 14 | p[7] << 6 | p[8] >> 2;
      m_reader.Skip(p[9] & 7);
      if (m_packs == 1) m_mpeg2Packs = true;
    } else {
      m_reader.ReadBlock(p + 1, 7);
      mux = static_cast<std::uint32_t>(p[5] & 0x7F) << 15 | p[6] << 7 | p[7] >> 1;
    }
    if (m_scan && m_muxRate == 0) m_muxRate = mux;
    return false;
  }
  if (code == 0xBB) {
    const std::uint32_t length = m_reader.ReadBE(2);
    if (m_scan && m_announcedAudio == 0 && length >= 6) {
      std::uint8_t h[6];
      m_reader.ReadBlock(h, 6);
      // The upper six bits are the audio stream bound: 0x0C gives 3.
      m_announcedAudio = h[3] >> 2;
      m_reader.Skip(length - 6);
    } else {
      m_reader.Skip(length);
    }
    return false;
  }
  if (code == 0xBF) {
    HandlePrivate2(m_reader.ReadBE(2));
    return false;
  }
  if (code == 0xBD || (code >= 0xC0 && code <= 0xEF)) return HandlePes(code);
  // These packets carry a length, so they are skipped whole; otherwise bytes inside them could be
  // taken for start codes.
  if (code == 0xBC || code == 0xBE || code >= 0xF0) {
    m_reader.Skip(m_reader.ReadBE(2));
    return false;
  }
  return false;  // program end, or a start code inside data: scan on
}

void CMediaStream::HandlePrivate2(std::uint32_t length) {
  // Subpicture selection follows the times of each unit. Otherwise the packet is parsed only until
  // a first start time is known or while a scan is running.
  if (length == 0 || !(m_subpictureSelect || m_vobuStart == -1 || m_scan)) {
    m_reader.Skip(length);
    return;
  }
  const std::uint8_t sub = m_reader.ReadByte();
  std::uint32_t left = length - 1;
  if (sub == 0 && left >= 20) {
    std::uint8_t gi[20];
    m_reader.ReadBlock(gi, 20);
    left -= 20;
    // The first byte is widened to 64 bits before the shift, so a time with its top bit set stays
    // positive and cannot be confused with the -1 for "unknown".
    m_vobuStart = static_cast<std::int64_t>(gi[12]) << 24 | gi[13] << 16 | gi[14] << 8 | gi[15];
    m_vobuEnd = static_cast<std::int64_t>(gi[16]) << 24 | gi[17] << 16 | gi[18] << 8 | gi[19];
    if (m_firstVobuStart < 0) m_firstVobuStart = m_vobuStart;
  } else if (sub == 1 && m_scan && !m_dsiSeen && left >= 418 + 128) {
    std::uint8_t dsi[418 + 128];
    m_reader.ReadBlock(dsi, sizeof dsi);
    left -= static_cast<std::uint32_t>(sizeof dsi);
    int audio = 0;
    // Eight two-byte audio entries are followed at 418 by 32 four-byte subpicture entries; a
    // non-zero entry counts as a stream. Subpicture entries 0 and 2 give the mask 0x5 and a count
    // of 2.
    for (int i = 0; i < 8; ++i) audio += (dsi[402 + 2 * i] | dsi[403 + 2 * i]) != 0;
    m_announcedAudio = std::max(m_announcedAudio, audio);
    m_subpictureMask = 0;
    for (int i = 0; i < 32; ++i)
      if (dsi[418 + 4 * i] | dsi[419 + 4 * i] | dsi[420 + 4 * i] | dsi[421 + 4 * i]) m_subpictureMask |= 1u << i;
    m_subpictureCount = std::popcount(m_subpictureMask);
    m_dsiSeen = true;
    // This table completes the stream information, so later mux rates and system headers are no
    // longer examined.
    m_scan = false;
  }
  m_reader.Skip(left);
}

bool CMediaStream::Matches(int cls, int number) {
  switch (m_selector) {
    case kSelectVideo:
    case kSelectVideoScan:
      return cls == kClassVideo;
    case kSelectFirstAudio:
      return cls >= kClassLpcm && cls <= kClassAc3;
    case kSelectFirstSubpicture:
      return cls == kClassSubpicture;
    default:
      break;
  }
  // The codec is left open: number 2 takes LPCM 0xA2 or AC-3 0x82, whichever comes first.
  // HandlePes then stays with that one id.
  if (m_selector >= kSelectAudio0 && m_selector < kSelectAudio0 + 8)
    return cls >= kClassLpcm && cls <= kClassAc3 && number == m_selector - kSelectAudio0;
  if (m_selector >= kSelectSubpicture0) return cls == kClassSubpicture && number == m_selector - kSelectSubpicture0;
  return false;
}

// Records the first packet of an audio stream that is not selected and consumes its whole payload,
// so the caller must not skip it again.
void CMediaStream::ScanAudio(int number, int cls, std::uint32_t payload, std::int64_t pts) {
  m_audioSeen[static_cast<std::size_t>(number)] = true;
  m_codecs[static_cast<std::size_t>(number)] = static_cast<std::uint8_t>(cls);
  ++m_audioFound;
  if (m_audio) {
    AudioStreamDescription& d = m_audio->streams[number];
    d = AudioStreamDescription{};
    d.codec = static_cast<std::uint8_t>(cls);
    std::uint8_t bytes[kAudioDetectBytes];
    const std::size_t n = m_reader.ReadBlock(bytes, std::min<std::size_t>(payload, sizeof bytes));
    // The payload still starts with three bytes of frame count and access unit pointer. The LPCM
    // header follows at 3 to 5, and AC-3 data starts at 3.
    if (cls == kClassLpcm && n >= 6) {
      DecodeLpcmHeader(bytes[4], d);
    } else if (cls == kClassMpegAudio) {
      DetectAudio({bytes, n}, d);
    } else if (cls == kClassAc3 && n > 3) {
      DetectAudio({bytes + 3, n - 3}, d);
    }
    d.codec = static_cast<std::uint8_t>(cls);  // the stream's class decides
    d.firstPts = static_cast<std::int32_t>(pts);
    m_audio->streamCount = std::max(m_audio->streamCount, number + 1);
    m_reader.Skip(payload - n);
  } else {
    m_reader.Skip(payload);
  }
  // With no announced count, the scan stays on until the pack limit or the end of the data stops
  // the search.
  if (m_announcedAudio > 0 && m_audioFound >= m_announcedAudio) m_audioScan = false;
}

// Parses one packet header of either MPEG version. Returns true with m_left bytes of payload still
// unread, or false after passing over a packet that is not wanted.
bool CMediaStream::HandlePes(int code) {
  std::uint32_t left = m_reader.ReadBE(2);
  std::int64_t pts = -1, dts = -1;
  if (left == 0) return false;  // an empty packet carries nothing
  // Only peeked at, because in an MPEG-1 packet this byte is already stuffing or a field to be
  // parsed below.
  const std::uint8_t first = m_reader.Peek();
  if ((first & 0xC0) == 0x80) {
    if (left < 3) {
      m_reader.Skip(left);
      return false;
    }
    std::uint8_t h[3];
    m_reader.ReadBlock(h, 3);
    left -= 3;
    std::uint8_t header[255];
    const std::uint32_t headerLength = h[2];
    // A header longer than its packet is damaged; skipping just the rest of the packet keeps the
    // reader at the next start code.
    if (headerLength > left) {
      m_reader.Skip(left);
      return false;
    }
    m_reader.ReadBlock(header, headerLength);
    left -= headerLength;
    if ((h[1] & 0x80) && headerLength >= 5) pts = ReadTimeStamp(header);
    if ((h[1] & 0xC0) == 0xC0 && headerLength >= 10) dts = ReadTimeStamp(header + 5);
  } else {
    // MPEG-1 packet: stuffing, P-STD buffer, time stamps.
    std::uint8_t b = m_reader.ReadByte();
    --left;
    for (int i = 0; i < 16 && b == 0xFF && left > 0; ++i, --left) b = m_reader.ReadByte();
    // b is the first byte of the two-byte buffer field, so one read finishes it and the second
    // fetches the byte that follows.
    if ((b & 0xC0) == 0x40 && left >= 2) {
      m_reader.ReadByte();
      b = m_reader.ReadByte();
      left -= 2;
    }
    std::uint8_t ts[10];
    // The first time stamp byte is already in b, so one stamp needs 4 more bytes and a pair needs
    // 9.
    ts[0] = b;
    if ((b & 0xF0) == 0x20 && left >= 4) {
      m_reader.ReadBlock(ts + 1, 4);
      left -= 4;
      pts = ReadTimeStamp(ts);
    } else if ((b & 0xF0) == 0x30 && left >= 9) {
      m_reader.ReadBlock(ts + 1, 9);
      left -= 9;
      pts = ReadTimeStamp(ts);
      dts = ReadTimeStamp(ts + 5);
    }
  }
  int cls = 0, number = 0, id = code;
  if (code >= 0xE0) {
    cls = kClassVideo;
    number = code & 0x0F;
    m_packHadVideo = true;
  } else if (code >= 0xC0) {
    cls = kClassMpegAudio;
    number = code & 0x1F;
    m_packHadAudio = true;
  } else {
    if (left == 0) return false;
    const std::uint8_t sub = m_reader.ReadByte();
    --left;
    // The added bit keeps sub-stream ids apart from packet codes: 0x80 becomes 0x180, while a
    // packet code stays below 0x100.
    id = 0x100 | sub;
    if (sub >= 0xA0 && sub <= 0xA7) {
      cls = kClassLpcm;
    } else if (sub >= 0x80 && sub <= 0x87) {
      cls = kClassAc3;
    } else if (sub >= 0x88 && sub <= 0x8F) {
      cls = kClassDts;
    } else if (sub >= 0x90 && sub <= 0x97) {
      cls = kClassSdds;
    } else if (sub >= 0x20 && sub <= 0x3F) {
      cls = kClassSubpicture;
    }
    // Subpictures have 32 numbers and the audio types eight: 0x25 gives 5 and 0x83 gives 3.
    number = cls == kClassSubpicture ? sub & 0x1F : sub & 0x07;
    if (cls && cls != kClassSubpicture) m_packHadAudio = true;
  }
  const bool audio = cls >= kClassLpcm && cls <= kClassSdds;
  // Once an id is locked in, only that id counts; before that the selector decides, and an unknown
  // sub-stream with class 0 is refused.
  const bool selected = m_selectedId ? id == m_selectedId : (cls && Matches(cls, number));
  if (!selected) {
    if (m_audioScan && audio && number < 8 && !m_audioSeen[static_cast<std::size_t>(number)]) {
      ScanAudio(number, cls, left, pts);
      return false;
    }
    m_reader.Skip(left);
    return false;
  }
  m_selectedId = id;
  m_selectedClass = cls;
  if (code == 0xBD && audio) {
    // Frame count and first access unit pointer; LPCM also has its header.
    const std::uint32_t skip = std::min<std::uint32_t>(left, 3);
    m_reader.Skip(skip);
    left -= skip;
    if (cls == kClassLpcm && left >= 3) {
      // The first byte holds the length of the header stored behind it. Removing the header here
      // means that Read delivers only samples.
      m_lpcm[0] = 3;
      m_reader.ReadBlock(m_lpcm.data() + 1, 3);
      left -= 3;
    }
  }
  // Stays -1 when the packet has no time stamp; the value of an earlier packet is not carried
  // over.
  m_pts = pts;
  m_dts = dts;
  m_left = left;
  return true;
}

}  // namespace kdvdrec
