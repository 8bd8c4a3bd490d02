#pragma once
// CRawOptionDlg: the "Open Camera RAW File" dialog (template 3000 of the
// library's resources) over the options object.

#include <wx/timer.h>

#include <string>

#include "Flexpane/ResizeDlg.h"
#include "RawFields.h"
#include "k32Base/k32Base.h"
#include "kdlgnum/DialogNumbers.h"

struct CRawOptionObject;
struct IntGroup;
class CRawHistogramWnd;


class CRawOptionDlg : public CResizeDlg {
 public:
  CRawOptionDlg(CRawOptionObject& options, HINSTANCE resources);
  ~CRawOptionDlg() override;
  CRawOptionDlg(const CRawOptionDlg&) = delete;
  CRawOptionDlg& operator=(const CRawOptionDlg&) = delete;

  // The dialog that runs now (for tests), or null.
  static CRawOptionDlg* Running();
  // Whether the view's point (x, y) lies on the picture and the picture does
  // not fit the view, so that it can be dragged.
  bool CanPanAt(int x, int y) const;
  int Refreshes() const { return m_refreshes; }
  int Renders() const { return m_renders; }
  HWND View() const { return m_view; }
  CRawHistogramWnd* Histogram() const { return m_histogram; }
  const CRawOptionObject& Options() const { return m_o; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  // F1: the camera RAW help, "FIO.HLP" in the program folder, at its contents.
  void OnHelpKey() override;
  void RegisterCtrl(CRelayoutControl* layout) override;

 private:
  static int ViewNotify(INT_PTR user, int code, void* pointer, INT_PTR value);
  // After the view has handled a mouse message: the pan cursor over a
  // picture larger than the view, while no drag runs; else the arrow.
  static int ViewCursorHook(HWND view, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  void OnIntEdit(int edit);
  void SyncGroup(const IntGroup& g, int value);
  void OnTempTimer();
  void OnExposureEdit();
  void OnExposureSpin(int delta);
  bool ReadExposure(float* out);
  void SelectCustom();
  void RestartRefresh();
  void ViewCommand(int command, INT_PTR value);
  void OnDecodeTimer();
  int DecodeRawPreview();
  int Progress(int percent) const;
  void ShowEngineWhiteBalance();
  bool CreateView();
  bool MakeDisplay();
  void SetViewImage();
  void Rotate(int rotation);
  void OnRefreshTimer();
  void RefreshHistogram();

  CRawOptionObject& m_o;
  HINSTANCE m_resources;
  CDialogNumbers m_numbers;
  wxTimer m_decodeTimer, m_refreshTimer, m_tempTimer;
  CRawHistogramWnd* m_histogram = nullptr;
  HWND m_view = nullptr;
  HBUF32 m_preview = nullptr;
  HBUF32 m_display = nullptr;
  int m_previewWidth = 0, m_previewHeight = 0;
  int m_fitZoom = 0;
  bool m_fit = true;
  bool m_initialising = true;
  bool m_writingExposure = false;
  int m_refreshes = 0;
  int m_renders = 0;
};
