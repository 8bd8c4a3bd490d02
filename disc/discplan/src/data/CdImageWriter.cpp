// ISO 9660 (and Joliet) image of a file tree, written straight into the
// image file: system area, volume descriptors, the path tables and
// directories of each name set, then the files' data in directory order.
#include <algorithm>
#include <vector>

#include "DataImageWriters.h"
#include "kdvdrec/image/IsoBridge.h"
#include "kdvdrec/image/KFile.h"
#include "kdvdrec/media/KdvdProgress.h"
#include "kdvdrec/media/KdvdResult.h"
#include "platform/TextCodec.h"

namespace discplan {

namespace {

using namespace kdvdrec;

constexpr std::uint32_t kSector = 2048;
constexpr std::uint32_t kCopyBytes = 256 * 1024;

// Rounds up to whole sectors: 0 bytes need 0, 1 to 2048 need 1, and 2049 need 2.
std::uint32_t SectorsOf(std::uint64_t bytes) { return static_cast<std::uint32_t>((bytes + kSector - 1) / kSector); }

// Callers fill the tree through the folder from GetSink, then call Build. Build plans every sector
// number before writing, because the descriptors and directories at the front point to extents
// further back.
class CdImageWriter final : public IDataImageWriter {
 public:
  // Must run before GetSink and Build, which return E_FAIL without a root. A second call replaces
  // the tree, and folder pointers handed out earlier die with the old one.
  HRESULT Initialise() override {
    root_ = std::make_unique<CImageEntry>();
    root_->folder = std::make_unique<CImageFolder>(root_.get());
    root_->time = NowTime();
    root_->fixed = true;
    return S_OK;
  }
  HRESULT GetSink(IKdvdFileFolder** root) override {
    // The folder belongs to root_, so the pointer is good only as long as this writer keeps that
    // tree.
    if (root == nullptr) return E_POINTER;
    if (!root_) return E_FAIL;
    *root = root_->folder.get();
    return S_OK;
  }
  HRESULT Build(DWORD option, LONG, const char* imagePath, const char* label,
                burnhub::IKdvdProgress* progress) override;

 private:
  HRESULT Report(burnhub::IKdvdProgress* progress, std::uint64_t done, std::uint64_t total) {
    if (progress == nullptr) return S_OK;
    LONG cancel = 0;
    // 1 MiB done of 3 MiB gives 33. A total of zero counts as complete, which also avoids a
    // division by zero.
    const LONG percent = total == 0 ? 100 : static_cast<LONG>(done * 100 / total);
    progress->Progress(percent, &cancel);
    return cancel != 0 ? E_ABORT : S_OK;
  }

  std::unique_ptr<CImageEntry> root_;
};

HRESULT CdImageWriter::Build(DWORD option, LONG, const char* imagePath, const char* label,
                             burnhub::IKdvdProgress* progress) {
  if (!root_) return E_FAIL;
  if (imagePath == nullptr || *imagePath == '\0') return E_INVALIDARG;
  // Joliet adds a second volume descriptor, so with the terminator the first path table falls on
  // sector 19 instead of 18.
  const bool joliet = (option & kImageOptionJoliet) != 0;
  CImageFolder& root = *root_->folder;

  // Layout: descriptors from sector 16, then path tables, directories, files.
  std::uint32_t next = 16 + (joliet ? 2 : 1) + 1;
  // Both name sets share one tree, so it is re-sorted whenever the work changes sides. Each Joliet
  // stretch sorts back to ISO order, which the code after it relies on.
  SortByIsoName(root);
  const std::uint32_t isoPathBytes = PathTableBytes(root, NameSide::Iso);
  // Each table is stored twice, in the two byte orders of ISO 9660. A table of 3000 bytes takes 2
  // sectors, so with isoL at 19, isoM is 21 and the next free sector is 23.
  const std::uint32_t isoL = next, isoM = isoL + SectorsOf(isoPathBytes);
  next = isoM + SectorsOf(isoPathBytes);
  std::uint32_t jolietPathBytes = 0, jolietL = 0, jolietM = 0;
  if (joliet) {
    SortByWideName(root);
    jolietPathBytes = PathTableBytes(root, NameSide::Joliet);
    jolietL = next;
    jolietM = jolietL + SectorsOf(jolietPathBytes);
    next = jolietM + SectorsOf(jolietPathBytes);
    SortByIsoName(root);
  }
  const std::vector<CImageFolder*> folders = FoldersBreadthFirst(root);
  for (CImageFolder* f : folders) {
    // The size must be a whole number of sectors, or the division below would place the next
    // extent too early.
    f->isoExtent = {next, DirectoryExtentBytes(*f, NameSide::Iso)};
    next += f->isoExtent.size / kSector;
  }
  if (joliet) {
    SortByWideName(root);
    for (CImageFolder* f : FoldersBreadthFirst(root)) {
      f->jolietExtent = {next, DirectoryExtentBytes(*f, NameSide::Joliet)};
      next += f->jolietExtent.size / kSector;
    }
    SortByIsoName(root);
  }
  std::vector<CImageEntry*> files;
  std::uint64_t dataBytes = 0;
  for (CImageFolder* f : folders) {
    for (auto& e : f->Entries()) {
      if (e->IsFolder()) continue;
      // ISO 9660 records a file's size in 32 bits.
      if (e->size > 0xFFFFFFFFull) return E_INVALIDARG;
      // A file of 5000 bytes placed at sector 30 takes 3 sectors, so the next starts at 33. An
      // empty file takes none and records start 0.
      e->dataStart = e->size > 0 ? next : 0;
      next += SectorsOf(e->size);
      dataBytes += e->size;
      // This list fixes the order of the data; the copy loop must follow it for dataStart to hold.
      files.push_back(e.get());
    }
  }
  // Sectors count from 0, so the first unused number is also the size of the volume.
  const std::uint32_t volumeSectors = next;

  CKFile image;
  // Created only after planning, so a file too large for the format is refused before anything at
  // the path is touched.
  HRESULT hr = image.CreateA(imagePath);
  if (FAILED(hr)) return hr;
  // Closes the image before deleting it, so a failed or cancelled build leaves no partial file
  // behind.
  auto fail = [&](HRESULT result) {
    image.Close();
    std::remove(imagePath);
    return result;
  };
  if (progress != nullptr) progress->Function(kdvdrec::kStageImageWriter);
  std::vector<std::uint8_t> sector(kSector);
  // Both helpers do nothing once hr has failed. The first error is thus kept through the whole
  // front part and checked once, before the file data.
  auto writeZeros = [&](std::uint32_t count) {
    std::fill(sector.begin(), sector.end(), 0);
    for (std::uint32_t i = 0; i < count && SUCCEEDED(hr); ++i) hr = image.Write(sector.data(), kSector);
  };
  // No padding is added here, so the tables and directories must arrive filled to whole sectors to
  // land where they were planned.
  auto writeBlocks = [&](const std::vector<std::uint8_t>& data) {
    if (SUCCEEDED(hr) && !data.empty()) hr = image.Write(data.data(), static_cast<std::uint32_t>(data.size()));
  };

  // These sectors bring the first descriptor to sector 16, where the layout began.
  writeZeros(16);
  const std::string name = label != nullptr ? label : "";
  const std::u16string wideName = platform::Utf8ToUtf16(name);
  // The buffer is shared, so it is cleared before each descriptor to keep bytes of the previous
  // one out.
  std::fill(sector.begin(), sector.end(), 0);
  BuildIsoVolumeDescriptor(sector.data(), root, {name, wideName, volumeSectors, isoPathBytes, isoL, isoM},
                           NameSide::Iso);
  if (SUCCEEDED(hr)) hr = image.Write(sector.data(), kSector);
  if (joliet) {
    std::fill(sector.begin(), sector.end(), 0);
    BuildIsoVolumeDescriptor(sector.data(), root,
                             {name, wideName, volumeSectors, jolietPathBytes, jolietL, jolietM}, NameSide::Joliet);
    if (SUCCEEDED(hr)) hr = image.Write(sector.data(), kSector);
  }
  std::fill(sector.begin(), sector.end(), 0);
  BuildIsoTerminator(sector.data());
  if (SUCCEEDED(hr)) hr = image.Write(sector.data(), kSector);
  writeBlocks(BuildPathTable(root, NameSide::Iso, false));
  writeBlocks(BuildPathTable(root, NameSide::Iso, true));
  if (joliet) {
    // The order must match the one used when the Joliet extents were assigned.
    SortByWideName(root);
    writeBlocks(BuildPathTable(root, NameSide::Joliet, false));
    writeBlocks(BuildPathTable(root, NameSide::Joliet, true));
    SortByIsoName(root);
  }
  for (CImageFolder* f : folders) writeBlocks(BuildDirectory(*f, NameSide::Iso));
  if (joliet) {
    SortByWideName(root);
    for (CImageFolder* f : FoldersBreadthFirst(root)) writeBlocks(BuildDirectory(*f, NameSide::Joliet));
    SortByIsoName(root);
  }
  if (FAILED(hr)) return fail(hr);

  // The files' data; a file that is shorter now than when it was added
  // fails the image rather than shifting every later file.
  std::vector<std::uint8_t> buffer(kCopyBytes);
  std::uint64_t done = 0;
  for (CImageEntry* e : files) {
    if (e->size == 0) continue;
    CKFile source;
    if (FAILED(hr = source.OpenA(e->FullSourcePath()))) return fail(hr);
    // A read may return less than asked, so the count goes down by what arrived. A file that has
    // grown is copied only up to its recorded size.
    for (std::uint64_t left = e->size; left > 0;) {
      const std::uint32_t want = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kCopyBytes));
      const std::uint32_t got = source.Read(buffer.data(), want);
      // Checked before the zero test so that a real read error keeps its own code.
      if (FAILED(source.LastResult())) return fail(source.LastResult());
      if (got == 0) return fail(KDVD_E_READ);
      if (FAILED(hr = image.Write(buffer.data(), got))) return fail(hr);
      left -= got;
      done += got;
      // Cancelling takes effect here, after each piece of up to 256 KiB, and removes the image.
      if (FAILED(hr = Report(progress, done, dataBytes))) return fail(hr);
    }
    // Fills up the last sector so the next file starts on its planned one: 5000 bytes leave 904 in
    // the last sector, so 1144 zeros follow.
    if (const std::uint32_t tail = static_cast<std::uint32_t>(e->size % kSector); tail != 0) {
      std::fill(sector.begin(), sector.end(), 0);
      if (FAILED(hr = image.Write(sector.data(), kSector - tail))) return fail(hr);
    }
  }
  image.Close();
  // Also covers an image without file data, for which the loop reports nothing. The null pointer
  // means no cancel is taken any more.
  if (progress != nullptr) progress->Progress(100, nullptr);
  return S_OK;
}

}  // namespace

std::unique_ptr<IDataImageWriter> NewCdImageWriter() { return std::make_unique<CdImageWriter>(); }

}  // namespace discplan
