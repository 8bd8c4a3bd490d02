// The authoring context: its life, the title writer's view of the titles,
// and the title update (UpdateTitles and the direct-recording pair).
#include "kdvdrec/recorder/KdvdAuthoringContext.h"

#include <cstdio>
#include <new>

#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/image/DriveFacts.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/recorder/RecorderResult.h"
#include "kdvdrec/recorder/RecorderStages.h"
#include "kdvdrec/recorder/TitleAreaSteps.h"
#include "kdvdrec/recorder/TitleBuilders.h"

namespace kdvdrec {

// The disc pointer is borrowed. The recorder owns the reader and must drop the context before it.
KdvdAuthoringContext::KdvdAuthoringContext(CDiscReader* disc)
    : m_root(CreateImageRoot(NowTime())), m_disc(disc) {}

// The title writer is reference counted and may have been handed out for direct recording, so the
// context releases its own reference instead of deleting it.
KdvdAuthoringContext::~KdvdAuthoringContext() {
  if (m_titleWriter) m_titleWriter->Release();
  // The photo VOB lives as long as the title writer.
  if (!m_photoVob.empty()) std::remove(m_photoVob.c_str());
}

HRESULT KdvdAuthoringContext::GetImageRoot(IKdvdFileFolder** folder) {
  if (folder == nullptr) return E_POINTER;
  *folder = m_root && m_root->folder ? m_root->folder.get() : nullptr;
  // A root that could not be made in the constructor shows up only here, as out of memory. On
  // success the caller gets its own reference and must release it.
  if (*folder == nullptr) return E_OUTOFMEMORY;
  (*folder)->AddRef();
  return S_OK;
}

// ------------------------------------------------------------ title writer's view

KdvdAuthTitle* KdvdAuthoringContext::MapTitle(int mapIndex) {
  // The map index is zero-based in registration order, and the entry holds zero-based places,
  // unlike the one-based numbers FindTitle takes.
  if (mapIndex < 0 || static_cast<std::size_t>(mapIndex) >= m_data.titleMap.size()) return nullptr;
  const KdvdTitleMapEntry& entry = m_data.titleMap[static_cast<std::size_t>(mapIndex)];
  return m_data.titleSets[entry.set].titles[entry.title].get();
}

// Counts map entries, so titles from AddFreeSpaceTitle, which get none, are left out.
int KdvdAuthoringContext::TitleCount() { return static_cast<int>(m_data.titleMap.size()); }

TitleAreaTitle* KdvdAuthoringContext::Title(int mapIndex) {
  KdvdAuthTitle* title = MapTitle(mapIndex);
  return title ? &title->area : nullptr;
}

// Gives -1 for both values when the index is outside the map. Either pointer may be null.
void KdvdAuthoringContext::TitlePlace(int mapIndex, int* titleSet, int* title) {
  int set = -1, index = -1;
  if (mapIndex >= 0 && static_cast<std::size_t>(mapIndex) < m_data.titleMap.size()) {
    set = m_data.titleMap[static_cast<std::size_t>(mapIndex)].set;
    index = m_data.titleMap[static_cast<std::size_t>(mapIndex)].title;
  }
  if (titleSet) *titleSet = set;
  if (title) *title = index;
}

// Puts a title in the first set without a map entry. It therefore has no map index, gets no disc
// number in CompleteDirectRecording and does not count towards kMaxTitles. Its attributes are not
// offered to the set either.
HRESULT KdvdAuthoringContext::AddFreeSpaceTitle(bool pal, int* titleSet, int* title, TitleAreaTitle** added) {
  if (m_data.titleSets.empty()) m_data.titleSets.emplace_back();
  auto created = std::unique_ptr<KdvdAuthTitle>(new (std::nothrow) KdvdAuthTitle);
  if (created == nullptr) return E_OUTOFMEMORY;
  created->kind = kTitleFreeSpace;
  // The kind is set twice because Title and the added pointer hand out only the area part.
  created->area.kind = kTitleFreeSpace;
  created->area.pal = pal;
  auto& titles = m_data.titleSets[0].titles;
  titles.push_back(std::move(created));
  if (titleSet) *titleSet = 0;
  if (title) *title = static_cast<int>(titles.size() - 1);
  // This points into the title object, not into the vector, so it stays valid when more titles are
  // added.
  if (added) *added = &titles.back()->area;
  return S_OK;
}

// Registers a recording made through the title writer as a title of its own, with one zero chapter
// command for each chapter frame. The places returned are zero-based, so set 2, number 1 from the
// registration becomes 1 and 0.
HRESULT KdvdAuthoringContext::AddRecordedTitle(const KdvdCaptureRecord* record, const MediaInfo& info,
                                               const std::vector<std::uint32_t>& chapterFrames, int* titleSet,
                                               int* title, int* mapIndex) {
  std::unique_ptr<KdvdAuthTitle> built;
  if (HRESULT hr = BuildRecordedTitle(record, info, chapterFrames, &built); FAILED(hr)) return hr;
  built->area.chapterFrames = chapterFrames;
  built->area.chapterCommands.assign(chapterFrames.size(), 0);
  DWORD set = 0, number = 0;
  // The writer has been made, so the registration's own order check does
  // not apply to recordings made through it.
  KdvdTitleWriter* writer = m_titleWriter;
  m_titleWriter = nullptr;
  // The writer logs the recording's line itself.
  const HRESULT hr = AddBuiltTitle(std::move(built), Placement::FirstThatAccepts, nullptr, &set, &number);
  // The writer goes back before the result is looked at. Otherwise a refused title would leave the
  // context without its writer, and CompleteDirectRecording would report a sequence error. The
  // limit on the number of titles still applies to recordings.
  m_titleWriter = writer;
  if (FAILED(hr)) return hr;
  if (titleSet) *titleSet = static_cast<int>(set) - 1;
  if (title) *title = static_cast<int>(number) - 1;
  if (mapIndex) *mapIndex = static_cast<int>(m_data.titleMap.size() - 1);
  return S_OK;
}

// ------------------------------------------------------------ title update

namespace {

constexpr DWORD kDriveDirect = 0x20000000;
constexpr DWORD kDriveQuickClose = 0x80000000;
constexpr DWORD kDriveOption = 0x40000000;

// Translates the caller's flags into the bits the sector buffer's Open takes. Direct recording
// with kFlagPlusRwClose gives 0x20000000 | 0x80000000 = 0xA0000000.
DWORD DriveOpenFlags(DWORD flags, bool direct) {
  DWORD mode = direct ? kDriveDirect : 0;
  if (flags & kFlagPlusRwClose) mode |= kDriveQuickClose;
  if (flags & kFlagDriveOption) mode |= kDriveOption;
  return mode;
}

// A cancel asked for through the caller's sink.
HRESULT Checkpoint(KdvdProgressLink& progress) {
  // Starts at 0, so the update is aborted only if the call sets it.
  int cancel = 0;
  progress.Progress(100, &cancel);
  return cancel ? E_ABORT : S_OK;
}

// Joins folder and name with exactly one added slash where it is lacking: "/tmp" gives
// "/tmp/~photovob.tmp". A null or empty folder gives the bare name, which is relative to the
// current directory.
std::string WorkPath(const char* folder, const char* name) {
  std::string path = folder ? folder : "";
  if (!path.empty() && path.back() != '/') path += '/';
  return path + name;
}

}  // namespace

void KdvdAuthoringContext::TakeProgress(IKdvdProgressSink* progress) { m_progress.Reset(progress); }

// Does the work shared by UpdateTitles and PrepareDiscForDirectRecording: makes the writer,
// encodes the stills into a work file, collects titles kept from the disc, opens the sectors,
// rewrites changed packs and writes the new titles. A non-null directRecording selects the direct
// mode and receives the writer. Finishing the titles is left to CompleteDirectRecording.
HRESULT KdvdAuthoringContext::UpdateTitleArea(DWORD flags, const char* workFolder, IKdvdProgressSink* progress,
                                              IUnknown** directRecording) {
  m_workFolder = workFolder;
  TakeProgress(progress);
  RecLog().PrintTimed("UpdateTitles: start");
  // The writer's existence marks the update as begun, so it can run once in a context. A failure
  // further down keeps the writer, and another attempt then needs a new context.
  if (m_titleWriter) {
    RecLog().Print("*Err: command sequence error: UpdateTitles has been called previously\n");
    return KDVD_E_SEQUENCE;
  }
  if (m_disc == nullptr) return KDVD_E_NOTOPEN;

  CDriveSectorBuffer& sectors = m_disc->SectorBuffer();
  const std::uint32_t dataStart = sectors.DataAreaStart();
  const std::uint32_t recordable = m_disc->Drive().recordable;
  // Guards the unsigned subtraction. With recordable at 0 the area is 0 instead of a huge wrapped
  // value, while 5000 recordable sectors and a start of 1000 give 4000.
  const std::uint32_t areaSectors = recordable > dataStart ? recordable - dataStart : 0;
  m_titleWriter = new (std::nothrow) KdvdTitleWriter(this, &sectors, areaSectors);
  if (m_titleWriter == nullptr) return E_OUTOFMEMORY;
  m_titleWriter->SetProgress(m_progress.Engine());

  std::uint32_t stillUnits = 0;
  int videoTitles = 0;
  std::vector<OnDiscTitleSource> onDisc;
  // One pass over the map decides which of the later stages run. The map index travels with each
  // on-disc source, tying it to its registered title.
  for (std::size_t i = 0; i < m_data.titleMap.size(); ++i) {
    const KdvdAuthTitle* title = MapTitle(static_cast<int>(i));
    if (title->kind == kTitleStill) stillUnits += title->area.units;
    if (title->kind == kTitleVideo) ++videoTitles;
    if (title->kind == kTitleOnDisc && title->object) onDisc.push_back(title->object->DiscSource(static_cast<int>(i)));
  }

  const std::string photoVob = WorkPath(workFolder, "~photovob.tmp");
  if (stillUnits > 0) {
    m_progress.Stage(kStagePhotoEncoding);
    m_titleWriter->SetProgressStage(0, static_cast<int>(stillUnits));
    // The path is noted before encoding starts, so the destructor also removes a file left half
    // written by a failure or a cancel.
    m_photoVob = photoVob;
    if (HRESULT hr = EncodeStillTitles(*this, photoVob, stillUnits, m_progress.Engine()); FAILED(hr)) return hr;
    if (HRESULT hr = Checkpoint(m_progress); FAILED(hr)) return hr;
  }
  if (m_progress.Sink() && !m_data.titleMap.empty()) m_progress.Stage(kStageWriteTitles);
  m_titleWriter->SetProgressStage(0, 0);

  // Titles kept from the disc: their material stays where it is, the cells
  // they now form are entered and the free space around them taken.
  int rewriteSpan = 0;
  if (!onDisc.empty()) {
    if (HRESULT hr = m_titleWriter->CollectOnDiscTitles(*m_disc, onDisc, &rewriteSpan); FAILED(hr)) return hr;
  }

  if (HRESULT hr = sectors.Open(dataStart, DriveOpenFlags(flags, directRecording != nullptr)); FAILED(hr)) return hr;
  // Every changed NAV pack is rewritten, even when its share of the progress
  // rounds to nothing: a pack left with its old cell would not play.
  if (m_titleWriter->RewriteCount() > 0) {
    m_titleWriter->SetProgressStage(0, rewriteSpan);
    if (HRESULT hr = m_titleWriter->UpdateOnDiscVobus(); FAILED(hr)) return hr;
  }
  if (videoTitles > 0 || stillUnits > 0) {
    // New titles take the share of the progress that the rewriting left. A rewrite span of 30
    // makes them start at 30 and cover 70.
    m_titleWriter->SetProgressStage(rewriteSpan, 100 - rewriteSpan);
    if (HRESULT hr = WriteNewTitles(*m_titleWriter, *this, photoVob, m_progress.Engine()); FAILED(hr)) {
      return hr;
    }
  }
  RecLog().PrintTimed("UpdateTitles: completed successfully");
  // QueryInterface gives the caller a reference of its own, beside the one the context keeps.
  if (directRecording) return m_titleWriter->QueryInterface(IID_IKdvdDirectRecording, reinterpret_cast<void**>(directRecording));
  return S_OK;
}

// Runs both halves in one call. The null argument keeps the drive out of direct mode, and the
// titles are completed only if the update succeeded.
HRESULT KdvdAuthoringContext::UpdateTitles(DWORD flags, const char* workFolder, DWORD* titleNumbers,
                                           IKdvdProgressSink* progress) {
  if (HRESULT hr = UpdateTitleArea(flags, workFolder, progress, nullptr); FAILED(hr)) return hr;
  return CompleteDirectRecording(titleNumbers);
}

// The result is cleared first, so it is null after a failure in the update.
HRESULT KdvdAuthoringContext::PrepareDiscForDirectRecording(DWORD flags, const char* workFolder,
                                                            IKdvdProgressSink* progress, IUnknown** directRecording) {
  if (directRecording == nullptr) return E_POINTER;
  *directRecording = nullptr;
  return UpdateTitleArea(flags, workFolder, progress, directRecording);
}

// Completes the writer and then turns the order of its records into disc numbers. Records with map
// indexes 1, -1, 0 give the second title number 1 and the first title number 3: the middle record
// belongs to no mapped title but still takes up a position.
HRESULT KdvdAuthoringContext::CompleteDirectRecording(DWORD* titleNumbers) {
  if (m_titleWriter == nullptr) {
    RecLog().Print("*Err: Need to call PrepareDiscForDirectRecording before calling CompleteDirectRecording\n");
    return KDVD_E_SEQUENCE;
  }
  if (HRESULT hr = m_titleWriter->Complete(); FAILED(hr)) return hr;
  const auto& records = m_titleWriter->Records();
  for (std::size_t position = 0; position < records.size(); ++position) {
    const int mapIndex = records[position].mapIndex;
    if (mapIndex >= 0 && static_cast<std::size_t>(mapIndex) < m_data.titleMap.size()) {
      m_data.titleMap[static_cast<std::size_t>(mapIndex)].discNumber = static_cast<std::int32_t>(position);
    }
  }
  // The caller's array needs room for every map entry, including titles added by recording since
  // the update began. Numbers are one-based here and zero-based in the map.
  if (titleNumbers) {
    for (std::size_t i = 0; i < m_data.titleMap.size(); ++i) {
      titleNumbers[i] = static_cast<DWORD>(m_data.titleMap[i].discNumber + 1);
    }
  }
  return S_OK;
}

}  // namespace kdvdrec
