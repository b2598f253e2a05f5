#pragma once
// The audio side of the settings store: the game's Music and SFX buses, the two
// volumes as bus levels, and the background music a scene plays.

#include <array>
#include <memory>
#include <string_view>

#include "game/settings/settings.h"

namespace eng {
class AudioClip;
class AudioStreamPlayer;
class Node;
class SceneTree;
}  // namespace eng

namespace game::settings {

constexpr std::string_view MUSIC_FOREST = "audio/bgm_forest.wav";
constexpr std::string_view MUSIC_CAVE = "audio/bgm.wav";
constexpr std::string_view MUSIC_CITY = "audio/bgm_city.wav";
/// The default tracks, tried in this order after the biome's own.
constexpr std::array<std::string_view, 2> MUSIC_PATHS = {"audio/bgm.ogg", "audio/bgm.wav"};
/// Name of the music player a scene driver adds.
constexpr std::string_view MUSIC_PLAYER_NAME = "Bgm";

/// Creates the Music and SFX buses when missing (each sending to Master), then apply_audio.
void ensure_buses();
/// Re-creates a missing bus first, then sets Music from music_volume and SFX from sfx_volume.
void apply_audio();

/// The scene's background music, set to loop; null when no candidate loads.
/// An empty biome is taken from the path of `tree`'s running scene: "Cave" → cave,
/// "Forest"/"forest" → forest, "City"/"Outskirts" → city; without a tree, the default tracks.
/// @note A WAV clip loops over all of its sample frames, whatever its channels and sample width.
std::shared_ptr<eng::AudioClip> find_music_stream(std::string_view biome = {}, const eng::SceneTree* tree = nullptr);
/// The biome a scene path names ("cave", "forest", "city" or empty).
std::string_view biome_of_scene(std::string_view scene_path);

/// What a scene driver does when its scene starts: a looping player named Bgm on the Music
/// bus under `parent`, playing find_music_stream's clip; null (and no player) when there is none.
eng::AudioStreamPlayer* add_scene_music(eng::Node& parent);

}  // namespace game::settings
