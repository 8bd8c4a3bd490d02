#pragma once
// The picture of one host's view: the file's record, the decoded picture as
// 24-bit RGB, its size, resolution, zoom limits and page, and for animated
// files the animation. The decode itself (RunDecode) works on its own
// request and outcome, so the decode thread never touches a document; the
// user-interface thread hands the outcome to the document it still belongs to.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAnimation.h"
#include "KeptPicture.h"
#include "Picture.h"
#include "PictureFile.h"
#include "platform/WinTypes.h"

struct INVIEWSTATE;

namespace inview {

// What the decode thread is asked to do.
struct DecodeRequest {
  std::string path;
  bool newHost = false;
  int rotation = 0;
  int screenDpiX = 96;
  int screenDpiY = 96;
  KeptPicture* kept = nullptr;  // null: none is used
  std::shared_ptr<ReadingProgress> progress;  // rows for the view while they are read
};

// What it found: the header (known before the pixels) and the result.
struct DecodeHeader {
  int width = 0, height = 0;
  int maxEnlarge = 16, maxReduce = -100;
  int kind = 0;
  int pageCount = 1;
  float xResolution = 0, yResolution = 0;
  int dataType = 0;
  COLORREF animationBackground = 0;
};

struct DecodeOutcome {
  int code = DECODE_OK;
  DecodeHeader header;
  FileData fileData;
  PictureFacts facts;
  SharedBuffer picture;
  std::unique_ptr<CAnimation> animation;
};

// The body of the decode thread. `prepared` is called once the header is
// known, before the pixels are read. The code is recorded in the common
// library's error record unless it is 0, 2 or 5200.
void RunDecode(const DecodeRequest& request, const StopTest& stop,
               const std::function<void(const DecodeHeader&)>& prepared, DecodeOutcome& out);

class CViewerDoc {
 public:
  CViewerDoc() = default;
  CViewerDoc(const CViewerDoc&) = delete;
  CViewerDoc& operator=(const CViewerDoc&) = delete;

  // Takes the header of a running decode (size and limits for the layout).
  void TakeHeader(const DecodeHeader& header);
  // Takes the finished decode. Answers the code.
  int TakeOutcome(DecodeOutcome&& outcome);
  // What the view says in place of a picture that the decode refused for
  // memory (one larger than a picture may be); empty otherwise.
  std::string RefusalText() const;

  // Takes a copy of a picture the host decoded itself. 1 when taken.
  // `fitTo`, when given, is asked once the document has the picture's size
  // (before its pixels) for the size the view fits it to (0 x 0: none);
  // the copy then also makes the fitted rows, into `fitted`, as it goes.
  int UseDecodedPicture(HBUF32 picture, const std::string& path, int screenDpiX = 96,
                        int screenDpiY = 96, const std::function<SIZE()>& fitTo = {},
                        std::vector<uint8_t>* fitted = nullptr);
  // Takes the host's picture itself, shared (never written): no copy is
  // made unless it is not 24-bit RGB with packed rows. 1 when taken.
  int UseSharedPicture(SharedBuffer picture, const std::string& path, int screenDpiX = 96, int screenDpiY = 96);
  // The page `step` pages away from the current one (0: the current one).
  // Answers the decode code.
  int LoadPage(int step, const StopTest& stop = {});
  // 1 when the picture was turned (multiples of 90 degrees).
  int RotatePicture(int degrees);
  // The page count of the file (0 when its record cannot be read).
  int PageCount() const;
  // The document's part of the state record.
  void FillState(INVIEWSTATE& state) const;

  // Fields of the open.
  std::string m_strPath;
  HWND m_hwndHost = nullptr;
  void* m_pDropTarget = nullptr;
  void* m_pDropWnd = nullptr;
  const void* m_pBackDib = nullptr;
  COLORREF m_crBack = RGB(255, 255, 255);
  bool m_bNewHost = false;
  bool m_bFitLarge = false, m_bFitSmall = false;
  int m_nInitialZoom = 0;
  int m_nRotate = 0;

  // The picture (shared with the kept picture, so never written in place,
  // except the canvas of an animation, which is never kept).
  SharedBuffer m_picture;
  int m_nDataType = 0;
  int m_nWidth = 0, m_nHeight = 0;
  float m_fXRes = 0, m_fYRes = 0;
  int m_nPage = 0;
  FileData m_fileData;
  PictureFacts m_facts;
  int m_nMaxEnlarge = 16, m_nMaxReduce = -100;
  bool m_bHandedOver = false;
  bool m_bReady = false;
  int m_nLastCode = DECODE_OK;  // of the last finished decode
  int m_nKind = 0;
  std::unique_ptr<CAnimation> m_animation;
  KeptPicture* m_kept = nullptr;
  // The rows of the picture being read (kept after a failed read, so that
  // what arrived stays on the screen).
  std::shared_ptr<ReadingProgress> m_progress;

  bool Animated() const { return (m_nKind & KIND_ANIMATED) != 0; }
  // Copies the animation's canvas into the picture where it changed.
  void MergeCanvas(const RECT& area);

 private:
  // The record and facts of a picture of w x h that the host handed over.
  bool TakeHandedFacts(const std::string& path, int w, int h, int dpiX, int dpiY);
};

}  // namespace inview
