#pragma once
// How the album joins the program's file system manager at start-up: its
// root (text 24508) is added, its database under the program's application
// root folder is opened, and it lists by date. An album source made by the
// program's manager is set up this way.

#include <string>

#include "platform/WinTypes.h"

class CVfsAlbumSource;

// "DataBase/DataBase.data" under the program's application root folder;
// the folder is made when missing. Empty when it cannot be made.
std::string GetAlbumDataFilePath();

// Adds the album root, opens the database and selects the date order.
// FALSE when the database cannot be opened (a damaged file, or a data file
// and index that do not belong together, is refused and left as it is; the
// reason goes to the standard error); the root is there all the same and
// lists nothing.
BOOL SetUpProgramAlbum(CVfsAlbumSource& album);
