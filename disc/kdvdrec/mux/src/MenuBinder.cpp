/*
 * Binds a list of menus into one VOB file, with one multiplexer run and one writer segment per
 * menu. BindMenus sets up clock, audio and highlight mask, runs the still or the motion path, and
 * lets SplitMenuCells turn the resulting VOBUs into one or two cells. Those cells go both to the
 * menu's navigation page and to the writer, which needs them when it completes the file after the
 * last menu. The menus are input and output at once: their page is filled in and a still's
 * duration may be cleared.
 */
#include "kdvdrec/mux/MenuBinder.h"

#include <algorithm>

#include "kdvdrec/media/MediaLog.h"
#include "kdvdrec/media/SpuSources.h"
#include "kdvdrec/media/StillPictureSource.h"
#include "kdvdrec/nav/PlaybackTime.h"

namespace kdvdrec {

// The VOBUs must be in ascending order, and endSector is the sector after the last one. With two
// cells, the second begins at the last VOBU that starts no later than the highlight delay. For
// starts 0, 15, 30 and 45 and a delay of 20 that is the VOBU at 15, so the first cell lasts 15
// frames.
HRESULT SplitMenuCells(const std::vector<MenuVobu>& vobus, int firstVobuIndex, std::uint32_t endSector, int cells,
                       int highlightDelay, std::uint32_t totalFrames, bool pal, std::uint8_t stillTime,
                       std::vector<NavMenuCell>* page, std::vector<KdvdVobWriter::Cell>* writerCells) {
  if (vobus.empty() || cells < 1 || cells > 2) return E_INVALIDARG;
  const std::uint32_t delay = static_cast<std::uint32_t>(std::max(highlightDelay, 0));
  // The walk: VOBUs after the first open the next cell once their start passes
  // the limit (0 for the first cell, then the highlight delay).
  int opened = 0;
  std::uint32_t limit = 0;
  for (std::size_t i = 1; i < vobus.size() && opened < cells; ++i) {
    if (vobus[i].startFrame > limit) {
      ++opened;
      limit = delay;
    }
  }
  // One cell short is accepted if the delay still falls inside the menu: starts 0 and 15 with a
  // delay of 20 open just one cell in the walk, yet pass when the menu has 30 frames.
  const bool ok = opened == cells || (opened == cells - 1 && delay < totalFrames);
  if (!ok) return KDVD_E_RANGE;
  std::vector<std::size_t> starts = {0};
  if (cells == 2) {
    std::size_t second = 0;
    for (std::size_t i = 0; i < vobus.size(); ++i)
      if (vobus[i].startFrame <= delay) second = i;
    // The first cell keeps at least its first VOBU.
    starts.push_back(std::max<std::size_t>(second, 1));
    if (starts[1] >= vobus.size()) return KDVD_E_RANGE;
  }
  page->clear();
  writerCells->clear();
  for (std::size_t c = 0; c < starts.size(); ++c) {
    const std::size_t first = starts[c];
    const std::size_t last = c + 1 < starts.size() ? starts[c + 1] - 1 : vobus.size() - 1;
    const std::uint32_t startFrame = vobus[first].startFrame;
    // A cell ends where the next one starts, so the cell lengths add up to totalFrames.
    const std::uint32_t endFrame = c + 1 < starts.size() ? vobus[starts[c + 1]].startFrame : totalFrames;
    const std::uint32_t lastEnd = last + 1 < vobus.size() ? vobus[last + 1].sector - 1 : endSector - 1;
    NavMenuCell cell;
    cell.playbackTime = FramesToPlaybackTime(endFrame - std::min(endFrame, startFrame), pal);
    cell.firstVobuStart = vobus[first].sector;
    cell.lastVobuStart = vobus[last].sector;
    cell.lastVobuEnd = lastEnd;
    cell.cellId = static_cast<std::uint16_t>(c + 1);
    page->push_back(cell);
    KdvdVobWriter::Cell w;
    w.startFrame = startFrame;
    w.firstVobu = firstVobuIndex + static_cast<int>(first);
    w.lastVobu = firstVobuIndex + static_cast<int>(last);
    w.playbackTime = cell.playbackTime;
    w.firstVobuPack = cell.firstVobuStart;
    w.lastVobuPack = cell.lastVobuStart;
    w.lastPack = lastEnd;
    // The pause belongs after the last cell; on the first of two it would hold playback before the
    // second is reached.
    if (c + 1 == starts.size()) w.stillTime = stillTime;
    writerCells->push_back(w);
  }
  return S_OK;
}

HRESULT BindMenus(std::vector<BindMenu>& menus, int filterMode, const std::string& vobPath, IKdvdProgress* progress,
                  BindMenuResult* out) {
  if (!out) return E_POINTER;
  KdvdVobWriter writer;
  if (HRESULT hr = writer.Open(vobPath); FAILED(hr)) return hr;
  int unitSum = 0;
  for (const BindMenu& m : menus) unitSum += std::max(m.units, 0);
  // Keeps the divisions below valid when no menu has units.
  unitSum = std::max(unitSum, 1);
  int unitsDone = 0;
  int vobId = 0;
  for (std::size_t index = 0; index < menus.size(); ++index) {
    BindMenu& menu = menus[index];
    // A skipped menu gets no segment and no VOB number, which keeps vobId equal to the segment
    // number that the writer's Finish stores in the packs.
    if (menu.kind == 0) continue;
    MediaLogTimed("BindMenu: vts %d, menu %d", 0, static_cast<int>(index + 1));
    // Frame duration in 90 kHz ticks: 3600 at 25 frames per second, 3003 at 30000/1001.
    const int d = menu.pal ? 3600 : 3003;
    const int cells = menu.highlightDelay != 0 ? 2 : 1;
    const bool audio = !menu.audio.path.empty();
    if (audio && (menu.audio.entry < 0 || menu.audio.entry >= 8)) return E_INVALIDARG;
    const int byteRate = std::max(menu.audio.bitRate / 8, 1);
    CSuperMux mux;
    mux.pal = menu.pal;
    mux.frameDuration = d;
    mux.progress = progress;
    // Each menu owns a share of the progress by its units: after a menu of 1 unit, one of 3 units
    // starts at 25 and spans 75.
    mux.progressBase = unitsDone * 100 / unitSum;
    mux.progressSpan = menu.units * 100 / unitSum;
    int startDelay = kMenuStartDelay;
    std::int64_t audioShift = 0;
    const int firstVobu = static_cast<int>(writer.Vobus().size());
    KdvdVobWriter::Sink sink(writer);
    HRESULT hr = S_OK;
    if (menu.kind == 1) {
      MenuStill still;
      const int seconds = menu.stillDuration < 255 ? menu.stillDuration : 0;
      // A duration below 255 goes to Prepare as seconds and is then cleared, so that the cell and
      // the page don't add a still time on top. At 255, the DVD value for an endless still, 0 is
      // passed and the value stays as still time.
      if (menu.stillDuration < 255) menu.stillDuration = 0;
      if (hr = still.Prepare(menu.background.c_str(), filterMode, seconds); FAILED(hr)) return hr;
      mux.startTime = kMenuStartDelay;
      mux.firstPts = static_cast<std::uint32_t>(kMenuStartDelay + d);
      mux.scrFloorOffset = 0;
      if (audio) {
        mux.SetAudioCount(1);
        // Lower bit rates get a longer lead, up to the cap: 448000 bits per second give 3336
        // ticks, while 192000 would give 7785 and is cut to 3892.
        mux.Audio(0).audioLead = std::min(186840000 / byteRate, 3892);
        mux.Audio(0).repeatCount = menu.audio.repeatCount;
        if (hr = mux.Audio(0).Open(menu.audio.codec, menu.audio.path.c_str(), menu.audio.selector, menu.audio.fileCount,
                                   mux.firstPts, menu.audio.streamNumber);
            FAILED(hr))
          return hr;
      }
      if (!menu.mask.empty()) {
        mux.SetSubpictureCount(1);
        std::uint8_t highlight[kHighlightInfoSize] = {};
        // The highlight delay counts from the first picture, so a delay of 0 puts the mask at
        // exactly firstPts.
        if (hr = mux.Subpicture(0).OpenMask(menu.mask.c_str(), static_cast<std::int64_t>(menu.highlightDelay + 1) * d + kMenuStartDelay,
                                            menu.pal ? 2 : 1, highlight);
            FAILED(hr))
          return hr;
      }
      hr = mux.MuxStills(&still, &sink);
    } else {
      // Without a DTS, one frame before the PTS is assumed; -1 means that neither is known and the
      // audio stays unshifted.
      const std::int64_t dts = menu.firstVideoDts >= 0 ? menu.firstVideoDts : (menu.firstVideoPts >= 0 ? menu.firstVideoPts - d : -1);
      if (audio) {
        if (menu.audio.startPts >= 0 && dts >= 0) {
          const std::int64_t a = menu.audio.startPts - d;
          if (dts < a) {
            audioShift = a - dts;
          } else if (dts > a) {
            audioShift = -(dts - a);
            // Audio that begins before the video gets a negative shift, and the start is delayed
            // enough to keep its time stamps positive. With dts 7000 and a 1000 the shift is -6000
            // and the start delay at least 11000.
            if (dts - a + 5000 > kMenuStartDelay) startDelay = static_cast<int>(dts - a + 5000);
          }
        }
      }
      mux.startTime = startDelay;
      mux.firstPts = static_cast<std::uint32_t>(startDelay + d);
      // The clock moves by the same amount as the time stamps, so the distance between SCR and
      // first PTS stays the same for any start delay.
      mux.scrFloorOffset = startDelay - kMenuStartDelay;
      if (audio) {
        mux.SetAudioCount(1);
        mux.Audio(0).audioLead = std::min(186840000 / byteRate, 3 * d);
        mux.Audio(0).repeatCount = menu.audio.repeatCount;
        mux.Audio(0).ptsOffset = static_cast<int>(audioShift);
        if (hr = mux.Audio(0).Open(menu.audio.codec, menu.audio.path.c_str(), menu.audio.selector, menu.audio.fileCount,
                                   mux.firstPts, menu.audio.streamNumber);
            FAILED(hr))
          return hr;
      }
      if (!menu.mask.empty()) {
        mux.SetSubpictureCount(1);
        std::uint8_t highlight[kHighlightInfoSize] = {};
        if (hr = mux.Subpicture(0).OpenMask(menu.mask.c_str(), static_cast<std::int64_t>(menu.highlightDelay + 1) * d + startDelay,
                                            menu.pal ? 2 : 1, highlight);
            FAILED(hr))
          return hr;
      }
      hr = mux.MuxVideo(menu.background.c_str(), 1, &sink);
    }
    if (FAILED(hr)) return hr;
    ++vobId;
    auto& segment = writer.AddSegment(mux.firstVobuPts, mux.endPts, static_cast<std::uint32_t>(mux.frameCount), menu.pal, cells);
    // The split works on frames without the no-video bit and only on this menu's VOBUs.
    std::vector<MenuVobu> vobus;
    for (std::size_t i = static_cast<std::size_t>(segment.firstVobu); i < writer.Vobus().size(); ++i)
      vobus.push_back({writer.Vobus()[i].frame & 0x7FFFFFFFu, writer.Vobus()[i].pack});
    std::vector<NavMenuCell> page;
    std::vector<KdvdVobWriter::Cell> writerCells;
    if (hr = SplitMenuCells(vobus, firstVobu, writer.PackCount(), cells, menu.highlightDelay,
                            static_cast<std::uint32_t>(mux.frameCount), menu.pal, static_cast<std::uint8_t>(menu.stillDuration),
                            &page, &writerCells);
        FAILED(hr))
      return hr;
    // Has to happen before the writer's Finish, which reads the cells for elapsed times and search
    // ranges.
    segment.cells = writerCells;
    menu.page.kind = menu.kind;
    // Stream marks of the menu's chain: its audio stream's entry names the
    // decoding number, the highlight mask is sub-picture stream 0.
    menu.page.audioControl = {};
    menu.page.subpictureControl = {};
    if (audio) {
      menu.page.audioControl[static_cast<std::size_t>(menu.audio.entry)] =
          static_cast<std::uint8_t>(0x80 | (menu.audio.streamNumber & 7));
    }
    if (!menu.mask.empty()) menu.page.subpictureControl[0] = 0x80;
    menu.page.stillTime = static_cast<std::uint8_t>(menu.stillDuration);
    menu.page.totalTime = FramesToPlaybackTime(static_cast<std::uint64_t>(mux.frameCount), menu.pal);
    for (NavMenuCell& c : page) c.vobId = static_cast<std::uint16_t>(vobId);
    menu.page.cells = page;
    unitsDone += menu.units;
  }
  // Runs once for the whole file, without progress, because the menus' shares have already covered
  // the full range.
  if (HRESULT hr = writer.Finish(nullptr); FAILED(hr)) return hr;
  out->sectors = writer.PackCount();
  out->vobus.clear();
  for (const auto& v : writer.Vobus()) out->vobus.push_back(v.pack);
  writer.Close();
  return S_OK;
}

}  // namespace kdvdrec
