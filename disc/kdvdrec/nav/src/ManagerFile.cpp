/*
 * Writes and reads back the recorder's manager file: a 2,048-byte general block, a 4,096-byte
 * table of chapter marks and then one 512-byte entry for each recording or free stretch. The
 * builder fills each block in memory and appends it to a chunk stream in that order; the reader
 * fetches the same offsets with range-checked reads. The marks of all recordings share one table
 * in record order, so a recording's marks are found by adding up the mark counts before it. Dates
 * go through a 9-byte form in both directions.
 */
#include "kdvdrec/nav/ManagerFile.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "kdvdrec/nav/VtsiReader.h"
#include "NavBytes.h"

namespace kdvdrec {
namespace {

using namespace nav_bytes;

using Bytes = std::vector<std::uint8_t>;

// A text of at most 64 bytes: its length byte and the zero-padded field.
std::uint8_t PutText(std::uint8_t* field, const std::string& text) {
  // The field must have 64 bytes and be zero already; a longer text is cut, and a full field has
  // no terminating zero.
  const std::size_t n = std::min<std::size_t>(text.size(), 64);
  std::memcpy(field, text.data(), n);
  return static_cast<std::uint8_t>(n);
}
// Ends at the first zero or after max bytes, so a full field needs no terminator.
std::string GetText(const std::uint8_t* field, std::size_t max) {
  const auto* end = std::find(field, field + max, 0);
  return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

void PutDate(std::uint8_t* p, const RmDate& d) {
  const auto b = EncodeRmDate(d);
  std::memcpy(p, b.data(), b.size());
}

}  // namespace

std::array<std::uint8_t, 9> EncodeRmDate(const RmDate& d) {
  // An invalid date has a fixed pattern; DecodeRmDate recognises it by the two leading 0xFF bytes.
  if (!d.valid) return {0xFF, 0xFF, 0xFF, 0x2F, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::array<std::uint8_t, 9> b{};
  b[0] = ToBcd(static_cast<unsigned>(d.year / 100));
  b[1] = ToBcd(static_cast<unsigned>(d.year % 100));
  // The weekday takes the top three bits and the BCD month the low five: weekday 3 in month 12
  // gives 0x60 | 0x10 | 0x02 = 0x72.
  b[2] = static_cast<std::uint8_t>((d.dayOfWeek & 7) << 5 | (d.month / 10 & 1) << 4 | (d.month % 10));
  b[3] = ToBcd(static_cast<unsigned>(d.day));
  if (d.zoneKnown) {
    // Bit 7 is daylight time, bit 6 whole hours, bit 5 a negative offset, and the low five bits
    // are the hours in BCD. An offset of -210 minutes gives 0x23, which decodes to -(3 * 60 + 30).
    const int magnitude = d.utcOffsetMinutes < 0 ? -d.utcOffsetMinutes : d.utcOffsetMinutes;
    b[4] = static_cast<std::uint8_t>((d.daylight ? 0x80 : 0) | (magnitude % 60 == 0 ? 0x40 : 0) |
                                     (d.utcOffsetMinutes < 0 ? 0x20 : 0) | (ToBcd(static_cast<unsigned>(magnitude / 60)) & 0x1F));
  } else {
    // No zone: a zero offset in whole hours, which reads back as UTC.
    b[4] = 0x40;
  }
  b[5] = ToBcd(static_cast<unsigned>(d.hour));
  b[6] = ToBcd(static_cast<unsigned>(d.minute));
  b[7] = ToBcd(static_cast<unsigned>(d.second));
  return b;
}

RmDate DecodeRmDate(const std::uint8_t b[9]) {
  RmDate d;
  if (b[0] == 0xFF && b[1] == 0xFF) return d;
  // An unset time byte of 0xFF counts as 0; FromBcd would take it as it stands and return 255.
  const auto bcd0 = [](std::uint8_t v) { return v == 0xFF ? 0 : static_cast<int>(FromBcd(v)); };
  d.valid = true;
  d.year = static_cast<int>(FromBcd(b[0])) * 100 + static_cast<int>(FromBcd(b[1]));
  d.month = static_cast<int>(FromBcd(b[2] & 0x1F));
  d.dayOfWeek = b[2] >> 5;
  d.day = static_cast<int>(FromBcd(b[3] & 0x3F));
  d.zoneKnown = true;
  int offset = static_cast<int>(FromBcd(b[4] & 0x1F)) * 60 + ((b[4] & 0x40) ? 0 : 30);
  if (b[4] & 0x20) offset = -offset;
  d.utcOffsetMinutes = offset;
  d.daylight = (b[4] & 0x80) != 0;
  d.hour = bcd0(b[5]);
  d.minute = bcd0(b[6]);
  d.second = bcd0(b[7]);
  return d;
}

RmDate RmDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  RmDate d;
  if (!localtime_r(&now, &local)) return d;
  d.valid = true;
  // struct tm counts years from 1900 and months from 0; tm_gmtoff below is in seconds east of UTC,
  // hence the division by 60.
  d.year = local.tm_year + 1900;
  d.month = local.tm_mon + 1;
  d.day = local.tm_mday;
  d.dayOfWeek = local.tm_wday;
  d.hour = local.tm_hour;
  d.minute = local.tm_min;
  d.second = local.tm_sec;
  d.zoneKnown = true;
  d.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
  d.daylight = local.tm_isdst > 0;
  return d;
}

// out is emptied first, even when the chapter check then fails and nothing is written.
HRESULT BuildManagerFile(CChunkStream& out, const RmManagerInfo& info) {
  out.Reset(kNavChunkSize);
  // A free stretch at the very end is counted but not written.
  std::size_t written = info.records.size();
  if (written > 0 && info.records.back().freeSpace) --written;
  std::size_t markTotal = 0;
  for (std::size_t i = 0; i < written; ++i)
    if (!info.records[i].freeSpace) markTotal += info.records[i].marks.size();
  // The mark table has room for (4096 - 32) / 16 = 254 marks and its count is a single byte, so
  // kRmMaxMarks must not go above that.
  if (markTotal > kRmMaxMarks) return KDVD_E_CHAPTERS;

  Bytes gi(2048, 0);
  std::memcpy(gi.data(), "DVDVRMANAGER", 12);
  Put32(&gi[28], 16);
  Put16(&gi[32], 0x0010);
  gi[64] = info.firstTitlePal ? 64 : 0;
  PutDate(&gi[71], info.date);
  gi[117] = info.repFrameOffset;
  Put32(&gi[120], info.repVobuStart);
  gi[124] = info.textCode1;
  gi[125] = PutText(&gi[128], info.text1);
  gi[126] = info.textCode2;
  gi[127] = PutText(&gi[192], info.text2);
  std::memcpy(&gi[256], "KAVLO SYSTEMS", 13);
  std::memcpy(&gi[288], "DVDGM-2002", 10);
  std::memcpy(&gi[304], "LR01.0000.0001", 14);
  std::memcpy(&gi[512], info.block1.data(), 512);
  gi[1024] = static_cast<std::uint8_t>(info.records.size());
  const std::size_t listLength = std::min<std::size_t>(info.titleList.size(), 99);
  gi[1025] = static_cast<std::uint8_t>(listLength);
  std::copy_n(info.titleList.begin(), listLength, gi.begin() + 1026);
  std::memcpy(&gi[1536], info.block2.data(), 512);
  if (HRESULT hr = out.Write(gi.data(), gi.size()); FAILED(hr)) return hr;

  Bytes chpi(4096, 0);
  std::size_t at = 32;
  for (std::size_t i = 0; i < written; ++i) {
    const RmRecording& r = info.records[i];
    if (r.freeSpace) continue;
    for (std::size_t k = 0; k < r.marks.size(); ++k) {
      const RmChapterMark& m = r.marks[k];
      chpi[at] = m.cellId;
      chpi[at + 1] = m.byte1;
      // Bit 15 flags the first mark of a recording and comes from the mark's place in the list,
      // not from its own first field. A first mark with bit13 and vobuMarker 5 gives 0x8000 |
      // 0x2000 | 5 = 0xA005.
      Put16(&chpi[at + 2], (k == 0 ? 0x8000u : 0u) | (m.bit14 ? 0x4000u : 0u) | (m.bit13 ? 0x2000u : 0u) | (m.vobuMarker & 0x1FFFu));
      Put32(&chpi[at + 4], m.firstVobuStart);
      chpi[at + 9] = m.entryFrameOffset;
      Put32(&chpi[at + 12], m.entryVobuStart);
      at += 16;
    }
  }
  chpi[0] = static_cast<std::uint8_t>(markTotal);
  if (HRESULT hr = out.Write(chpi.data(), chpi.size()); FAILED(hr)) return hr;

  for (std::size_t i = 0; i < written; ++i) {
    const RmRecording& r = info.records[i];
    Bytes rec(512, 0);
    // A free stretch stores only its type and last sector. Its marks are skipped in the table
    // above as well, which keeps the sums in FindMark in step.
    if (r.freeSpace) {
      rec[0] = 2;
      Put32(&rec[28], r.lastSector);
    } else {
      rec[0] = 1;
      rec[1] = r.managerFlag ? 7 : 0;
      rec[2] = 0xD0;
      std::copy(r.managerBytes.begin(), r.managerBytes.end(), rec.begin() + 3);
      PutDate(&rec[7], r.date);
      Put32(&rec[16], FramesToPlaybackTime(r.frames, r.pal));
      Put32(&rec[28], r.lastSector);
      rec[32] = static_cast<std::uint8_t>(r.marks.size());
      rec[53] = r.repFrameOffset;
      Put32(&rec[56], r.repVobuStart);
      rec[60] = r.nameCode1;
      rec[61] = PutText(&rec[64], r.name1);
      rec[62] = r.nameCode2;
      rec[63] = PutText(&rec[128], r.name2);
      // The list has 99 one-byte places, 0xFF where unused. A recording without its own list gets
      // its marks in order: 0, 1, 2 and so on.
      std::fill(rec.begin() + 194, rec.begin() + 293, 0xFF);
      std::size_t length = 0;
      bool increasing = true;
      if (!r.ownList.empty()) {
        length = std::min<std::size_t>(r.ownList.size(), 99);
        for (std::size_t k = 0; k < length; ++k) {
          rec[194 + k] = r.ownList[k];
          // An entry equal to or below the one before it sets bit 15 of the length: the list 0, 2,
          // 1 is stored as 0x8003. With at most 99 entries the high byte holds nothing else, so
          // the reader only tests it for non-zero.
          if (k > 0 && r.ownList[k] <= r.ownList[k - 1]) increasing = false;
        }
      } else {
        length = std::min<std::size_t>(r.marks.size(), 99);
        for (std::size_t k = 0; k < length; ++k) rec[194 + k] = static_cast<std::uint8_t>(k);
      }
      Put16(&rec[192], static_cast<std::uint32_t>(length) | (increasing ? 0u : 0x8000u));
      const std::size_t comment = std::min<std::size_t>(r.comment.size(), 64);
      std::memcpy(&rec[448], r.comment.data(), comment);
    }
    if (HRESULT hr = out.Write(rec.data(), rec.size()); FAILED(hr)) return hr;
  }
  out.PadToChunk();
  return S_OK;
}

namespace {

// The range is tested by subtraction, so a large at cannot overflow the sum; a short read counts
// as a failure.
bool ReadAt(IKdvdByteStream* s, std::uint64_t size, std::uint64_t at, std::uint8_t* to, std::size_t n) {
  if (at > size || n > size - at || FAILED(s->Seek(at))) return false;
  std::uint32_t got = 0;
  return SUCCEEDED(s->Read(to, static_cast<std::uint32_t>(n), &got)) && got == n;
}

// Logs and returns from the function that uses it; the do-while makes it a single statement after
// an if.
#define RM_FAIL(...)            \
  do {                          \
    MediaLogTimed(__VA_ARGS__); \
    return KDVD_E_NAVREAD;      \
  } while (0)

}  // namespace

// After a failure *out holds whatever was read up to then, so the result must be checked before
// the data is used.
HRESULT ReadManagerFile(IKdvdByteStream* file, RmFileRead* out) {
  if (!out) return E_POINTER;
  *out = RmFileRead{};
  std::uint64_t size = 0;
  // A null file gets size 0, so the first ReadAt fails on the range before it touches the pointer.
  if (!file || FAILED(file->GetSize(&size))) size = 0;
  std::uint8_t gi[2048];
  if (!ReadAt(file, size, 0, gi, sizeof gi)) RM_FAIL("*Err: reading VRMI_GI\n");
  if (std::memcmp(gi, "DVDVRMANAGER", 12) != 0) RM_FAIL("*Err: DVDVRMANAGER id is incorrect\n");
  out->dataAreaStart = kRmDataAreaStart;
  out->pal = gi[64] >= 64;
  out->date = DecodeRmDate(gi + 71);
  out->repFrameOffset = gi[117];
  out->repVobuStart = Be32(gi + 120);
  std::memcpy(out->textCodes.data(), gi + 124, 4);
  // The stored length is limited to the 64 bytes of the field, so a larger length byte cannot
  // reach into the next one.
  out->text1 = GetText(gi + 128, std::min<std::size_t>(gi[125], 64));
  out->text2 = GetText(gi + 192, std::min<std::size_t>(gi[127], 64));
  out->provider = GetText(gi + 256, 32);
  out->model = GetText(gi + 288, 16);
  out->version = GetText(gi + 304, 16);
  out->value320 = static_cast<std::uint16_t>(Be16(gi + 320));
  std::memcpy(out->block1.data(), gi + 512, 512);
  out->recordCount = gi[1024];
  out->listLength = gi[1025];
  std::memcpy(out->list.data(), gi + 1026, 99);
  std::memcpy(out->block2.data(), gi + 1536, 512);

  std::uint8_t head[32];
  if (size < 2048) RM_FAIL("*Err: seeking VRMI_CHPI\n");
  if (!ReadAt(file, size, 2048, head, sizeof head)) RM_FAIL("*Err: reading VRMI_CHPI\n");
  for (int k = 0; k < head[0]; ++k) {
    std::uint8_t m[16];
    if (!ReadAt(file, size, 2048 + 32 + 16 * static_cast<std::uint64_t>(k), m, 16)) RM_FAIL("*Err: reading VRCHP_MKI %d\n", k + 1);
    RmChapterMark mark;
    mark.cellId = m[0];
    mark.byte1 = m[1];
    const std::uint32_t bits = Be16(m + 2);
    mark.first = bits & 0x8000;
    mark.bit14 = bits & 0x4000;
    mark.bit13 = bits & 0x2000;
    mark.vobuMarker = static_cast<std::uint16_t>(bits & 0x1FFF);
    mark.firstVobuStart = Be32(m + 4);
    mark.entryFrameOffset = m[9];
    mark.entryVobuStart = Be32(m + 12);
    out->marks.push_back(mark);
  }

  if (out->recordCount == 0) return S_OK;
  if (size < kRmRecordsOffset) RM_FAIL("*Err: seeking VRMI_RECI\n");
  for (int i = 0; i < out->recordCount; ++i) {
    std::uint8_t r[512];
    if (!ReadAt(file, size, kRmRecordsOffset + 512 * static_cast<std::uint64_t>(i), r, sizeof r)) {
      // Only the last entry may be absent. It is replaced by zeros, so its type is 0 rather than
      // 2; where the padding behind the entries is long enough, the read succeeds and gives the
      // same zeros.
      MediaLogTimed("*Err: reading VRMI_RECI %d\n", i + 1);
      // The trailing free stretch is counted but not written.
      if (i + 1 != out->recordCount) return KDVD_E_NAVREAD;
      std::memset(r, 0, sizeof r);
    }
    RmRecordRead rec;
    rec.type = r[0];
    rec.flag = r[1] & 7;
    rec.byte2High = r[2] >> 6;
    rec.byte2Mid = (r[2] >> 4) & 3;
    rec.byte3High = r[3] >> 5;
    rec.byte3Low = r[3] & 0x1F;
    std::memcpy(rec.bytes4to6.data(), r + 4, 3);
    rec.date = DecodeRmDate(r + 7);
    const PlaybackFrames t = PlaybackTimeToFrames(r + 16);
    rec.frames = t.frames;
    rec.rate = t.rate;
    rec.lastSector = Be32(r + 28);
    rec.markCount = r[32];
    rec.repFrameOffset = r[53];
    rec.repVobuStart = Be32(r + 56);
    std::memcpy(rec.nameCodes.data(), r + 60, 4);
    rec.name1 = GetText(r + 64, std::min<std::size_t>(r[61], 64));
    rec.name2 = GetText(r + 128, std::min<std::size_t>(r[63], 64));
    rec.listLength = r[193];
    rec.listFlag = r[192] != 0;
    std::memcpy(rec.list.data(), r + 194, 99);
    rec.comment = GetText(r + 448, 64);
    out->records.push_back(std::move(rec));
  }
  return S_OK;
}

// Returns an index into the whole marks table, not one within the recording, or -1. With a
// recording of 3 marks, a free stretch and a recording of 2 marks, record 2 starts at mark 3 and
// indexes 3 and 4 are searched. A count that runs past the table also gives -1.
int RmFileRead::FindMark(int record, std::uint8_t cellId) const {
  if (record < 0 || record >= static_cast<int>(records.size())) return -1;
  std::size_t first = 0;
  for (int i = 0; i < record; ++i)
    if (records[static_cast<std::size_t>(i)].type == 1) first += static_cast<std::size_t>(records[static_cast<std::size_t>(i)].markCount);
  const std::size_t count = static_cast<std::size_t>(records[static_cast<std::size_t>(record)].markCount);
  if (count == 0 || first + count > marks.size()) return -1;
  for (std::size_t k = first; k < first + count; ++k)
    if (marks[k].cellId == cellId) return static_cast<int>(k);
  return -1;
}

}  // namespace kdvdrec
