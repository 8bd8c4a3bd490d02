#pragma once
// The frames of the main window's client area, each holding a static
// splitter: the upper frame (left frame | middle column | right frame), the
// left frame (tab container over the preview) and the right frame (top row
// over the file view). Which lines are shown follows the main frame's
// CPaneModel; the preview sits where the layout mode puts it.

#include <functional>

#include <wx/panel.h>

#include "mainframe/LayoutSettings.h"
#include "mainframe/PaneLayout.h"
#include "mainframeui/PanePlaceholders.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/uiframe/SplitterWnd.h"

// Pane numbers of a splitter: the first pane, then + 16 per row and + 1 per column.
constexpr UINT PaneId(int row, int col) { return 0xE900 + static_cast<UINT>(row * 16 + col); }
// The number a pane's window is made with: the toolkit's own for PaneId.
inline int PaneWindowId(int row, int col) { return platform::ui::ToolkitId(PaneId(row, col)); }

// Keys under which the first line's size is kept between runs.
constexpr UINT kSizeKeyUpper = 25006;
constexpr UINT kSizeKeyLeft = 25007;
constexpr UINT kSizeSection = 25008;
constexpr UINT kSizeKeyRight = 25300;
constexpr int kDefaultFirstSize = 200;

class CSplitFrame : public wxPanel {
 public:
  CSplitFrame(wxWindow* parent, wxWindowID id, const char* name);
  ~CSplitFrame() override;

  // Text number of the key of the first line's size (0: not kept).
  virtual UINT GetSizeKeyId() const { return 0; }
  CSplitterWnd* GetSplitter() const { return m_splitter; }

  // The first line's size as stored (-1 when there is no key), and storing it.
  int ReadStoredFirstSize() const;
  void StoreFirstSize() const;

  // Heights of rows 0 and 1 (values of 0 or less are left alone), and
  // reading them (0 for a hidden row).
  void SetRowHeights(int h0, int h1);
  void GetRowHeights(int& h0, int& h1) const;

 protected:
  // Creates the splitter of `rows` x `cols` filling the frame.
  bool CreateSplitter(int rows, int cols);
  void OnFirstSize();

  CSplitterWnd* m_splitter = nullptr;
  bool m_firstSizePending = true;
  bool m_columns = false;
};

class CLeftFrame : public CSplitFrame {
 public:
  CLeftFrame(wxWindow* parent, wxWindowID id, int layoutMode, const TabContainerFactory& makeTab);
  UINT GetSizeKeyId() const override { return kSizeKeyLeft; }
  CTabContainer* GetTabContainer() const { return m_tab; }
  CPreviewPane* GetPreview() const { return m_preview; }  // null in the alternate modes

  // The lower row gets a placeholder and hides, or a new preview and shows.
  void ShowPlaceholder();
  void ShowPreview();

 private:
  CTabContainer* m_tab = nullptr;
  CPreviewPane* m_preview = nullptr;
};

class CRightFrame : public CSplitFrame {
 public:
  CRightFrame(wxWindow* parent, wxWindowID id, int layoutMode);
  UINT GetSizeKeyId() const override { return kSizeKeyRight; }
  CFileView* GetFileView() const { return m_fileView; }
  CPreviewPane* GetPreview() const { return m_preview; }  // mode 2 only

  // The top row gets a new preview of `height` (mode 2), or the placeholder back.
  void PutPreviewOnTop(int height);
  void PutPlaceholderOnTop();

  // Called with the frame's old and new place on the screen after every
  // change of its size.
  std::function<void(const RECT& before, const RECT& after)> m_onResized;

 private:
  CFileView* m_fileView = nullptr;
  CPreviewPane* m_preview = nullptr;
  RECT m_lastRect{0, 0, 0, 0};
};

class CUpperFrame : public CSplitFrame {
 public:
  CUpperFrame(wxWindow* parent, wxWindowID id, int layoutMode, const TabContainerFactory& makeTab);
  UINT GetSizeKeyId() const override { return kSizeKeyUpper; }

  CLeftFrame* GetLeftFrame() const { return m_left; }
  CRightFrame* GetRightFrame() const { return m_right; }
  CTabContainer* GetTabContainer() const { return m_left->GetTabContainer(); }
  CFileView* GetFileView() const { return m_right->GetFileView(); }
  CPreviewPane* GetPreviewPane() const;
  int GetMode() const { return m_mode; }

  // The pane model and the layout record of the main frame, which the
  // alternate modes read and write.
  void Attach(CPaneModel* model, CLayoutSettings* layout) {
    m_model = model;
    m_layout = layout;
  }

  // Mode 1 (three columns, `threeColumns`) or mode 2 (preview above the
  // file view), after leaving the current one with its sizes kept.
  void EnterAlternateMode(bool threeColumns);
  // Back to mode 0; `keepSizes` stores the mode's sizes in the layout first.
  void LeaveAlternateMode(bool keepSizes);
  // Stores the present mode's sizes in the layout.
  void SaveAlternateSizes();

  // Widths of the three columns (values of 0 or less are left alone; a
  // hidden column reads 0).
  void SetColumnWidths(int w0, int w1, int w2);
  void GetColumnWidths(int& w0, int& w1, int& w2) const;

  // Shows and hides the lines of all three frames as the model says.
  // `setColumn0Width`: the left column takes the model's width.
  void Sync(const CPaneModel& model, bool setColumn0Width);
  // Keeps the first line sizes of the three frames for the next run.
  void StoreSizes() const;

 private:
  CSplitterWnd* m_inner = nullptr;  // middle | right
  CLeftFrame* m_left = nullptr;
  wxWindow* m_middle = nullptr;
  CRightFrame* m_right = nullptr;
  int m_mode = 0;
  CPaneModel* m_model = nullptr;
  CLayoutSettings* m_layout = nullptr;
};
