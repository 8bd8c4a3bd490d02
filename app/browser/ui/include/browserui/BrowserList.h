#pragma once
// The list of the shown folder's items beside the folder tree. It holds no
// data about files: item i is item i of the folder item model, and every
// text, icon and thumbnail is read from the model's record when drawn.
// Two views: the thumbnail view, a window of our own that paints framed
// thumbnails with labels and rank marks; and the report view, the list
// control's own rows whose cells the list supplies on demand. The control
// keeps the item states (selected, focused) for both views.
//
// Messages: 1126 (wParam an item index) from the loader redraws an item;
// the list posts 1128 to the main window when the selection changed and
// 1127 after file operations.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include "appcore/ProgramIds.h"
#include "browser/CellGeometry.h"
#include "browserlist/ColumnSet.h"
#include "browserlist/DropRules.h"
#include "browserlist/ListGeometry.h"
#include "browserlist/ListNavigation.h"
#include "browserui/ListDropSelection.h"
#include "platform/ui/MessageTarget.h"
#include "browserlist/ListGeometry.h"

namespace platform::ui {
class CTextLayouts;
}
class CFolderModel;
class CThumbView;
class CThumbTipWnd;
class CThumbTipGuard;
class CBrowserDropTarget;
class wxTextCtrl;
struct BROWSERITEM;

constexpr UINT WM_VMB_THUMBREADY = appcore::kMsgItemChanged;
constexpr UINT WM_VMB_FOLDERCHANGED = appcore::kMsgFolderChanged;
constexpr UINT WM_VMB_SELECTIONCHANGED = appcore::kMsgSelectionChanged;

// Texts of the list.
constexpr UINT IDS_BADFILENAME = appcore::kIdsBadFileName;
constexpr UINT IDS_FOLDERTYPE = 24309;
constexpr UINT IDS_PARENTLABEL = 25126;
constexpr UINT IDS_NONAMEBETWEEN = 25130;
constexpr UINT IDS_IMAGESIZE = 30001;
constexpr UINT IDS_COLUMNTITLES = 30003;

class CBrowserList : public wxListCtrl, public platform::ui::MessageTarget {
 public:
  CBrowserList(wxWindow* parent, wxWindowID id);
  ~CBrowserList() override;

  // The one list of the program (null when none is open).
  static CBrowserList* Instance();

  // The model shown (may be null); the list sets the thumbnail cell of its
  // loader and pauses it through the model. The main window hears 1127 and 1128.
  void SetModel(CFolderModel* model);
  CFolderModel* GetModel() const { return model_; }
  // Selects the named items only (the first found gets the focus).
  void RestoreSelectionByNames(const std::vector<std::string>& names);
  // Forgets the model without touching the window (its owner is going away).
  void DetachModel() { model_ = nullptr; }
  void SetMainWindow(HWND hwnd) { mainWnd_ = hwnd; }
  // Without a main window the list hears 1127 itself and calls this.
  void SetRefreshHandler(std::function<void()> handler) { refresh_ = std::move(handler); }

  // Views.
  void SetIconView(bool iconView);
  bool IsIconView() const { return iconView_; }
  wxWindow* GetThumbWindow() const;

  // Keeping in line with the model.
  void SyncWithModel(bool clearSelection, bool repaint);
  void AppendMissingItems();
  void RedrawItem(int32_t index);

  // Cells and colours.
  void SetThumbSize(ThumbSize cell);
  browserui::Size GetThumbSize() const { return {geo_.CellWidth(), geo_.CellHeight()}; }
  browserui::Size GetImageArea() const { return geo_.ImageArea(); }
  void SetShowLabels(bool show);
  // Lines between the rows and columns of the report view.
  void SetGridLines(bool on);
  bool HasGridLines() const { return HasFlag(wxLC_HRULES); }
  void SetShowInfo(bool show, bool repaint);
  void SetFrameStyle(int style);
  // The layout's "InvertedThumbnailsMode": thumbnails shown as negatives.
  void SetInvertedThumbnails(bool inverted);
  int GetFrameStyle() const { return frameStyle_; }
  void SetBkColor(const wxColour& colour);
  void SetThumbBkColor(const wxColour& colour);
  void SetTextColor(const wxColour& colour);
  // The main window's full-screen media layout: large icons, the name in
  // the cell's bottom line, folders framed too.
  void SetMediaLayout(bool on);
  bool IsMediaLayout() const { return mediaLayout_; }
  // Told the path of an album item whose file was found gone (the preview
  // lets go of it) and of each change of a missing mark (path empty then).
  void SetMissingFileHook(std::function<void(const std::string& path)> hook) { missingHook_ = std::move(hook); }
  // Whether a voice-note file lies beside a picture (the information line
  // shows its mark); without a finder none does.
  void SetVoiceNoteFinder(std::function<bool(const std::string& picture)> finder) {
    voiceNoteFinder_ = std::move(finder);
  }
  void UpdateVisibleCapacity();
  int GetPageThumbEstimate() const { return geo_.PageThumbEstimate(); }
  const browserui::CThumbGeometry& Geometry() const { return geo_; }

  // Selection and focus (both views).
  int32_t GetFocusIndex() const { return sel_.Focus(); }
  int32_t GetAnchor() const { return sel_.Anchor(); }
  std::vector<int32_t> GetSelectedIndexes() const { return sel_.SelectedIndexes(); }
  bool IsItemSelected(int32_t i) const { return sel_.IsSelected(i); }
  void DeselectAll();
  int32_t SelectRange(int32_t first, int32_t last, int32_t focus);
  void MoveFocus(int32_t target, bool shift, bool ctrl);
  // Selects and focuses one item alone and shows it; it becomes the anchor.
  void SelectOnly(int32_t index);
  void EnsureShown(int32_t index);
  void SelectAll();
  void InvertSelection();
  // Selects exactly the items whose rank has its flag (ranks 1 to 3, or none).
  void SelectByRank(bool rank1, bool rank2, bool rank3, bool unranked);
  bool HandleNavigationKey(int keyCode, bool shift, bool ctrl);
  // The names of the selected items and of the focused one, and back after
  // a rebuild (names compared without regard to case).
  void SaveSelection(std::vector<std::string>* names, std::string* focused) const;
  void RestoreSelection(const std::vector<std::string>& names, const std::string& focused);
  // Runs `change` on the model or the view and brings the list in line
  // with the model, the same items chosen and focused as before (indexes
  // move when the order or the listed items change). With `keepScroll` the
  // view keeps its place instead of starting from the top.
  void KeepingSelection(const std::function<void()>& change, bool keepScroll = false);

  // Type-ahead.
  void ClearTypeAhead() { typeAhead_.Clear(); }
  // Adds a typed character; true when it found and selected an item.
  bool TypeAheadChar(char32_t ch, bool ctrl, bool shift);

  // Commands.
  // The list's commands by number (delete, rename, select all, invert,
  // select by rank, copy, cut, paste, the header menu's); false for others.
  bool HandleCommand(UINT id);
  // The menu of a right click on item `index` (-1: on no item), at `point`
  // of `host`; its commands come back to HandleCommand.
  void ShowContextMenu(wxWindow* host, const wxPoint& point, int32_t index);
  // The main window fits the context menu to the chosen item before it
  // opens; the commands the list does not know go to the main window.
  void SetContextMenuHook(std::function<void(wxMenu&)> hook) { menuHook_ = std::move(hook); }
  void RenameFocused();
  bool IsLabelEditing() const { return editor_ != nullptr; }
  // Ends a running label edit (commit or cancel).
  void EndLabelEdit(bool commit);
  // Renames item `index` as the label editor would with the typed text.
  bool RenameItem(int32_t index, const std::string& typed);
  // Delete key: to the trash, or for good with Shift in a local folder.
  void DeleteSelected(bool shift);
  void CopySelected();
  void CutSelected();
  void PasteFiles();
  void MarkCutItems(bool mark);
  bool IsItemCut(int32_t i) const { return i >= 0 && i < static_cast<int32_t>(cut_.size()) && cut_[i]; }

  // Columns of the report view.
  browserui::CColumnSet& Columns() { return columns_; }
  void RebuildColumns();
  void SortByDisplayColumn(int displayIndex);
  void OnChooseColumns();
  // The header menu's sort commands: the header column last right-clicked,
  // in the given direction.
  void OnSortHeader(bool ascending);
  static constexpr int ID_SORT_ASCENDING = 20140;
  static constexpr int ID_SORT_DESCENDING = 20141;
  static constexpr int ID_CHOOSE_COLUMNS = 20142;

  // Drag and drop.
  bool IsDraggingFromList() const { return draggingFromList_; }
  void BeginDrag();
  void SetDropHilite(int32_t index);
  void ClearDropHilite(int32_t index);
  bool IsDropHilited(int32_t i) const { return i == hilite_[0] || i == hilite_[1]; }
  const std::vector<int32_t>& DraggedIndexes() const { return dragged_; }
  bool CanReorder() const { return canReorder_; }
  // The preference "rename files to keep a custom order".
  void SetRenameToOrder(bool on) { renameToOrder_ = on; }
  // Moves the dragged items (model indexes) to the insertion point lo/hi,
  // in the model only, or by renaming when the preference asks for it and
  // the list is sorted by name.
  bool DropReorder(const std::vector<int32_t>& dragged, int32_t lo, int32_t hi);
  // The drop menu of a right-button drag: files wait with their target
  // until the menu's command (move, copy or cancel) arrives.
  void AskDropMenu(const std::vector<std::string>& files, int32_t target, bool move);
  void OnDropMenuCommand(int id);
  static constexpr UINT kDropMenu = 6;  // the resource library's drop menu
  static constexpr int ID_DROP_MOVE = 11401;
  static constexpr int ID_DROP_COPY = 11402;
  static constexpr int ID_DROP_CANCEL = 11403;
  // Copies or moves files into the folder of item `target` (-1: the shown
  // folder); false when refused.
  bool DropFiles(const std::vector<std::string>& files, int32_t target, bool move);

  // The tip about the item under the mouse; the preference that leaves
  // descriptions out of it. DropThumbTip also forgets the item hovered, so
  // that a tip still waiting to show does not come up later: a menu or
  // another window opening, or the mouse leaving, drops it.
  void ShowThumbTip(int32_t index);
  void HideThumbTip();
  void DropThumbTip();
  int32_t GetShownTip() const { return tipShown_; }
  void SetTipDescriptions(bool show) { showTipDescriptions_ = show; }

  // Item texts.
  std::string ItemLabel(const BROWSERITEM& item) const;
  std::string ItemPath(int32_t index) const;
  std::string FolderPath() const;
  // The name of item i ("" when none).
  std::string NameAt(int32_t i) const;

  // Report cells.
  std::string CellText(int32_t item, int columnId) const;
  // Reads the EXIF texts of a file into the slots of columns 6 to 14 (the
  // data strings 1009, 1010, 1005, 1011, 1002, 1000, 1001, the maker and
  // the model); false when the file has none.
  using ExifReader = std::function<bool(const std::string& path, std::vector<std::string>* texts)>;
  void SetExifReader(ExifReader reader) {
    exifReader_ = std::move(reader);
    exifPath_.clear();
  }

  // Paints the visible part of the thumbnail view into `dc` (the window's
  // paint handler and the benchmark use it).
  void PaintThumbnails(wxDC& dc, const wxRect& update);
  // What the last paint showed: the items in view and how many of them with
  // their thumbnail; and how many times the window itself has painted.
  int32_t PaintedItems() const { return paintedItems_; }
  int32_t PaintedThumbs() const { return paintedThumbs_; }
  uint64_t WindowPaints() const { return windowPaints_; }
  int GetScrollTop() const { return scrollTop_; }
  void ScrollTo(int top);

 protected:
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;

 private:
  friend class CThumbView;
  friend class CBrowserDropTarget;
  friend class CThumbTipGuard;
  LRESULT OnThumbReady(WPARAM wParam, LPARAM lParam);
  LRESULT OnFolderChanged(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  void PostToMain(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Asks before a rename changes or drops a file's extension.
  bool ConfirmExtensionChange(const std::string& oldName, const std::string& newName) const;
  void SelectionChanged();
  // A change made by the user's mouse or keys (not told in the media layout).
  void UserSelectionChanged();
  void SetState(int32_t i, bool selected);
  void PushStatesToControl();
  void ReadStatesFromControl();
  void UpdateScrollbar();
  void LayoutThumbView();
  void InsertColumns();
  int TextWidth(wxDC& dc, std::string_view text);
  void DrawThumbItem(wxDC& dc, const BROWSERITEM& item, int32_t index, int x, int y);
  // The parts of a thumbnail cell, in the order DrawThumbItem draws them:
  // the cell with its raised edge (a framed cell's face also holds the
  // thumbnail's sunken edge); the thumbnail with its sunken edge (faded
  // when cut, ringed when selected without a frame); the icon of an item
  // without one (tinted when selected or cut); the information line; the
  // name.
  void DrawCellFrame(wxDC& dc, int x, int y, bool selected);
  // The cell with its raised edge and, around `pic` when given, the
  // picture's sunken edge: copied from a kept face of that look.
  void DrawCellFace(wxDC& dc, int x, int y, bool selected, const browserui::Rect* pic);
  void DrawPictureEdge(wxDC& dc, int px, int py, const browserui::Rect& pic);
  // The picture at `pic` of the cell; its sunken edge too with `edge`.
  void DrawThumbPicture(wxDC& dc, const wxBitmap& bmp, const browserui::Rect& pic, int x, int y, bool cut,
                        bool ringed, bool edge);
  void DrawItemIcon(wxDC& dc, const wxBitmap& icon, int x, int y, bool selected, bool cut);
  void DrawInfoLine(wxDC& dc, const BROWSERITEM& item, int x, int y, bool selected);
  void DrawItemLabel(wxDC& dc, const BROWSERITEM& item, int x, int y, bool selected, bool focused);
  void DrawMarks(wxDC& dc, const BROWSERITEM& item, int x, int y);
  const wxBitmap* MediaIcon(const BROWSERITEM& item, int32_t index);
  // Sets or clears the missing mark of an album item; the path of an item
  // whose file was just found gone goes to `gone`.
  bool CheckMissing(BROWSERITEM& item, std::vector<std::string>* gone);
  const wxBitmap& MarkIcon(UINT id);
  const wxBitmap* ThumbBitmap(const BROWSERITEM& item, int32_t index, const browserui::Rect& pic);
  const wxBitmap* ItemIcon(const BROWSERITEM& item, int32_t index, bool large);
  void PutFilesOnClipboard(bool cut);
  // The chosen items' paths in the shown folder, as a delete takes them.
  std::vector<std::string> ChosenPathList();
  void BeginLabelEdit(int32_t index);
  bool ReorderInModel(const std::vector<int32_t>& dragged, int32_t lo, int32_t hi);
  bool RenameToOrder(const std::vector<int32_t>& dragged, int32_t lo, int32_t hi);

  CFolderModel* model_ = nullptr;
  HWND mainWnd_ = nullptr;
  std::function<void()> refresh_;
  std::function<void(wxMenu&)> menuHook_;
  CThumbView* thumbView_ = nullptr;
  wxWindow* rows_ = nullptr;
  bool iconView_ = true;
  browserui::CThumbGeometry geo_;
  int frameStyle_ = 1;
  bool inverted_ = false;
  bool mediaLayout_ = false;
  std::function<void(const std::string&)> missingHook_;
  std::function<bool(const std::string&)> voiceNoteFinder_;
  // The marks by resource number (an empty bitmap for a missing one).
  std::unordered_map<UINT, wxBitmap> markIcons_;
  // Icons at the media layout's size, by icon cache index (-1: "..").
  std::unordered_map<int, wxBitmap> mediaIcons_;
  int scrollTop_ = 0;
  wxColour back_;
  wxColour cell_;
  wxColour text_;
  wxColour selection_;
  wxColour selectionText_;
  wxFont labelFont_;
  browserui::CListSelection sel_;
  bool pushingStates_ = false;
  std::vector<bool> cut_;
  browserui::CTypeAhead typeAhead_;
  browserui::CColumnSet columns_;
  int headerColumn_ = -1;
  std::string parentLabel_;
  // Label editing.
  wxTextCtrl* editor_ = nullptr;
  int32_t editIndex_ = -1;
  // Drag and drop.
  bool draggingFromList_ = false;
  bool canReorder_ = false;
  std::vector<int32_t> dragged_;
  // The chosen files as the copy, cut, delete and drag hand them on, and
  // the last drag's items by their paths in the shown folder (a drop on the
  // list or the tree takes these, where the drag's data holds real files).
  browserui::CListDropSelection dropSelection_{[this] { return model_; }, [this] { return sel_.SelectedIndexes(); }};
  std::vector<std::string> virtualDropFiles_;
  int32_t hilite_[2] = {-1, -1};
  bool renameToOrder_ = false;
  std::vector<std::string> dropMenuFiles_;
  int32_t dropMenuTarget_ = -1;
  // The thumbnail tip.
  CThumbTipWnd* tip_ = nullptr;
  int32_t tipHovered_ = -1;
  int32_t tipShown_ = -1;
  bool showTipDescriptions_ = true;
  // Watches the program's menus and windows for the tip; the tip waits
  // while the list's window is not the active one.
  std::unique_ptr<CThumbTipGuard> tipGuard_;
  bool windowActive_ = true;
  // Thumbnails drawn at their picture size, by item.
  struct Scaled {
    const void* thumb = nullptr;
    int width = 0;
    int height = 0;
    wxBitmap bitmap;
  };
  std::unordered_map<int32_t, Scaled> scaled_;
  // Cell faces by look (see DrawCellFace).
  struct CellFace {
    int width = 0;
    int height = 0;
    browserui::Rect picture;
    wxColour fill, back, light, dark, shadow;
    wxBitmap bitmap;
  };
  std::vector<CellFace> faces_;
  // What the last paint showed: items in view and how many of them with
  // their thumbnail (for the paint report, see ReportPaint).
  int32_t paintedItems_ = 0;
  int32_t paintedThumbs_ = 0;
  int32_t reportedThumbs_ = -1;
  int32_t reportedItems_ = 0;
  uint64_t windowPaints_ = 0;
  void ReportPaint();
  // Names and sizes laid out once: a label is measured and drawn from
  // its kept layout (the toolkit would lay it out at each call).
  std::unique_ptr<platform::ui::CTextLayouts> texts_;
  ExifReader exifReader_;
  mutable std::string exifPath_;
  mutable std::vector<std::string> exifTexts_;
  int textHeight_ = 0;
};
