/*
 * Records a run of VOBUs into one stretch of disc sectors and afterwards answers questions about
 * what was recorded. A client calls SetSourceInfo, then repeats GetNextVobuBuffer and
 * VobuDataReady, and finishes with EndSequence. Commit puts each VOBU into a cell and program,
 * patches its navigation pack and queues it, so that later VOBUs are known before its search table
 * is filled in. A writer thread takes packets one at a time through a single handover slot; m_lock
 * guards that slot, its flags and the thread's result, while the queue and the buffer lists belong
 * to the calling side. The result methods work only once EndSequence has set m_recorded.
 */
#include "kdvdrec/area/KdvdSequenceWriter.h"

#include <algorithm>
#include <cstring>

#include "kdvdrec/area/KdvdTitleWriter.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/mux/TitleStreamSource.h"
#include "kdvdrec/mux/MuxPacks.h"
#include "kdvdrec/nav/PlaybackTime.h"
#include "platform/ByteOrder.h"

namespace kdvdrec {

// Fills the 42-entry VOBU search table for entry t of sectors. The range first to last is
// inclusive and marks the cell, so no entry ever points outside it. Indices are signed inside, so
// that stepping back past zero compares as below first instead of wrapping around.
void CellSearchInfo(const std::vector<std::uint32_t>& sectors, std::size_t t, std::size_t first, std::size_t last,
                    std::uint32_t out[42]) {
  const std::uint32_t g = sectors[t];
  // Offset of VOBU u from VOBU t with bit 31, or kSearchNone outside the cell.
  const auto at = [&](std::ptrdiff_t u) -> std::uint32_t {
    if (u < static_cast<std::ptrdiff_t>(first) || u > static_cast<std::ptrdiff_t>(last)) return kSearchNone;
    const std::uint32_t s = sectors[static_cast<std::size_t>(u)];
    // The distance is absolute because the position in the table already gives the direction. For
    // sectors 100 and 350 either side sees 250, stored as 0x800000FA.
    return (s >= g ? s - g : g - s) | 0x80000000u;
  };
  const auto n = static_cast<std::ptrdiff_t>(t);
  int k = 0;
  // The two outermost entries use kSearchNoVideo rather than kSearchNone when the cell has no
  // neighbour on that side.
  out[k++] = at(n + 1) == kSearchNone ? kSearchNoVideo : at(n + 1);
  for (int i = 0; i < 9; ++i) out[k++] = kSearchNone;        // forward 240 .. 11
  for (int i = 0; i < 5; ++i) out[k++] = at(n + 6);           // forward 10 .. 6
  for (int d = 5; d >= 1; --d) out[k++] = at(n + d);          // forward 5 .. 1
  out[k++] = at(n + 1);                                       // next
  out[k++] = at(n - 1);                                       // previous
  for (int d = 1; d <= 15; ++d) out[k++] = at(n - d);         // backward 1 .. 15
  static constexpr int kFar[4] = {20, 60, 120, 240};
  static constexpr int kNear[4] = {16, 21, 61, 121};
  // A far jump that lands in the cell is stored with bit 30 as well as bit 31. If it falls before
  // the cell but some VOBU lies beyond the next shorter jump, 0x7FFFFFFF is stored instead. For t
  // = 30 in a cell starting at 0, the 20 entry points to VOBU 10, the 60 entry finds VOBU 9 at
  // distance 21 and becomes 0x7FFFFFFF, and the 120 and 240 entries are kSearchNone.
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t v = at(n - kFar[i]);
    if (v != kSearchNone)
      out[k++] = v | 0x40000000u;
    else
      out[k++] = at(n - kNear[i]) != kSearchNone ? 0x7FFFFFFFu : kSearchNone;
  }
  out[k] = at(n - 1) == kSearchNone ? kSearchNoVideo : at(n - 1);
}

// The stretch is half open: m_end is the first sector past it. A reference on the title writer is
// taken only when holdTitleWriter is set; otherwise the pointer is merely borrowed and must
// outlive this object's use of it.
KdvdSequenceWriter::KdvdSequenceWriter(KdvdTitleWriter* titleWriter, CDriveSectorBuffer* sectors, std::uint32_t first,
                                       std::uint32_t length, bool holdTitleWriter)
    : m_titleWriter(titleWriter),
      m_holdsTitleWriter(holdTitleWriter && titleWriter),
      m_sectors(sectors),
      m_first(first),
      m_current(first),
      m_end(first + length) {
  if (m_holdsTitleWriter) m_titleWriter->AddRef();
}

// The thread is joined first because it works on this object's members, and destroying a joinable
// std::thread terminates the program. VOBUs still in the queue are dropped; only a packet already
// handed over is still written.
KdvdSequenceWriter::~KdvdSequenceWriter() {
  StopThread();
  if (m_holdsTitleWriter) m_titleWriter->Release();
}

// Must come before Open, which rewinds to m_first and takes the first chapter boundary from these
// lists. SetSourceInfo later replaces the pal value with the one its frame rate implies.
void KdvdSequenceWriter::SetExtent(std::uint32_t first, std::uint32_t length, bool pal,
                                   const std::vector<std::uint32_t>& chapterFrames,
                                   const std::vector<std::uint8_t>& chapterCommands) {
  m_first = m_current = first;
  m_end = first + length;
  m_pal = pal;
  m_chapterFrames = chapterFrames;
  m_chapterCommands = chapterCommands;
}

HRESULT KdvdSequenceWriter::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // IUnknown is answered with the IKdsDvdSeqTitle pointer, so every query for it yields the same
  // address, as COM identity requires.
  if (riid == IUnknown::Iid() || riid == IKdsDvdSeqTitle::Iid())
    *object = static_cast<IKdsDvdSeqTitle*>(this);
  else if (riid == IKdsDvdSeqWriter::Iid())
    *object = static_cast<IKdsDvdSeqWriter*>(this);
  else if (riid == IKdsDvdSeqResult::Iid() || riid == IKdsDvdSeqResult::Iid2())
    *object = static_cast<IKdsDvdSeqResult*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG KdvdSequenceWriter::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG KdvdSequenceWriter::Release() {
  // The count is kept in a local because no member may be read after the delete.
  const int left = --m_refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// ---- the writer thread ----

void KdvdSequenceWriter::ThreadMain() {
  HRESULT hr = m_sectors ? m_sectors->SetPosition(m_first + m_sectors->DataAreaStart()) : E_FAIL;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_threadResult = hr;
    // Setting m_written here makes the first HandToThread wait for the seek and see its failure,
    // just as later calls see a failed write.
    m_written = true;
  }
  m_signal.notify_all();
  if (FAILED(hr)) return;
  for (;;) {
    QueueEntry packet;
    {
      std::unique_lock<std::mutex> lock(m_lock);
      m_signal.wait(lock, [&] { return m_dataReady || m_stop; });
      // A packet handed over before the stop request is still written; the thread leaves only when
      // the slot is empty.
      if (m_stop && !m_dataReady) return;
      m_dataReady = false;
      packet = m_handed;
    }
    // A packet of zero packs is the end mark that Close sends.
    if (packet.packs == 0) return;
    hr = m_sectors->WriteSectors(packet.buffer->data(), packet.packs);
    if (SUCCEEDED(hr)) hr = m_sectors->Flush();
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_threadResult = hr;
      // Set on failure too: the thread is about to leave, and a caller waiting for m_written would
      // otherwise block forever.
      m_written = true;
    }
    m_signal.notify_all();
    if (FAILED(hr)) return;
  }
}

HRESULT KdvdSequenceWriter::ThreadResult() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_threadResult;
}

// Waits until the previous packet is written, then hands `entry` over.
HRESULT KdvdSequenceWriter::HandToThread(const QueueEntry& entry) {
  std::unique_lock<std::mutex> lock(m_lock);
  m_signal.wait(lock, [&] { return m_written || !m_thread.joinable(); });
  // The previous packet's error surfaces here, one handover late, and the new entry is then not
  // taken.
  if (FAILED(m_threadResult)) return m_threadResult;
  if (!m_thread.joinable()) return E_FAIL;
  // The previous packet is on disc by now, so its buffer can be reused. The new one stays in
  // m_inFlight until the next handover or until GetBuffer claims it.
  if (m_inFlight) m_free.push_back(m_inFlight);
  m_inFlight = entry.buffer;
  m_written = false;
  m_handed = entry;
  m_dataReady = true;
  lock.unlock();
  m_signal.notify_all();
  return S_OK;
}

// Does nothing when no thread was started or it was already joined, so Open, Close and the
// destructor can all call it. The result is read after the join and therefore covers the last
// write.
HRESULT KdvdSequenceWriter::StopThread() {
  if (!m_thread.joinable()) return S_OK;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_signal.notify_all();
  m_thread.join();
  return ThreadResult();
}

// ---- the sink ----

HRESULT KdvdSequenceWriter::Open() {
  StopThread();
  m_queue.clear();
  m_pieces.clear();
  m_vobuList.clear();
  m_idsUsed.fill(false);
  m_cellOpen = false;
  m_programs = 0;
  m_nextChapter = 0;
  // -1 means that no chapter boundary is left.
  m_nextBoundary = m_chapterFrames.empty() ? -1 : static_cast<std::int64_t>(m_chapterFrames[0]);
  m_frames = 0;
  m_head = nullptr;
  m_poolHandedOut = 0;
  m_free.clear();
  m_inFlight = nullptr;
  m_endVobu = -1;
  m_paddedEnd = 0;
  m_current = m_first;
  for (auto& buffer : m_pool) {
    try {
      if (buffer.size() < kSeqBufferBytes) buffer.resize(kSeqBufferBytes);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  {
    // The flags must be cleared before the thread starts, or its first signal could be
    // overwritten.
    std::lock_guard<std::mutex> lock(m_lock);
    m_dataReady = false;
    m_written = false;
    m_stop = false;
    m_threadResult = S_OK;
  }
  try {
    m_thread = std::thread([this] { ThreadMain(); });
  } catch (const std::system_error&) {
    return E_OUTOFMEMORY;
  }
  m_recording = true;
  return S_OK;
}

// Lends out the buffer for the next VOBU, which stays in m_head until Commit or WriteEndVobu
// queues it. Unused pool buffers go first, then written ones from m_free, and only then does the
// call wait for the thread.
HRESULT KdvdSequenceWriter::GetBuffer(std::vector<std::uint8_t>** buffer) {
  if (!m_recording) return KDVD_E_SEQUENCE;
  if (m_head) {
    *buffer = m_head;  // asked twice for the same VOBU
    return S_OK;
  }
  if (m_poolHandedOut < kSeqBufferCount) {
    m_head = &m_pool[static_cast<std::size_t>(m_poolHandedOut++)];
  } else if (!m_free.empty()) {
    m_head = m_free.back();
    m_free.pop_back();
  } else {
    // Every buffer is out: the one being written is free once the thread
    // has signalled written.
    std::unique_lock<std::mutex> lock(m_lock);
    m_signal.wait(lock, [&] { return m_written; });
    if (FAILED(m_threadResult)) return m_threadResult;
    m_head = m_inFlight;
    // Cleared so that HandToThread does not also put this buffer on m_free, which would lend it
    // out twice.
    m_inFlight = nullptr;
    if (!m_head) return KDVD_E_SEQUENCE;
  }
  *buffer = m_head;
  return S_OK;
}

// Stores the open cell in m_pieces. A chapter command goes only to the cell that ends its program;
// a cell closed merely for its size gets command 0. Programs count from 1, so program 3 takes
// m_chapterCommands[2].
void KdvdSequenceWriter::CloseCell(bool newProgram) {
  if (!m_cellOpen) return;
  std::uint8_t command = 0;
  if (!m_chapterCommands.empty() && newProgram) {
    const std::size_t chapter = static_cast<std::size_t>(m_cell.program) - 1;
    if (chapter < m_chapterCommands.size()) command = m_chapterCommands[chapter];
  }
  m_cell.command = command;
  m_pieces.push_back(m_cell);
  m_cellOpen = false;
}

// Closes the open cell and begins another at the current frame and sector. The id is the lowest
// from 1 to 254 that neither this recording nor the title writer's cells use; when none is free
// the call fails with the old cell already stored.
HRESULT KdvdSequenceWriter::StartCell(bool newProgram) {
  CloseCell(newProgram);
  std::uint8_t id = 0;
  for (int i = 1; i <= 254 && !id; ++i)
    if (!m_idsUsed[static_cast<std::size_t>(i)] && !(m_titleWriter && m_titleWriter->Cells()[static_cast<std::size_t>(i)].used))
      id = static_cast<std::uint8_t>(i);
  if (!id) return KDVD_E_NOCELLID;
  m_idsUsed[id] = true;
  if (newProgram) {
    ++m_programs;
    if (!m_chapterFrames.empty()) {
      // The first program consumes entry 0 whatever its value. With chapter frames 0, 250 and 500,
      // starting program 1 leaves 250 as the next boundary, and starting program 3 leaves -1.
      ++m_nextChapter;
      m_nextBoundary = m_nextChapter < m_chapterFrames.size() ? static_cast<std::int64_t>(m_chapterFrames[m_nextChapter]) : -1;
    }
  }
  m_cell = SeqPiece{};
  m_cell.cellId = id;
  m_cell.program = static_cast<std::uint8_t>(m_programs);
  m_cell.framesBefore = m_frames;
  m_cell.firstSector = m_current;
  m_cellOpen = true;
  return S_OK;
}

// Fills in the fields that are settled only once the VOBU has its place: its sector, its cell and
// the time elapsed since the cell began. Both the PCI and DSI parts carry sector and time, so they
// must be changed together.
void KdvdSequenceWriter::PatchNavPack(std::uint8_t* pack, std::uint32_t sector, std::uint32_t cellFramesBefore) {
  const std::uint32_t eltm = FramesToPlaybackTime(cellFramesBefore, m_pal);
  platform::StoreBE32(pack + kPciData + 0, sector);
  platform::StoreBE32(pack + kPciData + 24, eltm);
  platform::StoreBE32(pack + kDsiData + 4, sector);
  pack[kDsiData + 24] = 0;
  pack[kDsiData + 25] = 1;  // vobu_vob_idn
  pack[kDsiData + 26] = 1;
  pack[kDsiData + 27] = m_cell.cellId;
  platform::StoreBE32(pack + kDsiData + 28, eltm);
  platform::StoreBE32(pack + kDsiData + 44, m_vobStart);
  platform::StoreBE32(pack + kDsiData + 48, m_vobEnd);
}

// Takes the VOBU in m_head, decides its program and cell, patches it and queues it. The checks for
// arguments, space and write errors come before any state changes, so a VOBU refused by them
// leaves the buffer in m_head.
HRESULT KdvdSequenceWriter::Commit(int packs, int frames, int flags) {
  if (!m_recording || !m_head) return KDVD_E_SEQUENCE;
  if (packs <= 0 || frames < 0) return E_INVALIDARG;
  const auto a = static_cast<std::uint32_t>(packs);
  if (std::size_t{a} * kSectorBytes > m_head->size()) return E_INVALIDARG;
  if (m_current + a > m_end) return KDVD_E_DISCFULL;
  if (HRESULT hr = ThreadResult(); FAILED(hr)) return hr;

  std::uint8_t* nav = m_head->data();
  // The first VOBU's start time fixes the VOB start and end times that go into every navigation
  // pack of the recording.
  if (m_vobuList.empty()) {
    m_vobStart = platform::LoadBE32(nav + kPciData + 12);
    m_vobEnd = VobEndTime(m_vobStart, m_pal);
  }

  // Program and cell decision.
  bool newProgram = !m_cellOpen;
  if (m_cellOpen) {
    if (!m_chapterFrames.empty()) {
      // A chapter starts at the VOBU boundary nearest to its frame. For a VOBU at frame 240 with
      // 15 frames, boundary 247 gives 14 < 15 and starts the program here, while 248 gives 16 and
      // leaves it to the VOBU at 255. One VOBU starts at most one program, even if several
      // boundaries have passed.
      newProgram = m_nextBoundary >= 0 && (m_frames >= m_nextBoundary ||
                                           (m_nextBoundary - m_frames) * 2 < static_cast<std::int64_t>(frames));
    } else {
      // Without a chapter list the client asks for a new program with bit 1 of flags; at the
      // program limit the request is ignored and the cell goes on.
      newProgram = (flags & 2) != 0 && m_programs < kSeqMaxPrograms;
    }
  }
  // A full cell is split without starting a program. The size is tested before this VOBU is added,
  // so a cell can exceed the limit by less than one VOBU.
  if (newProgram || m_cell.packs >= kSeqCellMaxSectors) {
    if (HRESULT hr = StartCell(newProgram); FAILED(hr)) return hr;
  }

  SeqVobu vobu;
  vobu.startFrame = m_frames;
  vobu.frames = static_cast<std::uint32_t>(frames);
  vobu.sector = m_current;
  vobu.packs = a;
  vobu.cellId = m_cell.cellId;
  m_vobuList.push_back(vobu);
  PatchNavPack(nav, m_current, m_frames - m_cell.framesBefore);
  // Copied after patching, because WriteEndVobu builds its navigation pack from this one.
  m_lastNav.assign(nav, nav + kSectorBytes);
  m_lastVobuScr = ReadScr(m_head->data() + std::size_t{a - 1} * kSectorBytes);

  // Counters advance only now: StartCell, the VOBU record and the patching above all need the
  // values at the start of this VOBU.
  m_frames += static_cast<std::uint32_t>(frames);
  m_cell.frames += static_cast<std::uint32_t>(frames);
  m_cell.packs += a;
  QueueEntry entry{m_head, m_current, a, m_vobuList.size() - 1};
  m_current += a;
  m_head = nullptr;
  m_queue.push_back(entry);

  // The oldest VOBU is held back until the queue is full, so its forward search entries can name
  // the VOBUs committed after it.
  if (m_queue.size() >= kSeqQueueLength) {
    SetSearchInfo(m_queue.front());
    const HRESULT hr = HandToThread(m_queue.front());
    m_queue.erase(m_queue.begin());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

void KdvdSequenceWriter::SetSearchInfo(const QueueEntry& entry) {
  // The cell of the VOBU: the known VOBUs with the same cell id around it.
  std::size_t first = entry.vobu, last = entry.vobu;
  const std::uint8_t id = m_vobuList[entry.vobu].cellId;
  while (first > 0 && m_vobuList[first - 1].cellId == id) --first;
  while (last + 1 < m_vobuList.size() && m_vobuList[last + 1].cellId == id) ++last;
  std::vector<std::uint32_t> sectors;
  const std::size_t from = first;
  // Only the cell's own sectors are passed, renumbered from 0. For a cell covering VOBUs 40 to 52
  // and entry 45, the list has 13 sectors, t is 5 and last is 12.
  for (std::size_t i = from; i <= last; ++i) sectors.push_back(m_vobuList[i].sector);
  std::uint32_t sri[42];
  CellSearchInfo(sectors, entry.vobu - from, 0, last - from, sri);
  std::uint8_t* pack = entry.buffer->data();
  for (int i = 0; i < 42; ++i) platform::StoreBE32(pack + kSearchInfoOffset + 4 * i, sri[i]);
}

// Appends a closing VOBU that is a lone navigation pack followed by zero packs up to a multiple of
// 16 sectors.
HRESULT KdvdSequenceWriter::WriteEndVobu() {
  const std::uint32_t c = m_current;
  // Rounds to the next multiple of 16 strictly above c, so there is always room for the navigation
  // pack: c = 100 gives 112 and 12 packs, c = 96 gives 112 and 16 packs.
  const std::uint32_t b = (c + 16) & ~15u;
  // The end VOBU and its zero packs stay inside the stretch.
  if (m_end < b) return KDVD_E_DISCFULL;
  std::vector<std::uint8_t>* buffer = nullptr;
  // If the client took a buffer and never committed it, GetBuffer returns that same one and its
  // content is overwritten.
  if (HRESULT hr = GetBuffer(&buffer); FAILED(hr)) return hr;
  const std::size_t packs = b - c;
  std::fill(buffer->begin(), buffer->begin() + static_cast<std::ptrdiff_t>(packs * kSectorBytes), 0);
  std::uint8_t* nav = buffer->data();
  std::memcpy(nav, m_lastNav.data(), kSectorBytes);
  // The clock continues one step after the last pack of the recording, so it keeps rising across
  // the join.
  const double scr = m_lastVobuScr + kScrStep;
  WriteScr(nav, scr);
  platform::StoreBE32(nav + kPciData + 0, c);
  platform::StoreBE32(nav + kPciData + 12, platform::LoadBE32(nav + kPciData + 16));  // vobu_s_ptm = vobu_e_ptm
  platform::StoreBE32(nav + kPciData + 24, 0);
  platform::StoreBE32(nav + kDsiData + 0, static_cast<std::uint32_t>(scr));
  platform::StoreBE32(nav + kDsiData + 4, c);
  for (int i = 0; i < 4; ++i) platform::StoreBE32(nav + kDsiData + 8 + 4 * i, 0);  // vobu_ea, three references
  nav[kDsiData + 24] = 0;
  nav[kDsiData + 25] = 1;
  nav[kDsiData + 26] = 1;
  nav[kDsiData + 27] = kEndVobuCell;
  platform::StoreBE32(nav + kDsiData + 28, 0);
  platform::StoreBE32(nav + kDsiData + 44, m_vobStart);
  platform::StoreBE32(nav + kDsiData + 48, m_vobEnd);
  // The copied pack still holds the last VOBU's sync entries, which do not apply to a VOBU without
  // streams.
  std::memset(nav + kSyncInfoOffset, 0, kSyncInfoBytes);

  SeqPiece end;
  end.cellId = kEndVobuCell;
  end.program = static_cast<std::uint8_t>(m_programs);
  end.framesBefore = m_frames;
  end.firstSector = c;
  // The piece counts the navigation pack only, although the queued packet also writes the zero
  // packs. Sums over m_pieces therefore leave the padding out; m_paddedEnd records where it ends.
  end.packs = 1;
  m_pieces.push_back(end);
  m_endVobu = static_cast<std::int64_t>(c);
  m_paddedEnd = b;
  m_queue.push_back(QueueEntry{buffer, c, static_cast<std::uint32_t>(packs), kNoVobu});
  m_head = nullptr;
  ++m_current;
  return S_OK;
}

// Ends the recording: closes the last cell, adds the end VOBU, drains the queue and joins the
// thread. The first error is the one returned, and it also stops the draining, but the thread is
// joined in any case.
HRESULT KdvdSequenceWriter::Close() {
  if (!m_recording) return KDVD_E_SEQUENCE;
  m_recording = false;
  HRESULT result = S_OK;
  const auto keep = [&](HRESULT hr) {
    if (SUCCEEDED(result) && FAILED(hr)) result = hr;
  };
  // With a chapter list the last cell also ends its chapter, so it receives that chapter's
  // command.
  CloseCell(!m_chapterFrames.empty());
  if (!m_vobuList.empty()) {
    m_recording = true;  // the end VOBU takes a buffer like any other
    keep(WriteEndVobu());
    m_recording = false;
  }
  // Drain: every waiting VOBU gets its search information and is written.
  for (const QueueEntry& entry : m_queue) {
    if (FAILED(result)) break;
    // The end VOBU has no entry in m_vobuList, so SetSearchInfo cannot serve it; its table says
    // that there are no neighbours.
    if (entry.vobu == kNoVobu) {
      std::uint32_t none[42];
      std::fill(std::begin(none), std::end(none), kSearchNone);
      none[0] = none[41] = kSearchNoVideo;
      for (int i = 0; i < 42; ++i) platform::StoreBE32(entry.buffer->data() + kSearchInfoOffset + 4 * i, none[i]);
    } else {
      SetSearchInfo(entry);
    }
    keep(HandToThread(entry));
  }
  m_queue.clear();
  // An empty packet, handed once the last one is written, ends the thread.
  if (SUCCEEDED(result)) keep(HandToThread(QueueEntry{}));
  keep(StopThread());
  return result;
}

// ---- IKdsDvdSeqWriter ----

bool KdvdSequenceWriter::Ended(const char* method) {
  if (!m_ended) return false;
  RecLog().Print("*Err %s: the same IKdsDvdSeqWriter interface cannot record again\n", method);
  return true;
}

// Starts the recording. Frame rates are in thousandths, so only 25 and 29.97 frames per second are
// accepted, and the choice selects how times are computed.
HRESULT KdvdSequenceWriter::SetSourceInfo(const MediaInfo* info) {
  if (Ended("SetSourceInfo")) return KDVD_E_SEQUENCE;
  if (!info) return E_POINTER;
  if (info->frameRate != 25000 && info->frameRate != 29970) return E_INVALIDARG;
  m_info = *info;
  m_pal = info->frameRate == 25000;
  return Open();
}

HRESULT KdvdSequenceWriter::GetBlockSize(std::int32_t* size) {
  if (!size) return E_POINTER;
  *size = static_cast<std::int32_t>(kSectorBytes);
  return S_OK;
}

HRESULT KdvdSequenceWriter::GetNextVobuBuffer(std::uint8_t** buffer, std::int32_t* blocks) {
  if (Ended("GetNextVobuBuffer")) return KDVD_E_SEQUENCE;
  if (!buffer || !blocks) return E_POINTER;
  std::vector<std::uint8_t>* vector = nullptr;
  if (HRESULT hr = GetBuffer(&vector); FAILED(hr)) return hr;
  try {
    // A buffer the multiplexer shrank before holds the whole size again.
    if (vector->size() < kSeqBufferBytes) vector->resize(kSeqBufferBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *buffer = vector->data();
  *blocks = static_cast<std::int32_t>(vector->size() / kSectorBytes);
  return S_OK;
}

// Enlarges the buffer already lent by GetNextVobuBuffer. The content is kept, but growing may move
// it, so the client must go on with the returned pointer and drop the old one.
HRESULT KdvdSequenceWriter::GetBlockBuffer(std::uint8_t** buffer, std::int32_t blocks) {
  if (!buffer) return E_POINTER;
  if (!m_head) return KDVD_E_SEQUENCE;
  if (blocks < 0) return E_INVALIDARG;
  try {
    if (m_head->size() < std::size_t(blocks) * kSectorBytes) m_head->resize(std::size_t(blocks) * kSectorBytes);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  *buffer = m_head->data();
  return S_OK;
}

HRESULT KdvdSequenceWriter::VobuDataReady(std::int32_t frames, std::int32_t blocks, std::uint32_t flags) {
  if (Ended("VobuDataReady")) return KDVD_E_SEQUENCE;
  if (frames == 0) {
    RecLog().Print("*Err VobuDataReady: nNumFrames is zero\n");
    return KDVD_E_SEQUENCE;
  }
  if (blocks == 0) {
    RecLog().Print("*Err VobuDataReady: nNumBlocks is zero\n");
    return KDVD_E_SEQUENCE;
  }
  return Commit(blocks, frames, static_cast<int>(flags));
}

// m_ended is set before closing, so the writer interface is used up even when Close fails.
HRESULT KdvdSequenceWriter::EndSequence() {
  if (m_ended) return KDVD_E_SEQUENCE;
  m_ended = true;
  const HRESULT hr = Close();
  std::size_t material = 0;
  for (const SeqPiece& piece : m_pieces)
    if (piece.cellId != kEndVobuCell) ++material;
  if (material && !m_vobuList.empty()) {
    // From here on m_pieces and m_vobuList are known to be non-empty, which GetSummary and
    // FindFrameVobus rely on when they take the last and first element unchecked.
    m_recorded = true;
    // A capture client that described no streams gets them from what it recorded.
    if (m_info.videoCoding == 0 && m_info.audioCount == 0) ProbeRecorded();
  }
  // A recording that failed on the way still keeps what it wrote, but its
  // error is the result.
  return hr;
}

// ---- IKdsDvdSeqTitle ----

HRESULT KdvdSequenceWriter::AddRecordedTitle(const KdvdCaptureRecord* title, std::int32_t* titleSet,
                                             std::int32_t* titleNumber) {
  if (!m_recorded) return E_ABORT;
  if (!m_titleWriter) return KDVD_E_SEQUENCE;
  return m_titleWriter->AddRecordedTitle(*this, title, titleSet, titleNumber);
}

// ---- IKdsDvdSeqResult ----

HRESULT KdvdSequenceWriter::GetSummary(SeqSummary* summary) {
  if (!m_recorded) return E_ABORT;
  if (!summary) return E_POINTER;
  *summary = SeqSummary{};
  summary->titles = m_titleWriter ? m_titleWriter->TitleCount() : 0;
  summary->one1 = summary->one2 = 1;
  summary->lastProgram = m_pieces.back().program;
  for (const SeqPiece& piece : m_pieces) summary->packs += static_cast<std::int32_t>(piece.packs);
  return S_OK;
}

HRESULT KdvdSequenceWriter::GetMediaInfo(std::int32_t, MediaInfo* info) {
  if (!m_recorded) return E_ABORT;
  if (!info) return E_POINTER;
  *info = m_info;
  return S_OK;
}

// The offset counts packs from the start of the recording, not of the disc. With pieces of 1000
// and 500 packs in program 1 and 800 in program 2, program 2 starts at 1500. A program split into
// several cells is reported at its first.
HRESULT KdvdSequenceWriter::GetProgram(std::int32_t program, SeqProgramRecord* record) {
  if (!m_recorded) return E_ABORT;
  if (!record) return E_POINTER;
  std::uint32_t offset = 0;
  for (const SeqPiece& piece : m_pieces) {
    if (piece.program == program && piece.cellId != kEndVobuCell) {
      record->sectorOffset = static_cast<std::int32_t>(offset);
      record->zero1 = 0;
      if (record->name && record->nameLength > 0) record->name[0] = 0;
      record->zero2 = 0;
      record->value = 17;
      return S_OK;
    }
    offset += piece.packs;
  }
  return E_INVALIDARG;
}

HRESULT KdvdSequenceWriter::GetVobuCount(std::int32_t* count) {
  if (!m_recorded) return E_ABORT;
  if (!count) return E_POINTER;
  *count = static_cast<std::int32_t>(m_vobuList.size());
  return S_OK;
}

HRESULT KdvdSequenceWriter::GetVobuStartFrames(std::int32_t first, std::int32_t count, std::int32_t* frames,
                                               std::int32_t* filled) {
  if (!m_recorded) return E_ABORT;
  if (!frames || !filled) return E_POINTER;
  *filled = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    // Widened to 64 bits so that first + i cannot overflow. A range running past the end is cut
    // short and still succeeds: with 10 VOBUs, first 8 and count 5 fill two entries.
    const std::int64_t v = std::int64_t{first} + i;
    if (v < 0 || v >= static_cast<std::int64_t>(m_vobuList.size())) break;
    frames[(*filled)++] = static_cast<std::int32_t>(m_vobuList[static_cast<std::size_t>(v)].startFrame);
  }
  return S_OK;
}

// One extent is enough because the pieces lie back to back from the first one. Piece sectors are
// relative to the data area, so its start is added here, as the writer thread does for its seek.
HRESULT KdvdSequenceWriter::OpenRecordedStream(KdvdTitleStreamSource** source) const {
  if (!m_sectors || m_pieces.empty()) return E_FAIL;
  std::uint32_t packs = 0;
  for (const SeqPiece& piece : m_pieces) packs += piece.packs;
  const std::vector<TitleExtent> extents = {{m_pieces.front().firstSector + m_sectors->DataAreaStart(), packs, 0, 0}};
  return KdvdTitleStreamSource::Create(m_sectors, extents, source);
}

void KdvdSequenceWriter::ProbeRecorded() {
  KdvdTitleStreamSource* source = nullptr;
  if (FAILED(OpenRecordedStream(&source))) return;
  MediaInfo probed{};
  ProbeMediaStream(source, 0, &probed);
  // The probe's reference is dropped here, whereas CreateStream passes its reference on to the
  // caller.
  source->Release();
  // Keep the client's record when the probe recognised nothing.
  if (probed.videoCoding != 0) m_info = probed;
}

HRESULT KdvdSequenceWriter::CreateStream(IUnknown** stream) {
  if (!m_recorded) return E_ABORT;
  if (!stream) return E_POINTER;
  *stream = nullptr;
  KdvdTitleStreamSource* source = nullptr;
  if (HRESULT hr = OpenRecordedStream(&source); FAILED(hr)) return hr;
  *stream = source;
  return S_OK;
}

// Finds the VOBU that contains each given frame, with its sector counted from the first VOBU.
// Negative frames and frames past the end get a default record, and the call still succeeds.
HRESULT KdvdSequenceWriter::FindFrameVobus(std::int32_t count, const std::int32_t* frames, SeqFrameVobu* out) {
  if (!m_recorded) return E_ABORT;
  if (count < 0 || (count > 0 && (!frames || !out))) return E_POINTER;
  const std::uint32_t base = m_vobuList.front().sector;
  for (std::int32_t i = 0; i < count; ++i) {
    out[i] = SeqFrameVobu{};
    if (frames[i] < 0) continue;
    const auto f = static_cast<std::uint32_t>(frames[i]);
    // Start frames never decrease, so a binary search works; it finds the first VOBU starting
    // after f, and the one before it is the candidate. With starts 0, 15 and 30, frame 20 stops at
    // 30 and yields the VOBU at 15.
    const auto it = std::upper_bound(m_vobuList.begin(), m_vobuList.end(), f,
                                     [](std::uint32_t v, const SeqVobu& u) { return v < u.startFrame; });
    if (it == m_vobuList.begin()) continue;
    const SeqVobu& u = *(it - 1);
    if (f >= u.startFrame + u.frames) continue;
    out[i] = SeqFrameVobu{static_cast<std::int32_t>(u.sector - base), static_cast<std::int32_t>(u.frames),
                          static_cast<std::int32_t>(u.startFrame), static_cast<std::int32_t>(u.packs)};
  }
  return S_OK;
}

}  // namespace kdvdrec
