#pragma once
// Sending files by e-mail. The chosen files are sorted into pictures,
// videos and other files (folders are left out); large pictures may be
// shrunk to JPEG copies within a size in bytes and in pixels first, and
// notes warn about large videos and slideshow packages. The final list goes
// to the mail library, which opens a new message with the files attached.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace emailsend {

// Settings section and keys (the program's own product key).
constexpr char kSection[] = "Smart Email";
constexpr char kSendSelect[] = "Send select";
constexpr char kUseMaxDim[] = "Use Max dim";
constexpr char kUseMaxSize[] = "Use Max size";
constexpr char kMaxDim[] = "Max dim";
constexpr char kMaxSize[] = "Max size";
constexpr char kVideoNote[] = "Video file";
constexpr char kPackageNote[] = "Kes file";

// Pictures up to this size are always sent as they are.
constexpr int64_t kSmallPicture = 57344;
// Videos above this size bring the note about their size.
constexpr int64_t kLargeVideo = 1048576;

// Texts.
constexpr UINT kTextVideoNote = res::Vmb_Res::text::VideoNote;     // %f megabytes
constexpr UINT kTextPackageNote = res::Vmb_Res::text::PackageNote;
constexpr UINT kTextVideoNote2 = res::Vmb_Res::text::VideoNote2;
constexpr UINT kTextPackageNote2 = res::Vmb_Res::text::PackageNote2;
constexpr UINT kTextOptionsNote = res::Vmb_Res::text::OptionsNote;
constexpr UINT kTextStillTooLarge = res::Vmb_Res::text::StillTooLarge;  // path, kilobytes
constexpr UINT kTextNotConvertible = res::Vmb_Res::text::NotConvertible; // path, kilobytes
constexpr UINT kTextUnreadable = res::Vmb_Res::text::NotRead;
constexpr UINT kTextCannotConvert = res::Vmb_Res::text::CannotConvert;
constexpr UINT kTextCannotDecode = res::Vmb_Res::text::NotDecoded;
constexpr UINT kTextCannotWrite = res::Vmb_Res::text::RawNotWritten;
constexpr UINT kTextMailFailed = res::Vmb_Res::text::MailFailed;      // reason, number of files
constexpr UINT kTextMailSaved = res::Vmb_Res::text::MailSaved;       // number of files, folder
constexpr UINT kTextMailSaveFailed = res::Vmb_Res::text::MailSaveFailed;  // name, folder, reason
constexpr int kMessageNumber = 16333;

// The JPEG quality of the copies lives in the common ini file.
constexpr char kQualitySection[] = "KF_IJPG";
constexpr char kQualityKey[] = "Quality";

// When the mail cannot be handed over, the user may keep the files meant
// for it in a folder. The chooser of that folder: true with the folder.
// Tests put their own in place of the folder dialog (an empty one restores
// it); answers the previous chooser.
using FolderChooser = std::function<bool(HWND owner, std::string& folder)>;
FolderChooser SetSaveFolderChooser(FolderChooser chooser);

}  // namespace emailsend

// `list`: paths, each ended by a zero, the list ended by a further zero.
// Messages and dialogs are owned by `owner`.
void SendFilesByEmail(HWND owner, const char* list);

// Makes a picture fit `byteLimit` bytes and `pixelLimit` pixels on its long
// side (-1: any): a JPEG that fits is used as it is, anything else is
// decoded, scaled and written as a JPEG copy in `tempFolder` at a quality
// lowered until it fits. TRUE with `result` naming the file to use (the
// source or the copy); FALSE after an error was shown. `longSide` gets the
// source's longer side, or the pixel limit when a copy was made.
BOOL PrepareImageForSending(const std::string& source, std::string& result, HWND messageOwner, int byteLimit,
                            int pixelLimit, int* longSide, BOOL forMail, const std::string& tempFolder);

// A free name in `folder` for a copy of `source` with `extension`: the
// source's name up to its first dot, then a number when that is taken.
// TRUE when the path is shorter than 259 characters.
BOOL MakeUniqueTempName(const std::string& source, std::string& result, const std::string& folder,
                        const std::string& extension);

// The quality of the second try, from the byte limit and the size of the
// first copy; stored as the JPEG quality. `previous` gets the quality that
// was stored (100 when none).
int ChooseJpegQuality(int64_t firstCopySize, int byteLimit, int* previous);
void SetJpegQuality(int quality);

// A size limit in kilobytes of 1024 bytes as bytes, within 0 .. INT_MAX.
int ByteLimitOfKilobytes(int64_t kilobytes);
