#pragma once
// Loading the system's libraries and plug-ins by name at run time.
//
// A bare name ("Albumgen", "Albumgen.dll", "k32Brows.dll") means the shared
// object lib<Name>.so in the program folder; a bare name with another
// extension ("x.kpi", "libx.so") is that file in the program folder. A name
// with a folder ("plugin/calendar.kpi", "plugin\calendar.kpi") is a path,
// relative ones taken from the program folder. File names are matched without
// regard to case when no exact match exists, as the system's names are.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/LastError.h"
#include "platform/WinTypes.h"

// Cast to the real type before calling (void (*)() converts to any
// function pointer type without a warning).
using FARPROC = void (*)();

// nullptr with ERROR_MOD_NOT_FOUND when the module is missing or cannot be
// loaded (platform::LastModuleErrorText() then says why).
// A module that exports "DllMain" (module, reason, reserved) -> BOOL has it
// called with DLL_PROCESS_ATTACH (1) when LoadLibrary first loads it; FALSE
// fails the load (nullptr, ERROR_DLL_INIT_FAILED). DLL_PROCESS_DETACH (0)
// follows when FreeLibrary lets its last reference go.
HMODULE LoadLibrary(LPCSTR name);
// Only the module's own exports: nullptr with ERROR_PROC_NOT_FOUND otherwise.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
// A module already in this process (loaded by LoadLibrary or linked in);
// nullptr names the program itself. Takes no reference.
HMODULE GetModuleHandle(LPCSTR name);
// Full path of a module (nullptr: the program). Returns the length copied;
// `size` when the path was cut to fit (ERROR_INSUFFICIENT_BUFFER); 0 on error.
DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size);

namespace platform {

// The file that LoadLibrary(name) would load (whether it exists or not).
std::filesystem::path ResolveModulePath(std::string_view name);

// Full path of the loaded module (or program) that contains `address`, such
// as a function of the caller's own module; empty when none does.
std::filesystem::path ModulePathOfAddress(const void* address);

// The loader's message for the last failed LoadLibrary of this thread.
std::string LastModuleErrorText();

}  // namespace platform
