/*
 * Turns the stored volumes into audio bus levels, and picks and starts a scene's looping music.
 * The volume code reaches its buses through `bus_index`, which makes a missing one on the spot, so
 * `apply_audio` does not depend on `ensure_buses` having run. For music, `add_scene_music` gets a
 * clip from `find_music_stream`, which tries the biome's track before the defaults, and puts a
 * player for it on the music bus.
 */
#include "game/settings/settings_audio.h"

#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/io/resource_loader.h"

namespace game::settings {

namespace {

int bus_index(std::string_view name) {
    eng::AudioServer& server = eng::audio_server();
    int index = server.get_bus_index(name);
    if (index >= 0) return index;
    server.add_bus();
    // The failed search left `index` negative, so it is taken again here: the new bus is the last
    // one.
    index = server.bus_count() - 1;
    server.set_bus_name(index, std::string(name));
    server.set_bus_send(index, std::string(eng::AudioServer::MASTER));
    return index;
}

}  // namespace

void ensure_buses() {
    bus_index(BUS_MUSIC);
    bus_index(BUS_SFX);
    apply_audio();
}

void apply_audio() {
    eng::AudioServer& server = eng::audio_server();
    server.set_bus_linear_volume(bus_index(BUS_MUSIC), music_volume());
    server.set_bus_linear_volume(bus_index(BUS_SFX), sfx_volume());
}

std::string_view biome_of_scene(std::string_view path) {
    auto has = [&](std::string_view word) { return path.find(word) != std::string_view::npos; };
    // The first match wins, so a path holding both "Cave" and "Forest" is a cave.
    if (has("Cave")) return "cave";
    if (has("Forest") || has("forest")) return "forest";
    if (has("City") || has("Outskirts")) return "city";
    return {};
}

std::shared_ptr<eng::AudioClip> find_music_stream(std::string_view biome, const eng::SceneTree* tree) {
    // Declared outside the `if` because `biome` becomes a view into it and is read further down.
    std::string derived;
    if (biome.empty()) {
        if (tree && tree->current_scene()) derived = biome_of_scene(tree->current_scene_path());
        biome = derived;
    }

    std::vector<std::string_view> candidates;
    if (biome == "forest") candidates.push_back(MUSIC_FOREST);
    if (biome == "cave") candidates.push_back(MUSIC_CAVE);
    if (biome == "city") candidates.push_back(MUSIC_CITY);
    candidates.insert(candidates.end(), MUSIC_PATHS.begin(), MUSIC_PATHS.end());

    eng::ResourceLoader& loader = eng::resources();
    for (std::string_view path : candidates) {
        // A track that is absent or fails to load only moves the search on: for a cave the order
        // is bgm.wav, bgm.ogg, bgm.wav.
        if (!loader.exists(path)) continue;
        auto clip = loader.load_as<eng::AudioClip>(path);
        if (!clip) continue;
        // The loop covers every sample frame: a frame count, not a byte count halved,
        // so stereo and 8-bit clips loop at their real end too.
        if (clip->format() == eng::AudioFormat::Wav) {
            clip->set_loop_mode(eng::LoopMode::Forward);
            clip->set_loop_begin(0);
            clip->set_loop_end(clip->frame_count());
        } else {
            clip->set_loop(true);
        }
        return clip;
    }
    return nullptr;
}

eng::AudioStreamPlayer* add_scene_music(eng::Node& parent) {
    auto clip = find_music_stream({}, parent.tree());
    if (!clip) return nullptr;
    auto player = std::make_unique<eng::AudioStreamPlayer>(std::string(MUSIC_PLAYER_NAME));
    player->set_stream(clip);
    player->set_bus(std::string(BUS_MUSIC));
    player->autoplay = true;
    auto* added = parent.add_child(std::move(player));
    // `autoplay` may already have started the player inside `add_child`; the check avoids a second
    // start.
    if (!added->is_playing()) added->play();
    return added;
}

}  // namespace game::settings
