/*
 * Shows a video's frames in a child window and plays them by the wall clock, with the sound
 * running beside them. Open reads the file's info, starts a reader and creates the window.
 * ShowFrame is the way a picture reaches the screen: it reads one frame into m_picture, which
 * Paint then draws. Play and PlaySelection set a start frame, a start time and an end frame, and
 * OnTimer works out from these which frame is due.
 */
#include "PreviewPlayer.h"

#include <algorithm>
#include <filesystem>

#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/time.h>

#include "vmbvideo/VideoSave.h"

namespace vmbvideo::ui {

namespace {
constexpr int kPreviewWindowId = 100;
}

CvePreviewPlayer::CvePreviewPlayer() {
  m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); });
}

CvePreviewPlayer::~CvePreviewPlayer() { Close(); }

bool CvePreviewPlayer::Open(const std::string& path, wxWindow* control) {
  Close();
  if (ReadFileInfo(path, m_info) <= 0 || !m_info.bHasVideo || m_info.nFrames == 0) return false;
  // m_open is still false here, so Close would not release the info; a failed reader start has to
  // free it itself.
  if (kVideoReadVideoBegin(&m_info, nullptr, &m_reader, nullptr) != 1) {
    kVideoFreeFileInfo(&m_info);
    return false;
  }
  m_readerOpen = true;
  std::error_code ec;
  m_fileSize = std::filesystem::file_size(path, ec);
  if (ec) m_fileSize = 0;
  const wxSize area = control->GetClientSize();
  const FitRect fit = FitPreview(m_info.nWidth, m_info.nHeight, area.x, area.y);
  m_window = new wxWindow(control, kPreviewWindowId, wxPoint(fit.x, fit.y), wxSize(fit.width, fit.height));
  // wxAutoBufferedPaintDC needs this style, and it must be set before the first paint.
  m_window->SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_window->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
  m_marks.Reset(m_info.nFrames);
  // The rate is held in thousandths of a frame: 29970 gives 29.97. A file that states none plays
  // at 25.
  m_fps = m_info.dwFrameRate ? m_info.dwFrameRate * 0.001 : 25.0;
  // ShowFrame does nothing until m_open is set and clamps to the mark count, so both come before
  // the first frame.
  m_open = true;
  ShowFrame(0);
  return true;
}

// Timer and sound stop first, so neither is running when the reader and the info are released.
// Each release has its own guard, which lets Open and the destructor call this in whatever state
// the player is.
void CvePreviewPlayer::Close() {
  m_timer.Stop();
  m_sound.Stop();
  m_playing = false;
  if (m_readerOpen) kVideoReadVideoEnd(&m_info, m_reader.hReader);
  m_readerOpen = false;
  if (m_open) kVideoFreeFileInfo(&m_info);
  m_open = false;
  if (m_window) m_window->Destroy();
  m_window = nullptr;
  m_picture = wxBitmap();
  m_position = 0;
  m_marks.Reset(0);
}

void CvePreviewPlayer::ShowFrame(uint32_t frame) {
  if (!m_open) return;
  // The position may stand one past the last frame. With 100 frames, 100 is kept as the position
  // while frame 99 is the one read.
  m_position = std::min(frame, m_marks.Count());
  const wxSize size = m_window->GetClientSize();
  BITMAPINFOHEADER format{};
  format.biSize = sizeof format;
  format.biWidth = std::max(1, size.x);
  format.biHeight = std::max(1, size.y);
  format.biBitCount = 24;
  BITMAPINFOHEADER* dib = nullptr;
  const int read = std::min(m_position, m_marks.Count() - 1);
  if (kVideoReadVideoEx(&m_info, read, &dib, nullptr, &format, m_reader.hReader) == 1 && dib) {
    const int w = dib->biWidth, h = std::abs(dib->biHeight);
    // DIB rows are padded to four bytes: a width of 5 takes 15 bytes of pixels and a stride of 16.
    const int stride = (w * 3 + 3) & ~3;
    const auto* pixels = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
    wxImage image(w, h, false);
    unsigned char* out = image.GetData();
    for (int y = 0; y < h; ++y) {
      // A positive height means the rows are stored bottom up, so the top row of the image is the
      // last one in memory.
      const uint8_t* row = pixels + size_t(dib->biHeight > 0 ? h - 1 - y : y) * size_t(stride);
      for (int x = 0; x < w; ++x, out += 3) {
        // The DIB holds blue, green, red; wxImage wants red, green, blue.
        out[0] = row[x * 3 + 2];
        out[1] = row[x * 3 + 1];
        out[2] = row[x * 3];
      }
    }
    m_picture = wxBitmap(image);
  }
  m_window->Refresh(false);
}

void CvePreviewPlayer::Paint() {
  wxAutoBufferedPaintDC dc(m_window);
  dc.SetBackground(*wxBLACK_BRUSH);
  dc.Clear();
  if (m_picture.IsOk()) dc.DrawBitmap(m_picture, 0, 0);
}

void CvePreviewPlayer::Play() {
  if (!m_open || m_playing) return;
  uint32_t start = m_position;
  // Playing from the position past the end starts over at the first frame.
  if (start >= m_marks.Count()) start = 0;
  m_playEnd = m_marks.Count() - 1;
  m_playStartFrame = start;
  m_playStartMs = wxGetLocalTimeMillis().GetValue();
  m_playing = true;
  ShowFrame(start);
  m_sound.Start(m_info, m_fps, start, m_playEnd);
  m_timer.Start(std::max(10, int(1000 / m_fps)));
}

void CvePreviewPlayer::PlaySelection() {
  if (!m_open) return;
  if (m_playing) Stop();
  const uint32_t start = m_marks.SelectionStart();
  // A mark-out before the start would put the end behind it; the end is raised to the start, and
  // the first tick then finishes.
  m_playEnd = std::max(m_marks.MarkOut(), start);
  m_playStartFrame = start;
  m_playStartMs = wxGetLocalTimeMillis().GetValue();
  m_playing = true;
  ShowFrame(start);
  m_sound.Start(m_info, m_fps, start, m_playEnd);
  // At 25 frames per second the timer runs every 40 ms; rates above 100 are held at 10 ms.
  m_timer.Start(std::max(10, int(1000 / m_fps)));
}

void CvePreviewPlayer::Stop() {
  m_playing = false;
  m_timer.Stop();
  m_sound.Stop();
}

void CvePreviewPlayer::OnTimer() {
  if (!m_playing) return;
  const long long elapsed = wxGetLocalTimeMillis().GetValue() - m_playStartMs;
  // The frame follows the elapsed time, not the number of ticks, so a late tick skips frames and
  // stays level with the sound. From frame 10 at 25 fps, 2000 ms gives frame 60.
  const uint32_t frame = m_playStartFrame + uint32_t(double(elapsed) * m_fps / 1000.0);
  if (frame >= m_playEnd) {
    ShowFrame(m_playEnd);
    // The pictures have ended; the sound plays out what it holds.
    m_playing = false;
    m_timer.Stop();
  } else if (frame != m_position) {
    ShowFrame(frame);
  }
  if (m_onTick) m_onTick();
}

void CvePreviewPlayer::Seek(uint32_t position) {
  Stop();
  ShowFrame(position);
}

void CvePreviewPlayer::StepForward(uint32_t position, uint32_t n) {
  if (m_playing) return;
  // The sum is made in 64 bits so that a large step cannot wrap round before it is clamped to the
  // count.
  Seek(std::min<uint64_t>(uint64_t(position) + n, m_marks.Count()));
}

void CvePreviewPlayer::StepBack(uint32_t position, uint32_t n) {
  if (m_playing) return;
  Seek(position > n ? position - n : 0);
}

uint32_t CvePreviewPlayer::NextMark(uint32_t position) {
  const uint32_t mark = m_marks.NextMark(position);
  Seek(mark);
  return mark;
}

uint32_t CvePreviewPlayer::PrevMark(uint32_t position) {
  const uint32_t mark = m_marks.PrevMark(position);
  Seek(mark);
  return mark;
}

std::string CvePreviewPlayer::GetFormatName() const {
  KVIDEOFORMATINFO format{};
  if (!m_open || !kVideoGetFormatInfo(int(m_info.nFormatIndex), &format)) return {};
  return format.szName;
}

}  // namespace vmbvideo::ui
