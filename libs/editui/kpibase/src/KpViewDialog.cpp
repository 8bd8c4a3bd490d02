/*
 * Shows a plug-in's settings with a live preview and returns the chosen options. IKpViewDialog is
 * the object the plug-in code holds; it creates a CKpViewDialog on demand and forwards calls to
 * it, and the dialog reports its messages back to it. CKpViewDialog keeps copies of the options,
 * so the caller's block stays unchanged until OnOK. Preview requests run through
 * vfnDoEffectCallBack or its tile form into the plug-in with the current copy. The options must be
 * ready before the window opens, and the wrapper must be attached before OnInitDialog.
 */
#include "kpibase/KpViewDialog.h"

#include <cstring>

#include <wx/utils.h>

#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/DialogControls.h"

namespace {

constexpr int kPlaceOptions = 418;
constexpr UINT kTimerMs = 1000;
// Counts the closing zero, so a text holds at most 127 units.
constexpr size_t kWideMax = 128;
// The same length that CheckRefName compares, so cutting a name here loses nothing that check
// looks at.
constexpr size_t kNameMax = 15;
constexpr size_t kMenuTextMax = 127;

std::u16string Wide(const std::string& text) {
  std::u16string wide = platform::Utf8ToUtf16(text);
  if (wide.size() > kWideMax - 1) wide.resize(kWideMax - 1);
  return wide;
}

// Takes the pointer by reference so that it is null afterwards and a second release does nothing.
void ReleaseOption(IOption*& option) {
  if (option) option->Release();
  option = nullptr;
}

}  // namespace

// ---- IKpViewDialog ---------------------------------------------------------------

IKpViewDialog::IKpViewDialog(CKPIPlugin* plugin, UINT templ) : IKPIDialog(plugin, templ) {}

IKpViewDialog::~IKpViewDialog() {
  // Detaches the wrapper from the dialog, which would otherwise go on passing messages to an
  // object that is gone.
  if (m_pViewDialog && m_wnd) m_pViewDialog->SetCKIKpViewDB(nullptr);
}

CDialog* IKpViewDialog::Dialog() const { return GetViewDialog(); }

// m_wnd marks that the dialog object exists, so repeated calls keep the first one. The wrapper is
// attached here, before any window is made, because CKpViewDialog::OnInitDialog fails without it.
BOOL IKpViewDialog::CreateDialogInstance() {
  if (m_wnd) return TRUE;
  m_pViewDialog = new CKpViewDialog(m_pPlugin, m_nTemplate, nullptr);
  m_pViewDialog->SetCKIKpViewDB(this);
  m_pViewDialog->SetRCInstance(m_hModule);
  m_pResize = m_pViewDialog;
  m_wnd = m_pViewDialog;
  return TRUE;
}

BOOL IKpViewDialog::Create(HINSTANCE module, UINT templ, HWND parent) {
  m_hModule = module;
  if (!CreateDialogInstance()) return 2;
  m_pViewDialog->SetRCInstance(module);
  // The resource handle is shared by the whole program. It points at the plug-in's module only
  // while the template is looked up, and is put back whether or not the creation worked.
  HINSTANCE previous = AfxGetResourceHandle();
  if (module) AfxSetResourceHandle(module);
  const BOOL made = m_pViewDialog->CDialog::Create(templ, platform::ui::GetHandleWindow(parent));
  if (module) AfxSetResourceHandle(previous);
  return made;
}

// Uses the parameter block stored earlier by the wrapper; the DWORD argument is ignored.
INT_PTR IKpViewDialog::DoModal(HINSTANCE module, UINT templ, DWORD, HWND parent) {
  return RunPluginDialog(module, templ, m_pParam, parent);
}

INT_PTR IKpViewDialog::RunPluginDialog(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, HWND owner) {
  m_hModule = module;
  m_pParam = param;
  // MyAction treats a result of 2 like a cancel, so it applies nothing.
  if (!CreateDialogInstance()) return 2;
  // Set again because EnablePartialRender may have created the dialog before the module was known.
  m_pViewDialog->SetRCInstance(module);
  return m_pViewDialog->DoModal(module, templ, param,
                                owner ? platform::ui::GetHandleWindow(owner) : nullptr);
}

// Creates the dialog if needed, since the plug-in calls this before running it. The forwarding
// methods below do nothing while there is no dialog.
void IKpViewDialog::EnablePartialRender(int enable) {
  if (CreateDialogInstance()) m_pViewDialog->EnablePartialRender(enable);
}

void IKpViewDialog::vfnSetPaintByIKpViewDB(int paint) {
  if (GetViewDialog()) m_pViewDialog->SetPaintByIKpViewDB(paint);
}

void* IKpViewDialog::GetOptionPtr() const { return GetViewDialog() ? m_pViewDialog->GetOptionPtr() : nullptr; }

tagKPVIEWPARAM* IKpViewDialog::GetKpViewParam() const {
  return GetViewDialog() ? m_pViewDialog->GetKpViewParam() : nullptr;
}

// Null while there is no dialog or while it has no parameter block, so callers have to test the
// result.
DSAIK32PCB* IKpViewDialog::GetPCB() const {
  tagKPVIEWPARAM* param = GetKpViewParam();
  return param ? param->pdsPCB : nullptr;
}

void IKpViewDialog::SetKpViewStyle(DWORD style) {
  if (GetViewDialog()) m_pViewDialog->SetKpViewStyle(style);
}

void IKpViewDialog::MoveTimeMark(enumTimeMark mark) {
  if (GetViewDialog()) m_pViewDialog->MoveTimeMark(mark);
}

IKpViewProxy* IKpViewDialog::GetKpViewProxyPtr() const {
  return GetViewDialog() ? m_pViewDialog->GetKpViewProxyPtr() : nullptr;
}

// With no dialog to forward to, this answers 0, which means failure.
int IKpViewDialog::vfnDoKpiActionEx(int actionParam, void* options, int imageType, void* src,
                                    void* srcMask, void** ppDest, void** ppDestMask, int* r1,
                                    int* r2, DSAIK32PCB* pcb) {
  return GetViewDialog() ? m_pViewDialog->vfnDoKpiActionEx(actionParam, options, imageType, src, srcMask,
                                                          ppDest, ppDestMask, r1, r2, pcb)
                         : 0;
}

int IKpViewDialog::vfnDoKpiActionExx(int actionParam, void* options, int imageType, void* src,
                                     void* srcMask, unsigned char* data, unsigned char* data2,
                                     RECT rect, DSAIK32PCB* pcb) {
  return GetViewDialog() ? m_pViewDialog->vfnDoKpiActionExx(actionParam, options, imageType, src,
                                                           srcMask, data, data2, rect, pcb)
                         : 0;
}

// ---- CKpViewDialog ---------------------------------------------------------------

CKpViewDialog::CKpViewDialog() { Init(); }
CKpViewDialog::CKpViewDialog(UINT nIDTemplate, wxWindow* pParent) : CKpViewDlgBase(nIDTemplate, pParent) {
  Init();
}
CKpViewDialog::CKpViewDialog(CKPIPlugin* plugin) : m_pPlugin(plugin) { Init(); }
CKpViewDialog::CKpViewDialog(CKPIPlugin* plugin, UINT nIDTemplate, wxWindow* pParent)
    : CKpViewDlgBase(nIDTemplate, pParent), m_pPlugin(plugin) {
  Init();
}

void CKpViewDialog::Init() { SetKeepTimer(1); }

CKpViewDialog::~CKpViewDialog() { free_option(); }

// The options are prepared before the window opens, because its controls and preview read them. If
// that fails, the 0 returned here makes MyAction fail as well.
INT_PTR CKpViewDialog::DoModal(HINSTANCE module, UINT templ, tagKPVIEWPARAM* param, wxWindow* parent) {
  if (!init_option(param ? param->pOptions : nullptr)) return 0;
  return CKpViewDlgBase::DoModal(module, templ, param, parent);
}

// Makes three clones of the plug-in's options: the one being edited, the one last shown in the
// preview, and a scratch block for OnPreview. Without a plug-in there is nothing to prepare and it
// succeeds. Having no option prototype counts as failure, just like a failed clone.
int CKpViewDialog::init_option(void* callerOptions) {
  if (!m_pPlugin) return 1;
  free_option();
  IOption* prototype = m_pPlugin->_GetOptionInstance();
  if (prototype) {
    m_pCurrent = prototype->Clone();
    m_pPreviewed = prototype->Clone();
    m_pScratch = prototype->Clone();
  }
  if (!m_pCurrent || !m_pPreviewed || !m_pScratch) {
    free_option();
    KpiRecordError(KPIERR_NO_MEMORY, 1, 1002, kPlaceOptions);
    return 0;
  }
  // The caller's values are the starting point; the plug-in's defaults are used only when it
  // passed none.
  if (callerOptions) {
    m_pCurrent->LoadFrom(callerOptions);
  } else {
    m_pPlugin->vfnGetDefaultOption(m_pCurrent->GetData());
  }
  // Starting equal makes vfnUpdateKpView do nothing until a setting really changes.
  m_pPreviewed->Assign(*m_pCurrent);
  std::memset(m_pScratch->GetData(), 0, static_cast<size_t>(m_pScratch->GetSize()));
  return 1;
}

void CKpViewDialog::free_option() {
  ReleaseOption(m_pCurrent);
  ReleaseOption(m_pPreviewed);
  ReleaseOption(m_pScratch);
}

BOOL CKpViewDialog::OnInitDialog() {
  if (m_pPlugin) {
    // A second value of 0 is taken as "not stated" and becomes 1024. Both values are set before
    // the base class initialises.
    const int second = m_pPlugin->vfnGetItemValue(KPIV_PREVIEW_SETTING2);
    SetPreviewSettings(m_pPlugin->vfnGetItemValue(KPIV_PREVIEW_SETTING1), second ? second : 1024);
  }
  if (!CKpViewDlgBase::OnInitDialog()) return FALSE;
  OnControl(IDC_KPVIEW_PICKOBJ, BN_CLICKED, [this] { OnPickObjByIIO(); });
  OnControl(IDC_KPVIEW_THUMBNAIL, BN_CLICKED, [this] { OnThumbnail(); });
  OnControl(IDC_KPVIEW_STYLEBOX, BN_CLICKED, [this] { OnAddToStylebox(); });
  OnControl(IDC_KPVIEW_FULLVIEW, BN_CLICKED, [this] { OnPreview(); });
  ForwardControlNotifications(this, [this](UINT msg, WPARAM w, LPARAM l) {
    // Typing in an edit field moves the time mark even before the dialog counts as initialised;
    // the wrapper has to wait for that.
    if (msg == WM_COMMAND && LOWORD(w) != 0 && HIWORD(w) == EN_CHANGE) MoveTimeMark(TM_CHANGED);
    if (m_bInitialised && m_pWrapper)
      m_pWrapper->vfnMessageProc(GetSafeHwnd(), msg, static_cast<UINT>(w), static_cast<LONG>(l));
  });
  if (!m_pWrapper) return FALSE;
  const BOOL result = m_pWrapper->OnInitDialog();
  // Set only after the wrapper's own OnInitDialog, so that messages caused by filling the controls
  // do not reach its message handler too early.
  m_bInitialised = 1;
  StartTimer(kTimerMs);
  return result;
}

// The base class goes first, so the wrapper finds its work already done.
void CKpViewDialog::OnPostInitDialog() {
  CKpViewDlgBase::OnPostInitDialog();
  if (m_pWrapper) m_pWrapper->OnPostInitDialog();
}

void CKpViewDialog::RegisterCtrl(CRelayoutControl* layout) {
  // The preview area takes the growth; the settings keep to the bottom
  // left and OK and Cancel to the bottom right.
  layout->RegisterAllCtrl(this, CRelayoutControl::LS_FixWHAlignLB);
  layout->ModifyRegisteredCtrl(static_cast<UINT>(IDC_KPVIEW_PREVIEW), CRelayoutControl::LS_FullResizable);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)})
    layout->ModifyRegisteredCtrl(id, CRelayoutControl::LS_FixWHAlignRB);
}

void CKpViewDialog::OnPaint(wxDC& dc) {
  // The base class steps aside only when the wrapper is attached, initialised and has asked to
  // paint.
  if (m_bInitialised && m_pWrapper && m_bPaintByWrapper) return;
  CKpViewDlgBase::OnPaint(dc);
}

// The base class handles the message first and its result is returned, so the wrapper can react to
// a message but not change the answer.
LRESULT CKpViewDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CKpViewDlgBase::WindowProc(msg, wParam, lParam);
  if (m_bInitialised && m_pWrapper)
    m_pWrapper->vfnMessageProc(GetSafeHwnd(), msg, static_cast<UINT>(wParam), static_cast<LONG>(lParam));
  // The low word is the control's id and the high word the notification. 0x030003E9 means
  // EN_CHANGE (0x0300) from control 1001.
  if (msg == WM_COMMAND && LOWORD(wParam) != 0 && HIWORD(wParam) == EN_CHANGE) MoveTimeMark(TM_CHANGED);
  return result;
}

// Renders a preview with the settings as they stand now. The image type and quality level come
// from the parameter block, so the dialog must have been started with one.
int CKpViewDialog::vfnDoEffectCallBack(void* src, void* srcMask, void** ppDest, void** ppDestMask,
                                       DSAIK32PCB* pcb) {
  tagKPVIEWPARAM* param = GetKpViewParam();
  return vfnDoKpiActionEx(param->nQualityLevel, GetOptionPtr(), param->nSrcImageType, src, srcMask,
                          ppDest, ppDestMask, nullptr, nullptr, pcb);
}

// Tile form of the same path: the effect writes into raw image and mask memory for the given
// rectangle instead of making new buffers.
int CKpViewDialog::vfnDoTileEffectCallBack(void* src, void* srcMask, BYTE* image, BYTE* mask,
                                           RECT rect, DSAIK32PCB* pcb) {
  tagKPVIEWPARAM* param = GetKpViewParam();
  return vfnDoKpiActionExx(param->nQualityLevel, GetOptionPtr(), param->nSrcImageType, src, srcMask,
                           image, mask, rect, pcb);
}

// The options argument is ignored on purpose of the signature: the dialog's own current copy is
// used. The plug-in's MyDoKpiActionEx then takes care of the object list and the result mask.
int CKpViewDialog::vfnDoKpiActionEx(int actionParam, void*, int imageType, void* src, void* srcMask,
                                    void** ppDest, void** ppDestMask, int* r1, int* r2,
                                    DSAIK32PCB* pcb) {
  if (!m_pPlugin) return 0;
  return m_pPlugin->MyDoKpiActionEx(actionParam, GetOptionPtr(), imageType, src, srcMask, ppDest,
                                    ppDestMask, r1, r2, pcb);
}

int CKpViewDialog::vfnDoKpiActionExx(int actionParam, void*, int imageType, void* src,
                                     void* srcMask, unsigned char* data, unsigned char* data2,
                                     RECT rect, DSAIK32PCB* pcb) {
  if (!m_pPlugin) return 0;
  return m_pPlugin->MyDoKpiActionExx(actionParam, GetOptionPtr(), imageType, src, srcMask, data,
                                     data2, rect, pcb);
}

void CKpViewDialog::vfnUpdateKpView() {
  // Rendering is costly, so nothing happens while the current options equal those last shown.
  if (!m_pCurrent || !m_pPreviewed || m_pCurrent->IsEqual(*m_pPreviewed)) return;
  if (IKpViewProxy* proxy = GetKpViewProxyPtr()) {
    wxBusyCursor wait;
    proxy->RefreshKpView();
    if (GetDocImgFlag() == 1) proxy->RefreshDocImg();
  }
  // Recorded after the refresh, so the next call compares against what the preview now shows.
  m_pPreviewed->Assign(*m_pCurrent);
}

// Writes the accepted settings to the caller's block if there is one. A plug-in with
// KPIV_HAND_BACK_OPTIONS also gets them in its own option instance.
void CKpViewDialog::vfnUpdateOptions() {
  if (!m_pCurrent) return;
  if (void* caller = GetKpViewParam()->pOptions) m_pCurrent->SaveTo(caller);
  if (m_pPlugin && m_pPlugin->vfnGetItemValue(KPIV_HAND_BACK_OPTIONS) && m_pPlugin->_GetOptionInstance())
    m_pPlugin->_GetOptionInstance()->Assign(*m_pCurrent);
}

// Without a wrapper this and the next two answer 1, which lets the button handlers carry on.
int CKpViewDialog::vfnGetAutoOption(void* options, int apply) {
  return m_pWrapper ? m_pWrapper->vfnGetAutoOption(options, apply) : 1;
}

int CKpViewDialog::vfnGetAddStyleboxString(char* title) {
  return m_pWrapper ? m_pWrapper->vfnGetAddStyleboxString(title) : 1;
}

int CKpViewDialog::vfnGetMsgFromAddToStylebox() {
  return m_pWrapper ? m_pWrapper->vfnGetMsgFromAddToStylebox() : 1;
}

// Builds the two texts for a stylebox entry: the title shown and the plug-in's name as reference.
// The wrapper may supply the title; otherwise it is made from the menu text.
void CKpViewDialog::GetWCharAddPal(std::u16string& title, std::u16string& reference) {
  std::string name = m_pPlugin ? m_pPlugin->LoadRCString(static_cast<UINT>(m_pPlugin->vfnGetItemValue(KPIV_NAME_ID))) : "";
  if (name.size() > kNameMax) name.resize(kNameMax);
  reference = Wide(name);
  // Zero-filled, so if no wrapper writes a title the text is empty and the menu text is used. The
  // wrapper has 128 bytes to write into, including the closing zero.
  char own[kWideMax] = {};
  vfnGetAddStyleboxString(own);
  own[kWideMax - 1] = '\0';
  std::string text = own;
  if (text.empty() && m_pPlugin) {
    text = m_pPlugin->LoadRCString(static_cast<UINT>(m_pPlugin->vfnGetItemValue(KPIV_MENU_TEXT_ID)));
    if (text.size() > kMenuTextMax) text.resize(kMenuTextMax);
    // Drops the first '&', which marks the menu's shortcut key, and cuts at the first dot: "&Lens
    // Flare..." becomes "Lens Flare".
    if (const size_t amp = text.find('&'); amp != std::string::npos) text.erase(amp, 1);
    if (const size_t dot = text.find('.'); dot != std::string::npos) text.resize(dot);
  }
  title = Wide(text);
}

void CKpViewDialog::OnOK() {
  IKpViewProxy* proxy = GetKpViewProxyPtr();
  if (!proxy) {
    EndDialog(0);
    return;
  }
  // Returns without EndDialog, so the dialog stays open when the settings are not accepted.
  if (!vfnGetAutoOption(GetOptionPtr(), 1)) return;
  SwitchBufferTo(0);
  tagKPVIEWPARAM* param = GetKpViewParam();
  bool ok = true;
  if (param->nActionType & KPIACT_PREVIEW) {
    if (m_pPlugin) m_pPlugin->EnableProgressInterrupt(1);
    const HRESULT hr = proxy->ApplyToDocImg();
    if (m_pPlugin) m_pPlugin->EnableProgressInterrupt(0);
    // A failed apply ends with 0, so MyAction reports failure and the caller's options stay as
    // they were.
    if (hr < 0) {
      EndDialog(0);
      return;
    }
  } else if ((param->nActionType & KPIACT_DIALOG) && (param->nActionType & KPIACT_STYLEBOX)) {
    std::u16string title, reference;
    GetWCharAddPal(title, reference);
    // Only E_INVALIDARG counts as a refusal. The dialog still closes with IDOK then, but the
    // options are not written back.
    ok = proxy->AddToStylebox2(m_pCurrent->GetSaveData(), m_pCurrent->GetSaveSize(), title.c_str(),
                               reference.c_str(), 1) != E_INVALIDARG;
  }
  // The same hand-over as in MyActionWithMask, for offsets gathered while the dialog was applying.
  // They are freed even if there is no callback, so they are not reported twice.
  if (m_pPlugin && m_pPlugin->GetCallBackFuncPtr() && m_pPlugin->GetOffsetInfo()) {
    DSAIK32PCB* pcb = m_pPlugin->GetCallBackFuncPtr();
    if (pcb->pProcessCBFct)
      pcb->pProcessCBFct(KPICB_RESULT_WRITTEN, 0, reinterpret_cast<INT_PTR>(m_pPlugin->GetOffsetInfo()),
                         pcb->pData);
    m_pPlugin->FreeOffsetInfo();
  }
  if (param->pOptions && ok) vfnUpdateOptions();
  EndDialog(IDOK);
}

void CKpViewDialog::OnPreview() {
  IKpViewProxy* proxy = GetKpViewProxyPtr();
  if (!vfnGetAutoOption(GetOptionPtr(), 1) || !proxy) return;
  // Switched to 0 for the full view and back to 1 afterwards. OnOK makes the first switch only,
  // because it goes on to close the dialog.
  SwitchBufferTo(0);
  const std::u16string title = Wide(GetTitle().utf8_string());
  if (m_pPlugin) m_pPlugin->EnableProgressInterrupt(1);
  proxy->OnPreViewEx(m_pScratch ? m_pScratch->GetSize() : 0, title.c_str(),
                     m_pScratch ? m_pScratch->GetData() : nullptr, 0,
                     m_pPlugin ? m_pPlugin->GetOffsetInfo() : nullptr);
  if (m_pPlugin) m_pPlugin->EnableProgressInterrupt(0);
  SwitchBufferTo(1);
}

void CKpViewDialog::OnThumbnail() {
  IKpViewProxy* proxy = GetKpViewProxyPtr();
  // The settings are fetched before the proxy is tested, so the wrapper is asked even if no
  // thumbnails can be shown.
  if (!vfnGetAutoOption(GetOptionPtr(), 1) || !proxy) return;
  const std::u16string title = Wide(GetTitle().utf8_string());
  int position = 0;
  proxy->OnThumbnail(title.c_str(), &position);
}

void CKpViewDialog::OnAddToStylebox() {
  IKpViewProxy* proxy = GetKpViewProxyPtr();
  if (!m_pCurrent || !vfnGetAutoOption(m_pCurrent->GetSaveData(), 1) || !vfnGetMsgFromAddToStylebox())
    return;
  MoveTimeMark(TM_REFRESH);
  // SendMessage returns only when the timer message has been handled, so that work is finished
  // before the title and options are read.
  SendMessage(WM_TIMER, KPVIEW_TIMER_ID, 0);
  std::u16string title, reference;
  GetWCharAddPal(title, reference);
  if (proxy)
    proxy->AddToStylebox2(m_pCurrent->GetSaveData(), m_pCurrent->GetSaveSize(), title.c_str(),
                          reference.c_str(), 0);
}

void CKpViewDialog::OnPickObjByIIO() {
  IKpViewProxy* proxy = GetKpViewProxyPtr();
  // Picking makes sense only with a choice, so one selected object or none is ignored.
  if (!proxy || proxy->get_NumOfSelectedObjs() <= 1) return;
  int position = 0;
  proxy->OnPickObjByIIO(IDC_KPVIEW_PICKOBJ, &position);
}
