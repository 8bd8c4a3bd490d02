// The camera source over a back-end held in memory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "FakeCameraBackend.h"
#include "platform/ByteOrder.h"
#include "platform/LastError.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vfscamera/VfsCameraSource.h"

namespace fs = std::filesystem;

namespace {

class CameraSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = std::make_shared<CFakeCameraBackend>();
    backend->devices = {{"usb:001,004", "Cam One", CAMERA_KIND_CAMERA},
                        {"usb:001,005", "Scanner", CAMERA_KIND_SCANNER},
                        {"usb:001,006", "Odd", 4},
                        {"usb:001,007", "../up", CAMERA_KIND_CAMERA}};
    backend->AddFolder("usb:001,004", "", "DCIM");
    backend->AddFolder("usb:001,004", "DCIM", "100CAM");
    backend->AddFile("usb:001,004", "DCIM/100CAM", "IMG_0001", "0123456789");
    backend->AddFile("usb:001,004", "DCIM/100CAM", "MVI_0002.AVI", "movie", "AVI");
    backend->AddFile("usb:001,004", "DCIM/100CAM", "..", "evil");
    backend->AddFile("usb:001,004", "", "DCIM", "a file named like the folder", "");
    backend->AddFile("usb:001,005", "", "scan1", "xyz", "BMP");
    source = std::make_unique<CVfsCameraSource>(backend);
    source->SetEventSettleMs(0);
  }

  std::vector<std::string> List(const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    HANDLE h = source->FindFirstFile(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(data.cFileName);
    while (source->FindNextFile(h, &data));
    EXPECT_TRUE(source->FindClose(h));
    return names;
  }

  std::shared_ptr<CFakeCameraBackend> backend;
  std::unique_ptr<CVfsCameraSource> source;
};

TEST_F(CameraSourceTest, RootsAttributesAndPathNames) {
  std::vector<std::string> roots;
  source->GetRoots(roots);
  // Kinds past video and names that cannot be a path component are not devices.
  EXPECT_EQ(roots, (std::vector<std::string>{"Cam One", "Scanner"}));

  const struct {
    const char* path;
    DWORD attributes;
  } cases[] = {
      {"Cam One", kCameraFolderAttributes},
      {"Cam One/DCIM", kCameraFolderAttributes},
      {"Cam One/DCIM/100CAM", kCameraFolderAttributes},
      {"Cam One/DCIM/100CAM/IMG_0001.JPG", kCameraFileAttributes},
      {"Cam One/DCIM/100CAM/MVI_0002.AVI", kCameraFileAttributes},
      {"Cam One/DCIM/100CAM/img_0001.jpg", INVALID_FILE_ATTRIBUTES},   // names compare with case
      {"Cam One/DCIM/100CAM/IMG_0001", INVALID_FILE_ATTRIBUTES},       // the format name is part of it
      {"Cam One/DCIM/100CAM/MVI_0002.AVI.AVI", INVALID_FILE_ATTRIBUTES},
      {"Cam One/DCIM/100CAM/..", INVALID_FILE_ATTRIBUTES},
      {"Other/DCIM", INVALID_FILE_ATTRIBUTES},
      {"/home/x/DCIM", INVALID_FILE_ATTRIBUTES},
  };
  for (const auto& c : cases) EXPECT_EQ(source->GetFileAttributes(c.path), c.attributes) << c.path;

  EXPECT_TRUE(source->IsDevicePresent("Cam One/DCIM"));
  EXPECT_FALSE(source->IsDevicePresent("Gone/DCIM"));
  EXPECT_TRUE(source->SetCurrentDirectory("Cam One/DCIM"));
  EXPECT_FALSE(source->SetCurrentDirectory("Cam One/NOPE"));
  char small[8];
  EXPECT_EQ(source->GetCurrentDirectory(sizeof small, small), 7u);
  EXPECT_STREQ(small, "Cam One");
}

TEST_F(CameraSourceTest, FindsMatchPatternsAndRunSideBySide) {
  EXPECT_EQ(List("Cam One/DCIM/100CAM/*.*"), (std::vector<std::string>{"IMG_0001.JPG", "MVI_0002.AVI"}));
  EXPECT_EQ(List("Cam One/DCIM/100CAM/*.jpg"), (std::vector<std::string>{"IMG_0001.JPG"}));
  EXPECT_TRUE(List("Cam One/DCIM/100CAM/*.tif").empty());
  EXPECT_TRUE(List("Cam One/NOPE/*.*").empty());
  EXPECT_TRUE(List("Nobody/*.*").empty());
  // An empty answer tells no match from a folder that cannot be read.
  backend->AddFolder("usb:001,004", "DCIM", "EMPTY");
  backend->AddFile("usb:001,004", "DCIM", "BAD", "", "");
  backend->trees["usb:001,004"]["DCIM"].back().info.folder = true;  // listed, but its listing fails
  const struct {
    const char* pattern;
    DWORD error;
  } misses[] = {{"Cam One/DCIM/EMPTY/*", ERROR_FILE_NOT_FOUND}, {"Cam One/DCIM/100CAM/*.tif", ERROR_FILE_NOT_FOUND},
                {"Cam One/DCIM/BAD/*", ERROR_PATH_NOT_FOUND},    {"Cam One/NOPE/*", ERROR_PATH_NOT_FOUND},
                {"Nobody/*", ERROR_PATH_NOT_FOUND}};
  for (const auto& m : misses) {
    WIN32_FIND_DATAA miss{};
    EXPECT_EQ(source->FindFirstFile(m.pattern, &miss), INVALID_HANDLE_VALUE) << m.pattern;
    EXPECT_EQ(GetLastError(), m.error) << m.pattern;
  }

  WIN32_FIND_DATAA data{};
  HANDLE top = source->FindFirstFile("Cam One/*.*", &data);
  ASSERT_NE(top, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "DCIM");
  EXPECT_EQ(data.dwFileAttributes, kCameraFolderAttributes);
  // A second find on the same device leaves the first where it was.
  HANDLE inner = source->FindFirstFile("Cam One/DCIM/100CAM/*", &data);
  ASSERT_NE(inner, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 10u);
  EXPECT_EQ(data.dwFileAttributes, kCameraFileAttributes);
  ASSERT_TRUE(source->FindNextFile(top, &data));
  EXPECT_STREQ(data.cFileName, "DCIM");  // the file of that name
  EXPECT_EQ(data.dwFileAttributes, kCameraFileAttributes);
  EXPECT_FALSE(source->FindNextFile(top, &data));
  EXPECT_TRUE(source->FindClose(top));
  EXPECT_TRUE(source->FindClose(inner));
  EXPECT_FALSE(source->FindClose(inner));
  EXPECT_FALSE(source->FindNextFile(inner, &data));
}

TEST_F(CameraSourceTest, TransfersWriteExactlyTheAnnouncedBytes) {
  const fs::path dir = vmbtest::MakeScratchDir("copy");
  const std::string from = "Cam One/DCIM/100CAM/IMG_0001.JPG";
  const struct {
    const char* name;
    long long announce;
    bool reversed;
    bool ok;
  } cases[] = {
      {"exact", -1, false, true},
      {"short", 14, false, false},     // fewer bytes than announced
      {"overlong", 6, false, false},   // more bytes than announced
      {"unordered", -1, true, false},  // a piece before its place
  };
  for (const auto& c : cases) {
    FakeCameraFile* file = backend->Find("usb:001,004", "DCIM/100CAM", "IMG_0001");
    file->announce = c.announce;
    file->reversed = c.reversed;
    const fs::path target = dir / (std::string(c.name) + ".jpg");
    EXPECT_EQ(source->CopyFile(from, target.string(), TRUE), c.ok ? TRUE : FALSE) << c.name;
    EXPECT_EQ(fs::exists(target), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(vmbtest::ReadFile(target), "0123456789");
    }
    // Nothing half-written stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << c.name;
  }
  FakeCameraFile* file = backend->Find("usb:001,004", "DCIM/100CAM", "IMG_0001");
  file->announce = -1;
  file->reversed = false;

  // Fail-if-exists keeps an existing file; without it the file is replaced.
  const fs::path existing = dir / "existing.jpg";
  vmbtest::WriteFile(existing, "keep");
  EXPECT_FALSE(source->CopyFile(from, existing.string(), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(existing), "keep");
  EXPECT_TRUE(source->CopyFile(from, existing.string(), FALSE));
  EXPECT_EQ(vmbtest::ReadFile(existing), "0123456789");

  // A missing target folder fails before the device is asked.
  const int calls = backend->dataCalls;
  EXPECT_FALSE(source->CopyFile(from, (dir / "no" / "x.jpg").string(), FALSE));
  EXPECT_FALSE(source->CopyFile("Cam One/DCIM", (dir / "folder").string(), FALSE));
  EXPECT_EQ(backend->dataCalls, calls);
}

TEST_F(CameraSourceTest, ThumbnailsArePacked24BitDibs) {
  FakeCameraFile* file = backend->Find("usb:001,004", "DCIM/100CAM", "IMG_0001");
  const struct {
    int width, height;
    size_t given;
    DWORD total;
    uint32_t imageSize;
  } cases[] = {
      {160, 120, 57600, 57640, 57600},
      {161, 120, 100, 40 + 484 * 120, 484 * 120},  // short data: the rest is zero
      {1, 1, 0, 44, 4},
  };
  for (const auto& c : cases) {
    file->thumbnail.width = c.width;
    file->thumbnail.height = c.height;
    file->thumbnail.bytes.assign(c.given, 0x7f);
    int w = 0, h = 0, stop = 0;
    DWORD size = 0;
    auto* dib = static_cast<uint8_t*>(
        source->GetThumbnail("Cam One/DCIM/100CAM/IMG_0001.JPG", &w, &h, &size, &stop));
    ASSERT_NE(dib, nullptr) << c.width;
    EXPECT_EQ(size, c.total);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(platform::LoadLE32(dib), 40u);
    EXPECT_EQ(platform::LoadLE16(dib + 14), 24);
    EXPECT_EQ(platform::LoadLE32(dib + 20), c.imageSize);
    EXPECT_EQ(platform::LoadLE32(dib + 24), 2834u);
    if (c.given) {
      EXPECT_EQ(dib[40 + c.given - 1], 0x7f);
    }
    if (c.given < c.imageSize) {
      EXPECT_EQ(dib[size - 1], 0);
    }
    std::free(dib);
  }
  // Sizes out of bounds give none.
  for (int bad : {0, -5, 100000}) {
    file->thumbnail.width = bad;
    int stop = 0;
    DWORD size = 0;
    EXPECT_EQ(source->GetThumbnail("Cam One/DCIM/100CAM/IMG_0001.JPG", nullptr, nullptr, &size, &stop), nullptr);
  }
  // A scanner has no thumbnails but still answers for its path; other paths
  // go on to the next source.
  int stop = 0;
  EXPECT_EQ(source->GetThumbnail("Scanner/scan1.BMP", nullptr, nullptr, nullptr, &stop), nullptr);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(source->GetThumbnail("/home/a.jpg", nullptr, nullptr, nullptr, &stop), nullptr);
  EXPECT_EQ(stop, 0);
}

TEST_F(CameraSourceTest, DeleteAsksWhenToldAndOnlyYesDeletes) {
  CVfsManager manager;
  int asked = 0, answer = IDNO;
  manager.SetMessageBoxProc([&](UINT id, UINT, const std::string&) {
    ++asked;
    EXPECT_EQ(id, IDS_VFS_CONFIRM_DELETE);
    return answer;
  });
  source->SetManager(&manager);
  const std::string path = "Cam One/DCIM/100CAM/IMG_0001.JPG";
  EXPECT_FALSE(source->DeleteFile(path, TRUE, 0));
  EXPECT_EQ(source->GetFileAttributes(path), kCameraFileAttributes);
  answer = IDYES;
  EXPECT_TRUE(source->DeleteFile(path, TRUE, 0));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(source->GetFileAttributes(path), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(source->DeleteFile("Cam One/DCIM/100CAM/MVI_0002.AVI", FALSE, 0));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(source->DeleteFile("Cam One/DCIM/100CAM/MVI_0002.AVI", FALSE, 0));
  source->SetManager(nullptr);
}

struct Heard {
  int kind, code, value;
  CVfsSource* source;
};
std::vector<Heard> g_heard;
int Listen(int kind, int code, int value, CVfsSource* source) {
  g_heard.push_back({kind, code, value, source});
  return 0;
}

TEST_F(CameraSourceTest, EventsNameTheDeviceAndReachTheCallback) {
  g_heard.clear();
  // Without a callback no events are taken.
  std::vector<std::string> roots;
  source->GetRoots(roots);
  EXPECT_FALSE(backend->events);
  source->SetNotifyCallback(&Listen);
  ASSERT_TRUE(backend->events);

  backend->devices.push_back({"usb:002,001", "Cam Two", CAMERA_KIND_CAMERA});
  backend->events(CAMERA_EVENT_CONNECTED, "usb:002,001");
  EXPECT_EQ(source->GetLastEventDevice(), "Cam Two");
  source->GetRoots(roots);
  EXPECT_EQ(roots.back(), "Cam Two");

  backend->devices.pop_back();
  backend->events(CAMERA_EVENT_DISCONNECTED, "usb:002,001");
  EXPECT_EQ(source->GetLastEventDevice(), "Cam Two");
  EXPECT_FALSE(source->IsDevicePresent("Cam Two"));

  backend->events(CAMERA_EVENT_DISCONNECTED, "usb:009,009");
  EXPECT_EQ(source->GetLastEventDevice(), "");
  backend->events(CAMERA_EVENT_ITEM_CREATED, "usb:001,004");
  backend->events(CAMERA_EVENT_OTHER, "usb:001,004");

  ASSERT_EQ(g_heard.size(), 4u);
  const int codes[] = {1, 2, 2, 3};
  for (size_t i = 0; i < g_heard.size(); ++i) {
    EXPECT_EQ(g_heard[i].kind, VFS_SOURCE_CAMERA);
    EXPECT_EQ(g_heard[i].code, codes[i]);
    EXPECT_EQ(g_heard[i].value, 0);
    EXPECT_EQ(g_heard[i].source, source.get());
  }
  source->SetNotifyCallback(nullptr);
  EXPECT_FALSE(backend->events);
}

// Copies and lookups in one folder reuse its latest listing; finds always
// list again, and what a kept listing lacks or lost is seen at once.
TEST_F(CameraSourceTest, LookupsReuseTheLatestListingWithoutMissingChanges) {
  const std::string folder = "Cam One/DCIM/100CAM/";
  for (int i = 3; i <= 40; ++i)
    backend->AddFile("usb:001,004", "DCIM/100CAM", "IMG_" + std::to_string(1000 + i) + ".JPG", "data");
  const fs::path dir = vmbtest::MakeScratchDir("reuse");
  source->SetFlushCopies(false);
  EXPECT_EQ(List(folder + "*").size(), 40u);  // ".." is never shown
  const int before = backend->listings;
  for (int i = 3; i <= 40; ++i) {
    const std::string name = "IMG_" + std::to_string(1000 + i) + ".JPG";
    ASSERT_TRUE(source->CopyFile(folder + name, (dir / name).string(), TRUE)) << name;
  }
  // Not a listing per file (three at most should the kept ones grow old).
  EXPECT_LE(backend->listings - before, 3);

  // A file that arrives is found by a lookup and by the next find.
  backend->AddFile("usb:001,004", "DCIM/100CAM", "NEW.JPG", "new");
  EXPECT_EQ(source->GetFileAttributes(folder + "NEW.JPG"), kCameraFileAttributes);
  EXPECT_TRUE(source->CopyFile(folder + "NEW.JPG", (dir / "NEW.JPG").string(), TRUE));
  EXPECT_EQ(List(folder + "NEW.*"), std::vector<std::string>{"NEW.JPG"});

  // One taken away behind the source's back: a copy of it fails and leaves
  // nothing, and the lookup after that knows; the next find misses another.
  backend->Remove("usb:001,004", "DCIM/100CAM", "IMG_1003.JPG");
  EXPECT_EQ(source->GetFileAttributes(folder + "IMG_1004.JPG"), kCameraFileAttributes);
  EXPECT_FALSE(source->CopyFile(folder + "IMG_1003.JPG", (dir / "gone.jpg").string(), TRUE));
  EXPECT_FALSE(fs::exists(dir / "gone.jpg"));
  EXPECT_EQ(source->GetFileAttributes(folder + "IMG_1003.JPG"), INVALID_FILE_ATTRIBUTES);
  backend->Remove("usb:001,004", "DCIM/100CAM", "IMG_1004.JPG");
  EXPECT_TRUE(List(folder + "IMG_1004.*").empty());
  EXPECT_EQ(source->GetFileAttributes(folder + "IMG_1004.JPG"), INVALID_FILE_ATTRIBUTES);

  // The device telling of a change drops what was kept.
  source->SetNotifyCallback(&Listen);
  EXPECT_EQ(source->GetFileAttributes(folder + "IMG_1005.JPG"), kCameraFileAttributes);
  backend->Remove("usb:001,004", "DCIM/100CAM", "IMG_1005.JPG");
  backend->events(CAMERA_EVENT_ITEM_DELETED, "usb:001,004");
  EXPECT_EQ(source->GetFileAttributes(folder + "IMG_1005.JPG"), INVALID_FILE_ATTRIBUTES);
  source->SetNotifyCallback(nullptr);

  // A deletion through the source leaves the rest of the listing in use.
  List("Cam One/*");
  List("Cam One/DCIM/*");
  List(folder + "*");
  const int kept = backend->listings;
  EXPECT_TRUE(source->DeleteFile(folder + "IMG_1006.JPG", FALSE, 0));
  EXPECT_EQ(source->GetFileAttributes(folder + "IMG_1007.JPG"), kCameraFileAttributes);
  EXPECT_EQ(backend->listings, kept);
  EXPECT_EQ(source->GetFileAttributes(folder + "IMG_1006.JPG"), INVALID_FILE_ATTRIBUTES);
}

// A back-end that delivers its events on a thread of its own and, like the
// program's, waits for that thread when the events are stopped.
class ThreadedEventsBackend : public CFakeCameraBackend {
 public:
  void Deliver(int code, const std::string& id) {
    EventProc proc = events;
    worker = std::thread([proc, code, id] { proc(code, id); });
  }
  void SetEventProc(EventProc proc) override {
    if (!proc && worker.joinable()) worker.join();
    CFakeCameraBackend::SetEventProc(std::move(proc));
  }
  ~ThreadedEventsBackend() override {
    if (worker.joinable()) worker.join();
  }
  std::thread worker;
};

TEST(CameraSourceEvents, StoppingWaitsForAnEventInDeliveryWithoutDeadlock) {
  auto backend = std::make_shared<ThreadedEventsBackend>();
  backend->devices = {{"usb:001,004", "Cam One", CAMERA_KIND_CAMERA}};
  auto source = std::make_unique<CVfsCameraSource>(backend);
  source->SetEventSettleMs(200);
  g_heard.clear();
  std::vector<std::string> roots;
  source->GetRoots(roots);  // looked at before: no first look is heard
  source->SetNotifyCallback(&Listen);
  backend->Deliver(CAMERA_EVENT_CONNECTED, "usb:001,004");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The event is settling; stopping waits for it, and it finishes unheard.
  source->SetNotifyCallback(nullptr);
  EXPECT_TRUE(g_heard.empty());
  EXPECT_EQ(source->GetLastEventDevice(), "Cam One");
  source->SetNotifyCallback(&Listen);
  backend->Deliver(CAMERA_EVENT_ITEM_CREATED, "usb:001,004");
  source.reset();  // likewise when the source goes
  EXPECT_LE(g_heard.size(), 1u);
}

// A back-end whose looks for devices from other threads than the test's
// wait until the test lets them go, as loading the camera drivers' table
// takes seconds; the test's own answer at once.
class SlowFirstLookBackend : public CFakeCameraBackend {
 public:
  std::vector<CameraDeviceInfo> ListDevices() override {
    std::unique_lock lock(gate);
    if (std::this_thread::get_id() != testThread) released.wait(lock, [&] { return open; });
    return devices;
  }
  void Release() {
    {
      std::lock_guard lock(gate);
      open = true;
    }
    released.notify_all();
  }
  std::mutex gate;
  std::condition_variable released;
  bool open = false;
  const std::thread::id testThread = std::this_thread::get_id();
};

// What a listener on another thread heard.
struct Heard2 {
  std::mutex lock;
  std::condition_variable arrived;
  std::vector<int> codes;
  bool WaitFor(size_t count) {
    std::unique_lock l(lock);
    return arrived.wait_for(l, std::chrono::seconds(90), [&] { return codes.size() >= count; });
  }
} g_heard2;
int ListenFromAnyThread(int, int code, int, CVfsSource*) {
  {
    std::lock_guard l(g_heard2.lock);
    g_heard2.codes.push_back(code);
  }
  g_heard2.arrived.notify_all();
  return 0;
}

// Asking for events (the program does as its window opens) does not wait
// for the first look; its devices are heard as an arrival naming none, a
// camera path (or the roots the camera download asks for) used meanwhile is
// looked up at once, and an empty look is not heard.
TEST(CameraSourceEvents, TheFirstLookIsNotWaitedForAndIsHeardAsAnArrival) {
  for (const bool usePathMeanwhile : {false, true}) {
    SCOPED_TRACE(usePathMeanwhile ? "a path used meanwhile" : "nothing used meanwhile");
    auto backend = std::make_shared<SlowFirstLookBackend>();
    backend->devices = {{"usb:001,004", "Cam One", CAMERA_KIND_CAMERA}};
    auto source = std::make_unique<CVfsCameraSource>(backend);
    g_heard2.codes.clear();
    source->SetNotifyCallback(&ListenFromAnyThread);  // returns while the look waits
    std::vector<std::string> roots;
    source->GetRoots(roots);
    EXPECT_TRUE(roots.empty());
    if (usePathMeanwhile) {
      EXPECT_EQ(source->GetFileAttributes("Cam One"), kCameraFolderAttributes);
      source->GetRootsLookedUp(roots);  // as the camera download asks
      EXPECT_EQ(roots, std::vector<std::string>{"Cam One"});
    }
    backend->Release();
    ASSERT_TRUE(g_heard2.WaitFor(1));
    EXPECT_EQ(source->GetLastEventDevice(), "");
    source->GetRoots(roots);
    EXPECT_EQ(roots, std::vector<std::string>{"Cam One"});
    source->SetNotifyCallback(nullptr);
    std::lock_guard l(g_heard2.lock);
    EXPECT_EQ(g_heard2.codes, std::vector<int>{CAMERA_EVENT_CONNECTED});
  }
  auto backend = std::make_shared<SlowFirstLookBackend>();
  auto source = std::make_unique<CVfsCameraSource>(backend);
  g_heard2.codes.clear();
  source->SetNotifyCallback(&ListenFromAnyThread);
  backend->Release();
  source->SetNotifyCallback(nullptr);  // waits for the look
  std::lock_guard l(g_heard2.lock);
  EXPECT_TRUE(g_heard2.codes.empty());
}

// A back-end that counts its looks for devices.
class CountingLooksBackend : public CFakeCameraBackend {
 public:
  std::vector<CameraDeviceInfo> ListDevices() override {
    ++looks;
    return devices;
  }
  int looks = 0;
};

// As the window is made, the disc catalog adds its root and the folder tree
// asks every source about its roots; none of that makes the camera look for
// its devices, which would load the drivers' table on the window's thread.
// A camera's own path does, and once the cameras are known a new root is
// kept apart from their names.
TEST(CameraSourceRoots, OtherSourcesRootsDoNotMakeTheCameraLook) {
  class CListSource : public CVfsSource {
   public:
    CListSource() { m_type = VFS_SOURCE_CATALOG; }
  };
  auto backend = std::make_shared<CountingLooksBackend>();
  backend->devices = {{"usb:001,004", "Cam One", CAMERA_KIND_CAMERA}};
  CVfsManager manager;
  manager.InstallSource(std::make_unique<CVfsCameraSource>(backend));
  manager.InstallSource(std::make_unique<CListSource>());
  CVfsRootInfo first("Cam One", VFS_SOURCE_CATALOG);
  ASSERT_TRUE(manager.AddRoot(first));
  WIN32_FIND_DATAA data{};
  const HANDLE find = manager.FindFirstFile("Cam One/*", &data);
  if (find != INVALID_HANDLE_VALUE) manager.FindClose(find);
  (void)manager.GetFileAttributes("Cam One");
  EXPECT_EQ(backend->looks, 0);
  EXPECT_EQ(manager.GetFileAttributes("Cam Two"), INVALID_FILE_ATTRIBUTES);  // may be a camera: looked for
  EXPECT_EQ(backend->looks, 1);
  std::vector<std::string> roots;
  manager.GetAllRoots(roots);
  EXPECT_EQ(roots, (std::vector<std::string>{"Cam One", "Cam One"}));
  CVfsRootInfo second("Cam One", VFS_SOURCE_CATALOG);
  ASSERT_TRUE(manager.AddRoot(second));
  EXPECT_STREQ(second.name, "Cam One#1");
  EXPECT_EQ(backend->looks, 1);
}

}  // namespace
