#pragma once
// The slide source a disc of stills hands its image title: a list of slides
// whose pictures the slideshow library renders from the open slideshow
// document when the disc compiler asks for them, at the compiler's size, as
// bottom-up rows of blue, green, red with rows padded to four bytes.
//
// The object counts its references and destroys itself on its last
// Release; it starts with none (the image title adds the one that keeps it).
// The slideshow document stays its owner's and must outlive the compile.
// The compiler calls it from one worker thread at a time; it has no lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "discplan/DiscContent.h"

namespace vmbwvcd {

// One slide as the source keeps it (312 bytes).
struct SlideSourceItem {
  char name[260];          // NUL-terminated
  int32_t duration;        // seconds
  int32_t valueA;          // given by the caller
  int32_t valueB;          // given by the caller
  int32_t width;           // 800
  int32_t height;          // 600
  int32_t bitsPerPixel;    // 24
  int32_t reserved1;       // 0
  int32_t flag1;           // 1
  int32_t flag2;           // 1
  int32_t position;        // 1-based place in the source
  int32_t valueC;          // given by the caller
  int32_t reserved2[2];    // 0
};
static_assert(sizeof(SlideSourceItem) == 312);

class CWvcdSlideSource : public discplan::IKXSlideSource {
 public:
  CWvcdSlideSource() = default;
  CWvcdSlideSource(const CWvcdSlideSource&) = delete;
  CWvcdSlideSource& operator=(const CWvcdSlideSource&) = delete;

  // IUnknown and the slide source's own id answer with this object.
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // The number of slides.
  LONG SlideCount() override;

  // Operations taking an index answer E_FAIL, writing nothing, for an index
  // outside the slides; any out pointer may be null.
  // The three flag bytes: 0, 1 and 1.
  HRESULT GetSlideFlags(int index, uint8_t* flag0, uint8_t* flag1, uint8_t* flag2) override;
  HRESULT GetSlideInfo(int index, int* valueA, int* valueB, int* duration) override;
  // The slide's own size (800 x 600) and two 1s.
  HRESULT GetSlideSize(int index, int* width, int* height, int* one1, int* one2) override;
  // Renders the slide at width x height into `buffer`: rows of (3 x width +
  // 3) & ~3 bytes, the bottom row first, pixels blue, green, red; the
  // padding at a row's end is left as it was. E_OUTOFMEMORY when the
  // working buffer cannot be had.
  HRESULT GetSlideImage(int index, int width, int height, uint8_t* buffer) override;
  // 0 into *value.
  virtual HRESULT GetSlideExtra(int index, int* value, int ignored);
  // The owner's name (into a buffer of 260 bytes) and number.
  virtual HRESULT GetName(char* buffer, int* number);
  virtual void SetTag(int tag);
  virtual int GetTag();
  virtual HRESULT SetName(const char* name, int number);

  // The count into *count; S_OK.
  HRESULT GetSlideCount(int* count);
  // Appends a slide (the name cut to 259 bytes) of 800 x 600 pixels.
  void AddSlide(const char* name, int duration, int valueA, int valueB, int valueC);
  void SetDocument(HSSRENDER document) { m_document = document; }

 protected:
  virtual ~CWvcdSlideSource() = default;

 private:
  const SlideSourceItem* Item(int index) const;

  std::vector<SlideSourceItem> m_slides;
  long m_refs = 0;
  int m_tag = 0;
  // Reused between pictures of about one size.
  std::unique_ptr<uint8_t[]> m_scratch;
  size_t m_scratchSize = 0;
  std::string m_name;
  int m_number = 0;
  HSSRENDER m_document = nullptr;
};

}  // namespace vmbwvcd
