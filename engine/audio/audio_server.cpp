/*
 * Works out the gain of playing sounds from named buses and links backend voices to their players.
 * Players and sends refer to buses by name, so a gain is found by walking sends from the player's
 * bus to Master. Changing or removing a bus pushes fresh gains to the playing voices. Players
 * enlist on construction and are forgotten on destruction, which keeps the raw pointers held here
 * valid. Once per frame, update collects ended voices, unlinks them and then runs their players'
 * handlers.
 */
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_player.h"
#include "engine/audio/decibels.h"
#include "engine/core/log.h"

namespace eng {

AudioServer::AudioServer() : backend_(make_silent_audio_backend()) {
    // Master has to sit at index 0 before any lookup, since bus_gain falls back to that index and
    // ends its walk there.
    buses_.push_back(Bus{std::string(MASTER), 0.0, false, {}});
}

AudioServer::~AudioServer() {
    stop_all();
}

int AudioServer::get_bus_index(std::string_view name) const {
    for (int i = 0; i < int(buses_.size()); ++i)
        if (buses_[i].name == name) return i;
    return -1;
}

// `except` is the index of the bus being renamed, so keeping its own name is no clash; -1 excludes
// none. With "Music" and "Music 2" taken, "Music" becomes "Music 3".
std::string AudioServer::unique_name(std::string name, int except) const {
    auto taken = [&](const std::string& n) {
        for (int i = 0; i < int(buses_.size()); ++i)
            if (i != except && buses_[i].name == n) return true;
        return false;
    };
    if (!taken(name)) return name;
    for (int k = 2;; ++k) {
        std::string candidate = name + " " + std::to_string(k);
        if (!taken(candidate)) return candidate;
    }
}

void AudioServer::add_bus(int at_position) {
    Bus bus{unique_name("New Bus", -1), 0.0, false, std::string(MASTER)};
    // Master stays first: nothing is inserted before it.
    if (at_position < 1 || at_position > int(buses_.size())) {
        buses_.push_back(std::move(bus));
    } else {
        buses_.insert(buses_.begin() + at_position, std::move(bus));
    }
}

void AudioServer::remove_bus(int index) {
    if (index <= 0 || index >= int(buses_.size())) return;
    buses_.erase(buses_.begin() + index);
    // Players on the removed bus keep its name, which now resolves to Master, so their gains must
    // be worked out again.
    refresh_gains();
}

std::string AudioServer::bus_name(int index) const { return valid(index) ? buses_[index].name : std::string(); }

void AudioServer::set_bus_name(int index, std::string name) {
    if (index <= 0 || !valid(index) || name.empty()) return;  // Master keeps its name
    buses_[index].name = unique_name(std::move(name), index);
    refresh_gains();
}

std::string AudioServer::bus_send(int index) const { return valid(index) ? buses_[index].send : std::string(); }

void AudioServer::set_bus_send(int index, std::string target) {
    if (index <= 0 || !valid(index)) return;
    buses_[index].send = std::move(target);
    refresh_gains();
}

double AudioServer::bus_volume_db(int index) const { return valid(index) ? buses_[index].volume_db : 0.0; }

void AudioServer::set_bus_volume_db(int index, double db) {
    if (!valid(index) || std::isnan(db)) return;
    buses_[index].volume_db = db;
    refresh_gains();
}

bool AudioServer::is_bus_mute(int index) const { return valid(index) && buses_[index].mute; }

void AudioServer::set_bus_mute(int index, bool mute) {
    if (!valid(index)) return;
    buses_[index].mute = mute;
    refresh_gains();
}

void AudioServer::set_bus_linear_volume(int index, double linear) {
    if (!valid(index)) return;
    // NaN is turned into 0 first because clamp would let it through. A level of 0.5 gives about
    // -6.02 dB, unmuted; 0.001 gives -60 dB, muted.
    double v = std::clamp(std::isnan(linear) ? 0.0 : linear, 0.0, 1.0);
    if (v <= MUTE_LINEAR) {
        buses_[index].volume_db = FLOOR_DB;
        buses_[index].mute = true;
    } else {
        buses_[index].volume_db = linear_to_db(v);
        buses_[index].mute = false;
    }
    refresh_gains();
}

double AudioServer::bus_gain(std::string_view name) const {
    int index = get_bus_index(name);
    if (index < 0) index = 0;
    double gain = 1.0;
    // A send that names a missing bus, or a chain that loops back on itself, ends at Master.
    std::vector<bool> seen(buses_.size(), false);
    while (true) {
        const Bus& bus = buses_[index];
        if (bus.mute) return 0.0;
        gain *= db_to_linear(bus.volume_db);
        seen[index] = true;
        if (index == 0) break;
        int next = get_bus_index(bus.send);
        // With A sending to B and B back to A, the walk takes A, B, then Master, so Master's level
        // and mute still apply. Two buses at -6 dB in a chain to Master at 0 dB give about 0.501 *
        // 0.501 = 0.251.
        if (next < 0 || seen[next]) next = 0;
        if (seen[next]) break;
        index = next;
    }
    return gain;
}

bool AudioServer::open_device() {
    if (backend_->has_device()) return true;
    std::string error;
    auto device = make_sdl_audio_backend(error);
    if (!device) {
        log::warning("[Audio] 无法打开音频设备: " + error);
        return false;
    }
    // Sounds that started before the device was open (it opens after the first frame)
    // carry on there from where the silent backend's clock has them.
    std::unique_ptr<AudioBackend> before = std::move(backend_);
    backend_ = std::move(device);
    for (auto it = voices_.begin(); it != voices_.end();) {
        AudioPlayer& player = *it->second;
        // The position is read before the voice is stopped. The id carries over, so the player's
        // voice_ needs no change.
        const VoiceStart resume{player.clip_, before->position(it->first), gain_for(player), player.pitch_scale_};
        before->stop(it->first);
        if (backend_->start(it->first, resume)) {
            ++it;
        } else {
            // A sound the device will not start ends here without on_finished; erase returns the
            // next iterator, so the loop goes on safely.
            player.voice_ = 0;
            it = voices_.erase(it);
        }
    }
    return true;
}

void AudioServer::use_silent_backend() {
    stop_all();
    backend_ = make_silent_audio_backend();
}

double AudioServer::gain_for(const AudioPlayer& player) const {
    return db_to_linear(player.volume_db_) * bus_gain(player.bus_);
}

VoiceId AudioServer::start(AudioPlayer& player, double from_seconds) {
    if (!player.clip_) return 0;
    VoiceId id = next_voice_++;
    double gain = gain_for(player);
    // On failure no link or log entry is made and the player gets 0, though the id is used up.
    if (!backend_->start(id, VoiceStart{player.clip_, from_seconds, gain, player.pitch_scale_})) return 0;
    voices_[id] = &player;
    // The log holds the latest 512 starts: the 513th pushes out the first.
    if (play_log_.size() >= PLAY_LOG_LIMIT) play_log_.erase(play_log_.begin());
    play_log_.push_back(PlayRecord{player.clip_->resource_path(), player.bus_, player.volume_db_,
                                   player.pitch_scale_, from_seconds, player.clip_->is_looping(), gain});
    return id;
}

void AudioServer::stop(VoiceId voice) {
    if (voice == 0) return;
    backend_->stop(voice);
    voices_.erase(voice);
}

void AudioServer::refresh(const AudioPlayer& player) {
    if (player.voice_ != 0) backend_->set_gain(player.voice_, gain_for(player));
}

void AudioServer::refresh_gains() {
    for (auto& [id, player] : voices_) backend_->set_gain(id, gain_for(*player));
}

void AudioServer::enlist(AudioPlayer& player) { players_.insert(&player); }

void AudioServer::forget(AudioPlayer& player) {
    if (player.voice_ != 0) stop(player.voice_);
    players_.erase(&player);
}

void AudioServer::stop_all() {
    for (auto& [id, player] : voices_) {
        backend_->stop(id);
        // Zeroing the id makes the player report itself stopped; on_finished does not run on this
        // path.
        player->voice_ = 0;
    }
    voices_.clear();
}

void AudioServer::update(double delta) {
    std::vector<VoiceId> ended;
    backend_->update(delta, ended);
    std::vector<AudioPlayer*> finished;
    for (VoiceId id : ended) {
        auto it = voices_.find(id);
        if (it == voices_.end()) continue;
        // The links are cleared before any handler runs, so a handler can call play on the same
        // player and get a new voice that this loop will not erase.
        it->second->voice_ = 0;
        finished.push_back(it->second);
        voices_.erase(it);
    }
    // A handler may start, stop or destroy players: look each one up again before calling it.
    for (AudioPlayer* p : finished)
        if (players_.count(p) && p->on_finished) p->on_finished();
}

void AudioServer::reset() {
    stop_all();
    buses_.clear();
    buses_.push_back(Bus{std::string(MASTER), 0.0, false, {}});
    play_log_.clear();
}

AudioServer& audio_server() {
    // Built on first use. A player's constructor calls this, so a player with static lifetime is
    // destroyed before the server it must still reach.
    static AudioServer server;
    return server;
}

}  // namespace eng
