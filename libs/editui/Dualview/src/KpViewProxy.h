/*
 * Declares the COM object behind a before/after preview: a host initialises it with a dialog and
 * an effect, then drives it through further calls. Calls such as RefreshKpView and ApplyToDocImg
 * take no arguments, so they can work only from what earlier calls left in the members. The view
 * and command bar are held weakly because their windows may go away first, while the two render
 * caches are owned here. Two image records, before and after, sit beside them as shared state.
 */
#pragma once
// The preview server object.

#include <memory>
#include <vector>

#include <wx/weakref.h>

#include "kpibase/KpViewServer.h"
#include "Dualview/RenderCache.h"
#include "KpView.h"
#include "platform/ComObject.h"

namespace dualview {

// One object answers for all three interfaces, so the tooltip helpers and the error-info query
// share the lifetime of the preview itself. A client holding any of these interfaces keeps the
// caches alive too.
class CKpViewProxy final : public platform::ComObject<IKpViewProxy, IGeneralUtil, ISupportErrorInfo> {
 public:
  explicit CKpViewProxy(platform::ServerLock* lock);
  ~CKpViewProxy() override;

  // IKpViewProxy
  HRESULT InitKpView(UINT nStaticID, UINT nBenchmarkCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                     int nEffectID, void* pOption, void* pfnEffectAction) override;
  HRESULT InitKpViewEx(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction, int nEffectID,
                       void* pOption, void* pfnEffectAction, KPVIEW_MSGCALLBACK lpMsgCallback) override;
  HRESULT InitKpViewExx(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction, int nEffectID,
                        void* pOption, void* pfnEffectAction, KPVIEW_MSGCALLBACK lpMsgCallback) override;
  // Takes the same arguments as InitKpViewExx plus dwViews at the end.
  HRESULT InitKpViewEx2(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction, int nEffectID,
                        void* pOption, void* pfnEffectAction, KPVIEW_MSGCALLBACK lpMsgCallback,
                        DWORD dwViews) override;
  HRESULT RefreshKpView() override;
  HRESULT AddToStylebox(int nOptionSize, const char16_t* szStyleboxTitle, const char16_t* szRef,
                        BOOL bUpdate) override;
  HRESULT AddToStylebox2(void* pOptionIn, int nOptionSize, const char16_t* szStyleboxTitle,
                         const char16_t* szRef, BOOL bUpdate) override;
  HRESULT OnPreView(int nOptionSize, const char16_t* szTitle, void* pOption) override;
  HRESULT ApplyToDocImg() override;
  // Object orders count from zero. The result is a plain 1 or 0, not an HRESULT, so it must not be
  // tested with SUCCEEDED.
  int IsFirstObj(int nObjOrder) override { return nObjOrder == 0 ? 1 : 0; }
  // With m_objCount at 3, order 2 gives 2 + 1 == 3 and returns 1, while order 1 returns 0. With
  // the initial count of 1, order 0 is both first and last.
  int IsLastObj(int nObjOrder) override { return nObjOrder + 1 == m_objCount ? 1 : 0; }
  int OnPrevObj() override;
  int OnNextObj() override;
  // Returns the count itself rather than a status code; it reads 1 until m_objCount is changed.
  int get_NumOfSelectedObjs() override { return m_objCount; }
  HRESULT OnPickObjByIIO(UINT nBenchmarkCtrlID, int* lpCurrentPos) override;
  HRESULT FreeDestBufOnCancel() override;
  HRESULT OnThumbnail(const char16_t* szTitle, int* lpCurrentPos) override;
  HRESULT InvalidateKpView() override;
  HRESULT DupAfterViewBuffer(void** lppBuffer) override;
  HRESULT FreeDupAfterViewBuffer(void* lpBufferForFree) override;
  HRESULT get_AfterViewPal(HPALETTE* pPal) override;
  HRESULT ResetDoEffectCallBack(void* pfnDoEffectCallBack, void* pItOption) override;
  HRESULT EnableEyeDropBtn(BOOL bEnable, BOOL bSink) override;
  HRESULT EnableEyeDrop(BOOL bEnable) override;
  HRESULT ResetOrgView(void* pImgBuf, void* pMaskBuf) override;
  HRESULT get_BeforeViewBuffer(void** ppBuffer) override;
  HRESULT OnThumbnailForRGB48(const char16_t* szTitle, int* lpCurrentPos) override;
  HRESULT OnThumbnailUnRefresh(RECT* pRect, int* lpCurrentPos) override;
  HRESULT EnableColorInfo(BOOL bEnable) override;
  HRESULT EnableColorInfoInResizedBuf(BOOL bEnable, float factor) override;
  HRESULT ShowHideKpView(BOOL bShow) override;
  HRESULT GetKpViewCmdWindowHandle(HWND* pHwnd) override;
  HRESULT dup_AfterViewPal(HPALETTE* pPal) override;
  HRESULT get_BeforeViewPal(HPALETTE* pPal) override;
  HRESULT get_AfterViewBuffer(void** ppBuffer) override;
  HRESULT KpviewAction(int nActionID, WPARAM wParam, LPARAM lParam) override;
  HRESULT KpviewBarAction(int nActionID, WPARAM wParam, LPARAM lParam) override;
  HRESULT SetKpViewProcExtraData(DWORD_PTR dwExtra) override;
  HRESULT get_BeforeViewMask(void** ppMask) override;
  HRESULT get_AfterViewMask(void** ppMask) override;
  HRESULT OnPreViewEx(int nOptionSize, const char16_t* szTitle, void* pOption, UINT uID,
                      POINT* ID) override;
  HRESULT set_AfterViewMask(void* pMask) override;
  HRESULT set_AfterViewBuffer(void* pBuffer) override;
  HRESULT set_BeforeViewBuffer(void* pBuffer) override;
  HRESULT set_BeforeViewMask(void* pMask) override;
  HRESULT RefreshDocImg() override;

  // IGeneralUtil
  HRESULT AddCtrlToolTip(HWND hWndParent, UINT nCtrlID, UINT nStringID) override;
  HRESULT ToolTipRelayEvent(UINT uMessage, WPARAM wParam, LPARAM lParam) override;
  HRESULT AddCtrlToolTipEx(HINSTANCE hInstance, HWND hWndParent, UINT nCtrlID, UINT nStringID) override;
  HRESULT AddCtrlToolTipEx2(HINSTANCE hInstance, HWND hWndParent, UINT nCtrlID, UINT nStringID,
                            BOOL bAddCloneOnParent) override;

  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
    // S_OK is given for the preview interface alone. Any other interface, IGeneralUtil included,
    // gets S_FALSE, which tells the caller not to expect rich error information from it.
    return IsEqualIID(riid, IID_IKpViewProxy) ? S_OK : S_FALSE;
  }

  // The after view of the tiled mode asks for one area.
  bool RenderArea(const RECT& rect, DSAIK32PCB* pcb);
  // The pointer is borrowed and is null while there is no cache. It dangles once m_imageCache is
  // reset or replaced, so fetch it again rather than keeping it.
  RenderCache* ImageCache() { return m_imageCache.get(); }

 private:
  bool CallEffect(void* src, void* srcMask, void** ppDest, void** ppDestMask, DSAIK32PCB* pcb,
                  bool preview);
  bool BuildCaches(void* src, void* mask);
  HRESULT RenderFull(void** ppDest, void** ppDestMask, void* src, void* srcMask, DSAIK32PCB* pcb);
  HRESULT ApplyObjects();
  bool ShowObject(void* buffer, void* mask);
  void FreeAfter();
  bool HandBefore();
  HRESULT PickThumbnail(bool deep, int* lpCurrentPos, RECT* onlyRect);
  wxWindow* Dialog() const;

  // Becomes null by itself when the view window is destroyed, so test the result at each use, also
  // after calls that may close windows.
  CKpView* View() const { return m_view.get(); }
  // Weak because wx windows are destroyed by their parent; a strong or raw pointer could outlive
  // the window.
  wxWeakRef<CKpView> m_view;
  wxWeakRef<CKpCmdBar> m_bar;
  // A plain pointer that does not keep its target alive, and null until assigned. The same holds
  // for m_pcb.
  tagKPVIEWPARAM* m_param = nullptr;
  DSAIK32PCB* m_pcb = nullptr;
  // Starts at 1, not 0, so that a single object satisfies both IsFirstObj and IsLastObj before any
  // list of objects is filled in.
  int m_objCount = 1;
  std::vector<tagMultObj2> m_objects;
  int m_cur = 0;
  // Index 0 is before and index 1 is after. The braces zero both records, so their fields do not
  // start with garbage.
  KPVIEWIMAGE m_records[2]{};  // before, after
  int m_effectId = KPVIEW_EFFECT_PLUGIN;
  void* m_option = nullptr;
  void* m_effect = nullptr;
  // Raw pointers, unlike the caches below: destroying the members does not release the crop
  // buffers, so that takes an explicit step.
  void* m_cropBuf = nullptr;
  void* m_cropMask = nullptr;
  int m_supportMask = 0;
  bool m_tiled = false;
  // Freed together with this object. Members are destroyed in reverse order, so the mask cache
  // goes before the image cache.
  std::unique_ptr<RenderCache> m_imageCache;
  std::unique_ptr<RenderCache> m_maskCache;
};

}  // namespace dualview
