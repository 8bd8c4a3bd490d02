/*
 * Holds two COM classes: one puts the text of a single DVD command into a caller's buffer, the
 * other writes a whole project to a log as a readable listing. For the listing, WriteScript checks
 * its arguments and starts a ScriptRun, which walks first play, VCD title, titles, menus and play
 * lists in that order. Each block method writes its own heading and then its chapters, buttons or
 * items, all through Line. Play lists refer to other objects by GUID, so they are resolved against
 * the project to show positions. With few exceptions, the first failure ends the run and its code
 * is returned.
 */
#include "DiscTools.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ContentObject.h"

namespace discplan {

namespace {

// Cuts the text at 599 characters. A path of at most 259 characters fits together with its label.
__attribute__((format(printf, 1, 2))) std::string ScriptText(const char* format, ...) {
  char text[600];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string GuidText(const GUID* guid) { return guid ? platform::GuidToString(*guid) : std::string(); }

}  // namespace

// ---- the command decoder class -----------------------------------------------

KLXDVDCmdParser::KLXDVDCmdParser(platform::ServerLock*) {}

// Leaves the unnamed `counted` flag true, so every pointer answered here carries a reference the
// client must release.
void* KLXDVDCmdParser::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXDVDCmdText)) return static_cast<IKLXDVDCmdText*>(this);
  if (IsEqualIID(riid, IID_IKLXDVDCmdParser) || IsEqualIID(riid, platform::IID_IDispatchSlots)) return static_cast<IKXDual*>(this);
  return nullptr;
}

// A command that decodes to nothing still succeeds and leaves an empty string in the buffer. The
// decoder's texts stay within 519 characters, so a caller's buffer of 520 bytes holds any of them
// with the terminating zero.
HRESULT KLXDVDCmdParser::CommandToText(const BYTE* command, char* text) {
  if (command == nullptr || text == nullptr) return E_FAIL;
  const std::string decoded = decoder_.Decode(command);
  std::memcpy(text, decoded.c_str(), decoded.size() + 1);
  return S_OK;
}

// ---- the script writer ---------------------------------------------------------

KLXDiscScriptWriter::KLXDiscScriptWriter(platform::ServerLock*) {}

// The writer's own dual interface and the plain dispatch interface share one pointer; script
// writing is reached only through IID_IKLXDiscScript.
void* KLXDiscScriptWriter::Lookup(REFIID riid, bool&) {
  if (IsEqualIID(riid, IID_IKLXDiscScript)) return static_cast<IKLXDiscScript*>(this);
  if (IsEqualIID(riid, IID_IKLXDiscScriptWriter) || IsEqualIID(riid, platform::IID_IDispatchSlots)) {
    return static_cast<IKXDual*>(this);
  }
  return nullptr;
}

namespace {

// One run of WriteScript over one project and one log.
class ScriptRun {
 public:
  // Both pointers are borrowed: no reference is taken, so the caller must keep the two objects
  // alive for the whole run.
  ScriptRun(IKXContent* content, logkeeper::IKLXLogFile* log) : content_(content), log_(log) {}

  // Closes the log itself after the last line, so the caller cannot go on writing to it after a
  // success. Close is reached only when every step before it succeeded.
  HRESULT Run() {
    HRESULT hr = S_OK;
    IUnknown* first = nullptr;
    // A missing first play has to come back as success with a null pointer, which skips the
    // section and its heading. A failure code would end the whole listing.
    if (FAILED(hr = content_->GetFirstPlay(&first))) return hr;
    if (first != nullptr) {
      if (FAILED(hr = Line(0, "== First Play Title =="))) return hr;
      // There is only one such title, so its position is always 1.
      if (FAILED(hr = TitleBlock(first, 1))) return hr;
      if (FAILED(hr = Line(0, ""))) return hr;
    }
    IUnknown* vcd = nullptr;
    if (FAILED(hr = content_->GetVcdTitle(&vcd))) return hr;
    if (vcd != nullptr) {
      if (FAILED(hr = Line(0, "== VCD/SVCD Title =="))) return hr;
      if (FAILED(hr = TitleBlock(vcd, 1))) return hr;
      if (FAILED(hr = Line(0, ""))) return hr;
    }
    if (const LONG n = content_->TitleCount(); n > 0) {
      if (FAILED(hr = Line(0, "== All titles =="))) return hr;
      for (LONG i = 0; i < n; ++i) {
        IUnknown* title = nullptr;
        if (FAILED(hr = content_->GetTitle(i, &title))) return hr;
        // The project counts from 0 and the listing from 1, so GetTitle(0) is shown as title 1.
        // Menus, play lists, chapters and buttons follow the same rule.
        if (FAILED(hr = TitleBlock(title, i + 1))) return hr;
        if (FAILED(hr = Line(0, ""))) return hr;
      }
      if (FAILED(hr = Line(0, "== End of All Titles =="))) return hr;
      if (FAILED(hr = Line(0, "======================="))) return hr;
    }
    if (const LONG n = content_->MenuCount(); n > 0) {
      if (FAILED(hr = Line(0, "== All menus =="))) return hr;
      for (LONG i = 0; i < n; ++i) {
        IKXMenu* menu = nullptr;
        if (FAILED(hr = content_->GetMenu(i, &menu))) return hr;
        if (FAILED(hr = MenuBlock(menu, i + 1))) return hr;
        if (FAILED(hr = Line(0, ""))) return hr;
      }
      if (FAILED(hr = Line(0, "End of all menus"))) return hr;
      if (FAILED(hr = Line(0, "======================="))) return hr;
    }
    if (const LONG n = content_->PlayListCount(); n > 0) {
      if (FAILED(hr = Line(0, "== All play list =="))) return hr;
      for (LONG i = 0; i < n; ++i) {
        IKXPlayList* list = nullptr;
        if (FAILED(hr = content_->GetPlayList(i, &list))) return hr;
        if (FAILED(hr = PlayListBlock(list, i + 1))) return hr;
        if (FAILED(hr = Line(0, ""))) return hr;
      }
      if (FAILED(hr = Line(0, "== end All play list =="))) return hr;
      if (FAILED(hr = Line(0, "======================="))) return hr;
    }
    // Calls the log directly because the last argument is TRUE here, while Line passes FALSE.
    if (FAILED(hr = log_->WriteLine(0, "=================== End of Log =================================", FALSE,
                                    TRUE))) {
      return hr;
    }
    return log_->Close();
  }

 private:
  HRESULT Line(LONG level, const std::string& text) { return log_->WriteLine(level, text.c_str(), FALSE, FALSE); }
  // Refuses an object without a GUID with E_NOINTERFACE, so no label is written without its
  // identity.
  HRESULT ObjectLine(LONG level, const std::string& label, IUnknown* object) {
    const GUID* guid = ObjectGuidOf(object);
    if (guid == nullptr) return E_NOINTERFACE;
    return Line(level, label + " " + GuidText(guid));
  }

  // The order of the tests decides the heading: an image title is settled first, and an object
  // that answers both the video and the on-disc interface is listed as on-disc. An object that
  // answers none of the three gives E_FAIL, which stops the run.
  HRESULT TitleBlock(IUnknown* title, LONG position) {
    HRESULT hr = S_OK;
    if (Answers(title, IID_IKXImageTitle)) {
      if (FAILED(hr = ObjectLine(1, ScriptText("Image Title %d: ", position), title))) return hr;
      return ChapterLines(title);
    }
    const bool video = Answers(title, IID_IKXVideoTitle);
    const bool onDisc = Answers(title, IID_IKXOnDiscTitle);
    if (video && !onDisc) {
      if (FAILED(hr = ObjectLine(1, ScriptText("Video Title %d: ", position), title))) return hr;
      // The newer interface when the title has it; both give the same file.
      void* p = nullptr;
      // The second query runs only if the first fails, and only its result is kept in `hr`.
      // Whichever answers, the pointer is used as IKXVideoTitle, so the newer interface has to
      // remain usable as the older one.
      if (FAILED(title->QueryInterface(IID_IKXVideoTitle2, &p)) &&
          FAILED(hr = title->QueryInterface(IID_IKXVideoTitle, &p))) {
        return hr;
      }
      auto* v = static_cast<IKXVideoTitle*>(p);
      char path[kPathBytes] = {};
      hr = v->GetFile(path, nullptr, nullptr, nullptr, 0);
      // Released before the result is checked, so a failing GetFile does not leave the reference
      // behind.
      v->Release();
      if (FAILED(hr)) return hr;
      if (FAILED(hr = Line(2, ScriptText("Filename = %s", path)))) return hr;
      return ChapterLines(title);
    }
    if (onDisc) {
      if (FAILED(hr = ObjectLine(1, ScriptText("On-Disc Title %d: ", position), title))) return hr;
      return ChapterLines(title);
    }
    return E_FAIL;
  }

  // Shared by all three kinds of title. The chapter list comes from AskRaw and carries no
  // reference, so it must not be released and is usable only while the title lives. A title with
  // no chapters writes nothing and succeeds.
  HRESULT ChapterLines(IUnknown* title) {
    auto* chapters = AskRaw<IKXChapterList>(title, IID_IKXChapterList);
    if (chapters == nullptr) return E_NOINTERFACE;
    for (LONG i = 0; i < chapters->ChapterCount(); ++i) {
      IKXChapter* chapter = nullptr;
      HRESULT hr = chapters->GetChapter(i, &chapter);
      if (FAILED(hr)) return hr;
      LONG frame = 0;
      DWORD flags = 0;
      if (FAILED(hr = chapter->GetInfo(&frame, nullptr, &flags))) return hr;
      const char* shown = (flags & kChapterVisible) ? "VISIBLE" : "INVISIBLE";
      // The first chapter, at frame 0 with the visible flag set, is labelled "Chapter 1 [Frame
      // Index = 0, VISIBLE]: " and its GUID follows.
      if (FAILED(hr = ObjectLine(2, ScriptText("Chapter %d [Frame Index = %d, %s]: ", i + 1, frame, shown), chapter))) {
        return hr;
      }
    }
    return S_OK;
  }

  HRESULT MenuBlock(IKXMenu* menu, LONG position) {
    HRESULT hr = S_OK;
    if (FAILED(hr = ObjectLine(1, ScriptText("Menu %d: ", position), menu))) return hr;
    // Pairs a label with the getter that fills it, so one loop serves all four files. Each label
    // is used as a format string with the path as its only argument, so it must contain exactly
    // one %s.
    struct Media {
      const char* label;
      HRESULT (IKXMenu::*get)(char*);
    };
    const Media media[] = {{"Still Image: %s", &IKXMenu::GetStillImage},
                           {"Highlight Image: %s", &IKXMenu::GetHighlightImage},
                           {"Motion menu: %s", &IKXMenu::GetMotionMenu},
                           {"Background audio file: %s", &IKXMenu::GetBackgroundAudio}};
    for (const Media& m : media) {
      // Cleared on each pass, so the check for an empty path cannot see the file of the previous
      // getter.
      char path[kPathBytes] = {};
      if (FAILED(hr = (menu->*m.get)(path))) return hr;
      if (path[0] != 0 && FAILED(hr = Line(1, ScriptText(m.label, path)))) return hr;
    }
    auto* buttons = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
    if (buttons == nullptr) return E_NOINTERFACE;
    // Unlike `buttons`, this one may be null: the menu is still listed, but ButtonBlock leaves out
    // the VCD button numbers.
    auto* numbering = AskRaw<IKXButtonList>(menu, IID_IKXButtonList2);
    for (LONG i = 0; i < buttons->ButtonCount(); ++i) {
      IKXButton* button = nullptr;
      if (FAILED(hr = buttons->GetButton(i, &button))) return hr;
      if (FAILED(hr = ButtonBlock(numbering, button, i + 1))) return hr;
    }
    if (FAILED(hr = Line(0, ""))) return hr;
    if (FAILED(hr = Line(0, "======= VCD/SVCD navigation button sets ======="))) return hr;
    struct Navigation {
      const char* heading;
      HRESULT (IKXButtonList::*get)(IKXButton**);
    };
    const Navigation navigation[] = {
        {"VCD/SVCD Default play button =======", &IKXButtonList::GetDefaultPlayButton},
        {"VCD/SVCD NEXT button =======", &IKXButtonList::GetNextButton},
        {"VCD/SVCD PREVIOUS button =======", &IKXButtonList::GetPreviousButton},
        {"VCD/SVCD RETURN button =======", &IKXButtonList::GetReturnButton},
        {"VCD/SVCD TIMEOUT button =======", &IKXButtonList::GetTimeoutButton}};
    for (const Navigation& n : navigation) {
      IKXButton* button = nullptr;
      if (FAILED(hr = (buttons->*n.get)(&button))) return hr;
      // Success with a null button means this one is not set, and its heading is left out too.
      if (button == nullptr) continue;
      if (FAILED(hr = Line(1, n.heading))) return hr;
      if (FAILED(hr = ButtonBlock(numbering, button, 0))) return hr;
    }
    return Line(0, "====== End of VCD/SVCD navigation button sets =======");
  }

  // `position` 0: a navigation button, shown without its place.
  HRESULT ButtonBlock(IKXButtonList* numbering, IKXButton* button, LONG position) {
    const std::string label =
        position > 0 ? ScriptText("Button %d: ", position) : std::string("Button [button index not defined]: ");
    HRESULT hr = ObjectLine(2, label, button);
    if (FAILED(hr) || numbering == nullptr) return hr;
    // The GUID cannot be missing here, because ObjectLine has just found it for the same button.
    return Line(2, ScriptText("VCD button number = %d", numbering->GetVcdButtonNumberOf(ObjectGuidOf(button))));
  }

  // A menu or button that cannot be found does not stop the listing. Its index stays -1 and is
  // shown as 0, so a list tied to neither reads "Menu[0]/Button[0]", while real places start at 1.
  HRESULT PlayListBlock(IKXPlayList* list, LONG position) {
    GUID menuGuid{}, buttonGuid{};
    list->GetMenuGuid(&menuGuid);
    list->GetButtonGuid(&buttonGuid);
    LONG menuIndex = -1;
    IKXMenu* menu = nullptr;
    if (SUCCEEDED(content_->FindMenu(&menuGuid, &menu))) menuIndex = content_->IndexOfMenu(menu);
    LONG kind = 0, buttonIndex = -1;
    // The GUID may belong to something other than a button, and the index would then count in
    // another list. The reset also discards what a failed call may have written.
    if (FAILED(content_->ResolveItem(&buttonGuid, &kind, &buttonIndex, nullptr, nullptr)) ||
        kind != kKindMenuButton) {
      buttonIndex = -1;
    }
    HRESULT hr = Line(1, ScriptText("Play List %d (Menu[%d]/Button[%d]): ", position, menuIndex + 1, buttonIndex + 1));
    if (FAILED(hr)) return hr;
    for (LONG i = 0; i < list->ItemCount(); ++i) {
      IKXPlayItem* item = nullptr;
      // Skipped entries still use up a number, so a list whose second entry is empty shows items 1
      // and 3.
      if (FAILED(list->GetItem(i, &item)) || item == nullptr) continue;  // an empty entry
      GUID target{};
      DWORD flags = 0;
      if (FAILED(hr = item->GetTarget(&target, &flags))) return hr;
      // The temporary strings behind both c_str() calls live until the end of the whole statement,
      // so their pointers stay valid while the line is built.
      if (FAILED(hr = Line(2, ScriptText("Play Item %d, param = %s: links to <%s> which GUID = ", i + 1,
                                     FlagText(flags).c_str(), TargetText(target).c_str()) +
                                  GuidText(&target)))) {
        return hr;
      }
    }
    return S_OK;
  }

  // Joins the names of all set flags in this fixed order. Bits not tested here add nothing, so a
  // value made only of such bits also reads "[default]".
  static std::string FlagText(DWORD flags) {
    std::string text;
    if (flags & kPlayItemLoopPlayList) text += "[DVDPLAYLIST_LOOPTHISPLAYLIST]";
    if (flags & kPlayItemChapterSegment) text += "[XDVDENG_PIFLAG_PLAYCHAPTERSEGMENT]";
    if (flags & kPlayItemHighlightButton) text += "[DVDENG_PIFLAG_SELECTMENUHIGHLIGHTBUTTONNO]";
    if (flags & kPlayItemSubpictureStream) text += "[DVDENG_PIFLAG_SELECTSUBPICTURESTREAMNO]";
    if (flags & kPlayItemAudioStream) text += "[DVDENG_PIFLAG_SELECTAUDIOSTREAMNO]";
    return text.empty() ? "[default]" : text;
  }

  // What a play item names; a target the project does not hold (an item
  // given by number has none) is an unknown item.
  std::string TargetText(const GUID& target) {
    LONG kind = 0, index = 0;
    IUnknown* owner = nullptr;
    if (FAILED(content_->ResolveItem(&target, &kind, &index, nullptr, &owner))) return "Unknown item";
    LONG ownerIndex = 0;
    if (owner != nullptr) {
      LONG ownerKind = 0, found = 0;
      // ResolveItem gives the owner as an object, not a position, so a second lookup by the
      // owner's GUID finds its index.
      if (SUCCEEDED(content_->ResolveItem(ObjectGuidOf(owner), &ownerKind, &found, nullptr, nullptr))) {
        ownerIndex = found;
      }
    }
    // For buttons and chapters `index` counts inside the owner, so both numbers are needed: button
    // index 1 in the menu at index 2 reads "Menu[3]/Button[2]".
    switch (kind) {
      case kKindImageTitle: return ScriptText("Image slide show title[%d]", index + 1);
      case kKindVideoTitle: return ScriptText("Video title[%d]", index + 1);
      case kKindMotionMenu: return ScriptText("Motion menu[%d]", index + 1);
      case kKindStillMenu: return ScriptText("Still menu[%d]", index + 1);
      case kKindMenuButton: return ScriptText("Menu[%d]/Button[%d]", ownerIndex + 1, index + 1);
      case kKindSlide: return ScriptText("Image slide show title[%d]/Chapter[%d]", ownerIndex + 1, index + 1);
      case kKindVideoChapter: return ScriptText("Video Title[%d]/Chapter[%d]", ownerIndex + 1, index + 1);
      case kKindOnDiscTitle: return ScriptText("On-Disc video title[%d]", index + 1);
      case kKindOnDiscChapter: return ScriptText("On-Disc video Title[%d]/Chapter[%d]", ownerIndex + 1, index + 1);
      default: return "Unknown item";
    }
  }

  IKXContent* content_;
  logkeeper::IKLXLogFile* log_;
};

}  // namespace

// Null content or a null log is refused with E_FAIL before anything is written.
HRESULT KLXDiscScriptWriter::WriteScript(IKXContent* content, logkeeper::IKLXLogFile* log, IUnknown*) {
  if (content == nullptr || log == nullptr) return E_FAIL;
  return ScriptRun(content, log).Run();
}

}  // namespace discplan
