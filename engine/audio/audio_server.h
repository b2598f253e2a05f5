#pragma once
// The process's audio server: named buses that send into "Master", each with a
// level in dB and a mute, and the voices of every playing AudioPlayer. There is one
// audio device per process, so there is one server; tests reset it.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace eng {

class AudioPlayer;

/// The game's floor for bus levels: a linear level at or below `MUTE_LINEAR` mutes the
/// bus and parks it at `FLOOR_DB`.
constexpr double FLOOR_DB = -60.0;
constexpr double MUTE_LINEAR = 0.001;

/// One start of a sound, as the server saw it; the log is what tests and headless runs read.
struct PlayRecord {
    std::string clip;   ///< the clip's resource path (empty for a clip made in code)
    std::string bus;    ///< the player's bus name as set, even when no such bus exists
    double volume_db = 0.0;
    double pitch_scale = 1.0;
    double from_seconds = 0.0;
    bool looping = false;
    double gain = 1.0;  ///< linear level at the device: player level times the bus chain
};

class AudioServer {
public:
    static constexpr std::string_view MASTER = "Master";
    static constexpr size_t PLAY_LOG_LIMIT = 512;

    AudioServer();  ///< starts silent, with the Master bus alone
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // ---- buses (index 0 is always Master) ----
    int bus_count() const { return int(buses_.size()); }
    /// -1 when no bus has the name.
    int get_bus_index(std::string_view name) const;
    /// Appends (or inserts at `at_position`) a bus named "New Bus", "New Bus 2", ... sending to Master.
    void add_bus(int at_position = -1);
    /// Removes a bus other than Master; sounds on it fall back to Master.
    void remove_bus(int index);
    std::string bus_name(int index) const;
    /// Renames a bus; a name another bus already has gets a number appended, as "Music 2".
    void set_bus_name(int index, std::string name);
    std::string bus_send(int index) const;
    void set_bus_send(int index, std::string target);
    double bus_volume_db(int index) const;
    void set_bus_volume_db(int index, double db);
    bool is_bus_mute(int index) const;
    void set_bus_mute(int index, bool mute);
    /// A linear level 0..1 (clamped) with the game's floor: at or below 0.001 the bus is
    /// muted at -60 dB, above it unmuted at 20·log10(level) dB.
    void set_bus_linear_volume(int index, double linear);
    /// The linear gain a sound on the named bus reaches the device with: the product of the
    /// levels along its sends to Master, 0 when any of them is muted. An unknown bus plays on Master.
    double bus_gain(std::string_view name) const;

    // ---- device ----
    /// Opens the audio device through SDL2_mixer; false (staying silent, with the reason logged) when it cannot.
    /// Sounds already playing silently go on on the device from the same place.
    bool open_device();
    /// Drops the device and plays silently from now on; playing sounds stop.
    void use_silent_backend();
    const char* backend_name() const { return backend_->name(); }
    bool has_device() const { return backend_->has_device(); }

    /// Once per frame on the main thread: voices that ended are reported to their players.
    void update(double delta);
    int playing_count() const { return int(voices_.size()); }

    const std::vector<PlayRecord>& play_log() const { return play_log_; }
    void clear_play_log() { play_log_.clear(); }
    /// Master alone at 0 dB, every sound stopped, the log empty; the backend stays.
    void reset();

private:
    friend class AudioPlayer;
    struct Bus {
        std::string name;
        double volume_db = 0.0;
        bool mute = false;
        std::string send;
    };

    bool valid(int index) const { return index >= 0 && index < int(buses_.size()); }
    std::string unique_name(std::string name, int except) const;
    void refresh_gains();
    double gain_for(const AudioPlayer& player) const;
    VoiceId start(AudioPlayer& player, double from_seconds);
    void stop(VoiceId voice);
    void refresh(const AudioPlayer& player);
    void enlist(AudioPlayer& player);
    void forget(AudioPlayer& player);
    void stop_all();

    std::vector<Bus> buses_;
    std::unique_ptr<AudioBackend> backend_;
    std::unordered_map<VoiceId, AudioPlayer*> voices_;
    std::unordered_set<AudioPlayer*> players_;
    VoiceId next_voice_ = 1;
    std::vector<PlayRecord> play_log_;
};

/// The process's audio server.
AudioServer& audio_server();

}  // namespace eng
