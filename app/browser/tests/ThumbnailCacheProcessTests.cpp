// The thumbnail cache shared by running copies of the program: real second
// processes (the cache filler) fill one cache folder at the same time, or are
// killed in the middle of their work.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CacheFillerContent.h"
#include "browser/BrowserItemArray.h"
#include "browser/ThumbnailCache.h"
#include "testing/TestEnvironment.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(VMB_CACHE_FILLER));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, VMB_CACHE_FILLER, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

int WaitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool WaitForFile(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<std::string> Folders(const std::string& prefix, int count) {
  std::vector<std::string> folders;
  for (int i = 0; i < count; ++i) folders.push_back("/photos/" + prefix + std::to_string(i) + "/");
  return folders;
}

struct Census {
  int lost = 0;     // folders without an entry
  int missing = 0;  // thumbnails not found
  int wrong = 0;    // thumbnails of another item
};

// Reads every folder's thumbnails back through a fresh cache.
Census Check(const std::string& cacheFolder, const std::vector<std::string>& folders, int count) {
  Census census;
  CThumbnailCache cache;
  EXPECT_TRUE(cache.Open(cacheFolder, -1, FALSE));
  for (const auto& folder : folders) {
    if (cache.FindFolder(folder) < 0) {
      ++census.lost;
      continue;
    }
    EXPECT_TRUE(cache.OpenFolder(folder, FALSE)) << folder;
    CBrowserItemArray items;
    if (!cache.ReadFolderItems(items, TRUE)) items.RemoveAll();
    for (int i = 0; i < count; ++i) {
      const std::string name = cachefiller::FileName(i);
      const BROWSERITEM* item = nullptr;
      for (int32_t k = 0; k < items.GetSize() && !item; ++k) {
        if (name == items.GetItem(k)->szName) item = items.GetItem(k);
      }
      std::vector<uint8_t> dib;
      if (!item || item->nBlobOffset == -1 || !cache.ReadThumbnail(item->nBlobOffset, &dib) || dib.empty()) {
        ++census.missing;
      } else if (!cachefiller::IsThumbnailOf(dib, folder, name)) {
        ++census.wrong;
      }
    }
    cache.CloseFolder();
  }
  return census;
}

}  // namespace

// Two processes each store 200 thumbnails (ten folders of twenty) in one
// cache folder at the same time: every folder keeps its entry and every
// thumbnail reads back as its own item's.
TEST(ThumbnailCacheProcesses, TwoFillersKeepEveryFolderAndItsOwnThumbnails) {
  constexpr int kRounds = 3;
  constexpr int kFolders = 10;
  constexpr int kThumbnails = 20;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path dir = vmbtest::MakeScratchDir("shared-cache");
    const std::string cacheFolder = (dir / "cache").string() + "/";
    fs::create_directories(cacheFolder);
    const fs::path go = dir / "go";
    std::vector<std::string> all;
    std::vector<pid_t> kids;
    for (const char* prefix : {"a", "b"}) {
      const auto folders = Folders(prefix, kFolders);
      all.insert(all.end(), folders.begin(), folders.end());
      std::vector<std::string> args = {"fill", cacheFolder, std::to_string(kThumbnails),
                                       (dir / (std::string("ready-") + prefix)).string(), go.string()};
      args.insert(args.end(), folders.begin(), folders.end());
      const pid_t pid = Spawn(args);
      ASSERT_GT(pid, 0);
      kids.push_back(pid);
    }
    // Both have read the cache before either writes to it.
    ASSERT_TRUE(WaitForFile(dir / "ready-a"));
    ASSERT_TRUE(WaitForFile(dir / "ready-b"));
    std::ofstream(go).put('1');
    for (pid_t kid : kids) ASSERT_EQ(WaitFor(kid), 0);

    const Census census = Check(cacheFolder, all, kThumbnails);
    EXPECT_EQ(census.lost, 0) << "round " << round;
    EXPECT_EQ(census.missing, 0) << "round " << round;
    EXPECT_EQ(census.wrong, 0) << "round " << round;
    if (HasFailure()) break;
  }
}

// A process killed at any moment while it stores, replaces and drops
// thumbnails leaves a cache that opens and gives each item its own
// thumbnail or none; filled again, it has them all.
TEST(ThumbnailCacheProcesses, AKilledFillerLeavesOnlyCorrectThumbnails) {
  constexpr int kKills = 6;
  constexpr int kThumbnails = 24;
  const auto folders = Folders("k", 3);
  for (int kill = 0; kill < kKills; ++kill) {
    const fs::path dir = vmbtest::MakeScratchDir("killed-cache");
    const std::string cacheFolder = (dir / "cache").string() + "/";
    fs::create_directories(cacheFolder);
    std::vector<std::string> args = {"churn", cacheFolder, std::to_string(kThumbnails), (dir / "ready").string()};
    args.insert(args.end(), folders.begin(), folders.end());
    const pid_t pid = Spawn(args);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForFile(dir / "ready"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30 + 29 * kill));
    ::kill(pid, SIGKILL);
    ASSERT_EQ(WaitFor(pid), 128 + SIGKILL);

    const Census census = Check(cacheFolder, folders, kThumbnails);
    EXPECT_EQ(census.wrong, 0) << "kill " << kill;

    // The cache goes on working: filled again, every thumbnail is there.
    {
      CThumbnailCache cache;
      ASSERT_TRUE(cache.Open(cacheFolder, -1, FALSE));
      for (const auto& folder : folders) {
        ASSERT_TRUE(cache.OpenFolder(folder, FALSE));
        CBrowserItemArray items;
        if (!cache.ReadFolderItems(items, TRUE)) items.RemoveAll();
        for (int i = 0; i < kThumbnails; ++i) {
          const std::string name = cachefiller::FileName(i);
          int32_t index = -1;
          for (int32_t k = 0; k < items.GetSize() && index < 0; ++k) {
            if (name == items.GetItem(k)->szName) index = k;
          }
          if (index < 0) {
            BROWSERITEM item;
            InitBrowserItem(&item);
            std::snprintf(item.szName, sizeof(item.szName), "%s", name.c_str());
            index = items.AddItem(std::move(item)) - 1;
          }
          const auto dib = cachefiller::Thumbnail(folder, name, 1000);
          BROWSERITEM* item = items.GetItem(index);
          ASSERT_TRUE(SetBrowserItemThumb(item, dib));
          EXPECT_TRUE(cache.StoreThumbnail(items, index, 80, 80));
          item->thumb.Release();
        }
        cache.CloseFolder();
      }
    }
    const Census refilled = Check(cacheFolder, folders, kThumbnails);
    EXPECT_EQ(refilled.lost + refilled.missing + refilled.wrong, 0) << "kill " << kill;
    if (HasFailure()) break;
  }
}
