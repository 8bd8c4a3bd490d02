#pragma once
// What the Adjust Image dialog edits, apart from its windows: the working
// image and its mask, the preview made from them, and the history of the
// adjustments applied. A batch replays a stored history on a session that
// has no windows at all.

#include <functional>
#include <vector>

#include "Retouchkit/AdjustCore.h"
#include "k32Base/OwnedHandles.h"

namespace retouch {

class AdjustSession {
 public:
  AdjustSession() = default;
  AdjustSession(const AdjustSession&) = delete;
  AdjustSession& operator=(const AdjustSession&) = delete;

  HBUF32 WorkingImage() const { return m_working.get(); }
  HBUF32 Mask() const { return m_mask.get(); }
  // Replace the buffers; the old one is freed only with freeOld.
  void SetWorkingImage(HBUF32 buffer, bool freeOld = true);
  void SetMask(HBUF32 buffer, bool freeOld = true);

  // The working image fitted into the box (rebuilt when the box changes in
  // both width and height, or when there is none); the session keeps it.
  HBUF32 GetPreview(int width, int height);
  bool MakePreview(int maxWidth, int maxHeight);
  void SetPreview(HBUF32 buffer, bool freeOld = true);
  void FreePreview();
  // The mask fitted to the preview and a textured background of the
  // preview's size that shows the unselected part; both none without a
  // mask, and rebuilt with every new preview.
  HBUF32 MaskPreview() const { return m_maskPreview.get(); }
  HBUF32 Overlay() const { return m_overlay.get(); }
  void SetMaskPreview(HBUF32 buffer, bool freeOld = true);
  float PreviewScaleX() const { return m_scaleX; }
  float PreviewScaleY() const { return m_scaleY; }

  // Colours as 0x00BBGGRR; -1 for the transparent colour means none.
  LONG transparentColor = -1;
  uint32_t fillColor = 0xFFFFFF;
  int currentTab = 0;
  int clipboardSource = 0;

  std::vector<HistoryRecord>& History() { return m_history; }
  void AppendRecord(int tab, const uint8_t* state, size_t size);
  void RemoveLastRecord();

  // Replays the file's records through `replayers` (one per tab; an empty
  // function skips its records). false when the file is missing or bad, or
  // a replayer fails its record.
  using Replayer = std::function<bool(AdjustSession&, const uint8_t* state)>;
  bool LoadHistory(const std::filesystem::path& path, const std::vector<Replayer>& replayers);
  bool SaveHistory(const std::filesystem::path& path) const;

  // OK with a mask: unselected pixels take the transparent colour and no
  // selected pixel keeps exactly that colour.
  bool MergeMaskOnOk();

 private:
  k32base::OwnedBuffer m_working;
  k32base::OwnedBuffer m_mask;
  k32base::OwnedBuffer m_preview;
  k32base::OwnedBuffer m_maskPreview;
  k32base::OwnedBuffer m_overlay;
  void BuildMaskPreview();
  float m_scaleX = 1.0f, m_scaleY = 1.0f;
  std::vector<HistoryRecord> m_history;
};

// Panel arithmetic on buffers shared by the session's users.
bool DupBuffer(HBUF32 source, HBUF32* out);
// Selected pixels (mask byte 255) from the image, the others from the
// background, blended between; *target is made like the image when it is
// none. false when a buffer's size differs from the image's.
bool MergeByMask(HBUF32* target, HBUF32 image, HBUF32 mask, HBUF32 background);
// A w x h background that marks the unselected part of a picture: a light
// chequer of 8-pixel squares.
bool MakeOverlay(int width, int height, HBUF32* out);
// The image merged over the session's overlay through its mask preview
// when there is a mask (a new buffer the caller frees), else a copy.
bool ShowableImage(const AdjustSession& s, HBUF32 image, HBUF32* out);

}  // namespace retouch
