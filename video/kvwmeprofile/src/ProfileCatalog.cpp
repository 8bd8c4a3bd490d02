/*
 * Turns a folder of INI-style ".prx" files into a sorted table of records, and records back into
 * files. Loading runs from LoadCatalogue through ReadProfile into a fixed-size KVPROFILE; the
 * stream, size and bit rate queries look at that struct alone, and Accepted and MakeDetails are
 * built on them. In the other direction ProfileText serialises the struct for WriteProfile, at a
 * path NewProfilePath can supply. Nothing is remembered between calls: the functions work from
 * their arguments, the disk and the constant starting set.
 */
#include "ProfileCatalog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/AtomicFile.h"
#include "platform/Profile.h"

namespace kvp {
namespace fs = std::filesystem;
namespace {

// A missing file, section or key reads as "", so callers cannot tell an absent key from a blank
// one. Values are cut at 1023 characters.
std::string Text(const fs::path& f, const char* section, const char* key) {
  char buf[1024] = {};
  GetPrivateProfileString(section, key, "", buf, sizeof buf, f.c_str());
  return buf;
}

int Int(const fs::path& f, const char* section, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileInt(section, key, fallback, f.c_str()));
}

// std::string::copy writes no terminator, so the array is zeroed first and at most N - 1
// characters go in. A 16-byte extension field therefore holds 15 characters and stays terminated.
template <size_t N>
void Copy(char (&dst)[N], const std::string& s) {
  std::memset(dst, 0, N);
  s.copy(dst, N - 1);
}

// "%d" and "%s" placeholders of a resource text, in order.
std::string Format(const std::string& pattern, const std::vector<std::string>& args) {
  // Arguments arrive as text, so "%d" and "%s" are treated alike: "%d x %d" with "640" and "480"
  // gives "640 x 480". A '%' before another character is copied as it stands.
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 'd' || pattern[i + 1] == 's')) {
      // A placeholder without an argument left is dropped, since the index moves past its letter
      // either way.
      if (next < args.size()) out += args[next++];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

struct DefaultProfile {
  const char* file;
  const char* text;
};

// The starting set: what a user of a photo program converts to most.
constexpr DefaultProfile kDefaults[] = {
    {"01-mpeg4-avi-640.prx",
     "[Profile]\nName=MPEG-4 video in AVI (640 x 480)\nDescription=For playing on computers and sending by mail.\n"
     "Container=avi\nExtension=avi\n[Video]\nCodec=mpeg4\nWidth=640\nHeight=480\nBits=24\nBitRate=2000000\n"
     "[Audio]\nCodec=mp2\nSampleRate=44100\nChannels=2\nBits=16\nBitRate=192000\n"},
    {"02-mpeg4-avi-1280.prx",
     "[Profile]\nName=MPEG-4 video in AVI (1280 x 720)\nDescription=High definition for playing on computers.\n"
     "Container=avi\nExtension=avi\n[Video]\nCodec=mpeg4\nWidth=1280\nHeight=720\nBits=24\nBitRate=6000000\n"
     "[Audio]\nCodec=mp2\nSampleRate=48000\nChannels=2\nBits=16\nBitRate=224000\n"},
    {"03-mpeg2-ps-720.prx",
     "[Profile]\nName=MPEG-2 video (720 x 576)\nDescription=For DVD players and disc authoring.\n"
     "Container=vob\nExtension=mpg\n[Video]\nCodec=mpeg2video\nWidth=720\nHeight=576\nBits=24\nBitRate=6000000\n"
     "[Audio]\nCodec=mp2\nSampleRate=48000\nChannels=2\nBits=16\nBitRate=224000\n"},
    {"04-mpeg2-ps-1280.prx",
     "[Profile]\nName=MPEG-2 video (1280 x 720)\nDescription=High definition MPEG-2.\n"
     "Container=vob\nExtension=mpg\n[Video]\nCodec=mpeg2video\nWidth=1280\nHeight=720\nBits=24\nBitRate=12000000\n"
     "[Audio]\nCodec=mp2\nSampleRate=48000\nChannels=2\nBits=16\nBitRate=224000\n"},
    {"05-mpeg4-quality.prx",
     "[Profile]\nName=MPEG-4 video in AVI, constant quality\nDescription=The bit rate follows the picture: "
     "smaller files for still scenes.\nContainer=avi\nExtension=avi\n[Video]\nCodec=mpeg4\nWidth=640\nHeight=480\n"
     "Bits=24\nVBR=1\nQuality=4\n[Audio]\nCodec=pcm_s16le\nSampleRate=44100\nChannels=2\nBits=16\n"},
    {"06-mpeg4-silent-320.prx",
     "[Profile]\nName=MPEG-4 video without sound (320 x 240)\nDescription=Small clips without sound.\n"
     "Container=avi\nExtension=avi\n[Video]\nCodec=mpeg4\nWidth=320\nHeight=240\nBits=24\nBitRate=600000\n"},
    {"07-wav-sound.prx",
     "[Profile]\nName=Sound only (WAV)\nDescription=The sound track as CD-quality PCM.\n"
     "Container=wav\nExtension=wav\n[Audio]\nCodec=pcm_s16le\nSampleRate=44100\nChannels=2\nBits=16\n"},
};

}  // namespace

bool ReadProfile(const fs::path& file, KVPROFILE& p) {
  // Zeroed before the first check, so a rejected file still leaves empty strings and no old
  // values.
  std::memset(&p, 0, sizeof p);
  const std::string name = Text(file, "Profile", "Name");
  const std::string container = Text(file, "Profile", "Container");
  // Name and container are the only required keys; the others have fallbacks.
  if (name.empty() || container.empty()) return false;
  Copy(p.name, name);
  Copy(p.description, Text(file, "Profile", "Description"));
  Copy(p.container, container);
  const std::string ext = Text(file, "Profile", "Extension");
  Copy(p.extension, ext.empty() ? container : ext);
  Copy(p.videoCodec, Text(file, "Video", "Codec"));
  p.width = Int(file, "Video", "Width", 0);
  p.height = Int(file, "Video", "Height", 0);
  // FrameSize knows 24-bit video only, so a file that leaves out Bits still gets a frame size.
  p.bits = Int(file, "Video", "Bits", 24);
  p.videoBitRate = Int(file, "Video", "BitRate", 0);
  p.frameRate = Int(file, "Video", "FrameRate", 0);
  p.videoVbr = Int(file, "Video", "VBR", 0);
  p.videoQuality = Int(file, "Video", "Quality", 0);
  Copy(p.audioCodec, Text(file, "Audio", "Codec"));
  // These fallbacks apply without an [Audio] section too: a rate of 44100 is no sign of sound,
  // only the codec name is.
  p.sampleRate = Int(file, "Audio", "SampleRate", 44100);
  p.channels = Int(file, "Audio", "Channels", 2);
  p.sampleBits = Int(file, "Audio", "Bits", 16);
  p.audioBitRate = Int(file, "Audio", "BitRate", 0);
  p.audioVbr = Int(file, "Audio", "VBR", 0);
  return true;
}

std::vector<ProfileRecord> LoadCatalogue(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code a folder that cannot be opened yields no entries instead of throwing, and
  // the catalogue comes out empty.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string ext = e.path().extension().string();
    // Lower-cased so that "A.PRX" counts too. The lambda takes unsigned char because tolower is
    // undefined for negative char values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".prx" && e.is_regular_file(ec)) files.push_back(e.path());
  }
  // Directory order is unspecified; sorting gives repeatable indexes. A new file can still shift
  // the indexes of those sorted after it.
  std::sort(files.begin(), files.end());
  std::vector<ProfileRecord> out;
  for (const fs::path& f : files) {
    ProfileRecord r;
    r.file = f;
    // An unreadable file keeps its slot, so it counts in the table and takes up an index.
    r.readable = ReadProfile(f, r.profile);
    if (!r.readable) Copy(r.profile.name, "");
    out.push_back(std::move(r));
  }
  return out;
}

bool HasVideo(const KVPROFILE& p) { return p.videoCodec[0] != 0; }
bool HasAudio(const KVPROFILE& p) { return p.audioCodec[0] != 0; }

// On false the outputs are untouched. True does not promise a usable size: only the low 16 bits
// are kept, so a width of 65536 comes out as 0, and Accepted checks for zero itself.
bool FrameSize(const KVPROFILE& p, int& width, int& height) {
  if (!HasVideo(p) || p.bits != 24) return false;
  width = p.width & 0xffff;
  height = p.height & 0xffff;
  return true;
}

// A VBR flag counts only when its stream exists; VBR=1 in a section without a codec changes
// nothing.
bool IsVbr(const KVPROFILE& p) {
  return (HasVideo(p) && p.videoVbr != 0) || (HasAudio(p) && p.audioVbr != 0);
}

// The bit rate test comes first and overrides the accepting flags. With KVP_ACCEPT_AUDIO |
// KVP_NEED_FRAME_SIZE (5) the 640 x 480 AVI default passes, the WAV one fails for want of a frame
// size, and the silent one fails because KVP_ACCEPT_VIDEO_ONLY is not set.
bool Accepted(const ProfileRecord& r, DWORD flags) {
  if (!r.readable) return false;  // neither its bit rate nor its streams can be asked
  const KVPROFILE& p = r.profile;
  if ((flags & KVP_REJECT_VBR) && IsVbr(p)) return false;
  if (HasVideo(p) && !HasAudio(p) && (flags & KVP_ACCEPT_VIDEO_ONLY)) return true;
  if (!(flags & KVP_ACCEPT_AUDIO) || !HasAudio(p)) return false;
  if (flags & KVP_NEED_FRAME_SIZE) {
    int w = 0, h = 0;
    if (!FrameSize(p, w, h) || w == 0 || h == 0) return false;
  }
  return true;
}

std::string MakeDetails(const ProfileRecord& r, const TextSource& text) {
  const KVPROFILE& p = r.profile;
  const std::string videoCaption = text ? text(IDS_KVP_VIDEO_CAPTION) : "";
  const std::string audioCaption = text ? text(IDS_KVP_AUDIO_CAPTION) : "";
  const std::string videoPattern = text ? text(IDS_KVP_VIDEO_LINE) : "";
  const std::string audioPattern = text ? text(IDS_KVP_AUDIO_LINE) : "";
  // One missing text of the four is enough for the fallback. The limit of 2079 characters leaves
  // room for the terminator in KVPROFILEINFO::details (2080 bytes).
  if (videoCaption.empty() || audioCaption.empty() || videoPattern.empty() || audioPattern.empty())
    return std::string(p.description).substr(0, 2079);
  std::string videoLine, audioLine;
  int w = 0, h = 0;
  if (FrameSize(p, w, h))
    videoLine = Format(videoPattern, {std::to_string(w), std::to_string(h), std::to_string(p.bits)});
  if (HasAudio(p))
    audioLine = Format(audioPattern, {std::to_string(p.sampleRate), std::to_string(p.sampleBits),
                                      p.channels == 1 ? "Mono" : "Stereo"});
  // Both captions appear even when a stream is absent; its line is then left blank.
  std::string details = videoCaption + "\r\n" + videoLine + "\r\n\r\n" + audioCaption + "\r\n" + audioLine + "\r\n";
  if (details.size() > 2079) details.resize(2079);
  return details;
}

bool WriteDefaultCatalogue(const fs::path& folder) {
  std::error_code ec;
  // Makes missing parent folders as well; a folder that already exists is no error.
  fs::create_directories(folder, ec);
  if (ec) return false;
  for (const DefaultProfile& d : kDefaults) {
    std::ofstream out(folder / d.file, std::ios::binary);
    out << d.text;
    if (!out) return false;
  }
  return true;
}

// Compares the file name alone, with letter case, so the folder plays no part.
bool IsShipped(const fs::path& file) {
  const std::string name = file.filename().string();
  for (const DefaultProfile& d : kDefaults)
    if (name == d.file) return true;
  return false;
}

// The counterpart of ReadProfile. A stream without a codec gets no section, so its other fields
// are not saved and read back as the fallbacks.
std::string ProfileText(const KVPROFILE& p) {
  // Line breaks would start keys of their own.
  auto line = [](const char* key, std::string value) {
    for (char& c : value)
      if (c == '\r' || c == '\n') c = ' ';
    return std::string(key) + "=" + value + "\n";
  };
  auto num = [&](const char* key, int value) { return line(key, std::to_string(value)); };
  std::string t = "[Profile]\n" + line("Name", p.name) + line("Description", p.description) +
                  line("Container", p.container) + line("Extension", p.extension);
  if (HasVideo(p)) {
    t += "[Video]\n" + line("Codec", p.videoCodec) + num("Width", p.width) + num("Height", p.height) +
         num("Bits", p.bits) + num("BitRate", p.videoBitRate) + num("FrameRate", p.frameRate) +
         num("VBR", p.videoVbr) + num("Quality", p.videoQuality);
  }
  if (HasAudio(p)) {
    t += "[Audio]\n" + line("Codec", p.audioCodec) + num("SampleRate", p.sampleRate) + num("Channels", p.channels) +
         num("Bits", p.sampleBits) + num("BitRate", p.audioBitRate) + num("VBR", p.audioVbr);
  }
  return t;
}

bool WriteProfile(const fs::path& file, const KVPROFILE& p) {
  std::error_code ec;
  return platform::WriteFileAtomic(file, ProfileText(p), ec);
}

// Letters and digits are kept in lower case and each run of other characters becomes one '-': "My
// Clip (2)" gives "user-my-clip-2.prx", or "user-my-clip-2-2.prx" if that exists. The name is only
// looked up, not reserved.
fs::path NewProfilePath(const fs::path& folder, const std::string& name) {
  std::string stem;
  for (unsigned char c : name) {
    if (std::isalnum(c)) stem += static_cast<char>(std::tolower(c));
    else if (!stem.empty() && stem.back() != '-') stem += '-';
  }
  while (!stem.empty() && stem.back() == '-') stem.pop_back();
  if (stem.size() > 40) stem.resize(40);
  // Reached by names without a letter or digit, such as "***".
  if (stem.empty()) stem = "profile";
  std::error_code ec;
  fs::path candidate = folder / ("user-" + stem + ".prx");
  for (int n = 2; fs::exists(candidate, ec); ++n)
    candidate = folder / ("user-" + stem + "-" + std::to_string(n) + ".prx");
  return candidate;
}

// The bytes are copied without being parsed; whether they form a profile shows when the catalogue
// is next loaded.
ImportResult ImportProfile(const fs::path& source, const fs::path& folder, bool overwrite) {
  std::string bytes;
  std::error_code ec;
  if (!platform::ReadWholeFile(source, bytes, ec, 1 << 20)) return kImportFailed;
  platform::AtomicFileWriter out;
  out.SetNoReplace(!overwrite);
  const fs::path target = folder / source.filename();
  if (!overwrite && fs::exists(target, ec)) return kImportExists;
  if (!out.Open(target, ec) || !out.Write(bytes)) return kImportFailed;
  // A file of that name may have appeared since the check above; that case gets the same answer as
  // one found there.
  if (!out.Commit(ec)) return ec == std::errc::file_exists ? kImportExists : kImportFailed;
  return kImported;
}

}  // namespace kvp
