/*
 * Encodes a four-colour picture as a DVD subpicture unit: a four-byte header, the run-length coded
 * even rows, the odd rows, then one or two control sequences. Build has CodeLine append each row
 * straight to the unit, with PutRun choosing the code length and NibbleWriter packing the bits.
 * Offsets come from the unit's growing size, so the parts must be written in this order. The
 * header is filled in last.
 */
#include "kdvdrec/media/SpuBuilder.h"

#include <algorithm>

#include "kdvdrec/media/KdvdResult.h"

namespace kdvdrec {

namespace {

// Packs bits with the highest first. An unfinished byte stays in m_cur until Align pads it with
// zeros, so a line that is not aligned would lose its last bits.
class NibbleWriter {
 public:
  explicit NibbleWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
  void Put(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      m_cur = static_cast<std::uint8_t>(m_cur << 1 | ((value >> i) & 1));
      if (++m_used == 8) Flush();
      ++m_count;
    }
  }
  void Align() {
    while (m_used != 0) {
      m_cur = static_cast<std::uint8_t>(m_cur << 1);
      if (++m_used == 8) Flush();
    }
  }
  // Padding is not counted, so the line limit is compared with code bits alone.
  std::size_t Bits() const { return m_count; }

 private:
  void Flush() {
    m_out.push_back(m_cur);
    m_cur = 0;
    m_used = 0;
  }
  std::vector<std::uint8_t>& m_out;
  std::uint8_t m_cur = 0;
  int m_used = 0;
  std::size_t m_count = 0;
};

// The code is run * 4 + colour, and its leading zeros tell a decoder how long it is. Run 3 of
// colour 2 is 0xE in 4 bits; run 20 of colour 1 is 0x051 in 12. The run must not exceed 255.
void PutRun(NibbleWriter& w, int run, int colour) {
  const std::uint32_t code = static_cast<std::uint32_t>(run) << 2 | static_cast<std::uint32_t>(colour);
  if (run >= 1 && run <= 3)
    w.Put(code, 4);
  else if (run <= 15 && run >= 4)
    w.Put(code, 8);
  else if (run <= 63 && run >= 16)
    w.Put(code, 12);
  else
    w.Put(code, 16);  // 64 ... 255, and 0 for the rest of the line
}

void Put16(std::vector<std::uint8_t>& v, std::size_t at, unsigned value) {
  v[at] = static_cast<std::uint8_t>(value >> 8);
  v[at + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

// Each line ends on a byte border. The pixels 0 0 0 2 2 give 0xC, then 0x0002 for the rest of the
// line, and are padded to C0 00 20.
HRESULT CSpuBuilder::CodeLine(std::span<const std::uint8_t> line, std::vector<std::uint8_t>& out) {
  NibbleWriter w(out);
  const std::size_t n = line.size();
  std::size_t x = 0;
  while (x < n) {
    const int colour = line[x] & 3;
    std::size_t end = x + 1;
    while (end < n && (line[end] & 3) == colour) ++end;
    if (end == n) {
      PutRun(w, 0, colour);  // to the end of the line
    } else {
      std::size_t run = end - x;
      // A code holds at most 255 pixels, so a run of 600 is written as 255, 255 and 90.
      while (run > 255) {
        PutRun(w, 255, colour);
        run -= 255;
      }
      if (run) PutRun(w, static_cast<int>(run), colour);
    }
    if (w.Bits() > kMaxLineBits) return KDVD_E_TOOLARGE;
    x = end;
  }
  w.Align();
  return S_OK;
}

// On KDVD_E_TOOLARGE the unit holds a partial result that must not be used.
HRESULT CSpuBuilder::Build(const SpuPicture& p, bool pal, std::vector<std::uint8_t>& unit) {
  if (p.width < 1 || p.height < 1 || p.pixels.size() < static_cast<std::size_t>(p.width) * p.height) return E_INVALIDARG;
  // Reserves room for the total size and the offset of the first control sequence, both unknown
  // until the end.
  unit.assign(4, 0);
  auto codeField = [&](int first) -> HRESULT {
    for (int row = first; row < p.height; row += 2) {
      const auto line = p.pixels.subspan(static_cast<std::size_t>(row) * p.width, static_cast<std::size_t>(p.width));
      if (const HRESULT hr = CodeLine(line, unit); FAILED(hr)) return hr;
    }
    return S_OK;
  };
  const std::size_t topOffset = unit.size();
  if (const HRESULT hr = codeField(0); FAILED(hr)) return hr;
  const std::size_t bottomOffset = unit.size();
  if (const HRESULT hr = codeField(1); FAILED(hr)) return hr;

  // First control sequence: start the display with colours, contrasts, area
  // and field offsets.
  const std::size_t first = unit.size();
  // Must equal the bytes pushed below, 24 in all, because the link to the second sequence is
  // written before that sequence exists.
  const std::size_t firstLength = 4 + 1 + 3 + 3 + 7 + 5 + 1;
  const std::size_t second = first + firstLength;
  const int lastLine = pal ? 574 : 479;
  const int x1 = std::clamp(p.x, 0, 719);
  const int x2 = std::clamp(x1 + p.width - 1, 0, 719);
  const int y1 = std::clamp(p.y, 2, lastLine);
  const int y2 = std::clamp(y1 + p.height - 1, 2, lastLine);
  const bool stops = p.durationFrames > 0;
  unit.push_back(0);
  unit.push_back(0);  // delay 0
  // The last sequence links to itself, which marks the end of the chain.
  unit.push_back(static_cast<std::uint8_t>((stops ? second : first) >> 8));
  unit.push_back(static_cast<std::uint8_t>(stops ? second : first));
  unit.push_back(p.forced ? 0x00 : 0x01);
  unit.insert(unit.end(), {0x03, p.colours[0], p.colours[1]});
  unit.insert(unit.end(), {0x04, p.contrasts[0], p.contrasts[1]});
  // Each pair of coordinates shares three bytes, 12 bits apiece: x1 = 100 and x2 = 619 give 06 42
  // 6B.
  unit.insert(unit.end(), {0x05, static_cast<std::uint8_t>(x1 >> 4), static_cast<std::uint8_t>((x1 & 15) << 4 | x2 >> 8),
                           static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y1 >> 4),
                           static_cast<std::uint8_t>((y1 & 15) << 4 | y2 >> 8), static_cast<std::uint8_t>(y2)});
  unit.insert(unit.end(), {0x06, static_cast<std::uint8_t>(topOffset >> 8), static_cast<std::uint8_t>(topOffset),
                           static_cast<std::uint8_t>(bottomOffset >> 8), static_cast<std::uint8_t>(bottomOffset)});
  unit.push_back(0xFF);
  if (stops) {
    // Second control sequence: stop the display after the duration, in
    // units of 1024 ticks of 90 kHz.
    const long long delay = pal ? static_cast<long long>(p.durationFrames) * 225 / 64
                                : static_cast<long long>(p.durationFrames) * 3003 / 1024;
    // A PAL frame lasts 3600 ticks and an NTSC frame 3003, so 100 frames give 351 or 293 units,
    // rounded down. Longer delays are capped at what the 16-bit field holds.
    const unsigned d = static_cast<unsigned>(std::min<long long>(delay, 0xFFFF));
    unit.insert(unit.end(), {static_cast<std::uint8_t>(d >> 8), static_cast<std::uint8_t>(d),
                             static_cast<std::uint8_t>(second >> 8), static_cast<std::uint8_t>(second), 0x02, 0xFF});
  }
  // Keeps the unit's size even; the filler byte is included in the size stored in the header.
  if (unit.size() % 2) unit.push_back(0xFF);
  // Offsets and the size are 16-bit fields: a unit that does not fit them
  // would be read back as garbage.
  if (unit.size() > kMaxUnitSize) return KDVD_E_TOOLARGE;
  Put16(unit, 0, static_cast<unsigned>(unit.size()));
  Put16(unit, 2, static_cast<unsigned>(first));
  return S_OK;
}

}  // namespace kdvdrec
