#include <gtest/gtest.h>

#include "mainframe/NetworkPaths.h"

namespace {
platform::MountEntry Mount(const char* source, const char* type, const char* at, const char* root = "/") {
  platform::MountEntry e;
  e.source = source;
  e.fsType = type;
  e.mountPoint = at;
  e.root = root;
  return e;
}
}  // namespace

TEST(NetworkPaths, TypedSharesReachTheirMountedFolder) {
  const std::vector<platform::MountEntry> table = {
      Mount("/dev/sda1", "ext4", "/"),
      Mount("//nas/Photos", "cifs", "/mnt/photos"),
      Mount("//nas/photos/2024", "cifs", "/mnt/p2024"),
      Mount("files:/export/home", "nfs4", "/net/home"),
      Mount("me@box:/srv/pics", "fuse.sshfs", "/home/me/box"),
      Mount("//nas/media", "cifs", "/mnt/music", "/music"),
      Mount("//other/x", "ext4", "/mnt/notnet"),
  };
  const struct {
    const char* typed;
    const char* want;
  } cases[] = {
      {"//nas/Photos/", "/mnt/photos/"},
      {"\\\\NAS\\photos\\trip\\", "/mnt/photos/trip/"},  // backslashes, other case
      {"//nas/photos/2024/june/", "/mnt/p2024/june/"},  // the longer source wins
      {"//nas/photos2/", ""},                           // not at a folder boundary
      {"//files/export/home/ann/", "/net/home/ann/"},
      {"//FILES/export/home/", "/net/home/"},
      {"//files/Export/home/", ""},  // exports keep the case of their path
      {"//box/srv/pics/", "/home/me/box/"},
      {"//nas/media/music/a/", "/mnt/music/a/"},  // a folder of the share mounted
      {"//nas/media/films/", ""},
      {"//other/x/", ""},  // not a network file system
      {"//nas", ""},       // a server alone is no share
      {"/mnt/photos/", ""},
      {"//", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindNetworkMountPath(c.typed, table), c.want) << c.typed;
}
