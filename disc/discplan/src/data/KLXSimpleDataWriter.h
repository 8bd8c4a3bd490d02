/*
 * A data disc writer reached through two interfaces, IKLXDataWrite and the dual one. Its Write
 * asks the creator function given at construction for an image writer, so another creator can
 * supply different ones.
 */
#pragma once
// The data disc writer class.

#include "ContentObject.h"
#include "discplan/DataWriter.h"

namespace discplan {

class KLXSimpleDataWriter final : public KXRefCounted, public KXDual, public IKLXDataWrite {
 public:
  explicit KLXSimpleDataWriter(platform::ServerLock* lock = nullptr,
                               DataImageWriterCreator create = &CreateDataImageWriter);
  KX_IUNKNOWN(IKLXDataWrite)
  HRESULT Write(DWORD flags, const char* label, const char* imagePath, IExtraFilesCallBack* hook,
                burnhub::ICallBack* callback) override;

 private:
  void* Lookup(REFIID riid, bool& counted);
  DataImageWriterCreator create_;
};

}  // namespace discplan
