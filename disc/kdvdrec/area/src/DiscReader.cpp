/*
 * Reads a DVD folder through its IFO tables and, when present, the recorder's VIDEO_RM manager,
 * and turns the titles into programmes: runs of cells that can be played in one stretch. Open has
 * to run first; it fills the title, title set and programme lists that the Get, Create and Find
 * calls then index. The sector work shares one set of open VOB files, belonging to a single title
 * set at a time: an operation opens the set it needs, reads packs by sector number and closes the
 * set when done. Programmes are addressed by a zero-based index, while recordings, titles and
 * chapters count from 1.
 */
#include "kdvdrec/area/DiscReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kdvdrec/image/KFile.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "kdvdrec/mux/TitleStreamSource.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "platform/ByteOrder.h"
#include "platform/RegularFile.h"

namespace kdvdrec {

namespace {

using platform::LoadBE16;
using platform::LoadBE32;

// Media flags of the burn engine that the status word looks at.
constexpr std::uint32_t kMediaWritten = 0x001;
constexpr std::uint32_t kMediaSequential = 0x004;
constexpr std::uint32_t kMediaInPlace = 0x008;
constexpr std::uint32_t kMediaFormatted = 0x010;
constexpr std::uint32_t kMediaOther = 0x040;
constexpr std::uint32_t kMediaRam = 0x100;
// Two bits; the tests below accept either of them and do not need both.
constexpr std::uint32_t kMediaMinus = 0x600;
constexpr std::uint32_t kMediaRom = 0x800;

constexpr double kPackClock = 146.28571428571428;  // one 2048-byte pack at 10.08 Mbit/s, 90 kHz

// Reads a whole file of the disc folder (found without regard to case).
HRESULT OpenStream(const std::string& path, CFileByteStream** stream) {
  return CFileByteStream::Create(ResolvePathNoCase(path), stream);
}

// A short read counts as a failure, so a true result means that all n bytes were filled. After a
// false one the buffer may hold part of the data.
bool ReadAt(IKdvdByteStream* s, std::uint64_t at, void* to, std::uint32_t n) {
  std::uint32_t got = 0;
  return SUCCEEDED(s->Seek(at)) && SUCCEEDED(s->Read(to, n, &got)) && got == n;
}

// Releases the stream on every way out of a function, including the early error returns. It must
// not be copied, since each copy would release the same pointer.
struct StreamRef {
  CFileByteStream* s = nullptr;
  ~StreamRef() {
    if (s) s->Release();
  }
};

// The length is the room on the way in and the full text size on the way out, so a caller can spot
// a cut text: 10 bytes into a room of 4 copies 4 and reports 10. A terminator is added only if
// room is left after the text, so a text that fills the buffer has none. A null buffer just asks
// for the size.
void CopyText(const std::string& text, std::uint32_t* length, char* to) {
  const std::uint32_t room = *length;
  if (to && room) {
    const std::size_t n = std::min<std::size_t>(text.size(), room);
    std::memcpy(to, text.data(), n);
    if (n < room) to[n] = 0;
  }
  *length = static_cast<std::uint32_t>(text.size());
}

// A manager date as five numbers: year * 10000 + month * 100 + day; hour *
// 10000 + minute * 100 + second; the day of the week (0 Sunday); the offset
// from UTC in minutes (east positive, as a signed number); flags 1 date
// present, 2 daylight saving. All zero for a field without a date.
void DateValues(const RmDate& d, std::uint32_t out[5]) {
  for (int i = 0; i < 5; ++i) out[i] = 0;
  if (!d.valid) return;
  out[0] = static_cast<std::uint32_t>(d.year * 10000 + d.month * 100 + d.day);
  // 14:05:09 becomes 140509.
  out[1] = static_cast<std::uint32_t>(d.hour * 10000 + d.minute * 100 + d.second);
  out[2] = static_cast<std::uint32_t>(d.dayOfWeek);
  // A negative offset wraps, so the receiver has to read the value as signed: -60 is stored as
  // 0xFFFFFFC4.
  out[3] = static_cast<std::uint32_t>(d.utcOffsetMinutes);
  out[4] = 1u | (d.daylight ? 2u : 0u);
}

}  // namespace

// The lookup may be null; Open then goes on with the drive data as constructed. The log opened
// here stays open until the destructor.
CDiscReader::CDiscReader(IDiscDriveLookup* drives) : m_lookup(drives) { RecLog().Open("OpenDisc"); }

// The sector buffer was built on the drive pointer, so it goes before the drive reference is
// released.
CDiscReader::~CDiscReader() {
  CloseTitleSetVobs();
  m_sectorBuffer.reset();
  if (m_drive.drive) m_drive.drive->Release();
  RecLog().Close();
}

HRESULT CDiscReader::OpenW(const char16_t* folder) {
  if (!folder || !*folder) return KDVD_E_NAVREAD;
  const std::string path = WideToPath(folder);
  return Open(path.c_str());
}

// The steps depend on each other: the title set count comes from the video manager, and building
// programmes needs the titles, the title sets and, for matching recordings, the recorder's
// manager. Reading the mark frames comes last because it opens the VOB files itself.
HRESULT CDiscReader::Open(const char* folder) {
  if (!folder || !*folder) return KDVD_E_NAVREAD;
  m_folder = folder;
  // File names are appended directly to the folder from here on, so it must end in a slash.
  if (m_folder.back() != '/') m_folder += '/';
  RecLog().Print("Disc Folder = %s\n", m_folder.c_str());

  if (m_lookup) m_lookup->Lookup(m_folder, &m_drive);
  m_sectorBuffer = std::make_unique<CDriveSectorBuffer>(m_drive.drive);

  // The result is dropped on purpose: VIDEO_RM is optional, and ReadManager sets m_manager only on
  // success. Everything later tests that pointer to tell a managed disc from plain video.
  ReadManager();
  HRESULT hr = ReadVideoManager();
  if (SUCCEEDED(hr)) hr = ReadTitleSets();
  if (SUCCEEDED(hr)) {
    m_status = m_manager ? kDiscVideoTsAndManager : kDiscVideoTs;
    BuildPrograms();
    // A failure here means that the first pack of some programme could not be read; the programme
    // list itself is still filled.
    hr = m_buildResult;
    if (m_manager) ReadMarkCellFrames();
  }
  SetDriveStatus();
  // Writable here means either the in-place flag, or the sequential flag together with one of the
  // two kMediaMinus bits. Without a drive object the disc does not count as writable, whatever the
  // flags say.
  const std::uint32_t flags = m_drive.mediaFlags;
  const bool blankWritable = m_drive.drive && ((flags & kMediaInPlace) ||
                                               ((flags & kMediaSequential) && (flags & kMediaMinus)));
  if (FAILED(hr) && blankWritable) {
    // A blank or foreign disc that can be written is authored from scratch.
    m_titles.clear();
    m_titleSets.clear();
    m_programs.clear();
    // Drops just the two low bits; the rest of the status word, including what SetDriveStatus
    // added, is kept.
    m_status &= ~3u;
    return S_OK;
  }
  return hr;
}

// A missing file gives S_FALSE, which is not a failure code; a file that is there but short or
// without its identifier gives an error.
HRESULT CDiscReader::ReadManager() {
  StreamRef file;
  if (FAILED(OpenStream(m_folder + "VIDEO_RM/VIDEO_RM.IFO", &file.s))) return S_FALSE;
  // Parsed into a local object and moved to the member at the end, so m_manager does not point to
  // a half-read manager.
  auto manager = std::make_unique<RmFileRead>();
  std::uint8_t gi[2048];
  if (!ReadAt(file.s, 0, gi, sizeof gi)) {
    RecLog().Print("*Err: reading VRMI_GI\n");
    return KDVD_E_NAVREAD;
  }
  if (std::memcmp(gi, "DVDVRMANAGER", 12) != 0) {
    RecLog().Print("*Err: DVDVRMANAGER id is incorrect\n");
    return KDVD_E_NAVREAD;
  }
  if (HRESULT hr = ReadManagerFile(file.s, manager.get()); FAILED(hr)) return hr;
  m_manager = std::move(manager);
  DateValues(m_manager->date, m_spaceValues.data());
  return S_OK;
}

// Checks the identifier, takes the number of title sets from offset 0x3E and follows the sector
// pointer at 0xC4 to the title table. Both counts are range-checked before they size a list.
HRESULT CDiscReader::ReadVideoManager() {
  StreamRef file;
  if (FAILED(OpenStream(m_folder + "VIDEO_TS/VIDEO_TS.IFO", &file.s))) return KDVD_E_NAVREAD;
  std::uint8_t mat[1024];
  if (!ReadAt(file.s, 0, mat, sizeof mat)) {
    RecLog().Print("*Err: reading VMGI_MAT\n");
    return KDVD_E_NAVREAD;
  }
  if (std::memcmp(mat, "DVDVIDEO-VMG", 12) != 0) {
    RecLog().Print("*Err: DVDVIDEO-VMG id is incorrect\n");
    return KDVD_E_NAVREAD;
  }
  std::memcpy(m_providerId.data(), mat + 0x40, 32);
  m_titleSetCount = LoadBE16(mat + 0x3E);
  // The upper bound also fits the file names, which give the title set two digits.
  if (m_titleSetCount < 1 || m_titleSetCount > 99) {
    RecLog().Print("*Err: number of VTS is zero\n");
    return KDVD_E_NAVREAD;
  }
  // The pointer counts 2048-byte sectors. It is widened before the multiplication because sector
  // 0x200000 already gives 2^32, which would wrap to 0 in 32 bits.
  const std::uint64_t srpt = std::uint64_t{LoadBE32(mat + 0xC4)} * 2048;
  std::uint64_t size = 0;
  file.s->GetSize(&size);
  if (srpt > size || FAILED(file.s->Seek(srpt))) {
    RecLog().Print("*Err: seeking TT_SRPT\n");
    return KDVD_E_NAVREAD;
  }
  std::uint8_t head[8];
  if (!ReadAt(file.s, srpt, head, 8)) {
    RecLog().Print("*Err: reading TT_SRPT\n");
    return KDVD_E_NAVREAD;
  }
  const int count = LoadBE16(head);
  if (count < 1 || count > 999) {
    RecLog().Print("*Err: number of titles is %d\n", count);
    return KDVD_E_NAVREAD;
  }
  m_titles.assign(static_cast<std::size_t>(count), DiscTitleEntry{});
  for (int i = 0; i < count; ++i) {
    std::uint8_t e[12];
    // Entries of 12 bytes follow the 8-byte header, so the third one (i = 2) starts 32 bytes into
    // the table.
    if (!ReadAt(file.s, srpt + 8 + 12 * static_cast<std::uint64_t>(i), e, 12)) {
      RecLog().Print("*Err: reading TT_SRP #%d\n", i + 1);
      return KDVD_E_NAVREAD;
    }
    DiscTitleEntry& t = m_titles[static_cast<std::size_t>(i)];
    t.type = e[0];
    t.angles = e[1];
    t.chapters = LoadBE16(e + 2);
    t.parentalMask = LoadBE16(e + 4);
    t.titleSet = e[6];
    t.titleSetTitle = e[7];
    t.titleSetStart = LoadBE32(e + 8);
  }
  return S_OK;
}

// Title set n is stored at index n - 1. One unreadable set fails the whole step, so after success
// each set number up to the count has its entry.
HRESULT CDiscReader::ReadTitleSets() {
  m_titleSets.assign(static_cast<std::size_t>(m_titleSetCount), VtsiInfo{});
  for (int n = 1; n <= m_titleSetCount; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "VIDEO_TS/VTS_%02d_0.IFO", n);
    // The resolved path is kept because the VOB sizes are looked up from it after the tables have
    // been read from the stream.
    const std::string ifo = ResolvePathNoCase(m_folder + name);
    StreamRef file;
    if (FAILED(CFileByteStream::Create(ifo, &file.s))) {
      RecLog().Print("*Err VTS #%d: cannot open %s\n", n, name);
      return KDVD_E_NAVREAD;
    }
    VtsiInfo& info = m_titleSets[static_cast<std::size_t>(n - 1)];
    if (HRESULT hr = ReadVtsi(file.s, n, &info); FAILED(hr)) return hr;
    if (HRESULT hr = ReadVtsiVobSizes(ifo, n, &info); FAILED(hr)) return hr;
  }
  return S_OK;
}

std::string CDiscReader::VobPrefix(int titleSet) const {
  char name[32];
  std::snprintf(name, sizeof name, "VIDEO_TS/VTS_%02d_", titleSet);
  return m_folder + name;
}

// Sizes of the title VOBs, parts 1 to 9. Part 0 holds the menus and is not counted in title
// sectors. The list ends at the first missing or empty part, because the parts form one run of
// sectors and a gap would shift every later sector number.
std::vector<std::uint64_t> CDiscReader::VobSizes(int titleSet) const {
  std::vector<std::uint64_t> sizes;
  for (int k = 1; k <= 9; ++k) {
    struct stat st {};
    const std::string path = ResolvePathNoCase(VobPrefix(titleSet) + std::to_string(k) + ".VOB");
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) break;
    sizes.push_back(static_cast<std::uint64_t>(st.st_size));
  }
  return sizes;
}

// Does nothing if the wanted set is already open, which lets successive titles of one set share
// the files. On failure m_openTitleSet stays 0, meaning none, so the next call tries again.
HRESULT CDiscReader::OpenTitleSetVobs(int titleSet) {
  if (m_openTitleSet == titleSet) return S_OK;
  CloseTitleSetVobs();
  m_vobSizes = VobSizes(titleSet);
  for (std::size_t k = 0; k < m_vobSizes.size(); ++k) {
    const std::string path = ResolvePathNoCase(VobPrefix(titleSet) + std::to_string(k + 1) + ".VOB");
    const int fd = platform::OpenRegularFile(path.c_str());
    if (fd < 0) break;
    m_vobFds.push_back(fd);
  }
  // ReadPack uses one index for both lists, so sizes of parts that could not be opened are cut
  // off.
  m_vobSizes.resize(m_vobFds.size());
  if (m_vobFds.empty()) {
    RecLog().Print("*Err VTS #%d: cannot open title vob file\n", titleSet);
    return KDVD_E_NAVREAD;
  }
  m_openTitleSet = titleSet;
  return S_OK;
}

// Harmless when nothing is open. Resetting the number to 0 matters, as OpenTitleSetVobs would
// otherwise take the closed set for an open one.
void CDiscReader::CloseTitleSetVobs() {
  for (int fd : m_vobFds) ::close(fd);
  m_vobFds.clear();
  m_vobSizes.clear();
  m_openTitleSet = 0;
}

// The pack at sector s of the open title set's VOBs taken as one run.
HRESULT CDiscReader::ReadPack(std::uint32_t sector, std::uint8_t pack[2048]) {
  if (m_vobFds.empty()) return KDVD_E_READ;
  // The byte position is reduced by the size of each part passed. If part 1 holds 1000 packs,
  // sector 1005 is pack 5 of part 2.
  std::uint64_t at = std::uint64_t{sector} * 2048;
  for (std::size_t k = 0; k < m_vobFds.size(); ++k) {
    if (at + 2048 <= m_vobSizes[k])
      return ::pread(m_vobFds[k], pack, 2048, static_cast<off_t>(at)) == 2048 ? S_OK : KDVD_E_READ;
    if (at < m_vobSizes[k]) return KDVD_E_READ;  // a pack split across files
    at -= m_vobSizes[k];
  }
  return KDVD_E_READ;
}

// Reads a pack and accepts it only if it is a navigation pack, the one that starts a VOBU. The
// text in what goes at the end of the log lines to show which caller asked.
HRESULT CDiscReader::ReadNavPack(std::uint32_t sector, std::uint8_t pack[2048], const char* what) {
  if (HRESULT hr = ReadPack(sector, pack); FAILED(hr)) {
    RecLog().Print("*Err: unable to read PCI at %d%s\n", static_cast<int>(sector), what);
    return hr;
  }
  static constexpr std::uint8_t kPack[] = {0, 0, 1, 0xBA};
  // The PCI packet header: private stream 2, length 0x03D4, substream 0. It is expected at byte
  // 38, after a 14-byte pack header and a 24-byte system header.
  static constexpr std::uint8_t kPci[] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
  if (std::memcmp(pack, kPack, 4) != 0 || std::memcmp(pack + 38, kPci, 7) != 0) {
    RecLog().Print("*Err: invalid PCI at %d%s\n", static_cast<int>(sector), what);
    return KDVD_E_READ;
  }
  return S_OK;
}

// The frame position within the cell, converted from the elapsed cell time kept at offset 0x18 of
// the PCI data.
HRESULT CDiscReader::ReadCellFrame(std::uint32_t sector, std::uint32_t* frames) {
  std::uint8_t pack[2048];
  if (HRESULT hr = ReadNavPack(sector, pack, " (ReadVobuCellFrame)"); FAILED(hr)) return hr;
  *frames = static_cast<std::uint32_t>(PlaybackTimeToFrames(pack + kPciData + 0x18).frames);
  return S_OK;
}

// The length of a VOBU in frames, from its start and end times in 90 kHz ticks. The top two bits
// of the time code's last byte give the rate: 3 means 3003 ticks a frame, 1 means 3600. A VOBU of
// 45045 ticks at rate 3 has 15 frames.
HRESULT CDiscReader::ReadVobuFrames(std::uint32_t sector, std::uint32_t* frames) {
  std::uint8_t pack[2048];
  if (HRESULT hr = ReadNavPack(sector, pack, " (ReadVobuNumFrames)"); FAILED(hr)) return hr;
  const std::uint32_t s = LoadBE32(pack + kPciData + 0x0C), e = LoadBE32(pack + kPciData + 0x10);
  const std::uint8_t rate = pack[kPciData + 0x18 + 3] >> 6;
  if (e < s || (rate != 3 && rate != 1)) {
    RecLog().Print("*Err: invalid PCI at %d (ReadVobuNumFrames)\n", static_cast<int>(sector));
    return KDVD_E_READ;
  }
  *frames = (e - s) / (rate == 3 ? 3003u : 3600u);
  return S_OK;
}

// Walks titles, chapters and cells, collecting cells in one open programme until something forces
// a break. A bad title or chapter is logged or passed over without failing the open; just an
// unreadable first pack of a programme sets m_buildResult.
void CDiscReader::BuildPrograms() {
  m_programs.clear();
  m_buildResult = S_OK;
  // Discs of earlier versions list every title twice, the recordings in the
  // second half; a disc lists each title once otherwise.
  std::size_t from = 0;
  // With 3 recordings and 6 titles, from is 3, so title 4 becomes programme number 1 and belongs
  // to record 0.
  if (m_manager && !m_manager->records.empty() && m_titles.size() == 2 * m_manager->records.size())
    from = m_titles.size() / 2;
  for (std::size_t n = from; n < m_titles.size(); ++n) {
    const int titleNumber = static_cast<int>(n + 1);
    // Skipped titles leave gaps in these numbers, so number - 1 still indexes the manager's
    // records. GetRecordInfo relies on that.
    const int programNumber = static_cast<int>(n - from + 1);
    int record = -1;
    if (m_manager) {
      // Title n (of the second half on a disc listing its titles twice) is
      // recording n of the manager; a title without a recording of its own
      // is not listed.
      record = static_cast<int>(n - from);
      if (record >= static_cast<int>(m_manager->records.size()) ||
          m_manager->records[static_cast<std::size_t>(record)].type != 1)
        continue;
    }
    const DiscTitleEntry& t = m_titles[n];
    // Table values count from 1 and come straight from the disc, so each is checked before it is
    // used as an index.
    if (t.titleSet < 1 || t.titleSet > m_titleSets.size()) {
      RecLog().Print("*Err: title %d vts %d is of out range\n", titleNumber, t.titleSet);
      continue;
    }
    const VtsiInfo& vts = m_titleSets[t.titleSet - 1u];
    if (t.titleSetTitle < 1 || t.titleSetTitle > vts.titles.size()) {
      RecLog().Print("*Err: title %d vts %d vtstt %d is out of range\n", titleNumber, t.titleSet, t.titleSetTitle);
      continue;
    }
    if (FAILED(OpenTitleSetVobs(t.titleSet))) continue;
    // Also set whenever a chapter is skipped, so the cells after the hole do not join those before
    // it. This keeps the chapters of a programme consecutive, which GetProgramEntry needs.
    bool startNew = true;
    bool previousInBlock = false;
    DiscProgram current;
    // The end of the previous cell, kept across chapters so that a clock restart at the next cell
    // can be bridged.
    std::uint32_t prevLastSector = 0, prevEndPtm = 0;
    // Stores the collected programme and starts an empty one. The call before a title's first cell
    // finds nothing collected and only resets.
    const auto finish = [&] {
      if (!current.extents.empty() && !current.chapters.empty() && !current.cells.empty()) {
        std::uint8_t pack[2048];
        if (FAILED(ReadNavPack(current.extents[0].first, pack, ""))) {
          // Keeps the first failure; the programme is still added, with its still flag left at the
          // default.
          if (SUCCEEDED(m_buildResult)) m_buildResult = KDVD_E_READ;
        } else {
          current.still = LoadBE32(pack + kPciData + 0x14) != 0 ? 1 : 0;
        }
        // Until now each extent holds the shift at its own joint. Here they become running totals
        // from the start of the programme: 0, 100, 50 turns into 0, 100, 150.
        std::uint32_t pts = 0, scr = 0;
        for (DiscExtent& e : current.extents) {
          pts += e.ptsShift;
          scr += e.scrShift;
          e.ptsShift = pts;
          e.scrShift = scr;
        }
        m_programs.push_back(current);
      }
      current = DiscProgram{};
    };
    const auto& chapters = vts.titles[t.titleSetTitle - 1u];
    for (std::size_t c = 0; c < chapters.size(); ++c) {
      const int chapter = static_cast<int>(c + 1);
      const VtsiChapter& ch = chapters[c];
      if (ch.pgc < 1 || ch.pgc > vts.pgcs.size()) {
        RecLog().Print("*Err: title %d vts %d vtstt %d pgcn %d is out of range\n", titleNumber, t.titleSet,
                       t.titleSetTitle, ch.pgc);
        startNew = true;
        continue;
      }
      const VtsiPgc& pgc = vts.pgcs[ch.pgc - 1u];
      if (pgc.categoryByte1 & 0xC0) {
        RecLog().Print("*Err: title %d vts %d vtstt %d pgcn %d parental block not supported\n", titleNumber,
                       t.titleSet, t.titleSetTitle, ch.pgc);
        startNew = true;
        continue;
      }
      // Checked against the stated count and the map as read, since the two may differ.
      if (ch.program < 1 || ch.program > pgc.programs || ch.program > pgc.programMap.size()) {
        RecLog().Print("*Err: title %d vts %d vtstt %d pgcn %d pgn %d is out of range\n", titleNumber, t.titleSet,
                       t.titleSetTitle, ch.pgc, ch.program);
        startNew = true;
        continue;
      }
      // The map holds the first cell of each program, and a program ends just before the next one
      // starts. With the map 1, 4, 6 and 8 cells, program 2 covers cells 4 to 5 and program 3
      // covers 6 to 8.
      const int firstCell = pgc.programMap[ch.program - 1u];
      const int lastCell = ch.program < pgc.programMap.size() ? pgc.programMap[ch.program] - 1
                                                               : static_cast<int>(pgc.cells.size());
      if (firstCell < 1 || lastCell < firstCell || lastCell > static_cast<int>(pgc.cells.size())) {
        RecLog().Print("*Err: title %d vts %d vtstt %d pgcn %d pgn %d cell %d to cell %d is out of range\n",
                       titleNumber, t.titleSet, t.titleSetTitle, ch.pgc, ch.program, firstCell, lastCell);
        startNew = true;
        continue;
      }
      bool badCell = false;
      // The whole chapter is checked before its first cell is used, so a bad one adds nothing to
      // the current programme.
      for (int k = firstCell; k <= lastCell; ++k) {
        const VtsiCell& c = pgc.cells[static_cast<std::size_t>(k - 1)];
        badCell = badCell || c.lastVobuEnd < c.lastVobuStart || c.lastVobuStart < c.firstVobuStart;
      }
      if (badCell) {
        // A cell that ends before its last VOBU starts would make an extent of about 4G sectors.
        RecLog().Print("*Err: title %d vts %d vtstt %d pgcn %d pgn %d cell %d to cell %d is out of range\n",
                       titleNumber, t.titleSet, t.titleSetTitle, ch.pgc, ch.program, firstCell, lastCell);
        startNew = true;
        continue;
      }
      for (int k = firstCell; k <= lastCell; ++k) {
        const VtsiCell& cell = pgc.cells[static_cast<std::size_t>(k - 1)];
        const std::uint8_t cat = cell.category[0];
        // The top two bits tell the place in an angle block, 0 being outside one. Bit 0x04 marks
        // interleaved sectors.
        const bool inBlock = (cat & 0xC0) != 0, interleaved = (cat & 0x04) != 0;
        // A clock restart breaks the programme only if the cell is not flagged as seamless: 0x02
        // starts a new one, while 0x0A stays in the current one and gets time shifts below.
        const bool discontinuity = (cat & 0x02) != 0 && (cat & 0x08) == 0;
        // Each cell of an angle block, and the first cell after the block, starts a programme of
        // its own.
        if (startNew || inBlock || interleaved || discontinuity || previousInBlock) {
          finish();
          current.number = programNumber;
          current.titleSet = t.titleSet;
          current.titleSetTitle = t.titleSetTitle;
          current.pgc = ch.pgc;
          // A break can fall inside a chapter, so this may be a chapter that an earlier programme
          // already holds in part.
          current.firstChapter = chapter;
          current.angles = 1;
          if (inBlock) {
            // Counts from this cell to the one marked as last in the block (mode 3). The three
            // cells of a three-angle block thus get 3, 2 and 1.
            int angles = 0;
            for (int j = k; j <= static_cast<int>(pgc.cells.size()); ++j) {
              const std::uint8_t mode = pgc.cells[static_cast<std::size_t>(j - 1)].category[0] >> 6;
              if (mode == 0) break;
              ++angles;
              if (mode == 3) break;
            }
            current.angles = std::max(angles, 1);
          }
          // Mark index -1 stands for no manager; GetProgramEntry tests for it.
          current.chapters.push_back({0, m_manager ? m_manager->FindMark(record, cell.cellId) : -1});
        } else if (k == firstCell) {
          // A chapter that begins inside the running programme starts at the frames collected so
          // far, so this has to come before the cell's own frames are added.
          current.chapters.push_back(
              {current.frames, m_manager ? m_manager->FindMark(record, cell.cellId) : -1});
        }
        // Extents.
        if (interleaved) {
          // The sectors of an interleaved cell are mixed with those of other cells, so the range
          // from its first to its last sector cannot be taken whole. Each matching piece of the
          // cell address table becomes an extent.
          for (const VtsiCellPiece& piece : vts.cellPieces)
            if (piece.vobId == cell.vobId && piece.cellId == cell.cellId && piece.end >= piece.start)
              current.extents.push_back({piece.start, piece.end - piece.start + 1, 0, 0});
        } else {
          const DiscExtent e{cell.firstVobuStart, cell.lastVobuEnd - cell.firstVobuStart + 1, 0, 0};
          if (current.extents.empty()) {
            current.extents.push_back(e);
          } else if (current.extents.back().first + current.extents.back().count == e.first && !discontinuity) {
            // A cell that follows directly on the disc lengthens the last extent instead of adding
            // one.
            current.extents.back().count += e.count;
          } else if ((cat & 0x02) != 0) {
            // The clock restarts here without a break in play, so the extent needs shifts that
            // carry its times on from the previous cell.
            DiscExtent shifted = e;
            std::uint8_t pack[2048];
            std::uint32_t startPtm = 0;
            if (SUCCEEDED(ReadNavPack(cell.firstVobuStart, pack, " for StartPtm")))
              startPtm = LoadBE32(pack + kPciData + 0x0C);
            // If the previous cell ended at 900000 and this one starts at 9000, the shift is
            // 891000. A start at or after the previous end needs none.
            if (prevEndPtm > startPtm) shifted.ptsShift = prevEndPtm - startPtm;
            if (SUCCEEDED(ReadPack(prevLastSector, pack)) && pack[0] == 0 && pack[1] == 0 && pack[2] == 1 &&
                pack[3] == 0xBA) {
              // The clock of the previous cell's last pack plus the time of one pack is when the
              // next pack would be due. The system clock shift is at least as large as the
              // presentation shift.
              const double scr = ReadScr(pack) + kPackClock;
              if (scr > 0) shifted.scrShift = std::max(shifted.ptsShift, static_cast<std::uint32_t>(scr));
            }
            current.extents.push_back(shifted);
          } else {
            current.extents.push_back(e);
          }
        }
        current.cells.push_back({cell.vobId, cell.cellId, cell.firstVobuStart, cell.lastVobuStart,
                                 cell.lastVobuEnd, static_cast<std::uint32_t>(cell.frames)});
        current.frames += static_cast<std::uint32_t>(cell.frames);
        prevLastSector = cell.lastVobuEnd;
        std::uint8_t pack[2048];
        // A failed read leaves 0 here, and the comparison above then gives no presentation shift
        // for the next cell.
        prevEndPtm = SUCCEEDED(ReadNavPack(cell.lastVobuStart, pack, " for nEndPtm"))
                         ? LoadBE32(pack + kPciData + 0x10)
                         : 0;
        previousInBlock = inBlock;
        startNew = false;
      }
    }
    // The last programme of a title has no following cell to close it.
    finish();
  }
  CloseTitleSetVobs();
}

// The cell frame at every sector the manager marks: its representative
// picture, its chapter marks and each recording's representative picture.
void CDiscReader::ReadMarkCellFrames() {
  // The manager's sector numbers are looked up in title set 1.
  if (FAILED(OpenTitleSetVobs(1))) return;
  std::vector<std::uint32_t> sectors{m_manager->repVobuStart};
  for (const RmChapterMark& mark : m_manager->marks) sectors.push_back(mark.entryVobuStart);
  for (const RmRecordRead& record : m_manager->records)
    if (record.type == 1) sectors.push_back(record.repVobuStart);
  for (std::uint32_t sector : sectors) {
    std::uint32_t frames = 0;
    // A sector named more than once is read once. One that cannot be read is left out, and
    // MarkFrame then answers 0 for it.
    if (!m_markCellFrames.count(sector) && SUCCEEDED(ReadCellFrame(sector, &frames))) m_markCellFrames[sector] = frames;
  }
  CloseTitleSetVobs();
}

// Turns a marked sector and an offset into a frame of the programme, counted from less. With
// offset 5, cell frame 30, 100 frames in earlier cells and less 120 the result is 14. The final 1
// comes off because offset 1 at the very start means frame 0. The result is signed, as a mark may
// lie before less. Sectors without a known frame, or outside the programme's cells, give 0.
std::int32_t CDiscReader::MarkFrame(const DiscProgram& p, std::uint32_t sector, std::uint32_t offset,
                                    std::uint32_t less) const {
  const auto frame = m_markCellFrames.find(sector);
  if (frame == m_markCellFrames.end()) return 0;
  std::uint32_t before = 0;
  for (const DiscCell& cell : p.cells) {
    if (sector >= cell.firstVobu && sector <= cell.lastSector)
      return static_cast<std::int32_t>(offset + frame->second + before) - static_cast<std::int32_t>(less) - 1;
    before += cell.frames;
  }
  return 0;
}

// Only adds bits to the status word. The later tests look at bits set by the earlier ones, so the
// order matters. The ROM flag is taken over even without a drive object.
void CDiscReader::SetDriveStatus() {
  const std::uint32_t f = m_drive.mediaFlags;
  if (f & kMediaRom) m_status |= kDiscStatusMedia800;
  if (!m_drive.drive) return;
  if (f & kMediaInPlace) m_status |= kDiscStatusRewritable;
  if ((f & kMediaRam) && !(f & kMediaInPlace)) m_status |= kDiscStatusMedia100;
  // Sequential media count as one of the two kinds below only if none of the in-place, RAM or
  // other flags is set; the kMediaMinus bits then choose between them.
  const bool plain = !(f & (kMediaInPlace | kMediaRam | kMediaOther));
  if ((f & kMediaSequential) && (f & kMediaMinus) && plain) m_status |= kDiscStatusRecordable;
  if ((f & kMediaSequential) && !(f & kMediaMinus) && plain) m_status |= kDiscStatusMedia004;
  if ((f & kMediaOther) && !(f & (kMediaInPlace | kMediaRam))) m_status |= kDiscStatusMedia040;
  if ((m_status & kDiscStatusRewritable) && !(f & kMediaFormatted)) m_status |= kDiscStatusFormatted;
  if ((m_status & (kDiscStatusRecordable | kDiscStatusMedia004)) && (f & kMediaWritten))
    m_status |= kDiscStatusFormatted;
  if (m_manager && (m_status & (kDiscStatusRewritable | kDiscStatusRecordable))) m_status |= kDiscStatusManaged;
}

// The largest free run in sectors, found by walking the records in list order with end as the last
// sector in use. The caller must have checked that there is a manager.
std::uint32_t CDiscReader::ManagerFreeArea() const {
  std::uint32_t end = 0, largest = 0;
  const std::uint32_t capacity = m_drive.recordable;
  for (const RmRecordRead& r : m_manager->records) {
    if (r.type == 1) {
      end = r.lastSector;
    } else if (r.type == 2 && end < capacity && r.lastSector > end) {
      // A free run starts at a multiple of 16 sectors, the size of a DVD error correction block.
      // With end at 100 and a type 2 record ending at 199, it starts at 112 and has 88 sectors.
      const std::uint32_t aligned = (end + 15) & ~15u;
      const std::uint32_t gap = r.lastSector >= aligned ? r.lastSector - aligned + 1 : 0;
      largest = std::max(largest, gap);
      end = r.lastSector;
    }
  }
  if (capacity > end) largest = std::max(largest, capacity - end);
  return largest;
}

// The record goes both ways: the caller passes text buffers and their room in it. They are saved
// before the reset and put back for the copies. Without a manager they come back at their
// defaults.
HRESULT CDiscReader::GetDiscSpace(DiscSpaceRecord* record) const {
  if (!record) return E_POINTER;
  DiscSpaceRecord in = *record;
  *record = DiscSpaceRecord{};
  const bool valid = (m_status & (kDiscStatusRewritable | kDiscStatusRecordable)) != 0;
  if ((m_status & kDiscStatusFormatted) && m_drive.recordable) record->flags |= kSpaceFormatted;
  if (valid) record->flags |= kSpaceValid;
  if (m_manager && valid) record->flags |= kSpaceManaged;
  record->sectors = m_manager ? ManagerFreeArea() : m_drive.recordable;
  if (!m_manager) return S_OK;
  record->text1 = in.text1;
  record->text1Length = in.text1Length;
  CopyText(m_manager->text1, &record->text1Length, record->text1);
  record->code1 = m_manager->textCodes[0];
  record->text2 = in.text2;
  record->text2Length = in.text2Length;
  CopyText(m_manager->text2, &record->text2Length, record->text2);
  record->code2 = m_manager->textCodes[2];
  // Points into the reader, so it must not be used after the reader is gone.
  record->values = m_spaceValues.data();
  record->text3 = in.text3;
  record->text3Length = in.text3Length;
  // The list is passed on as text, at most 99 bytes of it.
  const std::string list(reinterpret_cast<const char*>(m_manager->list.data()),
                         std::min<std::size_t>(static_cast<std::size_t>(m_manager->listLength), 99));
  CopyText(list, &record->text3Length, record->text3);
  return S_OK;
}

// Having no manager is not an error; it gives S_OK with 0 bytes copied. At most 512 bytes are
// copied, and a which other than 1 selects the second block.
HRESULT CDiscReader::GetManagerBlock(int which, std::uint8_t* buffer, std::uint32_t length,
                                     std::uint32_t* copied) const {
  if (copied) *copied = 0;
  if (!m_manager) return S_OK;
  const auto& block = which == 1 ? m_manager->block1 : m_manager->block2;
  const std::uint32_t n = std::min<std::uint32_t>(length, 512);
  if (buffer) std::memcpy(buffer, block.data(), n);
  if (copied) *copied = n;
  return S_OK;
}

// Null for an index out of range, which the public calls turn into E_INVALIDARG. The pointer is
// into the programme list and lasts until that list is rebuilt.
const DiscProgram* CDiscReader::Program(int index) const {
  return index >= 0 && index < ProgramCount() ? &m_programs[static_cast<std::size_t>(index)] : nullptr;
}

HRESULT CDiscReader::GetProgramInfo(int index, DiscProgramInfo* info) const {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (!info) return E_POINTER;
  *info = DiscProgramInfo{};
  info->number = p->number;
  info->angles = p->angles;
  info->firstChapter = p->firstChapter;
  info->chapterCount = static_cast<std::int32_t>(p->chapters.size());
  info->still = p->still;
  info->frames = static_cast<std::int32_t>(p->frames);
  return S_OK;
}

// The caller receives a reference and has to release it. The VOB sizes are taken afresh because
// the member list is filled only while a title set is open.
HRESULT CDiscReader::CreateProgramStream(int index, IUnknown* owner, IUnknown** stream) {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (!stream) return E_POINTER;
  std::vector<TitleExtent> extents;
  for (const DiscExtent& e : p->extents) extents.push_back({e.first, e.count, e.ptsShift, e.scrShift});
  KdvdTitleStreamSource* source = nullptr;
  if (HRESULT hr = KdvdTitleStreamSource::Create(VobPrefix(p->titleSet), VobSizes(p->titleSet), extents, &source);
      FAILED(hr))
    return hr;
  (void)owner;  // the stream reads the VOB files itself and needs nothing of the reader
  *stream = source;
  return S_OK;
}

HRESULT CDiscReader::GetProgramMediaInfo(int index, std::uint32_t value, MediaInfo* info) {
  if (!Program(index)) return E_INVALIDARG;
  if (value != 0) return KDVD_E_NOTSUPPORTED;
  if (!info) return E_POINTER;
  IUnknown* unknown = nullptr;
  if (HRESULT hr = CreateProgramStream(index, nullptr, &unknown); FAILED(hr)) return hr;
  // The cast back is valid because CreateProgramStream stores exactly this type in the pointer.
  const HRESULT hr = ProbeMediaStream(static_cast<KdvdTitleStreamSource*>(unknown), 0, info);
  unknown->Release();
  return hr;
}

// The chapter is numbered as in the title, not in the programme: a programme with first chapter 4
// and three chapters accepts 4 to 6.
HRESULT CDiscReader::GetProgramEntry(int index, int chapter, DiscChapterRecord* record) const {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (chapter < p->firstChapter || chapter >= p->firstChapter + static_cast<int>(p->chapters.size()))
    return E_INVALIDARG;
  if (!record) return E_POINTER;
  const DiscChapter& c = p->chapters[static_cast<std::size_t>(chapter - p->firstChapter)];
  // The buffer pointer and its room belong to the caller and would be lost in the reset below. The
  // text always comes back empty.
  char* text = record->text;
  std::uint32_t length = record->textLength;
  *record = DiscChapterRecord{};
  record->frameOffset = c.frameOffset;
  record->text = text;
  record->textLength = 0;
  if (text && length) text[0] = 0;
  if (m_manager && c.managerChapter >= 0 && static_cast<std::size_t>(c.managerChapter) < m_manager->marks.size()) {
    const RmChapterMark& mark = m_manager->marks[static_cast<std::size_t>(c.managerChapter)];
    record->kind = mark.byte1;
    // Counted from the start of the chapter, hence the chapter's own offset as the value to take
    // off.
    record->markFrame = MarkFrame(*p, mark.entryVobuStart, mark.entryFrameOffset, c.frameOffset);
  }
  return S_OK;
}

// With a manager the number selects one of its records, which must be of type 1; without one it is
// a title number, and the text and date fields are left at their defaults.
HRESULT CDiscReader::GetRecordInfo(int recording, DiscRecordingRecord* record) const {
  if (!record) return E_POINTER;
  if (m_manager) {
    if (recording < 1 || recording > static_cast<int>(m_manager->records.size())) return E_INVALIDARG;
    const RmRecordRead& r = m_manager->records[static_cast<std::size_t>(recording - 1)];
    if (r.type != 1) return E_INVALIDARG;
    DiscRecordingRecord in = *record;
    *record = DiscRecordingRecord{};
    record->flag = r.flag == 7 ? 1 : 0;
    record->text1 = in.text1;
    record->text1Length = in.text1Length;
    CopyText(r.name1, &record->text1Length, record->text1);
    record->text2 = in.text2;
    record->text2Length = in.text2Length;
    CopyText(r.name2, &record->text2Length, record->text2);
    record->value1 = r.nameCodes[0];
    record->value2 = r.nameCodes[2];
    // A fixed field beside the caller's text buffers. A name that fills it is cut and has no
    // terminator.
    std::memcpy(record->name, r.name1.data(), std::min(r.name1.size(), sizeof record->name));
    DateValues(r.date, record->values);
    record->comment = in.comment;
    record->commentLength = in.commentLength;
    CopyText(r.comment, &record->commentLength, record->comment);
  } else {
    if (recording < 1 || recording > static_cast<int>(m_titles.size())) return E_INVALIDARG;
    *record = DiscRecordingRecord{};
  }
  // A recording may be split into several programmes with the same number; the first of them is
  // reported. If there is none, programIndex keeps its default.
  for (std::size_t i = 0; i < m_programs.size(); ++i)
    if (m_programs[i].number == recording) {
      record->programIndex = static_cast<std::int32_t>(i);
      if (m_manager) {
        const RmRecordRead& r = m_manager->records[static_cast<std::size_t>(recording - 1)];
        // Nothing is taken off, so the frame counts from the start of the programme.
        record->markFrame = MarkFrame(m_programs[i], r.repVobuStart, r.repFrameOffset, 0);
      }
      break;
    }
  return S_OK;
}

// The VOBU map entries of a programme's extents.
std::vector<std::uint32_t> CDiscReader::ProgramVobus(const DiscProgram& p) const {
  std::vector<std::uint32_t> vobus;
  const auto& map = m_titleSets[static_cast<std::size_t>(p.titleSet - 1)].vobus;
  for (const DiscExtent& e : p.extents) {
    // The map must be in ascending order for this search. With entries 0, 200 and 410, an extent
    // of 300 sectors from 200 yields 200 and 410; the sector after the extent is excluded.
    auto it = std::lower_bound(map.begin(), map.end(), e.first);
    for (; it != map.end() && *it < e.first + e.count; ++it) vobus.push_back(*it);
  }
  return vobus;
}

HRESULT CDiscReader::GetProgramVobuCount(int index, std::uint32_t* count) const {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (!count) return E_POINTER;
  *count = static_cast<std::uint32_t>(ProgramVobus(*p).size());
  return S_OK;
}

// Hands out the list in pages: first skips entries and count limits them, and written tells how
// many came. A first beyond the end gives 0 entries and still S_OK. The offsets pointer may be
// null if count is 0.
HRESULT CDiscReader::GetProgramVobuOffsets(int index, std::uint32_t first, std::uint32_t count,
                                           std::uint32_t* offsets, std::uint32_t* written) const {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (!written || (count && !offsets)) return E_POINTER;
  *written = 0;
  // Offsets count the sectors of the programme's extents before each VOBU.
  std::uint32_t base = 0;
  std::vector<std::uint32_t> all;
  const auto& map = m_titleSets[static_cast<std::size_t>(p->titleSet - 1)].vobus;
  for (const DiscExtent& e : p->extents) {
    auto it = std::lower_bound(map.begin(), map.end(), e.first);
    // For extents of 50 sectors from 100 and 60 from 400, a VOBU at 420 has offset 50 + 20 = 70.
    for (; it != map.end() && *it < e.first + e.count; ++it) all.push_back(base + (*it - e.first));
    base += e.count;
  }
  for (std::uint32_t i = first; i < all.size() && *written < count; ++i) offsets[(*written)++] = all[i];
  return S_OK;
}

// Fills a fixed byte layout: audio entries in bytes 8 to 71, subpicture entries in 74 to 265.
// Bytes 3, 72 and 73 stay zero. The titles and sets are cut to their low byte.
HRESULT CDiscReader::GetProgramAttributes(int index, std::uint8_t record[kDiscAttributesBytes]) const {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (!record) return E_POINTER;
  const VtsiInfo& vts = m_titleSets[static_cast<std::size_t>(p->titleSet - 1)];
  std::memset(record, 0, kDiscAttributesBytes);
  record[0] = static_cast<std::uint8_t>(p->number);
  record[1] = static_cast<std::uint8_t>(p->titleSet);
  record[2] = static_cast<std::uint8_t>(p->titleSetTitle);
  record[4] = vts.video[0];
  record[5] = vts.video[1];
  record[6] = static_cast<std::uint8_t>(vts.audioCount & 0x0F);
  record[7] = static_cast<std::uint8_t>(vts.subpictureCount & 0x3F);
  for (int a = 0; a < 8; ++a) {
    std::uint8_t* to = record + 8 + 8 * a;
    std::memcpy(to, vts.audio.data() + 8 * a, 8);
    // Bytes 2 and 3 form one 16-bit value, big-endian on the disc and little-endian in the record.
    // The other bytes are copied as they are.
    platform::StoreLE16(to + 2, LoadBE16(vts.audio.data() + 8 * a + 2));
  }
  for (int s = 0; s < 32; ++s) {
    std::uint8_t* to = record + 74 + 6 * s;
    std::memcpy(to, vts.subpicture.data() + 6 * s, 6);
    platform::StoreLE16(to + 2, LoadBE16(vts.subpicture.data() + 6 * s + 2));
  }
  return S_OK;
}

// Input bytes 1 to 3 are Y, Cr and Cb; byte 0 is ignored. Y runs from 16 to 235, so 235 with both
// colour values at 128 gives white, 255 three times, and 16 gives black.
void CDiscReader::PaletteToRgb(const std::uint8_t ycrcb[4], std::uint8_t rgb[4]) {
  const double y = (ycrcb[1] - 16) / 219.0, cr = (ycrcb[2] - 128) / 224.0, cb = (ycrcb[3] - 128) / 224.0;
  const double values[3] = {255 * (y + 1.40168676024392 * cr - 0.000926744840485605 * cb),
                            255 * (y - 0.714169039951589 * cr - 0.343695384472157 * cb),
                            255 * (y + 1.77216041572335 * cb + 0.000990220514491514 * cr)};
  for (int i = 0; i < 3; ++i) {
    // Rounds to the nearest whole number. The clamp has to come before the cast, since some colour
    // mixes fall outside 0 to 255 and converting such a double to a byte is undefined.
    const double v = std::trunc(values[i] + 0.5);
    rgb[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  rgb[3] = 0;
}

HRESULT CDiscReader::GetProgramVideoInfo(int index, std::uint8_t record[kDiscPgcInfoBytes]) const {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (!record) return E_POINTER;
  const VtsiInfo& vts = m_titleSets[static_cast<std::size_t>(p->titleSet - 1)];
  const VtsiPgc& pgc = vts.pgcs[static_cast<std::size_t>(p->pgc - 1)];
  std::memset(record, 0, kDiscPgcInfoBytes);
  record[0] = static_cast<std::uint8_t>(p->titleSet);
  record[1] = static_cast<std::uint8_t>(p->titleSetTitle);
  platform::StoreLE16(record + 2, static_cast<std::uint16_t>(p->pgc));
  // The audio stream control entries start at PGC offset 0x0C, 4 bytes into
  // the kept bytes from 0x08.
  for (int a = 0; a < 8; ++a) record[4 + a] = pgc.control[4 + 2 * static_cast<std::size_t>(a)];
  // The 128 bytes end at 139, and the 16 palette colours of 4 bytes follow in 140 to 203.
  std::memcpy(record + 12, pgc.subpictureControl.data(), 128);
  for (int c = 0; c < 16; ++c) PaletteToRgb(pgc.palette.data() + 4 * c, record + 140 + 4 * c);
  return S_OK;
}

// Finds the VOBU holding each wanted frame, first by skipping whole cells on their frame counts,
// then by adding up VOBU lengths inside the cell. With cells of 100 and 50 frames and VOBUs of 15,
// frame 120 lies in the second cell's second VOBU, which starts at frame 115.
HRESULT CDiscReader::FindProgramFrameVobus(int index, int count, const std::uint32_t* frames, DiscFrameVobu* out) {
  const DiscProgram* p = Program(index);
  if (!p) return E_INVALIDARG;
  if (p->cells.empty()) return KDVD_E_SEQUENCE;
  if (count < 0 || (count && (!frames || !out))) return E_POINTER;
  if (HRESULT hr = OpenTitleSetVobs(p->titleSet); FAILED(hr)) return hr;
  const auto& map = m_titleSets[static_cast<std::size_t>(p->titleSet - 1)].vobus;
  // Results are sector distances from the programme's first VOBU on the disc, unlike
  // GetProgramVobuOffsets, which counts the sectors of the extents.
  const std::uint32_t origin = p->cells.front().firstVobu;
  HRESULT result = S_OK;
  for (int i = 0; i < count && SUCCEEDED(result); ++i) {
    // A frame past the end of the programme keeps this default entry and is not an error.
    out[i] = DiscFrameVobu{};
    std::uint32_t before = 0;
    for (const DiscCell& cell : p->cells) {
      if (frames[i] >= before + cell.frames) {
        before += cell.frames;
        continue;
      }
      auto it = std::lower_bound(map.begin(), map.end(), cell.firstVobu);
      std::uint32_t at = before;
      for (; it != map.end() && *it <= cell.lastVobu; ++it) {
        std::uint32_t n = 0;
        // A length not seen before costs a pack read. The cache is a member, so later calls profit
        // too, and the title set is part of the key because sector numbers repeat between sets.
        auto cached = m_frameCache.find(key(p->titleSet, *it));
        if (cached != m_frameCache.end()) {
          n = cached->second;
        } else if (HRESULT hr = ReadVobuFrames(*it, &n); FAILED(hr)) {
          // Ends the outer loop as well, through its condition. Entries already written stay, and
          // the later ones are not touched.
          result = hr;
          break;
        } else {
          m_frameCache[key(p->titleSet, *it)] = n;
        }
        if (frames[i] < at + n) {
          const std::uint32_t next = it + 1 != map.end() ? *(it + 1) : cell.lastSector + 1;
          // The next map entry may belong to a cell elsewhere on the disc, so the VOBU ends at the
          // cell's last sector at the latest: next at 700 with last sector 650 gives 651.
          const std::uint32_t end = std::min(next, cell.lastSector + 1);
          out[i] = DiscFrameVobu{*it - origin, end - *it, at, n};
          break;
        }
        at += n;
      }
      // The cell holding the frame has been searched, so later cells are not tried.
      break;
    }
  }
  // Reached after a failed read too, so the files do not stay open.
  CloseTitleSetVobs();
  return result;
}

}  // namespace kdvdrec
