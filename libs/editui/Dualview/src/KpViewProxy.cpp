/*
 * Runs the preview of an effect inside a dialog and writes the final result into the caller's
 * buffers. InitKpViewEx2 comes first: it stores the parameter record, builds the view and bar and
 * renders once, and the refresh, apply, object and thumbnail calls work on what it stored.
 * m_records[0] is the before picture, which the record does not own; m_records[1] is the after
 * picture, freed here. The effect runs on whole buffers through CallEffect or, in tiled mode, cell
 * by cell through RenderArea. g_active links callbacks that carry no context to the current
 * server.
 */
#include "KpViewProxy.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <wx/tooltip.h>
#include <wx/utils.h>

#include "PreviewDialogs.h"
#include "k32Base/k32Base.h"
#include "k32Base/k32Palette.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/MessageBox.h"
#include "platform/Modules.h"
#include "kpibase/ThumbPick.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"

namespace dualview {
namespace {

constexpr int kTile = 256;
constexpr size_t kReferenceField = 17;
constexpr size_t kTitleField = 128;
constexpr DWORD kDefaultViews = 9;
constexpr int kErrorPlace = 942;

// One preview is active at a time: its dialog, module, quality level and
// the view's message callback are kept for the process.
struct Active {
  HWND dialog = nullptr;
  HINSTANCE module = nullptr;
  int quality = 0;
  KPVIEW_MSGCALLBACK msgCallback = nullptr;
  CKpViewProxy* server = nullptr;
  KPI_PROCESS_CB hostCallback = nullptr;
};
Active g_active;

// Answers 0 without a pcb or callback, which leaves the caller's default standing, such as the
// object count of 1.
int ReportHost(DSAIK32PCB* pcb, int code, INT_PTR p1, INT_PTR p2, void* data) {
  return pcb && pcb->pProcessCBFct ? pcb->pProcessCBFct(code, p1, p2, data) : 0;
}

// Clears the caller's pointer as well, so a second call on the same variable does nothing. A
// handle that fails the validity check is only forgotten.
void FreeBuf(void*& b) {
  if (b && buf32CheckValid(static_cast<HBUF32>(b))) buf32Free(static_cast<HBUF32>(b));
  b = nullptr;
}

// The caller owns the copy. Null means either that there was nothing to copy or that copying
// failed.
void* Dup(void* b) {
  HBUF32 out = nullptr;
  if (b && buf32DupBuf(static_cast<HBUF32>(b), &out)) return out;
  return nullptr;
}

// The progress of one object of several goes to the host as progress.
int ForwardProgress(int code, INT_PTR p1, INT_PTR p2, void* data) {
  if (!g_active.hostCallback) return 1;
  // ApplyObjects sends the host one code 1 and one code 4 for the whole run, so the effect's own 1
  // and 4 are turned into 2 here.
  if (code == 1 || code == 2 || code == 4) return g_active.hostCallback(2, p1, p2, data);
  return g_active.hostCallback(code, p1, p2, data);
}

// The after view of the tiled mode: each tile is rendered when it is shown.
int TileSource(RECT* rect, BYTE** rows, int* rowPixels) {
  CKpViewProxy* server = g_active.server;
  // Asked for on every call, because BuildCaches may have replaced the cache since the last one.
  RenderCache* cache = server ? server->ImageCache() : nullptr;
  if (!cache || !rect) return 0;
  // Each far edge is clamped from its near edge up, so the area can become empty but not inverted.
  // In a 600 by 400 picture, 500,300 to 700,500 becomes 500,300 to 600,400.
  rect->left = std::clamp<LONG>(rect->left, 0, static_cast<LONG>(cache->Width()));
  rect->right = std::clamp<LONG>(rect->right, rect->left, static_cast<LONG>(cache->Width()));
  rect->top = std::clamp<LONG>(rect->top, 0, static_cast<LONG>(cache->Height()));
  rect->bottom = std::clamp<LONG>(rect->bottom, rect->top, static_cast<LONG>(cache->Height()));
  // Only dirty cells cost an effect call. At 3 bytes per pixel the corner 500,300 of a 600-wide
  // block lies at (300 * 600 + 500) * 3 = 541500 bytes.
  server->RenderArea(*rect, nullptr);
  *rows = cache->Block() + (static_cast<size_t>(rect->top) * cache->Width() + static_cast<size_t>(rect->left)) * cache->BytesPerPixel();
  *rowPixels = static_cast<int>(cache->Width());
  return 1;
}

// A wide text into a field of `field` bytes (with its terminating zero);
// false when it does not fit.
bool ToField(const char16_t* text, size_t field, char* out) {
  std::memset(out, 0, field);
  if (!text) return true;
  std::u16string_view view(text);
  const std::string utf8 = platform::Utf16ToUtf8(view);
  // The length counts UTF-8 bytes, not characters: the 17-byte reference field takes 16 bytes of
  // text, and 17 are refused rather than cut.
  if (utf8.size() + 1 > field) return false;
  std::memcpy(out, utf8.data(), utf8.size());
  return true;
}

// Tells the user that the effect failed while applying.
void ShowEffectError(HWND owner) {
  const std::string text = ServerString(IDS_EFFECT_FAILED).ToStdString(wxConvUTF8);
  SHOWMBPARAM mb{};
  mb.hwndOwner = owner;
  mb.text = text.c_str();
  mb.fixed = 1;
  mb.number1 = kServerModuleId;
  mb.number2 = kErrorPlace;
  c32ShowMb(&mb);
}

}  // namespace

CKpViewProxy::CKpViewProxy(platform::ServerLock* lock) : ComObject(lock) {}

// g_active is cleared only when it still points here, so a server initialised later keeps its
// state. The windows go before the buffers whose pixels they show.
CKpViewProxy::~CKpViewProxy() {
  if (g_active.server == this) g_active = Active{};
  if (CKpView* v = View()) v->Destroy();
  if (CKpCmdBar* b = m_bar.get()) b->Destroy();
  FreeAfter();
  FreeBuf(m_cropBuf);
  FreeBuf(m_cropMask);
}

wxWindow* CKpViewProxy::Dialog() const { return platform::ui::GetHandleWindow(g_active.dialog); }

void CKpViewProxy::FreeAfter() {
  // A caller can have set the same mask for both records; the before record does not own its mask,
  // so it is not freed here.
  if (m_records[1].mask != m_records[0].mask) FreeBuf(m_records[1].mask);
  m_records[1].mask = nullptr;
  FreeBuf(m_records[1].buffer);
}

// ---- initialisation --------------------------------------------------------------

HRESULT CKpViewProxy::InitKpView(UINT nStaticID, UINT nBenchmarkCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                                 int nEffectID, void* pOption, void* pfnEffectAction) {
  return InitKpViewEx(nStaticID, nBenchmarkCtrlID, hDlg, pAction, nEffectID, pOption, pfnEffectAction, nullptr);
}

HRESULT CKpViewProxy::InitKpViewEx(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                                   int nEffectID, void* pOption, void* pfnEffectAction,
                                   KPVIEW_MSGCALLBACK lpMsgCallback) {
  return InitKpViewEx2(nStaticID, nCtrlID, hDlg, pAction, nEffectID, pOption, pfnEffectAction,
                       lpMsgCallback, kDefaultViews);
}

// In tiled mode pfnEffectAction must be a KPVIEW_TILE_FN, since RenderArea casts it to that. The
// caches come before the common initialisation, which tests m_imageCache to choose the after
// view's source.
HRESULT CKpViewProxy::InitKpViewExx(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                                    int nEffectID, void* pOption, void* pfnEffectAction,
                                    KPVIEW_MSGCALLBACK lpMsgCallback) {
  if (!pAction) return E_INVALIDARG;
  m_tiled = true;
  BuildCaches(pAction->pSrcBuf, pAction->pSrcMask);
  return InitKpViewEx(nStaticID, nCtrlID, hDlg, pAction, nEffectID, pOption, pfnEffectAction, lpMsgCallback);
}

bool CKpViewProxy::BuildCaches(void* src, void* mask) {
  // Both caches are dropped first, so after a failure neither describes an older picture. A null
  // or unreadable mask is no failure; the image cache then stands alone.
  m_imageCache.reset();
  m_maskCache.reset();
  int w = 0, h = 0, bpp = 0;
  if (!src || !buf32GetWHU(static_cast<HBUF32>(src), &w, &h, &bpp) || bpp <= 0) return false;
  try {
    m_imageCache = std::make_unique<RenderCache>(w, h, bpp, kTile, kTile);
    int mw = 0, mh = 0, mbpp = 0;
    if (mask && buf32GetWHU(static_cast<HBUF32>(mask), &mw, &mh, &mbpp))
      m_maskCache = std::make_unique<RenderCache>(mw, mh, 1, kTile, kTile);
  } catch (const std::bad_alloc&) {
    // Without the mask cache the image cache goes too.
    m_imageCache.reset();
    m_maskCache.reset();
    return false;
  }
  return true;
}

// pAction and pOption are kept as pointers and used by later calls, so both must live as long as
// the preview. The quality level is copied once; changing it in pAction later has no effect.
HRESULT CKpViewProxy::InitKpViewEx2(UINT nStaticID, UINT nCtrlID, HWND hDlg, tagKPVIEWPARAM* pAction,
                                    int nEffectID, void* pOption, void* pfnEffectAction,
                                    KPVIEW_MSGCALLBACK lpMsgCallback, DWORD dwViews) {
  wxWindow* dialog = platform::ui::GetHandleWindow(hDlg);
  if (!dialog || !pAction || !pfnEffectAction) return E_FAIL;
  g_active.dialog = hDlg;
  g_active.server = this;
  // The placeholder gives the view its place; the control under it leaves a gap.
  wxWindow* placeholder = dialog->FindWindow(static_cast<long>(nStaticID));
  if (!placeholder) return E_FAIL;
  // Read before the placeholder is destroyed; the new view takes over its place and its id.
  const wxRect rect = placeholder->GetRect();
  int gap = 0;
  // An id of -1 means no control below. With a placeholder covering y 10 to 209 and the control at
  // 215, the gap is 215 - 209 - 1 = 5, and the bar later lands at 209 + 1 + 5 = 215.
  if (nCtrlID != static_cast<UINT>(-1)) {
    if (wxWindow* bench = dialog->FindWindow(static_cast<long>(nCtrlID)))
      gap = std::max(0, bench->GetRect().y - rect.GetBottom() - 1);
  }
  placeholder->Destroy();

  m_records[0] = KPVIEWIMAGE{20, pAction->nSrcImageType, pAction->pSrcBuf, pAction->pSrcMask, nullptr};
  int afterType = pAction->nSrcImageType;
  if (nEffectID == KPVIEW_EFFECT_FORMAT && (pAction->nSrcImageType == 4 || pAction->nSrcImageType == 8) &&
      pAction->pFormatParam) {
    tagFORMATPARAM* f = pAction->pFormatParam;
    if (f->pSrcPalette) m_records[0].palette = *static_cast<HPALETTE*>(f->pSrcPalette);
    if (f->pDestPalette) m_records[1].palette = *static_cast<HPALETTE*>(f->pDestPalette);
    // All zeros is the state without a thumbnail crop; PickThumbnail returns to it before storing
    // a new one.
    f->rcCropThumbnail = RECT{0, 0, 0, 0};
    if (f->nDestImageType) afterType = f->nDestImageType;
  }
  // Set field by field, because the palette of this record may already be filled in.
  m_records[1].size = 20;
  m_records[1].type = afterType;
  // A copy of its own, since FreeAfter and RefreshKpView free the after mask.
  m_records[1].mask = Dup(pAction->pSrcMask);

  auto* view = new CKpView(dialog, static_cast<int>(nStaticID), rect, dwViews);
  m_view = view;
  if (lpMsgCallback) g_active.msgCallback = lpMsgCallback;
  m_bar = new CKpCmdBar(dialog, view, wxPoint(rect.x, rect.GetBottom() + 1 + gap), rect.width);

  m_param = pAction;
  m_pcb = pAction->pdsPCB;
  m_effect = pfnEffectAction;
  m_option = pOption;
  m_effectId = nEffectID;
  m_supportMask = pAction->bSupportMask;
  g_active.quality = pAction->nQualityLevel;

  // The host writes its count through the pointer. The lower bound of 1 keeps the division by
  // m_objCount in ApplyObjects valid.
  int count = 1;
  ReportHost(m_pcb, KPVIEW_CB_OBJECT_COUNT, 0, 0, &count);
  m_objCount = std::max(1, count);
  if (m_objCount > 1) {
    try {
      m_objects.assign(static_cast<size_t>(m_objCount), tagMultObj2{});
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    ReportHost(m_pcb, KPVIEW_CB_OBJECTS2, m_objCount, 0, m_objects.data());
    m_cur = 0;
  }
  if (m_tiled && m_imageCache) {
    // Installed before the first refresh, so the invalidated after view already asks TileSource
    // for its pixels.
    view->SetAfterSource(&TileSource, m_records[0]);
  }
  // With a tile source, setting both would empty the after view, whose record has no buffer yet.
  if (!view->Set(m_tiled && m_imageCache ? KPVIEW_SET_BEFORE : KPVIEW_SET_BOTH, m_records)) return E_FAIL;
  if (FAILED(RefreshKpView())) return E_FAIL;
  if (!m_tiled) view->Action(KPVIEW_REDRAW, 0, 0);
  return S_OK;
}

// ---- effect calls ----------------------------------------------------------------

bool CKpViewProxy::CallEffect(void* src, void* srcMask, void** ppDest, void** ppDestMask,
                              DSAIK32PCB* pcb, bool preview) {
  // The effect id and m_supportMask choose the function type, and the cast is unchecked, so the
  // pointer given at initialisation must match. Buffers put into ppDest and ppDestMask are the
  // caller's to free, even after a failure.
  if (!m_effect || !m_param) return false;
  const int q = g_active.quality;
  const int type = m_param->nSrcImageType;
  int r1 = 0, r2 = 0;
  int ok = 0;
  if (m_effectId == KPVIEW_EFFECT_FORMAT) {
    // The format effect gets its buffers inside the record, so a copy carries those of this call
    // and the caller's record stays unchanged. ppDestMask is not used on this path.
    tagKPVIEWPARAM copy = *m_param;
    copy.pSrcBuf = src;
    copy.pSrcMask = srcMask;
    copy.ppDestBuf = ppDest;
    HPALETTE newPalette = nullptr;
    tagFORMATPARAM format{};
    if (m_param->pFormatParam) {
      format = *m_param->pFormatParam;
      format.pDestPalette = &newPalette;
      copy.pFormatParam = &format;
    }
    ok = reinterpret_cast<KPVIEW_FORMAT_FN>(m_effect)(&copy);
    if (ok && newPalette && (type == 4 || type == 8)) {
      // The replaced palette is deleted, so a handle got earlier from get_AfterViewPal goes stale;
      // the caller's own slot is given the new one below.
      if (m_records[1].palette && m_records[1].palette != newPalette) pal32Delete(m_records[1].palette);
      m_records[1].palette = newPalette;
      if (m_param->pFormatParam && m_param->pFormatParam->pDestPalette)
        *static_cast<HPALETTE*>(m_param->pFormatParam->pDestPalette) = newPalette;
    }
  } else if (m_effectId == KPVIEW_EFFECT_PLUGIN) {
    // Only a preview passes addresses for the two extra results, and neither value is read
    // afterwards.
    if (m_supportMask)
      ok = reinterpret_cast<KPVIEW_PLUGIN_MASK_FN>(m_effect)(q, m_option, type, src, srcMask, ppDest, ppDestMask,
                                                               preview ? &r1 : nullptr, preview ? &r2 : nullptr, pcb);
    else
      ok = reinterpret_cast<KPVIEW_PLUGIN_FN>(m_effect)(q, m_option, type, src, srcMask, ppDest, pcb);
  } else {
    if (m_supportMask)
      ok = reinterpret_cast<KPVIEW_EFFECT_MASK_FN>(m_effect)(m_effectId, q, m_option, type, src, srcMask, ppDest,
                                                               ppDestMask, preview ? &r1 : nullptr,
                                                               preview ? &r2 : nullptr, pcb);
    else
      ok = reinterpret_cast<KPVIEW_EFFECT_FN>(m_effect)(m_effectId, q, m_option, type, src, srcMask, ppDest, pcb);
  }
  // A user who stopped the effect with Esc is not told that it failed.
  if (!ok && !preview &&
      c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr) != C32_ERR_CANCELLED)
    ShowEffectError(g_active.dialog);
  return ok != 0;
}

bool CKpViewProxy::RenderArea(const RECT& rect, DSAIK32PCB* pcb) {
  if (!m_imageCache || !m_effect) return false;
  const int q = g_active.quality;
  auto fn = reinterpret_cast<KPVIEW_TILE_FN>(m_effect);
  // The input comes from m_records[0], so a caller with another source must store it there first,
  // as RenderFull does.
  return RenderDirtyCells(*m_imageCache, m_maskCache.get(), rect, [&](const RECT& cell, BYTE* image, BYTE* mask) {
    return fn(q, m_option, m_param->nSrcImageType, m_records[0].buffer, m_records[0].mask, image, mask, cell, pcb) != 0;
  });
}

HRESULT CKpViewProxy::RefreshKpView() {
  CKpView* view = View();
  if (!view) return E_FAIL;
  // Tiled mode renders nothing here: the tiles are marked dirty and the repaint pulls new ones
  // through TileSource.
  if (m_tiled) {
    if (m_imageCache) m_imageCache->SetDirtyAll(1);
    if (m_maskCache) m_maskCache->SetDirtyAll(1);
    view->Action(KPVIEW_INVALIDATE, 0, 0);
    return S_OK;
  }
  void* dest = nullptr;
  void* destMask = nullptr;
  // A failed effect leaves the after record untouched, so the view keeps the last picture that
  // worked.
  if (!CallEffect(m_records[0].buffer, m_records[0].mask, &dest, &destMask, nullptr, true)) {
    FreeBuf(dest);
    FreeBuf(destMask);
    return E_FAIL;
  }
  // The old buffers are freed only once the view has the new ones; earlier, it would still point
  // at released pixels.
  void* oldBuf = m_records[1].buffer;
  void* oldMask = m_records[1].mask;
  m_records[1].buffer = dest;
  if (m_supportMask && destMask) {
    m_records[1].mask = destMask;
  } else {
    FreeBuf(destMask);
    // Without a result mask the after picture gets its own copy of the before mask.
    m_records[1].mask = Dup(m_records[0].mask);
  }
  view->Action(KPVIEW_INVALIDATE, 0, 0);
  view->Set(KPVIEW_SET_AFTER, &m_records[1]);
  FreeBuf(oldBuf);
  if (oldMask != m_records[0].mask) FreeBuf(oldMask);
  return S_OK;
}

// ---- applying --------------------------------------------------------------------

HRESULT CKpViewProxy::RenderFull(void** ppDest, void** ppDestMask, void* src, void* srcMask,
                                 DSAIK32PCB* pcb) {
  if (!m_tiled) return CallEffect(src, srcMask, ppDest, ppDestMask, pcb, false) ? S_OK : E_FAIL;
  // For the same source, tiles already rendered in the preview are reused and only the dirty ones
  // run. Another source also replaces the before record, because RenderArea reads its input from
  // there.
  if (src != m_records[0].buffer || !m_imageCache) {
    if (!BuildCaches(src, srcMask)) return E_FAIL;
    m_records[0].buffer = src;
    m_records[0].mask = srcMask;
  }
  int w = 0, h = 0;
  buf32GetWHU(static_cast<HBUF32>(src), &w, &h, nullptr);
  if (!RenderArea(RECT{0, 0, w, h}, pcb)) return E_FAIL;
  if (m_effectId == KPVIEW_EFFECT_PLUGIN && ppDest) {
    // An empty slot gets a copy of the source, which has the size the merge needs; a buffer
    // already in the slot is written into.
    if (!*ppDest) {
      HBUF32 copy = nullptr;
      if (!buf32DupBuf(static_cast<HBUF32>(src), &copy)) return E_FAIL;
      *ppDest = copy;
    }
    if (!buf32MergeMem(static_cast<HBUF32>(*ppDest), 0, 0, m_imageCache->Block(), w, h)) return E_FAIL;
  }
  return S_OK;
}

HRESULT CKpViewProxy::ApplyToDocImg() {
  if (!m_param) return E_FAIL;
  wxBusyCursor wait;
  if (m_objCount <= 1) {
    void* mask = nullptr;
    const HRESULT hr = RenderFull(m_param->ppDestBuf, &mask, m_param->pSrcBuf, m_param->pSrcMask, m_pcb);
    FreeBuf(mask);  // the record has no slot for a result mask of one object
    return hr;
  }
  return ApplyObjects();
}

// Stops at the first failure. Results written before it stay in their slots until
// FreeDestBufOnCancel releases them.
HRESULT CKpViewProxy::ApplyObjects() {
  DSAIK32PCB local{};
  DSAIK32PCB* pcb = m_pcb ? m_pcb : &local;
  const LONG s = pcb->lStartPercent, e = pcb->lEndPercent;
  const float step = static_cast<float>(e - s) / static_cast<float>(m_objCount);
  // ForwardProgress finds the host's callback here. The start notice goes out before the exchange
  // and the end notice after the restore, so both reach the host unchanged.
  g_active.hostCallback = pcb->pProcessCBFct;
  ReportHost(pcb, 1, s, 0, pcb->pData);
  const KPI_PROCESS_CB saved = pcb->pProcessCBFct;
  pcb->pProcessCBFct = &ForwardProgress;
  HRESULT hr = S_OK;
  for (int i = 0; i < m_objCount && SUCCEEDED(hr); ++i) {
    tagMultObj2& o = m_objects[static_cast<size_t>(i)];
    pcb->lStartPercent = static_cast<LONG>(static_cast<float>(s) + 0.5f);
    // For a range of 0 to 100 and three objects the step is 33.33 and the ends are 33, 67 and 100;
    // the added 0.5 rounds to the nearest percent.
    pcb->lEndPercent = static_cast<LONG>(static_cast<float>(s) + static_cast<float>(i + 1) * step + 0.5f);
    // An object without a mask slot still gives the effect a place for its mask, freed right after
    // the call.
    void* scratch = nullptr;
    hr = RenderFull(o.ppDestBuf, o.ppDestMask ? o.ppDestMask : &scratch, o.pSrcBuf, o.pSrcMask, pcb);
    FreeBuf(scratch);
  }
  // Reached after a failure too, because the loop ends instead of returning; the host's pcb must
  // get back its callback and range.
  pcb->pProcessCBFct = saved;
  pcb->lStartPercent = s;
  pcb->lEndPercent = e;
  g_active.hostCallback = nullptr;
  ReportHost(pcb, 4, e, 0, pcb->pData);
  return hr;
}

HRESULT CKpViewProxy::RefreshDocImg() {
  if (!m_param || !m_pcb) return E_FAIL;
  void* dest = m_param->ppDestBuf ? *m_param->ppDestBuf : nullptr;
  void* after = m_records[1].buffer;
  // Nothing needs copying when the slot already holds the after buffer itself.
  if (dest != after) {
    int dw = 0, dh = 0, db = 0, aw = 0, ah = 0, ab = 0;
    const bool same = dest && after && buf32GetWHU(static_cast<HBUF32>(dest), &dw, &dh, &db) &&
                      buf32GetWHU(static_cast<HBUF32>(after), &aw, &ah, &ab) && dw == aw && dh == ah && db == ab;
    // One object of equal width, height and pixel size takes the picture already shown, without
    // running the effect again.
    if (m_objCount <= 1 && same) {
      if (!buf32MergeBuf(static_cast<HBUF32>(after), 0, 0, aw, ah, static_cast<HBUF32>(dest), 0, 0)) return E_FAIL;
    } else {
      // A destination of another size gets the whole effect into a fresh
      // slot instead of a success with nothing copied.
      if (m_objCount <= 1 && m_param->ppDestBuf) FreeBuf(*m_param->ppDestBuf);
      if (FAILED(ApplyToDocImg())) return E_FAIL;
    }
  }
  ReportHost(m_pcb, KPVIEW_CB_RESULT_WRITTEN, 0, 0, m_pcb->pData);
  return S_OK;
}

HRESULT CKpViewProxy::OnPreView(int nOptionSize, const char16_t* szTitle, void* pOption) {
  return OnPreViewEx(nOptionSize, szTitle, pOption, 0, nullptr);
}

// The size, title and option arguments are ignored; the option stored earlier is used. The host
// hears that the result is written before the preview window opens.
HRESULT CKpViewProxy::OnPreViewEx(int, const char16_t*, void*, UINT uID, POINT* ID) {
  if (!m_param || !m_param->ppDestBuf) return E_FAIL;
  const HRESULT hr = ApplyToDocImg();
  if (FAILED(hr)) {
    FreeDestBufOnCancel();
    return E_FAIL;
  }
  ReportHost(m_pcb, KPVIEW_CB_RESULT_WRITTEN, static_cast<INT_PTR>(uID), reinterpret_cast<INT_PTR>(ID),
         m_pcb ? m_pcb->pData : nullptr);
  if (RunPreviewWindow(Dialog(), m_pcb, ID) == 1) InvalidateKpView();
  return S_OK;
}

// Frees the results and empties the slots that held them. ppDestBuf is cleared as well, so a later
// OnPreViewEx is refused at its first test.
HRESULT CKpViewProxy::FreeDestBufOnCancel() {
  if (m_objCount > 1) {
    for (tagMultObj2& o : m_objects) {
      if (o.ppDestBuf) FreeBuf(*o.ppDestBuf);
      if (o.ppDestMask) FreeBuf(*o.ppDestMask);
    }
  } else if (m_param && m_param->ppDestBuf) {
    FreeBuf(*m_param->ppDestBuf);
  }
  if (m_param) m_param->ppDestBuf = nullptr;
  return S_OK;
}

// ---- presets ---------------------------------------------------------------------

HRESULT CKpViewProxy::AddToStylebox(int nOptionSize, const char16_t* szStyleboxTitle, const char16_t* szRef,
                                    BOOL bUpdate) {
  return AddToStylebox2(m_option, nOptionSize, szStyleboxTitle, szRef, bUpdate);
}

// The request points at a local title and a temporary sample that is freed before returning, so
// the receiver must copy what it wants to keep. A set bUpdate opens the dialog; otherwise the host
// gets the request directly.
HRESULT CKpViewProxy::AddToStylebox2(void* pOptionIn, int nOptionSize, const char16_t* szStyleboxTitle,
                                     const char16_t* szRef, BOOL bUpdate) {
  char reference[20] = {};
  char title[kTitleField] = {};
  if (!ToField(szRef, kReferenceField, reference) || !ToField(szStyleboxTitle, kTitleField, title))
    return E_INVALIDARG;
  void* sample = Dup(m_records[1].buffer);
  KPVIEWADDREQUEST request{};
  request.sample = sample;
  request.title = title;
  request.options = pOptionIn;
  request.optionSize = nOptionSize;
  std::memcpy(request.reference, reference, sizeof request.reference);
  request.pcb = m_pcb;
  int answer = 0;
  if (bUpdate) {
    answer = RunAddDialog(request, Dialog(), g_active.module) == kIdOk ? 1 : 0;
  } else {
    answer = ReportHost(m_pcb, KPVIEW_CB_ADD_PRESET_DIRECT, 0, reinterpret_cast<INT_PTR>(g_active.dialog), &request);
  }
  InvalidateKpView();
  FreeBuf(sample);
  return answer ? S_OK : E_FAIL;
}

// ---- objects and the before view --------------------------------------------------

bool CKpViewProxy::ShowObject(void* buffer, void* mask) {
  // Null and -1 both keep the current buffer, so this call cannot remove a mask. Only the before
  // picture is exchanged; callers follow with RefreshKpView for the effect's result.
  if (buffer && buffer != reinterpret_cast<void*>(-1)) m_records[0].buffer = buffer;
  if (mask && mask != reinterpret_cast<void*>(-1)) m_records[0].mask = mask;
  if (m_tiled) {
    // The caches must fit the new picture before the after view is pointed at it, because
    // TileSource reads whichever cache exists.
    BuildCaches(m_records[0].buffer, m_records[0].mask);
    if (CKpView* v = View(); v && m_imageCache) v->SetAfterSource(&TileSource, m_records[0]);
  }
  if (g_active.msgCallback && View()) g_active.msgCallback(View()->AfterView(), &m_records[0]);
  return HandBefore();
}

bool CKpViewProxy::HandBefore() {
  CKpView* v = View();
  return v && v->Set(KPVIEW_SET_BEFORE, m_records);
}

// At the first object nothing moves or renders; the answer is for the position after the step.
int CKpViewProxy::OnPrevObj() {
  if (m_objCount > 1 && m_cur > 0) {
    --m_cur;
    const tagMultObj2& o = m_objects[static_cast<size_t>(m_cur)];
    ShowObject(o.pSrcBuf, o.pSrcMask);
    RefreshKpView();
  }
  return IsFirstObj(m_cur);
}

int CKpViewProxy::OnNextObj() {
  // m_cur counts from 0: with three objects the last step goes from 1 to 2.
  if (m_objCount > 1 && m_cur + 1 < m_objCount) {
    ++m_cur;
    const tagMultObj2& o = m_objects[static_cast<size_t>(m_cur)];
    ShowObject(o.pSrcBuf, o.pSrcMask);
    RefreshKpView();
  }
  return IsLastObj(m_cur);
}

HRESULT CKpViewProxy::OnPickObjByIIO(UINT, int* lpCurrentPos) {
  // The object list is stepped with OnPrevObj and OnNextObj; no picker here.
  if (lpCurrentPos) *lpCurrentPos = m_cur;
  InvalidateKpView();
  return 1;
}

HRESULT CKpViewProxy::ResetOrgView(void* pImgBuf, void* pMaskBuf) {
  if (!ShowObject(pImgBuf, pMaskBuf)) return E_FAIL;
  return RefreshKpView();
}

// Unlike ResetOrgView this stores even a null pointer and runs no effect. A missing view is
// answered with 1, which FAILED does not count as a failure.
HRESULT CKpViewProxy::set_BeforeViewBuffer(void* pBuffer) {
  m_records[0].buffer = pBuffer;
  return HandBefore() ? S_OK : 1;
}

HRESULT CKpViewProxy::set_BeforeViewMask(void* pMask) {
  m_records[0].mask = pMask;
  return HandBefore() ? S_OK : 1;
}

// The buffer passes to the after record: a later untiled refresh or the destructor frees it, so
// the caller must not.
HRESULT CKpViewProxy::set_AfterViewBuffer(void* pBuffer) {
  m_records[1].buffer = pBuffer;
  CKpView* v = View();
  return v && v->Set(KPVIEW_SET_AFTER, &m_records[1]) ? S_OK : E_FAIL;
}

HRESULT CKpViewProxy::set_AfterViewMask(void* pMask) {
  m_records[1].mask = pMask;
  CKpView* v = View();
  return v && v->Set(KPVIEW_SET_AFTER, &m_records[1]) ? S_OK : E_FAIL;
}

// ---- thumbnail area ----------------------------------------------------------------

namespace {

// The pick dialog lives in the effect settings library, loaded when first
// needed; without it every pick counts as cancelled.
PFN_k32ShowPickDlg PickDialog() {
  // The load is tried once in the process, and a failure is remembered too. The library stays
  // loaded, which keeps the function pointer valid.
  static HMODULE lib = LoadLibrary("k32FeUI_s");
  return lib ? reinterpret_cast<PFN_k32ShowPickDlg>(GetProcAddress(lib, "k32ShowPickDlg")) : nullptr;
}

// An 8-bit copy of a picture of 16-bit samples (each shifted right by 8).
void* EightBitCopy(void* buffer) {
  int w = 0, h = 0, bpp = 0;
  if (!buf32GetWHU(static_cast<HBUF32>(buffer), &w, &h, &bpp) || (bpp != 2 && bpp != 6)) return nullptr;
  HBUF32 out = nullptr;
  // bpp counts bytes and the depth here counts bits: 6 bytes of three 16-bit samples become 24
  // bits, 2 bytes become 8.
  if (!buf32Alloc(&out, bpp * 4, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<BYTE> in(static_cast<size_t>(w) * static_cast<size_t>(bpp)), row(static_cast<size_t>(w) * static_cast<size_t>(bpp / 2));
  for (int y = 0; y < h; ++y) {
    buf32Line(static_cast<HBUF32>(buffer), y, BUF32_LINE_READ, in.data());
    // Samples lie low byte first, so the odd bytes are the high ones: 0x1234 is stored as 34 12
    // and becomes 12.
    for (size_t i = 0; i < row.size(); ++i) row[i] = in[2 * i + 1];
    buf32Line(out, y, BUF32_LINE_WRITE, row.data());
  }
  return out;
}

}  // namespace

// With onlyRect the chosen area is just reported and the preview stays as it is; otherwise the
// part is cut out and becomes the before picture. Cancelling changes neither record.
HRESULT CKpViewProxy::PickThumbnail(bool deep, int* lpCurrentPos, RECT* onlyRect) {
  if (onlyRect) *onlyRect = RECT{0, 0, 0, 0};
  if (lpCurrentPos) *lpCurrentPos = m_cur;
  // Taken from the object or parameter record, not from m_records[0], which may be an earlier
  // crop; the rectangle thus counts from the full picture's corner.
  void* source = m_objCount > 1 ? m_objects[static_cast<size_t>(m_cur)].pSrcBuf : (m_param ? m_param->pSrcBuf : nullptr);
  void* sourceMask = m_objCount > 1 ? m_objects[static_cast<size_t>(m_cur)].pSrcMask : (m_param ? m_param->pSrcMask : nullptr);
  PFN_k32ShowPickDlg pick = PickDialog();
  if (!pick || !source) {
    InvalidateKpView();
    return E_FAIL;
  }
  void* shown = deep ? EightBitCopy(source) : nullptr;
  void* picked = nullptr;
  void* crop = nullptr;
  THUMBPICKPARAM record{};
  record.nObjects = 1;
  record.pCurrentBuffer = shown ? shown : source;
  record.rcThumb = RECT{0, 0, 128, 128};
  record.hPalette = m_records[0].palette;
  record.ppSourceBuf = &picked;
  record.ppThumbBuf = &crop;
  const int result = pick(&record, g_active.dialog);
  FreeBuf(shown);
  if (result != 1) {
    FreeBuf(crop);
    InvalidateKpView();
    return E_FAIL;
  }
  RECT r = record.rcThumb;
  // Swapped edges are put in order: 100,80 to 20,30 becomes 20,30 to 100,80, so the size cut below
  // is 80 by 50 and not negative.
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  if (onlyRect) {
    *onlyRect = r;
    FreeBuf(crop);
    return S_OK;
  }
  if (m_effectId == KPVIEW_EFFECT_FORMAT && m_param && m_param->pFormatParam)
    m_param->pFormatParam->rcCropThumbnail = RECT{0, 0, 0, 0};
  // Kept until ShowObject has moved the before record off them, since the view still uses their
  // pixels.
  void* oldCrop = m_cropBuf;
  void* oldMask = m_cropMask;
  m_cropBuf = m_cropMask = nullptr;
  if (crop) {
    // The dialog's crop only shows that a part was chosen. The area is cut again from the source,
    // because the dialog may have worked on the 8-bit copy.
    FreeBuf(crop);
    if (m_effectId == KPVIEW_EFFECT_FORMAT && m_param && m_param->pFormatParam)
      m_param->pFormatParam->rcCropThumbnail = r;
    HBUF32 b = nullptr, m = nullptr;
    if (buf32GetBuf(static_cast<HBUF32>(source), r.left, r.top, r.right - r.left, r.bottom - r.top, &b)) m_cropBuf = b;
    if (sourceMask && buf32GetBuf(static_cast<HBUF32>(sourceMask), r.left, r.top, r.right - r.left, r.bottom - r.top, &m))
      m_cropMask = m;
  }
  if (m_cropBuf) ShowObject(m_cropBuf, m_cropMask ? m_cropMask : nullptr);
  else ShowObject(source, sourceMask);
  // ShowObject keeps the old mask when given null, so a crop without a mask has to clear it here.
  if (!m_cropMask && m_cropBuf) m_records[0].mask = nullptr;
  FreeBuf(oldCrop);
  FreeBuf(oldMask);
  RefreshKpView();
  if (CKpView* v = View(); v && !m_tiled) v->Action(KPVIEW_REDRAW, 0, 0);
  if (lpCurrentPos) *lpCurrentPos = m_cur;
  return S_OK;
}

HRESULT CKpViewProxy::OnThumbnail(const char16_t*, int* lpCurrentPos) {
  return PickThumbnail(false, lpCurrentPos, nullptr);
}

// Answers S_OK even after a cancelled pick, so the caller cannot read the outcome from it.
HRESULT CKpViewProxy::OnThumbnailForRGB48(const char16_t*, int* lpCurrentPos) {
  PickThumbnail(true, lpCurrentPos, nullptr);
  return S_OK;
}

HRESULT CKpViewProxy::OnThumbnailUnRefresh(RECT* pRect, int* lpCurrentPos) {
  return PickThumbnail(false, lpCurrentPos, pRect);
}

// ---- small accessors -------------------------------------------------------------

HRESULT CKpViewProxy::InvalidateKpView() {
  if (wxWindow* d = Dialog()) d->Refresh();
  return S_OK;
}

// The copy belongs to the caller, who releases it with FreeDupAfterViewBuffer.
HRESULT CKpViewProxy::DupAfterViewBuffer(void** lppBuffer) {
  if (!lppBuffer) return E_FAIL;
  *lppBuffer = Dup(m_records[1].buffer);
  return *lppBuffer ? S_OK : E_FAIL;
}

HRESULT CKpViewProxy::FreeDupAfterViewBuffer(void* lpBufferForFree) {
  if (!lpBufferForFree || !buf32CheckValid(static_cast<HBUF32>(lpBufferForFree))) return E_FAIL;
  buf32Free(static_cast<HBUF32>(lpBufferForFree));
  return S_OK;
}

// Hands out the handle in use, which a later format render may delete; dup_AfterViewPal serves a
// caller that needs to keep one.
HRESULT CKpViewProxy::get_AfterViewPal(HPALETTE* pPal) {
  if (!pPal) return E_POINTER;
  *pPal = m_records[1].palette;
  return S_OK;
}
HRESULT CKpViewProxy::dup_AfterViewPal(HPALETTE* pPal) {
  if (!pPal) return E_POINTER;
  *pPal = m_records[1].palette ? disp32PalDuplicate(m_records[1].palette) : nullptr;
  return S_OK;
}
HRESULT CKpViewProxy::get_BeforeViewPal(HPALETTE* pPal) {
  if (!pPal) return E_POINTER;
  *pPal = m_records[0].palette;
  return S_OK;
}

// Only stores the new pair; the picture changes at the next RefreshKpView. The function must have
// the same signature as the one it replaces.
HRESULT CKpViewProxy::ResetDoEffectCallBack(void* pfn, void* pItOption) {
  m_effect = pfn;
  m_option = pItOption;
  return S_OK;
}

HRESULT CKpViewProxy::EnableEyeDropBtn(BOOL bEnable, BOOL bSink) {
  if (CKpCmdBar* b = m_bar.get()) b->Action(KPBAR_EYEDROP_BUTTON, static_cast<WPARAM>(bEnable), bSink);
  return S_OK;
}
HRESULT CKpViewProxy::EnableEyeDrop(BOOL bEnable) {
  if (CKpCmdBar* b = m_bar.get()) b->Action(KPBAR_EYEDROP, static_cast<WPARAM>(bEnable), 0);
  return S_OK;
}

HRESULT CKpViewProxy::get_BeforeViewBuffer(void** pp) {
  if (!pp) return E_POINTER;
  *pp = m_records[0].buffer;
  return S_OK;
}
// No ownership passes: the next untiled refresh frees this buffer, so the pointer must not be kept
// across it.
HRESULT CKpViewProxy::get_AfterViewBuffer(void** pp) {
  if (!pp) return E_POINTER;
  *pp = m_records[1].buffer;
  return S_OK;
}
HRESULT CKpViewProxy::get_BeforeViewMask(void** pp) {
  if (!pp) return E_POINTER;
  *pp = m_records[0].mask;
  return S_OK;
}
HRESULT CKpViewProxy::get_AfterViewMask(void** pp) {
  if (!pp) return E_POINTER;
  *pp = m_records[1].mask;
  return S_OK;
}

HRESULT CKpViewProxy::EnableColorInfo(BOOL bEnable) {
  CKpView* v = View();
  return v && v->Action(KPVIEW_COLORINFO, static_cast<WPARAM>(bEnable), 0) ? S_OK : E_FAIL;
}
HRESULT CKpViewProxy::EnableColorInfoInResizedBuf(BOOL bEnable, float factor) {
  CKpView* v = View();
  return v && v->Action(KPVIEW_COLORINFO_RESIZED, static_cast<WPARAM>(bEnable), static_cast<LPARAM>(factor))
             ? S_OK : E_FAIL;
}
HRESULT CKpViewProxy::ShowHideKpView(BOOL bShow) {
  CKpView* v = View();
  if (!v) return E_FAIL;
  v->Action(KPVIEW_SHOW, static_cast<WPARAM>(bShow), 0);
  if (CKpCmdBar* b = m_bar.get()) b->Action(KPBAR_SHOW, static_cast<WPARAM>(bShow), 0);
  return S_OK;
}
// The handle answered is that of the after view, not of the command bar.
HRESULT CKpViewProxy::GetKpViewCmdWindowHandle(HWND* pHwnd) {
  CKpView* v = View();
  if (!v || !pHwnd) return E_FAIL;
  *pHwnd = v->AfterView();
  return S_OK;
}
HRESULT CKpViewProxy::KpviewAction(int id, WPARAM wParam, LPARAM lParam) {
  CKpView* v = View();
  if (!v) return E_FAIL;
  // The view's answer is dropped, so S_OK also covers an action id it does not know.
  v->Action(id, wParam, lParam);
  return S_OK;
}
HRESULT CKpViewProxy::KpviewBarAction(int id, WPARAM wParam, LPARAM lParam) {
  CKpCmdBar* b = m_bar.get();
  if (!b) return E_FAIL;
  b->Action(id, wParam, lParam);
  return S_OK;
}
HRESULT CKpViewProxy::SetKpViewProcExtraData(DWORD_PTR dwExtra) {
  CKpView* v = View();
  if (!v) return E_FAIL;
  v->m_extra = dwExtra;
  return S_OK;
}

// ---- tooltips --------------------------------------------------------------------

HRESULT CKpViewProxy::AddCtrlToolTip(HWND hWndParent, UINT nCtrlID, UINT nStringID) {
  return AddCtrlToolTipEx(g_active.module, hWndParent, nCtrlID, nStringID);
}

HRESULT CKpViewProxy::ToolTipRelayEvent(UINT, WPARAM, LPARAM) {
  return S_OK;  // the toolkit follows the mouse itself
}

HRESULT CKpViewProxy::AddCtrlToolTipEx(HINSTANCE hInstance, HWND hWndParent, UINT nCtrlID, UINT nStringID) {
  return AddCtrlToolTipEx2(hInstance, hWndParent, nCtrlID, nStringID, TRUE);
}

HRESULT CKpViewProxy::AddCtrlToolTipEx2(HINSTANCE hInstance, HWND hWndParent, UINT nCtrlID, UINT nStringID,
                                        BOOL) {
  wxWindow* parent = platform::ui::GetHandleWindow(hWndParent);
  wxWindow* control = parent ? parent->FindWindow(static_cast<long>(nCtrlID)) : nullptr;
  // An unknown control, like an empty text below, fails and leaves an existing tooltip alone.
  if (!control) return E_FAIL;
  std::string text = hInstance ? platform::LoadResourceString(hInstance, nStringID) : std::string();
  if (text.size() > 1023) text.resize(1023);
  if (text.empty()) return E_FAIL;
  control->SetToolTip(wxString::FromUTF8(text));
  return S_OK;
}

}  // namespace dualview
