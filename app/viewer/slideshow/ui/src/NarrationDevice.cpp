/*
 * Records sound to a WAV file and plays sound files through GStreamer pipelines built from text
 * descriptions. One pipeline exists at a time: Record and Play stop the earlier one first, and
 * m_state tells which kind is running. The end of a playback is noticed only when the owner calls
 * Poll, which then releases the pipeline and returns to idle. Release is the one place where a
 * pipeline kept in m_pipeline is shut down.
 */
#include "slideshowui/NarrationDevice.h"

#include <cstdlib>
#include <mutex>

#include <gst/gst.h>

namespace slideshowui {

namespace {

// GStreamer is set up once for the run; false when it cannot start (no
// plug-in registry can be read, for one).
bool GstReady() {
  static std::once_flag once;
  static bool ready = false;
  // A failed start is remembered too, so later calls return false without another attempt.
  std::call_once(once, [] {
    GError* error = nullptr;
    ready = gst_init_check(nullptr, nullptr, &error) != FALSE;
    if (error) g_error_free(error);
  });
  return ready;
}

// A variable that is set but empty counts as not set.
std::string FromEnvironment(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// The value is spliced into a pipeline description, so it may carry properties or further elements
// besides the element's name.
std::string SourceDescription() { return FromEnvironment("VMB_NARRATION_SOURCE", "autoaudiosrc"); }
std::string SinkDescription() { return FromEnvironment("VMB_NARRATION_SINK", "autoaudiosink"); }

// Whether the first element of a description exists.
bool ElementExists(const std::string& description) {
  if (!GstReady()) return false;
  // Cuts at the first blank, tab or "!": "audiotestsrc wave=2" gives "audiotestsrc". Without any
  // of them the whole text is the name.
  const std::string name = description.substr(0, description.find_first_of(" \t!"));
  GstElementFactory* factory = gst_element_factory_find(name.c_str());
  if (!factory) return false;
  gst_object_unref(factory);
  return true;
}

// A pipeline of `description` with the file property of its element `named`
// set to `file`; null when it cannot be made.
GstElement* MakePipeline(const std::string& description, const char* named, const char* property,
                         const char* value) {
  if (!GstReady()) return nullptr;
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  // GStreamer can report an error and still return a pipeline, so the null test below decides, not
  // the error.
  if (error) g_error_free(error);
  if (!pipeline) return nullptr;
  // The lookup hands out a reference of its own, which has to be dropped apart from the
  // pipeline's.
  GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), named);
  if (!element) {
    gst_object_unref(pipeline);
    return nullptr;
  }
  g_object_set(element, property, value, nullptr);
  gst_object_unref(element);
  return pipeline;
}

// Pops a message of `type` from the pipeline's bus, waiting up to `wait`.
bool PopMessage(GstElement* pipeline, int type, GstClockTime wait) {
  GstBus* bus = gst_element_get_bus(pipeline);
  if (!bus) return false;
  // Messages of other types that are met on the way are discarded. A wait of 0 only looks at what
  // is already queued.
  GstMessage* message = gst_bus_timed_pop_filtered(bus, wait, GstMessageType(type));
  gst_object_unref(bus);
  if (!message) return false;
  gst_message_unref(message);
  return true;
}

}  // namespace

CNarrationDevice::~CNarrationDevice() { Stop(); }

bool CNarrationDevice::CanRecord() {
  return ElementExists(SourceDescription()) && ElementExists("wavenc") && ElementExists("filesink");
}

bool CNarrationDevice::CanPlay() { return ElementExists(SinkDescription()) && ElementExists("uridecodebin"); }

bool CNarrationDevice::Record(const std::string& wavFile) {
  // Stopping first also completes the file of a recording that is still running.
  Stop();
  m_pipeline = MakePipeline(SourceDescription() + " ! audioconvert ! audioresample ! wavenc ! filesink name=target",
                            "target", "location", wavFile.c_str());
  if (!m_pipeline) return false;
  if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    Release();
    return false;
  }
  m_state = kRecording;
  return true;
}

bool CNarrationDevice::Play(const std::string& file) {
  Stop();
  // The conversion needs an absolute path; a relative one gives null, and Play returns false.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (!uri) return false;
  m_pipeline = MakePipeline("uridecodebin name=source ! audioconvert ! audioresample ! " + SinkDescription(),
                            "source", "uri", uri);
  g_free(uri);
  if (!m_pipeline) return false;
  // The change of state may finish later in the background. An error that turns up then reaches
  // the bus, where Poll treats it like the end of the file.
  if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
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
    gst_element_send_event(m_pipeline, gst_event_new_eos());
    // An error ends the wait as well, and after three seconds the pipeline is released even
    // without an answer.
    PopMessage(m_pipeline, GST_MESSAGE_EOS | GST_MESSAGE_ERROR, 3 * GST_SECOND);
  }
  Release();
  return true;
}

void CNarrationDevice::Poll() {
  if (!m_pipeline || m_state != kPlaying) return;
  if (PopMessage(m_pipeline, GST_MESSAGE_EOS | GST_MESSAGE_ERROR, 0)) Release();
}

void CNarrationDevice::Release() {
  if (m_pipeline) {
    // GStreamer requires an element to be in the null state before its last reference is dropped.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
  }
  m_state = kIdle;
}

int64_t CNarrationDevice::PositionMs() const {
  int64_t position = 0;
  if (!m_pipeline || !gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) || position < 0) return 0;
  // GStreamer counts in nanoseconds: 2500000000 becomes 2500 ms.
  return position / 1000000;
}

int64_t CNarrationDevice::LengthMs() const {
  // A running recording has no fixed duration, so its length is how far it has come.
  if (m_state == kRecording) return PositionMs();
  int64_t duration = 0;
  if (!m_pipeline || !gst_element_query_duration(m_pipeline, GST_FORMAT_TIME, &duration) || duration < 0) return 0;
  return duration / 1000000;
}

}  // namespace slideshowui
