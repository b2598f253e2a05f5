#include "engine/render/animation_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scratch_lists.h"
#include "engine/render/skeleton3d.h"

namespace eng {

void AnimationPlayer::add_animation_library(const std::string& name, AnimationLibraryPtr library) {
    for (auto& [n, lib] : libraries_)
        if (n == name) {
            lib = std::move(library);
            return;
        }
    libraries_.emplace_back(name, std::move(library));
    // Room for the longest clip name now, so playing and finishing clips makes no string.
    size_t longest = 0;
    for (const auto& [n, lib] : libraries_)
        if (lib)
            for (const std::string& clip : lib->animation_names())
                longest = std::max(longest, (n.empty() ? 0 : n.size() + 1) + clip.size());
    current_.reserve(longest);
    finished_.reserve(longest);
}

std::vector<std::string> AnimationPlayer::get_animation_library_list() const {
    std::vector<std::string> out;
    for (const auto& [n, _] : libraries_) out.push_back(n);
    return out;
}

AnimationLibraryPtr AnimationPlayer::get_animation_library(std::string_view name) const {
    for (const auto& [n, lib] : libraries_)
        if (n == name) return lib;
    return nullptr;
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
    std::vector<std::string> out;
    for (const auto& [n, lib] : libraries_) {
        if (!lib) continue;
        for (const std::string& clip : lib->animation_names()) out.push_back(n.empty() ? clip : n + "/" + clip);
    }
    return out;
}

AnimationPtr AnimationPlayer::get_animation(std::string_view name) const {
    // "lib/clip" names a clip of a named library; a name without a slash is in the default one.
    size_t slash = name.find('/');
    const std::string_view lib_name = slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
    const std::string_view clip = slash == std::string_view::npos ? name : name.substr(slash + 1);
    AnimationLibraryPtr lib = get_animation_library(lib_name);
    if (lib && lib->has_animation(clip)) return lib->get_animation(clip);
    if (slash != std::string_view::npos) {
        // Clip names may hold slashes themselves ("Armature/Idle") in the default library.
        AnimationLibraryPtr def = get_animation_library("");
        if (def && def->has_animation(name)) return def->get_animation(name);
    }
    return nullptr;
}

bool AnimationPlayer::has_animation(std::string_view name) const { return get_animation(name) != nullptr; }

float AnimationPlayer::current_animation_length() const { return anim_ ? anim_->length : 0.0f; }

void AnimationPlayer::play(const std::string& name, float speed) {
    AnimationPtr anim = get_animation(name);
    if (!anim) return;
    anim_ = anim;
    current_ = name;
    speed_ = speed;
    position_ = speed < 0.0f ? anim->length : 0.0f;
    playing_ = true;
    apply(*anim_, position_);
}

void AnimationPlayer::stop() { playing_ = false; }

void AnimationPlayer::seek(float seconds) {
    if (!anim_) return;
    position_ = std::clamp(seconds, 0.0f, anim_->length);
    apply(*anim_, position_);
}

void AnimationPlayer::advance(double delta) {
    if (!playing_ || !anim_) return;
    float len = std::max(anim_->length, 0.0f);
    position_ += float(delta) * speed_;
    bool finished = false;
    if (anim_->loop && len > 0.0f) {
        position_ = std::fmod(position_, len);
        if (position_ < 0.0f) position_ += len;
    } else if (position_ >= len || position_ < 0.0f) {
        position_ = std::clamp(position_, 0.0f, len);
        finished = true;
    }
    apply(*anim_, position_);
    if (finished) {
        playing_ = false;
        // A handler may start another clip: the name goes out from storage of its own, whose
        // room is reused. Nothing here is touched after the emission (a handler may free us).
        finished_.assign(current_);
        animation_finished.emit(finished_);
    }
}

void AnimationPlayer::apply(const Animation& anim, float t) {
    Node* root = parent();
    if (!root) return;
    // Animations apply every frame: the list of skeletons to pose is borrowed, not made.
    static ScratchLists<Skeleton3D*> skeleton_lists;
    const auto touched_lease = skeleton_lists.lease();
    std::vector<Skeleton3D*>& touched = *touched_lease;
    // A clip's tracks mostly name one node after another (a skeleton's bones): the last
    // path's node, and the skeleton it is, serve the next track with the same path.
    const std::string* last_path = nullptr;
    Node* target = nullptr;
    Skeleton3D* target_skeleton = nullptr;
    for (const AnimationTrack& track : anim.tracks) {
        if (!last_path || track.node_path != *last_path) {
            last_path = &track.node_path;
            target = track.node_path.empty() || track.node_path == "." ? root : root->get_node(track.node_path);
            target_skeleton = dynamic_cast<Skeleton3D*>(target);
        }
        if (!target) continue;
        if (!track.bone.empty()) {
            Skeleton3D* skel = target_skeleton;
            if (!skel) continue;
            int bone = skel->find_bone(track.bone);
            if (bone < 0) continue;
            switch (track.kind) {
                case AnimationTrack::Kind::Position: skel->set_bone_pose_position(bone, track.sample_vector(t)); break;
                case AnimationTrack::Kind::Rotation: skel->set_bone_pose_rotation(bone, track.sample_rotation(t)); break;
                case AnimationTrack::Kind::Scale: skel->set_bone_pose_scale(bone, track.sample_vector(t)); break;
            }
            if (std::find(touched.begin(), touched.end(), skel) == touched.end()) touched.push_back(skel);
            continue;
        }
        auto* n3 = dynamic_cast<Node3D*>(target);
        if (!n3) continue;
        switch (track.kind) {
            case AnimationTrack::Kind::Position: n3->set_position(track.sample_vector(t)); break;
            case AnimationTrack::Kind::Rotation: {
                glm::vec3 s = n3->scale();
                n3->set_quaternion(track.sample_rotation(t));
                n3->set_scale(s);
                break;
            }
            case AnimationTrack::Kind::Scale: n3->set_scale(track.sample_vector(t)); break;
        }
    }
    std::sort(touched.begin(), touched.end());  // posed in the order they always were
    for (Skeleton3D* s : touched) s->update_pose();
}

void AnimationPlayer::write_digest(StateDigest& digest) const {
    digest.add(current_animation());
    digest.add(double(position_));
}

}  // namespace eng
