#pragma once
// The burn data sources the disc wizard hands to CXBurnFactory::Burn: each
// names a file with SetFilename and gives the engine an ISectorSource.
//
// CDiscImageSource reads a disc image file: a plain image of 2048-byte
// sectors (".iso"), or a CD-XA image (".ixa": the 2352-byte track header
// block "KCDXAIMGtrk" followed by 2352-byte raw sectors), told apart by that
// header. CDirectBurnSource records an image description through the
// KdrtBurn component (class DirectBurnSource).

#include <string>

#include "burnhub/BurnInterfaces.h"

namespace burnhub {

class CBurnDataSource {
 public:
  virtual ~CBurnDataSource();
  // Forgets the file and any source made from it.
  virtual void Reset();
  virtual void SetFilename(const char* path);
  const std::string& Filename() const { return path_; }
  // A source for one burn (a reference for the caller), or the reason none
  // can be made.
  virtual HRESULT CreateSource(ISectorSource** source) = 0;

 protected:
  std::string path_;
};

class CDiscImageSource final : public CBurnDataSource {
 public:
  HRESULT CreateSource(ISectorSource** source) override;
};

class CDirectBurnSource final : public CBurnDataSource {
 public:
  HRESULT CreateSource(ISectorSource** source) override;
};

}  // namespace burnhub
