// The re-using write: the planner over the caller's source spans, the checks
// that a source may be copied into the output, and the pieces that are
// encoded in a private work folder and joined to the copied groups.

#include "ReuseWrite.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "DriverState.h"
#include "TimelineEncode.h"
#include "mpegcore/DvConvert.h"
#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegInfo.h"
#include "mpegcore/SegmentJoin.h"
#include "mpegcore/SegmentPlan.h"
#include "kvmpeg2/SpanEncoder.h"
#include "mpegcore/VideoUnits.h"
#include "platform/RegularFile.h"

namespace kvmpeg2 {
namespace {

namespace fs = std::filesystem;

// The whole-file copy is kept to small files.
constexpr std::uintmax_t kWholeCopyLimit = 0xA00000;
// Sources may start their sound up to 0.2 s after their first picture.
constexpr std::int64_t kMaxSoundLead = 5400000;  // 27 MHz
// This bit in a source's splitter flags keeps CopyWholeFile from copying the file whole. The other
// ways of re-using the source do not look at it.
constexpr std::uint32_t kSplitterNoCopy = 0x200;

// Setting bit 0x20 turns capital letters into small ones and leaves digits alone, so "DVSD"
// matches "dvsd" and the "1" in "MDV1" (0x31) stays as it is.
bool IsDvCode(const char* code) {
  char c[5] = {};
  for (int i = 0; i < 4; ++i) c[i] = static_cast<char>(code[i] | 0x20);
  for (const char* dv : {"dvsd", "dvcs", "mdv1", "mdv2", "vdv1"})
    if (std::memcmp(c, dv, 4) == 0) return true;
  return false;
}

// The two families of stream types whose sources may be mixed.
int TypeFamily(std::uint32_t type) {
  // Types that are not listed get 0, and for those VideoMayCopy asks for the very same type
  // instead of the same family.
  switch (type) {
    case 0: case 5: case 6: case 10: case 14: case 15: return 1;
    case 2: case 8: case 9: case 11: case 12: case 13: return 2;
    default: return 0;
  }
}

bool VideoMayCopy(const VioSwitches& s, const MpegOptions& o, const VIOWRITEPARAM& p, const std::string& name,
                  bool dv) {
  if (s.closeVideoDTR) return false;
  // A DV source passes before any file information is read, so none of the comparisons below apply
  // to it.
  if (dv) return true;
  VIOFILEINFO info{};
  if (!VIODRIVER_GetFileInfo(name.c_str(), &info)) return false;
  const int order = o.FieldOrder();
  // Order 1 refuses a source with either field bit set, while orders 2 and 4 need the bit of the
  // same value: order 2 with flags 4 is refused, with flags 6 it passes.
  if (order == 1 && (info.videoFlags & 6)) return false;
  if ((order == 2 || order == 4) && !(info.videoFlags & static_cast<std::uint32_t>(order))) return false;
  const auto type = static_cast<std::uint32_t>(o.StreamType());
  if (TypeFamily(type) ? TypeFamily(info.fileType) != TypeFamily(type) : info.fileType != type) return false;
  const bool variable = (info.videoFlags & 8) != 0;
  const int kbps = info.bitRate / 1000;
  if (o.RateMode() == 0) {
    // At a constant rate the source may differ by up to 100 kbit/s after rounding down: for an
    // output of 8000, sources from 7900 to 8100 pass, and 8101 does not.
    if (variable || std::abs(kbps - o.VideoKbps()) > 100) return false;
  } else {
    if (!variable) return false;
    const int maximum = static_cast<int>(o.F64(opt::kMaxRate) / 1000);
    // The maximum rate binds only the second family, and type 11 is exempt from it. An unset
    // maximum of 0 refuses the source there, as nothing shows that its rate fits.
    if (TypeFamily(type) == 2 && type != 11 && (maximum == 0 || kbps > maximum)) return false;
  }
  const bool userIntra = o.I32(opt::kPictStruct1) == 1 && o.I32(opt::kPictStruct2) == 1;
  if (userIntra != ((info.splitterFlags & 1) != 0)) return false;
  // Pictures of another size or rate cannot be joined to the output's.
  return info.width == p.dwWidth && info.height == p.dwHeight && info.frameRate == p.dwFrameRate;
}

// Where a file's sound starts against its first picture, in 27 MHz ticks,
// and its frame rate; false when it cannot be read.
bool SoundLead(const std::string& name, std::int64_t& lead, double& fps) {
  // The pointer has to start as null for avformat_open_input to allocate the context. A failed
  // open frees it again, so the early return has nothing to close.
  AVFormatContext* fmt = nullptr;
  if (!platform::IsRegularFileToRead(name.c_str()) ||
      avformat_open_input(&fmt, name.c_str(), nullptr, nullptr) < 0)
    return false;
  bool ok = avformat_find_stream_info(fmt, nullptr) >= 0;
  const int v = ok ? av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
  const int a = ok ? av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) : -1;
  ok = v >= 0 && a >= 0 && fmt->streams[v]->start_time != AV_NOPTS_VALUE &&
       fmt->streams[a]->start_time != AV_NOPTS_VALUE;
  if (ok) {
    const AVStream* vs = fmt->streams[v];
    const AVStream* as = fmt->streams[a];
    // A positive lead means that the sound starts later than the picture. Both times are brought
    // to 27 MHz before subtracting, as each stream has its own time base: 90000 and 99000 in
    // 1/90000 s give 27000000 and 29700000, a lead of 2700000 or 0.1 s.
    lead = av_rescale_q(as->start_time, as->time_base, {1, 27000000}) -
           av_rescale_q(vs->start_time, vs->time_base, {1, 27000000});
    fps = vs->avg_frame_rate.num > 0 ? av_q2d(vs->avg_frame_rate) : 25.0;
  }
  avformat_close_input(&fmt);
  return ok;
}

bool AudioMayCopy(const VioSwitches& s, const MpegOptions& o, const std::string& name, bool dv) {
  if (s.closeAudioDTR) return false;
  if (dv) return true;
  if (o.AudioKind() == kAudioKindLpcm) return false;
  const std::size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::int64_t lead = 0;
  double fps = 25.0;
  // Sound may start up to two pictures early, which at 25 fps is 54000000 / 25 = 2160000 ticks or
  // 80 ms. A file whose lead cannot be read is not refused here; the checks below decide on it.
  if (ext != "ac3" && SoundLead(name, lead, fps) &&
      (lead < static_cast<std::int64_t>(-2 * 27000000 / fps) || lead > kMaxSoundLead))
    return false;
  VIOFILEINFO info{};
  if (!VIODRIVER_GetFileInfo(name.c_str(), &info)) return false;
  if (info.audioType != o.AudioKind() || info.audioRate != o.SampleRate()) return false;
  const int mode = o.AudioMode();
  // Modes 0 and 1 count as the same and may stand in for each other; a higher mode has to match
  // exactly.
  const bool modeFits = info.audioMode <= 1 ? mode <= 1 : mode == info.audioMode;
  return modeFits && info.audioBitRate == AudioKbps(o);
}

// What the caller says lies under a timeline position.
long AskSource(const WriteJob& job, bool video, long position, SourceSpan& span, bool& dv) {
  union {
    DTRSOURCEINFO plain;
    DTRSOURCEINFOEX extended;
  } answer;
  // The return value tells which member of the union was filled. Zeroing it first makes fields
  // that the caller leaves alone read as null or empty.
  std::memset(&answer, 0, sizeof answer);
  const long r = job.Ask(video ? 7 : 8, position, kSourceQuery, &answer);
  dv = false;
  if (r < 1) return r;
  if (r == kExtendedSource) {
    // The extended answer holds its name in a fixed array, so the last byte is forced to zero in
    // case the caller filled it completely.
    answer.extended.name[sizeof answer.extended.name - 1] = 0;
    span = {answer.extended.name, answer.extended.markIn, answer.extended.markOut};
    dv = answer.extended.format && IsDvCode(answer.extended.format->fourcc);
  } else {
    span = {answer.plain.name ? answer.plain.name : "", answer.plain.markIn, answer.plain.markOut};
  }
  return r;
}

// The files a write makes in its private folder; only those are removed.
class WorkFolder {
 public:
  bool Make(const std::string& output) {
    fs::path dir = fs::path(output).parent_path();
    if (dir.empty()) dir = ".";
    // mkdtemp writes the final name over the X's in the string itself, so the template must be
    // writable and dir_ is taken from it afterwards. The folder lies beside the output.
    std::string tmpl = (dir / "~~dtrXXXXXX").string();
    if (!mkdtemp(tmpl.data())) return false;
    dir_ = tmpl;
    return true;
  }
  std::string NewFile(const std::string& name) {
    // The name is noted before the file exists, so a piece that was only begun is removed too.
    // Removing one that was never made does no harm.
    files_.push_back((fs::path(dir_) / name).string());
    return files_.back();
  }
  ~WorkFolder() {
    std::error_code ec;
    for (const std::string& f : files_) fs::remove(f, ec);
    if (!dir_.empty()) fs::remove(dir_, ec);  // only when it is empty
  }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

// Counts what the caller has been told so far, so that Finish can add just the remainder. An
// answer below 1 from the caller means cancel, and the methods then return false.
struct Progress {
  const WriteJob& job;
  long frames = 0;
  std::int64_t samples = 0;
  bool Frame() {
    if (frames > job.param->dwTotalFrames) return true;
    ++frames;
    return job.Ask(3, 1, 0, nullptr) >= 1;
  }
  std::int64_t unreported = 0;
  bool Sound(long count) {
    const std::int32_t rate = job.param->dwSampleRate;
    // Sound is told in whole seconds and the remainder is carried over: with counts of 1152 at
    // 48000, the 42nd call reaches 48384, reports 48000 and keeps 384. The test for a positive
    // rate is needed because a zero rate would never reduce the remainder.
    for (unreported += count; rate > 0 && unreported >= rate && samples <= job.param->dwTotalSamples;
         unreported -= rate) {
      samples += rate;
      if (job.Ask(4, 0, rate, nullptr) < 1) return false;
    }
    return true;
  }
  // What was not reported on the way is reported at the end, so that the
  // caller has seen every frame and second of the timeline done.
  bool Finish() {
    const VIOWRITEPARAM& p = *job.param;
    if (p.bVideo)
      for (; frames < p.dwTotalFrames; ++frames)
        if (job.Ask(3, 1, 0, nullptr) < 1) return false;
    if (p.bAudio && p.dwSampleRate > 0)
      for (; samples < p.dwTotalSamples; samples += p.dwSampleRate)
        if (job.Ask(4, 0, p.dwSampleRate, nullptr) < 1) return false;
    return true;
  }
};

// The pieces encoded again from their source files are made on threads of
// their own, two at a time, while the write goes on with the rest; the join
// waits for each when it gets there. Their frames are told to the caller
// from the write's own thread, and a cancel there stops them.
class SidePieces {
 public:
  explicit SidePieces(Progress& progress) : progress_(progress) {}
  SidePieces(const SidePieces&) = delete;
  SidePieces& operator=(const SidePieces&) = delete;
  ~SidePieces() {
    // The flag must be set before joining: a running piece stops at its next picture and queued
    // ones are passed over, so the wait is short.
    cancel_ = true;
    for (std::thread& t : threads_) t.join();
  }

  // Pictures [first, end) of `source` into `piece`; the answer waits for it.
  std::function<bool()> Start(const std::string& source, const std::string& piece, long first, long end) {
    std::lock_guard lock(mutex_);
    // Each job has its own allocation because the worker and the returned function keep its
    // address while the vector may grow.
    jobs_.push_back(std::make_unique<Job>(Job{source, piece, first, end}));
    Job* job = jobs_.back().get();
    // When two workers are already running, one of them takes the job. A worker tests the queue
    // and lowers running_ under this same lock, so no job can slip in between and be left without
    // a thread.
    if (running_ < kThreads) {
      ++running_;
      threads_.emplace_back([this] { Work(); });
    }
    // The returned function refers to this object and must not outlive it. It belongs on the
    // write's own thread, since Await calls Report and so the caller.
    return [this, job] { return Await(*job); };
  }

  // Tells the caller the frames made so far; false once it has cancelled.
  bool Report() {
    // done_ is read once, so pictures finished during the loop wait for the next call. A cancel is
    // remembered in cancelled_ for this thread and in cancel_ for the workers, and later calls
    // return false without asking the caller again.
    for (const long done = done_; !cancelled_ && told_ < done; ++told_)
      if (!progress_.Frame()) cancelled_ = cancel_ = true;
    return !cancelled_;
  }

 private:
  static constexpr int kThreads = 2;
  struct Job {
    std::string source, piece;
    long first, end;
    bool finished = false, ok = false;
  };

  // The lock is held for the queue and the results but not while encoding; otherwise the two
  // workers would run one after the other and Start would block.
  void Work() {
    std::unique_lock lock(mutex_);
    while (next_ < jobs_.size()) {
      Job& job = *jobs_[next_++];
      lock.unlock();
      // The last picture is passed as end - 1 because EncodeSourceSpan includes its markOut, while
      // a job's end is exclusive.
      const bool ok = !cancel_ && EncodeSourceSpan(job.source, job.piece, job.first, job.end - 1, true, [this] {
        ++done_;
        return cancel_ ? 0L : 1L;
      });
      lock.lock();
      job.ok = ok;
      job.finished = true;
      finished_.notify_all();
    }
    --running_;
  }

  bool Await(Job& job) {
    std::unique_lock lock(mutex_);
    while (!job.finished) {
      // Waiting in slices of 50 ms lets the caller hear of new frames, and cancel, while no piece
      // is finished. The lock is dropped around Report so that a slow callback does not hold up
      // the workers. After a cancel the loop still runs until the worker has marked this job
      // finished.
      finished_.wait_for(lock, std::chrono::milliseconds(50));
      lock.unlock();
      Report();
      lock.lock();
    }
    const bool ok = job.ok;
    lock.unlock();
    return Report() && ok;
  }

  Progress& progress_;
  // Guards jobs_, next_, running_ and the results in each job. told_ and cancelled_ need no lock,
  // as only the write's thread uses them.
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::size_t next_ = 0;
  int running_ = 0;
  std::vector<std::thread> threads_;
  std::atomic<long> done_{0};
  std::atomic<bool> cancel_{false};
  long told_ = 0;
  bool cancelled_ = false;
};

bool SameFile(const std::string& a, const std::string& b) {
  // This compares the files themselves and not the spelling of the paths, so a link to the output
  // is found too. An output that does not exist yet gives false.
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

// A lone source that is the whole timeline, small and whole, is copied as a file.
bool CopyWholeFile(const VIOWRITEPARAM& p, const MpegOptions& o, const SegmentPlan& plan, const std::string& path) {
  if (!p.bVideo || !p.bAudio || plan.video.size() != 1 || plan.audio.size() != 1 || o.RateMode() != 0) return false;
  const Segment& v = plan.video[0];
  const Segment& a = plan.audio[0];
  // The sound may fall two samples short of the timeline: for 480000 samples a span of 479998 is
  // still accepted.
  if (v.name.empty() || v.name != a.name || v.length < p.dwTotalFrames || a.length + 2 < p.dwTotalSamples)
    return false;
  switch (o.StreamType()) {
    case 5: case 6: case 8: case 9: case 12: case 13: return false;
    default: break;
  }
  VIOFILEINFO info{};
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(v.name, ec);
  if (ec || size >= kWholeCopyLimit || !VIODRIVER_GetFileInfo(v.name.c_str(), &info)) return false;
  // The frame count has to match exactly, since a file longer than the timeline would bring along
  // pictures that were cut off.
  if (info.frameCount != p.dwTotalFrames || (info.splitterFlags & kSplitterNoCopy)) return false;
  return fs::copy_file(v.name, path, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool SameSources(const std::vector<Segment>& a, const std::vector<Segment>& b) {
  if (a.size() != b.size()) return false;
  // Only the names and their order are compared, not the marks or lengths.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name) return false;
  return true;
}

// The pieces of the plan: copied groups, the pictures around them encoded
// again from their source, the timeline's own spans encoded; then joined.
bool JoinPlan(const WriteJob& job, const std::string& path, const MpegOptions& o, const SegmentPlan& plan,
              Progress& progress) {
  const VIOWRITEPARAM& p = *job.param;
  // Sound in LPCM has no coded frames to join.
  if (p.bAudio && o.AudioKind() == kAudioKindLpcm) return false;
  WorkFolder work;
  if (!work.Make(path)) return false;
  JoinInput in;
  in.options = o;
  in.output.path = path;
  in.output.video = p.bVideo != 0;
  in.output.audio = p.bAudio != 0;
  in.output.width = p.dwWidth;
  in.output.height = p.dwHeight;
  in.output.frameRate = p.dwFrameRate;
  in.output.sampleRate = p.dwSampleRate;
  in.output.channels = std::max<int>(p.wChannels, 1);
  // Declared after the work folder: its threads end before the files go.
  SidePieces sides(progress);
  // Keeps the scanned groups of each source, so a file that several spans use is scanned once.
  std::map<std::string, std::vector<PictureGroup>> groupsOf;
  // Video and sound pieces share this number, which keeps the names apart, as in v0.m2v, v1.m2v,
  // a2.mp2.
  int n = 0;
  // Queues the pictures [first, end) and returns at once. The entry goes into the list now, which
  // keeps timeline order, while a failed encode shows only when the join calls `ready`.
  auto reencode = [&](const std::string& source, long first, long end) {
    const std::string piece = work.NewFile("v" + std::to_string(n++) + ".m2v");
    JoinVideoPiece made{piece, 0, -1};
    made.ready = sides.Start(source, piece, first, end);
    in.video.push_back(made);
    return true;
  };
  if (p.bVideo) {
    for (const Segment& s : plan.video) {
      if (s.name.empty()) {
        const std::string piece = work.NewFile("v" + std::to_string(n++) + ".m2v");
        EncoderInit init = in.output;
        init.path = piece;
        init.audio = false;
        MpegEncoder enc;
        if (!enc.Init(init, o)) return false;
        // This span is encoded on the write's own thread, because its pictures come from the
        // caller. The callback also passes on the frames of the side pieces, so they are told
        // during a long span.
        if (!EncodeFrames(job, enc, s.start, s.length, [&] { return sides.Report() && progress.Frame(); })) {
          enc.End(true);
          return false;
        }
        if (!enc.End(false)) return false;
        in.video.push_back({piece, 0, -1});
        continue;
      }
      auto found = groupsOf.find(s.name);
      if (found == groupsOf.end()) {
        std::vector<PictureGroup> groups;
        if (!ScanPictureGroups(s.name, groups)) return false;
        found = groupsOf.emplace(s.name, std::move(groups)).first;
      }
      const long end = s.markIn + s.length;
      const GroupRun run = CopyableGroups(found->second, s.markIn, end, s.start == 0);
      // With no whole group to copy, the entire span is encoded again.
      if (run.first == run.end) {
        if (!reencode(s.name, s.markIn, end)) return false;
        continue;
      }
      // For a span of pictures 100 to 149 with a copyable run [105, 141), 100 to 104 are encoded
      // again, 105 to 140 copied, and 141 to 149 encoded again.
      if (run.first > s.markIn && !reencode(s.name, s.markIn, run.first)) return false;
      JoinVideoPiece copied{s.name, run.first, run.end};
      const auto& groups = found->second;
      const auto at = std::lower_bound(groups.begin(), groups.end(), run.first,
                                       [](const PictureGroup& g, long first) { return g.first < first; });
      // The packet place is passed on only when a group starts exactly at the run; otherwise the
      // piece keeps its default values.
      if (at != groups.end() && at->first == run.first) {
        copied.packetPosition = at->packetPosition;
        copied.packetOffset = at->packetOffset;
      }
      in.video.push_back(copied);
      if (run.end < end && !reencode(s.name, run.end, end)) return false;
    }
  }
  if (p.bAudio) {
    for (const Segment& s : plan.audio) {
      // Sound from a source goes to the join straight from its file, with no encoding at the edges
      // as there is for pictures.
      if (!s.name.empty()) {
        in.audio.push_back({s.name, s.markIn, s.markIn + s.length, s.start});
        continue;
      }
      const std::string piece =
          work.NewFile("a" + std::to_string(n++) + (o.AudioKind() == kAudioKindAc3 ? ".ac3" : ".mp2"));
      EncoderInit init = in.output;
      init.path = piece;
      init.video = false;
      MpegEncoder enc;
      if (!enc.Init(init, o)) return false;
      if (!EncodeSound(job, enc, s.start, s.length)) {
        enc.End(true);
        return false;
      }
      if (!enc.End(false)) return false;
      // EncodeSound has already told the caller of these samples, so they are only counted here;
      // through Sound they would be reported twice.
      progress.samples += s.length;
      in.audio.push_back({piece, 0, -1, s.start});
    }
  }
  JoinCounts counts;
  return JoinPieces(
      in, [&](bool video, long count) { return sides.Report() && (video ? progress.Frame() : progress.Sound(count)); },
      counts);
}

}  // namespace

// Plans first, then takes one of three ways: copying the only source as a file, converting DV
// sources, or joining copied and encoded pieces. A refused plan returns before anything is written
// to the output.
bool WriteReusingSources(void* user, const char* path, VIOWRITEPARAM& p, const MpegOptions& o) {
  const WriteJob job{user, &p};
  const VioSwitches s = CurrentSwitches();
  PlanInput in;
  in.video = p.bVideo != 0;
  in.audio = p.bAudio != 0;
  in.totalFrames = p.dwTotalFrames;
  in.totalSamples = p.dwTotalSamples;
  in.sampleRate = p.dwSampleRate;
  in.audioLayer = o.Layer();
  in.threshold = s.dtrThreshold * 100;  // the switch in percent
  bool dvNow = false, dvWrite = false, sourceIsOutput = false;
  // `asked` and dvNow carry the latest query over to `check`, which is not given the position or
  // the kind of source. A check therefore has to follow the query for its own span.
  long asked = 0;
  auto query = [&](bool video, long position, SourceSpan& span) {
    asked = position;
    const long r = AskSource(job, video, position, span, dvNow);
    if (r >= 1 && video && dvNow) dvWrite = true;
    return r;
  };
  // What a file is does not change during the write: each file is checked once per stream.
  std::map<std::tuple<bool, bool, std::string>, bool> checked;
  auto check = [&](bool video, const SourceSpan& span) {
    // Writing would destroy a source that is also the output, so one such span makes the whole
    // plan fail below.
    if (SameFile(span.name, path)) sourceIsOutput = true;
    auto known = checked.find({video, dvNow, span.name});
    if (known == checked.end()) {
      const bool fits = video ? VideoMayCopy(s, o, p, span.name, dvNow) : AudioMayCopy(s, o, span.name, dvNow);
      known = checked.emplace(std::tuple{video, dvNow, span.name}, fits).first;
    }
    const bool fits = known->second;
    // Only the file's fitness is remembered. The caller is asked for every span, even when the
    // file does not fit, as its answer may depend on the position.
    const long answer = job.Ask(video ? 1 : 2, asked, kSourceQuery, nullptr);
    return fits && answer == kMayCopy;
  };
  DriverLog("***==============FINDING ALL SEGMENT FROM AP=============*** \r\n");
  SegmentPlan plan;
  if (!PlanSegments(in, query, check, plan) || sourceIsOutput) {
    DriverLog("fnDTR_Write()  FALSE \r\n");
    return false;
  }
  for (std::size_t i = 0; i < plan.video.size(); ++i)
    DriverLog("***Video Segment= %d, %sMark In=%ld,Length=%ld, Next Frame=%ld*** \r\n", static_cast<int>(i),
              plan.video[i].name.empty() ? "Type = V_Com," : "Type = V_DTR,", plan.video[i].markIn,
              plan.video[i].length, plan.video[i].start + plan.video[i].length);
  Progress progress{job};
  bool ok = false;
  if (CopyWholeFile(p, o, plan, path)) {
    DriverLog("***File the same, so copy file only \r\n");
    ok = true;
  } else if (dvWrite && SameSources(plan.video, plan.audio)) {
    // The converter is given only the video spans, so this way is open only if the sound comes
    // from the same files in the same order.
    ok = ConvertDvToMpeg(plan.video, path, o, [&] { return progress.Frame() ? 1L : 0L; }) == 1;
  } else {
    ok = JoinPlan(job, path, o, plan, progress);
  }
  // A plain file copy has reported nothing yet, so Finish tells the caller everything here. A
  // cancel at this point removes the finished output, since false promises that nothing is left at
  // the path.
  if (ok && !progress.Finish()) {
    std::error_code ec;
    fs::remove(path, ec);
    ok = false;
  }
  DriverLog(ok ? "fnDTR_Write() return TRUE \r\n" : "fnDTR_Write()  FALSE \r\n");
  return ok;
}

}  // namespace kvmpeg2
