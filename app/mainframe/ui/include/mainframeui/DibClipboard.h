#pragma once
// A picture on the clipboard by its path: other programs get it as a
// bitmap file ("image/bmp"), decoded only when they paste it.

#include <string>
#include <vector>

#include <wx/dataobj.h>

#include "mainframe/DibDataSource.h"

class CDibDataObject : public wxDataObjectSimple {
 public:
  explicit CDibDataObject(std::string path);
  size_t GetDataSize() const override;
  bool GetDataHere(void* buf) const override;
  bool SetData(size_t, const void*) override { return false; }

 private:
  const std::vector<uint8_t>& Rendered() const;
  CDibDataSource m_source;
  mutable bool m_rendered = false;
  mutable std::vector<uint8_t> m_bmp;
};

// Hands the picture to the clipboard, which then owns the data object.
bool PutPictureOnClipboard(const std::string& path);
