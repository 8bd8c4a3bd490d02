#pragma once
// The document and view of the program's single-document template: shells,
// since every visible part lives in the main frame and its panes.

#include <string>

#include "platform/uiframe/Document.h"
#include "platform/uiframe/View.h"

class CVmbDoc : public CDocument {
 public:
  std::string m_strText;
};

class CVmbView : public CView {};
