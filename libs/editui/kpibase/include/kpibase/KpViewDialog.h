#pragma once
// Settings dialogs with a before/after preview: the wrapper IKpViewDialog
// and the class-library dialog CKpViewDialog. The dialog keeps three copies
// of the plug-in's options (current, last previewed, scratch), refreshes the
// preview when the current options change, and on OK applies the effect to
// the document image (action bit 4) or adds the settings to the preset
// palette (bits 1 and 8).

#include "kpibase/KPIDialog.h"
#include "kpibase/KpViewDlgBase.h"

class CKpViewDialog;
struct _KPVIEW_NMHDR;

class IKpViewDialog : public IKPIDialog {
 public:
  explicit IKpViewDialog(CKPIPlugin* plugin, UINT templ = 0);
  ~IKpViewDialog() override;

  BOOL CreateDialogInstance() override;
  BOOL Create(HINSTANCE module, UINT templ, HWND parent) override;
  INT_PTR DoModal(HINSTANCE module, UINT templ, DWORD param, HWND parent) override;
  INT_PTR RunPluginDialog(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, HWND owner) override;
  bool IsPreviewDialog() const override { return true; }
  void EnablePartialRender(int enable) override;
  void vfnSetPaintByIKpViewDB(int paint) override;

  virtual BOOL PreTranslateMessage(void* msg) { return 0; }
  virtual LRESULT vfnKpViewCallBack(HWND hwnd, UINT msg, UINT wParam, LONG lParam, _KPVIEW_NMHDR*) {
    return 0;
  }
  // 0 keeps the dialog open (the options are not acceptable yet).
  virtual int vfnGetAutoOption(void* options, int apply) { return 1; }
  // The preset title; leave empty for the item's menu text.
  virtual int vfnGetAddStyleboxString(char* title) { return 1; }
  virtual int vfnDoKpiActionEx(int actionParam, void* options, int imageType, void* src,
                               void* srcMask, void** ppDest, void** ppDestMask, int* r1, int* r2,
                               DSAIK32PCB* pcb);
  virtual int vfnDoKpiActionExx(int actionParam, void* options, int imageType, void* src,
                                void* srcMask, unsigned char* data, unsigned char* data2, RECT rect,
                                DSAIK32PCB* pcb);
  virtual int vfnGetMsgFromAddToStylebox() { return 1; }

  void* GetOptionPtr() const;
  tagKPVIEWPARAM* GetKpViewParam() const;
  DSAIK32PCB* GetPCB() const;
  void SetKpViewStyle(DWORD style);
  void MoveTimeMark(enumTimeMark mark);
  IKpViewProxy* GetKpViewProxyPtr() const;
  CKpViewDialog* GetViewDialog() const { return m_wnd ? m_pViewDialog : nullptr; }

 protected:
  CDialog* Dialog() const override;

 private:
  CKpViewDialog* m_pViewDialog = nullptr;  // owned through m_wnd
  tagKPVIEWPARAM* m_pParam = nullptr;
};

class CKpViewDialog : public CKpViewDlgBase {
 public:
  CKpViewDialog();
  CKpViewDialog(UINT nIDTemplate, wxWindow* pParent);
  explicit CKpViewDialog(CKPIPlugin* plugin);
  CKpViewDialog(CKPIPlugin* plugin, UINT nIDTemplate, wxWindow* pParent);
  ~CKpViewDialog() override;

  INT_PTR DoModal(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, wxWindow* parent) override;
  using CKpViewDlgBase::DoModal;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  virtual int vfnDoKpiActionEx(int actionParam, void* options, int imageType, void* src,
                               void* srcMask, void** ppDest, void** ppDestMask, int* r1, int* r2,
                               DSAIK32PCB* pcb);
  virtual int vfnDoKpiActionExx(int actionParam, void* options, int imageType, void* src,
                                void* srcMask, unsigned char* data, unsigned char* data2, RECT rect,
                                DSAIK32PCB* pcb);
  void vfnUpdateKpView() override;
  virtual int init_option(void* callerOptions);
  virtual void free_option();
  virtual void vfnUpdateOptions();
  virtual int vfnGetAutoOption(void* options, int apply);
  virtual int vfnGetAddStyleboxString(char* title);
  virtual int vfnGetMsgFromAddToStylebox();

  void* GetOptionPtr() const { return m_pCurrent ? m_pCurrent->GetData() : nullptr; }
  IOption* GetCurrentOptions() const { return m_pCurrent; }
  void SetCKIKpViewDB(IKpViewDialog* wrapper) { m_pWrapper = wrapper; }
  void SetPaintByIKpViewDB(int paint) { m_bPaintByWrapper = paint; }
  void EnableResizable(int enable) { EnableRelayout(enable); }
  CKPIPlugin* GetPlugin() const { return m_pPlugin; }

  // The preset title and reference as wide strings of at most 128
  // characters: the reference is the item name, the title the derived
  // dialog's or the menu text without its "&" and cut at its first ".".
  void GetWCharAddPal(std::u16string& title, std::u16string& reference);

 protected:
  BOOL OnInitDialog() override;
  void OnPostInitDialog() override;
  void RegisterCtrl(CRelayoutControl* layout) override;
  void OnPaint(wxDC& dc) override;
  int vfnDoEffectCallBack(void* src, void* srcMask, void** ppDest, void** ppDestMask,
                          DSAIK32PCB* pcb) override;
  int vfnDoTileEffectCallBack(void* src, void* srcMask, BYTE* image, BYTE* mask, RECT rect,
                              DSAIK32PCB* pcb) override;

  void OnPreview();
  void OnThumbnail();
  void OnAddToStylebox();
  void OnPickObjByIIO();

 private:
  void Init();

  CKPIPlugin* m_pPlugin = nullptr;
  IOption* m_pCurrent = nullptr;
  IOption* m_pPreviewed = nullptr;
  IOption* m_pScratch = nullptr;
  IKpViewDialog* m_pWrapper = nullptr;
  int m_bInitialised = 0;
  int m_bPaintByWrapper = 0;
};
