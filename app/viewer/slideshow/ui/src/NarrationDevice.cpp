#include "slideshowui/NarrationDevice.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include <glib-object.h>
#include <glib.h>

namespace slideshowui {

namespace {

// The few calls of the GStreamer core this device makes, found in its
// library at run time. The types stay opaque.
struct GstApi {
  using Element = void;
  int (*init_check)(int*, char***, GError**) = nullptr;
  Element* (*parse_launch)(const char*, GError**) = nullptr;
  int (*element_set_state)(Element*, int) = nullptr;
  int (*element_get_state)(Element*, int*, int*, uint64_t) = nullptr;
  Element* (*bin_get_by_name)(Element*, const char*) = nullptr;
  int (*element_send_event)(Element*, void*) = nullptr;
  void* (*event_new_eos)() = nullptr;
  void* (*element_get_bus)(Element*) = nullptr;
  void* (*bus_timed_pop_filtered)(void*, uint64_t, int) = nullptr;
  void (*mini_object_unref)(void*) = nullptr;
  void (*object_unref)(void*) = nullptr;
  int (*element_query_position)(Element*, int, int64_t*) = nullptr;
  int (*element_query_duration)(Element*, int, int64_t*) = nullptr;
  void* (*element_factory_find)(const char*) = nullptr;
  bool ready = false;
};

// Values of the GStreamer enumerations used here.
constexpr int kStateNull = 1;
constexpr int kStatePlaying = 4;
constexpr int kStateChangeFailure = 0;
constexpr int kFormatTime = 3;
constexpr int kMessageEos = 1 << 0;
constexpr int kMessageError = 1 << 1;
constexpr uint64_t kSecond = 1000000000ull;

template <typename F>
bool Find(void* lib, F& fn, const char* name) {
  fn = reinterpret_cast<F>(::dlsym(lib, name));
  return fn != nullptr;
}

const GstApi& Api() {
  static GstApi api;
  static std::once_flag once;
  std::call_once(once, [] {
    void* lib = ::dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    bool ok = Find(lib, api.init_check, "gst_init_check") && Find(lib, api.parse_launch, "gst_parse_launch") &&
              Find(lib, api.element_set_state, "gst_element_set_state") &&
              Find(lib, api.element_get_state, "gst_element_get_state") &&
              Find(lib, api.bin_get_by_name, "gst_bin_get_by_name") &&
              Find(lib, api.element_send_event, "gst_element_send_event") &&
              Find(lib, api.event_new_eos, "gst_event_new_eos") &&
              Find(lib, api.element_get_bus, "gst_element_get_bus") &&
              Find(lib, api.bus_timed_pop_filtered, "gst_bus_timed_pop_filtered") &&
              Find(lib, api.mini_object_unref, "gst_mini_object_unref") &&
              Find(lib, api.object_unref, "gst_object_unref") &&
              Find(lib, api.element_query_position, "gst_element_query_position") &&
              Find(lib, api.element_query_duration, "gst_element_query_duration") &&
              Find(lib, api.element_factory_find, "gst_element_factory_find");
    if (ok) ok = api.init_check(nullptr, nullptr, nullptr) != 0;
    api.ready = ok;  // the library stays loaded for the run
  });
  return api;
}

std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string SourceDescription() { return FromEnvironment("VMB_NARRATION_SOURCE", "autoaudiosrc"); }
std::string SinkDescription() { return FromEnvironment("VMB_NARRATION_SINK", "autoaudiosink"); }

// Whether the first element of a description exists.
bool ElementExists(const std::string& description) {
  const GstApi& api = Api();
  if (!api.ready) return false;
  const std::string name = description.substr(0, description.find_first_of(" \t!"));
  void* factory = api.element_factory_find(name.c_str());
  if (!factory) return false;
  api.object_unref(factory);
  return true;
}

// A pipeline of `description` with the file property of its element `named`
// set to `file`; null when it cannot be made.
void* MakePipeline(const std::string& description, const char* named, const char* property, const char* value) {
  const GstApi& api = Api();
  if (!api.ready) return nullptr;
  GError* error = nullptr;
  void* pipeline = api.parse_launch(description.c_str(), &error);
  if (error) g_error_free(error);
  if (!pipeline) return nullptr;
  void* element = api.bin_get_by_name(pipeline, named);
  if (!element) {
    api.object_unref(pipeline);
    return nullptr;
  }
  g_object_set(element, property, value, nullptr);
  api.object_unref(element);
  return pipeline;
}

// Pops a message of `type` from the pipeline's bus, waiting up to `wait`.
bool PopMessage(void* pipeline, int type, uint64_t wait) {
  const GstApi& api = Api();
  void* bus = api.element_get_bus(pipeline);
  if (!bus) return false;
  void* message = api.bus_timed_pop_filtered(bus, wait, type);
  api.object_unref(bus);
  if (!message) return false;
  api.mini_object_unref(message);
  return true;
}

}  // namespace

CNarrationDevice::~CNarrationDevice() { Stop(); }

bool CNarrationDevice::CanRecord() {
  return ElementExists(SourceDescription()) && ElementExists("wavenc") && ElementExists("filesink");
}

bool CNarrationDevice::CanPlay() { return ElementExists(SinkDescription()) && ElementExists("uridecodebin"); }

bool CNarrationDevice::Record(const std::string& wavFile) {
  Stop();
  m_pipeline = MakePipeline(SourceDescription() + " ! audioconvert ! audioresample ! wavenc ! filesink name=target",
                            "target", "location", wavFile.c_str());
  if (!m_pipeline) return false;
  if (Api().element_set_state(m_pipeline, kStatePlaying) == kStateChangeFailure) {
    Release();
    return false;
  }
  m_state = kRecording;
  return true;
}

bool CNarrationDevice::Play(const std::string& file) {
  Stop();
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return false;
  m_pipeline = MakePipeline("uridecodebin name=source ! audioconvert ! audioresample ! " + SinkDescription(),
                            "source", "uri", uri);
  g_free(uri);
  if (!m_pipeline) return false;
  if (Api().element_set_state(m_pipeline, kStatePlaying) == kStateChangeFailure) {
    Release();
    return false;
  }
  m_state = kPlaying;
  return true;
}

bool CNarrationDevice::Stop() {
  if (!m_pipeline) return false;
  if (m_state == kRecording) {
    // The end of the stream lets the encoder write the header's lengths.
    Api().element_send_event(m_pipeline, Api().event_new_eos());
    PopMessage(m_pipeline, kMessageEos | kMessageError, 3 * kSecond);
  }
  Release();
  return true;
}

void CNarrationDevice::Poll() {
  if (!m_pipeline || m_state != kPlaying) return;
  if (PopMessage(m_pipeline, kMessageEos | kMessageError, 0)) Release();
}

void CNarrationDevice::Release() {
  if (m_pipeline) {
    Api().element_set_state(m_pipeline, kStateNull);
    Api().object_unref(m_pipeline);
    m_pipeline = nullptr;
  }
  m_state = kIdle;
}

int64_t CNarrationDevice::PositionMs() const {
  int64_t position = 0;
  if (!m_pipeline || !Api().element_query_position(m_pipeline, kFormatTime, &position) || position < 0) return 0;
  return position / 1000000;
}

int64_t CNarrationDevice::LengthMs() const {
  if (m_state == kRecording) return PositionMs();
  int64_t duration = 0;
  if (!m_pipeline || !Api().element_query_duration(m_pipeline, kFormatTime, &duration) || duration < 0) return 0;
  return duration / 1000000;
}

}  // namespace slideshowui
