/*
 * Holds a document's path, title and list of views, and passes changes on to those views. The list
 * and each view's back pointer change together, so a view is attached to one document at a time.
 */
#include "platform/uiframe/Document.h"

#include <algorithm>

#include "platform/uiframe/View.h"

CDocument::~CDocument() {
  for (CView* v : m_views) v->m_pDocument = nullptr;
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
  m_strPathName.clear();
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR path) {
  DeleteContents();
  SetModifiedFlag(FALSE);
  SetPathName(path);
  return TRUE;
}

void CDocument::SetTitle(LPCSTR title) { m_strTitle = title ? title : ""; }

void CDocument::SetPathName(LPCSTR path) {
  m_strPathName = path ? path : "";
  // A path "work/plan.txt" gives the title "plan.txt"; without a slash the whole path is the
  // title.
  const size_t slash = m_strPathName.find_last_of('/');
  SetTitle((slash == std::string::npos ? m_strPathName : m_strPathName.substr(slash + 1)).c_str());
}

void CDocument::AddView(CView* view) {
  if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
  // The view leaves its former document first, or two lists would hold it.
  if (view->m_pDocument && view->m_pDocument != this) view->m_pDocument->RemoveView(view);
  m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_views.erase(it);
  view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, void* hintObject) {
  const std::vector<CView*> views = m_views;  // a view may leave while updating
  for (CView* v : views) {
    // Looked up in the live list, because an earlier OnUpdate may have removed this view since the
    // copy.
    if (v != sender && std::find(m_views.begin(), m_views.end(), v) != m_views.end())
      v->OnUpdate(sender, hint, hintObject);
  }
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  return DispatchOwn(nID, nCode, pCmdUI);
}
