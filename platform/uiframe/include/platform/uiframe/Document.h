#pragma once
// The document of the single-document shape: data the views show, a title,
// a path and a modified flag. Commands reach it after its active view.

#include <string>
#include <vector>

#include "platform/uiframe/CmdTarget.h"

class CView;
class CSingleDocTemplate;

class CDocument : public CCmdTarget {
 public:
  CDocument() = default;
  ~CDocument() override;

  // Called for a new, empty document (after DeleteContents); FALSE fails it.
  virtual BOOL OnNewDocument();
  // Called to open `path` (after DeleteContents); FALSE fails it.
  virtual BOOL OnOpenDocument(LPCSTR path);
  // Empties the document's data before it is reused.
  virtual void DeleteContents() {}
  // Asked before the document is closed or replaced; FALSE keeps it.
  virtual BOOL SaveModified() { return TRUE; }

  const std::string& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR title);
  const std::string& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCSTR path);
  BOOL IsModified() const { return m_bModified; }
  void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return m_views; }
  // Calls OnUpdate of every view but the sender.
  void UpdateAllViews(CView* sender, LPARAM hint = 0, void* hintObject = nullptr);

  CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  // Own map, then the application's target is left to the frame.
  BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) override;

 private:
  friend class CSingleDocTemplate;
  std::string m_strTitle;
  std::string m_strPathName;
  BOOL m_bModified = FALSE;
  std::vector<CView*> m_views;
  CSingleDocTemplate* m_pDocTemplate = nullptr;
};
