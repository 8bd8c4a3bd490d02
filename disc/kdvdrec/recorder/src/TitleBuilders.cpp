// What the registration keeps of a title or menu: the title object the
// title sources build from the caller's record, and beside it the stream
// attributes the title-set offer works on, the title writer's fields, the
// commands, chapters and buttons, and what the menu VOB binding takes.
#include "kdvdrec/recorder/TitleBuilders.h"

#include <algorithm>
#include <new>

#include "kdvdrec/recorder/RecorderResult.h"

namespace kdvdrec {
namespace {

// The progress weight of one photo or menu. A video title weighs its estimated sectors / 64, so a
// picture counts as much as 6400 sectors of video.
constexpr std::uint32_t kUnitsPerPicture = 100;

// Copies into a new title the fields later stages read from the object, and keeps the object
// itself through the shared pointer. withVideo is false for a menu that has only commands; its
// attrs then stay as constructed. Null means that the title couldn't be allocated.
std::unique_ptr<KdvdAuthTitle> Describe(std::shared_ptr<TitleObject> object, std::uint32_t kind, bool withVideo) {
  auto built = std::unique_ptr<KdvdAuthTitle>(new (std::nothrow) KdvdAuthTitle);
  if (built == nullptr) return nullptr;
  const TitleObject& t = *object;
  built->kind = kind;
  if (withVideo) {
    StreamAttrSet& a = built->attrs;
    a.defined = true;
    a.video = true;
    a.video0 = t.video[0];
    a.video1 = t.video[1];
    a.standard = t.pal ? 1 : 0;
    // Streams beyond the slots are left out; OpenTitleAudio applies the same limit, so the two
    // lists keep matching.
    const std::size_t audio = std::min<std::size_t>(t.audio.size(), kAudioSlots);
    for (std::size_t i = 0; i < audio; ++i) {
      AttrAudioSlot& slot = a.audio[i];
      slot.attr0 = t.audio[i].attr0;
      slot.attr1 = t.audio[i].attr1;
      slot.language = t.audio[i].language;
      slot.codeExtension = t.audio[i].codeExtension;
      slot.used = true;
    }
    a.audioCount = static_cast<std::int32_t>(audio);
    const std::size_t subpictures = std::min<std::size_t>(t.subpictureControls.size(), kSubpictureSlots);
    for (std::size_t i = 0; i < subpictures; ++i) {
      // A control that isn't valid leaves its slot empty instead of closing the gap, so the later
      // ones keep their index.
      if (!t.subpictureControls[i].valid) continue;
      AttrSubpictureSlot& slot = a.subpicture[i];
      slot.language = t.subpictureControls[i].language;
      slot.codeExtension = t.subpictureControls[i].codeExtension;
      slot.attr0 = t.subpictureControls[i].coding;
      slot.used = true;
    }
  }
  built->area.kind = static_cast<int>(kind);
  built->area.pal = t.pal;
  built->area.estimatedSectors = t.sizeEstimate;
  for (const TitleChapter& chapter : t.chapters) {
    built->area.chapterFrames.push_back(chapter.entry.entryFrame);
    built->area.chapterCommands.push_back(chapter.entry.cellCommand);
    built->chapters.push_back(chapter.entry);
  }
  built->palette = t.palette;
  built->commands.Assign(t.preCount, t.postCount, t.cellCount, t.commands.data());
  built->menuFlags = t.menuFlags;
  for (const std::string& path : t.sourcePaths) {
    built->videoPaths += path;
    // Each name gets its own NUL, so a.m2v and b.m2v lie one behind the other and c_str() adds the
    // NUL that closes the list.
    built->videoPaths.push_back('\0');
  }
  built->fileCount = std::max<int>(1, static_cast<int>(t.sourcePaths.size()));
  // Moved last, since `t` refers to the object. Moving the pointer leaves the object where it is.
  built->object = std::move(object);
  return built;
}

}  // namespace

// Like the other builders here, sets the caller's pointer only once everything has succeeded; on
// failure it keeps what it held.
HRESULT BuildVideoTitle(const KdvdVideoTitleRecord* record, std::unique_ptr<KdvdAuthTitle>* title) {
  if (record == nullptr || title == nullptr) return E_INVALIDARG;
  auto object = std::make_shared<TitleObject>();
  if (HRESULT hr = object->FromVideoFiles(*record); FAILED(hr)) return hr;
  // Passed as a copy, not moved, because the object is read again below for its size.
  auto built = Describe(object, kTitleVideo, true);
  if (built == nullptr) return E_OUTOFMEMORY;
  // A title weighs in the progress by its size.
  built->area.units = std::max<std::uint32_t>(object->sizeEstimate / 64, 1);
  *title = std::move(built);
  return S_OK;
}

HRESULT BuildStillTitle(const KdvdPhotoTitleRecord* record, std::unique_ptr<KdvdAuthTitle>* title) {
  if (record == nullptr || title == nullptr || record->slides == nullptr) return E_INVALIDARG;
  // The count serves only the progress weight; the slides themselves are taken in by FromSlides.
  int slides = 0;
  if (HRESULT hr = record->slides->GetSlideCount(&slides); FAILED(hr)) return hr;
  auto object = std::make_shared<TitleObject>();
  if (HRESULT hr = object->FromSlides(*record); FAILED(hr)) return hr;
  auto built = Describe(object, kTitleStill, true);
  if (built == nullptr) return E_OUTOFMEMORY;
  // Three slides weigh 300; a count of 0 still weighs 100.
  built->area.units = static_cast<std::uint32_t>(std::max(slides, 1)) * kUnitsPerPicture;
  *title = std::move(built);
  return S_OK;
}

// The record may be null; an all-zero one then takes its place. No progress weight is set, as
// WriteNewTitles passes over titles of this kind.
HRESULT BuildRecordedTitle(const KdvdCaptureRecord* record, const MediaInfo& info,
                           const std::vector<std::uint32_t>& cells, std::unique_ptr<KdvdAuthTitle>* title) {
  if (title == nullptr) return E_INVALIDARG;
  const KdvdCaptureRecord none{};
  auto object = std::make_shared<TitleObject>();
  if (HRESULT hr = object->FromCapture(record ? *record : none, cells, info); FAILED(hr)) return hr;
  auto built = Describe(object, kTitleRecorded, true);
  if (built == nullptr) return E_OUTOFMEMORY;
  *title = std::move(built);
  return S_OK;
}

// Takes over a title that is already on the disc. It gets no progress weight either, since
// WriteNewTitles writes only video and still titles.
HRESULT BuildOnDiscTitle(CDiscReader& disc, const KdvdOnDiscTitleRecord* record,
                         std::unique_ptr<KdvdAuthTitle>* title) {
  if (record == nullptr || title == nullptr) return E_INVALIDARG;
  auto object = std::make_shared<TitleObject>();
  if (HRESULT hr = object->FromDiscTitle(disc, *record); FAILED(hr)) return hr;
  auto built = Describe(object, kTitleOnDisc, true);
  if (built == nullptr) return E_OUTOFMEMORY;
  *title = std::move(built);
  return S_OK;
}

HRESULT BuildMenu(const KdvdMenuRecord* record, std::unique_ptr<KdvdAuthTitle>* menu) {
  if (record == nullptr || menu == nullptr) return E_INVALIDARG;
  auto object = std::make_shared<TitleObject>();
  if (HRESULT hr = object->FromMenu(*record); FAILED(hr)) return hr;
  // The object's kind settles the menu's: video files make it a moving one, slides a still, and
  // anything else has only commands and so gets neither attributes nor bind fields.
  const std::uint32_t kind = object->kind == TitleKind::VideoFiles ? kMenuMotion
                             : object->kind == TitleKind::Slides    ? kMenuStill
                                                                    : kMenuCommandsOnly;
  auto built = Describe(object, kind, kind != kMenuCommandsOnly);
  if (built == nullptr) return E_OUTOFMEMORY;
  if (record->buttons && record->buttonCount > 0) {
    // Copied, so the caller's array is needed only during this call.
    built->buttons.assign(record->buttons, record->buttons + record->buttonCount);
  }
  if (kind != kMenuCommandsOnly) {
    // The flags serve as the group, and OfferStreamAttrs refuses a set of another group, so menus
    // with different flags can't share one set of attributes.
    built->attrs.group = record->flags;
    BindMenu& bind = built->bind;
    bind.kind = static_cast<int>(kind);
    bind.pal = object->pal;
    // Only the first source path becomes the background.
    bind.background = object->sourcePaths.empty() ? std::string() : object->sourcePaths.front();
    bind.mask = object->maskPath;
    bind.firstVideoPts = object->firstVideoPts;
    bind.firstVideoDts = object->firstVideoDts;
    bind.stillDuration = object->stillDuration;
    bind.secondStill = object->stillValue2;
    bind.highlightDelay = object->highlightDelay;
    // A menu weighs as one picture, whether it moves or not.
    bind.units = static_cast<int>(kUnitsPerPicture);
  }
  *menu = std::move(built);
  return S_OK;
}

}  // namespace kdvdrec
