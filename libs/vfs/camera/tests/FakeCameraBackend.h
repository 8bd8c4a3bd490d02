/*
 * Stands in for a camera so that tests can run without a device. A test fills `devices` and
 * `trees`, the overridden calls answer from them, and the counters show what was asked. The two
 * are independent: a device is listed only if it is in `devices`, and its items come only from
 * `trees`. Folder paths are joined with '/', the empty path being the device's top.
 */
#pragma once
// A camera back-end held in memory: devices with item trees, data delivered
// as told (short, overlong, out of order), thumbnails as given, events
// injected by the test.

#include <map>
#include <string>
#include <vector>

#include "vfscamera/CameraBackend.h"

struct FakeCameraFile {
  CameraItemInfo info;
  std::string data;
  CameraThumbnail thumbnail;
  // Delivery faults: announce this size instead of the data's; deliver the
  // pieces in reverse order.
  long long announce = -1;
  bool reversed = false;
};

class CFakeCameraBackend : public CCameraBackend {
 public:
  std::vector<CameraDeviceInfo> devices;
  // device id -> folder path -> children
  std::map<std::string, std::map<std::string, std::vector<FakeCameraFile>>> trees;
  // Calls and listings count even when they fail; `deletes` counts only items DeleteItem really
  // removed.
  int dataCalls = 0;
  int deletes = 0;
  int listings = 0;
  // Only stored here; a test calls it to play the camera's part.
  EventProc events;

  // A folder lives in two places: as an entry in its parent's list and as a key with its own list.
  // With parent "DCIM" and name "100" the key is "DCIM/100". The parent gets no entry of its own
  // here, so add it first.
  void AddFolder(const std::string& device, const std::string& parent, const std::string& name) {
    FakeCameraFile f;
    f.info.name = name;
    f.info.folder = true;
    trees[device][parent].push_back(f);
    // Naming the key creates an empty list, so a folder without files still lists successfully.
    trees[device][parent.empty() ? name : parent + "/" + name];
  }
  // The reference points into the folder's vector, so set thumbnail or faults before adding to or
  // removing from that folder again. The size in `info` is taken now and does not follow later
  // changes to `data`.
  FakeCameraFile& AddFile(const std::string& device, const std::string& folder, const std::string& name,
                          const std::string& data, const std::string& format = "JPG") {
    FakeCameraFile f;
    f.info.name = name;
    f.info.size = data.size();
    f.info.formatName = format;
    f.data = data;
    auto& list = trees[device][folder];
    list.push_back(f);
    return list.back();
  }

  std::vector<CameraDeviceInfo> ListDevices() override { return devices; }
  bool ListChildren(const std::string& id, const std::string& folder, std::vector<CameraItemInfo>& out) override {
    ++listings;
    auto d = trees.find(id);
    if (d == trees.end()) return false;
    auto f = d->second.find(folder);
    // The top of a known device without entries is an empty success, with `out` left untouched; an
    // unknown folder fails.
    if (f == d->second.end()) return folder.empty();
    out.clear();
    for (const FakeCameraFile& file : f->second) out.push_back(file.info);
    return true;
  }
  FakeCameraFile* Find(const std::string& id, const std::string& folder, const std::string& name) {
    for (FakeCameraFile& f : trees[id][folder])
      if (f.info.name == name) return &f;
    return nullptr;
  }
  bool GetThumbnail(const std::string& id, const std::string& folder, const std::string& name,
                    CameraThumbnail& out) override {
    FakeCameraFile* f = Find(id, folder, name);
    // A width of 0, not a separate flag, marks an item without a thumbnail.
    if (!f || f->thumbnail.width == 0) return false;
    out = f->thumbnail;
    return true;
  }
  bool GetData(const std::string& id, const std::string& folder, const std::string& name,
               CCameraDataSink& sink) override {
    ++dataCalls;
    FakeCameraFile* f = Find(id, folder, name);
    if (!f) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(f->data.data());
    // Five bytes go as two and three; reversed, the three at offset 2 come first.
    const size_t half = f->data.size() / 2;
    // Only the announcement changes, as all the data is still sent: five bytes announced as ten
    // arrive short, announced as three overlong. Zero counts as an announcement.
    if (!sink.Header(f->announce >= 0 ? static_cast<uint64_t>(f->announce) : f->data.size())) return false;
    if (f->reversed) {
      if (!sink.Data(half, bytes + half, f->data.size() - half) || !sink.Data(0, bytes, half)) return false;
    } else if (!sink.Data(0, bytes, half) || !sink.Data(half, bytes + half, f->data.size() - half)) {
      return false;
    }
    return sink.End();
  }
  // Takes an item away behind the source's back, as the camera's own buttons would.
  void Remove(const std::string& id, const std::string& folder, const std::string& name) {
    // Leaves `deletes` alone and raises no event; the test does that itself through `events`.
    auto& list = trees[id][folder];
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->info.name == name) {
        list.erase(it);
        return;
      }
  }
  bool DeleteItem(const std::string& id, const std::string& folder, const std::string& name) override {
    auto& list = trees[id][folder];
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->info.name != name) continue;
      list.erase(it);
      ++deletes;
      return true;
    }
    return false;
  }
  void SetEventProc(EventProc proc) override { events = std::move(proc); }
};
