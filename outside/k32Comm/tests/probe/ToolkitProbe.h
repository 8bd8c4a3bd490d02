#pragma once
// Whether loading a library pulls in a GUI toolkit, asked of the probe
// program beside the test in a fresh process (the test process itself may
// hold the toolkit already).

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

namespace vmbtest {

// 0 when `library` loads without a toolkit, 1 when it brings one (the probe
// names it on standard error), anything else when it could not be probed.
inline int ProbeToolkit(const std::filesystem::path& library) {
  const std::string probe =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "toolkit_probe").string();
  const std::string path = library.string();
  char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, probe.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vmbtest
