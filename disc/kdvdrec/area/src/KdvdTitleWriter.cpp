/*
 * Gives titles their place in the title area of a DVD: photo titles are copied out of a temporary
 * VOB file, video titles and recordings go through a KdvdSequenceWriter, and titles already on the
 * disc are taken over where they lie. Each route takes its sectors out of m_freeSpace, enters its
 * cells in m_cells and m_cellList and its VOBUs in m_vobus, and the later steps read these shared
 * tables. A photo title has to be encoded before it can be written, and CollectOnDiscTitles has to
 * run before UpdateOnDiscVobus, which rewrites what the former flagged. Complete comes once the
 * titles are placed, since it sorts them by start sector and offers the remaining space as free
 * titles.
 */
#include "kdvdrec/area/KdvdTitleWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/area/KdvdSequenceWriter.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "platform/ByteOrder.h"
#include "platform/RegularFile.h"

namespace kdvdrec {

namespace {

// Looks for a pack header at byte 0 and a PCI packet header at byte 38. The second test is what
// tells a NAV pack from other packs. The buffer must hold a whole pack.
bool IsNavPack(const std::uint8_t* pack) {
  static constexpr std::uint8_t kPack[] = {0, 0, 1, 0xBA};
  static constexpr std::uint8_t kPci[] = {0, 0, 1, 0xBF, 0x03, 0xD4, 0x00};
  return std::memcmp(pack, kPack, 4) == 0 && std::memcmp(pack + 38, kPci, 7) == 0;
}

// A 20-byte record of the VOBU list's batch insert.
void VobuRecordBytes(std::uint8_t* p, std::uint32_t first, std::uint32_t length, std::int32_t frames,
                     std::uint8_t cellId) {
  // Bytes 1 to 7 are not set below, so the clearing is what gives them a defined value.
  std::memset(p, 0, 20);
  p[0] = cellId;
  platform::StoreLE32(p + 8, static_cast<std::uint32_t>(frames));
  platform::StoreLE32(p + 12, first);
  platform::StoreLE32(p + 16, length);
}

}  // namespace

KdvdTitleWriter::KdvdTitleWriter(ITitleAreaHost* host, CDriveSectorBuffer* sectors, std::uint32_t sectorCount)
    : m_host(host), m_sectors(sectors) {
  // The whole area starts out free. Sector numbers here are relative to the data area;
  // DataAreaStart() is added where m_sectors is given a position.
  m_freeSpace.Reset(sectorCount);
}

// The VOB writer has to go before the unlink, so that nothing still holds the temporary file when
// its name is removed.
KdvdTitleWriter::~KdvdTitleWriter() {
  if (m_areaWriter) m_areaWriter->Release();
  m_photoVob.reset();
  if (!m_photoPath.empty()) ::unlink(m_photoPath.c_str());
}

// One photo VOB per object: m_photoVob stays set even after FinishPhotoVob, so a second call gets
// KDVD_E_SEQUENCE.
HRESULT KdvdTitleWriter::OpenPhotoVob(const std::string& path) {
  if (m_photoVob) return KDVD_E_SEQUENCE;
  auto vob = std::make_unique<KdvdVobWriter>();
  // The path is stored before the open, so the destructor also removes a file that a failed open
  // left behind.
  m_photoPath = path;
  if (HRESULT hr = vob->Open(path); FAILED(hr)) return hr;
  m_photoVob = std::move(vob);
  return S_OK;
}

// Runs the caller's mux into the shared photo VOB and records what it appended as one segment with
// one cell. The counts taken before the run mark where this title begins, because earlier titles
// sit in the same file.
HRESULT KdvdTitleWriter::EncodeStillTitle(int mapIndex, int base, int span, const StillMuxRun& mux) {
  TitleAreaTitle* title = m_host->Title(mapIndex);
  if (!title || !mux) return E_INVALIDARG;
  if (!m_photoVob) return KDVD_E_SEQUENCE;
  RecLog().PrintTimed("Encode Photos: title %d", mapIndex + 1);
  const std::size_t firstVobu = m_photoVob->Vobus().size();
  const std::uint32_t firstPack = m_photoVob->PackCount();
  KdvdVobWriter::Sink sink(*m_photoVob);
  StillMuxResult result;
  if (HRESULT hr = mux(&sink, base, span, &result); FAILED(hr)) return hr;
  const auto& vobus = m_photoVob->Vobus();
  // A mux that succeeds without producing a VOBU is an error. The check also keeps
  // vobus[firstVobu] and vobus.back() below within range.
  if (vobus.size() == firstVobu) return KDVD_E_SOURCE;
  const std::uint32_t end = m_photoVob->PackCount();
  KdvdVobWriter::Segment& segment = m_photoVob->AddSegment(result.startTime, result.endTime, result.frames, title->pal, 1);
  KdvdVobWriter::Cell& cell = segment.cells[0];
  cell.startFrame = 0;
  cell.firstVobu = segment.firstVobu;
  // Inclusive index: with firstVobu 4 and vobuCount 3 the last VOBU is 6.
  cell.lastVobu = segment.firstVobu + segment.vobuCount - 1;
  cell.firstVobuPack = vobus[firstVobu].pack;
  cell.lastVobuPack = vobus.back().pack;
  cell.lastPack = end - 1;
  cell.playbackTime = segment.playbackTime;
  // Kept under the map index for the short WriteStillTitle, which copies exactly this pack range
  // later.
  m_photoSegments[mapIndex] = PhotoSegment{firstPack, end - 1, result.startTime, result.frames};
  // Counts from the first VOBU's pack through the last pack written: with end 500 and
  // firstVobuPack 200 this gives 300.
  title->units = end - 1 - cell.firstVobuPack + 1;
  return S_OK;
}

// The file is closed even if Finish fails, and the error of Finish is what the caller sees.
HRESULT KdvdTitleWriter::FinishPhotoVob() {
  if (!m_photoVob) return KDVD_E_SEQUENCE;
  const HRESULT hr = m_photoVob->Finish(nullptr);
  m_photoVob->Close();
  return hr;
}

// Looks up the range that EncodeStillTitle stored. A title that was not encoded successfully has
// no entry and gives KDVD_E_SEQUENCE.
HRESULT KdvdTitleWriter::WriteStillTitle(int mapIndex, std::uint32_t weightDone, std::uint32_t weightTotal) {
  const auto it = m_photoSegments.find(mapIndex);
  if (it == m_photoSegments.end()) return KDVD_E_SEQUENCE;
  const PhotoSegment& s = it->second;
  return WriteStillTitle(mapIndex, m_photoPath, s.firstPack, s.lastPack, s.startTime, s.frames, weightDone,
                         weightTotal);
}

HRESULT KdvdTitleWriter::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IUnknown::Iid() && riid != IKdvdDirectRecording::Iid()) return E_NOINTERFACE;
  *object = static_cast<IKdvdDirectRecording*>(this);
  // The caller gets a reference of its own and must balance it with Release.
  AddRef();
  return S_OK;
}

ULONG KdvdTitleWriter::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG KdvdTitleWriter::Release() {
  // The count is copied to a local because the member is gone once the object has deleted itself.
  const int left = --m_refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT KdvdTitleWriter::GetFreeAreaCount(std::int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<std::int32_t>(m_freeSpace.Extents().size());
  return S_OK;
}

// A negative index is answered with size 0 and S_OK; only a null pointer is an error here.
HRESULT KdvdTitleWriter::GetFreeAreaSize(std::int32_t index, std::uint32_t* sectors) {
  if (!sectors) return E_POINTER;
  *sectors = index < 0 ? 0 : m_freeSpace.GetLength(static_cast<std::size_t>(index));
  return S_OK;
}

HRESULT KdvdTitleWriter::GetLargestFreeArea(std::int32_t* index, std::uint32_t* sectors) {
  if (!index || !sectors) return E_POINTER;
  std::size_t i = 0;
  m_freeSpace.FindLargest(&i, sectors);
  *index = static_cast<std::int32_t>(i);
  return S_OK;
}

// Hands a whole free extent to a new sequence writer. Nothing is reserved at this point: the
// sectors leave m_freeSpace only when RegisterRecording runs for the finished recording.
HRESULT KdvdTitleWriter::CreateSequenceWriter(std::int32_t index, IKdsDvdSeqWriter** writer) {
  if (!writer) return E_POINTER;
  *writer = nullptr;
  if (m_host->TitleCount() > kMaxTitles - 1) return KDVD_E_TOOMANYTITLES;
  const auto& extents = m_freeSpace.Extents();
  if (index < 0 || static_cast<std::size_t>(index) >= extents.size()) return E_INVALIDARG;
  const FreeExtent& e = extents[static_cast<std::size_t>(index)];
  // Both ends of an extent are inclusive, hence the + 1: 100 to 199 is 100 sectors. The nothrow
  // form makes the null check below meaningful.
  auto* made = new (std::nothrow) KdvdSequenceWriter(this, m_sectors, e.first, e.last - e.first + 1);
  if (!made) return E_OUTOFMEMORY;
  *writer = made;
  return S_OK;
}

// Returns the lowest unused id, or 0 if 1 to 254 are all taken. The id is not reserved, so
// MarkCell must follow before the next call or the same id comes back.
std::uint8_t KdvdTitleWriter::FreeCellId() const {
  for (int id = 1; id <= 254; ++id)
    if (!m_cells[static_cast<std::size_t>(id)].used) return static_cast<std::uint8_t>(id);
  return 0;
}

// Overwrites the slot without looking at its old content. lastVobu is the start sector of the
// cell's last VOBU, while last is the final sector of the cell, inclusive.
void KdvdTitleWriter::MarkCell(std::uint8_t id, std::uint32_t first, std::uint32_t lastVobu, std::uint32_t last,
                               std::uint32_t frames) {
  TitleCell& cell = m_cells[id];
  cell.used = true;
  cell.id = id;
  cell.first = first;
  cell.lastVobu = lastVobu;
  cell.last = last;
  cell.frames = frames;
}

// Copies packs firstPack to lastPack, both inclusive, to the first stretch that fits and adapts
// the NAV packs to their new place. The tables and the title are changed only after the flush, so
// an error or a cancel before that leaves the bookkeeping as it was.
HRESULT KdvdTitleWriter::WriteStillTitle(int mapIndex, const std::string& vob, std::uint32_t firstPack,
                                         std::uint32_t lastPack, std::uint32_t startTime, std::uint32_t frames,
                                         std::uint32_t weightDone, std::uint32_t weightTotal) {
  TitleAreaTitle* title = m_host->Title(mapIndex);
  if (!title || lastPack < firstPack || !m_sectors) return E_INVALIDARG;
  RecLog().PrintTimed("WriteNewTitle: title %d (photo)", mapIndex + 1);
  const std::uint8_t cellId = FreeCellId();
  if (!cellId) return KDVD_E_NOCELLID;
  const std::uint32_t endTime = VobEndTime(startTime, title->pal);
  const std::uint32_t n = lastPack - firstPack + 1;
  // The stretch takes the packs and the end VOBU; zero packs follow up to
  // the next 16-sector boundary of the disc, as far as the stretch goes.
  std::uint32_t p = 0, length = 0;
  // The fit is asked for n + 1 sectors because the end VOBU is mandatory; the zero packs only use
  // what is left over.
  if (!m_freeSpace.FindFirstFit(n + 1, &p, &length)) return KDVD_E_DISCFULL;
  // Example: p = 100 and n = 50 put the end VOBU at 150, and (166 & ~15) - 151 = 9 zero packs fill
  // 151 to 159, so 160 is next. A stretch of only 55 sectors would leave room for 4.
  const std::uint32_t zeros = std::min(((p + n + 16) & ~15u) - (p + n + 1), length - (n + 1));

  const int fd = platform::OpenRegularFile(vob.c_str());
  if (fd < 0) return KDVD_E_FILENOTFOUND;
  // Closes the file on each of the many early returns below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // The position is set once; the packs, the end VOBU and the zero packs then follow each other in
  // sequence.
  if (HRESULT hr = m_sectors->SetPosition(p + m_sectors->DataAreaStart()); FAILED(hr)) return hr;
  std::vector<std::uint8_t> packs(kSectorBytes);
  std::vector<std::uint8_t> lastNav;
  double lastScr = 0;
  std::vector<std::uint32_t> vobuStarts;  // relative to firstPack
  std::vector<std::int32_t> vobuFrames;
  const int rate = title->pal ? kFramePal90k : kFrameNtsc90k;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint8_t* pack = packs.data();
    // The conversion to off_t comes before the multiplication, so the byte offset is computed in
    // the wider type.
    const off_t at = static_cast<off_t>(firstPack + i) * kSectorBytes;
    // A short read counts as a failure too, since half a pack must not reach the disc.
    if (::pread(fd, pack, kSectorBytes, at) != static_cast<ssize_t>(kSectorBytes)) return KDVD_E_READ;
    // A NAV pack states its own sector, its cell and the time range of its VOB. These depend on
    // where the title lands and which id it got, so they are filled in before the pack is written.
    if (IsNavPack(pack)) {
      const std::uint32_t sector = p + i;
      platform::StoreBE32(pack + kPciData, sector);
      platform::StoreBE32(pack + kDsiData + 4, sector);
      pack[kDsiData + 24] = 0;
      pack[kDsiData + 25] = 1;
      pack[kDsiData + 26] = 1;
      pack[kDsiData + 27] = cellId;
      platform::StoreBE32(pack + kDsiData + 44, startTime);
      platform::StoreBE32(pack + kDsiData + 48, endTime);
      // Copied after the patching, so the end VOBU inherits the new cell and time fields and needs
      // only its own changes.
      lastNav.assign(pack, pack + kSectorBytes);
      vobuStarts.push_back(i);
      const std::uint32_t s = platform::LoadBE32(pack + kPciData + 12), e = platform::LoadBE32(pack + kPciData + 16);
      // The presentation times divided by the frame duration give the frames of the VOBU. An end
      // before the start yields 0 instead of a wrapped unsigned difference.
      vobuFrames.push_back(e >= s ? static_cast<std::int32_t>((e - s) / static_cast<std::uint32_t>(rate)) : 0);
    }
    // Taken from each pack, so after the loop it holds the clock of the last one, from which the
    // end VOBU continues.
    lastScr = ReadScr(pack);
    if (HRESULT hr = m_sectors->WriteSectors(pack, 1); FAILED(hr)) return hr;
    // Reports after every 32nd pack, which is also the only point where a cancel is noticed; a
    // shorter title reports nothing.
    if (m_progress && (i + 1) % 32 == 0) {
      int cancel = 0;
      const std::uint64_t done = std::uint64_t{weightDone} + i + 1;
      // With base 10, span 80, 64 packs done and a total weight of 128 this reports 10 + 80 * 64 /
      // 128 = 50. The max keeps a zero weight from dividing by zero.
      m_progress->Progress(
          static_cast<int>(m_progressBase + m_progressSpan * done / std::max<std::uint64_t>(weightTotal, 1)), &cancel);
      if (cancel) return KDVD_E_ABORT;
    }
  }
  // Without a NAV pack lastNav is empty and there is nothing to build the end VOBU from.
  if (vobuStarts.empty()) return KDVD_E_SOURCE;

  // The end VOBU: the last NAV pack, one pack time later, pointing nowhere.
  std::uint8_t* nav = lastNav.data();
  const double scr = lastScr + kScrStep;
  WriteScr(nav, scr);
  platform::StoreBE32(nav + kPciData, p + n);
  // Start time equals end time, so this VOBU has no duration.
  platform::StoreBE32(nav + kPciData + 12, platform::LoadBE32(nav + kPciData + 16));
  platform::StoreBE32(nav + kPciData + 24, 0);
  platform::StoreBE32(nav + kDsiData + 0, static_cast<std::uint32_t>(scr));
  platform::StoreBE32(nav + kDsiData + 4, p + n);
  // Clears the four end addresses of the DSI, for the VOBU and its reference pictures: the VOBU
  // consists of the NAV pack alone.
  for (int i = 0; i < 4; ++i) platform::StoreBE32(nav + kDsiData + 8 + 4 * i, 0);
  nav[kDsiData + 27] = kEndVobuCell;
  platform::StoreBE32(nav + kDsiData + 28, 0);
  // Fills all 42 search entries first; the first and the last are then replaced, so the order of
  // these statements matters.
  for (int i = 0; i < 42; ++i) platform::StoreBE32(nav + kSearchInfoOffset + 4 * i, kSearchNone);
  platform::StoreBE32(nav + kSearchInfoOffset, kSearchNoVideo);
  platform::StoreBE32(nav + kSearchInfoOffset + 41 * 4, kSearchNoVideo);
  std::memset(nav + kSyncInfoOffset, 0, kSyncInfoBytes);
  if (HRESULT hr = m_sectors->WriteSectors(nav, 1); FAILED(hr)) return hr;
  // The pack buffer is reused as the zero pack.
  std::fill(packs.begin(), packs.end(), 0);
  for (std::uint32_t z = 0; z < zeros; ++z)
    if (HRESULT hr = m_sectors->WriteSectors(packs.data(), 1); FAILED(hr)) return hr;
  // Has to succeed before the tables below describe the title as present.
  if (HRESULT hr = m_sectors->Flush(); FAILED(hr)) return hr;

  // The zero packs belong to the title too: the next title starts after them.
  if (HRESULT hr = m_freeSpace.MarkUsed(p, p + n + zeros); FAILED(hr)) return hr;
  title->startSector = p;
  // The title includes its end VOBU at p + n, whereas its cell, marked below, ends one sector
  // earlier at p + n - 1.
  title->lastSector = p + n;
  title->firstCellEntry = static_cast<std::uint32_t>(m_cellList.size());
  title->cellCount = 1;
  title->frames = frames;
  m_cellList.push_back(TitleCellEntry{cellId, 1, 0, 0});
  MarkCell(cellId, p, p + vobuStarts.back(), p + n - 1, frames);
  // One record more than there are VOBUs found, for the end VOBU.
  std::vector<std::uint8_t> records(20 * (vobuStarts.size() + 1));
  for (std::size_t v = 0; v < vobuStarts.size(); ++v) {
    // A VOBU reaches up to the next one, the last up to the end of the packs: starts 0 and 12 with
    // n = 30 give lengths 12 and 18.
    const std::uint32_t next = v + 1 < vobuStarts.size() ? vobuStarts[v + 1] : n;
    VobuRecordBytes(records.data() + 20 * v, p + vobuStarts[v], next - vobuStarts[v], vobuFrames[v], cellId);
  }
  VobuRecordBytes(records.data() + 20 * vobuStarts.size(), p + n, 1, 0, kEndVobuCell);
  return m_vobus.AddVobus(records.data(), vobuStarts.size() + 1);
}

// Takes over existing programmes without copying them. For each title the VOBUs are listed,
// trimmed to the marks and regrouped into cells; free space and the list of cut-off VOBUs are
// settled after all titles are known. rewriteSpan may be null.
HRESULT KdvdTitleWriter::CollectOnDiscTitles(CDiscReader& disc, const std::vector<OnDiscTitleSource>& titles,
                                             int* rewriteSpan) {
  if (rewriteSpan) *rewriteSpan = 0;
  if (titles.empty()) return E_INVALIDARG;
  std::vector<SectorRun> used;
  std::vector<std::uint32_t> cut;
  for (const OnDiscTitleSource& source : titles) {
    RecLog().PrintTimed("CollectOnDiscTitles: title %d, on-disc-clip %d", source.mapIndex + 1, source.programIndex);
    TitleAreaTitle* title = m_host->Title(source.mapIndex);
    if (!title || source.programIndex < 0 || source.programIndex >= disc.ProgramCount()) return E_INVALIDARG;
    const DiscProgram& program = disc.Programs()[static_cast<std::size_t>(source.programIndex)];
    std::uint32_t limit = 0xFFFFFFFFu;
    if (!disc.HasManager()) {
      RecLog().Print("*Err CollectOnDiscTitles: no VRMI existed\n");
    } else if (program.number < 1 || program.number > static_cast<int>(disc.Manager()->records.size())) {
      RecLog().Print("*Err CollectOnDiscTitles: nSrcRecNo %d out of range\n", program.number);
    } else {
      limit = disc.Manager()->records[static_cast<std::size_t>(program.number - 1)].lastSector;
    }
    if (program.cells.empty() || program.titleSet < 1) return E_INVALIDARG;
    const auto& map = disc.TitleSets()[static_cast<std::size_t>(program.titleSet - 1)].vobus;

    // Every VOBU of the programme's cells with its frame count.
    struct Marker {
      std::uint32_t start, length, frames;
      std::uint8_t cell;
      std::size_t sourceCell;
    };
    std::vector<Marker> markers;
    // The disc reader gives VOBU positions relative to the programme's first VOBU; adding this
    // makes them comparable with the address map.
    const std::uint32_t origin = program.cells.front().firstVobu;
    std::uint32_t frame = 0;
    for (std::size_t c = 0; c < program.cells.size(); ++c) {
      const DiscCell& cell = program.cells[c];
      // Neither 0 nor the end VOBU's id can name a playable cell, so such a programme is rejected.
      if (cell.cellId == 0 || cell.cellId == kEndVobuCell) return KDVD_E_TABLE;
      // The binary search relies on the address map being in ascending order. The cell's first
      // VOBU must be in it exactly, not merely nearby.
      auto it = std::lower_bound(map.begin(), map.end(), cell.firstVobu);
      if (it == map.end() || *it != cell.firstVobu) {
        RecLog().Print("*Err: address %d not found in vobu_address_table\n", static_cast<int>(cell.firstVobu));
        return E_INVALIDARG;
      }
      for (; it != map.end() && *it <= cell.lastVobu; ++it) {
        // Ends at the next VOBU or at the end of the cell, whichever comes first: for VOBUs at
        // 1000 and 1200 in a cell ending at 1149, the first is 150 sectors long.
        const std::uint32_t next = it + 1 != map.end() ? std::min(*(it + 1), cell.lastSector + 1) : cell.lastSector + 1;
        if (next > limit + 1) break;
        // Cross-checks the two sources: the VOBU found for the running frame number must be the
        // one the address map has here. Otherwise the frame counts could not be trusted for
        // cutting.
        const std::uint32_t lookup = frame;
        DiscFrameVobu found{};
        if (FAILED(disc.FindProgramFrameVobus(source.programIndex, 1, &lookup, &found)) || found.sectors == 0 ||
            found.sectorOffset + origin != *it) {
          RecLog().Print("*Err: address %d not found in vobu_address_table (FindFrameVobu)\n", static_cast<int>(*it));
          return E_INVALIDARG;
        }
        markers.push_back(Marker{*it, next - *it, found.frames, cell.cellId, c});
        frame += found.frames;
      }
    }
    if (markers.empty()) return E_INVALIDARG;
    // Mark-in and mark-out as VOBUs.
    std::uint32_t at = 0;
    // in starts at an impossible index to show that no mark-in was found; out starts at the last
    // VOBU, which stands if mark-out is 0 or past the end.
    std::size_t in = markers.size(), out = markers.size() - 1;
    // Marks widen to whole VOBUs. With 15 frames in each, mark-in 20 selects index 1 (frames 15 to
    // 29) and mark-out 45 selects index 2, as mark-out itself is exclusive.
    for (std::size_t m = 0; m < markers.size(); ++m) {
      if (in == markers.size() && source.markIn < at + markers[m].frames) in = m;
      if (source.markOut && source.markOut > at && source.markOut <= at + markers[m].frames) out = m;
      at += markers[m].frames;
    }
    if (in == markers.size()) {
      RecLog().Print("*Err: mark-in (%d) out of range\n", static_cast<int>(source.markIn));
      return E_INVALIDARG;
    }
    // A mark-out before the mark-in still keeps one VOBU.
    if (out < in) out = in;
    // Here at holds the frame total of the programme, and chapter frames are still counted from
    // the programme's start.
    for (std::uint32_t chapter : title->chapterFrames)
      if (chapter >= at) {
        RecLog().Print("*Err: chapter mark (%d) out of range\n", static_cast<int>(chapter));
        return E_INVALIDARG;
      }
    // Frames before the VOBU of the mark-in, not before the mark itself, since playback starts at
    // that VOBU.
    std::uint32_t inFrame = 0;
    for (std::size_t m = 0; m < in; ++m) inFrame += markers[m].frames;
    for (std::size_t m = 0; m < markers.size(); ++m)
      if (m < in || m > out) cut.push_back(markers[m].start);

    // Runs of one source cell become cells: whole cells keep their id.
    title->startSector = markers[in].start;
    title->lastSector = markers[out].start + markers[out].length - 1;
    title->firstCellEntry = static_cast<std::uint32_t>(m_cellList.size());
    title->cellCount = 0;
    title->frames = 0;
    std::vector<std::uint8_t> records;
    std::vector<std::uint32_t> flagged;
    std::uint8_t programNumber = 1;
    std::size_t nextChapter = 1;
    std::uint32_t accumulated = 0;
    // Each pass handles one run of VOBUs from the same source cell and moves m past it.
    for (std::size_t m = in; m <= out;) {
      std::size_t end = m;
      while (end + 1 <= out && markers[end + 1].sourceCell == markers[m].sourceCell) ++end;
      const DiscCell& source_cell = program.cells[markers[m].sourceCell];
      // False if the marks cut into this source cell at either end.
      const bool whole = markers[m].start == source_cell.firstVobu && markers[end].start == source_cell.lastVobu;
      std::uint8_t id = markers[m].cell;
      // A whole cell also needs a new id if its own is already taken, for instance by another
      // title made of the same programme.
      if (!whole || m_cells[id].used) id = FreeCellId();
      if (!id) return KDVD_E_NOCELLID;
      std::uint32_t frames = 0;
      for (std::size_t k = m; k <= end; ++k) frames += markers[k].frames;
      // A new program where the accumulated frames reach the next chapter entry.
      if (title->cellCount > 0 && nextChapter < title->chapterFrames.size()) {
        // Signed, so a chapter ahead of the mark-in becomes negative and counts as reached. Entry
        // 0 is the title's start, which is why the search begins at 1.
        const std::int64_t target = std::int64_t{title->chapterFrames[nextChapter]} - inFrame;
        // Three frames of tolerance: 298 accumulated frames reach a target of 300. Programs change
        // only between cells and by one at a time.
        if (accumulated + 3 >= target) {
          ++programNumber;
          ++nextChapter;
        }
      }
      MarkCell(id, markers[m].start, markers[end].start, markers[end].start + markers[end].length - 1, frames);
      m_cellList.push_back(TitleCellEntry{id, programNumber, 0, 0});
      ++title->cellCount;
      title->frames += frames;
      accumulated += frames;
      for (std::size_t k = m; k <= end; ++k) {
        records.resize(records.size() + 20);
        VobuRecordBytes(records.data() + records.size() - 20, markers[k].start, markers[k].length,
                        static_cast<std::int32_t>(markers[k].frames), id);
        // Within a run this is true for all VOBUs or for none, so a changed cell is flagged as a
        // whole. UpdateOnDiscVobus relies on that when it counts elapsed time from zero.
        if (id != markers[k].cell || !whole) flagged.push_back(markers[k].start);
      }
      m = end + 1;
    }
    std::uint32_t usedLast = title->lastSector;
    // The sector after the title becomes its end VOBU only if the programme's last listed VOBU is
    // kept and the record on the disc reaches that far.
    if (out == markers.size() - 1 && title->lastSector + 1 <= limit && limit != 0xFFFFFFFFu) {
      records.resize(records.size() + 20);
      VobuRecordBytes(records.data() + records.size() - 20, title->lastSector + 1, 1, 0, kEndVobuCell);
      flagged.push_back(title->lastSector + 1);
      usedLast = title->lastSector + 1;
    }
    if (HRESULT hr = m_vobus.AddVobus(records.data(), records.size() / 20); FAILED(hr)) return hr;
    // Flags can be set only now that AddVobus has entered the records. The comparison makes sure
    // that the record begins at this very sector.
    for (std::uint32_t sector : flagged)
      if (VobuRecord* r = m_vobus.Find(sector); r && r->first == sector) r->updated = 1;
    used.push_back(SectorRun{title->startSector, usedLast - title->startSector + 1});
    // Chapter entries count from the mark-in.
    std::vector<std::uint32_t> programFrames = title->chapterFrames;
    // A temporary shift for the lookup below; chapters before the mark-in go to 0. The original
    // values are put back afterwards.
    for (std::uint32_t& f : title->chapterFrames) f = f >= inFrame ? f - inFrame : 0;
    ResolveTitleFrames(source.mapIndex);
    title->chapterFrames = programFrames;
  }
  // The runs of all titles go in with one call, since titles made of the same programme may name
  // the same sectors.
  if (HRESULT hr = m_freeSpace.MarkRunsUsed(used); FAILED(hr)) return hr;
  // What was cut off one title may be kept by another made of the same programme.
  m_cutVobus.clear();
  for (std::uint32_t sector : cut) {
    const bool kept = std::any_of(used.begin(), used.end(), [&](const SectorRun& r) {
      return sector >= r.first && sector - r.first < r.length;
    });
    // A VOBU cut off several titles is listed once, so it is rewritten and counted once.
    if (!kept && std::find(m_cutVobus.begin(), m_cutVobus.end(), sector) == m_cutVobus.end())
      m_cutVobus.push_back(sector);
  }
  std::uint64_t videoFrames = 0;
  for (int i = 0; i < m_host->TitleCount(); ++i)
    if (const TitleAreaTitle* t = m_host->Title(i); t && t->kind == kTitleVideo) videoFrames += t->frames;
  const std::uint64_t k = RewriteCount();
  // The percentage of the whole job that rewriting takes, with each rewrite weighing as much as 64
  // video frames: 10 rewrites beside 640 frames give 64000 / 1280 = 50. With neither, the span
  // stays 0.
  if (rewriteSpan && videoFrames + 64 * k > 0) *rewriteSpan = static_cast<int>(k * 6400 / (videoFrames + 64 * k));
  return S_OK;
}

// The number of NAV packs UpdateOnDiscVobus has to visit, which serves it as the total for its
// progress.
std::size_t KdvdTitleWriter::RewriteCount() const {
  std::size_t k = 0;
  for (const VobuRecord& r : m_vobus.Records()) k += r.updated ? 1 : 0;
  return k + m_cutVobus.size();
}

// Rewrites NAV packs in place, first those of cut-off VOBUs and then the flagged ones group by
// group. Each sector is read, changed and written back before the next is touched, because
// WriteBackSector is given no address.
HRESULT KdvdTitleWriter::UpdateOnDiscVobus() {
  if (!m_sectors) return E_FAIL;
  const auto& records = m_vobus.Records();
  const std::size_t total = RewriteCount();
  std::size_t done = 0;
  std::vector<std::uint8_t> pack(kSectorBytes);
  auto progress = [&]() -> HRESULT {
    ++done;
    if (!m_progress) return S_OK;
    int cancel = 0;
    m_progress->Progress(static_cast<int>(m_progressBase + m_progressSpan * done / std::max<std::size_t>(total, 1)),
                         &cancel);
    return cancel ? KDVD_E_ABORT : S_OK;
  };
  // Cut-off VOBUs belong to no cell any more; their sectors are free space.
  for (std::uint32_t g : m_cutVobus) {
    if (HRESULT hr = m_sectors->ReadSectorForUpdate(g + m_sectors->DataAreaStart(), pack.data()); FAILED(hr))
      return hr;
    if (IsNavPack(pack.data())) {
      // Cell id 0 detaches the VOBU from its former cell; a sector that is not a NAV pack is left
      // as it is.
      pack[kDsiData + 27] = 0;
      if (HRESULT hr = m_sectors->WriteBackSector(pack.data()); FAILED(hr)) return hr;
    }
    if (HRESULT hr = progress(); FAILED(hr)) return hr;
  }
  for (std::size_t i = 0; i < records.size();) {
    if (!records[i].updated) {
      ++i;
      continue;
    }
    // A group: flagged VOBUs of one cell in a row; an end VOBU alone.
    const std::uint8_t id = records[i].cellId;
    std::size_t end = i + 1;
    if (id != kEndVobuCell)
      while (end < records.size() && records[end].updated && records[end].cellId == id) ++end;
    std::vector<std::uint32_t> group;
    // The start sectors of the group are what the search information is computed from, so they are
    // gathered before any pack is changed.
    for (std::size_t j = i; j < end; ++j) group.push_back(records[j].first);
    RecLog().PrintTimed("Start update disc");
    // Elapsed time restarts with each group, because it is counted from the beginning of the cell.
    std::uint32_t frames = 0;
    for (std::size_t j = i; j < end; ++j) {
      const std::uint32_t g = records[j].first;
      if (HRESULT hr = m_sectors->ReadSectorForUpdate(g + m_sectors->DataAreaStart(), pack.data()); FAILED(hr))
        return hr;
      if (!IsNavPack(pack.data())) {
        RecLog().Print("*Err: invalid PCI at %d (UpdateOnDiscBufferVobu)\n", static_cast<int>(g));
        // A bad pack is logged and skipped, not treated as fatal. It still counts as done, but
        // adds no frames to the elapsed time of those after it.
        ++done;
        continue;
      }
      std::uint8_t* pci = pack.data() + kPciData;
      std::uint8_t* dsi = pack.data() + kDsiData;
      if (id == kEndVobuCell) platform::StoreBE32(pci + 16, platform::LoadBE32(pci + 12));
      // The top two bits of the last time byte hold the frame rate, 01 for 25 and 11 for 30 frames
      // per second. They must be read before the elapsed time is overwritten below.
      const bool pal = dsi[28 + 3] >= 0x40 && (dsi[28 + 3] & 0xC0) != 0xC0;
      const std::uint32_t elapsed = FramesToPlaybackTime(frames, pal);
      platform::StoreBE32(pci + 24, elapsed);
      platform::StoreBE32(dsi + 28, elapsed);
      dsi[27] = id;
      std::uint32_t sri[42];
      CellSearchInfo(group, j - i, 0, group.size() - 1, sri);
      for (int e = 0; e < 42; ++e) platform::StoreBE32(pack.data() + kSearchInfoOffset + 4 * e, sri[e]);
      if (HRESULT hr = m_sectors->WriteBackSector(pack.data()); FAILED(hr)) return hr;
      std::int32_t n = records[j].frames;
      // A negative count means that the frames are not known, so they come from the pack's times:
      // 43200 ticks are 12 PAL frames, 45045 ticks are 15 NTSC frames.
      if (n < 0) {
        const std::uint32_t s = platform::LoadBE32(pci + 12), e = platform::LoadBE32(pci + 16);
        n = e >= s ? static_cast<std::int32_t>((e - s) / (pal ? 3600u : 3003u)) : 0;
      }
      // Added after the pack is written, so each VOBU carries the time elapsed before it and the
      // first one carries zero.
      frames += static_cast<std::uint32_t>(n);
      if (HRESULT hr = progress(); FAILED(hr)) return hr;
    }
    RecLog().PrintTimed("End update disc");
    i = end;
  }
  return m_sectors->Flush();
}

// Turns a finished recording into a title: chapters are derived from its pieces, the host creates
// the title, and RegisterRecording enters its sectors. titleSet and titleNumber may be null.
HRESULT KdvdTitleWriter::AddRecordedTitle(KdvdSequenceWriter& writer, const KdvdCaptureRecord* record,
                                          std::int32_t* titleSet, std::int32_t* titleNumber) {
  if (m_host->TitleCount() >= kMaxTitles) return KDVD_E_TOOMANYTITLES;
  const auto& pieces = writer.Pieces();
  std::vector<std::uint32_t> chapters;
  int program = -1;
  for (const SeqPiece& piece : pieces) {
    if (piece.cellId == kEndVobuCell) continue;
    // A chapter begins where the program number changes: pieces of programs 1, 1, 2 starting at
    // frames 0, 150, 300 give chapters 0 and 300. The initial -1 lets the first piece open one.
    if (piece.program != program) chapters.push_back(piece.framesBefore);
    program = piece.program;
  }
  int set = 0, number = 0, mapIndex = -1;
  if (HRESULT hr = m_host->AddRecordedTitle(record, writer.Info(), chapters, &set, &number, &mapIndex); FAILED(hr))
    return hr;
  TitleAreaTitle* title = m_host->Title(mapIndex);
  if (!title) return E_UNEXPECTED;
  title->kind = kTitleRecorded;
  // Must precede ResolveTitleFrames, which searches the cells and VOBU records entered here.
  if (HRESULT hr = RegisterRecording(*title, writer); FAILED(hr)) return hr;
  if (HRESULT hr = ResolveTitleFrames(mapIndex); FAILED(hr)) return hr;
  RecLog().Print("Title %d: vts %d, vts_tt %d\n", m_host->TitleCount(), set + 1, number + 1);
  // The host counts from 0, callers of this interface from 1.
  if (titleSet) *titleSet = set + 1;
  if (titleNumber) *titleNumber = number + 1;
  return S_OK;
}

// Shared by recordings and video titles. The title ends at the writer's position, but the space
// taken extends to the padded end.
HRESULT KdvdTitleWriter::RegisterRecording(TitleAreaTitle& title, const KdvdSequenceWriter& writer) {
  const auto& pieces = writer.Pieces();
  const auto& vobus = writer.VobusRecorded();
  title.startSector = writer.FirstSector();
  title.lastSector = writer.Position() - 1;
  // The end VOBU's zero packs are the recording's too.
  if (HRESULT hr = m_freeSpace.MarkUsed(title.startSector, writer.PaddedEnd() - 1); FAILED(hr)) return hr;
  title.firstCellEntry = static_cast<std::uint32_t>(m_cellList.size());
  title.cellCount = 0;
  title.frames = 0;
  for (const SeqPiece& piece : pieces) {
    if (piece.cellId == kEndVobuCell) continue;
    // The last VOBU with the piece's cell id wins; a piece without any falls back to its own first
    // sector.
    std::uint32_t lastVobu = piece.firstSector;
    for (const SeqVobu& v : vobus)
      if (v.cellId == piece.cellId) lastVobu = v.sector;
    m_cellList.push_back(TitleCellEntry{piece.cellId, piece.program, 0, piece.command});
    MarkCell(piece.cellId, piece.firstSector, lastVobu, piece.firstSector + piece.packs - 1, piece.frames);
    ++title.cellCount;
    title.frames += piece.frames;
  }
  std::vector<std::uint8_t> records(20 * (vobus.size() + 1));
  for (std::size_t v = 0; v < vobus.size(); ++v)
    VobuRecordBytes(records.data() + 20 * v, vobus[v].sector, vobus[v].packs,
                    static_cast<std::int32_t>(vobus[v].frames), vobus[v].cellId);
  std::size_t count = vobus.size();
  // A negative value means that the writer made no end VOBU; the spare record is then left out of
  // the count.
  if (writer.EndVobu() >= 0)
    VobuRecordBytes(records.data() + 20 * count++, static_cast<std::uint32_t>(writer.EndVobu()), 1, 0, kEndVobuCell);
  if (HRESULT hr = m_vobus.AddVobus(records.data(), count); FAILED(hr)) return hr;
  return S_OK;
}

// Works out for each audio stream its lead and its delay against the video, and a common video
// start late enough for the earliest stream. Times are in 90 kHz ticks.
void AlignTitleAudio(bool pal, std::int64_t videoOffset, std::int64_t titleAudioOffset,
                     const std::vector<TitleAudioStream>& streams, std::vector<TitleAudioTiming>* timing,
                     std::uint32_t* videoStart) {
  const std::int64_t d = pal ? kFramePal90k : kFrameNtsc90k;
  std::int64_t o = videoOffset;
  // A negative video offset is replaced by the title's audio offset less one frame, or by 0 if
  // that is negative as well.
  if (o < 0 && titleAudioOffset >= 0) o = titleAudioOffset - d;
  if (o < 0) o = 0;
  std::int64_t v = kTitleVideoStart;
  timing->assign(streams.size(), TitleAudioTiming{});
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const TitleAudioStream& a = streams[i];
    TitleAudioTiming& t = (*timing)[i];
    const std::int64_t byteRate = a.bitRate / 8;
    // Never more than three frames. A stream of 192000 bit/s has 24000 bytes per second and gets
    // 7785 ticks unless three frames are shorter; a byte rate of 0 takes the three frames and
    // avoids the division.
    t.lead = static_cast<std::int32_t>(byteRate > 0 ? std::min<std::int64_t>(3 * d, 186840000 / byteRate) : 3 * d);
    if (!a.ownOffset) continue;
    const std::int64_t shifted = a.offset - d;
    t.delay = shifted - o;
    // Audio that begins before the video pushes the video back: shifted 1600 against o 3600 gives
    // a delay of -2000 and a start of at least 7000. The largest demand among the streams holds.
    if (shifted < o) v = std::max(v, (o - shifted) + 5000);
  }
  *videoStart = static_cast<std::uint32_t>(v);
}

// Finds a stretch for the title, lets the caller's mux fill it through the sequence writer and
// registers the result. Nothing is marked used until the mux has succeeded.
HRESULT KdvdTitleWriter::WriteVideoTitle(int mapIndex, std::uint32_t weightDone, std::uint32_t weightTotal,
                                         const TitleMuxRun& mux) {
  TitleAreaTitle* title = m_host->Title(mapIndex);
  if (!title || !mux || !m_sectors) return E_INVALIDARG;
  RecLog().PrintTimed("WriteNewTitle: title %d (video)", mapIndex + 1);
  std::uint32_t first = 0, length = 0;
  if (!m_freeSpace.FindFirstFit(std::max(title->estimatedSectors, 1u), &first, &length)) return KDVD_E_DISCFULL;
  // One writer serves all video titles: it is made for the first and pointed at a new extent by
  // SetExtent each time. The destructor releases it.
  if (!m_areaWriter) {
    m_areaWriter = new (std::nothrow) KdvdSequenceWriter(this, m_sectors, first, length, false);
    if (!m_areaWriter) return E_OUTOFMEMORY;
  }
  m_areaWriter->SetExtent(first, length, title->pal, title->chapterFrames, title->chapterCommands);
  const std::uint64_t total = std::max<std::uint64_t>(weightTotal, 1);
  // This title's slice of the progress range: with base 0, span 100, total 200, 50 done and 100
  // units it starts at 25 and spans 50.
  const int base = static_cast<int>(m_progressBase + m_progressSpan * std::uint64_t{weightDone} / total);
  const int span = static_cast<int>(m_progressSpan * std::uint64_t{title->units} / total);
  if (HRESULT hr = mux(m_areaWriter, base, span); FAILED(hr)) return hr;
  if (m_areaWriter->Pieces().empty()) return KDVD_E_SOURCE;
  if (HRESULT hr = RegisterRecording(*title, *m_areaWriter); FAILED(hr)) return hr;
  return ResolveTitleFrames(mapIndex);
}

// Finds the VOBU that holds a title frame, by skipping whole cells and then walking the VOBUs of
// the right one. The frame within the VOBU counts from 1. With S_FALSE *out is not touched.
HRESULT KdvdTitleWriter::FrameToVobu(const TitleAreaTitle& title, std::uint32_t frame, FrameVobu* out) {
  if (title.cellCount == 0) return S_FALSE;
  const TitleCellEntry& firstEntry = m_cellList[title.firstCellEntry];
  // Answered from the cell alone, so the start of a title resolves even where the VOBUs' frame
  // counts are unknown.
  if (frame == 0) {
    *out = FrameVobu{m_cells[firstEntry.cellId].first, 1};
    return S_OK;
  }
  std::uint32_t before = 0;
  for (std::uint32_t c = 0; c < title.cellCount; ++c) {
    const TitleCell& cell = m_cells[m_cellList[title.firstCellEntry + c].cellId];
    if (frame >= before + cell.frames) {
      before += cell.frames;
      continue;
    }
    const auto& records = m_vobus.Records();
    auto it = std::lower_bound(records.begin(), records.end(), cell.first,
                               [](const VobuRecord& r, std::uint32_t s) { return r.first < s; });
    std::uint32_t at = before;
    for (; it != records.end() && it->first <= cell.lastVobu; ++it) {
      if (it->frames < 0) return S_FALSE;  // not known: the stored values stay
      const auto f = static_cast<std::uint32_t>(it->frames);
      // With VOBUs of 15 frames, title frame 20 falls into the second one as frame 20 - 15 + 1 =
      // 6.
      if (frame < at + f) {
        *out = FrameVobu{it->first, frame - at + 1};
        return S_OK;
      }
      at += f;
    }
    // Reached if the cell claims more frames than its VOBU records add up to.
    return S_FALSE;
  }
  return S_FALSE;  // beyond the title
}

// The results of FrameToVobu are ignored on purpose of its contract: an entry that cannot be
// resolved keeps its earlier value. A title without a representative frame uses frame 0.
HRESULT KdvdTitleWriter::ResolveTitleFrames(int mapIndex) {
  TitleAreaTitle* title = m_host->Title(mapIndex);
  if (!title) return E_INVALIDARG;
  title->chapterVobus.resize(title->chapterFrames.size());
  for (std::size_t i = 0; i < title->chapterFrames.size(); ++i)
    FrameToVobu(*title, title->chapterFrames[i], &title->chapterVobus[i]);
  FrameToVobu(*title, title->hasRepresentative ? title->representativeFrame : 0, &title->representative);
  return S_OK;
}

HRESULT KdvdTitleWriter::Complete() {
  m_records.clear();
  const int count = m_host->TitleCount();
  bool pal = false;
  for (int i = 0; i < count; ++i) {
    int set = 0, number = 0;
    m_host->TitlePlace(i, &set, &number);
    const TitleAreaTitle* title = m_host->Title(i);
    // The first title decides the video standard passed on for the free-space titles.
    if (i == 0 && title) pal = title->pal;
    m_records.push_back(TitleAreaRecord{static_cast<std::uint16_t>(set), static_cast<std::uint16_t>(number), i,
                                        title ? title->startSector : 0});
  }
  std::vector<std::pair<std::uint32_t, TitleAreaTitle*>> freeTitles;
  for (const FreeExtent& e : m_freeSpace.Extents()) {
    // Free space gets a title only while the total stays within kMaxTitles; further extents are
    // left without one.
    if (m_records.size() > static_cast<std::size_t>(kMaxTitles - 1)) break;
    const std::uint32_t length = e.last - e.first + 1;
    if (length < kFreeTitleMinSectors) continue;
    int set = 0, number = 0;
    TitleAreaTitle* added = nullptr;
    if (HRESULT hr = m_host->AddFreeSpaceTitle(pal, &set, &number, &added); FAILED(hr)) return hr;
    if (added) {
      added->kind = kTitleFreeSpace;
      added->startSector = e.first;
      added->lastSector = e.last;
    }
    m_records.push_back(TitleAreaRecord{static_cast<std::uint16_t>(set), static_cast<std::uint16_t>(number), -1,
                                        e.first});
    freeTitles.emplace_back(e.first, added);
  }
  // Puts the records in disc order; the stable sort keeps those with equal start sectors in the
  // order they were added.
  std::stable_sort(m_records.begin(), m_records.end(),
                   [](const TitleAreaRecord& a, const TitleAreaRecord& b) { return a.startSector < b.startSector; });
  for (std::size_t r = 0; r < m_records.size(); ++r) {
    const TitleAreaRecord& record = m_records[r];
    RecLog().Print("Record %d: title %d, sa %u\n", static_cast<int>(r + 1), record.mapIndex + 1, record.startSector);
    TitleAreaTitle* title = nullptr;
    if (record.mapIndex >= 0) {
      title = m_host->Title(record.mapIndex);
    } else {
      // A free-space record has only -1 as its map index, so its title is found again by start
      // sector, which differs between extents.
      for (const auto& [start, added] : freeTitles)
        if (start == record.startSector) title = added;
    }
    // The number stored counts from 0, while the log line above counts records from 1.
    if (title) title->discNumber = static_cast<int>(r);
  }
  return S_OK;
}

// Gives a chapter's command to the last cell of its program and clears the others, so that it runs
// after the whole chapter has played. Earlier values in the cell list are replaced.
void KdvdTitleWriter::SetChapterCellCommands() {
  const int count = m_host->TitleCount();
  for (int i = 0; i < count; ++i) {
    const TitleAreaTitle* title = m_host->Title(i);
    if (!title) continue;
    for (std::uint32_t c = 0; c < title->cellCount; ++c) {
      TitleCellEntry& entry = m_cellList[title->firstCellEntry + c];
      const bool lastOfProgram =
          c + 1 == title->cellCount || m_cellList[title->firstCellEntry + c + 1].program != entry.program;
      // Program numbers start at 1 and chapter commands at index 0. A program beyond the list of
      // commands gets 0.
      const std::size_t chapter = entry.program > 0 ? entry.program - 1u : 0u;
      entry.command = lastOfProgram && chapter < title->chapterCommands.size() ? title->chapterCommands[chapter] : 0;
    }
  }
}

// The first sector after the last VOBU record, or 0 without records. Zero packs have no record and
// are not included: a final end VOBU at 5000 gives 5001.
std::uint32_t KdvdTitleWriter::GetTitleAreaEnd() const {
  const auto& records = m_vobus.Records();
  return records.empty() ? 0 : records.back().first + records.back().length;
}

HRESULT KdvdTitleWriter::WriteVobuAddressMap(CChunkStream& out) const {
  const auto& records = m_vobus.Records();
  // The table starts with the offset of its own last byte, this word included: 3 records give 4 +
  // 12 - 1 = 15. The start sectors follow in list order.
  if (HRESULT hr = out.WriteU32(static_cast<std::uint32_t>(4 + 4 * records.size() - 1)); FAILED(hr)) return hr;
  for (const VobuRecord& r : records)
    if (HRESULT hr = out.WriteU32(r.first); FAILED(hr)) return hr;
  return S_OK;
}

}  // namespace kdvdrec
