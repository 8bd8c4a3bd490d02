#include "vmbuitest/UiTest.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "platform/ui/Application.h"
#include "platform/ui/WindowSystem.h"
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

::testing::AssertionResult BringToFront(wxTopLevelWindow* window, const std::string& what,
                                        std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  const auto active = [window] { return window->IsShownOnScreen() && window->IsActive(); };
  for (;;) {
    window->Raise();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (PumpUntil(active, what, std::min<std::chrono::milliseconds>(left, 3s))) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= end)
      return ::testing::AssertionFailure() << "timed out after " << limit.count() << " ms waiting for: " << what;
  }
}

namespace {

GtkWidget* FindFileChooserWidget(GtkWidget* widget) {
  if (GTK_IS_FILE_CHOOSER_WIDGET(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* out = static_cast<GtkWidget**>(data);
        if (!*out) *out = FindFileChooserWidget(child);
      },
      &found);
  return found;
}

}  // namespace

void SyncWithDisplayServer() {
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_sync(display);
}

::testing::AssertionResult SettleFileChooser(wxWindow& dialog) {
  auto* top = static_cast<GtkWidget*>(dialog.GetHandle());
  GtkWidget* chooser = top ? FindFileChooserWidget(top) : nullptr;
  if (!chooser) return ::testing::AssertionFailure() << "the dialog holds no file chooser";
  // The chooser's own timers and idle calls carry the chooser as their data.
  return PumpUntil([&] { return g_main_context_find_source_by_user_data(nullptr, chooser) == nullptr; },
                   "the file chooser's pending work");
}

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

// Paints what waits to be painted in the window now, as the toolkit's next
// frame would: first what waits to be laid out (a tab whose label changed,
// the marks just put on a scale) gets its place. Painting before that, as
// the toolkit's own paint-now does, draws those parts without a size, and
// the toolkit warns of each.
void LayOutNow(wxWindow* window) {
  wxWindow* top = wxGetTopLevelParent(window);
  GtkWidget* widget = top ? top->GetHandle() : nullptr;
  if (widget && GTK_IS_WINDOW(widget) && gtk_widget_get_visible(widget))
    gtk_container_check_resize(GTK_CONTAINER(widget));
}

void PaintNow(wxWindow* window) {
  LayOutNow(window);
  window->Update();
}

// A picture of one colour only shows nothing of the window: a window not
// painted yet, or covered.
bool IsSingleColour(const wxImage& image) {
  const unsigned char* p = image.GetData();
  const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
  for (size_t i = 3; i < n; i += 3)
    if (p[i] != p[0] || p[i + 1] != p[1] || p[i + 2] != p[2]) return false;
  return true;
}

bool SamePixels(const wxImage& a, const wxImage& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
  return std::memcmp(a.GetData(), b.GetData(), n) == 0;
}

// The window's client area as the toolkit draws it, child windows included,
// into a picture of our own: on Wayland no program may read what the screen
// shows, not even of its own windows.
wxImage Drawn(wxWindow* window, const wxSize& size) {
  // The same holds for drawing into our picture, which the toolkit refuses
  // while a part waits for its place: a playing clip's controls ask for one
  // with every step they show.
  LayOutNow(window);
  GtkWidget* widget = window->m_wxwindow ? window->m_wxwindow : window->m_widget;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
  cairo_t* cairo = cairo_create(surface);
  gtk_widget_draw(widget, cairo);
  cairo_destroy(cairo);
  cairo_surface_flush(surface);
  wxImage image(size);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size.y; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < size.x; ++x)
      image.SetRGB(x, y, (row[x] >> 16) & 0xFF, (row[x] >> 8) & 0xFF, row[x] & 0xFF);
  }
  cairo_surface_destroy(surface);
  return image;
}

// What the display shows of the window's client area, child windows
// included. Every gui test has a display of its own, so no window of another
// test can be in the way.
wxImage Grab(wxWindow* window, const wxSize& size) {
  if (platform::ui::OnWayland()) return Drawn(window, size);
  wxBitmap bitmap(size);
  {
    wxClientDC source(window);
    wxMemoryDC target(bitmap);
    target.Blit(0, 0, size.x, size.y, &source, 0, 0);
  }
  return bitmap.ConvertToImage();
}

void Pause(std::chrono::milliseconds pause) {
  const auto start = std::chrono::steady_clock::now();
  platform::ui::RunModalLoop([&] { return std::chrono::steady_clock::now() - start >= pause; },
                             static_cast<int>(pause.count()) + 500);
}

}  // namespace

std::filesystem::path SaveWholeScreen(const std::string& name) {
  const std::filesystem::path path = ScreenshotDir() / (name + ".png");
  std::error_code ec;
  std::filesystem::create_directories(ScreenshotDir(), ec);
  // What waits to be painted reaches the server first. Nothing else is
  // handled meanwhile: this may run inside a menu's own loop.
  for (wxWindow* top : wxTopLevelWindows) {
    if (top->IsShown()) PaintNow(top);
  }
  if (!SaveRootWindow(path)) {
    ADD_FAILURE() << "screenshot " << name << ": cannot grab the screen into " << path;
    return {};
  }
  return path;
}

std::filesystem::path SaveScreenshot(wxWindow* window, const std::string& name, std::chrono::milliseconds unpainted) {
  std::error_code ec;
  const std::filesystem::path path = ScreenshotDir() / (name + ".png");
  std::filesystem::remove(path, ec);  // a failed grab never leaves an older picture behind
  if (!window) {
    ADD_FAILURE() << "screenshot " << name << ": no window";
    return {};
  }
  if (!window->IsShown()) window->Show();
  if (wxWindow* top = wxGetTopLevelParent(window)) top->Raise();

  // The waits below run the event loop, and a window that ends by itself
  // (a progress box whose work is done, a show at its end) may be hidden or
  // destroyed meanwhile: then there is nothing to shoot, and that is no
  // fault of the test.
  wxWeakRef<wxWindow> alive(window);
  auto gone = [&] {
    if (alive && alive->IsShown()) return false;
    std::fprintf(stderr, "screenshot %s: the window closed before it was shot\n", name.c_str());
    return true;
  };

  // Wait for the window's first paint after this call, then until the
  // picture stops changing: the controls inside have painted too.
  bool painted = false;
  auto onPaint = [&painted](wxPaintEvent& event) {
    painted = true;
    event.Skip();
  };
  window->Bind(wxEVT_PAINT, onPaint);
  window->Refresh();
  PaintNow(window);
  platform::ui::RunModalLoop([&] { return !alive || (painted && window->IsShownOnScreen()); }, 3000);
  if (gone()) return {};
  window->Unbind(wxEVT_PAINT, onPaint);

  const wxSize size = window->GetClientSize();
  if (size.x <= 0 || size.y <= 0) {
    ADD_FAILURE() << "screenshot " << name << ": the window has no area";
    return {};
  }
  // Settled: three grabs over a fifth of a second show the same picture
  // (a state change the toolkit animates takes about that long). A window
  // still of one colour has only had its background painted (a picture
  // decoded in the background, on a busy machine, comes much later): that
  // is waited for up to `unpainted`, an animation for 3 s.
  wxImage image = Grab(window, size);
  int same = 0;
  const auto grabStart = std::chrono::steady_clock::now();
  auto waitMore = [&] {
    const auto spent = std::chrono::steady_clock::now() - grabStart;
    return spent < 3s || (IsSingleColour(image) && spent < unpainted);
  };
  while (same < 2 && waitMore()) {
    Pause(100ms);
    if (gone()) return {};
    wxImage next = Grab(window, size);
    same = SamePixels(image, next) && !IsSingleColour(next) ? same + 1 : 0;
    image = std::move(next);
  }
  if (IsSingleColour(image)) {
    ADD_FAILURE() << "screenshot " << name << " shows a single colour: the window was never painted";
    return {};
  }
  std::filesystem::create_directories(ScreenshotDir(), ec);
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (!image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG)) {
    ADD_FAILURE() << "screenshot " << name << ": cannot write " << path;
    return {};
  }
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

std::vector<std::string> MessageBoxRecorder::Texts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const auto& box : boxes_) texts.push_back(box.text);
  return texts;
}

void MessageBoxRecorder::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  boxes_.clear();
}

namespace {
// A toolkit assertion fails the test where it happened; the toolkit's own
// handler would open a modal report window that nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE() << "toolkit assertion " << cond.utf8_string() << " failed in " << func.utf8_string() << " ("
                << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
}
}  // namespace

void UiTest::SetUp() {
  platform::ui::StartMessageLayer();
  wxSetAssertHandler(FailOnAssert);
  // What the toolkit logs goes to the error stream: its own message box
  // would come up at the next idle time and wait for a click nobody makes.
  // A chain in place is the gui tests' recorder of the toolkit's complaints,
  // which writes there itself and must stay.
  static bool logToStderr = false;
  if (!logToStderr) {
    logToStderr = true;
    if (!dynamic_cast<wxLogChain*>(wxLog::GetActiveTarget())) delete wxLog::SetActiveTarget(new wxLogStderr);
  }
}

void UiTest::TearDown() {
  for (wxWindow* w : wxTopLevelWindows) w->Destroy();
  platform::ui::PumpMessages();
  if (wxTheApp) wxTheApp->ProcessIdle();  // deletes the destroyed windows
}

ProgramResources::ProgramResources(const char* name)
    : lib_(LoadResourceLibrary(name)), previous_(AfxGetResourceHandle()) {
  if (lib_) AfxSetResourceHandle(lib_);
}

ProgramResources::~ProgramResources() { Release(); }

void ProgramResources::Release() {
  if (!lib_) return;
  AfxSetResourceHandle(previous_);
  FreeResourceLibrary(lib_);
  lib_ = nullptr;
}

void ResourceUiTest::SetUp() {
  UiTest::SetUp();
  resources_ = std::make_unique<ProgramResources>(library_);
  ASSERT_TRUE(resources_->Loaded()) << "the resource library " << library_ << " did not load";
}

void ResourceUiTest::TearDown() {
  UiTest::TearDown();
  resources_.reset();
}

}  // namespace vmbuitest
