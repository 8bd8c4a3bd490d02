#include "vmbuitest/UiTest.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

extern char** environ;

namespace vmbuitest {

::testing::AssertionResult PumpUntil(const std::function<bool()>& done, const std::string& what,
                                     std::chrono::milliseconds limit) {
  if (platform::ui::RunModalLoop(done, static_cast<int>(limit.count())))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "timed out after " << limit.count()
                                       << " ms waiting for: " << what;
}

::testing::AssertionResult PostAndPumpUntil(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                            const std::function<bool()>& done,
                                            const std::string& what,
                                            std::chrono::milliseconds limit) {
  if (!::PostMessage(hwnd, msg, wParam, lParam))
    return ::testing::AssertionFailure() << "PostMessage " << msg << " failed";
  return PumpUntil(done, what, limit);
}

void PumpPending() { platform::ui::PumpMessages(); }

ProgramResult RunProgramPumping(const std::filesystem::path& program,
                                const std::vector<std::string>& args,
                                std::chrono::milliseconds limit) {
  ProgramResult result;
  std::filesystem::path out = vmbtest::MakeScratchDir("program") / "stdout";
  std::vector<std::string> storage;
  storage.push_back(program.string());
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : storage) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  result.finished = platform::ui::RunModalLoop(
      [&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, static_cast<int>(limit.count()));
  if (!result.finished) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  } else if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  result.output = vmbtest::ReadFile(out);
  return result;
}

std::filesystem::path ScreenshotDir() {
  if (const char* dir = std::getenv("VMB_SCREENSHOT_DIR"); dir && *dir) return dir;
  return vmbtest::SelfExe().parent_path().parent_path() / "screenshots";  // build/screenshots
}

namespace {

bool IsAllBlack(const wxImage& image) {
  const unsigned char* p = image.GetData();
  const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

std::filesystem::path SaveScreenshot(wxWindow* window, const std::string& name) {
  if (!window) return {};
  if (!window->IsShown()) window->Show();
  window->Refresh();
  window->Update();
  // Give the display server time to map and paint the window.
  auto start = std::chrono::steady_clock::now();
  platform::ui::RunModalLoop(
      [&] {
        return window->IsShownOnScreen() && std::chrono::steady_clock::now() - start > 200ms;
      },
      2000);
  wxSize size = window->GetClientSize();
  if (size.x <= 0 || size.y <= 0) return {};
  wxBitmap bitmap(size);
  // A busy display server may not have painted the window yet: a grab that
  // comes back all black is taken again, for up to three seconds.
  const auto grabStart = std::chrono::steady_clock::now();
  for (;;) {
    {
      wxClientDC source(window);
      wxMemoryDC target(bitmap);
      target.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    if (!IsAllBlack(bitmap.ConvertToImage()) ||
        std::chrono::steady_clock::now() - grabStart > 3s) {
      break;
    }
    window->Refresh();
    const auto pauseStart = std::chrono::steady_clock::now();
    platform::ui::RunModalLoop(
        [&] { return std::chrono::steady_clock::now() - pauseStart > 100ms; }, 500);
  }
  std::error_code ec;
  std::filesystem::create_directories(ScreenshotDir(), ec);
  std::filesystem::path path = ScreenshotDir() / (name + ".png");
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG)) return {};
  return path;
}

wxWindow* FindChildById(wxWindow* parent, int id) {
  if (!parent) return nullptr;
  wxWindow* found = parent->FindWindow(static_cast<long>(id));
  return found == parent ? nullptr : found;
}

MessageBoxRecorder::MessageBoxRecorder() {
  previous_ = platform::ui::SetMessageBoxSink([this](const platform::ui::MessageBoxRequest& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    boxes_.push_back(r);
    if (answers_.empty()) return IDOK;
    int a = answers_.front();
    answers_.erase(answers_.begin());
    return a;
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { platform::ui::SetMessageBoxSink(std::move(previous_)); }

void MessageBoxRecorder::QueueAnswer(int answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

std::vector<platform::ui::MessageBoxRequest> MessageBoxRecorder::Boxes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_;
}

size_t MessageBoxRecorder::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return boxes_.size();
}

void UiTest::SetUp() { platform::ui::StartMessageLayer(); }

void UiTest::TearDown() {
  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
  platform::ui::PumpMessages();
  if (wxTheApp) wxTheApp->ProcessIdle();  // deletes the destroyed windows
}

}  // namespace vmbuitest
