// The compiler core's records: the project's titles, menus and their
// streams as the authoring engine takes them.
#include "dvd/CompilerContent.h"
#include "dvd/KLXDvdCompilerCore.h"

namespace discplan {

using namespace dvdnav;
using namespace dvdcompile;

// ---- records ---------------------------------------------------------------------

HRESULT KLXDvdCompilerCore::ChapterEntries(IUnknown* item, const kdvdrec::KdvdChapterEntry** entries, DWORD* count) {
  // An item that doesn't offer the chapter list isn't an error: it counts as having no chapters
  // and still yields the single default entry below.
  auto* chapters = AskRaw<IKXChapterList>(item, IID_IKXChapterList);
  const LONG n = chapters != nullptr ? chapters->ChapterCount() : 0;
  // At least one entry is allocated, because the count handed back is never below 1. With three
  // chapters the list has 3 entries and count is 3; with none it has 1 entry and count is 1.
  auto* list = Keep<kdvdrec::KdvdChapterEntry>(n > 0 ? static_cast<size_t>(n) : 1);
  for (LONG i = 0; i < n; ++i) {
    LONG first = 0, value = 0;
    DWORD flags = 0;
    // A failure on one chapter gives up the whole list. The outputs are written after the loop, so
    // the caller's pointer and count stay untouched in that case.
    if (HRESULT hr = chapters->GetChapterInfo(i, &first, &value, &flags); FAILED(hr)) return hr;
    list[i].entryFrame = static_cast<std::uint32_t>(first);
    // The command value is narrowed to a byte, so only its low 8 bits reach the record. The flags
    // read with it are not carried over.
    list[i].cellCommand = static_cast<std::uint8_t>(value);
  }
  *entries = list;
  *count = n > 0 ? static_cast<DWORD>(n) : 1;  // a mark at frame 0 when there is none
  return S_OK;
}

// Turns the item's audio streams into one array of records. Both outputs are cleared first, so an
// item without the interface or without streams succeeds with a null array and a count of 0,
// unlike ChapterEntries, which substitutes a default entry.
HRESULT KLXDvdCompilerCore::AudioStreams(IUnknown* item, const kdvdrec::KdvdAudioRecord** records,
                                         std::uint8_t* count) {
  *records = nullptr;
  *count = 0;
  auto* streams = AskRaw<IKXAudioStreams>(item, IID_IKXAudioStreams);
  const LONG n = streams != nullptr ? streams->AudioStreamCount() : 0;
  if (n <= 0) return S_OK;
  // Eight streams are accepted and a ninth fails the whole record. The check comes before the
  // allocation, and it also keeps the count well within the byte it is returned in.
  if (n > 8) return KX_E_STREAM;
  auto* list = Keep<kdvdrec::KdvdAudioRecord>(static_cast<size_t>(n));
  for (LONG i = 0; i < n; ++i) {
    IKXAudioStream* stream = nullptr;
    // A call that succeeds but delivers no stream is turned into E_FAIL, so the code below can use
    // the pointer without testing it again.
    if (HRESULT hr = streams->GetAudioStream(i, &stream); FAILED(hr) || stream == nullptr) return FAILED(hr) ? hr : E_FAIL;
    char name[kPathBytes] = {};
    stream->GetName(name);
    WORD m = 0;
    BYTE extension = 0, mode = 0, t = 0, u = 0;
    LONG word = 0;
    stream->GetMN(&m, &extension);
    stream->GetModeByte(&mode);
    stream->GetL(&word);
    stream->GetT(&t);
    stream->GetU(&u);
    // The text has to be kept separately: name is a local of this pass, and a record pointing
    // straight at it would dangle once the pass ends.
    list[i].path = KeepText(name);
    list[i].language = m;
    list[i].codeExtension = extension;
    list[i].flags = mode;
    list[i].word = static_cast<std::uint32_t>(word);
    list[i].channelAssignment = t;
    list[i].repeatCount = u;
    // Everything needed has been copied by now, so the reference from GetAudioStream can be given
    // back.
    stream->Release();
  }
  *records = list;
  *count = static_cast<std::uint8_t>(n);
  return S_OK;
}

// Joins two separate lists of the item, the source files and the streams that show them, with the
// palette into one record. The sources decide whether there is a record at all: without them the
// result is S_OK with a null list, even if streams are declared.
HRESULT KLXDvdCompilerCore::SubpicturePart(IUnknown* item, const kdvdrec::KdvdSubpictureList** out) {
  *out = nullptr;
  auto* sources = AskRaw<IKXSubpictureSources>(item, IID_IKXSubpictureSources);
  auto* streams = AskRaw<IKXSubpictureStreams>(item, IID_IKXSubpictureStreams);
  const LONG sourceCount = sources != nullptr ? sources->SubpictureSourceCount() : 0;
  const LONG streamCount = streams != nullptr ? streams->SubpictureStreamCount() : 0;
  // Both limits are checked before the early return, so too many streams is an error even for an
  // item with no sources. Each list has its own error code, which tells the caller which one was
  // too long.
  if (sourceCount > kdvdrec::kMaxSubpictureStreams) return KX_E_COMPILER_9;
  if (streamCount > kdvdrec::kMaxSubpictureStreams) return KX_E_SUBPICTURE_STREAM;
  if (sourceCount <= 0) return S_OK;
  auto* list = Keep<kdvdrec::KdvdSubpictureList>();
  auto* sourceList = Keep<kdvdrec::KdvdSubpictureSource>(static_cast<size_t>(sourceCount));
  for (LONG i = 0; i < sourceCount; ++i) {
    IKXSubpictureSource* source = nullptr;
    if (HRESULT hr = sources->GetSubpictureSource(i, &source); FAILED(hr) || source == nullptr) {
      return FAILED(hr) ? hr : E_FAIL;
    }
    char path[kPathBytes] = {};
    BYTE id = 0;
    source->GetFile(path, &id);
    sourceList[i].path = KeepText(path);
    // The byte that GetFile returns beside the path goes into the flags field unchanged.
    sourceList[i].flags = id;
    source->Release();
  }
  // With no streams one entry is still allocated, so the pointer has storage behind it, but
  // streamCount below stays 0 and the spare entry is not announced to the reader.
  auto* streamList = Keep<kdvdrec::KdvdSubpictureStream>(streamCount > 0 ? static_cast<size_t>(streamCount) : 1);
  for (LONG i = 0; i < streamCount; ++i) {
    IKXSubpictureStream* stream = nullptr;
    if (HRESULT hr = streams->GetSubpictureStream(i, &stream); FAILED(hr) || stream == nullptr) {
      return FAILED(hr) ? hr : E_FAIL;
    }
    WORD code = 0;
    BYTE extension = 0, number = 0;
    stream->GetLanguage(&code, &extension);
    stream->GetStreamNumber(&number);
    // Four display stream numbers are written directly into the kept entry, in the order of its
    // streams array.
    stream->GetDisplayStreams(&streamList[i].streams[0], &streamList[i].streams[1], &streamList[i].streams[2],
                              &streamList[i].streams[3]);
    streamList[i].language = code;
    streamList[i].codeExtension = extension;
    streamList[i].streamNumber = number;
    stream->Release();
  }
  // The 16 palette colours come from the stream interface, not from the sources. An item that has
  // only sources skips the loop and keeps the colours as Keep delivered them.
  for (LONG i = 0; i < 16 && streams != nullptr; ++i) {
    kdvdrec::KdvdColour& c = list->colours[i];
    streams->GetPaletteEntry(i, &c.r, &c.g, &c.b, &c.a);
  }
  // The list is filled in and handed out last, so a failure in either loop leaves the caller with
  // the null set at the start.
  list->sourceCount = static_cast<std::uint32_t>(sourceCount);
  list->sources = sourceList;
  list->streamCount = static_cast<std::uint32_t>(streamCount);
  list->streams = streamList;
  *out = list;
  return S_OK;
}

// Builds the record of a title made from a video file. Chapters, commands, audio streams and
// subpictures come from the shared helpers, and any failure among them abandons the record before
// out is set.
HRESULT KLXDvdCompilerCore::VideoTitleRecord(const TitleRef& ref, KdvdVideoTitleRecord** out) {
  auto* video = Peek<IKXVideoTitle>(ref.item, IID_IKXVideoTitle);
  if (video == nullptr) return E_FAIL;
  auto* record = Keep<KdvdVideoTitleRecord>();
  char file[kPathBytes] = {};
  LONG e = 0, f = 0;
  WORD value = 0;
  if (HRESULT hr = video->GetFile(file, &e, &f, &value, 0); FAILED(hr)) return hr;
  // The paths field is filled as a list holding one name: the name gets a zero of its own inside
  // the string, and fileCount says 1. A title without a file gets a null list and a count of 0.
  std::string paths = file;
  paths.push_back('\0');
  record->paths = file[0] != 0 ? KeepText(paths) : nullptr;
  record->fileCount = file[0] != 0 ? 1 : 0;
  char audio[kPathBytes] = {};
  LONG audioValue = 0;
  // The result of GetAudio is not tested. Because the buffer starts zeroed, a title that writes
  // nothing to it ends up with an empty audio path.
  video->GetAudio(audio, &audioValue);
  record->audioPath = KeepText(audio);
  record->audioWord = static_cast<std::uint32_t>(audioValue);
  record->audioFlags = 64;
  record->videoBits = video->GetC();
  record->wideDisplayMode = video->GetD();
  const kdvdrec::KdvdChapterEntry* chapters = nullptr;
  DWORD count = 0;
  if (HRESULT hr = ChapterEntries(ref.item, &chapters, &count); FAILED(hr)) return hr;
  record->chapters = chapters;
  record->chapterCount = static_cast<std::uint16_t>(count);
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  // One array carries all the commands of the title, and the three counts tell how many belong to
  // each group, so the pointer and the counts must be stored together.
  if (HRESULT hr = CopyCommands(CommandsOf(ref.item), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  // The helpers write straight into the record's fields. Both clear their outputs first, so a
  // title without extra streams gets null pointers here.
  if (HRESULT hr = AudioStreams(ref.item, &record->audioRecords, &record->audioRecordCount); FAILED(hr)) return hr;
  if (HRESULT hr = SubpicturePart(ref.item, &record->subpictures); FAILED(hr)) return hr;
  *out = record;
  return S_OK;
}

// Builds the record of a slide show title. It takes no chapters; the pictures are reached through
// a provider interface rather than copied into the record.
HRESULT KLXDvdCompilerCore::StillTitleRecord(const TitleRef& ref, KdvdPhotoTitleRecord** out) {
  auto* image = Peek<IKXImageTitle>(ref.item, IID_IKXImageTitle);
  if (image == nullptr) return E_FAIL;
  auto* source = Peek<IKXSlideSource>(ref.item, IID_IKXSlideSource);
  // A missing slide source and an empty one are reported alike, with a code of their own, while an
  // item that isn't an image title at all gives E_FAIL above.
  if (source == nullptr || source->SlideCount() < 1) return KX_E_NO_SLIDES;
  auto* record = Keep<KdvdPhotoTitleRecord>();
  // The provider is asked of the slide source and not of the title. The record holds only the
  // pointer, so the source has to stay alive for as long as the record is in use.
  record->slides = Peek<kdvdrec::IKdvdSlideProvider>(source, IID_IKdvdSlideProvider);
  record->pal = static_cast<std::uint16_t>(image->GetVideoStandard());
  char audio[kPathBytes] = {};
  LONG audioValue = 0;
  image->GetAudio(audio, &audioValue);
  record->audioPath = KeepText(audio);
  record->audioFlags = 64;
  record->videoBits = image->GetC();
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(ref.item), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  if (HRESULT hr = AudioStreams(ref.item, &record->audioRecords, &record->audioRecordCount); FAILED(hr)) return hr;
  if (HRESULT hr = SubpicturePart(ref.item, &record->subpictures); FAILED(hr)) return hr;
  *out = record;
  return S_OK;
}

// Builds the record of a title that is already on the disc. It is named by its index instead of a
// file, so just its chapters and commands are supplied; audio and subpicture streams are not
// collected.
HRESULT KLXDvdCompilerCore::OnDiscTitleRecord(const TitleRef& ref, KdvdOnDiscTitleRecord** out) {
  auto* onDisc = Peek<IKXOnDiscTitle>(ref.item, IID_IKXOnDiscTitle);
  if (onDisc == nullptr) return E_FAIL;
  auto* record = Keep<KdvdOnDiscTitleRecord>();
  record->titleIndex = static_cast<std::uint32_t>(onDisc->GetOnDiscValue());
  const kdvdrec::KdvdChapterEntry* chapters = nullptr;
  DWORD count = 0;
  if (HRESULT hr = ChapterEntries(ref.item, &chapters, &count); FAILED(hr)) return hr;
  record->chapters = chapters;
  record->chapterCount = count;
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(ref.item), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  *out = record;
  return S_OK;
}

// Builds a menu record in three steps: the buttons, the colours with their contrast, and the
// timing values, which are adjusted to the kind of background before they are stored.
HRESULT KLXDvdCompilerCore::MenuRecord(IKXMenu* menu, KdvdMenuRecord** out) {
  auto* record = Keep<KdvdMenuRecord>();
  auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  const LONG count = buttons != nullptr ? buttons->ButtonCount() : 0;
  // A menu without buttons is allowed. The button fields are then not touched, and count == 0 is
  // used again below to treat the menu as one that stays up indefinitely.
  if (count > 0) {
    auto* list = Keep<kdvdrec::KdvdMenuButton>(static_cast<size_t>(count));
    for (LONG b = 0; b < count; ++b) {
      IKXButton* button = nullptr;
      if (HRESULT hr = buttons->GetButton(b, &button); FAILED(hr) || button == nullptr) return FAILED(hr) ? hr : E_FAIL;
      LONG r[8] = {};
      button->GetRect1(&r[0], &r[1], &r[2], &r[3]);
      // The second rectangle call doesn't deliver a rectangle here: its four values are stored as
      // the up, down, left and right neighbours of the button.
      button->GetRect2(&r[4], &r[5], &r[6], &r[7]);
      kdvdrec::KdvdMenuButton& entry = list[b];
      entry.x1 = static_cast<std::uint32_t>(r[0]);
      entry.x2 = static_cast<std::uint32_t>(r[1]);
      entry.y1 = static_cast<std::uint32_t>(r[2]);
      entry.y2 = static_cast<std::uint32_t>(r[3]);
      entry.up = static_cast<std::uint32_t>(r[4]);
      entry.down = static_cast<std::uint32_t>(r[5]);
      entry.left = static_cast<std::uint32_t>(r[6]);
      entry.right = static_cast<std::uint32_t>(r[7]);
      entry.autoAction = button->IsFlagSet() ? 1 : 0;
      // The command is optional. A button without this interface keeps the command bytes as Keep
      // delivered them.
      if (auto* command = AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand)) command->GetCommand(entry.command.bytes);
    }
    record->buttons = list;
    record->buttonCount = static_cast<std::uint16_t>(count);
  }
  // These tables map the colour index of the menu to the separately named fields: 0 is the
  // pattern, 1 the background, 2 and 3 the emphasis colours. Reordering them would swap colours in
  // the record.
  kdvdrec::KdvdColour* selection[4] = {&record->selectionPattern, &record->selectionBackground,
                                       &record->selectionEmphasis1, &record->selectionEmphasis2};
  kdvdrec::KdvdColour* action[4] = {&record->actionPattern, &record->actionBackground, &record->actionEmphasis1,
                                    &record->actionEmphasis2};
  for (LONG i = 0; i < 4; ++i) {
    COLORREF colour = 0;
    BYTE contrast = 0;
    menu->GetSelectionColourRgb(i, &selection[i]->r, &selection[i]->g, &selection[i]->b);
    menu->GetSelectionColour(i, &colour, &contrast);
    // The contrast moves into the upper half of the alpha byte: 15 becomes 240 and 8 becomes 128.
    // The colour fetched along with it is ignored, since the RGB call has already filled r, g and
    // b.
    selection[i]->a = static_cast<std::uint8_t>(contrast << 4);
    menu->GetActionColourRgb(i, &action[i]->r, &action[i]->g, &action[i]->b);
    menu->GetActionColour(i, &colour, &contrast);
    action[i]->a = static_cast<std::uint8_t>(contrast << 4);
  }
  DWORD pre = 0, post = 0, cell = 0;
  const KdvdCommand* commands = nullptr;
  if (HRESULT hr = CopyCommands(CommandsOf(menu), &pre, &post, &cell, &commands); FAILED(hr)) return hr;
  record->preCommandCount = pre;
  record->postCommandCount = post;
  record->cellCommandCount = cell;
  record->commands = commands;
  // M1 numeric selection, M2 still time, M3 audio repeats, M4 start button,
  // M5 no highlight.
  BYTE m[5] = {};
  menu->GetM1(&m[0]);
  menu->GetM2(&m[1]);
  menu->GetM3(&m[2]);
  menu->GetM4(&m[3]);
  menu->GetM5(&m[4]);
  char still[kPathBytes] = {}, highlight[kPathBytes] = {}, video[kPathBytes] = {}, audio[kPathBytes] = {};
  menu->GetStillImage(still);
  menu->GetHighlightImage(highlight);
  menu->GetMotionMenu(video);
  menu->GetBackgroundAudio(audio);
  // The highlight image is kept for each kind of menu, before the branch on the background.
  record->maskPath = KeepText(highlight);
  // A motion video takes precedence: when there is one, neither the still image nor the background
  // audio is put into the record.
  if (video[0] != 0) {
    record->videoPath = KeepText(video);
    if (auto* menu2 = Peek<IKXMenu>(menu, IID_IKXMenu2)) {
      char path[kPathBytes] = {};
      LONG p = 0, q = 0;
      // Only the first number is used, as the highlight delay. The path and q are there to satisfy
      // the call, and a failure just leaves the delay unset.
      if (SUCCEEDED(menu2->GetMotionMenuEx(path, &p, &q))) record->highlightDelay = static_cast<std::uint32_t>(p);
    }
    // Has to be worked out before m[1] is cleared. With 3 buttons and a still time of 10, the
    // record gets still time 0, flags 0 and the start button as given; with 255, or with no
    // buttons, it gets still time 0, start button 0 and flags 1.
    const bool indefinite = m[1] == 255 || count == 0;
    m[1] = 0;
    if (indefinite) {
      m[3] = 0;
      m[4] = 1;
    } else {
      m[4] = 0;
    }
  } else {
    if (audio[0] != 0) {
      record->audioPath = KeepText(audio);
      m[4] = 0;
      // The same rule as for motion video, applied to a still picture with audio. Without audio
      // this block is skipped and the five values go into the record as the menu gave them, a
      // still time of 255 included.
      if (m[1] == 255 || count == 0) {
        m[1] = 0;
        m[3] = 0;
        m[4] = 1;
      } else {
        m[1] = 0;
      }
    }
    record->backgroundPath = KeepText(still);
  }
  record->numericButtons = m[0];
  record->stillSeconds = m[1];
  record->audioRepeatCount = m[2];
  record->firstButton = m[3];
  record->flags = m[4];
  *out = record;
  return S_OK;
}

}  // namespace discplan
