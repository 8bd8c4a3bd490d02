#include "dvd/DvdRecorderEngineImage.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "dvd/FileImageDrive.h"
#include "dvd/IsoFolderExport.h"
#include "kdvdrec/image/KudfFileSystem.h"
#include "kdvdrec/recorder/KdvdProgressLink.h"
#include "platform/TextCodec.h"

namespace discplan {

namespace {

using kdvdrec::kSectorBytes;

std::uint32_t Round16(std::uint32_t sectors) { return (sectors + 15) / 16 * 16; }

const IsoFileExtent* Find(const std::vector<IsoFileExtent>& files, const std::string& name) {
  for (const IsoFileExtent& f : files) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

std::string Numbered(const char* pattern, int a, int b = 0) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, a, b);
  return name;
}

HRESULT LoadStream(const std::string& image, const IsoFileExtent& file, kdvdrec::CChunkStream* stream) {
  std::vector<std::uint8_t> bytes;
  if (HRESULT hr = ReadIsoFile(image, file, &bytes); FAILED(hr)) return hr;
  stream->Reset(kdvdrec::kNavChunkSize);
  if (HRESULT hr = stream->Write(bytes.data(), bytes.size()); FAILED(hr)) return hr;
  return S_OK;
}

// What the closed image holds, as the builder takes it.
struct ClosedDvd {
  IsoFileExtent vmg;
  const IsoFileExtent* menuVob = nullptr;
  const IsoFileExtent* rmIfo = nullptr;
  std::vector<IsoFileExtent> setIfos;
  std::uint32_t titleStart = 0;    // first sector of the title data
  std::uint32_t titleSectors = 0;
  std::uint32_t titleEnd = 0;      // the sector after the title data's last part
};

// The title VOB parts must lie in one run from the first, as the builder
// lays them out; anything else is not an image this writer can rebuild.
HRESULT ReadLayout(const std::vector<IsoFileExtent>& ts, const std::vector<IsoFileExtent>& rm, ClosedDvd* dvd) {
  const IsoFileExtent* vmg = Find(ts, "VIDEO_TS.IFO");
  if (vmg == nullptr || vmg->size == 0) return E_FAIL;
  dvd->vmg = *vmg;
  dvd->menuVob = Find(ts, "VIDEO_TS.VOB");
  if (dvd->menuVob != nullptr && dvd->menuVob->size % kSectorBytes != 0) return E_FAIL;
  dvd->rmIfo = Find(rm, "VIDEO_RM.IFO");
  for (int n = 1; n <= 99; ++n) {
    const IsoFileExtent* ifo = Find(ts, Numbered("VTS_%02d_0.IFO", n));
    if (ifo == nullptr) break;
    dvd->setIfos.push_back(*ifo);
  }
  if (dvd->setIfos.empty()) return E_FAIL;
  const IsoFileExtent* first = Find(ts, "VTS_01_1.VOB");
  if (first == nullptr) return E_FAIL;
  dvd->titleStart = first->extent;
  std::uint32_t at = first->extent;
  for (int k = 1;; ++k) {
    const IsoFileExtent* part = Find(ts, Numbered("VTS_01_%d.VOB", k));
    if (part == nullptr) break;
    const std::uint32_t sectors = part->size / kSectorBytes;
    if (part->extent != at || part->size % kSectorBytes != 0 || sectors == 0 || sectors > kdvdrec::kVobPartSectors) {
      return E_FAIL;
    }
    dvd->titleSectors += sectors;
    at += Round16(sectors);
  }
  dvd->titleEnd = at;
  return S_OK;
}

}  // namespace

bool HoldsCallerEntries(const kdvdrec::CImageFolder& folder) {
  for (const auto& e : folder.Entries()) {
    if (!e->fixed) return true;
    if (e->folder && HoldsCallerEntries(*e->folder)) return true;
  }
  return false;
}

HRESULT RewriteDvdImage(const DvdImageRewrite& job) {
  if (job.root == nullptr || job.target.empty()) return E_INVALIDARG;
  // The closed image is never written over: it is what the copy is made from.
  std::error_code same;
  if (std::filesystem::equivalent(job.source, job.target, same)) return E_INVALIDARG;
  std::vector<IsoFileExtent> ts, rm;
  if (HRESULT hr = ListIsoFolder(job.source, "VIDEO_TS", &ts); FAILED(hr)) return hr;
  if (HRESULT hr = ListIsoFolder(job.source, "VIDEO_RM", &rm); FAILED(hr)) return hr;
  ClosedDvd dvd;
  if (HRESULT hr = ReadLayout(ts, rm, &dvd); FAILED(hr)) return hr;

  kdvdrec::CChunkStream vmgi, rmIfo;
  std::vector<kdvdrec::CChunkStream> vtsi(dvd.setIfos.size());
  if (HRESULT hr = LoadStream(job.source, dvd.vmg, &vmgi); FAILED(hr)) return hr;
  if (dvd.rmIfo != nullptr) {
    if (HRESULT hr = LoadStream(job.source, *dvd.rmIfo, &rmIfo); FAILED(hr)) return hr;
  }
  for (std::size_t s = 0; s < vtsi.size(); ++s) {
    if (HRESULT hr = LoadStream(job.source, dvd.setIfos[s], &vtsi[s]); FAILED(hr)) return hr;
  }
  // The builder reads the menu VOB from a file while it writes the head of
  // the image, where the menu VOB of the copy lies.
  const std::string menuVob = job.workFolder + "/menu.vob";
  if (dvd.menuVob != nullptr) {
    if (HRESULT hr = CopyIsoFile(job.source, *dvd.menuVob, menuVob); FAILED(hr)) return hr;
  }

  kdvdrec::KdvdProgressLink link(job.progress);
  kdvdrec::KudfBuildInput in;
  in.root = job.root;
  in.label = job.label;
  in.wideLabel = platform::Utf8ToUtf16(job.label);
  in.vmgIfo = &vmgi;
  in.vmgIfoSize = vmgi.Size();
  in.menuVobSectors = dvd.menuVob != nullptr ? dvd.menuVob->size / kSectorBytes : 0;
  in.menuVobPath = menuVob;
  in.rmIfo = dvd.rmIfo != nullptr ? &rmIfo : nullptr;
  for (auto& stream : vtsi) {
    kdvdrec::KudfTitleSet set;
    set.ifo = &stream;
    set.ifoSize = stream.Size();
    in.titleSets.push_back(set);
  }
  in.titleSectors = dvd.titleSectors;
  in.progress = link.Engine();
  // The files the caller adds are for computers as much as for players:
  // they keep their long names on the Joliet side.
  in.flags = kdvdrec::kBuildJoliet;

  // The copy keeps the title data in place; the file systems around it
  // are written anew.
  std::error_code ec;
  std::filesystem::copy_file(job.source, job.target, std::filesystem::copy_options::overwrite_existing, ec);
  if (!ec) std::filesystem::resize_file(job.target, std::uint64_t{dvd.titleEnd} * kSectorBytes, ec);
  HRESULT hr = ec ? E_FAIL : S_OK;
  if (SUCCEEDED(hr)) {
    FileImageDrive drive(job.target, false);
    kdvdrec::CDriveSectorBuffer buffer(&drive);
    hr = drive.IsOpen() ? buffer.Open(dvd.titleStart, 0) : E_FAIL;
    if (SUCCEEDED(hr)) {
      kdvdrec::CKudfFileSystem builder;
      hr = builder.Build(in, buffer);
      const HRESULT closed = buffer.Close(0);
      if (SUCCEEDED(hr)) hr = closed;
    }
  }
  std::filesystem::remove(menuVob, ec);
  if (FAILED(hr)) std::filesystem::remove(job.target, ec);
  return hr;
}

}  // namespace discplan
