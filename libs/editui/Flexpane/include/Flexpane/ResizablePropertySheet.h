#pragma once
// Resizable property sheet and page. The sheet gets a sizing frame,
// minimise and maximise boxes and a size grip, relays out its own controls
// (which a derived sheet registers in RegisterLayoutCtrl) and grows its pages
// with it; it never becomes smaller than its first size. A page relays out
// its controls (registered by the derived page) whenever the sheet resizes
// it. Neither stores anything.

#include "Flexpane/RelayoutControl.h"
#include "platform/uiframe/PropertySheet.h"

class wxBookCtrlBase;

class CResizablePropertySheet : public CPropertySheet {
 public:
  CResizablePropertySheet();
  CResizablePropertySheet(UINT nIDCaption, wxWindow* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CResizablePropertySheet(LPCSTR pszCaption, wxWindow* pParentWnd = nullptr,
                                   UINT iSelectPage = 0);
  ~CResizablePropertySheet() override;

  // Takes the sheet's first layout, once it is built and before it first
  // shows: makes the relayout object, lets the derived sheet register, and
  // keeps the initial client and page rectangles.
  bool Show(bool show = true) override;

  CRect GetInitialPageRect() const { return m_rcInitialPage; }
  CRect GetInitialClientRect() const { return m_rcInitialClient; }
  CRect GetGripRect() const { return m_rcGrip; }
  // The initial page rectangle grown by the client area's change.
  void GetPageRect(RECT* rect) const;

 protected:
  // The derived sheet registers its own controls with GetRelayoutControl().
  virtual void RegisterLayoutCtrl() = 0;
  CRelayoutControl* GetRelayoutControl() const { return m_pRelayout; }
  // The sheet's tab control (the book of pages), or null.
  wxBookCtrlBase* GetBook() const;
  virtual BOOL OnInitDialog();

 private:
  void TakeInitialPageRect();
  void OnSizeEvent(wxSizeEvent& event);
  void OnPaintEvent(wxPaintEvent& event);

  CRect m_rcGrip;
  CRect m_rcInitialPage;
  CRect m_rcInitialClient;
  CRelayoutControl* m_pRelayout = nullptr;
  bool m_bInitialised = false;
};

class CResizablePropertyPage : public CPropertyPage {
 public:
  explicit CResizablePropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  CResizablePropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption);
  ~CResizablePropertyPage() override;

  // Makes the relayout object (once) and lets the derived page register.
  BOOL OnInitDialog() override;

 protected:
  virtual void RegisterLayoutCtrl() = 0;
  CRelayoutControl* GetRelayoutControl() const { return m_pRelayout; }

 private:
  CRelayoutControl* m_pRelayout = nullptr;
};
