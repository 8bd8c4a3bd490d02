// The master playback control of each ALSA sound card's mixer.
#include <alsa/asoundlib.h>

#include <string>

#include "appcommon/MasterVolume.h"

namespace {

// This order is also the order of the values in GetVolume and SetVolume. Front left comes first
// when the control has it, and GetMute reads the switch of the first channel alone.
const snd_mixer_selem_channel_id_t kChannels[] = {
    SND_MIXER_SCHN_FRONT_LEFT,  SND_MIXER_SCHN_FRONT_RIGHT, SND_MIXER_SCHN_REAR_LEFT,
    SND_MIXER_SCHN_REAR_RIGHT,  SND_MIXER_SCHN_FRONT_CENTER, SND_MIXER_SCHN_WOOFER,
    SND_MIXER_SCHN_SIDE_LEFT,   SND_MIXER_SCHN_SIDE_RIGHT};

// One card's mixer, opened for one call and closed again, so that cards that
// come and go are seen as they are.
class CardMixer {
 public:
  // Each early return leaves elem_ null, so callers test Elem() before they use the control.
  explicit CardMixer(int card) {
    // A card that is not there is not asked for by name: ALSA would print
    // that it cannot find it.
    if (card < 0 || snd_card_load(card) != 1) return;
    const std::string name = "hw:" + std::to_string(card);
    if (snd_mixer_open(&mixer_, 0) < 0) {
      mixer_ = nullptr;
      return;
    }
    // On failure here mixer_ stays set, because the handle is already open and the destructor has
    // to close it.
    if (snd_mixer_attach(mixer_, name.c_str()) < 0 ||
        snd_mixer_selem_register(mixer_, nullptr, nullptr) < 0 || snd_mixer_load(mixer_) < 0)
      return;
    // "Speaker" is tried only when the card has no "Master" control.
    for (const char* control : {"Master", "Speaker"}) {
      snd_mixer_selem_id_t* sid = nullptr;
      snd_mixer_selem_id_alloca(&sid);
      snd_mixer_selem_id_set_index(sid, 0);
      snd_mixer_selem_id_set_name(sid, control);
      elem_ = snd_mixer_find_selem(mixer_, sid);
      if (elem_) break;
    }
  }
  ~CardMixer() {
    if (mixer_) snd_mixer_close(mixer_);
  }
  // Two copies would close the same mixer handle twice.
  CardMixer(const CardMixer&) = delete;
  CardMixer& operator=(const CardMixer&) = delete;

  // Belongs to the open mixer, so the pointer must not outlive this CardMixer.
  snd_mixer_elem_t* Elem() const { return elem_; }

  // The channels the control has (the first alone for a mono control).
  std::vector<snd_mixer_selem_channel_id_t> Channels() const {
    // Call it only when Elem() is not null, since elem_ goes straight to ALSA.
    std::vector<snd_mixer_selem_channel_id_t> out;
    if (snd_mixer_selem_is_playback_mono(elem_)) return {SND_MIXER_SCHN_MONO};
    for (auto ch : kChannels) {
      if (snd_mixer_selem_has_playback_channel(elem_, ch)) out.push_back(ch);
    }
    return out;
  }

 private:
  snd_mixer_t* mixer_ = nullptr;
  snd_mixer_elem_t* elem_ = nullptr;
};

// Device numbers are positions in cards_, which GetDeviceCount fills; each other call opens the
// card anew through CardMixer.
class AlsaMixerBackend : public CMixerBackend {
 public:
  int GetDeviceCount() override {
    cards_.clear();
    // ALSA starts its search at -1 and sets card back to -1 after the last one. Card numbers may
    // have gaps: with cards 0 and 2 the count is 2 and device 1 means card 2.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) cards_.push_back(card);
    return static_cast<int>(cards_.size());
  }
  bool GetMute(int device, bool& muted) override {
    CardMixer m(Card(device));
    if (!m.Elem() || !snd_mixer_selem_has_playback_switch(m.Elem())) return false;
    const auto channels = m.Channels();
    if (channels.empty()) return false;
    int on = 0;
    if (snd_mixer_selem_get_playback_switch(m.Elem(), channels.front(), &on) < 0) return false;
    // ALSA's switch is 1 while the channel sounds, the reverse of muted.
    muted = on == 0;
    return true;
  }
  bool SetMute(int device, bool muted) override {
    CardMixer m(Card(device));
    if (!m.Elem() || !snd_mixer_selem_has_playback_switch(m.Elem())) return false;
    return snd_mixer_selem_set_playback_switch_all(m.Elem(), muted ? 0 : 1) == 0;
  }
  bool GetVolumeRange(int device, long& minimum, long& maximum) override {
    CardMixer m(Card(device));
    if (!m.Elem() || !snd_mixer_selem_has_playback_volume(m.Elem())) return false;
    return snd_mixer_selem_get_playback_volume_range(m.Elem(), &minimum, &maximum) == 0;
  }
  bool GetVolume(int device, std::vector<long>& values) override {
    CardMixer m(Card(device));
    if (!m.Elem() || !snd_mixer_selem_has_playback_volume(m.Elem())) return false;
    values.clear();
    for (auto ch : m.Channels()) {
      long v = 0;
      if (snd_mixer_selem_get_playback_volume(m.Elem(), ch, &v) < 0) return false;
      values.push_back(v);
    }
    return !values.empty();
  }
  bool SetVolume(int device, const std::vector<long>& values) override {
    CardMixer m(Card(device));
    if (!m.Elem() || !snd_mixer_selem_has_playback_volume(m.Elem())) return false;
    const auto channels = m.Channels();
    // Stops at the shorter list: channels without a value keep their volume, and surplus values
    // are ignored.
    for (size_t i = 0; i < channels.size() && i < values.size(); ++i) {
      if (snd_mixer_selem_set_playback_volume(m.Elem(), channels[i], values[i]) < 0) return false;
    }
    return true;
  }

 private:
  int Card(int device) const {
    // A number outside the list, as before the first GetDeviceCount, is taken as the card number
    // itself; CardMixer turns away the negative ones.
    return device >= 0 && device < static_cast<int>(cards_.size()) ? cards_[device] : device;
  }
  std::vector<int> cards_;
};

}  // namespace

std::unique_ptr<CMixerBackend> CreateAlsaMixerBackend() {
  return std::make_unique<AlsaMixerBackend>();
}
