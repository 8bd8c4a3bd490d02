#pragma once
// The main window's commands on what the browser knows of pictures: the
// description dialog, ranks (the rank dialog and the four rank commands)
// written where the browse mode keeps them, refreshing thumbnails, the EXIF
// edit dialog (for the chosen pictures or the shot-information bar's file)
// and the EXIF report of the chosen pictures.

#include <cstdint>
#include <string>
#include <vector>

#include "mainframeui/FrameCommands.h"
#include "mainframeui/PaneOperations.h"
#include "mainframe/MetadataCommandLogic.h"

class CMetadataCommands : public CFrameCommands {
 public:
  CMetadataCommands(CCommandHost& frame, CListOperations& list);

  void EditDescriptions();
  void RankDialog();
  void SetRank(int rank);
  void RefreshThumbnails();
  void EditExif();
  // Renews the embedded EXIF thumbnails of the chosen pictures (10518).
  void RefreshExifThumbnails();
  // The EXIF edit dialog for one file (the shot-information bar's button):
  // only a JPEG is taken; a read-only file is made writable when the user
  // agrees. The list is refreshed afterwards in every case.
  void EditExifOfFile(const std::string& path);
  void OnFrameCreated() override;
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
  CListOperations& m_list;
  // Model indexes of the selected items of the kinds (a mask of kind bits).
  std::vector<int32_t> SelectedOfKinds(DWORD kinds);
  void Repaint();
};
