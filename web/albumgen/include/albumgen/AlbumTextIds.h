/*
 * Gives the album code its own names for the numbers of texts and raw data in the resource
 * library. Text numbers are taken from the res::Albumgen_Res constants, so a renumbered text is
 * picked up on the next build, while data numbers are written out here and have to be kept equal
 * to the library's entries by hand. The numbers are the ids that an AlbumTexts lookup and
 * AlbumResources::data take.
 */
#pragma once

#include "res/Albumgen_Res.h"
// Numbers of the album's texts and data in its resource library Albumgen_Res.
namespace albumgen {

// Unscoped with a fixed underlying type, so a name passes as the unsigned id of a lookup without a
// cast.
enum : unsigned {
  kTextDefaultOutputFolder = res::Albumgen_Res::text::DefaultOutputFolder,
  kTextPreparing = res::Albumgen_Res::text::Preparing,
  kTextThumbnailPages = res::Albumgen_Res::text::ThumbnailPages,
  kTextImagePages = res::Albumgen_Res::text::ImagePages,
  // The same resource text as albumpublish::kTextCaption; code that opens both namespaces has to
  // qualify the name, or it is ambiguous.
  kTextCaption = res::Albumgen_Res::text::WebAlbum,
  kTextFlashFired = res::Albumgen_Res::text::FlashFired,
  kTextNoCameraData = res::Albumgen_Res::text::NoCameraData,
  kTextModified = res::Albumgen_Res::text::Modified,
  // Units for SizeText, which changes unit at 1024: 1023 is still shown in bytes, 1536 as 1.5 KB.
  kTextBytes = res::Albumgen_Res::text::Bytes,
  kTextKilobytes = res::Albumgen_Res::text::Kilobytes,
  kTextMegabytes = res::Albumgen_Res::text::Megabytes,
  kTextGigabytes = res::Albumgen_Res::text::Gigabytes,
  kTextDefaultShowHeader = res::Albumgen_Res::text::DefaultShowHeader,
  kTextDefaultFooter = res::Albumgen_Res::text::DefaultFooter,
  kTextCharset = res::Albumgen_Res::text::Charset,
  kTextGenerator = res::Albumgen_Res::text::Generator,
  kTextArea = res::Albumgen_Res::text::Area,
  kTextFirst = res::Albumgen_Res::text::First,
  kTextPrevious = res::Albumgen_Res::text::Previous,
  kTextNext = res::Albumgen_Res::text::Next,
  kTextLast = res::Albumgen_Res::text::Last,
  kTextThumbnails = res::Albumgen_Res::text::Thumbnails,
  kTextFrame = res::Albumgen_Res::text::Frame,
  kTextLink = res::Albumgen_Res::text::Link,
  kTextSoundPage = res::Albumgen_Res::text::SoundPage,
  kTextSoundElement = res::Albumgen_Res::text::SoundElement,
  kTextNavigatorPicture = res::Albumgen_Res::text::NavigatorPicture,
  kTextDefaultAlbumHeader = res::Albumgen_Res::text::DefaultAlbumHeader,
  kTextFont = res::Albumgen_Res::text::Font,
  kTextRefresh = res::Albumgen_Res::text::Refresh,
  kTextUp = res::Albumgen_Res::text::Up,
  // Cabinet packing: 26084 to 26097.
  kTextCabCreateFailed = res::Albumgen_Res::text::CabCreateFailed,
  kTextCabErrorNone = res::Albumgen_Res::text::CabErrorNone,
  kTextCabAddFailed = res::Albumgen_Res::text::CabAddFailed,
  kTextCabFlushFailed = res::Albumgen_Res::text::CabFlushFailed,
  kTextCabCloseFailed = res::Albumgen_Res::text::CabCloseFailed,
  kTextCabErrorUnknown = res::Albumgen_Res::text::CabErrorUnknown,
  kTextBrowserFailed = res::Albumgen_Res::text::BrowserFailed,
  // The model's CheckIndexName and CheckMusic return message ids like these as plain numbers and 0
  // for a good value, so a message numbered 0 would read as success.
  kTextNotAPage = res::Albumgen_Res::text::NotAPage,
  kTextSettingsNotSaved = res::Albumgen_Res::text::SettingsNotSaved,
  kTextFolderNotCreated = res::Albumgen_Res::text::FolderNotCreated,
  kTextMusicType = res::Albumgen_Res::text::MusicType,
  kTextMusicMissing = res::Albumgen_Res::text::MusicMissing,
  kTextCannotRead = res::Albumgen_Res::text::CannotRead,
  kTextCannotWrite = res::Albumgen_Res::text::CannotWrite,
  kTextCannotConvert = res::Albumgen_Res::text::CannotConvert,
  kTextCannotDecode = res::Albumgen_Res::text::CannotDecode,
  kTextCreateFolder = res::Albumgen_Res::text::CreateFolder,
  kTextReplaceStart = res::Albumgen_Res::text::ReplaceStart,
  kTextPublisherMissing = res::Albumgen_Res::text::PublisherMissing,
  kTextEmptyIndexName = res::Albumgen_Res::text::EmptyIndexName,
  kTextNoLimit = res::Albumgen_Res::text::NoLimit,
  kTextMusicNoExtension = res::Albumgen_Res::text::MusicNoExtension,
  kTextNoOutputFolder = res::Albumgen_Res::text::NoOutputFolder,
  kTextBadThumbSize = res::Albumgen_Res::text::BadThumbSize,
  kTextIndexNotPlain = res::Albumgen_Res::text::IndexNotPlain,
  kTextPageNotWritten = res::Albumgen_Res::text::PageNotWritten,
};

// Raw data entries of the resource library.
enum : unsigned {
  kDataNavigatorS = 10007,  // GIF: first, previous, next, last
  // The extra thumbnails picture shifts what follows it: next is the third picture in the strip
  // above but the fourth here, so positions for one strip do not fit the other.
  kDataNavigatorT = 10009,  // GIF: first, previous, thumbnails, next, last
  // Stands in when a band asks for a texture but names no source file.
  kDataTexture = 10012,     // GIF: the built-in texture
  kDataUnpacker = 10013,    // the unpacking program put before a package's cabinet
};

}  // namespace albumgen
