#pragma once
// The EXIF edit dialog (311): the shooting data of the added JPEG files,
// one shown at a time with first, previous, next and last, on the shooting
// data page (312), and the stored and renewed thumbnails on the thumbnail
// page (313). The shown file's values are checked and kept when the user
// moves on; OK writes every file.

#include <cstdint>
#include <memory>
#include <string>

#include "VmbExif/VmbExif.h"
#include "platform/uiframe/Dialog.h"

class wxPanel;
namespace metadata {
struct ShootingData;
}

class CExifEditDlg : public CDialog {
 public:
  explicit CExifEditDlg(wxWindow* parent = nullptr);
  ~CExifEditDlg() override;

  int AddFile(const char* path) { return m_mgr.fnAdd(path); }
  INT_PTR DoModal(int startIndex);
  using CDialog::DoModal;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  struct Dib {
    void operator()(void* p) const;
  };
  wxWindow* InfoItem(int id) const;
  wxWindow* ThumbItem(int id) const;
  CVmbExifObj* Current() const { return m_mgr.GetAt(m_nIndex); }
  void ShowFile(int index);
  void LoadInfoPage();
  metadata::ShootingData ReadInfoPage() const;
  bool KeepValues();
  void GoTo(int index);
  void PaintThumb(wxWindow* frame, void* dib);

  CVmbExifMgr m_mgr;
  int m_nIndex = 0;
  wxPanel* m_info = nullptr;
  wxPanel* m_thumb = nullptr;
  std::unique_ptr<metadata::ShootingData> m_shown;
  std::unique_ptr<void, Dib> m_orgThumb;
  std::unique_ptr<void, Dib> m_newThumb;
};
