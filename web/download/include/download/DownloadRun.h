#pragma once
// One run of the web site downloader: from the start address it fetches
// pages to the chosen depth, follows their links within the chosen scope and
// saves the linked files of the chosen kinds into the download folder, with
// a log. Up to five requests run at once, each on a thread of its own; every
// decision and every change of the run's state happens on the thread that
// owns the run (the user-interface thread), when the host hands a finished
// request back through OnRequestDone.
//
// The host is the window side: it carries finished requests to the owning
// thread, shows the progress, and receives the run's notifications (the
// codes of message 1226).

#include <cstdint>
#include <ctime>
#include <fstream>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "download/DownloadRequest.h"
#include "download/DownloadSettings.h"
#include "download/LinkExtractor.h"
#include "res/Download_Res.h"

namespace download {

constexpr int kMaxRequests = 5;
constexpr int kNoFilesFound = 9999;

// Status texts of the log, from the resource library's table.
namespace dltext = res::Download_Res::text;
enum LogText : int {
  kLog401 = dltext::Log401,
  kLog407 = dltext::Log407,
  kLog404 = dltext::Log404,
  kLogSize = dltext::LogSize,
  kLogNotNewer = dltext::LogNotNewer,
  kLogGaveUp = dltext::LogGaveUp,
  kLogNotSaved = dltext::LogNotSaved,
  kLogStopped = dltext::LogStopped,
  kLogSaved = dltext::LogSaved,
  kLogComplete = dltext::LogComplete,
  kLogExists = dltext::LogExists,
  // Why a transfer was stopped before its end.
  kLogPageCut = dltext::LogPageCut,
  kLogTooLarge = dltext::LogTooLarge,
  kLogNoSpace = dltext::LogNoSpace,
};

struct CDownloadItem {
  virtual ~CDownloadItem() = default;
  std::string scheme;
  std::string server;
  std::string path;
  int depth = 1;
  int state = 0;  // 0 waiting, 1 running, 2 fetched, 3 given up
  int checked = 0;
  int newerOnly = 0;
  std::time_t localTime = 0;
  int retries = 0;
};

struct DownloadProgress {
  int filesSaved = 0;
  int filesFailed = 0;
  int filesFound = 0;
  int filesSkipped = 0;
  int pagesFetched = 0;
  int pagesFailed = 0;
  int pagesKnown = 0;
  std::string currentFile;
};

class IDownloadHost {
 public:
  virtual ~IDownloadHost() = default;
  // From a request thread: hand the finished request to the owning thread,
  // which calls CDownloadRun::OnRequestDone with it (or drops it once the
  // run is gone).
  virtual void PostRequestDone(std::unique_ptr<DOWNLOADREQUEST> request) = 0;
  // The run's notification to the host window (message 1226): code 1 hands
  // over `path` (a 260-byte buffer from malloc that the receiver frees).
  virtual void Notify(int code, intptr_t value) = 0;
  virtual std::string Text(int id) = 0;
  virtual void ShowProgress(const DownloadProgress&) {}
  virtual void ShowWarning(const std::string&) {}
  // The run has started (the progress window appears) or ended (it goes).
  virtual void RunStarted() {}
  virtual void RunEnded() {}
  // The first page has been fetched: the settings are saved once more.
  virtual void SaveSettings() {}
};

class CDownloadRun {
 public:
  CDownloadRun(const DownloadSettings& settings, IDownloadHost& host);
  ~CDownloadRun();
  CDownloadRun(const CDownloadRun&) = delete;
  CDownloadRun& operator=(const CDownloadRun&) = delete;

  // 1 when the run has started, 0 when not (the host has been told why).
  int StartRun();
  void Stop();
  // The user stopped the run (the progress window's Stop).
  void StopByUser();
  void OnRequestDone(std::unique_ptr<DOWNLOADREQUEST> request);

  bool IsStopped() const { return m_stopped; }
  int FilesSaved() const { return m_progress.filesSaved; }
  const DownloadProgress& Progress() const { return m_progress; }
  const std::string& Folder() const { return m_settings.folder; }
  std::string LogPath() const;

  // Rules, public for the tests.
  bool IsInScope(const std::string& server, const std::string& path) const;
  bool IsWantedKind(const std::string& path) const;
  // Moves a received file into the download folder under its name; the
  // full path, or empty on failure.
  std::string SaveFile(DOWNLOADREQUEST& request);

 private:
  void Schedule();
  void StartRequest(CDownloadItem& item, bool isFile);
  void ProcessPage(const DOWNLOADREQUEST& request, int depth);
  void FileError(const std::string& name);
  void CheckExistingFiles();
  void WriteLog(const CDownloadItem* item, const std::string& text);
  void LogStatus(const CDownloadItem* item, int textId);
  void UpdateProgress();
  void EndRun(int code, intptr_t value);
  void JoinThreads();
  std::string TimeLine(int textId) const;

  DownloadSettings m_settings;
  IDownloadHost& m_host;
  DownloadProgress m_progress;
  // Items stay where they are while requests point at them.
  std::list<CDownloadItem> m_pages;
  std::list<CDownloadItem> m_files;
  std::unordered_set<std::string> m_pageKeys;
  std::unordered_set<std::string> m_fileKeys;
  // Names saved in the download folder during this run: a later file never
  // replaces one of them.
  std::unordered_set<std::string> m_savedNames;
  std::list<std::pair<const DOWNLOADREQUEST*, std::thread>> m_threads;
  std::shared_ptr<CDownloadSession> m_session;
  CLinkExtractor m_extractor;
  std::vector<std::string> m_extensions;
  std::ofstream m_log;
  int m_logLine = 0;
  int m_running = 0;
  bool m_stopped = false;
  bool m_started = false;
  bool m_settingsSaved = false;
  std::string m_startScheme;
  std::string m_startServer;
  std::string m_startFolder;
  std::string m_startOrigin;
};

}  // namespace download
