#pragma once
// CResizeDlg: the base of every resizable dialog of the editing tools and
// plug-ins. The user resizes it by its frame or by the size grip in its
// bottom-right corner; a CRelayoutControl keeps the child controls in place;
// it never becomes smaller than its first size; and it remembers its last
// size and maximised state per dialog template under
// Software\Kavlo Systems\<product>\<version>\Dialog\Resize\<template id>
// ("Size": width in the low 16 bits, height in the high 16 bits; "Maximized").
//
// The controls take their template positions when the dialog is made; from
// then on the relayout object, not a sizer, places them.

#include <string>
#include <vector>

#include "Flexpane/RelayoutControl.h"
#include "platform/uiframe/Dialog.h"

class wxDC;

// Hit-test answer of the size grip.
constexpr int HTBOTTOMRIGHT = 17;

class CResizeDlg : public CDialog {
 public:
  CResizeDlg();
  explicit CResizeDlg(UINT nIDTemplate, wxWindow* pParent = nullptr);
  ~CResizeDlg() override;

  // Runs the dialog with its resource instance (when set) as the current
  // resource module, then stores its size.
  INT_PTR DoModal() override;
  void SetRCInstance(HINSTANCE instance) { m_hRCInstance = instance; }
  HINSTANCE GetRCInstance() const { return m_hRCInstance; }

  virtual void RegisterChildCtrl(RECT* rect, UINT style);
  virtual void RegisterChildCtrl(UINT id, UINT style);
  virtual void ModifyChildCtrl(RECT* rect, UINT style);
  virtual void ModifyChildCtrl(UINT id, UINT style);

  // Runs once the dialog's own initialisation has returned, just before it
  // first shows: falls back to RegisterCtrl and restores the stored size.
  bool Show(bool show = true) override;

  CRelayoutControl* GetRelayoutCtrl() const { return m_pRelayout; }
  // The smallest window size (the first size unless set). Named apart from
  // the toolkit's own minimum-size calls, which it sets.
  SIZE GetMinDialogSize() const { return m_sizeMin; }
  void SetMinDialogSize(SIZE size);
  SIZE GetRememberedSize() const { return m_sizeRemembered; }
  int IsEnableRelayout() const { return m_bRelayout; }
  void EnableRelayout(int enable);
  void EnableAutoRegSize(int enable) { m_bAutoRegSize = enable; }
  // The grip square in client coordinates (empty before the first size).
  CRect GetGripRect() const { return m_rcGrip; }
  // HTBOTTOMRIGHT when the client point is on the grip and the dialog can be
  // sized there; 0 otherwise.
  int HitTestGrip(POINT client) const;

  // The dialog's registry values; 1 on success, 0 on failure.
  int getKeyInt(const std::string& name, int& value);
  int writeKeyInt(const std::string& name, int value);
  int getKeyString(const std::string& name, std::string& value);
  int writeKeyString(const std::string& name, const std::string& value);
  int getKeyBinary(const std::string& name, std::vector<BYTE>& data);
  int writeKeyBinary(const std::string& name, const BYTE* data, int size);
  // The key below the product key ("Dialog\Resize\<id>").
  std::string GetRegistrySubKey() const;

 protected:
  BOOL OnInitDialog() override;
  virtual void OnPostInitDialog();
  // A derived dialog registers its controls here; called only when nothing
  // was registered in OnInitDialog.
  virtual void RegisterCtrl(CRelayoutControl* layout) {}
  virtual const char* GetSectionStr() { return "Resize"; }

  // Paints the dialog (the default draws the size grip unless maximised).
  virtual void OnPaint(wxDC& dc);
  void DrawGridLine(wxDC& dc);
  void InvalidGridLine(int erase);

  wxSize DoGetBestSize() const override;

 private:
  void Init();
  void OnSizeEvent(wxSizeEvent& event);
  void OnPaintEvent(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void StoreSize();
  void RestoreSize();

  UINT m_nTemplateId = 0;
  int m_bRelayout = 1;
  int m_bAutoRegSize = 1;
  SIZE m_sizeMin{200, 300};
  SIZE m_sizeRemembered{200, 300};
  SIZE m_sizeFrame{0, 0};
  CRect m_rcGrip;
  long m_nSavedStyle = 0;
  CRelayoutControl* m_pRelayout = nullptr;
  HINSTANCE m_hRCInstance = nullptr;
  bool m_bInitialised = false;
  bool m_bPostInitDone = false;
  bool m_bShownSinceStore = false;
  wxSize m_initialSize;
  // Grip drag in progress.
  bool m_bDragging = false;
  wxPoint m_dragStart;
  wxSize m_dragSize;
};
