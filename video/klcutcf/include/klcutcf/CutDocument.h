#pragma once
// The data behind the trim dialog: the opened video, the range the caller
// offered, the time base, and the marks that define the clips, with one
// thumbnail per clip.

#include <memory>
#include <string>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "klcutcf/Clip.h"
#include "klcutcf/CutMarks.h"

namespace klcutcf {

// The picture of one clip and the time-base frame it was made from.
struct CClipThumb {
  int frame = 0;
  CBuf picture;
};

class CCutDocument : private CCutMarksListener {
 public:
  CCutDocument();
  ~CCutDocument() override;
  CCutDocument(const CCutDocument&) = delete;
  CCutDocument& operator=(const CCutDocument&) = delete;

  // Opens the video and offers the range (inclusive, time-base frames); 0
  // when the file cannot be opened or has no pictures (the reason is in the
  // error record).
  int Open(const std::string& path, int rangeStart, int rangeEnd, int timeBase, const std::string& text);
  void Close();

  CCutMarks& Marks() { return m_marks; }
  const CCutMarks& Marks() const { return m_marks; }
  int GetMarkIn(int clip) const { return m_marks.GetMarkIn(clip); }
  int GetMarkOut(int clip) const { return m_marks.GetMarkOut(clip); }
  int PrevMark(int n) const { return m_marks.PrevMark(n); }
  int NextMark(int n) const { return m_marks.NextMark(n); }
  int FindMark(int n) const { return m_marks.FindMark(n); }
  int GetTotalLength() const { return m_marks.GetTotalLength(); }
  // The total length as a time code at the document's time base.
  std::string FormatTotalLength() const;

  CesAVSource* Source() const { return m_source.get(); }
  CesVideoClip* Clip() const { return m_clip.get(); }
  int RangeStart() const { return m_marks.RangeStart(); }
  int RangeEnd() const { return m_marks.RangeEnd(); }
  int TimeBase() const { return m_timeBase; }
  double TimeBaseRate() const { return m_rate; }
  const std::string& Text() const { return m_text; }
  // The file frame of a time-base frame, and back.
  int ToFileFrame(int n) const;
  int ToTimeBase(int fileFrame) const;

  // The picture of clip k made from time-base frame n, fitted to the size;
  // remade only when it was made from another frame. The buffer stays the
  // document's. Null when nothing could be made.
  void* GetClipThumbnail(int clip, int n, int width, int height);
  int ThumbCount() const { return static_cast<int>(m_thumbs.size()); }

  // The windows over the clips: told of every clip inserted, deleted or
  // made by a mark pair, after the document has followed it.
  void SetViewListener(CCutMarksListener* listener) { m_view = listener; }

 private:
  void OnClipInserted(int clip) override;
  void OnClipDeleted(int clip) override;
  void OnClipSelected(int clip) override;

  std::string m_text;
  std::unique_ptr<CesAVSource> m_source;
  std::unique_ptr<CesVideoClip> m_clip;
  CCutMarks m_marks;
  std::vector<std::unique_ptr<CClipThumb>> m_thumbs;
  CCutMarksListener* m_view = nullptr;
  int m_timeBase = 0;
  double m_rate = 30.0;
};

}  // namespace klcutcf
