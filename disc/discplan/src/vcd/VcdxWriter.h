#pragma once
// Our Video CD and Super Video CD writer: keeps what the compiler hands it,
// then turns it into vcdxbuild's XML description (play items, entries and
// the play-back control lists), makes the still pictures of menus and
// slides with ffmpeg, and has vcdxbuild write the BIN/CUE image. Both
// programs are run by argument vector, never through a shell.

#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "discplan/VcdWriter.h"

namespace kdvdrec {
struct CImageEntry;
}

namespace discplan {

class VcdxWriter final : public IVcdEngineWriter {
 public:
  explicit VcdxWriter(bool svcd);
  ~VcdxWriter();

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Initialize() override;
  HRESULT AddClip(const VcdClipRecord* clip) override;
  HRESULT AddSelectionList(const VcdSelectionRecord* list) override;
  HRESULT SetStartItem(const VcdLink* link) override;
  HRESULT SetProjectValue(LONG value, LONG unused) override;
  // Writes the image to `imagePath` (the BIN) and its cue sheet beside it
  // (same name, ".cue"). The pictures and the description are made in a
  // work folder beside the image, removed afterwards.
  HRESULT WriteDisc(DWORD flags, const char* imagePath, const char* volumeLabel,
                    burnhub::IKdvdProgress* progress) override;
  HRESULT Unused9() override { return E_NOTIMPL; }
  HRESULT AddSlideShowWithAudio(LONG videoStandard, IKXSlideSource* slides, const char* audioPath,
                                const VcdLink* previous, const VcdLink* next, const VcdLink* ret) override;
  HRESULT AddPlayList(const VcdPlayListRecord* list) override;
  HRESULT AddStillList(const VcdStillListRecord* list) override;
  HRESULT Unused13() override { return E_NOTIMPL; }
  HRESULT AddSlideShow(LONG videoStandard, IKXSlideSource* slides, const VcdLink* previous, const VcdLink* next,
                       const VcdLink* ret) override;
  HRESULT Unused15() override { return E_NOTIMPL; }
  HRESULT Unused16() override { return E_NOTIMPL; }
  HRESULT GetRootFolder(kdvdrec::IKdvdFileFolder** root) override;

  // The name a file is given to vcdxbuild by, from its path.
  using SourceName = std::function<std::string(const std::string& path)>;
  // The description of the disc as vcdxbuild reads it, with the pictures'
  // files named in `work` (made by WriteDisc) and the other files by
  // `source` (none: by their paths).
  std::string Description(const std::string& volumeLabel, const std::string& work,
                          const SourceName& source = {}) const;

  struct Clip {
    std::string video;
    std::vector<LONG> frames;
    VcdLink previous, next, ret;
  };
  struct Selection {
    std::string still;
    std::string audio;  // played under the picture, empty for none
    int segment = 0;
    std::vector<VcdLink> table;
    VcdLink previous, next, ret, defaultLink, timeout;
    int wait = 255;
  };
  struct SlideShow {
    IKXSlideSource* source = nullptr;  // held
    LONG standard = 0;
    std::string audio;
    int firstSegment = 0;
    int segments = 0;
    VcdLink previous, next, ret;
  };
  struct PlayList {
    VcdLink item;
    VcdLink previous, next, ret;
  };
  struct StillList {
    VcdLink item;
    VcdLink previous, next, ret;
    int wait = 255;
  };

 private:
  HRESULT AddShow(LONG videoStandard, IKXSlideSource* slides, const char* audioPath, const VcdLink* previous,
                  const VcdLink* next, const VcdLink* ret);
  HRESULT MakePictures(const std::string& work, burnhub::IKdvdProgress* progress) const;
  void Clear();

  bool svcd_;
  long refs_ = 0;
  std::vector<Clip> clips_;
  std::vector<Selection> selections_;
  std::vector<SlideShow> shows_;
  std::vector<PlayList> playLists_;
  std::vector<StillList> stillLists_;
  VcdLink start_{-1, -1, 0};
  int segments_ = 0;
  std::unique_ptr<kdvdrec::CImageEntry> root_;
};

// The factory the Discplan module gives the compilers.
HRESULT CreateVcdxWriter(REFCLSID writerClass, IVcdEngineWriter** writer);

}  // namespace discplan
