/*
 * Lays out a DVD image in memory and then writes it around a title area that this code places but
 * does not write. Build gives DVD files provisional starts, sizes the ISO and Joliet tables,
 * allocates the UDF entries and shifts the provisional starts by the data start that results. It
 * then writes two runs, the tail behind the title data and the head from sector 0. The write pass
 * repeats the planned order and padding, so a change in one must be mirrored in the other; the
 * sector count checked at the end catches a difference in size.
 */
#include "kdvdrec/image/KudfFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "kdvdrec/image/IsoBridge.h"
#include "kdvdrec/image/KudfDriveWriter.h"
#include "kdvdrec/image/RecLog.h"
#include "kdvdrec/image/UdfDescriptors.h"
#include "platform/TextCodec.h"

namespace kdvdrec {

namespace {

constexpr std::uint32_t kAnchorSector = 256;
constexpr std::uint32_t kPathTableSector = 257;

// Rounds up to a multiple of 16 sectors, the size of a DVD error correction block: 17 becomes 32,
// while 16 and 0 stay.
std::uint32_t Round16(std::uint64_t n) { return static_cast<std::uint32_t>((n + 15) / 16 * 16); }
std::uint32_t SectorsOf(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + kSectorBytes - 1) / kSectorBytes); }

CImageEntry* AddDvdFile(CImageFolder& folder, const std::string& name, std::uint64_t size, std::uint32_t start,
                        bool relative, const KFileTime& time) {
  auto entry = std::make_unique<CImageEntry>();
  entry->size = size;
  entry->dataStart = start;
  entry->placedRelative = relative;
  entry->fixed = true;
  entry->time = time;
  CImageEntry* added = nullptr;
  folder.AddEntry(std::move(entry), name, platform::Utf8ToUtf16(name), &added);
  return added;
}

std::vector<CImageEntry*> EntriesBreadthFirst(CImageEntry& root) {
  std::vector<CImageEntry*> order{&root};
  // The list grows while it is walked, so it is indexed; iterators would not survive the
  // push_back. Allocation and writing both use this order, which follows the current sort of the
  // tree.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (!order[i]->folder) continue;
    for (auto& e : order[i]->folder->Entries()) order.push_back(e.get());
  }
  return order;
}

// The files the general allocation places: those of folders that are not
// fixed, and a caller's own files in VIDEO_TS, which the DVD placement does
// not place (they would otherwise point at sector 0).
std::vector<CImageEntry*> ExtraFiles(CImageFolder& root, const CImageFolder* ts) {
  std::vector<CImageEntry*> files;
  for (CImageFolder* f : FoldersBreadthFirst(root)) {
    if (f->fixed && f != ts) continue;
    for (auto& e : f->Entries()) {
      if (!e->IsFolder() && !(f->fixed && e->fixed)) files.push_back(e.get());
    }
  }
  return files;
}

// Chains the write steps: after a failure the later calls do nothing, so Build can list the whole
// image and check once at the end.
class Writing {
public:
  explicit Writing(CKudfDriveWriter& w) : m_w(w) {}
  HRESULT hr = S_OK;

  void Zeros(std::uint32_t n) {
    if (SUCCEEDED(hr) && n) hr = m_w.WriteZeros(n);
  }
  void Blocks(const std::vector<std::uint8_t>& data) {
    if (SUCCEEDED(hr) && !data.empty()) hr = m_w.WriteBlocks(data.data(), static_cast<std::uint32_t>(data.size() / kSectorBytes));
  }
  void Sector(const std::uint8_t* s) {
    if (SUCCEEDED(hr)) hr = m_w.WriteBlocks(s, 1);
  }
  // A stream padded with zero sectors to a multiple of 16 (at least `padTo` sectors).
  void Stream(CChunkStream* stream, std::uint32_t padTo = 0) {
    if (FAILED(hr)) return;
    std::uint32_t written = 0;
    if (stream) hr = m_w.WriteStream(*stream, &written);
    // The larger of the real and the expected count is rounded, so a missing stream still takes
    // its planned room: `padTo` 5 gives 16 zero sectors, and a stream of 5 gets 11.
    Zeros(Round16(std::max(written, padTo)) - written);
  }
  // A source file; a count that differs from its size is logged and the
  // build goes on counting the sectors expected, so the final check fails.
  std::uint32_t File(const CImageEntry& e) {
    if (FAILED(hr)) return 0;
    std::uint32_t written = 0;
    if (e.size > 0) hr = m_w.WriteFileA(e.FullSourcePath(), &written);
    if (SUCCEEDED(hr) && written != e.Sectors()) {
      RecLog().Print("*Err in CKudfFileSystem: file size(%d) does not match real blocks(%d) for %s",
                     static_cast<int>(e.size), static_cast<int>(written), e.isoName.c_str());
    }
    return written;
  }

private:
  CKudfDriveWriter& m_w;
};

}  // namespace

// Needs a root entry with a folder and, for video, VIDEO_RM and VIDEO_TS folders in it; a data
// disc must come without title sets or title sectors. It changes the tree and the title sets it is
// given: files are added, starts filled in, entries re-sorted.
HRESULT CKudfFileSystem::Build(KudfBuildInput& in, CDriveSectorBuffer& buffer) {
  if (!in.root || !in.root->folder) return KDVD_E_NOTOPEN;
  CImageFolder& root = *in.root->folder;
  const bool video = !in.dataOnly;
  CImageFolder* rmFolder = nullptr;
  CImageFolder* tsFolder = nullptr;
  if (video) {
    CImageEntry* rmEntry = root.FindByIsoName("VIDEO_RM");
    CImageEntry* tsEntry = root.FindByIsoName("VIDEO_TS");
    if (!rmEntry || !tsEntry || !rmEntry->folder || !tsEntry->folder) return KDVD_E_NOTOPEN;
    rmFolder = rmEntry->folder.get();
    tsFolder = tsEntry->folder.get();
  } else if (!in.titleSets.empty() || in.titleSectors > 0) {
    return E_INVALIDARG;
  }
  const bool joliet = (in.flags & kBuildJoliet) != 0;
  const KFileTime& time = in.root->time;
  const std::uint32_t first = buffer.DataAreaStart();
  m_layout = KudfLayout{};

  try {
    // 1. DVD files: relative starts count from the data start, known after the UDF allocation.
    std::vector<CImageEntry*> relative;
    std::vector<CImageEntry*> rmOthers;
    std::uint32_t vmgSectors = 0;
    std::uint32_t tailStart = 0;
    std::uint32_t at = 0;
    if (video) {
      CImageFolder& rm = *rmFolder;
      CImageFolder& ts = *tsFolder;
      // The DVD files of an earlier build are placed afresh.
      for (CImageFolder* f : {&rm, &ts}) {
        auto& list = f->Entries();
        list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e->fixed && !e->IsFolder(); }),
                   list.end());
      }

      std::vector<CImageEntry*> relativeTs;
      relative.push_back(AddDvdFile(rm, "VIDEO_RM.DAT", kRmDataBytes, 0, true, time));
      relative.push_back(AddDvdFile(rm, "VIDEO_RM.IFO", kRmIfoBytes, 512, true, time));
      // These files are placed by constants: the DAT at 0, the IFO at 512 and the next file at
      // 528. The write pass arrives at the same places if kRmDataBytes fills 512 sectors and the
      // IFO rounds to 16.
      std::uint32_t cursor = 528;
      for (auto& e : rm.Entries()) {
        if (e->IsFolder() || e->fixed) continue;
        e->placedRelative = true;
        e->dataStart = cursor;
        cursor += SectorsOf(e->size);
        rmOthers.push_back(e.get());
        relative.push_back(e.get());
      }
      cursor = Round16(cursor);
      vmgSectors = SectorsOf(in.vmgIfoSize);
      relativeTs.push_back(AddDvdFile(ts, "VIDEO_TS.IFO", in.vmgIfoSize, cursor, true, time));
      // The files of VIDEO_TS start on multiples of 16. From 528, an IFO of 20 sectors puts the
      // menu VOB at 560, and 100 menu sectors put the BUP at 672.
      cursor += Round16(vmgSectors);
      if (in.menuVobSectors > 0) {
        relativeTs.push_back(AddDvdFile(ts, "VIDEO_TS.VOB", std::uint64_t{in.menuVobSectors} * kSectorBytes, cursor, true, time));
        cursor += Round16(in.menuVobSectors);
      }
      relativeTs.push_back(AddDvdFile(ts, "VIDEO_TS.BUP", in.vmgIfoSize, cursor, true, time));
      if (!in.titleSets.empty()) {
        cursor += Round16(vmgSectors);
        for (std::size_t n = 0; n < in.titleSets.size(); ++n) {
          KudfTitleSet& set = in.titleSets[n];
          char name[16];
          std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", static_cast<int>(n + 1));
          relativeTs.push_back(AddDvdFile(ts, name, set.ifoSize, cursor, true, time));
          set.ifoRelativeStart = cursor;
          cursor += Round16(SectorsOf(set.ifoSize));
        }
      }
      relative.insert(relative.end(), relativeTs.begin(), relativeTs.end());

      // Title VOB parts: every title set lists the same sectors.
      struct Part {
        std::uint32_t start, sectors;
      };
      std::vector<Part> parts;
      at = first;
      for (std::uint32_t left = in.titleSectors; left > 0;) {
        // Splits the titles into files of at most kVobPartSectors. The starts are absolute, since
        // the title area begins at a known sector, so these entries stay out of `relative`.
        const std::uint32_t part = std::min(left, kVobPartSectors);
        parts.push_back({at, part});
        at += Round16(part);
        left -= part;
      }
      for (std::size_t n = 0; n < in.titleSets.size(); ++n) {
        for (std::size_t k = 0; k < parts.size(); ++k) {
          char name[16];
          std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", static_cast<int>(n + 1), static_cast<int>(k + 1));
          AddDvdFile(ts, name, std::uint64_t{parts[k].sectors} * kSectorBytes, parts[k].start, false, time);
        }
      }
      tailStart = at;
      for (std::size_t n = 0; n < in.titleSets.size(); ++n) {
        KudfTitleSet& set = in.titleSets[n];
        char name[16];
        std::snprintf(name, sizeof name, "VTS_%02d_0.BUP", static_cast<int>(n + 1));
        AddDvdFile(ts, name, set.ifoSize, at, false, time);
        const std::uint32_t sectors = SectorsOf(set.ifoSize);
        // The last sector the set occupies, absolute for now: a 20-sector BUP at 5008 ends at 5027
        // and the next one starts at 5040.
        set.bupLastSector = at + (sectors ? sectors - 1 : 0);
        at += Round16(sectors);
      }
      AddDvdFile(rm, "VIDEO_RM.BUP", kRmIfoBytes, at, false, time);
      at += SectorsOf(kRmIfoBytes);
    }

    // 2. ISO and Joliet path tables and directories.
    SortByIsoName(root);
    const std::uint32_t isoPathBytes = PathTableBytes(root, NameSide::Iso);
    const std::uint32_t isoPathSectors = SectorsOf(isoPathBytes);
    // Path tables come in pairs, little-endian and big-endian. If each takes one sector, the ISO
    // pair is at 257 and 258, the Joliet pair at 259 and 260, and directories start at 261.
    std::uint32_t next = kPathTableSector + 2 * isoPathSectors;
    std::uint32_t jolietPathBytes = 0;
    std::uint32_t jolietPathSectors = 0;
    const std::vector<CImageFolder*> isoFolders = FoldersBreadthFirst(root);
    for (CImageFolder* f : isoFolders) {
      f->isoExtent = {0, DirectoryExtentBytes(*f, NameSide::Iso)};
    }
    SortByWideName(root);
    if (joliet) {
      jolietPathBytes = PathTableBytes(root, NameSide::Joliet);
      jolietPathSectors = SectorsOf(jolietPathBytes);
      next += 2 * jolietPathSectors;
    }
    SortByIsoName(root);
    for (CImageFolder* f : FoldersBreadthFirst(root)) {
      f->isoExtent.start = next;
      next += f->isoExtent.size / kSectorBytes;
    }
    // Needed without Joliet too: the UDF entries below are allocated in wide-name order, and the
    // write pass restores that order before it writes them.
    SortByWideName(root);
    if (joliet) {
      for (CImageFolder* f : FoldersBreadthFirst(root)) {
        f->jolietExtent = {next, DirectoryExtentBytes(*f, NameSide::Joliet)};
        next += f->jolietExtent.size / kSectorBytes;
      }
    }

    // 3. UDF: file set descriptor and its terminator, then File Entries with the FIDs of folders.
    const std::uint32_t partitionStart = next;
    std::uint32_t block = partitionStart + 2;
    const std::vector<CImageEntry*> order = EntriesBreadthFirst(*in.root);
    UdfVolumeCounts counts;
    std::uint64_t uniqueId = 16;
    for (CImageEntry* e : order) {
      e->fileEntryBlock = block++;
      // The root has unique id 0 and the others count from 16, as UDF reserves the values below.
      e->uniqueId = e == in.root ? 0 : uniqueId++;
      if (e->folder) {
        e->folder->fidSize = UdfFidBytes(*e->folder);
        e->folder->fidBlock = block;
        block += SectorsOf(e->folder->fidSize);
        // One link from the parent plus one from each subfolder's reference back: two subfolders
        // give 3.
        e->linkCount = static_cast<std::uint16_t>(
            1 + std::count_if(e->folder->Entries().begin(), e->folder->Entries().end(),
                              [](const auto& c) { return c->IsFolder(); }));
        ++counts.directories;
      } else {
        e->linkCount = 1;
        ++counts.files;
      }
    }
    counts.nextUniqueId = uniqueId;
    const std::uint32_t dataStart = Round16(block);
    for (CImageEntry* e : relative) e->dataStart += dataStart;
    for (KudfTitleSet& set : in.titleSets) set.ifoStart = set.ifoRelativeStart + dataStart;
    // A data disc has no title area: its files follow the UDF entries.
    if (!video) tailStart = at = dataStart;

    // 4. The navigation area must end before the title data.
    std::uint32_t headEnd = dataStart;
    for (CImageEntry* e : relative) headEnd = std::max(headEnd, e->dataStart + Round16(e->Sectors()));
    // Checked before anything is written; ending exactly at the title start is allowed.
    if (video && headEnd > first) return KDVD_E_NAVTOOLARGE;

    // 5. Extra files after the tail of the title sets.
    const std::vector<CImageEntry*> extras = ExtraFiles(root, tsFolder);
    for (CImageEntry* e : extras) {
      e->dataStart = at;
      at += static_cast<std::uint32_t>(e->Sectors());
    }
    counts.partitionLength = at - partitionStart;
    // Gives the next multiple of 16 above `at`, even when `at` is one already, so a sector is left
    // for the closing anchor: 5000 gives 5008, and 5008 gives 5024.
    const std::uint32_t volumeEnd = at + 16 - at % 16;
    m_layout = {partitionStart, dataStart, headEnd, tailStart, volumeEnd, isoPathSectors, jolietPathSectors};

    // 6. Writing: the tail run from T, then the head run from 0.
    CKudfDriveWriter writer(in.progress, buffer, headEnd + (volumeEnd - tailStart));
    Writing w(writer);
    const UdfContext context{in.root, partitionStart, &in.wideLabel};
    std::vector<std::uint8_t> sector(kSectorBytes);

    w.hr = writer.Seek(tailStart);
    for (KudfTitleSet& set : in.titleSets) {
      if (set.ifo) {
        // Both values are sector offsets from the start of the IFO. They must be set before the
        // first write, since the same stream serves as the BUP here and as the IFO in the head
        // run.
        set.ifo->PatchU32(12, set.bupLastSector - set.ifoStart);
        set.ifo->PatchU32(0xC4, first - set.ifoStart);
      }
      w.Stream(set.ifo, SectorsOf(set.ifoSize));
    }
    if (video) w.Stream(in.rmIfo, SectorsOf(kRmIfoBytes));
    for (CImageEntry* e : extras) w.File(*e);
    // The padding counts from where the files should have ended: a source
    // that changed size since it was added leaves the count wrong, and the
    // final check fails the build.
    const std::uint32_t tailAt = extras.empty() ? tailStart + writer.BlocksWritten()
                                                : extras.back()->dataStart + static_cast<std::uint32_t>(extras.back()->Sectors());
    // Leaves the last sector free: with files ending at 5000 and a volume end of 5008, 7 zero
    // sectors are written and the anchor lands on 5007.
    if (SUCCEEDED(w.hr) && tailAt + 1 <= volumeEnd) w.Zeros(volumeEnd - 1 - tailAt);
    UdfAnchor(sector.data(), volumeEnd - 1);
    w.Sector(sector.data());

    if (SUCCEEDED(w.hr)) w.hr = writer.Seek(0);
    w.Zeros(16);
    IsoVolumeInfo iso{in.label, in.wideLabel, volumeEnd, isoPathBytes, kPathTableSector,
                      kPathTableSector + isoPathSectors};
    BuildIsoVolumeDescriptor(sector.data(), root, iso, NameSide::Iso);
    w.Sector(sector.data());
    if (joliet) {
      IsoVolumeInfo j{in.label, in.wideLabel, volumeEnd, jolietPathBytes, kPathTableSector + 2 * isoPathSectors,
                      kPathTableSector + 2 * isoPathSectors + jolietPathSectors};
      BuildIsoVolumeDescriptor(sector.data(), root, j, NameSide::Joliet);
      w.Sector(sector.data());
    }
    BuildIsoTerminator(sector.data());
    w.Sector(sector.data());
    for (const char* id : {"BEA01", "NSR02", "TEA01"}) {
      std::fill(sector.begin(), sector.end(), 0);
      std::copy(id, id + 5, sector.begin() + 1);
      sector[6] = 1;
      w.Sector(sector.data());
    }
    // Sixteen empty sectors, the descriptors, the terminator and three recognition sectors make
    // 21, or 22 with Joliet; the zeros bring the position to 32.
    w.Zeros(32 - (joliet ? 22 : 21));
    // The volume descriptor sequence is written twice, main and reserve; six descriptors and ten
    // zero sectors fill 16 sectors each time.
    for (std::uint32_t base : {32u, 48u}) {
      UdfPrimaryVolume(sector.data(), context, base, 0);
      w.Sector(sector.data());
      UdfImplementationUse(sector.data(), context, base + 1, 1);
      w.Sector(sector.data());
      UdfPartition(sector.data(), context, base + 2, 2, counts.partitionLength);
      w.Sector(sector.data());
      UdfLogicalVolume(sector.data(), context, base + 3, 3);
      w.Sector(sector.data());
      UdfUnallocatedSpace(sector.data(), base + 4, 4);
      w.Sector(sector.data());
      UdfTerminating(sector.data(), base + 5);
      w.Sector(sector.data());
      w.Zeros(10);
    }
    UdfIntegrity(sector.data(), context, 64, counts);
    w.Sector(sector.data());
    UdfTerminating(sector.data(), 65);
    w.Sector(sector.data());
    w.Zeros(190);
    UdfAnchor(sector.data(), kAnchorSector);
    w.Sector(sector.data());

    SortByIsoName(root);
    w.Blocks(BuildPathTable(root, NameSide::Iso, false));
    w.Blocks(BuildPathTable(root, NameSide::Iso, true));
    SortByWideName(root);
    if (joliet) {
      w.Blocks(BuildPathTable(root, NameSide::Joliet, false));
      w.Blocks(BuildPathTable(root, NameSide::Joliet, true));
    }
    // The tree goes back to ISO order for the ISO directories and to wide order for Joliet and
    // UDF, matching the order in which extents and blocks were given out.
    SortByIsoName(root);
    for (CImageFolder* f : FoldersBreadthFirst(root)) w.Blocks(BuildDirectory(*f, NameSide::Iso));
    SortByWideName(root);
    if (joliet) {
      for (CImageFolder* f : FoldersBreadthFirst(root)) w.Blocks(BuildDirectory(*f, NameSide::Joliet));
    }
    UdfFileSet(sector.data(), context);
    w.Sector(sector.data());
    UdfTerminating(sector.data(), 1);
    w.Sector(sector.data());
    for (CImageEntry* e : EntriesBreadthFirst(*in.root)) {
      UdfFileEntry(sector.data(), context, *e);
      w.Sector(sector.data());
      if (e->folder) w.Blocks(UdfFids(context, *e->folder));
    }
    // Zero to 15 sectors up to the rounded data start; `block` is still the end of the UDF
    // allocation.
    w.Zeros(dataStart - block);
    if (video) {
      w.Zeros(SectorsOf(kRmDataBytes));
      w.Stream(in.rmIfo, SectorsOf(kRmIfoBytes));
      std::uint32_t others = 0;
      for (CImageEntry* e : rmOthers) {
        w.File(*e);
        others += static_cast<std::uint32_t>(e->Sectors());
      }
      w.Zeros(Round16(others) - others);
      w.Stream(in.vmgIfo, vmgSectors);
      if (in.menuVobSectors > 0 && SUCCEEDED(w.hr)) {
        std::uint32_t written = 0;
        w.hr = writer.WriteFileA(in.menuVobPath, &written);
        // Padding goes by the planned menu size, so a VOB file of another length leaves a
        // difference in the count that Finish checks.
        w.Zeros(Round16(in.menuVobSectors) - in.menuVobSectors);
      }
      w.Stream(in.vmgIfo, vmgSectors);
      for (KudfTitleSet& set : in.titleSets) w.Stream(set.ifo, SectorsOf(set.ifoSize));
    }

    // Flushing comes before the count check, so that an error in sectors still buffered is
    // returned too.
    if (SUCCEEDED(w.hr)) w.hr = buffer.Flush();
    if (FAILED(w.hr)) return w.hr;
    return writer.Finish();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace kdvdrec
