#pragma once
// Events, mutexes (unnamed and named between processes), waits and threads
// under their Win32 names. Unnamed objects live in this process; a named
// mutex is a lock on a file in the user's runtime folder, so every process of
// the user sees it and the kernel frees it when its owner dies.

#include "platform/KernelObject.h"
#include "platform/WinTypes.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD ERROR_NOT_OWNER = 288;

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;

// Security attributes are accepted for the callers' sake; objects are always
// private to the user.
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Events (unnamed; a name is refused with ERROR_NOT_SUPPORTED).
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                   LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Mutexes, recursive for the owning thread. With a name the mutex is shared
// with every process of the user; GetLastError() is ERROR_ALREADY_EXISTS when
// the name already existed (then `initialOwner` is ignored, as on Windows).
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// Opens an existing named mutex; nullptr with ERROR_FILE_NOT_FOUND when no
// process has it open.
HANDLE OpenMutex(DWORD access, BOOL inheritHandle, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

// Waits. WAIT_OBJECT_0 + n names the object that was taken (the lowest index
// when several are ready), WAIT_TIMEOUT after `milliseconds` (INFINITE: no
// limit), WAIT_FAILED with the last error for a bad handle or argument.
DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                             DWORD milliseconds);

// Threads. A thread handle is signalled when the thread's function returned;
// closing the handle never stops the thread.
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID);
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, size_t stackSize,
                    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                    LPDWORD threadId);
// Lets a thread created with CREATE_SUSPENDED run; returns the previous
// suspend count (1, then 0), or (DWORD)-1 with the last error.
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);
