#pragma once
// The main window's commands on what the browser knows of pictures: the
// description dialog, ranks (the rank dialog and the four rank commands)
// written where the browse mode keeps them, refreshing thumbnails, the EXIF
// edit dialog and the EXIF report of the chosen pictures.

#include <cstdint>
#include <string>
#include <vector>

#include "mainframe/FrameCommands.h"
#include "mainframe/MetadataCommandLogic.h"

class CMetadataCommands : public CFrameCommands {
 public:
  explicit CMetadataCommands(CMainFrame& frame);

  void EditDescriptions();
  void RankDialog();
  void SetRank(int rank);
  void RefreshThumbnails();
  void EditExif();
  void ExifReport();
  void AudioNotes();
  // Asks for each chosen folder (the tree's, or the list's) whether the
  // album should watch it; a folder taken is synchronised at once.
  void AddToAlbum();
  metacmd::MetadataState CurrentState();

  // Where search results keep a rank for the result (the search source, when
  // the program has one); unset: only the file's own rank is written.
  std::function<void(int32_t modelIndex, int rank)> m_setSearchResultRank;

 private:
  // Model indexes of the selected items of the kinds (a mask of kind bits).
  std::vector<int32_t> SelectedOfKinds(DWORD kinds);
  void Repaint();
};
