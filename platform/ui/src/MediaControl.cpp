#include "platform/ui/MediaControl.h"

#include <cstring>

#include <gst/gst.h>
#include <wx/mediactrl.h>

#include "platform/ui/WindowSystem.h"

namespace platform::ui {

namespace {

// The sink that takes the frames and shows nothing (a video's sound and its
// clock go on as with any other).
constexpr const char* kDiscardingSink = "fakevideosink";

// On Wayland, leaves GStreamer's automatic video output only the discarding
// sink (every other video sink ranked none), once for the process. Without
// that sink no video sink is left, and a video does not play, which is still
// no crash and no stray window.
void KeepVideoOutOfOtherWindows() {
  static bool done = false;
  if (done || !OnWayland()) return;
  done = true;
  if (!gst_init_check(nullptr, nullptr, nullptr)) return;
  GList* sinks =
      gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
  for (GList* at = sinks; at; at = at->next) {
    GstPluginFeature* sink = GST_PLUGIN_FEATURE(at->data);
    const bool discarding = std::strcmp(gst_plugin_feature_get_name(sink), kDiscardingSink) == 0;
    gst_plugin_feature_set_rank(sink, discarding ? GST_RANK_MARGINAL : GST_RANK_NONE);
  }
  gst_plugin_feature_list_free(sinks);
}

}  // namespace

wxMediaCtrl* CreateMediaControl(wxWindow* parent, const wxPoint& at, const wxSize& size, long style) {
  KeepVideoOutOfOtherWindows();
  auto* media = new wxMediaCtrl();
  if (!media->Create(parent, wxID_ANY, wxEmptyString, at, size, style)) {
    media->Destroy();
    return nullptr;
  }
  return media;
}

}  // namespace platform::ui
