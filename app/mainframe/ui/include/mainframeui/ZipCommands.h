#pragma once
// The main window's zip commands: packing the chosen files and folders (or
// the folder tree's folder) into an archive named in a save dialog, with a
// progress window and Cancel (10090), and a new empty archive with a free
// default name in the shown folder (10092).

#include "mainframeui/FrameCommands.h"
#include "mainframe/ZipPacking.h"

class CZipCommands : public CFrameCommands {
 public:
  CZipCommands(CBrowseSession& session, CCommandWindow& window);

  void PackIntoZip();
  void MakeNewZip();
  zippack::ZipCommandState CurrentState();
};
