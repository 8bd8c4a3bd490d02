#pragma once
// The image hook every disc compiler and the data writer call before they
// build an image: the caller (the disc wizard's finish page) adds its own
// folders and files to the disc's file tree. One operation, no IUnknown
// slots; the caller owns the object.

#include "platform/Com.h"

namespace kdvdrec {
struct IKdvdFileFolder;
}

namespace discplan {

struct IExtraFilesCallBack {
  // `root` is the root folder of the disc's tree; the two values are 0.
  virtual HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG unused1, LONG unused2) = 0;

 protected:
  ~IExtraFilesCallBack() = default;
};

}  // namespace discplan
