// The auto-enhance dialog: one enhancement over a list of files, each read,
// previewed before and after, enhanced on the enhancer's worker thread and
// written on a writer thread of its own (never both at once), then the next.

#include "AutoEnhancerDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "VmbComm/FileDialogs.h"
#include "k32Base/k32Palette.h"
#include "k32Cfg/ProductInfo.h"
#include "k32Comm/MessageBox.h"
#include "k32File/k32File.h"
#include "exifcarry/ExifCarry.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "res/VmbAutoEnc_Res.h"
#include "res/Vmb_Res.h"
#include "vmbBuf/vmbBuf.h"

namespace autoenc {

namespace {

// The run is a chain of messages handled in WindowProc: kMsgApply starts the worker,
// kMsgWorkerDone leads to Save, the writer thread sends kMsgSaved, and GoOn loads the next file
// and, unless the mode is to ask, posts kMsgApply again.
constexpr UINT kMsgStart = 1124;
constexpr UINT kMsgSave = res::Vmb_Res::text::Save;
constexpr UINT kMsgApply = 1324;
constexpr UINT kMsgSaved = 1424;
constexpr UINT kMsgSkipped = 1524;
// Our own: what the workers hand to the dialog's thread.
constexpr UINT kMsgWorkerStarted = 1624;
constexpr UINT kMsgBars = 1724;
constexpr UINT kMsgWorkerDone = 1824;

namespace ids = res::VmbAutoEnc_Res::AutoEnhancerDialog;
namespace saveIds = res::VmbAutoEnc_Res::SaveChoiceDialog;
// Must differ from IDOK and IDCANCEL: Save takes an answer that is neither this nor IDCANCEL as
// leave to replace the file.
constexpr int kSaveAsResult = 7;

constexpr int kPreviewSide = 128;

// The path is spliced in rather than used as a format, so percent signs in a file name stay as
// they are.
std::string FormatPath(const std::string& pattern, const std::string& path) {
  const size_t at = pattern.find("%s");
  if (at == std::string::npos) return pattern;
  return pattern.substr(0, at) + path + pattern.substr(at + 2);
}

// Each number replaces the first "%d" still left, so "%d / %d" with 3 and 12 becomes "3 / 12"; a
// pattern with fewer places drops the rest.
std::string FormatCounter(const std::string& pattern, int index, int count) {
  std::string out = pattern;
  for (int value : {index, count}) {
    const size_t at = out.find("%d");
    if (at == std::string::npos) break;
    out.replace(at, 2, std::to_string(value));
  }
  return out;
}

// Nulls the caller's handle as well, so freeing the same slot twice does nothing; the members rely
// on null meaning empty.
void FreeBuffer(HBUF32& buffer) {
  if (buffer) buf32Free(buffer);
  buffer = nullptr;
}

void FreePalette(HPALETTE& palette) {
  if (palette) pal32Delete(palette);
  palette = nullptr;
}

// A picture of the lists as a display image: 24-bit copies of other types.
wxImage DisplayImage(HBUF32 buffer, HPALETTE palette, DWORD type) {
  // The conversion replaces the handles it is given, so it works on duplicates and the caller's
  // buffer and palette stay as they were.
  HBUF32 copy = nullptr;
  if (!buf32DupBuf(buffer, &copy)) return {};
  HPALETTE pal = palette ? disp32PalDuplicate(palette) : nullptr;
  wxImage image;
  if (type == IMGTYPE_RGB24 || gfnConvertDataType(&copy, &pal, type, IMGTYPE_RGB24)) {
    int w = 0, h = 0;
    BYTE* data = nullptr;
    if (buf32GetWHU(copy, &w, &h, nullptr) && buf32Lock(copy, BUF32_LOCK_READ, &data)) {
      image.Create(w, h, false);
      // Copies the pixels in one block, which relies on rows of exactly w * 3 bytes without
      // padding, as wxImage stores them.
      std::memcpy(image.GetData(), data, static_cast<size_t>(w) * h * 3);
      buf32Unlock(copy);
    }
  }
  FreePalette(pal);
  FreeBuffer(copy);
  return image;
}

// The save choice: replace the file (OK), save under another name (7) or
// nothing (Cancel).
class CSaveChoiceDlg : public CDialog {
 public:
  CSaveChoiceDlg(wxWindow* parent, HINSTANCE resources, std::string caption, std::string path)
      : CDialog(res::VmbAutoEnc_Res::dialog::SaveChoiceDialog, parent, resources),
        m_caption(std::move(caption)),
        m_path(std::move(path)) {
    OnControl(saveIds::NewName, BN_CLICKED, [this] { EndDialog(kSaveAsResult); });
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (!m_caption.empty()) SetTitle(wxString::FromUTF8(m_caption));
    SetDlgItemText(saveIds::Path, m_path.c_str());
    return TRUE;
  }

 private:
  std::string m_caption;
  std::string m_path;
};

}  // namespace

// A captioned picture drawn in a placeholder control of the dialog.
class CCaptionedPicture {
 public:
  // The control is borrowed and must outlive this object, whose destructor unbinds from it. A null
  // control is accepted and simply shows nothing.
  explicit CCaptionedPicture(wxWindow* control) : m_control(control) {
    if (m_control) m_control->Bind(wxEVT_PAINT, &CCaptionedPicture::OnPaint, this);
  }
  ~CCaptionedPicture() {
    if (m_control) m_control->Unbind(wxEVT_PAINT, &CCaptionedPicture::OnPaint, this);
  }
  CCaptionedPicture(const CCaptionedPicture&) = delete;
  CCaptionedPicture& operator=(const CCaptionedPicture&) = delete;
  void Clear() { Set({}, {}); }
  void Set(const wxImage& image, const std::string& caption) {
    m_bitmap = image.IsOk() ? wxBitmap(image) : wxBitmap();
    m_caption = caption;
    if (m_control) m_control->Refresh();
  }
  bool HasPicture() const { return m_bitmap.IsOk(); }
  const std::string& Caption() const { return m_caption; }

 private:
  void OnPaint(wxPaintEvent&) {
    wxPaintDC dc(m_control);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxSize size = m_control->GetClientSize();
    // The strip at the bottom is kept for the caption and the picture is centred above it. In a
    // control 140 high with 16-pixel characters the strip is 20, so a picture 100 high starts at
    // 10 and the caption at 120.
    const int captionHeight = dc.GetCharHeight() + 4;
    if (m_bitmap.IsOk())
      dc.DrawBitmap(m_bitmap, (size.x - m_bitmap.GetWidth()) / 2,
                    std::max(0, (size.y - captionHeight - m_bitmap.GetHeight()) / 2));
    if (!m_caption.empty()) {
      const wxString text = wxString::FromUTF8(m_caption);
      dc.DrawText(text, (size.x - dc.GetTextExtent(text).x) / 2, size.y - captionHeight);
    }
  }

  wxWindow* m_control;
  wxBitmap m_bitmap;
  std::string m_caption;
};

CAutoEnhancerDlg::CAutoEnhancerDlg(HINSTANCE resources, LPARAM hostId, wxWindow* parent, IImgAutoEnhancer* enhancer,
                                   int id, std::vector<std::string>* files, int mode)
    : CDialog(kTemplate, parent, resources),
      m_resources(resources),
      m_enhancer(enhancer),
      m_id(id),
      m_files(files),
      m_mode(mode) {
  // The caption is made before the file check below, whose messages already show it.
  PRODUCTINFO info{};
  if (klcGetInfo(hostId, KLC_INFO_PRODUCT, &info)) {
    info.szProductKey[sizeof info.szProductKey - 1] = '\0';
    info.szVersionKey[sizeof info.szVersionKey - 1] = '\0';
    m_caption = std::string(info.szProductKey) + " " + info.szVersionKey;
  }
  // Files that are gone are named once and dropped.
  if (m_files) {
    // Erases from the caller's own vector, which the dialog keeps using through m_files, so the
    // vector must outlive the dialog.
    for (auto it = m_files->begin(); it != m_files->end();) {
      if (kfIsFileExist(it->c_str())) {
        ++it;
        continue;
      }
      Message(kIdsFileMissing, *it, MB_OK | MB_ICONEXCLAMATION);
      it = m_files->erase(it);
    }
  }
  // Both records hand `this` to the worker thread, so the dialog must stay alive until the worker
  // has made its last report; OnCancel sees to that through m_busy.
  m_progress = DSAIK32PCB{0, &CAutoEnhancerDlg::ProgressProc, this, 0, 100};
  m_report = AUTOENHANCEREPORT{&CAutoEnhancerDlg::ReportProc, &m_busy, this};
  OnControl(ids::ApplyButton, BN_CLICKED, [this] { PostMessage(kMsgApply); });
  OnControl(ids::SkipButton, BN_CLICKED, [this] { Skip(); });
}

CAutoEnhancerDlg::~CAutoEnhancerDlg() {
  // m_job borrows m_result, the palette and m_alpha, so the writer has to end before they are
  // freed below.
  if (m_writer.joinable()) m_writer.join();
  m_before.reset();
  m_after.reset();
  ReleasePicture();
  FreeBuffer(m_result);
  FreePalette(m_resultPalette);
}

int CAutoEnhancerDlg::Message(UINT text, const std::string& path, UINT style) {
  const std::string message = FormatPath(platform::LoadResourceString(m_resources, text), path);
  SHOWMBPARAM mb{};
  mb.hwndOwner = GetSafeHwnd();
  mb.caption = m_caption.c_str();
  mb.style = style;
  mb.text = message.c_str();
  mb.fixed = 1;
  return c32ShowMb(&mb);
}

int CAutoEnhancerDlg::FileCount() const { return m_files ? static_cast<int>(m_files->size()) : 0; }

void CAutoEnhancerDlg::SetBars(int file, int total) {
  for (auto [id, value] : {std::pair{ids::FileBar, file}, std::pair{ids::TotalBar, total}}) {
    auto* bar = wxDynamicCast(GetDlgItem(id), wxGauge);
    if (!bar) continue;
    const int clamped = std::clamp(value, 0, bar->GetRange());
    // Different progress steps often give the same value (10 and 11 of 100 both give 9 in
    // ProgressProc), and those need no repaint.
    if (clamped == bar->GetValue()) continue;
    bar->SetValue(clamped);
    bar->Refresh();
  }
}

// Calls the method twice: with no buffer it answers AUTOENH_BUFFER_SMALL and the size including
// the zero, then it fills a string of that size, which is cut at the zero. "Hue" asks for 4 bytes
// and ends as 3. An unknown id gives an empty string.
std::string CAutoEnhancerDlg::EnhancerText(int (IImgAutoEnhancer::*method)(int, char*, int*)) {
  int length = 0;
  if ((m_enhancer->*method)(m_id, nullptr, &length) != AUTOENH_BUFFER_SMALL || length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  if ((m_enhancer->*method)(m_id, text.data(), &length) != 1) return {};
  text.resize(std::strlen(text.c_str()));
  return text;
}

BOOL CAutoEnhancerDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The constructor may have dropped the last file. The closing is posted, so it happens after the
  // set-up has returned.
  if (!m_enhancer || FileCount() == 0) {
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  m_index = 0;
  // Each file is worth 100 steps of the total bar, which is why positions are reckoned as m_index
  // * 100 plus the file's own share.
  if (auto* bar = wxDynamicCast(GetDlgItem(ids::TotalBar), wxGauge)) bar->SetRange(FileCount() * 100);
  SetBars(0, 0);
  // The label's initial text is the pattern for the counter, so it has to be read before
  // ShowCurrent overwrites it.
  m_counterFormat = GetDlgItemText(ids::FileDOfLabel);
  // Outside the asking mode the run starts by itself through kMsgStart below, so there is nothing
  // to press but Cancel.
  if (m_mode != AUTOENH_MODE_ASK) {
    for (int id : {ids::ApplyButton, ids::SkipButton}) {
      EnableDlgItem(id, FALSE);
      if (wxWindow* w = GetDlgItem(id)) w->Hide();
    }
    GotoDlgCtrl(IDCANCEL);
  }
  if (wxWindow* heading = GetDlgItem(ids::AutoEnhanceLabel)) {
    wxFont font = heading->GetFont();
    font.SetWeight(wxFONTWEIGHT_BOLD);
    heading->SetFont(font);
  }
  SetTitle(wxString::FromUTF8(EnhancerText(&IImgAutoEnhancer::GetName)));
  SetDlgItemText(ids::AutoEnhanceLabel, EnhancerText(&IImgAutoEnhancer::GetTitle).c_str());
  if (!FindNextFile()) {
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return TRUE;
  }
  m_before = std::make_unique<CCaptionedPicture>(GetDlgItem(ids::BeforePicture));
  m_after = std::make_unique<CCaptionedPicture>(GetDlgItem(ids::AfterPicture));
  ShowCurrent();
  if (m_mode != AUTOENH_MODE_ASK) PostMessage(kMsgStart);
  return TRUE;
}

// Leaves m_picture null, which StartApply takes as nothing to do, and m_fileData null, which
// leaves the previews empty.
void CAutoEnhancerDlg::ReleasePicture() {
  FreeBuffer(m_picture);
  FreePalette(m_palette);
  FreeBuffer(m_alpha);
  if (m_fileData) k32FileFreeFileData(m_fileData);
  m_fileData = nullptr;
  m_imageType = IMGTYPE_RGB24;
}

bool CAutoEnhancerDlg::LoadFile(const std::string& path) {
  m_path = path;
  ReleasePicture();
  // Asked again although the constructor checked, since a file can vanish while earlier ones are
  // being worked on.
  if (!kfIsFileExist(path.c_str())) {
    Message(kIdsFileMissing, path, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  m_fileData = kfFileGetFileData(path.c_str(), nullptr);
  if (m_fileData) {
    const auto* info = static_cast<const IMAGEFILEINFO*>(m_fileData);
    m_formatId = static_cast<int>(info->dwFormatId);
    m_xResolution = info->image.nXResolution;
    m_yResolution = info->image.nYResolution;
    // An alpha channel that cannot be read does not refuse the file: it goes on without a mask and
    // is written without alpha.
    if (info->nExtraChannels > 0 && gfnReadAlphaToBuffer(m_fileData, &m_alpha, nullptr) != 1) m_alpha = nullptr;
    DWORD type = 0;
    int status = 0;
    m_picture = gfnReadFileToBuffer(m_fileData, &m_palette, &type, &status, nullptr, 0);
    if (m_picture) m_imageType = type;
  }
  // Catches both a file whose data could not be opened and one whose pixels could not be read.
  if (!m_picture) {
    Message(kIdsCannotRead, path, MB_OK | MB_ICONEXCLAMATION);
    ReleasePicture();
    return false;
  }
  SetBars(0, m_index * 100);
  return true;
}

// Starts at m_index itself, not after it, so GoOn moves the index on first. On success the file at
// m_index is loaded; otherwise m_index equals FileCount() and no picture is held.
bool CAutoEnhancerDlg::FindNextFile() {
  for (; m_index < FileCount(); ++m_index) {
    const std::string path = (*m_files)[static_cast<size_t>(m_index)];
    if (!LoadFile(path)) continue;
    DWORD accepted = 0;
    // The table's mask has one bit per picture type, so a single common bit is enough to accept
    // the file.
    if (m_enhancer->GetTypeMask(m_id, &accepted) && (accepted & m_imageType)) return true;
    Message(kIdsTypeNotAccepted, path, MB_OK | MB_ICONEXCLAMATION);
  }
  ReleasePicture();
  return false;
}

void CAutoEnhancerDlg::ShowCurrent() {
  SetDlgItemText(ids::PathText, m_path.c_str());
  SetDlgItemText(ids::FileDOfLabel, FormatCounter(m_counterFormat, m_index + 1, FileCount()).c_str());
  ShowPreviews();
}

void CAutoEnhancerDlg::ShowPreviews() {
  if (!m_before || !m_after) return;
  m_before->Clear();
  m_after->Clear();
  if (!m_fileData) return;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  int aborted = 0;
  HBUF32 preview = gfnGetPreviewImage(m_fileData, kPreviewSide, kPreviewSide, nullptr, &palette, &type, &aborted);
  if (!preview) return;
  int w = 0, h = 0;
  buf32GetWHU(preview, &w, &h, nullptr);
  if (w > kPreviewSide || h > kPreviewSide) {
    // The smaller ratio keeps the proportions and fits both sides: 256 x 100 gives 0.5 and becomes
    // 128 x 50. The lower bound of 1 matters for thin strips, as 2000 x 4 would otherwise round to
    // a height of 0.
    const double scale = std::min(double(kPreviewSide) / w, double(kPreviewSide) / h);
    gfnResampleImage(&preview, &palette, type, std::max(1, int(w * scale + 0.5)), std::max(1, int(h * scale + 0.5)),
                     GFN_RESAMPLE_AREA);
  }
  m_before->Set(DisplayImage(preview, palette, type), "Current Image Preview");
  HBUF32 fixed = nullptr;
  HPALETTE fixedPalette = nullptr;
  // The preview runs on the dialog's own thread without a worker, so it has no progress function
  // and does not touch the bars.
  DSAIK32PCB quiet{0, nullptr, nullptr, 0, 100};
  // Apply writes into a buffer that already has the source's shape, hence the duplicate. If either
  // step fails, the second picture stays empty while the first is still shown.
  if (buf32DupBuf(preview, &fixed) &&
      m_enhancer->Apply(m_id, preview, palette, nullptr, type, &fixed, &fixedPalette, &quiet, FALSE, nullptr) == 1)
    m_after->Set(DisplayImage(fixed, fixedPalette ? fixedPalette : palette, type), "Fixed Image Preview");
  FreeBuffer(fixed);
  FreePalette(fixedPalette);
  FreeBuffer(preview);
  FreePalette(palette);
}

void CAutoEnhancerDlg::StartApply() {
  // Drops an Apply that arrives while either thread still works: both use the picture and result
  // handles that are replaced here.
  if (m_busy || m_writing) return;
  FreeBuffer(m_result);
  FreePalette(m_resultPalette);
  // The result starts as a copy of the same shape, and m_picture remains the unchanged source.
  if (!m_picture || !buf32DupBuf(m_picture, &m_result)) return;
  // Busy from here on, so that a Cancel pressed before the worker runs
  // waits for its report instead of closing under it.
  m_busy = 1;
  if (m_enhancer->Apply(m_id, m_picture, m_palette, m_alpha, m_imageType, &m_result, &m_resultPalette, &m_progress,
                        TRUE, &m_report) != 1)
    m_busy = 0;
}

// Runs on the worker thread, so the bar values are posted to the dialog and the correction does
// not wait for them to be drawn.
int CAutoEnhancerDlg::ProgressProc(int code, int p1, int, void* data) {
  auto* self = static_cast<CAutoEnhancerDlg*>(data);
  // After a Cancel the answer to code 2 becomes 0, which asks the correction to stop; other codes
  // are still answered with 1.
  if (self->m_cancel) return code == 2 ? 0 : 1;
  const int base = self->m_index * 100;
  switch (code) {
    case 1: ::PostMessage(self->GetSafeHwnd(), kMsgBars, 0, base); break;
    case 2: {
      // Enhancing fills the first 90 steps of a file and writing the last 10. Half way through the
      // third file (index 2) p1 is 50, so the file bar shows 45 and the total bar 245.
      const int file = p1 * 90 / 100;
      ::PostMessage(self->GetSafeHwnd(), kMsgBars, static_cast<WPARAM>(file), base + file);
      break;
    }
    case 4: ::PostMessage(self->GetSafeHwnd(), kMsgBars, 90, base + 90); break;
    default: break;
  }
  return 1;
}

// Runs on the worker thread. SendMessage makes the worker wait until the dialog has handled the
// message, so the buttons are disabled before the correction begins.
int CAutoEnhancerDlg::ReportProc(int, int status, void* data) {
  auto* self = static_cast<CAutoEnhancerDlg*>(data);
  const HWND hwnd = self->GetSafeHwnd();
  // A Cancel that comes after this reading is not lost: GoOn looks at m_cancel again before it
  // takes up another file.
  const bool cancelled = self->m_cancel != 0;
  switch (status) {
    case AUTOENH_STATUS_STARTED:
      if (cancelled) ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
      else ::SendMessage(hwnd, kMsgWorkerStarted, 0, 0);
      break;
    case AUTOENH_STATUS_FINISHED:
    case AUTOENH_STATUS_FAILED:
    case AUTOENH_STATUS_CANCELLED:
      if (cancelled) {
        // Cleared before the posted IDCANCEL is handled, because OnCancel closes the dialog only
        // when no thread is at work.
        self->m_busy = 0;
        ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
      } else {
        // The dialog's thread clears the busy flag as it takes the result
        // over, so that no Cancel slips in between and closes the dialog
        // under the save.
        ::SendMessage(hwnd, kMsgWorkerDone, static_cast<WPARAM>(status), 0);
      }
      break;
    default: break;
  }
  return 1;
}

// Runs on the dialog's thread with the finished picture in m_result. Each early return through
// OnSaved(0) passes this file over without writing and lets the run continue.
void CAutoEnhancerDlg::Save() {
  SetBars(90, m_index * 100 + 90);
  std::string target = m_path;
  if (m_mode == AUTOENH_MODE_ASK) {
    CSaveChoiceDlg choice(this, m_resources, m_caption, target);
    const INT_PTR answer = choice.DoModal();
    if (answer == IDCANCEL) return OnSaved(0);
    if (answer == kSaveAsResult && !AskNewName(target)) return OnSaved(0);
  } else if (m_mode == AUTOENH_MODE_NEW_NAME) {
    target = NewNameBeside(m_path, platform::LoadResourceString(m_resources, kIdsNewNameSuffix),
                           platform::LoadResourceString(m_resources, kIdsNumberedSuffix));
    if (target.empty()) return OnSaved(0);
  }
  struct stat st {};
  // A target that does not exist yet is the normal case for a new name; other lstat errors pass
  // the file over.
  if (::lstat(target.c_str(), &st) == 0) {
    // Read-only: no write permission, or the owner's write bit clear (which
    // the superuser's access check would not see).
    if (::access(target.c_str(), W_OK) != 0 || !(st.st_mode & S_IWUSR)) {
      if (Message(kIdsReadOnlyQuestion, target, MB_YESNO | MB_ICONQUESTION) != IDYES) return OnSaved(0);
      // Adds just the owner's write bit and keeps the others, so 0444 becomes 0644. Access is
      // asked again because a changed mode alone does not prove the file can be written.
      if (::chmod(target.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0 || ::access(target.c_str(), W_OK) != 0) {
        Message(kIdsCannotClearReadOnly, target, MB_OK | MB_ICONEXCLAMATION);
        return OnSaved(0);
      }
    }
  } else if (errno != ENOENT) {
    return OnSaved(0);
  }
  m_exifSegment = m_formatId == KF_FORMAT_JPG || m_formatId == KF_FORMAT_TIF ? metadata::ReadMetadataSegments(m_path)
                                                                          : std::string();
  // The job borrows the picture, palette and alpha handles. While m_writing is set, StartApply and
  // OnCancel leave them alone, and GoOn frees the result after the writer has reported.
  m_job = WriteJob{};
  m_job.target = target;
  m_job.source = m_path;
  m_job.formatId = m_formatId;
  m_job.picture = m_result;
  // A correction that made no palette of its own leaves m_resultPalette null, and the source's
  // palette still applies.
  m_job.palette = m_resultPalette ? m_resultPalette : m_palette;
  m_job.imageType = m_imageType;
  m_job.xResolution = m_xResolution;
  m_job.yResolution = m_yResolution;
  m_job.alpha = m_alpha;
  m_job.progress = [this](int done, int total) { return WriterProgress(done, total); };
  // Assigning to a std::thread that is still joinable would end the program. The earlier writer
  // has delivered its kMsgSaved by now and has nothing left to do.
  if (m_writer.joinable()) m_writer.join();
  m_writing = 1;
  try {
    m_writer = std::thread([this] {
      const int result = WriteResult(m_job);
      ::SendMessage(GetSafeHwnd(), kMsgSaved, static_cast<WPARAM>(result), 1);
    });
  } catch (...) {
    // The thread could not be started, so no kMsgSaved will come to clear the flag, and a later
    // Cancel would wait for it without end.
    m_writing = 0;
    return OnSaved(0);
  }
}

// `target` changes only when true is returned; false means the user gave up or the path does not
// fit the buffer with its zero.
bool CAutoEnhancerDlg::AskNewName(std::string& target) {
  const std::string extension = ExtensionOf(target);
  const std::string filter = SaveFilter(platform::LoadResourceString(m_resources, kIdsSaveFilter), extension);
  char file[MAX_PATH]{};
  if (target.size() >= sizeof file) return false;
  std::memcpy(file, target.c_str(), target.size() + 1);
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.hwndOwner = GetSafeHwnd();
  // The dialog borrows the filter and extension strings, so both locals have to live until
  // kGetSaveFileName returns.
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST;
  ofn.lpstrDefExt = extension.c_str();
  if (kGetSaveFileName(&ofn) != 1) return false;
  target = file;
  return true;
}

// Called on the writer thread; false makes the write stop. With 40 of 100 done the file bar shows
// 94, and a total of 0 counts as complete.
bool CAutoEnhancerDlg::WriterProgress(int done, int total) {
  if (m_cancel) return false;
  const int file = 90 + std::min(total > 0 ? done * 10 / total : 10, 10);
  PostMessage(kMsgBars, static_cast<WPARAM>(file), m_index * 100 + file);
  return true;
}

void CAutoEnhancerDlg::OnSaved(int result, bool fromWriter) {
  if (fromWriter && m_writing) {
    // A write that finished just as the user cancelled is not committed, so the target keeps its
    // old content. A failed commit is reported but leaves `result` at KF_OK, so the run goes on to
    // the next file.
    if (result == KF_OK && !m_cancel) {
      if (!CommitResult(m_job, m_exifSegment)) Message(kIdsWriteFailed, m_job.target, MB_OK | MB_ICONEXCLAMATION);
    } else if (result != KF_OK && result != KF_ABORTED) {
      Message(kIdsWriteFailed, m_job.target, MB_OK | MB_ICONEXCLAMATION);
    }
    // After a commit the temporary file is already gone and this merely clears its path; in the
    // other cases it removes what was written.
    DiscardResult(m_job);
    m_writing = 0;  // the writer only returns from here
  }
  GoOn(result, true);
}

void CAutoEnhancerDlg::GoOn(int result, bool saved) {
  if (!m_cancel) SetBars(100, m_index * 100 + 100);
  FreeBuffer(m_result);
  FreePalette(m_resultPalette);
  // A file that could not be written ends the whole run, unlike one that was passed over with 0.
  // Both flags are clear by now, so the posted IDCANCEL closes the dialog.
  if (result == KF_WRITE_FAILED || m_cancel) {
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return;
  }
  ++m_index;
  if (FindNextFile()) {
    ShowCurrent();
    if (m_mode == AUTOENH_MODE_ASK) {
      // kMsgWorkerStarted disabled both buttons for the file just done.
      EnableDlgItem(ids::ApplyButton, TRUE);
      EnableDlgItem(ids::SkipButton, TRUE);
    } else if (saved) {
      // Posted, not called: this may run inside a message that a worker or writer thread is
      // waiting on, and that thread can finish before the next file starts.
      PostMessage(kMsgApply);
    }
    return;
  }
  // Every file done.
  m_index = FileCount();
  SetBars(100, FileCount() * 100);
  for (int id : {ids::ApplyButton, ids::SkipButton}) {
    EnableDlgItem(id, FALSE);
    if (wxWindow* w = GetDlgItem(id)) w->Hide();
  }
  SetDlgItemText(IDCANCEL, platform::LoadResourceString(m_resources, kIdsClose).c_str());
  GotoDlgCtrl(IDCANCEL);
}

void CAutoEnhancerDlg::Skip() {
  // Sweeps the bars to the end of this file as if it had been worked on. Each value comes twice,
  // and SetBars ignores the repeat.
  for (int i = 0; i <= 200; ++i) SetBars(i / 2, i / 2 + m_index * 100);
  SendMessage(kMsgSkipped);
}

// While a thread works, Cancel only raises the flag. ProgressProc and WriterProgress then ask
// their thread to stop, and ReportProc or GoOn posts IDCANCEL once more when the work has ended,
// which closes the dialog here.
void CAutoEnhancerDlg::OnCancel() {
  m_cancel = 1;
  if (!m_busy && !m_writing) EndDialog(IDCANCEL);
}

LRESULT CAutoEnhancerDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgStart: PostMessage(kMsgApply); return 0;
    case kMsgApply: StartApply(); return 0;
    case kMsgSave: Save(); return 0;
    // An lParam of 1 marks the message as the writer thread's, which is what lets OnSaved commit
    // the temporary file.
    case kMsgSaved: OnSaved(static_cast<int>(wParam), lParam == 1); return 0;
    case kMsgSkipped: GoOn(0, false); return 0;
    case kMsgWorkerStarted:
      EnableDlgItem(ids::SkipButton, FALSE);
      EnableDlgItem(ids::ApplyButton, FALSE);
      GotoDlgCtrl(IDCANCEL);
      return 0;
    case kMsgWorkerDone:
      m_busy = 0;
      if (static_cast<int>(wParam) == AUTOENH_STATUS_FINISHED) {
        Save();
      } else {
        // A stop that the user did not ask for is a failure like any
        // other: the file is passed over and the run goes on.
        Message(kIdsEnhanceFailed, m_path, MB_OK | MB_ICONEXCLAMATION);
        OnSaved(0);
      }
      return 0;
    case kMsgBars:
      // Bar messages posted before a Cancel may still be queued; they no longer move the bars.
      if (!m_cancel) SetBars(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    default: return CDialog::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace autoenc
