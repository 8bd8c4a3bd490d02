#pragma once
// Joins the engine's two progress sinks: a caller hands the recorder the
// burn engine's COM sink (status, percent), and the engine's stages (the
// multiplexer, the VOB writer, the image writer) report through their own
// sink. The link forwards one to the other and holds a reference to the
// caller's sink while it lives.

#include "kdvdrec/media/KdvdProgress.h"
#include "kdvdrec/recorder/KdvdInterfaces.h"

namespace kdvdrec {

class KdvdProgressLink final : public IKdvdProgress {
public:
  explicit KdvdProgressLink(IKdvdProgressSink* sink = nullptr) { Reset(sink); }
  ~KdvdProgressLink() override { Reset(nullptr); }
  KdvdProgressLink(const KdvdProgressLink&) = delete;
  KdvdProgressLink& operator=(const KdvdProgressLink&) = delete;

  // Takes a reference to `sink` (may be null) and drops the previous one.
  void Reset(IKdvdProgressSink* sink) {
    if (sink) sink->AddRef();
    if (m_sink) m_sink->Release();
    m_sink = sink;
  }
  IKdvdProgressSink* Sink() const { return m_sink; }
  // The engine's sink for a stage, or null when the caller gave none.
  IKdvdProgress* Engine() { return m_sink ? this : nullptr; }

  HRESULT Stage(int stage) override { return m_sink ? m_sink->Function(stage) : S_OK; }
  HRESULT Progress(int percent, int* cancel) override {
    if (m_sink == nullptr) return S_OK;
    if (cancel == nullptr) return m_sink->Progress(percent, nullptr);
    LONG flag = *cancel;
    const HRESULT hr = m_sink->Progress(percent, &flag);
    *cancel = flag;
    return hr;
  }

private:
  IKdvdProgressSink* m_sink = nullptr;
};

}  // namespace kdvdrec
