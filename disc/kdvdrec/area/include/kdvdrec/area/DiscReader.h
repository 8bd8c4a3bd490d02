#pragma once
// Reads what an existing disc folder (a folder on a hard disk or the root of
// a disc in a drive) holds: the DVD-Video navigation files of VIDEO_TS, the
// recording manager of VIDEO_RM when present, and the facts of the drive it
// lies on, and lists its programmes: runs of cells of one title that can be
// played, edited or copied as one piece.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "burnhub/BurnInterfaces.h"
#include "kdvdrec/image/DriveSectorBuffer.h"
#include "kdvdrec/media/KdvdResult.h"
#include "kdvdrec/media/MediaInfo.h"
#include "kdvdrec/nav/ManagerFile.h"
#include "kdvdrec/nav/VtsiReader.h"
#include "platform/Com.h"

namespace kdvdrec {

// Status word bits.
constexpr std::uint32_t kDiscVideoTs = 1;           // value in bits 0-1
constexpr std::uint32_t kDiscVideoTsAndManager = 2;
constexpr std::uint32_t kDiscStatusMedia800 = 0x80;
constexpr std::uint32_t kDiscStatusRewritable = 0x100;
constexpr std::uint32_t kDiscStatusMedia100 = 0x200;
constexpr std::uint32_t kDiscStatusRecordable = 0x400;
constexpr std::uint32_t kDiscStatusMedia004 = 0x800;
constexpr std::uint32_t kDiscStatusMedia040 = 0x1000;
constexpr std::uint32_t kDiscStatusFormatted = 0x10000;
constexpr std::uint32_t kDiscStatusManaged = 0x20000;

// The drive that holds a disc folder, as the burn engine reports it.
struct DiscDriveFacts {
  std::uint32_t mediaFlags = 0;
  std::uint32_t capacity = 0;
  std::uint32_t recordable = 0;
  burnhub::IBurnRandomAccess* drive = nullptr;  // counted; null when the drive cannot be written in place
};

// Finds the drive behind a folder; the recorder passes the burn engine's.
struct IDiscDriveLookup {
  virtual ~IDiscDriveLookup() = default;
  // Fills `facts` (drive counted) or leaves it empty for a folder on a hard disk.
  virtual void Lookup(const std::string& folder, DiscDriveFacts* facts) = 0;
};

struct DiscCell {
  std::uint16_t vobId = 0;
  std::uint8_t cellId = 0;
  std::uint32_t firstVobu = 0, lastVobu = 0, lastSector = 0;
  std::uint32_t frames = 0;
};

struct DiscExtent {
  std::uint32_t first = 0, count = 0;
  std::uint32_t ptsShift = 0, scrShift = 0;  // running sums
};

struct DiscChapter {
  std::uint32_t frameOffset = 0;
  std::int32_t managerChapter = -1;
};

struct DiscProgram {
  int number = 0;
  int angles = 1;
  int titleSet = 0, titleSetTitle = 0, pgc = 0;
  int firstChapter = 0;
  int still = 0;
  std::uint32_t frames = 0;
  std::vector<DiscChapter> chapters;
  std::vector<DiscExtent> extents;
  std::vector<DiscCell> cells;
};

struct DiscTitleEntry {
  std::uint8_t type = 0, angles = 0;
  std::uint16_t chapters = 0, parentalMask = 0;
  std::uint8_t titleSet = 0, titleSetTitle = 0;
  std::uint32_t titleSetStart = 0;
};

// Programme information (48 bytes).
struct DiscProgramInfo {
  std::int32_t number, angles, firstChapter, chapterCount, still, frames;
  std::int32_t zero[6];
};
static_assert(sizeof(DiscProgramInfo) == 48);

// Disc space (64 bytes in the first layout; pointers are native here).
struct DiscSpaceRecord {
  std::uint32_t flags;
  std::uint32_t sectors;
  std::uint32_t text1Length;
  char* text1;
  std::uint32_t code1;
  std::uint32_t text2Length;
  char* text2;
  std::uint32_t code2;
  std::uint32_t zero[2];
  const std::uint32_t* values;       // the manager's date as five values (null without a manager)
  std::uint32_t text3Length;
  char* text3;
  std::uint8_t zero2[12];
};
constexpr std::uint32_t kSpaceFormatted = 1, kSpaceValid = 2, kSpaceManaged = 4;

// Chapter of a programme.
struct DiscChapterRecord {
  std::uint32_t frameOffset;
  std::uint32_t textLength;
  char* text;
  std::uint32_t kind;
  std::int32_t markFrame;
  std::uint8_t zero[28];
};

// Recording of the manager.
struct DiscRecordingRecord {
  std::uint32_t flag;
  std::uint32_t text1Length;
  char* text1;
  std::uint32_t text2Length;
  char* text2;
  std::uint32_t value1, value2;  // code bytes of the two names
  std::uint8_t name[64];         // the first name's area as stored, zero padded
  std::int32_t programIndex;
  std::int32_t markFrame;
  std::uint32_t values[5];       // the recording date as five values
  std::uint32_t commentLength;
  char* comment;
};

// The VOBU that holds a frame of a programme (16 bytes).
struct DiscFrameVobu {
  std::uint32_t sectorOffset, sectors, startFrame, frames;
};
static_assert(sizeof(DiscFrameVobu) == 16);

constexpr std::size_t kDiscAttributesBytes = 280;
constexpr std::size_t kDiscPgcInfoBytes = 220;

class CDiscReader {
public:
  explicit CDiscReader(IDiscDriveLookup* drives = nullptr);
  ~CDiscReader();
  CDiscReader(const CDiscReader&) = delete;
  CDiscReader& operator=(const CDiscReader&) = delete;

  // Opens a disc folder (UTF-8, or UTF-16 for the wide form).
  HRESULT Open(const char* folder);
  HRESULT OpenW(const char16_t* folder);

  // The queries (programme indexes 0-based; E_INVALIDARG outside the list).
  std::uint32_t Status() const { return m_status; }
  HRESULT GetDiscSpace(DiscSpaceRecord* record) const;
  HRESULT GetManagerBlock(int which, std::uint8_t* buffer, std::uint32_t length, std::uint32_t* copied) const;
  int ProgramCount() const { return static_cast<int>(m_programs.size()); }
  HRESULT GetProgramInfo(int index, DiscProgramInfo* info) const;
  HRESULT GetProgramMediaInfo(int index, std::uint32_t value, MediaInfo* info);
  HRESULT GetProgramEntry(int index, int chapter, DiscChapterRecord* record) const;
  HRESULT GetRecordInfo(int recording, DiscRecordingRecord* record) const;
  HRESULT GetProgramVobuCount(int index, std::uint32_t* count) const;
  HRESULT GetProgramVobuOffsets(int index, std::uint32_t first, std::uint32_t count, std::uint32_t* offsets,
                                std::uint32_t* written) const;
  // A read stream over the programme's extents; `owner` (may be null) is kept alive by it.
  HRESULT CreateProgramStream(int index, IUnknown* owner, IUnknown** stream);
  HRESULT GetProgramAttributes(int index, std::uint8_t record[kDiscAttributesBytes]) const;
  HRESULT GetProgramVideoInfo(int index, std::uint8_t record[kDiscPgcInfoBytes]) const;
  HRESULT FindProgramFrameVobus(int index, int count, const std::uint32_t* frames, DiscFrameVobu* out);

  // The model, for the authoring run.
  const std::string& Folder() const { return m_folder; }
  const std::vector<DiscProgram>& Programs() const { return m_programs; }
  const std::vector<DiscTitleEntry>& Titles() const { return m_titles; }
  const std::vector<VtsiInfo>& TitleSets() const { return m_titleSets; }
  bool HasManager() const { return m_manager != nullptr; }
  const RmFileRead* Manager() const { return m_manager.get(); }
  const DiscDriveFacts& Drive() const { return m_drive; }
  CDriveSectorBuffer& SectorBuffer() { return *m_sectorBuffer; }
  const std::array<std::uint8_t, 32>& ProviderId() const { return m_providerId; }

  // Navigation-pack reads at sector `s` of the open title set's VOBs.
  HRESULT ReadCellFrame(std::uint32_t sector, std::uint32_t* frames);
  HRESULT ReadVobuFrames(std::uint32_t sector, std::uint32_t* frames);

  // The palette conversion of the programme chain record (0, Y, Cr, Cb -> R, G, B, 0).
  static void PaletteToRgb(const std::uint8_t ycrcb[4], std::uint8_t rgb[4]);

private:
  HRESULT ReadManager();
  HRESULT ReadVideoManager();
  HRESULT ReadTitleSets();
  void BuildPrograms();
  void SetDriveStatus();
  std::uint32_t ManagerFreeArea() const;
  void ReadMarkCellFrames();
  // Frame of a manager mark (VOBU sector, frame offset) in a programme, less
  // `less` and one; 0 when its sector is in none of the programme's cells.
  std::int32_t MarkFrame(const DiscProgram& p, std::uint32_t sector, std::uint32_t offset, std::uint32_t less) const;
  const DiscProgram* Program(int index) const;
  std::vector<std::uint32_t> ProgramVobus(const DiscProgram& p) const;
  std::string VobPrefix(int titleSet) const;
  std::vector<std::uint64_t> VobSizes(int titleSet) const;
  HRESULT OpenTitleSetVobs(int titleSet);
  void CloseTitleSetVobs();
  HRESULT ReadPack(std::uint32_t sector, std::uint8_t pack[2048]);
  HRESULT ReadNavPack(std::uint32_t sector, std::uint8_t pack[2048], const char* what);
  static std::uint64_t key(int titleSet, std::uint32_t sector) { return std::uint64_t(titleSet) << 32 | sector; }

  IDiscDriveLookup* m_lookup;
  std::uint32_t m_status = 0;
  std::array<std::uint8_t, 32> m_providerId{};
  std::string m_folder;
  std::vector<DiscTitleEntry> m_titles;
  std::vector<VtsiInfo> m_titleSets;
  std::vector<DiscProgram> m_programs;
  std::unique_ptr<RmFileRead> m_manager;
  DiscDriveFacts m_drive;
  std::unique_ptr<CDriveSectorBuffer> m_sectorBuffer;
  int m_openTitleSet = 0;
  std::vector<int> m_vobFds;
  std::vector<std::uint64_t> m_vobSizes;
  int m_titleSetCount = 0;
  HRESULT m_buildResult = S_OK;
  std::map<std::uint64_t, std::uint32_t> m_frameCache;  // VOBU frame counts by title set and sector
  std::map<std::uint32_t, std::uint32_t> m_markCellFrames;  // cell frames at the manager's mark sectors
  std::array<std::uint32_t, 5> m_spaceValues{};  // the manager's date, as the disc space record gives it
};

}  // namespace kdvdrec
