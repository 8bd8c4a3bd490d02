/*
 * Exercises the mappings through their public calls, with forked children as the other processes.
 * The tests cover bytes shared between two processes, the object's name and mode under /dev/shm,
 * what a killed process leaves behind, and the checks on ranges, access and addresses. Children
 * report through exit codes or a pipe, because a failed gtest check in a child would not reach the
 * parent.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SharedMemory.h"

namespace {

// Names unique to this test process: /dev/shm is shared by every test run.
std::string UniqueName(const char* what) {
  return std::string("VmbTest\\") + what + "-" + std::to_string(::getpid());
}

int WaitChild(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gives 128 plus its number, so SIGKILL (9) gives 137 and cannot be
  // taken for the small exit codes used here.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SharedMemory, TwoProcessesSeeEachOthersBytes) {
  // Built before the fork, so that parent and child use the same pid in the name.
  const std::string name = UniqueName("pair");
  HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* bytes = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  ASSERT_NE(bytes, nullptr);
  std::strcpy(bytes, "from parent");

  const pid_t child = ::fork();
  if (child == 0) {
    HANDLE again = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                     name.c_str());
    if (!again || GetLastError() != ERROR_ALREADY_EXISTS) ::_exit(1);
    if (platform::FileMappingSize(again) != 8192) ::_exit(2);
    HANDLE open = OpenFileMapping(FILE_MAP_WRITE, FALSE, name.c_str());
    // Offset 4096 with 0 bytes maps the second half of the 8192, which the parent reads at bytes +
    // 4096.
    auto* view = static_cast<char*>(MapViewOfFile(open, FILE_MAP_WRITE, 0, 4096, 0));
    auto* head = static_cast<const char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 64));
    if (!view || !head || std::strcmp(head, "from parent") != 0) ::_exit(3);
    std::strcpy(view, "from child");
    UnmapViewOfFile(view);
    UnmapViewOfFile(head);
    // The parent still holds its lock, so these closes leave the name in place.
    CloseHandle(open);
    CloseHandle(again);
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(WaitChild(child), 0);
  EXPECT_STREQ(bytes + 4096, "from child");
  // The view holds the mapping as well, so both it and the handle must go before the name does.
  EXPECT_TRUE(UnmapViewOfFile(bytes));
  CloseHandle(m);
  // The last handle removed the name.
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(SharedMemory, ObjectIsPrivateAndItsNameCannotLeaveTheFolder) {
  const std::string name = UniqueName("../../etc/x");
  HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, name.c_str());
  ASSERT_NE(m, nullptr);
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string file = entry.path().filename().string();
    if (file.find(std::to_string(::getpid())) == std::string::npos ||
        file.find("VmbTest") == std::string::npos) {
      continue;
    }
    found = true;
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(file.rfind("vmb-" + std::to_string(::getuid()) + "-", 0), 0u) << file;
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(found);
  CloseHandle(m);
}

TEST(SharedMemory, LeftoverOfACrashedProcessIsTakenOverAsNew) {
  const std::string name = UniqueName("crash");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    if (view) std::strcpy(view, "stale");
    const char ok = view ? '1' : '0';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    // Keeps the handle open until SIGKILL, which runs no destructor and so leaves the name behind.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char ok = 0;
  // With the parent's write end closed, a child that dies early makes this read return 0 instead
  // of blocking.
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, '1');

  HANDLE live = OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str());
  EXPECT_NE(live, nullptr);
  CloseHandle(live);
  ::kill(child, SIGKILL);
  // The kernel has closed the child's files by the time the wait returns, so its presence lock is
  // gone.
  WaitChild(child);

  // This open finds the lock free, removes the leftover and fails, so the create below starts from
  // a free name.
  EXPECT_EQ(OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
  HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  auto* view = static_cast<const char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[0], '\0');
  UnmapViewOfFile(view);
  CloseHandle(m);
}

TEST(SharedMemory, ViewsAreCheckedAndKeepTheirMappingAlive) {
  const std::string name = UniqueName("views");
  const long page = ::sysconf(_SC_PAGESIZE);
  HANDLE m = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                               static_cast<DWORD>(2 * page), name.c_str());
  ASSERT_NE(m, nullptr);
  // With 4096-byte pages, offset 1 is not on a page boundary, offset 8192 is the end, and 8193
  // bytes from 0 or 4097 from 4096 run one byte over.
  const struct {
    DWORD offset;
    size_t bytes;
  } bad[] = {{1, 0}, {static_cast<DWORD>(2 * page), 0}, {0, static_cast<size_t>(2 * page + 1)},
             {static_cast<DWORD>(page), static_cast<size_t>(page + 1)}};
  for (const auto& b : bad) {
    EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, b.offset, b.bytes), nullptr) << b.offset;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  int local = 0;
  EXPECT_FALSE(UnmapViewOfFile(&local));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

  HANDLE readOnly = OpenFileMapping(FILE_MAP_READ, FALSE, name.c_str());
  EXPECT_EQ(MapViewOfFile(readOnly, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(readOnly);

  auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  CloseHandle(m);
  view[2 * page - 1] = 'x';  // still mapped after the handle is closed
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The first unmap erased the table entry, so the address is now unknown.
  EXPECT_FALSE(UnmapViewOfFile(view));

  // A size of 0 is refused before the name is looked at.
  EXPECT_EQ(CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, name.c_str()),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HANDLE unnamed = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 10, nullptr);
  EXPECT_NE(unnamed, nullptr);
  CloseHandle(unnamed);
}

}  // namespace
