/*
 * Decodes a picture file and keeps the result as the state of a document. RunDecode works from a
 * request into a DecodeOutcome and touches no document; it announces the header before the pixels
 * are read. TakeOutcome then moves the result into the document. UseDecodedPicture and
 * UseSharedPicture are the other way in, for a picture that the caller has already decoded.
 * LoadPage, RotatePicture and MergeCanvas later change the picture in hand, the first two renewing
 * the size and zoom limits with it.
 */
#include "CViewerDoc.h"

#include <algorithm>
#include <cstring>

#include "Inview/Inview.h"
#include "ScopedProfileValue.h"
#include "ViewLayout.h"
#include "k32Comm/ErrorRecord.h"
#include "kExifLib/Orientation.h"
#include "platform/TextCodec.h"

namespace inview {
namespace {

constexpr int kErrorModule = 10501;
constexpr int kErrorSource = 10540;

// A stored value that gives no positive dpi falls back to the screen's.
float Resolution(LONG value, int screenDpi) {
  const int dpi = DotsPerInch(value);
  return static_cast<float>(dpi > 0 ? dpi : screenDpi);
}

// A stopped decode and a file that is not displayable are ordinary outcomes and leave no error
// record.
void Record(int code, int line) {
  if (code == DECODE_OK || code == DECODE_NOT_DISPLAYABLE || code == DECODE_ABORTED) return;
  c32SetDLLErrInfo(nullptr, code, 1, kErrorModule, kErrorSource, line);
}

// Returns null when the allocation fails. The mask keeps only the three colour bytes.
Buffer FilledPicture(int width, int height, COLORREF colour) {
  HBUF32 raw = nullptr;
  if (!buf32Alloc(&raw, 24, width, height, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  Buffer b(raw);
  const COLORREF c = colour & 0xFFFFFF;
  buf32FillOneColor(b.get(), &c);
  return b;
}

}  // namespace

// `stop` is tested between the steps and also handed to the long reads. `prepared` runs at most
// once, when the size is known but no pixels are; its width and height do not yet include the
// requested rotation.
void RunDecode(const DecodeRequest& request, const StopTest& stop,
               const std::function<void(const DecodeHeader&)>& prepared, DecodeOutcome& out) {
  // FlashPix files are read with this value while the decode runs; the
  // user's value comes back on every way out.
  ScopedProfileValue resolution(CommonIniFile(), "K32_FPX", "Resolution", "-2", "-2");
  out = DecodeOutcome{};
  // Every exit goes through here, so the code is set and errors are recorded with the line of the
  // exit.
  auto finish = [&](int code, int line) {
    out.code = code;
    Record(code, line);
  };
  if (stop && stop()) return finish(DECODE_ABORTED, __LINE__);
  int code = OpenPictureFile(request.path, out.fileData, out.facts);
  if (code != DECODE_OK) return finish(code, __LINE__);
  if (stop && stop()) return finish(DECODE_ABORTED, __LINE__);
  DecodeHeader& h = out.header;
  h.dataType = out.facts.dataType;
  if (platform::EqualsNoCase(out.facts.shortName, "GIF")) {
    auto animation = std::make_unique<CAnimation>();
    // False is no error here: a GIF with a single image goes on and is read as a still picture.
    if (animation->LoadGif(request.path, stop)) {
      out.animation = std::move(animation);
      h.kind = KIND_ANIMATED_GIF;
      h.dataType = 2;
    }
  }
  if (stop && stop()) return finish(DECODE_ABORTED, __LINE__);
  if (out.animation) {
    h.width = out.animation->ScreenWidth();
    h.height = out.animation->ScreenHeight();
    h.animationBackground = out.animation->Background();
  } else {
    h.width = out.facts.width;
    h.height = out.facts.height;
  }
  if (h.width <= 0 || h.height <= 0) return finish(DECODE_NO_PICTURE_INFO, __LINE__);
  h.xResolution = Resolution(out.facts.xResolution, request.screenDpiX);
  h.yResolution = Resolution(out.facts.yResolution, request.screenDpiY);
  h.maxEnlarge = MaxEnlargement(h.width, h.height);
  h.maxReduce = MaxReduction(h.width, h.height);
  h.pageCount = IsAniName(request.path) ? 1 : out.facts.pageCount;
  if (prepared) prepared(h);
  if (out.animation) {
    // The picture starts as a plain sheet of the background colour, like the canvas after Rewind;
    // MergeCanvas later copies composed areas into it.
    out.picture = FilledPicture(h.width, h.height, h.animationBackground);
    if (!out.picture) return finish(DECODE_NO_MEMORY, __LINE__);
    return finish(DECODE_OK, __LINE__);
  }
  // The picture kept from another host serves page 1 of the same file.
  if (request.kept && request.newHost && !out.facts.raw) out.picture = request.kept->Take(request.path);
  if (!out.picture) {
    // Rows come as stored: a picture that turns shows when it is whole.
    if (request.progress) request.progress->SetHeld(request.rotation % 360 != 0 || out.facts.turn != 0);
    Buffer read;
    code = ReadPage(out.fileData.get(), out.facts, 1, stop, read, request.progress.get());
    if (code != DECODE_OK) return finish(code, __LINE__);
    out.picture = std::move(read);
    // Stored before the rotation below, so the kept picture is page 1 as read, whatever turn this
    // request asks for.
    if (request.kept && !out.facts.raw) request.kept->Store(request.path, out.picture);
  }
  if (stop && stop()) {
    out.picture.reset();
    return finish(DECODE_ABORTED, __LINE__);
  }
  // If the turn fails, the unturned picture is still delivered with DECODE_OK. Width and height
  // are swapped only after a successful odd quarter turn, so they match the picture: 90 turns 640
  // x 480 into 480 x 640, while 180 leaves it.
  if (request.rotation % 360 != 0) {
    Buffer turned = RotateQuarter(out.picture.get(), request.rotation);
    if (turned) {
      out.picture = std::move(turned);
      if ((request.rotation / 90) % 2 != 0) std::swap(h.width, h.height);
    }
  }
  finish(DECODE_OK, __LINE__);
}

void CViewerDoc::TakeHeader(const DecodeHeader& h) {
  m_nWidth = h.width;
  m_nHeight = h.height;
  m_nMaxEnlarge = h.maxEnlarge;
  m_nMaxReduce = h.maxReduce;
  m_nKind = h.kind;
  m_fXRes = h.xResolution;
  m_fYRes = h.yResolution;
  m_nDataType = h.dataType;
  m_nPage = 1;
}

// File data and facts are taken even after a failure, which lets RefusalText name the size. The
// header is taken only on success, so a failed decode does not change the document's dimensions.
int CViewerDoc::TakeOutcome(DecodeOutcome&& o) {
  m_fileData = std::move(o.fileData);
  m_facts = o.facts;
  if (o.code == DECODE_OK) {
    TakeHeader(o.header);
    m_picture = std::move(o.picture);
    m_animation = std::move(o.animation);
    m_progress.reset();
  } else {
    m_picture.reset();
  }
  m_bReady = o.code == DECODE_OK && m_picture != nullptr;
  m_nLastCode = o.code;
  return o.code;
}

// Gives text only when memory ran out, for instance "This picture is too large to show (40000 x
// 30000 pixels)." The size is left out when the facts hold none.
std::string CViewerDoc::RefusalText() const {
  if (m_bReady || m_nLastCode != DECODE_NO_MEMORY) return {};
  std::string text = "This picture is too large to show";
  if (m_facts.width > 0 && m_facts.height > 0)
    text += " (" + std::to_string(m_facts.width) + " x " + std::to_string(m_facts.height) + " pixels)";
  return text + ".";
}

// The file is opened into locals first, so a failure leaves these members as they were. Width and
// height come from the handed picture and not from the file's facts.
bool CViewerDoc::TakeHandedFacts(const std::string& path, int w, int h, int dpiX, int dpiY) {
  FileData data;
  PictureFacts facts;
  if (OpenPictureFile(path, data, facts) != DECODE_OK) return false;
  m_strPath = path;
  m_fileData = std::move(data);
  m_facts = facts;
  m_nDataType = facts.dataType;
  m_nWidth = w;
  m_nHeight = h;
  m_fXRes = Resolution(facts.xResolution, dpiX);
  m_fYRes = Resolution(facts.yResolution, dpiY);
  m_nMaxEnlarge = MaxEnlargement(w, h);
  m_nMaxReduce = MaxReduction(w, h);
  m_nPage = 1;
  return true;
}

// Returns 1 on success. On 0 the document has no picture and is not ready, as the old one is
// dropped first. `fitTo` is called after TakeHandedFacts, when the document already has the new
// size. If no fitted copy comes back, a plain RGB copy is made.
int CViewerDoc::UseDecodedPicture(HBUF32 picture, const std::string& path, int dpiX, int dpiY,
                                  const std::function<SIZE()>& fitTo, std::vector<uint8_t>* fitted) {
  m_picture.reset();
  m_bReady = false;
  if (fitted) fitted->clear();
  int w = 0, h = 0;
  if (!buf32GetWHU(picture, &w, &h, nullptr) || w <= 0 || h <= 0) return 0;
  if (!TakeHandedFacts(path, w, h, dpiX, dpiY)) return 0;
  Buffer copy;
  if (fitTo && fitted) copy = CopyAndFit(picture, fitTo(), *fitted);
  if (!copy) copy = ToRgb24(CopyBuffer(picture), nullptr, 0);
  if (!copy) return 0;
  m_picture = std::move(copy);
  m_bHandedOver = true;
  m_bReady = true;
  return 1;
}

int CViewerDoc::UseSharedPicture(SharedBuffer picture, const std::string& path, int dpiX, int dpiY) {
  m_picture.reset();
  m_bReady = false;
  BUFINFO info{};
  if (!picture || !buf32GetInfo(picture.get(), &info) || info.width <= 0 || info.height <= 0) return 0;
  const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
  if (!TakeHandedFacts(path, w, h, dpiX, dpiY)) return 0;
  // A buffer is shared uncopied only if it is 24-bit with unpadded rows: at width 100 a row must
  // be 300 bytes, and one of 304 is converted.
  if (info.bitsPerPixel != 24 || info.bytesPerLine != static_cast<size_t>(w) * 3) {
    // Grey and other forms become the document's RGB in a copy of its own.
    Buffer copy = ToRgb24(CopyBuffer(picture.get()), nullptr, 0);
    if (!copy) return 0;
    m_picture = std::move(copy);
  } else {
    m_picture = std::move(picture);
  }
  m_bHandedOver = true;
  m_bReady = true;
  return 1;
}

int CViewerDoc::PageCount() const {
  if (!m_fileData) return 0;
  if (IsAniName(m_strPath)) return 1;
  return std::max(m_facts.pageCount, 1);
}

// `step` is relative to the current page and the target is clamped: page 3 of 5 with step 10 gives
// page 5. A step that leads nowhere returns DECODE_OK without reading, while step 0 reads the
// current page again unless it was handed over.
int CViewerDoc::LoadPage(int step, const StopTest& stop) {
  const int count = PageCount();
  if (count <= 0 || Animated()) return DECODE_UNREADABLE;
  int page = m_nPage + step;
  page = count == 1 ? 1 : std::clamp(page, 1, count);
  if (page == m_nPage && m_picture && step != 0) return DECODE_OK;
  // A handed-over picture stands for page 1 and is used as it is, without decoding the file.
  if (page == 1 && m_bHandedOver && m_picture) {
    m_nPage = 1;
    return DECODE_OK;
  }
  m_bHandedOver = false;
  m_bReady = false;
  Buffer picture;
  const int code = ReadPage(m_fileData.get(), m_facts, page, stop, picture);
  if (code != DECODE_OK) {
    // The page in hand stays shown when another cannot be read.
    m_bReady = m_picture != nullptr;
    return code;
  }
  m_picture = std::move(picture);
  m_nPage = page;
  // Pages can differ in size, so the size and both zoom limits follow the new buffer.
  buf32GetWHU(m_picture.get(), &m_nWidth, &m_nHeight, nullptr);
  m_nMaxEnlarge = MaxEnlargement(m_nWidth, m_nHeight);
  m_nMaxReduce = MaxReduction(m_nWidth, m_nHeight);
  if (m_kept && page == 1 && !m_facts.raw) m_kept->Store(m_strPath, m_picture);
  m_bReady = true;
  return DECODE_OK;
}

int CViewerDoc::RotatePicture(int degrees) {
  if (!m_picture || Animated()) return 0;
  Buffer turned = RotateQuarter(m_picture.get(), degrees);
  if (!turned) return 0;
  m_picture = std::move(turned);
  // Odd quarter turns swap the sides. Testing against 0 covers negative angles too: -90 / 90 % 2
  // is -1.
  if (((degrees / 90) % 2) != 0) std::swap(m_nWidth, m_nHeight);
  m_nMaxEnlarge = MaxEnlargement(m_nWidth, m_nHeight);
  m_nMaxReduce = MaxReduction(m_nWidth, m_nHeight);
  return 1;
}

// The area must lie within the canvas, as the rectangles from Step do. Rows are copied whole at
// three bytes a pixel, so an area 10 wide copies 30 bytes a row.
void CViewerDoc::MergeCanvas(const RECT& area) {
  if (!m_animation || !m_picture) return;
  const int sw = m_animation->ScreenWidth();
  const auto& canvas = m_animation->Canvas();
  for (LONG y = area.top; y < area.bottom; ++y) {
    BYTE* row = buf32PointAddr(m_picture.get(), area.left, y);
    if (!row) continue;
    std::memcpy(row, canvas.data() + (static_cast<size_t>(y) * sw + area.left) * 3,
                static_cast<size_t>(area.right - area.left) * 3);
  }
}

void CViewerDoc::FillState(INVIEWSTATE& s) const {
  s.nMaxEnlarge = m_nMaxEnlarge;
  s.nMaxReduce = m_nMaxReduce;
  s.bStill = Animated() ? 0 : 1;
  s.nWidth = m_nWidth;
  s.nHeight = m_nHeight;
  s.hFileData = m_fileData.get();
  PictureFacts facts;
  // The facts are read afresh from the file data. If that fails, the document's own size set above
  // stands and bHasInfo is 0.
  if (!m_fileData || !ReadFacts(m_fileData.get(), facts)) {
    s.bHasInfo = 0;
    return;
  }
  s.bHasInfo = facts.hasInfo ? 1 : 0;
  s.nFileSize = static_cast<LONG>(facts.fileSize);
  s.nBitCount = facts.bitsPerPixel;
  s.nWidth = facts.width;
  s.nHeight = facts.height;
  // The facts give the size as stored, so a turn that exchanges the sides has to be applied here.
  if (kexif::TurnSwapsSides(static_cast<kexif::Turn>(m_facts.turn))) std::swap(s.nWidth, s.nHeight);
  std::memset(s.szFormat, 0, sizeof s.szFormat);
  // At most one byte less than the field is copied into the zeroed text, so a terminating zero
  // remains.
  std::memcpy(s.szFormat, facts.shortName, std::min(sizeof facts.shortName, sizeof s.szFormat - 1));
  // Every format this library reads it can also write, except camera RAW.
  s.bWritable = (m_nKind & KIND_VECTOR) || facts.raw ? 0 : 1;
}

}  // namespace inview
