/*
 * Keeps one entry for each host window, with its frame and document, and brings pictures from a
 * request to the screen. CreateEmbeddedView stops the running job, reuses or makes the frame, and
 * then fits a shared picture on the decode thread, copies a handed one, or starts a decode of the
 * file. Results from the decode thread return through PostToUiThread, where the ticket and a weak
 * document pointer are checked before a view is touched. The active view, the animation and the
 * navigator are shared by the views, so a view that leaves must be unhooked from them.
 */
#include "InviewLibrary.h"

#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "CChildFrame.h"
#include "CGlobalViewer.h"
#include "CViewerView.h"
#include "Inview/Inview.h"
#include "PictureRender.h"
#include "WinInput.h"
#include "platform/ui/Dib.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/Messages.h"

namespace inview {
namespace {

// How long a new open waits for the previous decode to stop.
constexpr std::chrono::milliseconds kStopLimit(100000);

}  // namespace

InviewLibrary& InviewLibrary::Get() {
  static InviewLibrary library;
  return library;
}

InviewLibrary::InviewLibrary() {
  // Read once, when Get first builds the library. Without a wxApp at that moment the members keep
  // their initial values.
  if (wxTheApp) {
    borderX_ = std::max(wxSystemSettings::GetMetric(wxSYS_BORDER_X), 1);
    borderY_ = std::max(wxSystemSettings::GetMetric(wxSYS_BORDER_Y), 1);
    const wxSize ppi = wxGetDisplayPPI();
    if (ppi.x > 0) dpiX_ = ppi.x;
    if (ppi.y > 0) dpiY_ = ppi.y;
  }
}

InviewLibrary::~InviewLibrary() {
  // Comes before Drop because a decode request carries a pointer to kept_.
  runner_.Stop(kStopLimit);
  kept_.Drop();
}

InviewLibrary::HostEntry* InviewLibrary::Find(HWND host) {
  for (HostEntry& e : hosts_)
    if (e.host == host) return &e;
  return nullptr;
}

// Null once the entry is gone or its frame was destroyed, so results that arrive late must test
// for it.
CViewerView* InviewLibrary::ViewOf(const CViewerDoc* doc) const {
  for (const HostEntry& e : hosts_)
    if (e.doc.get() == doc && e.frame) return e.frame->GetView();
  return nullptr;
}

void InviewLibrary::RemoveEntry(HWND host) {
  // The entry is moved out under the lock and its frame destroyed after the lock is released,
  // because FrameDestroyed takes listLock_ as well.
  HostEntry entry;
  {
    std::lock_guard lock(listLock_);
    auto it = std::find_if(hosts_.begin(), hosts_.end(), [&](const HostEntry& e) { return e.host == host; });
    if (it == hosts_.end()) return;
    entry = std::move(*it);
    hosts_.erase(it);
  }
  // The frame is a child of the host window and goes with it, so its pointer is not used once the
  // host is gone.
  if (entry.frame && IsWindow(host)) {
    CChildFrame* frame = entry.frame;
    frame->Destroy();  // the view goes with it, and the document with its last owner
  }
}

// Takes the entry off the list but leaves the frame alive, and the caller must list it again with
// its new document. Null when the host is not listed or its frame is gone.
CChildFrame* InviewLibrary::TakeFrame(HWND host) {
  std::lock_guard lock(listLock_);
  auto it = std::find_if(hosts_.begin(), hosts_.end(), [&](const HostEntry& e) { return e.host == host; });
  if (it == hosts_.end()) return nullptr;
  CChildFrame* frame = it->frame;
  hosts_.erase(it);
  return frame;
}

void InviewLibrary::StopDecodeThread() {
  // Tested first so that the busy cursor does not appear when there is nothing to wait for.
  if (!runner_.Running()) return;
  wxBusyCursor wait;
  runner_.Stop(kStopLimit);
}

// Returns 0 when the host or path is unusable or the picture cannot be taken. INVIEW_OPENED for a
// file means only that the decode was started. The running decode is stopped before anything is
// checked, even if it belongs to another host.
int InviewLibrary::CreateEmbeddedView(const INVIEWPARAM& p, SharedBuffer shared) {
  StopDecodeThread();
  if (p.bDropKept) kept_.Drop();
  if (!p.hwndHost || !IsWindow(p.hwndHost)) return 0;
  wxWindow* hostWindow = platform::ui::GetHandleWindow(p.hwndHost);
  const size_t pathLength = strnlen(p.szPath, sizeof p.szPath);
  // A length equal to the array size means that no terminator was found. Such a path, like an
  // empty one, also closes the view the host had.
  if (pathLength == 0 || pathLength == sizeof p.szPath || !hostWindow) {
    RemoveEntry(p.hwndHost);
    return 0;
  }
  // The host's next picture goes into the frame and view it has: a new
  // window would wait for the toolkit to lay it out and show it.
  CChildFrame* kept = TakeFrame(p.hwndHost);

  auto doc = std::make_shared<CViewerDoc>();
  doc->m_bNewHost = p.hwndHost != previousHost_;
  previousHost_ = p.hwndHost;
  doc->m_bFitLarge = p.bFitLarge != 0;
  doc->m_bFitSmall = p.bFitSmall != 0;
  // Either fit option overrides nZoom and starts from 1.
  doc->m_nInitialZoom = (p.bFitLarge || p.bFitSmall) ? 1 : std::clamp<LONG>(p.nZoom, -ZOOM_FACTOR_LIMIT, ZOOM_FACTOR_LIMIT);
  doc->m_nRotate = p.nRotate;
  doc->m_hwndHost = p.hwndHost;
  doc->m_strPath.assign(p.szPath, pathLength);
  doc->m_pDropTarget = p.pDropTarget && p.pDropWnd ? p.pDropTarget : nullptr;
  doc->m_pDropWnd = p.pDropWnd;
  doc->m_kept = &kept_;
  if (p.pBackDib) doc->m_pBackDib = p.pBackDib;
  else doc->m_crBack = p.crBack;
  options_.SetBit(0, p.bGrayRepaint & 1);
  options_.SetBit(2, p.bDispOption & 1);

  wxRect rect(p.rcView.left, p.rcView.top, p.rcView.right - p.rcView.left, p.rcView.bottom - p.rcView.top);
  if (rect.width <= 0 || rect.height <= 0) rect = wxRect(wxPoint(0, 0), hostWindow->GetClientSize());
  CChildFrame* frame = kept;
  if (frame) {
    frame->SetDocument(doc);
    if (frame->GetRect() != rect) frame->SetSize(rect);
  } else {
    frame = new CChildFrame(hostWindow, rect, doc);  // a child of the host, which owns it
  }
  CViewerView* view = frame->GetView();
  {
    std::lock_guard lock(listLock_);
    // The entry must be listed before StartDecode or StartFit, since ViewOf searches hosts_.
    // Without it the decode would show no rows and a result would find no view.
    hosts_.push_back(HostEntry{p.hwndHost, frame, doc});
  }
  if (shared) {
    // The host's picture is read where it is: the window's thread lays the
    // view out, and the fit is made on the decode thread.
    if (!doc->UseSharedPicture(std::move(shared), doc->m_strPath, dpiX_, dpiY_)) {
      RemoveEntry(p.hwndHost);
      return 0;
    }
    PostMessage(p.hwndHost, INVIEW_MSG_PREPARED, 0, 0);
    // Turned before PrepareView, so that the layout sees the final width and height. Whole turns
    // such as 360 or -720 leave no remainder and are skipped.
    if (doc->m_nRotate % 360 != 0) doc->RotatePicture(doc->m_nRotate);
    view->PrepareView();
    const SIZE fit = view->FitSize();
    if (fit.cx > 0 && fit.cy > 0) {
      // The picture before stays on the screen until the fit arrives.
      view->AwaitFit();
      StartFit(doc, fit);
      return INVIEW_OPENED;
    }
    view->PictureChanged();
    view->Update();
    PostMessage(p.hwndHost, INVIEW_MSG_DECODED, 0, 0);
    return INVIEW_OPENED;
  }
  if (p.hPicture) {
    // Unless it is turned first, the picture is fitted to the view while it
    // is copied: the view is laid out as soon as the size is known.
    const bool turned = doc->m_nRotate % 360 != 0;
    std::vector<uint8_t> fitted;
    SIZE fitSize{0, 0};
    // Stays false when the picture is turned first, as no callback is passed then, or when the
    // layout failed. PrepareView is then called after the copy.
    bool prepared = false;
    const std::function<SIZE()> fitTo = [&] {
      prepared = view->PrepareView();
      fitSize = view->FitSize();
      return fitSize;
    };
    if (!doc->UseDecodedPicture(p.hPicture, doc->m_strPath, dpiX_, dpiY_, turned ? std::function<SIZE()>() : fitTo,
                                &fitted)) {
      RemoveEntry(p.hwndHost);
      return 0;
    }
    PostMessage(p.hwndHost, INVIEW_MSG_PREPARED, 0, 0);
    if (turned) doc->RotatePicture(doc->m_nRotate);
    if (!prepared) view->PrepareView();
    view->PictureChanged();
    view->TakeFitted(std::move(fitted), fitSize);
    // The fitted pixels are made while the new window goes on the screen.
    view->MakeFitted();
    view->Update();
    PostMessage(p.hwndHost, INVIEW_MSG_DECODED, 0, 0);
    return INVIEW_OPENED;
  }
  // The decode starts first: the view's first paint (its background) takes
  // a few milliseconds that the decode need not wait for.
  StartDecode(doc);
  view->Refresh(true);
  view->Update();
  return INVIEW_OPENED;
}

// The job works from its own copy of the request and holds the document weakly, so closing the
// view does not have to wait for the decode to let the document go.
void InviewLibrary::StartDecode(const std::shared_ptr<CViewerDoc>& doc) {
  DecodeRequest request;
  request.path = doc->m_strPath;
  request.newHost = doc->m_bNewHost;
  request.rotation = doc->m_nRotate;
  request.screenDpiX = dpiX_;
  request.screenDpiY = dpiY_;
  request.kept = &kept_;
  if (CViewerView* view = ViewOf(doc.get())) {
    // Rows are shown while the file is read.
    auto progress = std::make_shared<ReadingProgress>();
    // The notification keeps the window handle, not the view pointer, because rows can arrive
    // after the view is gone.
    const HWND viewHwnd = view->GetSafeHwnd();
    progress->SetNotify([viewHwnd] { platform::ui::PostMessageCollapsed(viewHwnd, kMsgRowsArrived, 0, 0); });
    doc->m_progress = progress;
    request.progress = std::move(progress);
  }
  std::weak_ptr<CViewerDoc> weak = doc;
  const HWND host = doc->m_hwndHost;
  runner_.Start([this, request, weak, host](const std::shared_ptr<DecodeRunner::Ticket>& ticket) {
    auto out = std::make_shared<DecodeOutcome>();
    const StopTest stop = [ticket] { return ticket->Stopped(); };
    RunDecode(request, stop, [&](const DecodeHeader& header) {
      // Tested here and again in the posted call, as Stop may give up on the job between the two.
      if (ticket->discarded) return;
      platform::ui::PostToUiThread([this, weak, header, ticket] {
        if (ticket->discarded) return;
        if (auto doc = weak.lock()) DecodeHeaderArrived(doc, header);
      });
    }, *out);
    if (ticket->discarded) return;
    lastCode_ = out->code;
    platform::ui::PostToUiThread([this, weak, out, ticket] {
      if (ticket->discarded) return;
      if (auto doc = weak.lock()) DecodeFinished(doc, std::move(*out));
    });
    // Sent for failed decodes as well as good ones, but not for a job that was discarded.
    PostMessage(host, INVIEW_MSG_DECODED, 0, 0);
  }, kStopLimit);
}

void InviewLibrary::StartFit(const std::shared_ptr<CViewerDoc>& doc, SIZE size) {
  std::weak_ptr<CViewerDoc> weak = doc;
  // The job holds its own reference, so the pixels stay valid if the document changes its picture
  // meanwhile.
  SharedBuffer picture = doc->m_picture;
  const int width = doc->m_nWidth, height = doc->m_nHeight;
  runner_.Start([this, weak, picture, width, height, size](const std::shared_ptr<DecodeRunner::Ticket>& ticket) mutable {
    BYTE* bits = nullptr;
    std::vector<uint8_t> rgb;
    // If the lock fails, rgb stays empty and is still posted, so that FitFinished can end the wait
    // begun by AwaitFit.
    if (buf32Lock(picture.get(), BUF32_LOCK_READ, &bits)) {
      try {
        rgb = RenderFittedParallel(PictureBits{bits, width, height}, size.cx, size.cy);
      } catch (const std::bad_alloc&) {
        rgb.clear();  // the paint then fits it itself
      }
      buf32Unlock(picture.get());
    }
    // Let go here, not whenever the runner drops the job: a host's picture
    // goes back to it as soon as no view reads it.
    const HBUF32__* key = picture.get();
    picture.reset();
    if (ticket->discarded) return;
    auto made = std::make_shared<std::vector<uint8_t>>(std::move(rgb));
    platform::ui::PostToUiThread([this, weak, made, size, ticket, key] {
      if (ticket->discarded) return;
      if (auto doc = weak.lock()) FitFinished(doc, key, std::move(*made), size);
    });
  }, kStopLimit);
}

void InviewLibrary::FitFinished(const std::shared_ptr<CViewerDoc>& doc, const HBUF32__* picture,
                                std::vector<uint8_t>&& rgb, SIZE size) {
  CViewerView* view = ViewOf(doc.get());
  if (!view) return;
  // A fit of another picture (turned or paged since) or size is dropped:
  // the paint makes the right one.
  if (doc->m_picture.get() == picture) view->TakeMadeFit(std::move(rgb), size);
  // Called even when the fit was dropped, since the view paints only its background until then.
  view->FitArrived();
  view->Update();
  PostMessage(doc->m_hwndHost, INVIEW_MSG_DECODED, 0, 0);
}

// Lays the view out from the header alone, before the pixels are complete, so that rows can be
// drawn while the file is read.
void InviewLibrary::DecodeHeaderArrived(const std::shared_ptr<CViewerDoc>& doc, const DecodeHeader& header) {
  doc->TakeHeader(header);
  if (CViewerView* view = ViewOf(doc.get())) view->PrepareView();
  PostMessage(doc->m_hwndHost, INVIEW_MSG_PREPARED, 0, 0);
}

void InviewLibrary::DecodeFinished(const std::shared_ptr<CViewerDoc>& doc, DecodeOutcome&& outcome) {
  // Copied before TakeOutcome changes the document, because PictureRead needs the rows' record
  // afterwards.
  const std::shared_ptr<ReadingProgress> progress = doc->m_progress;
  doc->TakeOutcome(std::move(outcome));
  CViewerView* view = ViewOf(doc.get());
  if (!view) return;
  // The layout was made from the header's size. If that was 800 x 600 and the picture came out 600
  // x 800, it is made again before painting.
  if (doc->m_bReady &&
      (view->GetLayout().PictureWidth() != doc->m_nWidth || view->GetLayout().PictureHeight() != doc->m_nHeight))
    view->PrepareView();
  if (doc->Animated()) StartAnimation(doc.get(), view);
  if (progress && doc->m_bReady && !doc->Animated()) view->PictureRead(*progress);
  else view->PictureChanged();
  view->Update();
}

void InviewLibrary::StartAnimation(CViewerDoc* doc, CViewerView* view) {
  // The set lets each document start the animation once, which pairs with the single Stop when
  // DocumentLeaving erases it.
  if (!animatedDocs_.insert(doc).second) return;
  animation_.Start();
  animation_.Bind(view->GetSafeHwnd(), doc->m_animation.get());
  if (activeView_ == view) animation_.SetActive(view->GetSafeHwnd());
}

// The old view is told first, so two views are not active together. A null view leaves none
// active.
void InviewLibrary::Activate(CViewerView* view) {
  if (activeView_ && activeView_ != view) activeView_->Activate(false);
  activeView_ = view;
  animation_.SetActive(view ? view->GetSafeHwnd() : nullptr);
  if (view) view->Activate(true);
}

void InviewLibrary::ViewCreated(CViewerView* view) {
  lastView_ = view;
  ++liveViews_;
}

void InviewLibrary::ViewDestroyed(CViewerView* view) {
  --liveViews_;
  if (lastView_ == view) lastView_ = nullptr;
  if (activeView_ == view) {
    activeView_ = nullptr;
    animation_.SetActive(nullptr);
  }
  DocumentLeaving(view);
}

// Must run while the view still has the old document, because GetDocument tells which animation to
// stop. Pending pieces go too, as their draws belong to the old picture.
void InviewLibrary::DocumentLeaving(CViewerView* view) {
  queue_.Delete(view);
  if (navigator_) {
    navigator_->ForgetView(view);
    ShowNavigator(POINT{0, 0}, false);
  }
  if (CViewerDoc* doc = view->GetDocument(); doc && animatedDocs_.erase(doc)) animation_.Stop();
}

// The entry stays with a null frame until the host is closed or reopened, which is why users of an
// entry test its frame.
void InviewLibrary::FrameDestroyed(CChildFrame* frame) {
  std::lock_guard lock(listLock_);
  for (HostEntry& e : hosts_)
    if (e.frame == frame) e.frame = nullptr;
}

int InviewLibrary::DestroyView(HWND host) {
  StopDecodeThread();
  RemoveEntry(host);
  return 1;
}

// Holds one bitmap, keyed by the DIB's address, so repeated paints do not convert it again. The
// returned reference shows another bitmap after a call for a document with a different DIB, and an
// empty one when there is none.
const wxBitmap& InviewLibrary::BackgroundBitmap(const CViewerDoc* doc) {
  const void* dib = doc ? doc->m_pBackDib : nullptr;
  if (dib != backDibKey_) {
    backDibKey_ = dib;
    backBitmap_ = wxBitmap();
    size_t length = 0;
    if (dib && platform::ui::PackedDibLength(static_cast<const uint8_t*>(dib), length))
      backBitmap_ = platform::ui::DibToBitmap(std::span(static_cast<const uint8_t*>(dib), length));
  }
  return backBitmap_;
}

bool InviewLibrary::ShowNavigator(POINT at, bool show) {
  if (!show) {
    if (!navigator_) return false;
    // The close is posted, so navigator_ may still be set when this returns.
    PostMessage(navigator_->GetSafeHwnd(), WM_CLOSE, 0, 0);
    return true;
  }
  if (!activeView_ || !activeView_->GetDocument() || !activeView_->GetDocument()->m_bReady) return false;
  if (!navigator_) navigator_ = CGlobalViewer::Create(activeView_);
  if (!navigator_) return false;
  navigator_->Open(activeView_, at);
  return true;
}

int InviewLibrary::FillState(HostEntry& entry, INVIEWSTATE* s) {
  CViewerView* view = entry.frame ? entry.frame->GetView() : nullptr;
  if (!s || !view) return 0;
  // Cleared first, so fields that neither the document nor the lines below set read as zero.
  std::memset(s, 0, sizeof *s);
  const ViewLayout& l = view->GetLayout();
  entry.doc->FillState(*s);
  s->nZoomMode = l.Mode();
  s->nZoomFactor = l.Factor();
  s->fScale = l.DisplayScale();
  s->bFit = l.Fit() ? 1 : 0;
  s->rcPicture = l.Fit() ? l.FitRect() : l.PicRect();
  return 1;
}

// Returns 0 for an unknown host, or when the picture is not ready or the frame is gone. A code not
// listed here returns 1.
int InviewLibrary::Command(HWND host, int code, INT_PTR a, INT_PTR b) {
  HostEntry* entry = Find(host);
  if (!entry || !entry->doc) return 0;
  CViewerDoc& doc = *entry->doc;
  CViewerView* view = entry->frame ? entry->frame->GetView() : nullptr;
  // Escape stops a decode that is still reading.
  if (code == INVIEW_CMD_KEYDOWN && a == kVkEscape && !doc.m_bReady) {
    runner_.RequestStop();
    return 1;
  }
  if (!doc.m_bReady || !entry->frame) return 0;
  switch (code) {
    case INVIEW_CMD_RESIZE: {
      wxWindow* hostWindow = platform::ui::GetHandleWindow(host);
      if (!hostWindow) return 0;
      // A size of 0 or less keeps that side of the host: in an 800 x 600 host, a = 300 and b = 0
      // give 300 x 600.
      wxRect r(wxPoint(0, 0), hostWindow->GetClientSize());
      if (a > 0) r.width = static_cast<int>(a);
      if (b > 0) r.height = static_cast<int>(b);
      if (r.width <= 0 || r.height <= 0) return 0;
      entry->frame->SetSize(r);
      return 1;
    }
    case INVIEW_CMD_KEYDOWN:
      if (view) view->KeyDown(static_cast<int>(a));
      return 1;
    case INVIEW_CMD_KEYUP:
      if (view) view->KeyUp(static_cast<int>(a));
      return 1;
    case INVIEW_CMD_PAGECOUNT: {
      auto* out = reinterpret_cast<int*>(a);
      const int count = doc.PageCount();
      if (!out || count <= 0) return 0;
      *out = count;
      return 1;
    }
    case INVIEW_CMD_CURPAGE: {
      auto* out = reinterpret_cast<int*>(a);
      if (!out) return 0;
      *out = doc.m_nPage;
      return 1;
    }
    case INVIEW_CMD_PREVPAGE:
    case INVIEW_CMD_NEXTPAGE: {
      const int before = doc.m_nPage;
      wxBusyCursor wait;
      doc.LoadPage(code == INVIEW_CMD_PREVPAGE ? -1 : +1);
      // The page number is compared because LoadPage may leave it as it was, and then the layout
      // and zoom are kept.
      if (view && doc.m_nPage != before) view->PictureResized();
      return 1;
    }
    case INVIEW_CMD_ZOOMIN:
    case INVIEW_CMD_ZOOMOUT:
    case INVIEW_CMD_ACTUAL:
      if (!view) return 0;
      view->ZoomCommand(code == INVIEW_CMD_ZOOMIN ? ZOOMCMD_IN : code == INVIEW_CMD_ZOOMOUT ? ZOOMCMD_OUT : ZOOMCMD_ACTUAL,
                        false);
      return 1;
    case INVIEW_CMD_FIT:
      if (view) view->ToggleFit(0);
      return 1;
    case INVIEW_CMD_STATE:
      return FillState(*entry, reinterpret_cast<INVIEWSTATE*>(a));
    case INVIEW_CMD_ROTATE_LEFT:
    case INVIEW_CMD_ROTATE_RIGHT:
    case INVIEW_CMD_ROTATE_180: {
      const int degrees = code == INVIEW_CMD_ROTATE_LEFT ? -90 : code == INVIEW_CMD_ROTATE_RIGHT ? 90 : 180;
      if (doc.RotatePicture(degrees) && view) view->PictureResized();
      return 1;
    }
    case INVIEW_CMD_SETZOOM:
      if (view) view->SetZoomFactor(static_cast<int>(a));
      return 1;
    case INVIEW_CMD_NAVIGATOR: {
      const auto* at = reinterpret_cast<const POINT*>(a);
      // The navigator needs both a nonzero b and a position. With b set and a null, nothing
      // happens and 1 is still returned.
      if (b && at) ShowNavigator(*at, true);
      else if (!b) ShowNavigator(POINT{0, 0}, false);
      return 1;
    }
    case INVIEW_CMD_PREVZOOM:
      if (view) view->PreviousZoom();
      return 1;
    default:
      return 1;
  }
}

}  // namespace inview
