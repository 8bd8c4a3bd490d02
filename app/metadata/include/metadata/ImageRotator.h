#pragma once
// CImageRotator: turns or flips picture files in place. JPEG files are
// turned without recompression (stored upright, thumbnail turned); other
// formats are decoded, transformed and written again in their own format.
// The EXIF subject location moves with the picture. Each file is replaced
// in one step, so an interrupted turn leaves the original whole.
//
// The rotator asks and tells the user through a CRotatorPrompts that the
// caller hands in (the windowed program shows boxes and dialog 290; tests
// answer in place of the user).

#include <ctime>
#include <string>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

namespace metadata {

// Modes of CImageRotator::RotateFile.
constexpr int kRotate90 = 1;
constexpr int kRotate180 = 2;
constexpr int kRotate270 = 3;
constexpr int kFlipTopToBottom = 4;
constexpr int kMirrorLeftToRight = 5;

// Answers of the read-only question for several files (dialog 290).
constexpr int kAnswerYes = 11;
constexpr int kAnswerYesToAll = 12;
constexpr int kAnswerNo = 13;
constexpr int kAnswerCancelAll = 14;

// Texts the rotator shows (resource texts of the program).
constexpr UINT kMsgKfoRefused = res::Vmb_Res::text::KfoRefused;
constexpr UINT kMsgProjectRefused = res::Vmb_Res::text::ProjectRefused;
constexpr UINT kMsgSeveralImages = res::Vmb_Res::text::SeveralImages;
constexpr UINT kMsgFileRefused = res::Vmb_Res::text::FileRefused;  // the reader refuses the file (flag below)
constexpr UINT kMsgColourModeRefused = res::Vmb_Res::text::ColourDepthRefused;
constexpr UINT kMsgCannotWrite = res::Vmb_Res::text::NotWritten;
constexpr UINT kMsgCannotRead = res::Vmb_Res::text::NotRead;
constexpr UINT kMsgAlphaLost = res::Vmb_Res::text::AlphaLost;
constexpr UINT kMsgReadOnlyQuestion = res::Vmb_Res::text::ReadOnlyChange;
constexpr UINT kMsgCannotChange = res::Vmb_Res::text::NotChanged;
constexpr UINT kMsgRotateFailed = res::Vmb_Res::text::RotateFailed;
constexpr UINT kMsgFlipFailed = res::Vmb_Res::text::FlipFailed;
constexpr UINT kMsgRawRefused = res::Vmb_Res::text::RawRefused;
constexpr UINT kMsgNoMemory = 1001;

// The file-data record's flag byte and the bit with which the reader
// refuses a file for turning.
constexpr size_t kFileDataFlagOffset = 682;
constexpr unsigned kFileDataRefuseBit = 0x04;

class CRotatorPrompts {
 public:
  virtual ~CRotatorPrompts() = default;
  // A message box with text `id` (formatted with `path` when the text takes
  // one) and the MB_* style; answers the button pressed.
  virtual int Message(UINT id, const std::string& path, UINT style) = 0;
  // The pending library error shown with text `id` (0: none) as its extra text.
  virtual void ReportLibraryError(UINT id, const std::string& path) = 0;
  // The read-only question for several files: kAnswerYes ... kAnswerCancelAll.
  virtual int AskReadOnly(const std::string& path) = 0;
};

class CImageRotator {
 public:
  explicit CImageRotator(CRotatorPrompts& prompts) : m_prompts(prompts) {}

  void Reset() {
    multiFile = FALSE;
    lastAnswer = 0;
  }

  // kAnswerCancelAll when an earlier file was answered Cancel all (nothing is
  // done); IDNO when the user refused to change a read-only single file;
  // else 0, whether or not the file could be turned (failures are shown).
  int RotateFile(const char* path, int mode, HWND owner);
  // 90, 180 or 270 degrees clockwise; any other angle does nothing.
  int RotateByDegrees(const char* path, int degrees, HWND owner);
  int Flip(const char* path, BOOL topToBottom, HWND owner);

  BOOL multiFile = FALSE;
  int lastAnswer = 0;

  // Seconds the non-JPEG path waits past its start before it replaces the
  // file, so that the file's write time always changes visibly.
  int m_nSettleSeconds = 2;

 private:
  void RotateByDecoding(const std::string& path, int mode, std::time_t start);

  CRotatorPrompts& m_prompts;
};

// The EXIF subject location (x, y) of a w x h picture after `mode`.
POINT MoveSubjectLocation(POINT pt, int w, int h, int mode);

}  // namespace metadata
