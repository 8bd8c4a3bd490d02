// The downloader library: its four entry points, the one downloader of the
// process and the progress window of a run.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <wx/app.h>
#include <wx/gauge.h>

#include "DownloadWizard.h"
#include "download/DownloadApi.h"
#include "download/DownloadRun.h"
#include "k32Cfg/ProductInfo.h"
#include "platform/Export.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/Dialog.h"
#include "res/Download_Res.h"

namespace download {
namespace {

namespace rid = res::Download_Res;
namespace progress = rid::ProgressDialog;

constexpr size_t kPathBuffer = 260;

class CWebDownloader;

// Windows of this library destroyed while one of their own handlers may
// still run: the toolkit deletes them at its next idle time, which must come
// before the library is unloaded (see DeleteClosedWindows).
std::vector<wxWindow*>& ClosedWindows() {
  static std::vector<wxWindow*> windows;
  return windows;
}

void DeleteClosedWindows() {
  for (wxWindow* w : ClosedWindows()) {
    if (wxPendingDelete.Member(w)) {
      wxPendingDelete.DeleteObject(w);
      delete w;
    }
  }
  ClosedWindows().clear();
}

class CDownloadProgressDlg : public CDialog {
 public:
  CDownloadProgressDlg(wxWindow* parent, CWebDownloader& downloader)
      : CDialog(rid::dialog::ProgressDialog, parent, Resources()), m_downloader(downloader) {}
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnCancel() override { OnStop(); }
  void OnStop();
  using CDialog::Show;
  void Show(const DownloadProgress& p);

 private:
  CWebDownloader& m_downloader;
  int m_filesBase = 0;  // files processed when the bar's range was last set
};

class CWebDownloader : public IDownloadHost {
 public:
  CWebDownloader(std::string productKey, HWND host) : m_productKey(std::move(productKey)), m_host(host) {
    m_settings.Load(m_productKey);
  }
  ~CWebDownloader() override {
    if (m_run) m_run->Stop();
    m_run.reset();
    CloseProgress();
  }

  DownloadSettings& Settings() { return m_settings; }
  void SaveSettings() override { m_settings.Save(m_productKey); }

  int StartRun() {
    m_run = std::make_unique<CDownloadRun>(m_settings, *this);
    return m_run->StartRun();
  }
  void Stop() {
    if (m_run) m_run->Stop();
  }
  void StopByUser() {
    if (m_run) m_run->StopByUser();
  }
  int FileNum() const { return m_run ? m_run->FilesSaved() : 0; }

  // IDownloadHost.
  void PostRequestDone(std::unique_ptr<DOWNLOADREQUEST> request) override {
    std::lock_guard g(m_lock);
    m_done.push_back(std::move(request));
    if (m_progressHwnd) ::PostMessage(m_progressHwnd, WM_REQUESTDONE, 0, 0);
  }
  void Notify(int code, intptr_t value) override {
    if (code != 1) {
      if (wxWindow* host = platform::ui::GetHandleWindow(m_host)) host->Enable();
      SetForegroundWindow(m_host);
    }
    if (!::PostMessage(m_host, WM_DOWNLOADNOTIFY, static_cast<WPARAM>(code), static_cast<LPARAM>(value)) && code == 1)
      std::free(reinterpret_cast<void*>(value));
  }
  std::string Text(int id) override { return download::Text(static_cast<UINT>(id)); }
  void ShowProgress(const DownloadProgress& p) override {
    if (m_progress) m_progress->Show(p);
  }
  void ShowWarning(const std::string& text) override {
    ::MessageBox(m_progress ? m_progress->GetSafeHwnd() : m_host, text.c_str(), download::Text(rid::text::Title).c_str(),
                 MB_OK | MB_ICONWARNING);
  }
  void RunStarted() override {
    m_progress = new CDownloadProgressDlg(platform::ui::GetHandleWindow(m_host), *this);
    if (m_progress->Create(rid::dialog::ProgressDialog, platform::ui::GetHandleWindow(m_host))) {
      std::lock_guard g(m_lock);
      m_progressHwnd = m_progress->GetSafeHwnd();
    }
  }
  void RunEnded() override { CloseProgress(); }

  // The progress window's WM_REQUESTDONE: hands the finished requests to
  // the run.
  void OnRequestDone() {
    for (;;) {
      std::unique_ptr<DOWNLOADREQUEST> request;
      {
        std::lock_guard g(m_lock);
        if (m_done.empty()) return;
        request = std::move(m_done.front());
        m_done.pop_front();
      }
      if (!m_run) return;
      m_run->OnRequestDone(std::move(request));
    }
  }

 private:
  void CloseProgress() {
    {
      std::lock_guard g(m_lock);
      m_progressHwnd = nullptr;
      m_done.clear();
    }
    if (m_progress) {
      m_progress->Destroy();
      ClosedWindows().push_back(m_progress);
      m_progress = nullptr;
    }
  }

  std::string m_productKey;
  HWND m_host;
  DownloadSettings m_settings;
  std::unique_ptr<CDownloadRun> m_run;
  CDownloadProgressDlg* m_progress = nullptr;  // a window: destroyed, not deleted
  std::mutex m_lock;
  HWND m_progressHwnd = nullptr;
  std::deque<std::unique_ptr<DOWNLOADREQUEST>> m_done;
};

BOOL CDownloadProgressDlg::OnInitDialog() {
  for (int id : {progress::Pages, progress::Files})
    if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(id))) {
      gauge->SetRange(0);
      gauge->SetValue(0);
    }
  OnControl(progress::Stop, BN_CLICKED, [this] { OnStop(); });
  return CDialog::OnInitDialog();
}

LRESULT CDownloadProgressDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_REQUESTDONE) {
    m_downloader.OnRequestDone();
    return 1;
  }
  if (msg == WM_CLOSE) {
    OnStop();
    return 0;
  }
  return CDialog::WindowProc(msg, wParam, lParam);
}

void CDownloadProgressDlg::OnStop() {
  if (::MessageBox(GetSafeHwnd(), Text(rid::text::StopQuestion).c_str(), Text(rid::text::Title).c_str(),
                   MB_YESNO | MB_ICONQUESTION) == IDYES)
    m_downloader.StopByUser();
}

void CDownloadProgressDlg::Show(const DownloadProgress& p) {
  char text[32];
  const std::pair<int, int> counters[] = {{progress::Saved, p.filesSaved},
                                          {progress::Failed, p.filesFailed},
                                          {progress::Found, p.filesFound},
                                          {progress::Skipped, p.filesSkipped}};
  for (auto [id, value] : counters) {
    std::snprintf(text, sizeof text, "%5d", value);
    SetDlgItemText(id, text);
  }
  SetDlgItemText(progress::File, p.currentFile.c_str());
  if (auto* pages = dynamic_cast<wxGauge*>(GetDlgItem(progress::Pages))) {
    if (pages->GetRange() != p.pagesKnown) pages->SetRange(p.pagesKnown);
    pages->SetValue(std::min(p.pagesFetched + p.pagesFailed, p.pagesKnown));
  }
  if (auto* files = dynamic_cast<wxGauge*>(GetDlgItem(progress::Files))) {
    // The bar counts from what was done when more files turned up.
    const int processed = p.filesSaved + p.filesFailed + p.filesSkipped;
    if (processed >= m_filesBase + files->GetRange() && files->GetRange() + m_filesBase < p.filesFound) {
      m_filesBase = processed;
      files->SetRange(p.filesFound - processed);
    }
    files->SetValue(std::clamp(p.filesSaved + p.filesFailed - m_filesBase, 0, files->GetRange()));
  }
}

std::unique_ptr<CWebDownloader>& Downloader() {
  static std::unique_ptr<CWebDownloader> downloader;
  return downloader;
}

}  // namespace
}  // namespace download

using download::Downloader;

extern "C" VMB_EXPORT int StartDownload(HINSTANCE instance, HWND host) {
  // Every window and text of the downloader comes from its resource library.
  if (!download::Resources()) return 0;
  PRODUCTINFO info{};
  std::string productKey;
  if (GetModuleInfo(instance, &info, 0, 1)) productKey = std::string(info.szProductKey) + "\\" + info.szVersionKey;
  Downloader() = std::make_unique<download::CWebDownloader>(productKey, host);
  download::CMyPropertySheet sheet(platform::ui::GetHandleWindow(host), Downloader()->Settings());
  const INT_PTR result = sheet.DoModal();
  if (result == IDCANCEL) {
    Downloader().reset();
    return 0;
  }
  if (result != ID_WIZFINISH) return 1;
  Downloader()->Settings() = sheet.Result();
  Downloader()->SaveSettings();
  return Downloader()->StartRun();
}

extern "C" VMB_EXPORT void StopDownload() {
  Downloader().reset();
  // The host frees the library next: nothing of it may be left to the
  // toolkit's idle time.
  download::DeleteClosedWindows();
}

extern "C" VMB_EXPORT int GetDownloadFolder(char* buffer) {
  if (!Downloader() || !buffer) return 0;
  const std::string& folder = Downloader()->Settings().folder;
  const size_t n = std::min(folder.size(), download::kPathBuffer - 1);
  std::memcpy(buffer, folder.data(), n);
  buffer[n] = '\0';
  return 1;
}

extern "C" VMB_EXPORT int GetDownloadFileNum() { return Downloader() ? Downloader()->FileNum() : 0; }
