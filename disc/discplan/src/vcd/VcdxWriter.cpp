#include "VcdxWriter.h"
#include "VcdJoliet.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "kdvdrec/image/ImageNames.h"
#include "kdvdrec/image/ImageTree.h"
#include "platform/Process.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

namespace discplan {

namespace {

namespace fs = std::filesystem;

bool HasLink(const VcdLink& link) { return link.number != -1; }

// Text for XML content and attribute values.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters have no place in a path or label here.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
        break;
    }
  }
  return out;
}

// A volume label as the disc's volume descriptor takes it: upper-case
// letters, digits and '_', at most 32 characters.
std::string VolumeId(const std::string& label) {
  std::string id;
  for (const char c : label) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) {
      id += u;
    } else if (u == '_' || u == ' ' || u == '-') {
      id += '_';
    }
    if (id.size() == 32) break;
  }
  return id.empty() ? std::string("VIDEOCD") : id;
}

// Frames a second of an MPEG video file, from its first sequence header
// (25 when none is found).
double FrameRate(const std::string& path) {
  // A FIFO or a device under the video's name is not read.
  std::vector<unsigned char> head(256 * 1024);
  size_t n = 0;
  if (std::FILE* in = platform::OpenRegularFileStream(path.c_str())) {
    n = std::fread(head.data(), 1, head.size(), in);
    std::fclose(in);
  }
  static constexpr double kRates[] = {25, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  for (size_t i = 0; i + 8 <= n; ++i) {
    if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1 && head[i + 3] == 0xB3) {
      const unsigned code = head[i + 7] & 0x0F;
      return code >= 1 && code <= 8 ? kRates[code] : 25;
    }
  }
  return 25;
}

// The last line a failed program wrote to its error file (its own reason),
// at most 300 characters of it.
std::string LastLine(const fs::path& errors) {
  std::string text;
  if (std::FILE* in = platform::OpenRegularFileStream(errors.c_str())) {
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, std::max(size - 4096, 0L), SEEK_SET);
    text.resize(4096);
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  const size_t start = text.find_last_of('\n');
  text = start == std::string::npos ? text : text.substr(start + 1);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text.substr(0, 300);
}

// Runs a program to its end, asking `progress` at `percent` for a cancel
// while it runs. What it writes to stderr goes to `errors`; when it fails,
// its last line becomes the reason the caller is given (and is echoed to
// our own stderr, where the program's output would have gone).
HRESULT Run(const std::vector<std::string>& argv, const fs::path& errors, burnhub::IKdvdProgress* progress,
            LONG percent, const fs::path& folder = {}) {
  DWORD pid = 0;
  HANDLE process = platform::SpawnProcess(argv, folder, &pid, errors);
  if (process == nullptr) {
    platform::SetErrorText(argv.front() + ": the program cannot be started");
    return E_FAIL;
  }
  while (WaitForSingleObject(process, 200) == WAIT_TIMEOUT) {
    LONG cancel = 0;
    if (progress != nullptr) (void)progress->Progress(percent, &cancel);
    if (cancel != 0) {
      ::kill(static_cast<pid_t>(pid), SIGTERM);
      WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
      return E_ABORT;
    }
  }
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (code == 0) return S_OK;
  std::string reason = LastLine(errors);
  std::fprintf(stderr, "%s: %s\n", argv.front().c_str(), reason.c_str());
  if (reason.empty()) reason = "ended with code " + std::to_string(code);
  platform::SetErrorText(argv.front() + ": " + reason);
  return E_FAIL;
}

// Reports a percentage; a cancel ends the work.
HRESULT Report(burnhub::IKdvdProgress* progress, LONG percent) {
  if (progress == nullptr) return S_OK;
  LONG cancel = 0;
  (void)progress->Progress(percent, &cancel);
  return cancel != 0 ? E_ABORT : S_OK;
}

struct PictureFormat {
  int width;
  int height;
  const char* target;
  const char* rate;  // pictures a second
};

// Every picture of a (Super) Video CD fills a 4:3 screen; the encoder is
// told so, or it writes square samples and players stretch the picture.
constexpr const char* kDisplayAspect = "4:3";

PictureFormat FormatOf(bool svcd, bool pal) {
  if (svcd) return pal ? PictureFormat{480, 576, "pal-svcd", "25"} : PictureFormat{480, 480, "ntsc-svcd", "30000/1001"};
  return pal ? PictureFormat{352, 288, "pal-vcd", "25"} : PictureFormat{352, 240, "ntsc-vcd", "30000/1001"};
}

// A slide as a PPM picture: the source writes rows bottom up, blue first.
HRESULT WriteSlide(IKXSlideSource* source, LONG index, const PictureFormat& format, const fs::path& file) {
  const size_t stride = (3 * static_cast<size_t>(format.width) + 3) & ~size_t{3};
  std::vector<BYTE> pixels(stride * static_cast<size_t>(format.height));
  if (const HRESULT hr = source->GetSlideImage(index, format.width, format.height, pixels.data()); FAILED(hr)) {
    return hr;
  }
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << format.width << " " << format.height << "\n255\n";
  std::vector<char> row(3 * static_cast<size_t>(format.width));
  for (int y = format.height - 1; y >= 0; --y) {
    const BYTE* p = pixels.data() + stride * static_cast<size_t>(y);
    for (int x = 0; x < format.width; ++x) {
      row[3 * x] = static_cast<char>(p[3 * x + 2]);
      row[3 * x + 1] = static_cast<char>(p[3 * x + 1]);
      row[3 * x + 2] = static_cast<char>(p[3 * x]);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  return out ? S_OK : E_FAIL;
}

// A one-picture segment is a still only when its video is carried as a
// still stream (0xE1, normal resolution): players and the disc's own
// segment table tell stills from motion by that id. The encoder writes the
// motion id (0xE0), so the program stream is walked pack by pack and the
// video packets' id, and the system header's entry for it, are changed in
// place. Zero padding between packs is skipped up to the next pack.
constexpr size_t kStillLimit = 16 * 1024 * 1024;  // a coded picture is far smaller

bool MarkStill(const fs::path& file) {
  std::vector<unsigned char> data;
  {
    std::FILE* in = platform::OpenRegularFileStream(file.c_str());
    if (in == nullptr) return false;
    data.resize(kStillLimit + 1);
    data.resize(std::fread(data.data(), 1, data.size(), in));
    std::fclose(in);
  }
  if (data.empty() || data.size() > kStillLimit) return false;
  const size_t n = data.size();
  auto startCode = [&](size_t at) { return at + 4 <= n && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1; };
  size_t videoPackets = 0;
  size_t at = 0;
  while (at + 4 <= n) {
    if (!startCode(at) || data[at + 3] < 0xB9) {
      // Padding: on to the next pack header.
      size_t next = at + 1;
      while (next + 4 <= n && !(startCode(next) && data[next + 3] == 0xBA)) ++next;
      if (next + 4 > n) break;
      at = next;
      continue;
    }
    const unsigned char code = data[at + 3];
    if (code == 0xB9) {  // end of the program stream
      at += 4;
      continue;
    }
    if (code == 0xBA) {
      if (at + 5 > n) return false;
      if ((data[at + 4] >> 6) == 1) {  // MPEG-2 pack header and its stuffing
        if (at + 14 > n) return false;
        at += 14 + (data[at + 13] & 7);
      } else {
        at += 12;
      }
      continue;
    }
    if (at + 6 > n) return false;
    const size_t end = at + 6 + ((static_cast<size_t>(data[at + 4]) << 8) | data[at + 5]);
    if (end > n) return false;
    if (code == 0xBB) {
      // Stream entries of three bytes follow the header's fixed six.
      for (size_t e = at + 12; e + 3 <= end; e += 3) {
        if (data[e] == 0xE0) data[e] = 0xE1;
      }
    } else if (code == 0xE0) {
      data[at + 3] = 0xE1;
      ++videoPackets;
    }
    at = end;
  }
  if (videoPackets == 0) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(n));
  return static_cast<bool>(out);
}

// Codes one picture file as a still segment of the disc's kind; with a
// sound file, the picture stays for as long as the sound plays (a moving
// segment).
HRESULT CodeStill(const std::string& picture, const std::string& audio, const PictureFormat& format,
                  const fs::path& out, burnhub::IKdvdProgress* progress, LONG percent) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
  if (!audio.empty()) argv.insert(argv.end(), {"-loop", "1"});
  if (picture.empty()) {
    argv.insert(argv.end(), {"-f", "lavfi", "-i", "color=c=black:s=" + std::to_string(format.width) + "x" +
                                                      std::to_string(format.height)});
  } else {
    // "file:" keeps a path that looks like another protocol a local file.
    argv.insert(argv.end(), {"-i", "file:" + picture});
  }
  if (!audio.empty()) argv.insert(argv.end(), {"-i", "file:" + audio, "-shortest"});
  argv.insert(argv.end(), {"-vf", "scale=" + std::to_string(format.width) + ":" + std::to_string(format.height)});
  if (audio.empty()) argv.insert(argv.end(), {"-frames:v", "1", "-an"});
  argv.insert(argv.end(), {"-target", format.target, "-aspect", kDisplayAspect, "file:" + out.string()});
  const HRESULT hr = Run(argv, out.string() + ".err", progress, percent);
  if (FAILED(hr) || !audio.empty()) return hr;
  return MarkStill(out) ? S_OK : E_FAIL;
}

std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

// The play-back control lists: one for every play list, still list and
// selection list, and the lists that links to clips, chapters, slides and
// the end need. Lists are made when first named; the start item's comes
// first, as play begins with the first list.
class PbcBuilder {
 public:
  PbcBuilder(const std::vector<VcdxWriter::Clip>& clips, const std::vector<VcdxWriter::Selection>& selections,
             const std::vector<VcdxWriter::SlideShow>& shows, const std::vector<VcdxWriter::PlayList>& playLists,
             const std::vector<VcdxWriter::StillList>& stillLists, const std::vector<std::vector<int>>& chapterIds)
      : clips_(clips),
        selections_(selections),
        shows_(shows),
        playLists_(playLists),
        stillLists_(stillLists),
        chapterIds_(chapterIds) {}

  // The id of the list a link names, "" for none.
  std::string Ref(const VcdLink& link) {
    if (!HasLink(link)) return {};
    switch (link.kind) {
      case kVcdLinkEnd:
        return Make("end", [](const std::string& id) { return "<endlist id=\"" + id + "\"/>\n"; });
      case kVcdLinkPlayList:
        if (link.item < 0 || static_cast<size_t>(link.item) >= playLists_.size()) return {};
        return Make("pl-" + std::to_string(link.item), [&](const std::string& id) {
          const VcdxWriter::PlayList& p = playLists_[static_cast<size_t>(link.item)];
          return PlayListXml(id, ItemRef(p.item), p.previous, p.next, p.ret, 0);
        });
      case kVcdLinkStillList:
        if (link.item < 0 || static_cast<size_t>(link.item) >= stillLists_.size()) return {};
        return Make("sl-" + std::to_string(link.item), [&](const std::string& id) {
          const VcdxWriter::StillList& s = stillLists_[static_cast<size_t>(link.item)];
          return PlayListXml(id, ItemRef(s.item), s.previous, s.next, s.ret, s.wait);
        });
      case kVcdLinkItem:
        return link.number >= 1 ? ClipRef(link) : SegmentRef(link.item);
      default:
        return {};
    }
  }

  // The play item a link names: a clip, an entry of a clip, or a segment.
  std::string ItemRef(const VcdLink& link) const {
    if (!HasLink(link) || link.kind != kVcdLinkItem) return {};
    if (link.number == 0) return "seg-" + std::to_string(link.item);
    const size_t clip = static_cast<size_t>(link.number) - 1;
    if (clip >= clips_.size()) return {};
    const std::string sequence = "seq-" + std::to_string(link.number);
    // A chapter that is not an entry of its own plays from the entry before it.
    const std::vector<int>& ids = chapterIds_[clip];
    if (link.item <= 0 || ids.empty()) return sequence;
    const int chapter = ids[std::min(static_cast<size_t>(link.item), ids.size() - 1)];
    return chapter <= 0 ? sequence : sequence + "-" + std::to_string(chapter);
  }

  std::string Xml() const {
    std::string out;
    for (const std::string& node : nodes_) out += node;
    return out;
  }

 private:
  template <class Build>
  std::string Make(const std::string& id, Build build) {
    if (made_.count(id) != 0) return id;
    made_[id] = nodes_.size();
    nodes_.emplace_back();
    const std::string xml = build(id);  // may make further lists
    nodes_[made_[id]] = xml;
    return id;
  }

  std::string LinkXml(const char* element, const VcdLink& link) {
    const std::string id = Ref(link);
    return id.empty() ? std::string() : std::string("<") + element + " ref=\"" + id + "\"/>";
  }

  // A list that plays one item, waits (255: for ever) and goes on. A list
  // with nothing to play ends play-back.
  std::string PlayListXml(const std::string& id, const std::string& item, const VcdLink& previous,
                          const VcdLink& next, const VcdLink& ret, int wait) {
    if (item.empty()) return "<endlist id=\"" + id + "\"/>\n";
    // One statement a link, so that lists are made in the order named.
    std::string xml = "<playlist id=\"" + id + "\">";
    xml += LinkXml("prev", previous);
    xml += LinkXml("next", next);
    xml += LinkXml("return", ret);
    xml += "<wait>" + std::to_string(wait == 255 ? -1 : wait) + "</wait>";
    return xml + "<play-item ref=\"" + item + "\"/></playlist>\n";
  }

  std::string ClipRef(const VcdLink& link) {
    const size_t clip = static_cast<size_t>(link.number) - 1;
    if (clip >= clips_.size()) return {};
    const std::string id =
        "clip-" + std::to_string(link.number) + (link.item > 0 ? "-" + std::to_string(link.item) : std::string());
    return Make(id, [&](const std::string& self) {
      const VcdxWriter::Clip& c = clips_[clip];
      return PlayListXml(self, ItemRef(link), c.previous, c.next, c.ret, 0);
    });
  }

  std::string SegmentRef(int segment) {
    for (size_t j = 0; j < selections_.size(); ++j) {
      if (selections_[j].segment == segment) return SelectionRef(j);
    }
    for (size_t j = 0; j < shows_.size(); ++j) {
      const VcdxWriter::SlideShow& show = shows_[j];
      if (segment < show.firstSegment || segment >= show.firstSegment + show.segments) continue;
      return SlideRef(j, segment - show.firstSegment);
    }
    return {};
  }

  std::string SelectionRef(size_t j) {
    return Make("sel-" + std::to_string(j), [&](const std::string& id) {
      const VcdxWriter::Selection& s = selections_[j];
      std::string xml = "<selection id=\"" + id + "\"><bsn>1</bsn>";
      xml += LinkXml("prev", s.previous);
      xml += LinkXml("next", s.next);
      xml += LinkXml("return", s.ret);
      xml += LinkXml("default", s.defaultLink);
      // Without a wait there is no timeout (the record's zero link then
      // names nothing).
      const std::string timeout = s.wait != 255 ? LinkXml("timeout", s.timeout) : std::string();
      xml += timeout;
      xml += "<wait>" + std::to_string(timeout.empty() ? -1 : s.wait) + "</wait>";
      xml += "<loop jump-timing=\"immediate\">1</loop><play-item ref=\"seg-" + std::to_string(s.segment) + "\"/>";
      for (const VcdLink& entry : s.table) {
        const std::string target = Ref(entry);
        xml += "<select ref=\"" + (target.empty() ? id : target) + "\"/>";  // an unused number stays here
      }
      return xml + "</selection>\n";
    });
  }

  std::string SlideRef(size_t j, int slide) {
    return Make("show-" + std::to_string(j) + "-" + std::to_string(slide), [&](const std::string& id) {
      const VcdxWriter::SlideShow& show = shows_[j];
      const std::string self = "show-" + std::to_string(j) + "-";
      std::string xml = "<playlist id=\"" + id + "\">";
      xml += slide > 0 ? "<prev ref=\"" + self + std::to_string(slide - 1) + "\"/>" : LinkXml("prev", show.previous);
      if (slide + 1 < show.segments) {
        // The next slide's list is made when the show reaches it.
        xml += "<next ref=\"" + SlideRef(j, slide + 1) + "\"/>";
      } else {
        xml += LinkXml("next", show.next);
      }
      xml += LinkXml("return", show.ret);
      LONG seconds = 0;
      if (show.audio.empty()) (void)show.source->GetSlideInfo(slide, nullptr, nullptr, &seconds);
      xml += "<wait>" + std::to_string(show.audio.empty() ? VcdWaitByte(seconds) : 0) + "</wait>";
      return xml + "<play-item ref=\"seg-" + std::to_string(show.firstSegment + slide) + "\"/></playlist>\n";
    });
  }

  const std::vector<VcdxWriter::Clip>& clips_;
  const std::vector<VcdxWriter::Selection>& selections_;
  const std::vector<VcdxWriter::SlideShow>& shows_;
  const std::vector<VcdxWriter::PlayList>& playLists_;
  const std::vector<VcdxWriter::StillList>& stillLists_;
  const std::vector<std::vector<int>>& chapterIds_;
  std::map<std::string, size_t> made_;
  std::vector<std::string> nodes_;
};

// The image program takes ISO 9660 level 1 names only, and keeps its own
// folders at the root: every entry of the caller's tree gets a level 1 name
// unique in its folder, made from its real name, which stays for the Joliet
// side (matched by these names).
void UseLevel1Names(kdvdrec::CImageFolder& folder, bool root) {
  std::set<std::string> taken;
  if (root) taken = {"CDDA", "CDI", "EXT", "KARAOKE", "MPEG2", "MPEGAV", "SEGMENT", "SVCD", "VCD"};
  for (auto& entry : folder.Entries()) {
    const bool isFolder = entry->IsFolder();
    // An ISO name that is one already stays; others come from the real name.
    std::string name = entry->isoName;
    if (kdvdrec::IsoLevel1Name(name, isFolder, 0) != name || taken.count(name) != 0) {
      const std::string real = entry->wideName.empty() ? entry->isoName : platform::Utf16ToUtf8(entry->wideName);
      name = kdvdrec::IsoLevel1Name(real, isFolder, 0);
      for (int tail = 1; taken.count(name) != 0; ++tail) name = kdvdrec::IsoLevel1Name(real, isFolder, tail);
    }
    taken.insert(name);
    entry->isoName = name;
    if (isFolder) UseLevel1Names(*entry->folder, false);
  }
}

void FolderXml(const kdvdrec::CImageFolder& folder, const VcdxWriter::SourceName& source, std::string& xml) {
  for (const auto& entry : folder.Entries()) {
    if (!entry->IsFolder()) continue;
    xml += "<folder><name>" + Escape(entry->isoName) + "</name>";
    FolderXml(*entry->folder, source, xml);
    xml += "</folder>";
  }
  for (const auto& entry : folder.Entries()) {
    if (entry->IsFolder()) continue;
    xml += "<file src=\"" + Escape(source(entry->FullSourcePath())) + "\"><name>" + Escape(entry->isoName) + "</name></file>";
  }
}

}  // namespace

VcdxWriter::VcdxWriter(bool svcd) : svcd_(svcd) {}

VcdxWriter::~VcdxWriter() { Clear(); }

HRESULT VcdxWriter::QueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IVcdEngineWriter)) return E_NOINTERFACE;
  *ppv = static_cast<IVcdEngineWriter*>(this);
  AddRef();
  return S_OK;
}

ULONG VcdxWriter::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG VcdxWriter::Release() {
  const long left = --refs_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

void VcdxWriter::Clear() {
  for (SlideShow& show : shows_) show.source->Release();
  clips_.clear();
  selections_.clear();
  shows_.clear();
  playLists_.clear();
  stillLists_.clear();
  start_ = {-1, -1, 0};
  segments_ = 0;
  root_.reset();
}

HRESULT VcdxWriter::Initialize() {
  Clear();
  return S_OK;
}

HRESULT VcdxWriter::SetProjectValue(LONG, LONG) { return S_OK; }

HRESULT VcdxWriter::AddClip(const VcdClipRecord* clip) {
  if (clip == nullptr || clip->videoPath == nullptr || clip->videoPath[0] == 0 || clip->chapterCount < 1) {
    return E_INVALIDARG;
  }
  Clip c;
  c.video = clip->videoPath;
  for (int i = 0; i < clip->chapterCount; ++i) c.frames.push_back(clip->chapters[i].frame);
  c.previous = clip->chapters[0].previous;
  c.next = clip->chapters[0].next;
  c.ret = clip->chapters[0].ret;
  clips_.push_back(std::move(c));
  return S_OK;
}

HRESULT VcdxWriter::AddSelectionList(const VcdSelectionRecord* list) {
  if (list == nullptr || list->selectionCount < 0 || list->selectionCount > kVcdSelectionTableSize ||
      (list->selectionCount > 0 && list->table == nullptr)) {
    return E_INVALIDARG;
  }
  Selection s;
  s.still = list->stillImage != nullptr ? list->stillImage : "";
  s.audio = list->backgroundAudio != nullptr ? list->backgroundAudio : "";
  s.segment = segments_++;
  if (list->selectionCount > 0) s.table.assign(list->table, list->table + list->selectionCount);
  s.previous = list->previous;
  s.next = list->next;
  s.ret = list->ret;
  s.defaultLink = list->defaultLink;
  s.timeout = list->timeout;
  s.wait = list->wait;
  selections_.push_back(std::move(s));
  return S_OK;
}

HRESULT VcdxWriter::SetStartItem(const VcdLink* link) {
  if (link == nullptr) return E_INVALIDARG;
  start_ = *link;
  return S_OK;
}

HRESULT VcdxWriter::AddShow(LONG videoStandard, IKXSlideSource* slides, const char* audioPath,
                            const VcdLink* previous, const VcdLink* next, const VcdLink* ret) {
  if (slides == nullptr || previous == nullptr || next == nullptr || ret == nullptr) return E_INVALIDARG;
  const LONG count = slides->SlideCount();
  if (count < 1) return E_INVALIDARG;
  SlideShow show;
  show.source = slides;
  show.standard = videoStandard;
  show.audio = audioPath != nullptr ? audioPath : "";
  show.firstSegment = segments_;
  show.segments = show.audio.empty() ? count : 1;
  show.previous = *previous;
  show.next = *next;
  show.ret = *ret;
  shows_.push_back(std::move(show));
  slides->AddRef();
  segments_ += shows_.back().segments;
  return S_OK;
}

HRESULT VcdxWriter::AddSlideShow(LONG videoStandard, IKXSlideSource* slides, const VcdLink* previous,
                                 const VcdLink* next, const VcdLink* ret) {
  return AddShow(videoStandard, slides, nullptr, previous, next, ret);
}

HRESULT VcdxWriter::AddSlideShowWithAudio(LONG videoStandard, IKXSlideSource* slides, const char* audioPath,
                                          const VcdLink* previous, const VcdLink* next, const VcdLink* ret) {
  if (audioPath == nullptr || audioPath[0] == 0) return E_INVALIDARG;
  return AddShow(videoStandard, slides, audioPath, previous, next, ret);
}

HRESULT VcdxWriter::AddPlayList(const VcdPlayListRecord* list) {
  if (list == nullptr || list->itemCount < 1 || list->items == nullptr) return E_INVALIDARG;
  playLists_.push_back({list->items[0], list->previous, list->next, list->ret});
  return S_OK;
}

HRESULT VcdxWriter::AddStillList(const VcdStillListRecord* list) {
  if (list == nullptr) return E_INVALIDARG;
  stillLists_.push_back({list->item, list->previous, list->next, list->ret, list->wait});
  return S_OK;
}

HRESULT VcdxWriter::GetRootFolder(kdvdrec::IKdvdFileFolder** root) {
  if (root == nullptr) return E_POINTER;
  if (!root_) {
    root_ = std::make_unique<kdvdrec::CImageEntry>();
    root_->folder = std::make_unique<kdvdrec::CImageFolder>(root_.get());
  }
  *root = root_->folder.get();
  return S_OK;
}

std::string VcdxWriter::Description(const std::string& volumeLabel, const std::string& work,
                                    const SourceName& sourceName) const {
  const SourceName source = sourceName ? sourceName : [](const std::string& path) { return path; };
  const std::string id = VolumeId(volumeLabel);
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE videocd PUBLIC \"-//GNU//DTD VideoCD//EN\" \"http://www.gnu.org/software/vcdimager/videocd.dtd\">\n"
      "<videocd xmlns=\"http://www.gnu.org/software/vcdimager/1.0/\" class=\"";
  xml += svcd_ ? "svcd\" version=\"1.0\">\n" : "vcd\" version=\"2.0\">\n";
  xml += "<info><album-id>" + id +
         "</album-id><volume-count>1</volume-count><volume-number>1</volume-number>"
         "<restriction>0</restriction></info>\n";
  xml += "<pvd><volume-id>" + id + "</volume-id><system-id>CD-RTOS CD-BRIDGE</system-id></pvd>\n";
  if (root_ && !root_->folder->Entries().empty()) {
    xml += "<filesystem>";
    FolderXml(*root_->folder, source, xml);
    xml += "</filesystem>\n";
  }
  if (segments_ > 0) {
    xml += "<segment-items>";
    for (int s = 0; s < segments_; ++s) {
      const std::string file = Escape((fs::path(work) / ("seg-" + std::to_string(s) + ".mpg")).string());
      xml += "<segment-item src=\"" + file + "\" id=\"seg-" + std::to_string(s) + "\"/>";
    }
    xml += "</segment-items>\n";
  }
  // Chapters become entries of their clip, in increasing time; chapterIds
  // names the entry a chapter plays from.
  std::vector<std::vector<int>> chapterIds;
  xml += "<sequence-items>\n";
  for (size_t c = 0; c < clips_.size(); ++c) {
    const Clip& clip = clips_[c];
    const std::string seq = "seq-" + std::to_string(c + 1);
    xml += "<sequence-item src=\"" + Escape(source(clip.video)) + "\" id=\"" + seq + "\">";
    const double rate = FrameRate(clip.video);
    std::vector<int> ids;
    LONG last = 0;
    int lastId = 0;
    for (size_t k = 0; k < clip.frames.size(); ++k) {
      if (clip.frames[k] > last) {
        last = clip.frames[k];
        lastId = static_cast<int>(k);
        xml += "<entry id=\"" + seq + "-" + std::to_string(k) + "\">" + SecondsText(last / rate) + "</entry>";
      }
      ids.push_back(lastId);
    }
    chapterIds.push_back(std::move(ids));
    xml += "</sequence-item>\n";
  }
  xml += "</sequence-items>\n";

  PbcBuilder pbc(clips_, selections_, shows_, playLists_, stillLists_, chapterIds);
  pbc.Ref(start_);
  for (size_t i = 0; i < playLists_.size(); ++i) pbc.Ref({0, static_cast<int16_t>(i), kVcdLinkPlayList});
  for (size_t i = 0; i < stillLists_.size(); ++i) pbc.Ref({0, static_cast<int16_t>(i), kVcdLinkStillList});
  for (const Selection& s : selections_) pbc.Ref({0, static_cast<int16_t>(s.segment), kVcdLinkItem});
  const std::string lists = pbc.Xml();
  if (!lists.empty()) xml += "<pbc>\n" + lists + "</pbc>\n";
  return xml + "</videocd>\n";
}

HRESULT VcdxWriter::MakePictures(const std::string& work, burnhub::IKdvdProgress* progress) const {
  // Menus take the television system of the first clip (or slide show).
  bool pal = true;
  if (!clips_.empty()) {
    const double rate = FrameRate(clips_.front().video);
    pal = rate == 25 || rate == 50;
  } else if (!shows_.empty()) {
    pal = shows_.front().standard == 1;
  }
  const int total = std::max(segments_, 1);
  auto segmentFile = [&](int s) { return fs::path(work) / ("seg-" + std::to_string(s) + ".mpg"); };
  auto percent = [&](int s) { return static_cast<LONG>(40 * s / total); };
  HRESULT hr = S_OK;
  for (const Selection& s : selections_) {
    if (FAILED(hr = CodeStill(s.still, s.audio, FormatOf(svcd_, pal), segmentFile(s.segment), progress,
                              percent(s.segment)))) {
      return hr;
    }
  }
  for (const SlideShow& show : shows_) {
    const PictureFormat format = FormatOf(svcd_, show.standard == 1);
    const LONG count = show.source->SlideCount();
    std::string list, last;
    long total = 0;  // seconds of the show
    for (LONG i = 0; i < count; ++i) {
      const fs::path picture = fs::path(work) / ("slide-" + std::to_string(show.firstSegment) + "-" +
                                                 std::to_string(i) + ".ppm");
      if (FAILED(hr = WriteSlide(show.source, i, format, picture))) return hr;
      if (show.audio.empty()) {
        const int s = show.firstSegment + static_cast<int>(i);
        if (FAILED(hr = CodeStill(picture.string(), {}, format, segmentFile(s), progress, percent(s)))) return hr;
      } else {
        LONG seconds = 0;
        (void)show.source->GetSlideInfo(i, nullptr, nullptr, &seconds);
        seconds = std::max<LONG>(seconds, 1);
        total += seconds;
        last = "file '" + picture.filename().string() + "'\n";
        list += last + "duration " + std::to_string(seconds) + "\n";
      }
    }
    if (show.audio.empty()) continue;
    // A show with sound is one moving segment: its slides for their times
    // under the sound, as long as the slides last. The list reader keeps a
    // picture only until the next one starts, so the last picture is named
    // once more to give the last slide its time; the pictures are repeated
    // at the disc's rate up to the end.
    const fs::path listFile = fs::path(work) / ("show-" + std::to_string(show.firstSegment) + ".txt");
    std::ofstream(listFile) << list << last;
    const std::vector<std::string> argv = {
        "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "concat", "-i", "file:" + listFile.string(), "-i",
        "file:" + show.audio, "-vf",
        std::string("fps=") + format.rate + ",scale=" + std::to_string(format.width) + ":" +
            std::to_string(format.height),
        "-target", format.target, "-aspect", kDisplayAspect, "-t", std::to_string(total),
        "file:" + segmentFile(show.firstSegment).string()};
    if (FAILED(hr = Run(argv, listFile.string() + ".err", progress, percent(show.firstSegment)))) return hr;
  }
  return S_OK;
}

HRESULT VcdxWriter::WriteDisc(DWORD flags, const char* imagePath, const char* volumeLabel,
                              burnhub::IKdvdProgress* progress) {
  if (imagePath == nullptr || imagePath[0] == 0) return E_INVALIDARG;
  // Nothing to play at all.
  if (clips_.empty() && segments_ == 0 && shows_.empty()) return E_INVALIDARG;
  const fs::path image(imagePath);
  fs::path cue = image;
  cue.replace_extension(".cue");
  const fs::path work = fs::path(image.string() + ".parts");
  std::error_code error;
  fs::remove_all(work, error);
  if (!fs::create_directories(work, error)) return E_FAIL;

  HRESULT hr = Report(progress, 0);
  // The disc format wants at least one clip: a disc of stills gets a second
  // of black that no list plays.
  const bool filler = clips_.empty();
  if (SUCCEEDED(hr) && filler) {
    const PictureFormat format = FormatOf(svcd_, shows_.empty() || shows_.front().standard == 1);
    const fs::path video = work / "filler.mpg";
    hr = Run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
              "color=c=black:s=" + std::to_string(format.width) + "x" + std::to_string(format.height) + ":d=3",
              "-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "3", "-target", format.target, "-aspect",
              kDisplayAspect, "file:" + video.string()},
             work / "filler.err", progress, 0);
    if (SUCCEEDED(hr)) clips_.push_back(Clip{video.string(), {}, {}, {}, {}});
  }
  if (SUCCEEDED(hr)) hr = MakePictures(work.string(), progress);
  if (SUCCEEDED(hr)) {
    if (root_) UseLevel1Names(*root_->folder, true);
    // The image program reads the names in its description as text of the
    // system's own code page, so it is given only plain ASCII ones: it runs
    // in the work folder, where a link of such a name stands for each file.
    std::vector<std::string> linked;  // the files behind the links, by number
    const SourceName source = [&](const std::string& path) {
      const std::string name = "src-" + std::to_string(linked.size());
      std::error_code failed;
      fs::create_symlink(fs::absolute(path, failed), work / name, failed);
      if (failed) return path;
      linked.push_back(path);
      return name;
    };
    std::ofstream(work / "disc.xml") << Description(volumeLabel != nullptr ? volumeLabel : "", ".", source);
    fs::remove(image, error);
    hr = Run({"vcdxbuild", "--quiet", "--cue-file=" + fs::absolute(cue, error).string(),
              "--bin-file=" + fs::absolute(image, error).string(), "disc.xml"},
             work / "disc.err", progress, 40, work);
    if (hr == E_FAIL) {
      // Its reason names the files as the user knows them (the highest
      // numbers first, so that "src-1" is not taken for part of "src-12").
      std::string reason = platform::TakeErrorText();
      for (size_t i = linked.size(); i-- > 0;) {
        const std::string name = "src-" + std::to_string(i);
        for (size_t at = reason.find(name); at != std::string::npos; at = reason.find(name, at + linked[i].size())) {
          reason.replace(at, name.size(), linked[i]);
        }
      }
      platform::SetErrorText(reason);
    }
    // The program also reports some refusals by an image it did not write.
    if (SUCCEEDED(hr) && !fs::exists(image)) hr = E_FAIL;
  }
  // The image program writes ISO 9660 names only; the Joliet side is ours.
  if (SUCCEEDED(hr) && (flags & kVcdFlagJoliet) != 0) {
    std::string label = volumeLabel != nullptr ? volumeLabel : "";
    for (char& c : label) {
      if (std::strchr("*/:;?\\", c) != nullptr || static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    hr = AddJolietToVcdImage(image.string(), root_ ? root_->folder.get() : nullptr, label);
    if (FAILED(hr)) fs::remove(image, error);
  }
  if (SUCCEEDED(hr)) hr = Report(progress, 100);
  if (filler && !clips_.empty()) clips_.pop_back();
  fs::remove_all(work, error);
  return hr;
}

HRESULT CreateVcdxWriter(REFCLSID writerClass, IVcdEngineWriter** writer) {
  if (writer == nullptr) return E_POINTER;
  *writer = nullptr;
  const bool svcd = IsEqualCLSID(writerClass, CLSID_SvcdDiscEngine);
  if (!svcd && !IsEqualCLSID(writerClass, CLSID_VcdDiscEngine)) return REGDB_E_CLASSNOTREG;
  auto* object = new (std::nothrow) VcdxWriter(svcd);
  if (object == nullptr) return E_OUTOFMEMORY;
  object->AddRef();
  *writer = object;
  return S_OK;
}

}  // namespace discplan
