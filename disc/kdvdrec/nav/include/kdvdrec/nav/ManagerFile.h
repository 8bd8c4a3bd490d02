#pragma once
// The engine's manager file VIDEO_RM/VIDEO_RM.IFO: a general sector with the
// disc's texts and title list, two sectors of chapter marks, then one
// 512-byte record per recording (a title, or a stretch of free space
// between titles). Numbers are big-endian. Written after the DVD-Video
// files and read back when a disc folder is opened.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kdvdrec/media/ByteStream.h"
#include "kdvdrec/nav/ChunkStream.h"
#include "platform/Com.h"

namespace kdvdrec {

constexpr HRESULT KDVD_E_CHAPTERS = MakeHresult(0x80041398u);  // too many chapters / marks
constexpr std::size_t kRmMaxMarks = 254;
constexpr std::uint64_t kRmRecordsOffset = 6144;
constexpr std::uint32_t kRmDataAreaStart = 16384;

// A date and time field (9 bytes on disc).
struct RmDate {
  bool valid = false;
  int year = 0, month = 0, dayOfWeek = 0, day = 0;  // dayOfWeek 0 = Sunday
  int hour = 0, minute = 0, second = 0;
  bool zoneKnown = false;
  int utcOffsetMinutes = 0;  // east of UTC positive
  bool daylight = false;
};
std::array<std::uint8_t, 9> EncodeRmDate(const RmDate& date);
RmDate DecodeRmDate(const std::uint8_t bytes[9]);
// The local date and time now, with the zone's offset when known.
RmDate RmDateNow();

struct RmChapterMark {
  std::uint8_t cellId = 0;
  std::uint8_t byte1 = 1;
  bool first = false, bit14 = true, bit13 = true;
  std::uint16_t vobuMarker = 1;  // 13 bits; 1 when the cell's first VOBU is not listed
  std::uint32_t firstVobuStart = 0;
  std::uint8_t entryFrameOffset = 0;
  std::uint32_t entryVobuStart = 0;
};

struct RmRecording {
  bool freeSpace = false;
  std::uint32_t lastSector = 0;
  // Titles only.
  std::uint8_t managerFlag = 0;
  std::array<std::uint8_t, 4> managerBytes{};
  RmDate date;
  std::uint64_t frames = 0;
  bool pal = false;
  std::vector<RmChapterMark> marks;
  std::uint8_t repFrameOffset = 0;
  std::uint32_t repVobuStart = 0;
  std::uint8_t nameCode1 = 0, nameCode2 = 0;
  std::string name1, name2;
  std::vector<std::uint8_t> ownList;  // empty: 0, 1, ... for the marks
  std::string comment;
};

struct RmManagerInfo {
  bool firstTitlePal = false;
  RmDate date;
  std::uint8_t repFrameOffset = 0;
  std::uint32_t repVobuStart = 0;
  std::uint8_t textCode1 = 0, textCode2 = 0;
  std::string text1, text2;
  std::array<std::uint8_t, 512> block1{}, block2{};
  std::vector<std::uint8_t> titleList;  // at most 99
  std::vector<RmRecording> records;     // disc address order
};

// Builds the file into out (emptied first). More than 254 marks are refused
// with KDVD_E_CHAPTERS: they would run into the records.
HRESULT BuildManagerFile(CChunkStream& out, const RmManagerInfo& info);

// What a read gives back.
struct RmRecordRead {
  int type = 0;
  int flag = 0;  // byte 1 & 7
  int byte2High = 0, byte2Mid = 0, byte3High = 0, byte3Low = 0;
  std::array<std::uint8_t, 3> bytes4to6{};
  RmDate date;
  std::uint64_t frames = 0;
  int rate = 30;
  std::uint32_t lastSector = 0;
  int markCount = 0;
  std::uint8_t repFrameOffset = 0;
  std::uint32_t repVobuStart = 0;
  std::array<std::uint8_t, 4> nameCodes{};
  std::string name1, name2;
  int listLength = 0;
  bool listFlag = false;
  std::array<std::uint8_t, 99> list{};
  std::string comment;
};

struct RmFileRead {
  std::uint32_t dataAreaStart = 0;
  bool pal = false;
  RmDate date;
  std::uint8_t repFrameOffset = 0;
  std::uint32_t repVobuStart = 0;
  std::array<std::uint8_t, 4> textCodes{};
  std::string text1, text2;
  std::string provider, model, version;
  std::uint16_t value320 = 0;
  std::array<std::uint8_t, 512> block1{}, block2{};
  int recordCount = 0, listLength = 0;
  std::array<std::uint8_t, 99> list{};
  std::vector<RmChapterMark> marks;
  std::vector<RmRecordRead> records;

  // Index of the first mark of record n with that cell id, or -1.
  int FindMark(int record, std::uint8_t cellId) const;
};

// 0x800413AE with a log line when the file is not a readable manager file.
HRESULT ReadManagerFile(IKdvdByteStream* file, RmFileRead* out);

}  // namespace kdvdrec
