#pragma once
// What the album folders dialog shows and does, without its window: one
// row per watched folder (its position in the watched list as the row's
// data), the texts of the three columns, adding and removing folders,
// synchronising some or all of them, closing, and sorting by a column.

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "vfsalbum/VfsAlbumSource.h"

// Texts of the dialog.
constexpr UINT IDS_ALBUM_NEVER_SCANNED = 24744;
constexpr UINT IDS_ALBUM_FOLDER_MISSING = 24745;
constexpr UINT IDS_ALBUM_CONFIRM_REMOVE = 24747;
constexpr UINT IDS_ALBUM_COLUMN_FOLDER = 24753;
constexpr UINT IDS_ALBUM_COLUMN_SCANNED = 24754;
constexpr UINT IDS_ALBUM_COLUMN_FILES = 24755;
constexpr UINT IDS_ALBUM_WIDTH_FOLDER = 24756;
constexpr UINT IDS_ALBUM_WIDTH_SCANNED = 24757;
constexpr UINT IDS_ALBUM_WIDTH_FILES = 24758;

class CManageAlbumModel {
 public:
  using TextProc = std::function<std::string(UINT id)>;
  static constexpr int kColumns = 3;

  CManageAlbumModel(CVfsAlbumSource* album, TextProc text);

  // Reads the watched list; one row per folder.
  void Load();
  bool IsLoaded() const { return m_loaded; }
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  // The watched-list position a row shows, -1 for no such row.
  int GetRowPosition(int row) const;
  std::string GetCellText(int row, int column) const;
  // Column widths: the texts of the width strings as numbers; -1 gives the
  // folder column what the client width leaves, 190 and 50 to the others.
  int GetColumnWidth(int column, int clientWidth) const;
  std::string GetColumnTitle(int column) const;

  // Watches a folder (written when the dialog closes) and appends its row.
  // FALSE for a folder watched already (the album source said so).
  bool Add(const std::string& path);
  // Stops watching the folders of the rows, forgets their files and writes
  // the list. The caller has asked the user.
  void Remove(std::vector<int> rows);
  // Synchronises the folders of the rows, limited to them when they are
  // fewer than all.
  BOOL SyncRows(const std::vector<int>& rows, IAlbumSyncProgress* progress);
  // Every folder, or only those never scanned; nothing to do is success.
  BOOL SyncFolders(bool all, IAlbumSyncProgress* progress);
  // The dialog closes: the list is written and, with auto-synchronise, the
  // folders never scanned are synchronised.
  BOOL Close(bool autoSync, IAlbumSyncProgress* progress);
  // Ascending by the column's text, then by the folder; the count column by
  // the length of its text first, so 9 comes before 10.
  void Sort(int column);
  // Remove and synchronise need a selected row.
  static bool RowButtonsEnabled(int selectedRows) { return selectedRows > 0; }

 private:
  BOOL SyncPositions(bool limit, const std::vector<int>& positions, IAlbumSyncProgress* progress);

  CVfsAlbumSource* m_album;
  TextProc m_text;
  bool m_loaded = false;
  std::vector<int> m_rows;  // watched-list position of each row
};

// "Sunday, December 13, 2026 18:05:09": a FILETIME holding local time as
// the long date, a blank and the time.
std::string FormatScanTime(const FILETIME& local);
