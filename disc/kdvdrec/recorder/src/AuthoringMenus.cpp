// The last heavy step of an authoring run: menus, the navigation files of
// every title set and of the disc, the manager file, the file systems
// around the title area, and closing the disc.
#include <algorithm>
#include <cstring>

#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/image/KudfFileSystem.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/mux/MenuBinder.h"
#include "kdvdrec/nav/ManagerFile.h"
#include "kdvdrec/nav/NavFiles.h"
#include "kdvdrec/recorder/KdvdAuthoringContext.h"
#include "kdvdrec/recorder/ProgressTicker.h"
#include "kdvdrec/recorder/RecorderResult.h"
#include "kdvdrec/recorder/RecorderStages.h"

namespace kdvdrec {
namespace {

// Copies count commands from first on, but stops at the end of the table, so counts larger than
// the table give a shorter list instead of a read past the end.
std::vector<NavCommand> Commands(const KdvdCommandTable& table, std::uint32_t first, std::uint32_t count) {
  std::vector<NavCommand> out;
  for (std::uint32_t i = first; i < first + count && i < table.commands.size(); ++i) {
    NavCommand command{};
    std::memcpy(command.data(), table.commands[i].bytes, 8);
    out.push_back(command);
  }
  return out;
}

// JumpTT to the lowest disc title number of the recorded titles, or Exit.
KdvdCommand FreeSpaceDefaultCommand(const std::vector<KdvdTitleMapEntry>& titles) {
  // Starts as Exit, which an empty title map returns unchanged; the second byte below turns it
  // into JumpTT.
  KdvdCommand command{{0x30, 0x01, 0, 0, 0, 0, 0, 0}};
  if (titles.empty()) return command;
  std::int32_t first = titles.front().discNumber;
  for (const KdvdTitleMapEntry& t : titles) first = std::min(first, t.discNumber);
  command.bytes[1] = 0x02;
  // discNumber counts from 0 and JumpTT from 1, within the 99 titles a DVD-Video disc can have.
  // Disc numbers 4, 2 and 7 give 2 as the lowest and title 3 as the target.
  command.bytes[5] = static_cast<std::uint8_t>(std::clamp(first + 1, 1, 99));
  return command;
}

// Splits the packed table by its counts. With pre 2, post 1 and cell 3, the lists start at entries
// 0, 2 and 3.
NavCommands NavCommandsOf(const KdvdCommandTable& table) {
  NavCommands out;
  out.pre = Commands(table, 0, table.pre);
  out.post = Commands(table, table.pre, table.post);
  out.cell = Commands(table, table.pre + table.post, table.cell);
  return out;
}

// Lays the slot out as the eight attribute bytes of the navigation file. The language goes high
// byte first whatever the machine's byte order: 0x656E becomes 0x65, 0x6E.
std::array<std::uint8_t, 8> AudioBytes(const AttrAudioSlot& slot) {
  return {slot.attr0, slot.attr1, static_cast<std::uint8_t>(slot.language >> 8),
          static_cast<std::uint8_t>(slot.language), 0, slot.codeExtension, 0, slot.application};
}

std::array<std::uint8_t, 6> SubpictureBytes(const AttrSubpictureSlot& slot) {
  return {slot.attr0, 0, static_cast<std::uint8_t>(slot.language >> 8), static_cast<std::uint8_t>(slot.language), 0,
          slot.codeExtension};
}

// The slot index is the set's stream number, so used slots keep their place and unused ones stay
// at their defaults. Menus have room for one audio and one subpicture stream, taken from slot 0.
NavAttributes Attributes(const KdvdTitleSetData& set) {
  NavAttributes out;
  out.titleVideo = {set.titleAttrs.video0, set.titleAttrs.video1};
  out.audioCount = static_cast<std::uint16_t>(set.titleAttrs.audioCount);
  for (int i = 0; i < kAudioSlots; ++i) {
    if (set.titleAttrs.audio[i].used) out.audio[i] = AudioBytes(set.titleAttrs.audio[i]);
  }
  out.subpictureCount = static_cast<std::uint16_t>(set.titleAttrs.subpictureCount);
  for (int i = 0; i < kSubpictureSlots; ++i) {
    if (set.titleAttrs.subpicture[i].used) out.subpicture[i] = SubpictureBytes(set.titleAttrs.subpicture[i]);
  }
  out.menuVideo = {set.menuAttrs.video0, set.menuAttrs.video1};
  out.menuHasAudio = set.menuAttrs.audioCount > 0;
  if (out.menuHasAudio) out.menuAudio = AudioBytes(set.menuAttrs.audio[0]);
  out.menuHasSubpicture = set.menuAttrs.subpictureCount > 0;
  if (out.menuHasSubpicture) out.menuSubpicture = SubpictureBytes(set.menuAttrs.subpicture[0]);
  return out;
}

}  // namespace

// Works from the inside out: menu pictures first, then the navigation data in memory, then the
// file systems that hold it, and the closing of the disc last. A failure in any step before the
// closing returns at once and leaves the disc open.
HRESULT KdvdAuthoringContext::UpdateMenus(DWORD flags, const char* volumeLabel, IKdvdProgressSink* progress) {
  TakeProgress(progress);
  m_label = volumeLabel ? volumeLabel : "";
  // Widens each byte to one character without a code page conversion.
  m_wideLabel.assign(m_label.begin(), m_label.end());
  RecLog().PrintTimed("UpdateMenus: start");
  if (m_titleWriter == nullptr) {
    RecLog().Print("*Err: Need to call UpdateTitles or CompleteDirectRecording before calling UpdateMenus\n");
    return KDVD_E_SEQUENCE;
  }

  // VMG menus with pictures are bound into the menu VOB.
  std::uint32_t menuUnits = 0;
  for (const auto& menu : m_data.vmgMenus) menuUnits += menu->bind.kind != 0 ? static_cast<std::uint32_t>(menu->bind.units) : 0;
  // Cleared first, so a run without menu pictures does not carry over the size of an earlier menu
  // VOB.
  m_data.vmgMenuVobSectors = 0;
  NavManager manager;
  std::string menuVob;
  if (menuUnits > 0) {
    m_progress.Stage(kStageBuildMenus);
    menuVob = std::string(m_workFolder ? m_workFolder : "") + "/~menuvob.tmp";
    std::vector<BindMenu> bind;
    // Remembers which menu each bind entry came from. If the second of three menus has no picture,
    // bound is {0, 2} and bind[1] belongs to menu 2.
    std::vector<std::size_t> bound;
    for (std::size_t i = 0; i < m_data.vmgMenus.size(); ++i) {
      if (m_data.vmgMenus[i]->bind.kind == 0) continue;
      bind.push_back(m_data.vmgMenus[i]->bind);
      bound.push_back(i);
    }
    BindMenuResult result;
    if (HRESULT hr = BindMenus(bind, static_cast<int>(m_bindOption), menuVob, m_progress.Engine(), &result); FAILED(hr)) {
      return hr;
    }
    // bind holds copies, so the finished pages must go back to the menus, where the manager's menu
    // list picks them up below.
    for (std::size_t j = 0; j < bound.size(); ++j) m_data.vmgMenus[bound[j]]->bind.page = bind[j].page;
    m_data.vmgMenuVobSectors = result.sectors;
    manager.menuVobus = result.vobus;
    // The caller can cancel here, before the navigation files are built; the later 100 percent
    // reports pass null and cannot be cancelled.
    int cancel = 0;
    m_progress.Progress(100, &cancel);
    if (cancel) return E_ABORT;
  }

  // Titles that stand for free space run the free-area commands. Their one
  // cell holds nothing to play, so without commands of the client's they
  // jump to the disc's first recorded title, or stop when there is none.
  std::vector<KdvdCommand> freeArea = m_freeAreaCommands;
  // The default goes into the local copy only, so a later run works it out again from its own
  // title map.
  if (freeArea.empty()) freeArea.push_back(FreeSpaceDefaultCommand(m_data.titleMap));
  for (auto& set : m_data.titleSets) {
    for (auto& title : set.titles) {
      if (title->kind == kTitleFreeSpace) {
        title->commands.Assign(static_cast<std::uint32_t>(freeArea.size()), 0, 0, freeArea.data());
      }
    }
  }
  // Has to come before the cell list and title commands are copied below, so that what it sets
  // reaches the navigation files.
  m_titleWriter->SetChapterCellCommands();
  m_data.titleAreaSectors = m_titleWriter->GetTitleAreaEnd();

  NavTitleArea area;
  area.sectors = m_data.titleAreaSectors;
  for (const TitleCell& cell : m_titleWriter->Cells()) {
    // Cells are stored under their id, so id 0 and ids above kNavMaxCells are left out to keep the
    // index in range.
    if (cell.used && cell.id != 0 && cell.id <= kNavMaxCells) {
      area.cells[cell.id] = NavCell{cell.first, cell.lastVobu, cell.last, cell.frames};
    }
  }
  for (const VobuRecord& vobu : m_titleWriter->Vobus().Records()) area.vobus.push_back(vobu.first);

  const auto& cellList = m_titleWriter->CellList();
  for (std::size_t s = 0; s < m_data.titleSets.size(); ++s) {
    const KdvdTitleSetData& set = m_data.titleSets[s];
    NavTitleSet nav;
    nav.attributes = Attributes(set);
    for (const auto& title : set.titles) {
      NavTitle t;
      t.kind = static_cast<int>(title->kind);
      t.pal = title->area.pal;
      for (std::uint32_t c = 0; c < title->area.cellCount; ++c) {
        // A title's cells lie together in the shared list: firstCellEntry 5 with cellCount 3 takes
        // entries 5, 6 and 7.
        const std::size_t at = title->area.firstCellEntry + c;
        if (at >= cellList.size()) break;
        t.cells.push_back(NavCellRef{cellList[at].cellId, cellList[at].program, cellList[at].stillTime,
                                     cellList[at].command});
      }
      t.commands = NavCommandsOf(title->commands);
      for (int a = 0; a < kAudioSlots; ++a) {
        const AttrAudioSlot& slot = title->attrs.audio[a];
        // Turns the mapping round: the navigation data asks by set stream number which stream of
        // the title plays. If the title's stream 0 was assigned number 2, audioStream[2] becomes
        // 0.
        if (slot.used && slot.assigned >= 0 && slot.assigned < kAudioSlots) t.audioStream[slot.assigned] = a;
      }
      for (int p = 0; p < kSubpictureSlots; ++p) {
        const AttrSubpictureSlot& slot = title->attrs.subpicture[p];
        if (slot.used && slot.assigned >= 0 && slot.assigned < kSubpictureSlots) {
          t.subpicture[slot.assigned].used = true;
          t.subpicture[slot.assigned].stream = {p, -1, -1, -1};
        }
      }
      t.palette = title->palette;
      // A title without chapter frames still counts as one chapter.
      t.chapterEntries = std::max<int>(1, static_cast<int>(title->area.chapterFrames.size()));
      nav.titles.push_back(std::move(t));
    }
    for (const auto& menu : set.menus) {
      NavMenu m;
      m.kind = kMenuCommandsOnly;
      m.commands = NavCommandsOf(menu->commands);
      nav.menus.push_back(std::move(m));
    }
    manager.sets.push_back(std::move(nav));
  }
  for (const TitleAreaRecord& record : m_titleWriter->Records()) {
    NavRecord r;
    // Records count title sets and titles from 0, the navigation files from 1.
    r.titleSet = record.titleSet + 1;
    r.vtsTitle = record.title + 1;
    const KdvdAuthTitle* title = m_data.titleSets[record.titleSet].titles[record.title].get();
    r.freeSpace = title->kind == kTitleFreeSpace;
    r.chapters = std::max<int>(1, static_cast<int>(title->area.chapterFrames.size()));
    manager.records.push_back(r);
  }
  for (const auto& menu : m_data.vmgMenus) {
    // A menu with a picture starts from its bound page, any other from an empty one; kind and
    // commands are then set for both.
    NavMenu m = menu->bind.kind != 0 ? menu->bind.page : NavMenu{};
    m.kind = static_cast<int>(menu->kind);
    m.commands = NavCommandsOf(menu->commands);
    manager.menus.push_back(std::move(m));
  }
  manager.menuAttributes.menuVideo = {m_data.vmgMenuAttrs.video0, m_data.vmgMenuAttrs.video1};
  // Passes on 1 and -1 (unknown) as they are and turns any other value into 0.
  manager.menuStandard = m_data.vmgStandard == 1 ? 1 : (m_data.vmgStandard == -1 ? -1 : 0);
  manager.firstPlay = Commands(m_data.firstPlay.commands, 0, m_data.firstPlay.commands.pre);
  manager.menuVobSectors = m_data.vmgMenuVobSectors;

  // Navigation files: every title set, then the disc's.
  std::vector<CChunkStream> vtsi(manager.sets.size());
  // Kept in title set order, because BuildVmgi gets these images beside manager.sets. That is why
  // every title set file is built before the disc's own.
  std::vector<std::vector<std::uint8_t>> images;
  for (std::size_t s = 0; s < manager.sets.size(); ++s) {
    if (HRESULT hr = BuildVtsi(vtsi[s], manager.sets[s], area); FAILED(hr)) return hr;
    images.push_back(vtsi[s].Bytes());
  }
  CChunkStream vmgi;
  if (HRESULT hr = BuildVmgi(vmgi, manager, images); FAILED(hr)) return hr;

  RmManagerInfo info;
  // Read once, so the manager file and all its recordings carry the same date.
  info.date = RmDateNow();
  info.textCode1 = m_data.manager.code1;
  info.textCode2 = m_data.manager.code2;
  if (m_data.manager.text1) info.text1 = m_data.manager.text1;
  if (m_data.manager.text2) info.text2 = m_data.manager.text2;
  std::copy(m_data.manager.block1.begin(), m_data.manager.block1.end(), info.block1.begin());
  std::copy(m_data.manager.block2.begin(), m_data.manager.block2.end(), info.block2.begin());
  info.titleList = m_data.manager.titleList;
  info.repVobuStart = m_data.manager.representativeVobu;
  info.repFrameOffset = static_cast<std::uint8_t>(m_data.manager.representativeOffset);
  for (const TitleAreaRecord& record : m_titleWriter->Records()) {
    const KdvdAuthTitle* title = m_data.titleSets[record.titleSet].titles[record.title].get();
    RmRecording r;
    r.freeSpace = title->kind == kTitleFreeSpace;
    r.lastSector = title->area.lastSector;
    r.pal = title->area.pal;
    r.frames = title->area.frames;
    r.date = info.date;
    r.repVobuStart = title->area.representative.sector;
    r.repFrameOffset = static_cast<std::uint8_t>(title->area.representative.offset);
    info.records.push_back(std::move(r));
  }
  // Without recordings the default stays, as there is no first title to ask.
  if (!info.records.empty()) info.firstTitlePal = info.records.front().pal;
  CChunkStream rmIfo;
  if (HRESULT hr = BuildManagerFile(rmIfo, info); FAILED(hr)) return hr;
  m_progress.Progress(100, nullptr);

  // The input only borrows the streams by pointer. vmgi, rmIfo and vtsi must live until Build
  // returns, and vtsi must not grow once its elements' addresses are taken.
  KudfBuildInput input;
  input.root = m_root.get();
  input.label = m_label;
  input.wideLabel = m_wideLabel;
  input.flags = flags;
  input.vmgIfo = &vmgi;
  input.vmgIfoSize = vmgi.Size();
  input.menuVobSectors = m_data.vmgMenuVobSectors;
  input.menuVobPath = menuVob;
  input.rmIfo = &rmIfo;
  for (auto& stream : vtsi) {
    KudfTitleSet set;
    set.ifo = &stream;
    set.ifoSize = stream.Size();
    input.titleSets.push_back(set);
  }
  input.titleSectors = m_data.titleAreaSectors;
  input.progress = m_progress.Engine();
  CDriveSectorBuffer& sectors = m_disc->SectorBuffer();
  CKudfFileSystem builder;
  if (HRESULT hr = builder.Build(input, sectors); FAILED(hr)) return hr;
  // Build has filled in where each title set's files lie; the positions go back by index, as both
  // lists have the same order.
  for (std::size_t s = 0; s < input.titleSets.size() && s < m_data.titleSets.size(); ++s) {
    m_data.titleSets[s].ifoStart = input.titleSets[s].ifoStart;
    m_data.titleSets[s].bupLastSector = input.titleSets[s].bupLastSector;
  }

  // Closing reports nothing by itself: the ticker shows the time passing.
  m_progress.Stage(kStageCloseDisc);
  ProgressTicker ticker;
  // Gets the caller's own COM sink, not the engine's link; without a sink no thread starts.
  ticker.Start(m_progress.Sink(), ProgressTicker::ExpectedCloseSeconds(m_disc->Status(), flags));
  const HRESULT closed = sectors.Close((flags & kFlagPlusRwClose) ? 2 : 1);
  // Stops before the result is checked, so the thread has ended on failure too and no late tick of
  // 99 or less can follow the final 100.
  ticker.Stop();
  if (FAILED(closed)) return closed;
  m_progress.Progress(100, nullptr);
  RecLog().PrintTimed("UpdateMenu: completed successfully");
  return S_OK;
}

}  // namespace kdvdrec
