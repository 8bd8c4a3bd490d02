#pragma once
// The window in which one host's picture is shown: it lays the picture out
// (ViewLayout), paints it in pieces over its background, zooms and scrolls
// with the mouse and the keys the host hands over, draws animation frames,
// and hands the mouse input it does not use to the host.

#include <memory>
#include <optional>

#include <wx/bitmap.h>
#include <wx/window.h>

#include "CViewerDoc.h"
#include "PictureRender.h"
#include "ViewLayout.h"
#include "platform/ui/MessageTarget.h"

class wxDC;

namespace inview {

class CViewerView : public wxWindow, public platform::ui::MessageTarget {
 public:
  CViewerView(wxWindow* parent, std::shared_ptr<CViewerDoc> doc, int id = wxID_ANY);
  ~CViewerView() override;

  CViewerDoc* GetDocument() const { return doc_.get(); }
  // Shows another document of the same host in place of this one (the
  // host's next picture): what was made of the old picture, its layout and
  // the state of the mouse and the keys go; the window stays on the screen.
  void SetDocument(std::shared_ptr<CViewerDoc> doc);
  const std::shared_ptr<CViewerDoc>& Document() const { return doc_; }
  ViewLayout& GetLayout() { return layout_; }

  // A new picture's size is known: fit and zoom are chosen, the view is
  // made the active one. False when the view cannot be laid out.
  bool PrepareView();
  // The picture arrived (or the decode ended without one): repaint.
  void PictureChanged();
  // While the view fits the picture: makes the fitted pixels now, ahead of
  // the paint (which, for a view just made, waits until the window is on
  // the screen).
  void MakeFitted();
  // Takes the fitted rows that the reading made of the picture just decoded,
  // for the first full paint.
  void TakeReadingFit(ReadingProgress& progress);
  // The size the view fits the picture to, 0 x 0 when it does not draw it
  // fitted (as laid out by PrepareView).
  SIZE FitSize() const;
  // Takes the whole picture fitted to `size` (made with its copy), for the
  // first full paint; after PictureChanged.
  void TakeFitted(std::vector<uint8_t>&& rgb, SIZE size);
  // In place of PictureChanged when the fit of the picture is being made
  // elsewhere (StartFit): nothing is painted now, and until the fit arrives
  // a paint shows the background, not a fit made on this thread.
  void AwaitFit();
  // Takes the picture fitted to `size` elsewhere (the screen's colours not
  // yet applied); dropped when the view now fits to another size.
  void TakeMadeFit(std::vector<uint8_t>&& rgb, SIZE size);
  // The fit made elsewhere arrived (taken or not): the picture is painted.
  void FitArrived();
  // The picture read with `progress` arrived: like PictureChanged, but the
  // full-quality rows drawn while it was read are not painted again.
  void PictureRead(ReadingProgress& progress);
  // Keys handed over by the host (down or up).
  void KeyDown(int vk);
  void KeyUp(int vk);
  // The zoom commands; false when nothing changed (a beep was given).
  bool ZoomCommand(int command, bool moveCursor);
  void SetZoomFactor(int n);
  int ToggleFit(int how);
  void PreviousZoom();
  // After a rotation or a page change of the document.
  void PictureResized();
  // Activation by the library: the active view is served first.
  void Activate(bool active);
  // Scrolls to a position of the displayed picture (the navigator).
  void ScrollTo(POINT position);
  // The displayed picture's size and the visible size, for the navigator.
  SIZE Displayed() const { return SIZE{layout_.DisplayedWidth(), layout_.DisplayedHeight()}; }

  // Draws the pixels of `pictureArea` (picture coordinates) of `pic` at the
  // view's zoom, in pieces through the display queue.
  void DrawPictureArea(wxDC& dc, const RECT& pictureArea, const PictureBits& pic);

 protected:
  LRESULT OnAnimationFrame(WPARAM wParam, LPARAM lParam);
  LRESULT OnRowsArrived(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnSizeEvent(wxSizeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  void PaintBackground(wxDC& dc, const RECT* exclude);
  void DrawFitted(wxDC& dc, const wxRect& box);
  // fittedRgb_ made for the picture and the fitted size, unless it is; false
  // when the picture cannot be read.
  bool FittedReady(const wxSize& size);
  // Drops what was made of the picture for painting.
  void ForgetPicture();
  bool PaintReading(wxDC& dc, const wxRect& box);
  // The picture area under a client box at the current zoom.
  RECT PictureAreaUnder(const wxRect& box) const;
  void PostToHost(UINT msg, const wxMouseEvent& event);
  void AfterZoom(bool postZoomed);
  void ScrollContents(POINT delta);
  void UpdateCursor();
  void SetViewCursor(int id);
  void DrawDragRect(const RECT& r);

  std::shared_ptr<CViewerDoc> doc_;
  ViewLayout layout_;
  int leftMode_ = 0;   // 0 none, 1 zoom click, 2 zoom rectangle, 3 zoom-out click, 4 drag, 5 dragging
  POINT dragStart_{};
  RECT dragRect_{};
  bool middleHeld_ = false;
  int cursorMode_ = 0;  // 0 default, 1 arrow, 3 zoom in, 4 zoom out
  int cursorId_ = 0;
  int savedCursorId_ = 0;
  bool shiftDown_ = false, zDown_ = false;
  unsigned stateBits_ = 0;
  wxSize lastClient_;
  int rowsShown_ = 0;
  // Fitted rows drawn from the top while the picture was read, at the size
  // the reading fitted it to.
  int readingRowsPainted_ = 0;
  // The picture fitted to fittedSize_, as RGB rows; each paint draws the
  // rows it needs from them.
  std::vector<uint8_t> fittedRgb_;
  wxSize fittedSize_;
  const void* fittedPicture_ = nullptr;
  unsigned fittedColors_ = 0;  // the screen colour matching it was made under
  // Fitted rows made while the picture was read: readingFitRows_ rows of
  // readingFitSize_, from the top.
  std::vector<uint8_t> readingFit_;
  wxSize readingFitSize_;
  int readingFitRows_ = 0;
  bool fitPending_ = false;
  void TellFitSize();
  // The host's handler of dropped files for the document, if it has one.
  void AcceptDrops();
  const void* dropHandler_ = nullptr;
};

}  // namespace inview
