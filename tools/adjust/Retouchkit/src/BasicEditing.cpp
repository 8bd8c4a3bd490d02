/*
 * Runs the adjusting dialog on a picture, or replays the saved history on it without a dialog.
 * Callers reach the methods directly or by name through IDispatch, where a table ties each name
 * and its argument types to a call. The wizard calls all end in Run, which copies the caller's
 * buffers into a session, lets the dialog or the replay change that session and hands out fresh
 * copies. Options and colours stay in the object between calls, so they have to be set before the
 * wizard starts.
 */
#include "BasicEditing.h"

#include <cstring>
#include <string_view>

#include <wx/app.h>
#include <wx/settings.h>

#include "AdjustImageDlg.h"
#include "PanelActions.h"
#include "k32Base/k32Display.h"
#include "platform/TextCodec.h"
#include "trimwiz/ClipboardBackup.h"
#include "trimwiz/ClipboardPicture.h"
#include "trimwiz/ToolDispatch.h"
#include "trimwiz/ToolPicture.h"
#include "platform/ui/Messages.h"

namespace retouch {
namespace {

BSTR AllocText(std::string_view utf8) {
  const std::u16string text = platform::Utf8ToUtf16(utf8);
  // One extra unit holds the closing zero: 5 UTF-16 units take 12 bytes.
  auto* out = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (!out) return nullptr;
  std::memcpy(out, text.data(), text.size() * sizeof(char16_t));
  out[text.size()] = u'\0';
  return out;
}

wxWindow* MainWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// The methods by name; `self` is the object's IAdjustTool.
IBasicEditing& Basic(void* self) { return *static_cast<IBasicEditing*>(static_cast<IAdjustTool*>(self)); }

using namespace trimwiz::dispatch;
// Each lambda reads its arguments by position, so the accessor used on v[n] has to agree with the
// n-th type listed. Buffers travel as 64-bit integers and are turned back into handles.
constexpr platform::DispatchMethod kMethods[] = {
    kBackupClipboard,
    kRestoreClipboard,
    {u"EditClipboardBitmap", VT_BOOL, {VT_I4, VT_I4, VT_I4, VT_R4, VT_R4, VT_I4, VT_R4, VT_R4},
     [](void* s, const DispatchValue* v) {
       // This method is not part of the interface, so the call needs the concrete class.
       return Bool(static_cast<CBasicEditing&>(Basic(s)).EditClipboardBitmap(
           v[0].i4(), v[1].i4(), v[2].i4(), v[3].real, v[4].real, v[5].i4(), v[6].real, v[7].real));
     }},
    kGetThumbnail,
    kGetIcon,
    kGetMenuName,
    kGetSubMenuName,
    kGetOptionSize,
    kSetOptionData,
    kGetOptionData,
    kResetOptionData,
    kSetBackgroundColor,
    kSetTransparentColor,
    kDoWizardFromClipboard,
    kDoWizard,
    kDoAction,
    {u"DoAutoAdjust", VT_BOOL, {VT_I8, VT_I8, VT_I8},
     [](void* s, const DispatchValue* v) {
       return Bool(Basic(s).DoAutoAdjust(v[0].handle<HBUF32>(), v[1].handle<HBUF32>(), v[2].handle<HBUF32*>()));
     }},
    {u"EnableGamma", VT_EMPTY, {VT_I4},
     [](void* s, const DispatchValue* v) {
       Basic(s).EnableGamma(v[0].i4());
       return platform::DispatchResult{};
     }},
    {u"GetHelpString", VT_BSTR, {}, [](void* s, const DispatchValue*) { return Text(Basic(s).GetHelpString()); }},
};

}  // namespace

CBasicEditing::CBasicEditing(platform::ServerLock* lock) : ComObject(lock), m_lock(lock) {}

IDispatch* CBasicEditing::GetIcon() { return trimwiz::LoadToolIconPicture(m_lock); }

HRESULT CBasicEditing::QueryInterface(REFIID riid, void** ppv) {
  if (ppv && (IsEqualIID(riid, IDispatch::Iid()) || IsEqualIID(riid, DIID_BasicEditing))) {
    *ppv = static_cast<IBasicEditing*>(this);
    // The caller receives its own reference and has to release it.
    AddRef();
    return S_OK;
  }
  return ComObject::QueryInterface(riid, ppv);
}

HRESULT CBasicEditing::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CBasicEditing::GetIDsOfNames(REFIID riid, char16_t** names, UINT count, DWORD, LONG* ids) {
  return platform::DispatchIdsOfNames(kMethods, riid, names, count, ids);
}

HRESULT CBasicEditing::Invoke(LONG id, REFIID riid, DWORD, WORD flags, void* params, void* result, void*,
                              UINT* badArgument) {
  // The pointer must be cast to IAdjustTool before it becomes void*, because Basic() casts back
  // from exactly that type; with several base classes another base may lie at a different address.
  return platform::DispatchInvoke(kMethods, static_cast<IAdjustTool*>(static_cast<IBasicEditing*>(this)), id,
                                  riid, flags, static_cast<DISPPARAMS*>(params), static_cast<VARIANT*>(result),
                                  badArgument);
}

BSTR CBasicEditing::GetMenuName() { return AllocText(ToolText(211)); }
BSTR CBasicEditing::GetSubMenuName() { return AllocText(""); }
BSTR CBasicEditing::GetHelpString() { return AllocText(ToolText(210)); }

BOOL CBasicEditing::BackupClipboard() {
  // An empty string reports a failed backup; otherwise it is what RestoreClipboard needs later.
  m_clipboardBackup = trimwiz::BackupClipboardPicture("adjust");
  return m_clipboardBackup.empty() ? 0 : 1;
}

BOOL CBasicEditing::RestoreClipboard() { return trimwiz::RestoreClipboardPicture(m_clipboardBackup) ? 1 : 0; }

BOOL CBasicEditing::SetOptionData(void* block) { return ReadBasicOption(block, m_options) ? 1 : 0; }
BOOL CBasicEditing::GetOptionData(void* block) { return WriteBasicOption(block, m_options) ? 1 : 0; }

BOOL CBasicEditing::ResetOptionData() {
  // -1 stands for no colour chosen, and Run then picks one. The background and transparent colours
  // are not reset.
  m_fillColor = -1;
  m_clipValueE = m_clipValueF = 1.0f;
  m_options = BasicOptions{};
  m_options.clipValueA = m_options.clipValueB = 0.0;
  return 1;
}

void CBasicEditing::EnableGamma(LONG flag) {
  if (flag == 0) disp32NewScreenGamma(180, 180, 180);
}

LONG CBasicEditing::DoWizard(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) {
  return DoWizardEx(src, srcMask, dst, dstMask, 1);
}

LONG CBasicEditing::DoWizardEx(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask, LONG showUI) {
  // showUI also decides about the history: a silent run replays the saved records and must not
  // write them again.
  return Run(MainWindow(), showUI != 0, showUI != 0, src, srcMask, dst, dstMask);
}

LONG CBasicEditing::DoWizardWnd(HWND parent, HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask) {
  // Shows the dialog but leaves the saved history alone.
  return Run(parent ? platform::ui::GetHandleWindow(parent) : nullptr, true, false, src, srcMask, dst, dstMask);
}

BOOL CBasicEditing::EditClipboardBitmap(LONG fillColor, LONG transparentColor, LONG c, float a, float b, LONG d,
                                        float e, float f) {
  HBUF32 image = nullptr;
  int ppmX = 0, ppmY = 0;
  if (!trimwiz::ReadClipboardPicture(&image, &ppmX, &ppmY)) {
    ShowMessage(nullptr, 7);
    return 0;
  }
  BasicOptions options;
  options.resolutionX = ppmX;
  options.resolutionY = ppmY;
  options.clipboardSource = 1;
  options.clipValueA = a;
  options.clipValueB = b;
  options.clipValueC = c;
  options.clipValueD = d;
  // Replaces whatever options were set earlier, and they stay in force after this call.
  m_options = options;
  SetTransparentColor(transparentColor);
  m_fillColor = fillColor;
  m_clipValueE = e;
  m_clipValueF = f;

  HBUF32 result = nullptr;
  // Run returns 1 only when the edit was accepted; after a cancel the clipboard is left as it is
  // and no message appears here.
  const bool edited = DoWizard(image, nullptr, &result, nullptr) == 1;
  bool put = true;
  if (edited) {
    put = trimwiz::PutPictureOnClipboard(result, ppmX, ppmY);
    if (!put) ShowMessage(nullptr, 7);
  }
  // Run works on a copy, so the picture read above still belongs to this method, as does the
  // result.
  buf32Free(image);
  if (result) buf32Free(result);
  return edited && put ? 1 : 0;
}

LONG CBasicEditing::Run(wxWindow* parent, bool showUI, bool writeHistory, HBUF32 src, HBUF32 srcMask,
                        HBUF32* dst, HBUF32* dstMask) {
  HBUF32 probe = nullptr;
  // A trial allocation of 1024 by 1024 bytes, freed at once, reports a memory shortage before any
  // work starts.
  if (!buf32Alloc(&probe, 8, 1024, 1024, BUF32_KIND_PLAIN, nullptr) || !probe) {
    ShowMessage(nullptr, 7);
    return 0;
  }
  buf32Free(probe);
  int bpp = 0;
  // Only pictures with 3 bytes per pixel are taken; others are refused without a message.
  if (!src || !buf32GetWHU(src, nullptr, nullptr, &bpp) || bpp != 3) return 0;

  AdjustSession session;
  HBUF32 image = nullptr, mask = nullptr;
  if (!DupBuffer(src, &image) || !DupBuffer(srcMask, &mask)) {
    // The session does not own the copy yet, so it has to be freed here when copying the mask
    // fails.
    if (image) buf32Free(image);
    ShowMessage(nullptr, 7);
    return 0;
  }
  session.SetWorkingImage(image);
  session.SetMask(mask);
  session.transparentColor = m_transparent;
  // The window colour is asked only with a dialog: a silent run may have
  // no display, and the fill colour of a replay comes from its records.
  LONG fill = m_fillColor;
  if (fill == -1) fill = showUI ? LONG(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW).GetRGB()) : 0xFFFFFF;
  session.fillColor = uint32_t(fill);
  session.clipboardSource = m_options.clipboardSource;

  bool ok;
  if (showUI) {
    ok = RunAdjustImageDialog(parent, session);
  } else {
    ok = session.LoadHistory(HistoryPath(), PanelReplayers());
  }
  // Nothing has been handed out yet, so after a cancel or a failed replay the caller's slots are
  // unchanged.
  if (!ok) return 0;
  // The caller gets the dialog's result and, for the mask, a copy of what
  // it gave (none for none); a slot it owned is freed first.
  HBUF32 result = nullptr, resultMask = nullptr;
  // Both copies are made before either slot is touched, so a failure here leaves the caller's
  // buffers intact.
  if ((dst && !DupBuffer(session.WorkingImage(), &result)) || (dstMask && !DupBuffer(srcMask, &resultMask))) {
    if (result) buf32Free(result);
    ShowMessage(nullptr, 7);
    return 0;
  }
  auto handOut = [src, srcMask](HBUF32* slot, HBUF32 made) {
    if (!slot) return;
    // A slot may hold one of the inputs, which the caller still owns; freeing it would pull the
    // source away.
    if (*slot && *slot != src && *slot != srcMask) buf32Free(*slot);
    *slot = made;
  };
  handOut(dst, result);
  handOut(dstMask, resultMask);
  // Reached only after success, so a cancelled dialog keeps the earlier history.
  if (writeHistory) session.SaveHistory(HistoryPath());
  return 1;
}

}  // namespace retouch
