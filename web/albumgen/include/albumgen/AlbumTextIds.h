#pragma once
// Numbers of the album's texts and data in its resource library Albumgen_Res.
namespace albumgen {

enum : unsigned {
  kTextDefaultOutputFolder = 26025,
  kTextPreparing = 26029,
  kTextThumbnailPages = 26030,
  kTextImagePages = 26031,
  kTextCaption = 26032,
  kTextFlashFired = 26033,
  kTextNoCameraData = 26034,
  kTextModified = 26035,
  kTextBytes = 26036,
  kTextKilobytes = 26037,
  kTextMegabytes = 26038,
  kTextGigabytes = 26039,
  kTextDefaultShowHeader = 26040,
  kTextDefaultFooter = 26041,
  kTextCharset = 26042,
  kTextGenerator = 26043,
  kTextArea = 26044,
  kTextFirst = 26045,
  kTextPrevious = 26046,
  kTextNext = 26047,
  kTextLast = 26048,
  kTextThumbnails = 26049,
  kTextFrame = 26050,
  kTextLink = 26051,
  kTextSoundPage = 26052,
  kTextSoundElement = 26053,
  kTextNavigatorPicture = 26054,
  kTextDefaultAlbumHeader = 26058,
  kTextFont = 26059,
  kTextRefresh = 26063,
  kTextUp = 26065,
  // Cabinet packing: 26084 to 26097.
  kTextCabCreateFailed = 26084,
  kTextCabErrorNone = 26085,
  kTextCabAddFailed = 26095,
  kTextCabFlushFailed = 26096,
  kTextCabCloseFailed = 26097,
  kTextCabErrorUnknown = 26094,
  kTextBrowserFailed = 26100,
  kTextNotAPage = 26102,
  kTextSettingsNotSaved = 26103,
  kTextFolderNotCreated = 26107,
  kTextMusicType = 26108,
  kTextMusicMissing = 26110,
  kTextCannotRead = 26111,
  kTextCannotWrite = 26112,
  kTextCannotConvert = 26113,
  kTextCannotDecode = 26114,
  kTextCreateFolder = 26115,
  kTextReplaceStart = 26116,
  kTextPublisherMissing = 26137,
  kTextEmptyIndexName = 26122,
  kTextNoLimit = 26123,
  kTextMusicNoExtension = 26124,
  kTextNoOutputFolder = 26125,
  kTextBadThumbSize = 26128,
  kTextIndexNotPlain = 26145,
  kTextPageNotWritten = 26147,
};

// Raw data entries of the resource library.
enum : unsigned {
  kDataNavigatorS = 10007,  // GIF: first, previous, next, last
  kDataNavigatorT = 10009,  // GIF: first, previous, thumbnails, next, last
  kDataTexture = 10012,     // GIF: the built-in texture
  kDataUnpacker = 10013,    // the unpacking program put before a package's cabinet
};

}  // namespace albumgen
