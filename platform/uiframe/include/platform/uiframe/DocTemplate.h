#pragma once
// The single-document template: makes the document, its frame and the
// frame's views together, and reuses them for the next new or opened
// document.

#include <functional>
#include <memory>

#include "platform/uiframe/Document.h"
#include "platform/uiframe/FrameWnd.h"

class CSingleDocTemplate {
 public:
  using DocFactory = std::function<std::unique_ptr<CDocument>()>;
  using FrameFactory = std::function<CFrameWnd*()>;  // constructed, not yet created
  using ViewFactory = std::function<CView*()>;       // constructed, not yet created

  CSingleDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame, ViewFactory view,
                     HINSTANCE lib = nullptr);
  ~CSingleDocTemplate();
  CSingleDocTemplate(const CSingleDocTemplate&) = delete;
  CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

  // A new document (path null) or the document at `path`. The first call
  // makes the document and the frame; later calls reuse them after the
  // document agrees (SaveModified). Null when a step fails; a frame made by
  // a failed first call is destroyed again.
  CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE);

  CDocument* GetDocument() const { return m_doc.get(); }
  CFrameWnd* GetFrame() const { return m_frame; }
  // Closes the frame and drops the document (when the document agrees).
  BOOL CloseAllDocuments();

 private:
  void OnFrameDestroyed(wxWindowDestroyEvent& event);

  UINT m_nIDResource;
  DocFactory m_makeDoc;
  FrameFactory m_makeFrame;
  ViewFactory m_makeView;
  HINSTANCE m_hResource;
  std::unique_ptr<CDocument> m_doc;
  CFrameWnd* m_frame = nullptr;
};
