/*
 * Turns one Write call into an image file: the flag bits pick the CD or DVD image writer, the
 * caller's hook fills that writer's root, and the build lays the result out at the given path. The
 * order matters, because Initialise makes the root that GetSink hands out, and the files must be
 * in it before Build runs. The image writer lives for one call, so no files carry over to the
 * next.
 */
#include "KLXSimpleDataWriter.h"

namespace discplan {

namespace {

// The image writer of a medium and the two arguments its build is told.
struct MediumWriter {
  DWORD flag;
  const CLSID* clsid;
  LONG reserved;
};
// In order of precedence: a DVD medium wins when both bits are set.
constexpr MediumWriter kMediumWriters[] = {
    {kDataWriteDvd, &CLSID_DvdImageWriter, -1},
    {kDataWriteCd, &CLSID_CdImageWriter, 0},
};

}  // namespace

KLXSimpleDataWriter::KLXSimpleDataWriter(platform::ServerLock*, DataImageWriterCreator create)
    : create_(create) {}

void* KLXSimpleDataWriter::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXDataWrite)) return static_cast<IKLXDataWrite*>(this);
  // Each cast picks the base the asker expects, since the bases sit at different addresses within
  // the object.
  if (IsEqualIID(riid, IID_IKLXSimpleDataWriter) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    return static_cast<IKXDual*>(this);
  }
  return nullptr;
}

HRESULT KLXSimpleDataWriter::Write(DWORD flags, const char* label, const char* imagePath,
                                   IExtraFilesCallBack* hook, burnhub::ICallBack* callback) {
  if (imagePath == nullptr || *imagePath == '\0' || hook == nullptr) return E_FAIL;
  const MediumWriter* medium = nullptr;
  for (const MediumWriter& m : kMediumWriters) {
    if ((flags & m.flag) != 0) {
      medium = &m;
      break;
    }
  }
  if (medium == nullptr) return E_FAIL;
  std::unique_ptr<IDataImageWriter> writer = create_(*medium->clsid);
  if (!writer) return REGDB_E_CLASSNOTREG;
  HRESULT hr = writer->Initialise();
  if (FAILED(hr)) return hr;
  // Borrowed from the image writer and not released here.
  kdvdrec::IKdvdFileFolder* root = nullptr;
  if (FAILED(hr = writer->GetSink(&root))) return hr;
  if (FAILED(hr = hook->AddExtraFiles(root, 0, 0))) return hr;
  const DWORD option = (flags & kDataWriteJoliet) != 0 ? kImageOptionJoliet : 0;
  burnhub::IKdvdProgress* progress = callback != nullptr ? callback->GetIKdvdProg() : nullptr;
  return writer->Build(option, medium->reserved, imagePath, label != nullptr ? label : "", progress);
}

}  // namespace discplan
