/*
 * Reads a disc folder of several kinds, Video CD, Super Video CD or DVD, behind one set of calls.
 * Open settles the kind, and until it has done so the disc queries answer KLX_E_NOT_OPEN. For the
 * two Video CD families the answers are built from the stream files and fixed values; for a DVD
 * they come from a recorder object whose query interfaces the reader holds until it is destroyed.
 * UpdateDisc opens a second reader on the same folder, imports the programmes into a project
 * through it and gives the project's content to the on-disc compiler.
 */
#include "read/KLXDVDVRDiscReader.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "ContentCenter.h"
#include "Menus.h"
#include "Titles.h"
#include "capture/DiscImport.h"
#include "discplan/DiscplanIds.h"
#include "kdvdrec/area/DiscReader.h"
#include "kdvdrec/image/KFile.h"
#include "read/KXFileStream.h"
#include "read/TitleCopy.h"
#include "platform/RegularFile.h"

namespace discplan {

namespace {

namespace fs = std::filesystem;

// A path below `folder` as it exists, whatever the letter case of its parts
// (a disc's files are upper case, a copy's may not be).
std::string Below(const std::string& folder, const std::string& relative) {
  return kdvdrec::ResolvePathNoCase(folder + "/" + relative);
}

// Tests by opening the file and closing it at once, so the answer holds only for that moment and
// later users still have to handle a failed open.
bool IsReadableFile(const std::string& path) {
  std::FILE* f = platform::OpenRegularFileStream(path.c_str());
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

bool IsFolder(const std::string& path) {
  // The error_code overload turns a missing path or a failed lookup into false instead of an
  // exception.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Pads the number to at least two digits: "AVSEQ", 1 and "DAT" give AVSEQ01.DAT, and an empty
// prefix gives 01.DAT.
std::string TitleFileName(const std::string& prefix, int number, const std::string& extension) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%02d.%s", prefix.c_str(), number, extension.c_str());
  return name;
}

// Ten time stamp values from the five 32-bit date values of a disc record
// (each split into its low and high half); the eighth is always 0.
TimeStamp StampOf(const std::uint32_t* values) {
  TimeStamp stamp{};
  if (values != nullptr) {
    // Each value fills two neighbouring slots, low half first: values[0] = 0x00070005 gives
    // stamp[0] = 5 and stamp[1] = 7. A null pointer skips the loop and leaves the stamp all zero.
    for (int i = 0; i < 5; ++i) {
      stamp[2 * i] = static_cast<WORD>(values[i] & 0xFFFF);
      stamp[2 * i + 1] = static_cast<WORD>(values[i] >> 16);
    }
  }
  // This has to follow the loop, which puts the high half of values[3] into the same slot.
  stamp[7] = 0;
  return stamp;
}

// A view into the vector's own storage, not a copy: it is valid only while the vector lives and is
// not resized.
const BYTE* Bytes(const std::vector<char>& text) { return reinterpret_cast<const BYTE*>(text.data()); }

}  // namespace

// Only stores the two default factories. Nothing is created until OpenDvd or UpdateDisc calls
// them, so a replacement factory works if it is set before those calls.
KLXDVDVRDiscReader::KLXDVDVRDiscReader(platform::ServerLock*) {
  recorderFactory_ = [](kdvdrec::IKdvdDiscAccess** access) {
    return CoCreateInstance(kdvdrec::CLSID_KdvdRecorder, nullptr, CLSCTX_INPROC_SERVER,
                            kdvdrec::IKdvdDiscAccess::Iid(), reinterpret_cast<void**>(access));
  };
  compilerFactory_ = [](IKLXOnDiscDVDCompile** compiler) {
    return CoCreateInstance(CLSID_KLXOnDiscDVDDiscCompiler, nullptr, CLSCTX_INPROC_SERVER, IID_IKLXOnDiscDVDCompile,
                            reinterpret_cast<void**>(compiler));
  };
}

// The two query interfaces were obtained from access_, so they are let go before it. All three are
// null unless a DVD was opened.
KLXDVDVRDiscReader::~KLXDVDVRDiscReader() {
  if (queryBase_ != nullptr) queryBase_->Release();
  if (query_ != nullptr) query_->Release();
  if (access_ != nullptr) access_->Release();
}

// The casts choose which base's address goes into the void pointer. The two interfaces are
// separate bases at different addresses, and a void pointer can't be adjusted afterwards, so each
// identifier must return its own base.
void* KLXDVDVRDiscReader::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXDiscRead) || IsEqualIID(riid, IID_IKLXDiscRead2)) {
    return static_cast<IKLXDiscRead*>(this);
  }
  if (IsEqualIID(riid, IID_IKLXDVDVRDiscReader) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    return static_cast<IKXDual*>(this);
  }
  return nullptr;
}

// Turns the 0-based title index into the 1-based number in the file name. On a VCD opened at /disc
// with AVSEQ names, index 2 leads to /disc/MPEGAV/AVSEQ03.DAT. It does not check that the file
// exists.
std::string KLXDVDVRDiscReader::TitleFile(LONG index) const {
  return Below(folder_, streamFolder_ + "/" + TitleFileName(prefix_, static_cast<int>(index) + 1, extension_));
}

// Tests the marker files in a fixed order: VCD first, then SVCD, and the recorder is tried only
// when neither matched. A folder with an SVCD marker but no known stream folder also falls through
// to the DVD attempt.
HRESULT KLXDVDVRDiscReader::Open(const char* folder, LONG, LONG) {
  if (folder == nullptr || *folder == '\0') return KLX_E_NO_FOLDER;
  const std::string path = folder;
  // The prefix of the stream files: AVSEQnn for video, MUSICnn for sound
  // only, none when the first file has neither name.
  auto prefixOf = [&](const std::string& streams, const std::string& extension) -> std::string {
    // Only title 1 is probed, and AVSEQ wins if both names exist. The result is then used for the
    // whole disc by TitleFile.
    for (const char* prefix : {"AVSEQ", "MUSIC"}) {
      if (IsReadableFile(Below(path, streams + "/" + TitleFileName(prefix, 1, extension)))) return prefix;
    }
    return {};
  };
  if (IsReadableFile(Below(path, "VCD/Info.vcd"))) {
    kind_ = kVcd;
    streamFolder_ = "MPEGAV";
    extension_ = "DAT";
    prefix_ = prefixOf(streamFolder_, extension_);
  } else if (IsReadableFile(Below(path, "SVCD/Info.svd"))) {
    // Mpegav takes precedence when both stream folders are present; Mpeg2 is looked for only when
    // it is absent.
    const bool mpegav = IsFolder(Below(path, "Mpegav"));
    if (mpegav || IsFolder(Below(path, "Mpeg2"))) {
      kind_ = mpegav ? kSvcdMpegav : kSvcdMpeg2;
      streamFolder_ = mpegav ? "MPEGAV" : "MPEG2";
      extension_ = "MPG";
      // SVCD authoring names its streams like a VCD's (AVSEQ01.MPG).
      prefix_ = prefixOf(streamFolder_, extension_);
    }
  }
  if (kind_ != kNotOpen) {
    folder_ = path;
    return S_OK;
  }
  return OpenDvd(path);
}

// Keeps one recorder per reader: once access_ is set, a further DVD open is refused with
// KLX_E_RECORDER_KEPT. folder_ and kind_ are set only after OpenDisc has succeeded.
HRESULT KLXDVDVRDiscReader::OpenDvd(const std::string& folder) {
  if (access_ != nullptr) return KLX_E_RECORDER_KEPT;
  HRESULT hr = recorderFactory_(&access_);
  // A factory that reports success but delivers no object is treated as a failure, E_FAIL, because
  // the next step dereferences access_.
  if (FAILED(hr) || access_ == nullptr) {
    access_ = nullptr;
    return FAILED(hr) ? hr : E_FAIL;
  }
  if (FAILED(hr = access_->OpenDisc(folder.c_str()))) {
    // A folder that is no disc leaves nothing behind: the next open starts afresh.
    access_->Release();
    access_ = nullptr;
    return hr;
  }
  folder_ = folder;
  // The results of both queries are not checked here. A recorder lacking either interface still
  // opens as a DVD, and calls that need it find the null pointer, mostly through HasRecorder, and
  // answer KLX_E_NOT_OPEN.
  access_->QueryInterface(kdvdrec::IKdvdDiscQuery::Iid(), reinterpret_cast<void**>(&query_));
  access_->QueryInterface(kdvdrec::IKdvdDiscQuery::BaseIid(), reinterpret_cast<void**>(&queryBase_));
  kind_ = kDvd;
  return S_OK;
}

HRESULT KLXDVDVRDiscReader::GetDiscKind(DWORD* kind) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (kind == nullptr) return E_POINTER;
  if (kind_ == kVcd) {
    *kind = kDiscKindVcd;
    return S_OK;
  }
  if (IsVideoCd()) {
    *kind = kDiscKindSvcd;
    return S_OK;
  }
  if (query_ == nullptr) return KLX_E_NOT_OPEN;
  return query_->GetDiscStatus(kind);
}

// Builds a new info object and hands its single reference to the caller. The result is all or
// nothing: if a step fails, the object is released and *out stays null.
HRESULT KLXDVDVRDiscReader::GetDiscInfo(IKXDiscInfo** out) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (kind_ == kDvd && !HasRecorder()) return KLX_E_NOT_OPEN;
  auto* info = new (std::nothrow) KXDiscInfo;
  if (info == nullptr) return E_OUTOFMEMORY;
  info->AddRef();
  HRESULT hr = S_OK;
  if (IsVideoCd()) {
    // A Video CD gets zero values and an empty time stamp; its texts and info blocks are left
    // unset.
    info->SetDiscValues(0, 0, TimeStamp{});
  } else {
    // Once for the texts' lengths, again into buffers of those sizes.
    kdvdrec::DiscSpaceRecord record{};
    hr = query_->GetDiscSpace(&record);
    // One byte more than each reported length, so the buffers are never empty and data() can be
    // passed even for a text of length 0.
    std::vector<char> text1(record.text1Length + 1), text2(record.text2Length + 1), list(record.text3Length + 1);
    if (SUCCEEDED(hr)) {
      // The record is cleared between the two calls so that nothing from the length query remains
      // beside the buffer pointers and sizes set next.
      record = kdvdrec::DiscSpaceRecord{};
      record.text1 = text1.data();
      record.text1Length = static_cast<std::uint32_t>(text1.size());
      record.text2 = text2.data();
      record.text2Length = static_cast<std::uint32_t>(text2.size());
      record.text3 = list.data();
      record.text3Length = static_cast<std::uint32_t>(list.size());
      hr = query_->GetDiscSpace(&record);
    }
    if (SUCCEEDED(hr)) {
      info->SetInfoB(static_cast<LONG>(record.flags));
      info->SetInfoA(static_cast<LONG>(record.sectors));
      info->SetDiscValues(static_cast<LONG>(record.zero[0]), static_cast<LONG>(record.zero[1]), StampOf(record.values));
      // Caps the length reported by the second call at the buffer size less the extra byte. With a
      // first length of 5 the buffer has 6 bytes, so a later report of 9 still yields 5.
      const auto length = [](std::uint32_t n, const std::vector<char>& buffer) {
        return static_cast<LONG>(std::min<std::size_t>(n, buffer.size() - 1));
      };
      if (record.text1Length > 0) hr = info->SetText1(Bytes(text1), length(record.text1Length, text1), record.code1);
      if (SUCCEEDED(hr) && record.text2Length > 0) {
        hr = info->SetText2(Bytes(text2), length(record.text2Length, text2), record.code2);
      }
      if (SUCCEEDED(hr) && record.text3Length > 0) hr = info->SetInfoBlock1(length(record.text3Length, list), Bytes(list));
    }
    BYTE block[512];
    DWORD copied = 0;
    // An empty manager block leaves its field unset and is no error, but a failed read fails the
    // whole call. copied is set back to 0 before the second block so that the first block's size
    // can't be taken for it.
    if (SUCCEEDED(hr) && SUCCEEDED(hr = query_->GetManagerBlock1(block, sizeof block, &copied)) && copied > 0) {
      hr = info->SetInfoBlock2(static_cast<LONG>(copied), block);
    }
    copied = 0;
    if (SUCCEEDED(hr) && SUCCEEDED(hr = query_->GetManagerBlock2(block, sizeof block, &copied)) && copied > 0) {
      hr = info->SetInfoBlock3(static_cast<LONG>(copied), block);
    }
  }
  if (FAILED(hr)) {
    info->Release();
    return hr;
  }
  *out = info;
  return S_OK;
}

// Counts the regular files in the stream folder whose extension matches in any letter case; other
// names are ignored. A folder that can't be read gives 0 with S_OK. The folder is walked again on
// each call, so nothing is cached.
HRESULT KLXDVDVRDiscReader::VideoCdTitleCount(LONG* count) const {
  const std::string streams = Below(folder_, streamFolder_);
  LONG n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(streams, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string extension = it->path().extension().string();
    // extension() includes the dot, hence the one character more and the comparison from the
    // second character: ".dat" has 4 characters against 3 in "DAT".
    if (extension.size() == extension_.size() + 1 && strcasecmp(extension.c_str() + 1, extension_.c_str()) == 0) ++n;
  }
  *count = n;
  return S_OK;
}

// For a DVD *count is written only when the recorder succeeds, so after a failure the caller's
// value is unchanged.
HRESULT KLXDVDVRDiscReader::GetTitleCount(LONG* count) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (count == nullptr) return E_POINTER;
  if (IsVideoCd()) return VideoCdTitleCount(count);
  if (query_ == nullptr) return KLX_E_NOT_OPEN;
  DWORD n = 0;
  const HRESULT hr = query_->GetProgramCount(&n);
  if (SUCCEEDED(hr)) *count = static_cast<LONG>(n);
  return hr;
}

HRESULT KLXDVDVRDiscReader::GetTitleInfo(LONG index, void* record) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (record == nullptr) return E_POINTER;
  // A Video CD title's attributes are made up from its index alone, without looking at the file:
  // index 0 gives {1, 1, 0, 1, 0, 0}. The record's type thus depends on the disc kind, and the
  // caller's buffer must fit it.
  if (IsVideoCd()) {
    *static_cast<VcdTitleAttributes*>(record) = {index + 1, 1, 0, 1, 0, 0};
    return S_OK;
  }
  if (query_ == nullptr) return KLX_E_NOT_OPEN;
  return query_->GetProgramInfo(static_cast<DWORD>(index), record);
}

// For a Video CD a media engine is created for this one call and released before returning. A null
// info or an unreadable title file ends in E_FAIL before the engine is created.
HRESULT KLXDVDVRDiscReader::GetTitleMediaInfo(LONG index, DWORD value, void* info) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (IsVideoCd()) {
    const std::string file = TitleFile(index);
    if (info == nullptr || !IsReadableFile(file)) return E_FAIL;
    IVcdMediaEngine* engine = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_VcdMediaEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IVcdMediaEngine,
                                  reinterpret_cast<void**>(&engine));
    if (FAILED(hr)) return hr;
    hr = engine->GetFileMediaInfo(file.c_str(), value, info);
    engine->Release();
    return hr;
  }
  if (!HasRecorder()) return KLX_E_NOT_OPEN;
  return query_->GetProgramMediaInfo(static_cast<DWORD>(index), value, info);
}

// Follows the same pattern as GetDiscInfo: one new object, filled step by step, released on
// failure and otherwise passed to the caller with its reference.
HRESULT KLXDVDVRDiscReader::GetTitle(LONG index, IKXTitleInfo** out) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (kind_ == kDvd && !HasRecorder()) return KLX_E_NOT_OPEN;
  auto* title = new (std::nothrow) KXOnDiscTitle;
  if (title == nullptr) return E_OUTOFMEMORY;
  title->AddRef();
  // A second pointer to the same object without a reference of its own, so only title is released.
  IKXTitleInfoEdit* edit = title;
  HRESULT hr = S_OK;
  if (IsVideoCd()) {
    edit->SetJ(1);
    edit->SetG(0);
    edit->SetH(0);
  } else {
    kdvdrec::DiscProgramInfo program{};
    kdvdrec::DiscRecordingRecord record{};
    hr = query_->GetProgramInfo(static_cast<DWORD>(index), &program);
    // The index finds the programme and the programme's own number finds its recording record; the
    // two need not be equal, so index must not be used for the second lookup. This first read
    // fetches the text lengths for the buffers below.
    if (SUCCEEDED(hr)) hr = query_->GetRecordInfo(static_cast<DWORD>(program.number), &record);
    std::vector<char> name(record.text1Length + 1), second(record.text2Length + 1), comment(record.commentLength + 1);
    if (SUCCEEDED(hr)) {
      record = kdvdrec::DiscRecordingRecord{};
      record.text1 = name.data();
      record.text1Length = static_cast<std::uint32_t>(name.size());
      record.text2 = second.data();
      record.text2Length = static_cast<std::uint32_t>(second.size());
      record.comment = comment.data();
      record.commentLength = static_cast<std::uint32_t>(comment.size());
      hr = query_->GetRecordInfo(static_cast<DWORD>(program.number), &record);
    }
    const auto length = [](std::uint32_t n, const std::vector<char>& buffer) {
      return static_cast<LONG>(std::min<std::size_t>(n, buffer.size() - 1));
    };
    if (SUCCEEDED(hr)) {
      edit->SetJ(static_cast<BYTE>(record.flag & 1));
      edit->SetG(record.programIndex);
      edit->SetH(record.markFrame);
      const TimeStamp stamp = StampOf(record.values);
      hr = edit->SetInfoTimeStamp(stamp.data());
    }
    if (SUCCEEDED(hr) && record.text1Length > 0) {
      hr = edit->SetInfoName(Bytes(name), length(record.text1Length, name), record.value1);
    }
    if (SUCCEEDED(hr) && record.text2Length > 0) {
      hr = edit->SetInfoName2(Bytes(second), length(record.text2Length, second), record.value2);
    }
    if (SUCCEEDED(hr) && record.commentLength > 0) {
      hr = edit->SetBlock2(length(record.commentLength, comment), Bytes(comment));
    }
    // Block 1 comes from the array inside the record, not from the name buffer, so the byte count
    // is capped at the size of that array.
    if (SUCCEEDED(hr) && record.text1Length > 0) {
      hr = edit->SetBlock1(static_cast<LONG>(std::min<std::size_t>(record.text1Length, sizeof record.name)),
                           record.name);
    }
  }
  if (FAILED(hr)) {
    title->Release();
    return hr;
  }
  *out = static_cast<IKXTitleInfo*>(title);
  return S_OK;
}

// Checks both numbers before they are cast to DWORD, where a negative one would become a huge
// positive value. On a Video CD the title must also lie within the file count and the chapter must
// be 1; on a DVD the upper limits are left to the recorder.
HRESULT KLXDVDVRDiscReader::GetChapter(LONG titleIndex, LONG chapterIndex, IKXChapter** out) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (kind_ == kDvd && !HasRecorder()) return KLX_E_NOT_OPEN;
  // Titles count from 0, chapters from 1; a Video CD's track is one chapter.
  if (titleIndex < 0 || chapterIndex < 1) return E_INVALIDARG;
  if (IsVideoCd()) {
    LONG titles = 0;
    if (HRESULT hr = VideoCdTitleCount(&titles); FAILED(hr)) return hr;
    if (titleIndex >= titles || chapterIndex != 1) return E_INVALIDARG;
  }
  LONG frame = 0, w = 0;
  std::vector<char> name;
  kdvdrec::DiscChapterRecord record{};
  if (kind_ == kDvd) {
    HRESULT hr = query_->GetProgramEntry(static_cast<DWORD>(titleIndex), static_cast<DWORD>(chapterIndex), &record);
    if (FAILED(hr)) return hr;
    if (record.textLength > 0) {
      name.resize(record.textLength + 1);
      // kind is kept from the first read and put back after the second, because clearing the
      // record wipes it and SetNameEx needs it.
      const std::uint32_t kind = record.kind;
      record = kdvdrec::DiscChapterRecord{};
      record.text = name.data();
      record.textLength = static_cast<std::uint32_t>(name.size());
      if (FAILED(hr = query_->GetProgramEntry(static_cast<DWORD>(titleIndex), static_cast<DWORD>(chapterIndex),
                                              &record))) {
        return hr;
      }
      record.kind = kind;
    }
    frame = static_cast<LONG>(record.frameOffset);
    w = record.markFrame;
  }
  // Created only after the recorder reads are done, so their early returns have no chapter to
  // release. A Video CD chapter starts at frame 0 and has no name.
  auto* chapter = new (std::nothrow) KXChapter(false, frame, kChapterVisible);
  if (chapter == nullptr) return E_OUTOFMEMORY;
  chapter->AddRef();
  chapter->SetW(w);
  if (!name.empty() && record.textLength > 0) {
    const LONG length = static_cast<LONG>(std::min<std::size_t>(record.textLength, name.size() - 1));
    const HRESULT hr = chapter->SetNameEx(reinterpret_cast<const BYTE*>(name.data()), length, record.kind);
    if (FAILED(hr)) {
      chapter->Release();
      return hr;
    }
  }
  *out = chapter;
  return S_OK;
}

// Gives the caller a stream to release, as CopyTitleToFile does. A null stream argument is
// answered with E_POINTER on a DVD and with E_NOINTERFACE on a Video CD.
HRESULT KLXDVDVRDiscReader::OpenTitleStream(LONG index, IUnknown** stream) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (kind_ == kDvd) {
    if (!HasRecorder()) return KLX_E_NOT_OPEN;
    if (stream == nullptr) return E_POINTER;
    return query_->CreateProgramStream(static_cast<DWORD>(index), stream);
  }
  if (stream == nullptr) return E_NOINTERFACE;
  *stream = nullptr;
  KXFileStream* file = nullptr;
  const HRESULT hr = KXFileStream::Create(TitleFile(index), &file);
  if (SUCCEEDED(hr)) *stream = static_cast<kdvdrec::IKdvdTitleStream*>(file);
  return hr;
}

HRESULT KLXDVDVRDiscReader::CopyTitleToFile(LONG index, const char* path, IKLXCopyProgress* progress) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  IUnknown* stream = nullptr;
  const HRESULT opened = OpenTitleStream(index, &stream);
  // The result of opening is passed on instead of being returned here, so a failed open also goes
  // through the copy routine, with its result code and whatever stream pointer was set.
  const HRESULT hr = CopyTitleStreamToFile(opened, stream, path, progress);
  if (stream != nullptr) stream->Release();
  return hr;
}

// Gives, for each play position, the 0-based index of the title played there. With a null order
// only the count is returned, so a caller can ask for the size first and then supply that many
// bytes.
HRESULT KLXDVDVRDiscReader::GetTitleOrder(LONG* count, BYTE* order) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (kind_ == kDvd && !HasRecorder()) return KLX_E_NOT_OPEN;
  LONG titles = 0;
  HRESULT hr = GetTitleCount(&titles);
  if (FAILED(hr)) return hr;
  // The disc's own play order: one programme number per position.
  std::vector<char> list;
  if (kind_ == kDvd) {
    kdvdrec::DiscSpaceRecord record{};
    if (FAILED(hr = query_->GetDiscSpace(&record))) return hr;
    if (record.text3Length > 0) {
      list.resize(record.text3Length + 1);
      record = kdvdrec::DiscSpaceRecord{};
      record.text3 = list.data();
      record.text3Length = static_cast<std::uint32_t>(list.size());
      if (FAILED(hr = query_->GetDiscSpace(&record))) return hr;
      // Drops the extra byte, so the size of the list is the number of play positions.
      list.resize(std::min<std::size_t>(record.text3Length, list.size() - 1));
    }
  }
  const LONG n = list.empty() ? titles : static_cast<LONG>(list.size());
  if (count != nullptr) *count = n;
  if (order == nullptr) return S_OK;
  // Without a play order list, which includes each Video CD, the titles play in index order.
  if (list.empty()) {
    for (LONG i = 0; i < n; ++i) order[i] = static_cast<BYTE>(i);
    return S_OK;
  }
  // Inverts the list from programme numbers to title indexes. For a list of 3, 1, 2 and titles
  // numbered 1, 2, 3, title 0 goes to position 1, title 1 to position 2 and title 2 to position 0,
  // giving 2, 0, 1. A title whose number is not in the list ends the call with E_FAIL.
  for (LONG i = 0; i < n; ++i) {
    kdvdrec::DiscProgramInfo program{};
    if (FAILED(hr = query_->GetProgramInfo(static_cast<DWORD>(i), &program))) return hr;
    bool found = false;
    for (LONG position = 0; position < n; ++position) {
      if (static_cast<BYTE>(list[static_cast<size_t>(position)]) == static_cast<BYTE>(program.number)) {
        order[position] = static_cast<BYTE>(i);
        found = true;
      }
    }
    if (!found) return E_FAIL;
  }
  return S_OK;
}

// Combines three recorder answers into one set of flags; if any of them fails, *flags is not
// written. A Video CD gets a fixed set without a recorder.
HRESULT KLXDVDVRDiscReader::GetDiscCapabilities(DWORD* flags) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (flags == nullptr) return E_POINTER;
  if (IsVideoCd()) {
    *flags = kDiscCanCopyTitles | kDiscHasTitles;
    return S_OK;
  }
  if (!HasRecorder()) return KLX_E_NOT_OPEN;
  DWORD status = 0, programs = 0;
  kdvdrec::DiscSpaceRecord record{};
  HRESULT hr = query_->GetDiscStatus(&status);
  if (SUCCEEDED(hr)) hr = query_->GetDiscSpace(&record);
  if (SUCCEEDED(hr)) hr = query_->GetProgramCount(&programs);
  if (FAILED(hr)) return hr;
  const DWORD f = record.flags;
  const bool titles = programs > 0;
  DWORD result = 0;
  // Updating and copying both need at least one programme. With 3 programmes, f = 6 and status = 1
  // the result is kDiscCanUpdate, kDiscHasTitles, kDiscCanCopyTitles and kDiscRecordable. A disc
  // without programmes counts as blank whatever its status says.
  if (titles && (f & 4)) result |= kDiscCanUpdate;
  if (titles && (status & 3)) result |= kDiscHasTitles | kDiscCanCopyTitles;
  if ((status & 0x10000) || !titles) result |= kDiscBlank;
  if (status & 0x10000) result |= kDiscFormatted;
  if (f & 2) result |= kDiscRecordable;
  if (status & 0x20000) result |= kDiscManaged;
  *flags = result;
  return S_OK;
}

// Lends the reader's own pointer without adding a reference, so it must not be released by the
// caller unless the caller adds one, and it is good only while the reader lives.
HRESULT KLXDVDVRDiscReader::GetDiscAccess(IUnknown** access) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (kind_ != kDvd) return E_NOINTERFACE;
  if (access == nullptr) return E_POINTER;
  *access = access_;
  return S_OK;
}

// Lent on the same terms as in GetDiscAccess. A null pointer with S_OK means that the recorder did
// not offer this interface when the disc was opened.
HRESULT KLXDVDVRDiscReader::GetDiscQuery(IUnknown** query) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (kind_ != kDvd) return E_NOINTERFACE;
  if (query == nullptr) return E_POINTER;
  *query = query_;
  return S_OK;
}

HRESULT KLXDVDVRDiscReader::GetDiscQueryBase(IUnknown** query) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  if (kind_ != kDvd) return E_NOINTERFACE;
  if (query == nullptr) return E_POINTER;
  *query = queryBase_;
  return S_OK;
}

// Runs as a chain in which each step is skipped once hr holds a failure, so that all paths reach
// the releases at the end. This reader's own recorder is not used.
HRESULT KLXDVDVRDiscReader::UpdateDisc(const char* workFolder, burnhub::ICallBack* progress,
                                       IKLXDvdCompileLog* log, LONG) {
  if (kind_ == kNotOpen) return KLX_E_NOT_OPEN;
  // A reader of its own on the same folder: its recorder keeps the disc's
  // programmes while the project is made.
  auto* second = new (std::nothrow) KLXDVDVRDiscReader;
  if (second == nullptr) return E_OUTOFMEMORY;
  second->AddRef();
  // The second reader has to make its recorder the same way as this one. The compiler factory
  // needs no copying, because it is called on this reader.
  second->recorderFactory_ = recorderFactory_;
  auto* project = new (std::nothrow) KXContentCenter;
  if (project != nullptr) project->AddRef();
  kdvdrec::IKdvdAuthoring* authoring = nullptr;
  IKLXOnDiscDVDCompile* compiler = nullptr;
  IKXContent* content = nullptr;
  HRESULT hr = project != nullptr ? second->Open(folder_.c_str(), 0, 0) : E_OUTOFMEMORY;
  DWORD capabilities = 0;
  if (SUCCEEDED(hr)) hr = second->GetDiscCapabilities(&capabilities);
  // Checked before authoring begins, so a disc that can't be updated is turned away without its
  // recorder being put into authoring.
  if (SUCCEEDED(hr) && (capabilities & kDiscCanUpdate) == 0) hr = KLX_E_NOT_UPDATABLE;
  if (SUCCEEDED(hr)) {
    void* p = nullptr;
    if (second->query_ == nullptr || FAILED(second->query_->QueryInterface(kdvdrec::IKdvdAuthoring::BaseIid(), &p)) ||
        p == nullptr) {
      hr = E_NOINTERFACE;
    } else {
      authoring = static_cast<kdvdrec::IKdvdAuthoring*>(p);
      // Authoring begins before the import, which is given this interface along with the reader
      // and the project.
      hr = authoring->BeginAuthoring();
    }
  }
  DiscImportOptions options;
  if (SUCCEEDED(hr)) {
    DWORD programs = 0;
    hr = second->query_->GetProgramCount(&programs);
    options.programCount = static_cast<LONG>(programs);
  }
  if (SUCCEEDED(hr)) hr = ImportDiscPrograms(second, project, authoring, options);
  if (SUCCEEDED(hr)) hr = compilerFactory_(&compiler);
  // Guards the Compile call against a factory that succeeds without delivering a compiler.
  if (SUCCEEDED(hr) && compiler == nullptr) hr = E_NOINTERFACE;
  if (SUCCEEDED(hr)) hr = project->GetContent(&content);
  if (SUCCEEDED(hr)) {
    // A folder on this system has no drive volume label to read: the
    // label stays empty.
    hr = compiler->Compile(1, folder_.c_str(), content, progress, 0x200000, "", workFolder, nullptr, 3, 0, log);
  }
  // Each pointer is still null if its step was not reached. The second reader goes last, so its
  // hold on the recorder outlasts the project, the content and the compiler references.
  if (content != nullptr) content->Release();
  if (compiler != nullptr) compiler->Release();
  if (authoring != nullptr) authoring->Release();
  if (project != nullptr) project->Release();
  second->Release();
  return hr;
}

}  // namespace discplan
