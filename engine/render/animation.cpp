/*
 * Samples keyed tracks at a given time and stores clips by name. Both samplers find a key and a
 * blend factor through locate, then interpolate: linearly for vectors, along the arc for
 * rotations. Times outside the keys hold the first or last key.
 */
#include "engine/render/animation.h"

#include <algorithm>

namespace eng {

namespace {

/// Index of the key at or before t, and the blend toward the next key.
std::pair<size_t, float> locate(const std::vector<float>& times, float t, bool step) {
    if (times.empty()) return {0, 0.0f};
    if (t <= times.front()) return {0, 0.0f};
    if (t >= times.back()) return {times.size() - 1, 0.0f};
    // Here t lies strictly between the first and last key, so hi and lo are both valid. Times {0,
    // 1, 3} with t = 1.5 give hi = 2, lo = 1 and f = 0.5 / 2 = 0.25.
    size_t hi = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    size_t lo = hi - 1;
    float span = times[hi] - times[lo];
    float f = span > 0.0f ? (t - times[lo]) / span : 0.0f;
    return {lo, step ? 0.0f : f};
}

}  // namespace

glm::vec3 AnimationTrack::sample_vector(float t) const {
    if (vectors.empty()) return kind == Kind::Scale ? glm::vec3(1.0f) : glm::vec3(0.0f);
    auto [i, f] = locate(times, t, step);
    // Guards against a track with more times than keys.
    i = std::min(i, vectors.size() - 1);
    if (f <= 0.0f || i + 1 >= vectors.size()) return vectors[i];
    return glm::mix(vectors[i], vectors[i + 1], f);
}

glm::quat AnimationTrack::sample_rotation(float t) const {
    if (rotations.empty()) return glm::quat(1, 0, 0, 0);
    auto [i, f] = locate(times, t, step);
    i = std::min(i, rotations.size() - 1);
    if (f <= 0.0f || i + 1 >= rotations.size()) return rotations[i];
    return glm::slerp(rotations[i], rotations[i + 1], f);
}

AnimationTrack& Animation::add_track(AnimationTrack::Kind kind, std::string node_path, std::string bone) {
    AnimationTrack t;
    t.kind = kind;
    t.node_path = std::move(node_path);
    t.bone = std::move(bone);
    tracks.push_back(std::move(t));
    // The reference is valid only until tracks grows again, so fill one track before adding the
    // next.
    return tracks.back();
}

void AnimationLibrary::add_animation(const std::string& name, AnimationPtr animation) {
    // Replacing a clip keeps its original place in the order.
    if (!clips_.count(name)) order_.push_back(name);
    if (animation) animation->name = name;
    clips_[name] = std::move(animation);
}

bool AnimationLibrary::has_animation(std::string_view name) const { return clips_.count(name) > 0; }

AnimationPtr AnimationLibrary::get_animation(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

}  // namespace eng
