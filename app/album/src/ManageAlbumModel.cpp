/*
 * Backs a table of the album's watched folders, with one row per folder and columns for path, last
 * scan and number of files. m_rows maps each visible row to a position in the album's own list, so
 * sorting rearranges the rows and leaves the album's order alone. Load fills the map, and Add and
 * Remove change the album's list and the map together. The sync methods turn rows or scan times
 * into positions and hand them to the album.
 */
#include "vfsalbum/ManageAlbumModel.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numeric>

#include "platform/Files.h"

CManageAlbumModel::CManageAlbumModel(CVfsAlbumSource* album, TextProc text) : m_album(album), m_text(std::move(text)) {}

void CManageAlbumModel::Load() {
  m_rows.clear();
  m_loaded = m_album != nullptr;
  if (!m_album) return;
  m_album->LoadWatchedFolders();
  for (int i = 0; i < m_album->GetWatchedFolderCount(); ++i) m_rows.push_back(i);
}

int CManageAlbumModel::GetRowPosition(int row) const {
  return row >= 0 && row < GetRowCount() ? m_rows[static_cast<size_t>(row)] : -1;
}

std::string FormatScanTime(const FILETIME& local) {
  SYSTEMTIME st{};
  // The time is local already and is only split into fields. A tm counts years from 1900 and
  // months from 0, so January 2024 becomes 124 and 0.
  if (!FileTimeToSystemTime(&local, &st)) return {};
  std::tm t{};
  t.tm_year = st.wYear - 1900;
  t.tm_mon = st.wMonth - 1;
  t.tm_mday = st.wDay;
  t.tm_hour = st.wHour;
  t.tm_min = st.wMinute;
  t.tm_sec = st.wSecond;
  t.tm_wday = st.wDayOfWeek;
  char text[128];
  // On 0 the contents of the buffer are unspecified, so an empty string is returned instead.
  if (std::strftime(text, sizeof text, "%A, %B %d, %Y %H:%M:%S", &t) == 0) return {};
  return text;
}

std::string CManageAlbumModel::GetCellText(int row, int column) const {
  const int position = GetRowPosition(row);
  if (position < 0 || !m_album) return {};
  const WATCHEDFOLDER folder = m_album->GetWatchedFolder(position);
  const std::string path = FieldText(folder.szPath, sizeof folder.szPath);
  switch (column) {
    case 0:
      return path;
    case 1: {
      std::error_code ec;
      // A missing folder is reported before its scan time is looked at, so an old date does not
      // hide that it is gone. The disk is asked on each call.
      if (!std::filesystem::is_directory(path, ec)) return m_text ? m_text(IDS_ALBUM_FOLDER_MISSING) : std::string();
      if (platform::FileTimeToUInt64(folder.ftLastScan) == 0)
        return m_text ? m_text(IDS_ALBUM_NEVER_SCANNED) : std::string();
      return FormatScanTime(folder.ftLastScan);
    }
    case 2:
      return std::to_string(folder.nFiles);
    default:
      return {};
  }
}

std::string CManageAlbumModel::GetColumnTitle(int column) const {
  static constexpr UINT kTitles[kColumns] = {IDS_ALBUM_COLUMN_FOLDER, IDS_ALBUM_COLUMN_SCANNED, IDS_ALBUM_COLUMN_FILES};
  return column >= 0 && column < kColumns && m_text ? m_text(kTitles[column]) : std::string();
}

int CManageAlbumModel::GetColumnWidth(int column, int clientWidth) const {
  auto width = [this](UINT id, int fallback) {
    const std::string text = m_text ? m_text(id) : std::string();
    // Widths come from text resources. A missing text or the value -1 selects the fallback; text
    // that is not a number gives 0.
    const int value = text.empty() ? -1 : std::atoi(text.c_str());
    return value == -1 ? fallback : value;
  };
  const int scanned = width(IDS_ALBUM_WIDTH_SCANNED, 190);
  const int files = width(IDS_ALBUM_WIDTH_FILES, 50);
  switch (column) {
    case 0:
      // Takes what the other columns leave: 600 - 190 - 50 = 360 with the fallbacks, and 0 when
      // the client area is narrower than both.
      return width(IDS_ALBUM_WIDTH_FOLDER, std::max(0, clientWidth - scanned - files));
    case 1:
      return scanned;
    case 2:
      return files;
    default:
      return 0;
  }
}

bool CManageAlbumModel::Add(const std::string& path) {
  if (!m_album || path.empty() || !m_album->AddWatchedFolder(path, FALSE)) return false;
  // The album appends new folders, so the last position is the new one. FALSE above leaves saving
  // to Close.
  m_rows.push_back(m_album->GetWatchedFolderCount() - 1);
  return true;
}

void CManageAlbumModel::Remove(std::vector<int> rows) {
  if (!m_album) return;
  std::vector<int> positions;
  for (int row : rows)
    if (GetRowPosition(row) >= 0) positions.push_back(GetRowPosition(row));
  if (positions.empty()) return;
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  // The rows go; the folders leave the list from the highest position down,
  // and the rows below each close up.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it >= 0 && *it < GetRowCount()) m_rows.erase(m_rows.begin() + *it);
  std::vector<std::string> removed;
  // Traced with m_rows {0, 3, 2, 1} and rows 0 and 2 removed: {3, 1} is left, taking out position
  // 2 gives {2, 1}, and taking out position 0 gives {1, 0}.
  for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
    const WATCHEDFOLDER folder = m_album->GetWatchedFolder(*it);
    removed.push_back(FieldText(folder.szPath, sizeof folder.szPath));
    m_album->RemoveWatchedFolderAt(*it);
    for (int& p : m_rows)
      if (p > *it) --p;
  }
  // Comes last because RemoveFolders also saves the watched list, which must no longer hold the
  // removed entries.
  m_album->RemoveFolders(removed);
}

BOOL CManageAlbumModel::SyncPositions(bool limit, const std::vector<int>& positions, IAlbumSyncProgress* progress) {
  std::vector<std::string> folders;
  for (int p : positions) {
    const WATCHEDFOLDER folder = m_album->GetWatchedFolder(p);
    folders.push_back(FieldText(folder.szPath, sizeof folder.szPath));
  }
  // folders and positions run in parallel: entry i of one belongs to entry i of the other.
  return m_album->SyncWatchedFolders(limit ? TRUE : FALSE, folders, &positions, progress);
}

BOOL CManageAlbumModel::SyncRows(const std::vector<int>& rows, IAlbumSyncProgress* progress) {
  if (!m_album) return FALSE;
  std::vector<int> positions;
  for (int row : rows)
    if (GetRowPosition(row) >= 0) positions.push_back(GetRowPosition(row));
  if (positions.empty()) return TRUE;
  // With 2 of 3 folders chosen the sync is limited to records below them. With all chosen it
  // covers the whole album, including records outside the watched folders.
  const bool limit = static_cast<int>(positions.size()) < m_album->GetWatchedFolderCount();
  return SyncPositions(limit, positions, progress);
}

BOOL CManageAlbumModel::SyncFolders(bool all, IAlbumSyncProgress* progress) {
  if (!m_album) return FALSE;
  // Without this, a sync before the first Load would find an empty list.
  if (!m_loaded) Load();
  std::vector<int> positions;
  for (int p = 0; p < m_album->GetWatchedFolderCount(); ++p)
    if (all || platform::FileTimeToUInt64(m_album->GetWatchedFolder(p).ftLastScan) == 0) positions.push_back(p);
  if (positions.empty()) return TRUE;
  const bool limit = static_cast<int>(positions.size()) < m_album->GetWatchedFolderCount();
  return SyncPositions(limit, positions, progress);
}

BOOL CManageAlbumModel::Close(bool autoSync, IAlbumSyncProgress* progress) {
  if (!m_album) return FALSE;
  BOOL ok = m_album->SaveWatchedFolders();
  // Only folders never scanned are synchronised here, and a failed save does not prevent it.
  if (autoSync && !SyncFolders(false, progress)) ok = FALSE;
  return ok;
}

void CManageAlbumModel::Sort(int column) {
  if (column < 0 || column >= kColumns) return;
  struct Key {
    std::string text, folder;
    int position;
  };
  std::vector<Key> keys;
  // The texts are fetched once before sorting, so comparisons do not query the disk and cannot see
  // a value change midway.
  for (int row = 0; row < GetRowCount(); ++row)
    keys.push_back({GetCellText(row, column), GetCellText(row, 0), m_rows[static_cast<size_t>(row)]});
  std::stable_sort(keys.begin(), keys.end(), [column](const Key& a, const Key& b) {
    // Counts are compared as decimal text, so the shorter one is the smaller: "9" comes before
    // "10". At equal length, text order is number order. Ties fall back to the folder path.
    if (column == 2 && a.text.size() != b.text.size()) return a.text.size() < b.text.size();
    if (a.text != b.text) return a.text < b.text;
    return a.folder < b.folder;
  });
  for (size_t i = 0; i < keys.size(); ++i) m_rows[i] = keys[i].position;
}
