#pragma once
// The interface of the before/after preview server of the settings dialogs
// (implemented by the Dualview library): the in-process
// component class KpViewProxy ("Dualview.KpViewProxy"), created by its class
// id through CoCreateInstance. Its interfaces keep their method order.

#include "kpibase/KpViewParam.h"
#include "platform/Com.h"

// {41804EDE-3E58-4435-A579-93D4F4993BBB}
constexpr CLSID CLSID_KpViewProxy = platform::GuidFromText("{41804EDE-3E58-4435-A579-93D4F4993BBB}");
// {86498B54-7E3D-4796-902D-BDBA96479353}
constexpr IID LIBID_DUALVIEWLib = platform::GuidFromText("{86498B54-7E3D-4796-902D-BDBA96479353}");
// The event interface (no methods).
constexpr IID DIID__IKpViewProxyEvents = platform::GuidFromText("{D6BAAC03-6F66-4AF6-B994-45F4FB470FBB}");
constexpr const char* kKpViewProxyProgId = "Dualview.KpViewProxy.1";
constexpr const char* kKpViewProxyVersionIndependentProgId = "Dualview.KpViewProxy";

// Effect ids of InitKpView: a plug-in action, a format conversion; any other
// value is an effect of the effect library.
constexpr int KPVIEW_EFFECT_PLUGIN = -1;
constexpr int KPVIEW_EFFECT_FORMAT = -2;

// KpviewAction 6: the handle of a view into *(HWND*)lParam; wParam 1 names
// the after view, 0 the before view.
constexpr int KPVIEW_ACTION_GETVIEW = 6;

// The shapes of the effect function (pfnEffectAction), chosen by effect id
// and the record's bSupportMask; a 0 result is a failure.
using KPVIEW_PLUGIN_MASK_FN = int (*)(int quality, void* options, int srcType, void* src,
                                      void* srcMask, void** ppDest, void** ppDestMask,
                                      int* result1, int* result2, DSAIK32PCB* pcb);
using KPVIEW_PLUGIN_FN = int (*)(int quality, void* options, int srcType, void* src,
                                 void* srcMask, void** ppDest, DSAIK32PCB* pcb);
using KPVIEW_FORMAT_FN = int (*)(tagKPVIEWPARAM* param);
using KPVIEW_EFFECT_MASK_FN = int (*)(int effectId, int quality, void* options, int srcType,
                                      void* src, void* srcMask, void** ppDest, void** ppDestMask,
                                      int* result1, int* result2, DSAIK32PCB* pcb);
using KPVIEW_EFFECT_FN = int (*)(int effectId, int quality, void* options, int srcType, void* src,
                                 void* srcMask, void** ppDest, DSAIK32PCB* pcb);
// The tiled mode (InitKpViewExx) renders one tile at a time: the effect
// writes the rectangle's result into the image block (and the mask block
// when given) at its full-image position.
using KPVIEW_TILE_FN = int (*)(int quality, void* options, int srcType, void* src, void* srcMask,
                               BYTE* imageBlock, BYTE* maskBlock, RECT rect, DSAIK32PCB* pcb);

// Told when the before view changes: (command window, before record).
using KPVIEW_MSGCALLBACK = int (*)(HWND commandWindow, void* beforeRecord);

// The view image record (20 bytes on the original platform).
struct KPVIEWIMAGE {
  int32_t size;
  int32_t type;
  void* buffer;
  void* mask;
  HPALETTE palette;
};

struct IKpViewProxy : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{C7A07A51-5471-46D7-A522-EE556335A5F2}"); }
  virtual HRESULT InitKpView(UINT nStaticID, UINT nBenchmarkCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                             int nEffectID, void* pOption, void* pfnEffectAction) = 0;
  virtual HRESULT InitKpViewEx(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                               int nEffectID, void* pOption, void* pfnEffectAction,
                               KPVIEW_MSGCALLBACK lpMsgCallback) = 0;
  virtual HRESULT InitKpViewExx(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                                int nEffectID, void* pOption, void* pfnEffectAction,
                                KPVIEW_MSGCALLBACK lpMsgCallback) = 0;
  virtual HRESULT InitKpViewEx2(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                                int nEffectID, void* pOption, void* pfnEffectAction,
                                KPVIEW_MSGCALLBACK lpMsgCallback, DWORD dwViews) = 0;
  virtual HRESULT RefreshKpView() = 0;
  virtual HRESULT AddToStylebox(int nOptionSize, const char16_t* szStyleboxTitle,
                                const char16_t* szRef, BOOL bUpdate) = 0;
  virtual HRESULT AddToStylebox2(void* pOptionIn, int nOptionSize, const char16_t* szStyleboxTitle,
                                 const char16_t* szRef, BOOL bUpdate) = 0;
  virtual HRESULT OnPreView(int nOptionSize, const char16_t* szTitle, void* pOption) = 0;
  virtual HRESULT ApplyToDocImg() = 0;
  virtual int IsFirstObj(int nObjOrder) = 0;
  virtual int IsLastObj(int nObjOrder) = 0;
  virtual int OnPrevObj() = 0;
  virtual int OnNextObj() = 0;
  virtual int get_NumOfSelectedObjs() = 0;
  virtual HRESULT OnPickObjByIIO(UINT nBenchmarkCtrlID, int* lpCurrentPos) = 0;
  virtual HRESULT FreeDestBufOnCancel() = 0;
  virtual HRESULT OnThumbnail(const char16_t* szTitle, int* lpCurrentPos) = 0;
  virtual HRESULT InvalidateKpView() = 0;
  virtual HRESULT DupAfterViewBuffer(void** lppBuffer) = 0;
  virtual HRESULT FreeDupAfterViewBuffer(void* lpBufferForFree) = 0;
  virtual HRESULT get_AfterViewPal(HPALETTE* pPal) = 0;
  virtual HRESULT ResetDoEffectCallBack(void* pfnDoEffectCallBack, void* pItOption) = 0;
  virtual HRESULT EnableEyeDropBtn(BOOL bEnable, BOOL bSink) = 0;
  virtual HRESULT EnableEyeDrop(BOOL bEnable) = 0;
  virtual HRESULT ResetOrgView(void* pImgBuf, void* pMaskBuf) = 0;
  virtual HRESULT get_BeforeViewBuffer(void** ppBuffer) = 0;
  virtual HRESULT OnThumbnailForRGB48(const char16_t* szTitle, int* lpCurrentPos) = 0;
  virtual HRESULT OnThumbnailUnRefresh(RECT* pRect, int* lpCurrentPos) = 0;
  virtual HRESULT EnableColorInfo(BOOL bEnable) = 0;
  virtual HRESULT EnableColorInfoInResizedBuf(BOOL bEnable, float factor) = 0;
  virtual HRESULT ShowHideKpView(BOOL bShow) = 0;
  virtual HRESULT GetKpViewCmdWindowHandle(HWND* pHwnd) = 0;
  virtual HRESULT dup_AfterViewPal(HPALETTE* pPal) = 0;
  virtual HRESULT get_BeforeViewPal(HPALETTE* pPal) = 0;
  virtual HRESULT get_AfterViewBuffer(void** ppBuffer) = 0;
  virtual HRESULT KpviewAction(int nActionID, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT KpviewBarAction(int nActionID, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT SetKpViewProcExtraData(DWORD_PTR dwExtra) = 0;
  virtual HRESULT get_BeforeViewMask(void** ppMask) = 0;
  virtual HRESULT get_AfterViewMask(void** ppMask) = 0;
  virtual HRESULT OnPreViewEx(int nOptionSize, const char16_t* szTitle, void* pOption, UINT uID,
                              POINT* ID) = 0;
  virtual HRESULT set_AfterViewMask(void* pMask) = 0;
  virtual HRESULT set_AfterViewBuffer(void* pBuffer) = 0;
  virtual HRESULT set_BeforeViewBuffer(void* pBuffer) = 0;
  virtual HRESULT set_BeforeViewMask(void* pMask) = 0;
  virtual HRESULT RefreshDocImg() = 0;

 protected:
  ~IKpViewProxy() = default;
};
constexpr IID IID_IKpViewProxy = IKpViewProxy::Iid();

struct IGeneralUtil : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{8DAC48C2-22DD-4151-85DA-CA6BFBE79311}"); }
  virtual HRESULT AddCtrlToolTip(HWND hWndParent, UINT nCtrlID, UINT nStringID) = 0;
  virtual HRESULT ToolTipRelayEvent(UINT uMessage, WPARAM wParam, LPARAM lParam) = 0;
  virtual HRESULT AddCtrlToolTipEx(HINSTANCE hInstance, HWND hWndParent, UINT nCtrlID,
                                   UINT nStringID) = 0;
  virtual HRESULT AddCtrlToolTipEx2(HINSTANCE hInstance, HWND hWndParent, UINT nCtrlID,
                                    UINT nStringID, BOOL bAddCloneOnParent) = 0;

 protected:
  ~IGeneralUtil() = default;
};
constexpr IID IID_IGeneralUtil = IGeneralUtil::Iid();

struct ISupportErrorInfo : IUnknown {
  static constexpr IID Iid() { return platform::GuidFromText("{DF0B3D60-548F-101B-8E65-08002B2BD119}"); }
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID riid) = 0;

 protected:
  ~ISupportErrorInfo() = default;
};

// Callback codes the server sends beside those of the plug-in protocol.
constexpr int KPVIEW_CB_RESULT_WRITTEN = 8;
constexpr int KPVIEW_CB_ADD_DIALOG = 272;
constexpr int KPVIEW_CB_UNDO = 1002;
constexpr int KPVIEW_CB_REDO = 1003;
constexpr int KPVIEW_CB_ADD_PRESET = 1004;
constexpr int KPVIEW_CB_OBJECT_COUNT = 1005;
constexpr int KPVIEW_CB_OBJECTS2 = 1009;
constexpr int KPVIEW_CB_ADD_PRESET_DIRECT = 2003;

// The request of the preset add dialog.
struct KPVIEWADDREQUEST {
  void* sample;
  const char* title;
  void* options;
  int32_t optionSize;
  char reference[20];  // 17 bytes and padding
  int32_t reserved;
  DSAIK32PCB* pcb;
};

// The preset record sent with KPVIEW_CB_ADD_PRESET.
struct KPVIEWPRESET {
  void* sample;
  int32_t reserved;
  char name[260];
  void* options;
  int32_t optionSize;
  char reference[20];
};
