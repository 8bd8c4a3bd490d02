/*
 * Opens and closes one document together with its frame window. A first open makes the document,
 * then the frame and its view, then loads the content, and keeps the result only after that
 * succeeded. A later open reuses the same objects once the document has agreed through
 * SaveModified. When the frame is destroyed from elsewhere, the destroy handler drops the document
 * too.
 */
#include "platform/uiframe/DocTemplate.h"

#include "platform/uiframe/View.h"

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, DocFactory doc, FrameFactory frame,
                                       ViewFactory view, HINSTANCE lib)
    : m_nIDResource(nIDResource),
      m_makeDoc(std::move(doc)),
      m_makeFrame(std::move(frame)),
      m_makeView(std::move(view)),
      m_hResource(lib) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_frame) {
    // A top-level window is deleted later, so its destroy event could otherwise reach a template
    // that is already gone.
    m_frame->Unbind(wxEVT_DESTROY, &CSingleDocTemplate::OnFrameDestroyed, this);
    m_frame->Destroy();
    m_frame = nullptr;
  }
  m_doc.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR path, BOOL makeVisible) {
  if (m_doc) {
    if (!m_doc->SaveModified()) return nullptr;
    if (!(path ? m_doc->OnOpenDocument(path) : m_doc->OnNewDocument())) return nullptr;
    if (m_frame) m_frame->InitialUpdateFrame(m_doc.get(), makeVisible);
    return m_doc.get();
  }
  std::unique_ptr<CDocument> doc = m_makeDoc ? m_makeDoc() : nullptr;
  if (!doc) return nullptr;
  doc->m_pDocTemplate = this;
  CFrameWnd* frame = m_makeFrame ? m_makeFrame() : nullptr;
  if (!frame) return nullptr;
  CCreateContext context;
  context.m_pCurrentDoc = doc.get();
  context.m_newView = m_makeView;
  context.m_pNewDocTemplate = this;
  if (!frame->LoadFrame(m_nIDResource, nullptr, &context, m_hResource)) {
    if (!frame->IsCreated()) delete frame;  // never became a window
    return nullptr;
  }
  // Loading follows LoadFrame, so the view is already attached; after a failure the members are
  // still empty.
  if (!(path ? doc->OnOpenDocument(path) : doc->OnNewDocument())) {
    frame->Destroy();
    return nullptr;
  }
  m_doc = std::move(doc);
  m_frame = frame;
  m_frame->Bind(wxEVT_DESTROY, &CSingleDocTemplate::OnFrameDestroyed, this);
  m_frame->InitialUpdateFrame(m_doc.get(), makeVisible);
  return m_doc.get();
}

BOOL CSingleDocTemplate::CloseAllDocuments() {
  if (m_doc && !m_doc->SaveModified()) return FALSE;
  if (m_frame) {
    m_frame->Unbind(wxEVT_DESTROY, &CSingleDocTemplate::OnFrameDestroyed, this);
    m_frame->Destroy();
    m_frame = nullptr;
  }
  m_doc.reset();
  return TRUE;
}

void CSingleDocTemplate::OnFrameDestroyed(wxWindowDestroyEvent& event) {
  event.Skip();
  // Destroy events of child windows travel up here as well.
  if (event.GetEventObject() != m_frame) return;
  m_frame = nullptr;
  m_doc.reset();
}
