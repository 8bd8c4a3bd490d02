// The content centre, the project container and the title objects, used
// directly from the library as a client of the server would use them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ContentCenter.h"
#include "DiscplanTestSupport.h"

namespace discplan {
namespace {

// Builds disc projects in memory and reads them back through the library's interfaces. The project
// tests get two views of one project from their fixture: `edit` makes and clears objects,
// `content` looks the same objects up by index or GUID, so what one view creates is checked
// through the other. The remaining tests make title objects and command tables directly, with no
// project around them. Objects are reference counted: a test releases what a New call gave it, and
// the fake slide sources live on the stack, so a title must let go of its source before the test
// ends.
TEST_F(DiscProject, NewProjectIsEmptyAndIndexesAreChecked) {
  LONG count = -1;
  EXPECT_EQ(edit->GetTitleCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  GUID guid{};
  EXPECT_EQ(edit->GetTitleGuid(0, &guid), E_FAIL);
  EXPECT_EQ(edit->GetLastResult(), E_FAIL);
  EXPECT_EQ(edit->GetChapterCount(-1, &count), E_FAIL);
  EXPECT_EQ(edit->GetContent(nullptr), S_OK);
  EXPECT_EQ(edit->GetLastResult(), S_OK);

  IUnknown* title = nullptr;
  EXPECT_EQ(content->GetTitle(0, &title), KX_E_TITLE_INDEX);
  EXPECT_EQ(content->GetTitle(-1, &title), KX_E_TITLE_INDEX);
  IKXMenu* menu = nullptr;
  EXPECT_EQ(content->GetMenu(0, &menu), KX_E_MENU_INDEX);
  IKXPlayList* list = nullptr;
  EXPECT_EQ(content->GetPlayList(0, &list), KX_E_PLAYLIST_INDEX);
  EXPECT_EQ(content->FindTitle(&guid, &title), KX_E_NOT_FOUND);
  EXPECT_EQ(content->FindTitle(nullptr, &title), E_FAIL);
  LONG kind = 0;
  EXPECT_EQ(content->ResolveItem(&guid, &kind, nullptr, nullptr, nullptr), E_FAIL);
  IKXDiscInfoEdit* info = nullptr;
  EXPECT_EQ(content->GetDiscInfo(&info), S_OK);
  EXPECT_EQ(info, nullptr);
}

// A client may hold the edit interface under any one of its four ids, so each id has to lead to
// the very same pointer.
TEST_F(DiscProject, EditInterfaceAnswersItsFourIdsAtOnePointer) {
  for (const IID& iid : {IID_IKXContentCenterEdit, IID_IKXContentCenterEdit2, IID_IKXContentCenterEdit3,
                         IID_IKXContentCenterEdit4}) {
    void* p = nullptr;
    ASSERT_EQ(edit->QueryInterface(iid, &p), S_OK);
    EXPECT_EQ(p, static_cast<void*>(edit));
    // Each successful query adds a reference. It can be given back through `edit` because the line
    // above has shown that both are one pointer.
    edit->Release();
  }
  // The dual interface and IDispatch: real slots; a member the type
  // library does not name is not found.
  void* dispatch = nullptr;
  ASSERT_EQ(edit->QueryInterface(platform::IID_IDispatchSlots, &dispatch), S_OK);
  // Both pointers come back as void* and are cast to IKXDual below. That cast is only right if the
  // dispatch id and the dual id share one address, which the comparison proves first.
  void* dual = nullptr;
  ASSERT_EQ(edit->QueryInterface(IID_IKXContentCenter, &dual), S_OK);
  EXPECT_EQ(dispatch, dual);
  // Starting at 9 shows that the call really writes the zero and does not merely leave the
  // variable alone.
  UINT infos = 9;
  EXPECT_EQ(static_cast<IKXDual*>(dispatch)->GetTypeInfoCount(&infos), S_OK);
  EXPECT_EQ(infos, 0u);
  EXPECT_EQ(static_cast<IKXDual*>(dispatch)->Invoke(1, GUID_NULL, 0, 1, nullptr, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  static_cast<IKXDual*>(dispatch)->Release();
  static_cast<IKXDual*>(dual)->Release();
  IKXContent* second = nullptr;
  // GetContent2 hands out a counted reference, hence the Release after the pointer is compared
  // with the fixture's `content`.
  ASSERT_EQ(edit->GetContent2(&second), S_OK);
  EXPECT_EQ(second, content);
  second->Release();
}

// Every kind ResolveItem names, with the index and owner it reports.
TEST_F(DiscProject, ResolveItemNamesEveryKind) {
  FakeSlideSource slides(3);
  IKXImageTitle* image = nullptr;
  GUID imageGuid{}, slideGuids[3]{};
  ASSERT_EQ(edit->NewImageTitle(&image, &imageGuid), S_OK);
  // The source offers three slides, and the title fills one GUID for each of them. These are the
  // ids by which single slides are found later.
  ASSERT_EQ(image->SetSlideSource(&slides, slideGuids), S_OK);
  IKXVideoTitle* video = nullptr;
  GUID videoGuid{}, chapterGuids[2]{};
  ASSERT_EQ(edit->NewVideoTitle(&video, &videoGuid), S_OK);
  ASSERT_EQ(video->AddChapter(0, kChapterVisible, &chapterGuids[0]), S_OK);
  ASSERT_EQ(video->AddChapter(250, kChapterVisible, &chapterGuids[1]), S_OK);
  IKXOnDiscTitle* onDisc = nullptr;
  GUID onDiscGuid{}, onDiscChapter{};
  // Creation order fixes the title indexes the table below expects: image 0, video 1, on-disc 2.
  // Menus are numbered in a list of their own, so the still menu is 0 and the motion menu 1.
  ASSERT_EQ(edit->NewOnDiscTitle(&onDisc, &onDiscGuid), S_OK);
  ASSERT_EQ(onDisc->AddChapter(10, 0, &onDiscChapter), S_OK);

  IKXMenu* still = nullptr;
  IKXMenu* motion = nullptr;
  GUID stillGuid{}, motionGuid{};
  ASSERT_EQ(edit->NewMenu(&still, &stillGuid), S_OK);
  ASSERT_EQ(edit->NewMenu2(&motion, &motionGuid), S_OK);
  ASSERT_EQ(motion->SetMotionMenu("/work/menu.mpg"), S_OK);
  auto* buttons = AskRaw<IKXButtonList>(motion, IID_IKXButtonList);
  ASSERT_NE(buttons, nullptr);
  GUID buttonGuids[2]{};
  // The two buttons are alike in every value, so only the GUID can tell them apart. The second one
  // must be reported as index 1.
  for (GUID& g : buttonGuids) ASSERT_EQ(buttons->AddButton(0, 0, 10, 10, 0, 0, 10, 10, 0, &g), S_OK);

  // One row for each kind of item. A null owner means the item belongs directly to the project;
  // slides, chapters and buttons name the title or menu that holds them, and their index counts
  // within that owner.
  struct Case {
    const char* what;
    GUID guid;
    LONG kind, index;
    IUnknown* owner;
  } cases[] = {
      {"image title", imageGuid, kKindImageTitle, 0, nullptr},
      {"video title", videoGuid, kKindVideoTitle, 1, nullptr},
      {"on-disc title", onDiscGuid, kKindOnDiscTitle, 2, nullptr},
      {"still menu", stillGuid, kKindStillMenu, 0, nullptr},
      {"motion menu", motionGuid, kKindMotionMenu, 1, nullptr},
      {"slide", slideGuids[2], kKindSlide, 2, image},
      {"video chapter", chapterGuids[1], kKindVideoChapter, 1, video},
      {"on-disc chapter", onDiscChapter, kKindOnDiscChapter, 0, onDisc},
      {"button of the second menu", buttonGuids[1], kKindMenuButton, 1, motion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LONG kind = 0, index = -1;
    IUnknown* object = nullptr;
    // A pointer that is not null goes in, so a top-level item passes only if ResolveItem actually
    // writes null over it. The value is never dereferenced.
    IUnknown* owner = reinterpret_cast<IUnknown*>(1);
    // The object and owner are borrowed: nothing releases them here. An extra reference on the
    // image title would keep it alive past Clear, and the slide source count at the end of the
    // test would then be too high.
    ASSERT_EQ(content->ResolveItem(&c.guid, &kind, &index, &object, &owner), S_OK);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(index, c.index);
    ASSERT_NE(object, nullptr);
    // Identity is checked by GUID and not by address, since pointers to different interfaces of
    // one object need not be equal.
    EXPECT_TRUE(*ObjectGuidOf(object) == c.guid);
    if (c.owner == nullptr) {
      EXPECT_EQ(owner, nullptr);
    } else {
      ASSERT_NE(owner, nullptr);
      EXPECT_TRUE(*ObjectGuidOf(owner) == *ObjectGuidOf(c.owner));
    }
  }
  GUID unknown{};
  // A freshly made GUID belongs to nothing in the project, so the lookup has to fail.
  ASSERT_EQ(CoCreateGuid(&unknown), S_OK);
  EXPECT_EQ(content->ResolveItem(&unknown, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(content->ResolveItem(&videoGuid, nullptr, nullptr, nullptr, nullptr), S_OK);  // outputs may be null

  // The centre's own queries over the same project.
  GUID g{};
  EXPECT_EQ(edit->GetTitleGuid(1, &g), S_OK);
  EXPECT_TRUE(g == videoGuid);
  EXPECT_EQ(edit->GetChapterGuid(1, 1, &g), S_OK);
  EXPECT_TRUE(g == chapterGuids[1]);
  // The video title has two chapters, 0 and 1, so index 2 is the first one out of range.
  EXPECT_EQ(edit->GetChapterGuid(1, 2, &g), E_FAIL);
  LONG n = 0;
  EXPECT_EQ(edit->GetChapterCount(0, &n), S_OK);
  // An image title counts its slides as chapters, which gives 3 for the three slides.
  EXPECT_EQ(n, 3);
  EXPECT_EQ(content->IndexOfTitle(onDisc), 2);
  EXPECT_EQ(content->IndexOfMenu(motion), 1);
  EXPECT_EQ(content->IndexOfTitle(nullptr), -1);

  // The order matters: the test drops its own references first, then Clear drops the project's.
  // Only then can the image title go and return the slide source to the single reference it
  // started with.
  for (IUnknown* u : std::initializer_list<IUnknown*>{image, video, onDisc, still, motion}) u->Release();
  edit->Clear();  // the slide source goes before the project
  EXPECT_EQ(slides.refs, 1);
}

TEST_F(DiscProject, VcdTitleGetsAnInvisibleStartChapterAndFirstPlayDoesNot) {
  IKXVideoTitle* vcd = nullptr;
  ASSERT_EQ(edit->NewVcdTitle(&vcd, nullptr), S_OK);
  auto* chapters = AskRaw<IKXChapterList>(vcd, IID_IKXChapterList);
  ASSERT_EQ(chapters->ChapterCount(), 1);
  LONG frame = -1;
  // Both start values differ from the expected zeros, so a call that writes nothing cannot pass.
  DWORD flags = 9;
  ASSERT_EQ(chapters->GetChapterInfo(0, &frame, nullptr, &flags), S_OK);
  EXPECT_EQ(frame, 0);
  EXPECT_EQ(flags, 0u);
  // The start chapter has flags 0, without the visible bit, so a search for visible chapters finds
  // none although the count is 1.
  EXPECT_EQ(chapters->FirstVisibleChapter(), -1);

  IKXVideoTitle* first = nullptr;
  GUID firstGuid{};
  ASSERT_EQ(edit->NewFirstPlayVideoTitle(&first, &firstGuid), S_OK);
  EXPECT_EQ(AskRaw<IKXChapterList>(first, IID_IKXChapterList)->ChapterCount(), 0);

  // SetFirstPlay twice keeps the second; null clears and fails.
  auto* build = AskRaw<IKXContentBuild>(content, IID_IKXContentBuild);
  ASSERT_NE(build, nullptr);
  // The first-play place already holds `first` from NewFirstPlayVideoTitle; this call replaces it
  // with the VCD title.
  EXPECT_EQ(build->SetFirstPlay(vcd), S_OK);
  IUnknown* now = nullptr;
  content->GetFirstPlay(&now);
  EXPECT_TRUE(*ObjectGuidOf(now) == *ObjectGuidOf(vcd));
  // The null call returns E_FAIL and still empties the place, so a caller must not read that
  // failure as "nothing changed". HasFirstPlay confirms it with 0.
  EXPECT_EQ(build->SetFirstPlay(nullptr), E_FAIL);
  LONG has = 1;
  edit->HasFirstPlay(&has);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(build->AddTitle(nullptr), E_FAIL);
  vcd->Release();
  first->Release();
}

TEST_F(DiscProject, ClearEmptiesTheProjectAndKeepsTheOption) {
  // The option and the compiler value are set before anything is added, so the end of the test can
  // show that Clear removes the objects but leaves these two settings.
  edit->SetOption(7);
  auto* build = AskRaw<IKXContentBuild>(content, IID_IKXContentBuild);
  build->SetCompilerValue(42);
  IKXImageTitle* first = nullptr;
  ASSERT_EQ(edit->NewFirstPlayImageTitle(&first, nullptr), S_OK);
  IKXVideoTitle* vcd = nullptr;
  ASSERT_EQ(edit->NewVcdTitle(&vcd, nullptr), S_OK);
  IKXMenu* menu = nullptr;
  GUID menuGuid{}, buttonGuid{};
  ASSERT_EQ(edit->NewMenu(&menu, &menuGuid), S_OK);
  IKXPlayList* list = nullptr;
  ASSERT_EQ(edit->NewPlayList(&list, &menuGuid, &buttonGuid, nullptr), S_OK);
  IKXDiscInfoEdit* info = nullptr;
  GUID infoGuid{};
  ASSERT_EQ(edit->GetDiscInfo(&info, &infoGuid), S_OK);
  EXPECT_NE(info, nullptr);
  EXPECT_FALSE(infoGuid == GUID_NULL);
  EXPECT_EQ(content->CountPgcs(), 2);

  ASSERT_EQ(edit->Clear(), S_OK);
  EXPECT_EQ(content->TitleCount() + content->MenuCount() + content->PlayListCount(), 0);
  // The out pointer starts as a live object, so the check proves that GetFirstPlay writes null for
  // an empty place. The VCD title and the disc info are tested in the same way.
  IUnknown* p = first;
  content->GetFirstPlay(&p);
  EXPECT_EQ(p, nullptr);
  p = vcd;
  content->GetVcdTitle(&p);
  EXPECT_EQ(p, nullptr);
  info = nullptr;
  content->GetDiscInfo(&info);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(content->GetOption(), 7);
  EXPECT_EQ(content->GetCompilerValue(), 42);

  // The caller's references still hold the objects.
  EXPECT_EQ(vcd->SetA(5), S_OK);
  for (IUnknown* u : std::initializer_list<IUnknown*>{first, vcd, menu, list}) u->Release();
}

TEST(DiscTitles, ChaptersStreamsAndLimits) {
  KXVideoTitle* title = NewObject<KXVideoTitle>();
  GUID guid{};
  ASSERT_EQ(title->AddChapter(0, 1, &guid), S_OK);
  EXPECT_EQ(title->ChapterCount(), 1);
  EXPECT_EQ(title->FirstVisibleChapter(), 0);
  EXPECT_EQ(title->IndexOfChapter(&guid), 0);
  ASSERT_EQ(title->AddChapterEx(100, 7, 0, nullptr), S_OK);
  ASSERT_EQ(title->AddChapter(200, 1, nullptr), S_OK);
  // Chapter 1 was added with flags 0, so only 0 and 2 are visible. The search from 0 skips to 2,
  // and from 2 there is nothing left, which gives -1.
  EXPECT_EQ(title->NextVisibleChapter(0), 2);
  EXPECT_EQ(title->NextVisibleChapter(2), -1);
  LONG w = 0;
  EXPECT_EQ(title->GetChapterW(1, &w), S_OK);
  EXPECT_EQ(w, 7);
  // With three chapters the valid indexes are 0 to 2; these are the nearest values outside on
  // either side.
  for (LONG bad : {-1, 3}) {
    EXPECT_EQ(title->SetChapterValue(bad, 1), KX_E_CHAPTER_INDEX);
    EXPECT_EQ(title->SetChapterW(bad, 1), KX_E_CHAPTER_INDEX);
  }
  // The name is passed as bytes with a length and has no zero at its end. A length of 0 is
  // refused.
  const BYTE name[] = {'I', 'n', 't', 'r', 'o'};
  EXPECT_EQ(title->SetChapterName(0, name, 0), E_FAIL);
  ASSERT_EQ(title->SetChapterName(0, name, 5), S_OK);
  // The buffer is filled with a non-zero byte, so the string comparison succeeds only if
  // GetChapterName writes its own terminating zero after the five letters.
  BYTE back[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  LONG length = 0;
  ASSERT_EQ(title->GetChapterName(0, back, &length), S_OK);
  EXPECT_EQ(length, 5);
  EXPECT_STREQ(reinterpret_cast<char*>(back), "Intro");

  // Eight audio streams fit, a ninth is refused.
  for (int i = 0; i < 8; ++i) {
    BYTE count = 0;
    ASSERT_EQ(title->AddAudioStream(nullptr, nullptr, &count), S_OK);
    // The count reported is the number of streams after the call, so it runs from 1 to 8, not from
    // 0 to 7.
    EXPECT_EQ(count, i + 1);
  }
  IKXAudioStreamEdit* audio = nullptr;
  EXPECT_EQ(title->AddAudioStream(&audio, nullptr, nullptr), KX_E_STREAM);
  EXPECT_EQ(audio, nullptr);
  EXPECT_EQ(title->AudioStreamCount(), 8);

  IKXSubpictureStreamEdit* sp = nullptr;
  ASSERT_EQ(title->AddSubpictureStream(&sp, nullptr, nullptr), S_OK);
  // 32 is the highest stream number accepted, and a refused 33 does not stop a later valid one.
  EXPECT_EQ(sp->SetStreamNumber(33), KX_E_SUBPICTURE_STREAM);
  EXPECT_EQ(sp->SetStreamNumber(32), S_OK);
  sp->Release();
  IKXSubpictureSourceEdit* source = nullptr;
  ASSERT_EQ(title->AddSubpictureSource(&source, nullptr, nullptr), S_OK);
  // The edit interface and the reading interface show the same source: what SetFile stores through
  // `source` is seen at once through `read`.
  IKXSubpictureSource* read = nullptr;
  ASSERT_EQ(title->GetSubpictureSource(0, &read), S_OK);
  char path[kPathBytes];
  BYTE id = 9;
  read->GetFile(path, &id);
  EXPECT_EQ(id, 0);  // no stream number yet
  ASSERT_EQ(source->SetFile("/work/sub.bmp", 3), S_OK);
  read->GetFile(path, &id);
  // The id is the stream number added to 0x20, so number 3 becomes 0x23. Before a file is set the
  // id is a plain 0, not 0x20.
  EXPECT_EQ(id, 0x23);
  EXPECT_STREQ(path, "/work/sub.bmp");
  source->Release();

  // The palette has 16 entries, so 15 is the last valid index.
  EXPECT_EQ(title->SetPaletteEntry(16, 1, 2, 3, 4), KX_E_PALETTE_INDEX);
  EXPECT_EQ(title->SetPaletteEntry(15, 1, 2, 3, 4), S_OK);
  BYTE p[4] = {};
  EXPECT_EQ(title->GetPaletteEntry(15, &p[0], &p[1], &p[2], &p[3]), S_OK);
  EXPECT_EQ(p[3], 4);

  // A path that does not fit its 260-byte field is refused, the old one kept.
  ASSERT_EQ(title->SetFile("/work/clip.mpg", 1, 2, 3, 0), S_OK);
  // kPathBytes letters leave no room for the terminating zero. Dropping one letter with substr(1)
  // gives the longest path that is accepted.
  const std::string longPath(kPathBytes, 'a');
  EXPECT_EQ(title->SetFile(longPath.c_str(), 4, 5, 6, 0), E_INVALIDARG);
  EXPECT_EQ(title->SetAudio(longPath.c_str(), 0, 0), E_INVALIDARG);
  LONG e = 0;
  // The refused SetFile must not change anything: the path and also the number stored with it, 1
  // and not 4, are those of the earlier call.
  ASSERT_EQ(title->GetFile(path, &e, nullptr, nullptr, 0), S_OK);
  EXPECT_STREQ(path, "/work/clip.mpg");
  EXPECT_EQ(e, 1);
  EXPECT_EQ(title->SetFile(longPath.substr(1).c_str(), 4, 5, 6, 0), S_OK);  // 259 bytes and the zero fit
  title->Release();
}

TEST(DiscTitles, SlideShowsFromASlideSource) {
  KXImageTitle* title = NewObject<KXImageTitle>();
  // A slide show takes its chapters from its slides, so adding one by hand is not supported.
  EXPECT_EQ(title->AddChapter(0, 1, nullptr), E_NOTIMPL);
  EXPECT_EQ(title->SetSlideSource(nullptr, nullptr), E_FAIL);
  FakeSlideSource many(150);
  ASSERT_EQ(title->SetSlideSourceEx(&many, nullptr, 0, nullptr), S_OK);
  // 150 slides are cut to 99 chapters, which makes 98 the last valid index below.
  EXPECT_EQ(title->ChapterCount(), 99);
  DWORD flags = 0;
  LONG p = 0;
  ASSERT_EQ(title->GetChapterInfo(98, &p, nullptr, &flags), S_OK);
  EXPECT_EQ(flags, kChapterVisible);
  EXPECT_EQ(p, -1);
  void* answer = nullptr;
  // The title answers the slide source id with the source it was given, not with itself. The query
  // adds a reference to that source, which `many.Release()` gives back.
  ASSERT_EQ(title->QueryInterface(IID_IKXSlideSource, &answer), S_OK);
  EXPECT_EQ(answer, static_cast<void*>(&many));
  many.Release();
  const LONG* values = nullptr;
  LONG count = -1;
  title->GetSlideArray(&values, &count);
  // Without an array of values the title reports null and 0, overwriting the -1 that went in.
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(count, 0);
  title->Release();

  KXImageTitle* withArray = NewObject<KXImageTitle>();
  FakeSlideSource few(2);
  // Four values are passed for a source of only two slides. The array's length decides, so the
  // title has four chapters and fills four GUIDs.
  const LONG durations[4] = {5, 6, 7, 8};
  GUID guids[4]{};
  ASSERT_EQ(withArray->SetSlideSourceEx(&few, durations, 4, guids), S_OK);
  EXPECT_EQ(withArray->ChapterCount(), 4);
  EXPECT_EQ(withArray->IndexOfChapter(&guids[3]), 3);
  ASSERT_EQ(withArray->GetSlideArray(&values, &count), S_OK);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(values[2], 7);
  withArray->Release();
  EXPECT_EQ(few.refs, 1);  // the title gave its reference back
}

TEST(DiscTitles, CommandTablesKeepTheirListsInOrder) {
  KXPgcCommandTable table;
  WORD language = 0;
  ASSERT_EQ(table.GetPgcLanguage(&language), S_OK);
  EXPECT_EQ(language, 0x656E);
  // Each command is eight equal bytes, so a single byte is enough to recognise it in the copied
  // table later.
  const BYTE pre1[8] = {1, 1, 1, 1, 1, 1, 1, 1}, pre2[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  const BYTE post[8] = {3, 3, 3, 3, 3, 3, 3, 3}, cell[8] = {4, 4, 4, 4, 4, 4, 4, 4};
  LONG index = -1;
  ASSERT_EQ(table.AppendPre(pre2, &index), S_OK);
  ASSERT_EQ(table.InsertPreFirst(pre1, &index), S_OK);
  EXPECT_EQ(index, 1);  // the count less one, as callers expect
  ASSERT_EQ(table.AppendCommand(2, post, &index), S_OK);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(table.AppendCommand(3, cell, &index), S_OK);
  // The index counts within the list that was appended to: four cell commands end at 3, whatever
  // the other lists hold.
  EXPECT_EQ(index, 3);
  EXPECT_EQ(table.AppendCommand(4, cell, &index), E_FAIL);
  EXPECT_EQ(table.AppendPre(nullptr, &index), E_FAIL);
  // The table holds two pre, one post and four cell commands, seven in all. The 3 given for
  // argument 1 equals the pre and post commands together.
  EXPECT_EQ(table.CommandCount(0), 7);
  EXPECT_EQ(table.CommandCount(1), 3);
  EXPECT_EQ(table.CommandCount(2), 0);
  BYTE all[7 * 8] = {};
  ASSERT_EQ(table.CopyAll(all), S_OK);
  const BYTE order[7] = {1, 2, 3, 4, 4, 4, 4};
  // Byte 7 of each eight-byte group is checked. The copy runs pre, post, cell, with pre1 ahead of
  // pre2 although it was added later.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(all[i * 8 + 7], order[i]) << i;

  KXExtraPgcList extra;
  IKXPgcCommands* current = extra.CurrentPgc();
  ASSERT_NE(current, nullptr);
  // All 81 commands go into one table through the pointer held here. The length is looked at only
  // when CurrentPgc is called again, so callers should ask for the current table anew and not keep
  // the pointer.
  for (int i = 0; i < 81; ++i) current->AppendPost(post, nullptr);
  IKXPgcCommands* next = extra.CurrentPgc();  // past 80 commands a new table starts
  EXPECT_EQ(next, extra.GetPgc(1));
  EXPECT_EQ(extra.PgcCount(), 2);
  EXPECT_EQ(extra.GetPgc(2), nullptr);
}

TEST(DiscTitles, AudioStreamValuesAndModeByte) {
  auto* stream = NewObject<KXAudioStream>();
  EXPECT_EQ(stream->SetT(9), KX_E_STREAM);
  // The 1 must be replaced by 0: the refused value 9 was not stored.
  BYTE t = 1;
  stream->GetT(&t);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(stream->SetY(8), KX_E_STREAM);
  EXPECT_EQ(stream->SetY(6), S_OK);
  stream->SetMN(1, 0);
  BYTE mode = 0;
  ASSERT_EQ(stream->GetModeByte(&mode), S_OK);
  // GetModeByte packs values that were set one by one into a single byte, here 0x46, so a slip in
  // the packing of any of them shows up in this comparison.
  EXPECT_EQ(mode, 0x40 | 0x02 | 0x04);
  EXPECT_EQ(stream->GetModeByte(nullptr), E_FAIL);
  EXPECT_EQ(stream->SetName(nullptr), E_FAIL);
  stream->Release();
}

}  // namespace
}  // namespace discplan
