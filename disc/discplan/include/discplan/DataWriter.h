#pragma once
// The data disc writer KLXSimpleDataWriter: it lays out no file system of
// its own but picks the image writer of the medium (DVD or CD), lets the
// caller's image hook fill the disc's file tree and has the image built.

#include <memory>

#include "burnhub/BurnInterfaces.h"
#include "discplan/ExtraFiles.h"
#include "burnhub/CBurnCallback.h"
#include "kdvdrec/image/ImageTree.h"
#include "platform/Com.h"

namespace discplan {

using platform::GuidFromText;

constexpr IID IID_IKLXSimpleDataWriter = GuidFromText("{AE0601CF-0FBC-4960-B876-AF861DE174B9}");
constexpr IID IID_IKLXDataWrite = GuidFromText("{F05C28B4-66F8-42CA-B4C0-3D0DCEB06C32}");

// Flags of Write. The wizard passes kDataWriteDvd or kDataWriteCd with
// kDataWriteJoliet: 0x10002 on a DVD medium, else 0x10001.
constexpr DWORD kDataWriteCd = 0x00000001;
constexpr DWORD kDataWriteDvd = 0x00000002;  // wins over kDataWriteCd
constexpr DWORD kDataWriteJoliet = 0x00010000;
// What the image writers are asked for with kDataWriteJoliet: the Joliet name set.
constexpr DWORD kImageOptionJoliet = 0x8000000;

// The image writers, named as the disc compilers name them.
constexpr CLSID CLSID_DvdImageWriter = GuidFromText("{7630D6A2-4512-4CA2-915D-F457BC782564}");
constexpr IID IID_IDvdImageWriter = GuidFromText("{F1461C73-5A75-4795-B321-1BD20C0AD91C}");
constexpr CLSID CLSID_CdImageWriter = GuidFromText("{4573D9BF-F1AE-4516-B9B3-F9B1B9A9BDDC}");
constexpr IID IID_ICdImageWriter = GuidFromText("{E68D641F-0883-4D3A-8EDB-44358FA5C759}");

// An image writer of one medium: initialise, hand out the root of the
// disc's file tree (the sink the hook fills), build the image file.
struct IDataImageWriter {
  virtual ~IDataImageWriter() = default;
  virtual HRESULT Initialise() = 0;
  virtual HRESULT GetSink(kdvdrec::IKdvdFileFolder** root) = 0;
  // `option` kImageOptionJoliet or 0; `imagePath` the file to write;
  // `label` the volume label; `progress` may be null.
  virtual HRESULT Build(DWORD option, LONG reserved, const char* imagePath, const char* label,
                        burnhub::IKdvdProgress* progress) = 0;
};

// Makes the image writer of a class (one of the two above); null for any
// other class. The data writer holds a creator so a test can watch the calls.
using DataImageWriterCreator = std::unique_ptr<IDataImageWriter> (*)(REFCLSID clsid);
std::unique_ptr<IDataImageWriter> CreateDataImageWriter(REFCLSID clsid);

struct IKLXDataWrite : IUnknown {
  // `label` the volume label, `imagePath` the image file, `hook` the
  // caller's extra files (required), `callback` the burn callback whose
  // progress interface the build reports to (may be null).
  virtual HRESULT Write(DWORD flags, const char* label, const char* imagePath, IExtraFilesCallBack* hook,
                        burnhub::ICallBack* callback) = 0;

 protected:
  ~IKLXDataWrite() = default;
};

}  // namespace discplan
