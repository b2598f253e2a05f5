/*
 * Builds simple models from boxes, spheres, cylinders and hand-made meshes, choosing what to build
 * from words in a model's path. build_stand_in asks stand_in_kind for a kind, hands a new
 * ModelData to the builder for that kind and returns it filled. A character's builder first adds a
 * skeleton, then hangs parts on its bones by name, then writes clips that move those bones; the
 * monster builders finish by rescaling bones, parts and clips together, so that step comes last.
 * Scenery and items are plain nodes without bones. The same path gives the same look each time.
 */
#include "engine/render/stand_in_models.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include <glm/gtc/constants.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/render/material.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/primitive_mesh.h"
#include "engine/render/shared_parts.h"

namespace eng {

namespace {

constexpr float PI = glm::pi<float>();

// Brings paths to one spelling, so the word lists need no variants: "Mini-Characters" becomes
// "mini_characters". The lambda takes unsigned char because std::tolower is undefined for negative
// values, which a plain char can hold for bytes outside ASCII.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::replace(s.begin(), s.end(), '-', '_');
    return s;
}

// A plain substring search with no word boundaries: "hen" is found in "chicken" and "bow" in
// "rainbow". The order of the callers' tests therefore matters, and s has to be lowered first
// because the words are in lower case.
bool has_any(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s.find(w) != std::string::npos) return true;
    return false;
}

/// A stable number from the path, so every copy of one model gets the same colours.
uint32_t path_hash(const std::string& s) {
    uint32_t h = 2166136261u;
    // Each byte is mixed in by xor and then multiplied, and the product wraps modulo 2^32, which
    // is well defined for unsigned numbers. Callers take remainders of the result to pick colours,
    // so changing this step would recolour heroes, roofs, leaves and creatures without a colour
    // word.
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

// Makes a new opaque material on each call, so a caller may change its own without touching
// others. The object is a StandardMaterial behind the base pointer, which is what makes the later
// static_pointer_cast calls on its result valid.
MaterialPtr mat(glm::vec3 c, float roughness = 0.85f, float metallic = 0.0f) {
    auto m = std::make_shared<StandardMaterial>();
    m->albedo_color = glm::vec4(c, 1.0f);
    m->roughness = roughness;
    m->metallic = metallic;
    return m;
}

// Takes the mesh by its concrete type, so make_shared can sit inside the argument list, and
// returns it as the pointer a node stores. The material belongs to the mesh and not to the node,
// so nodes that share a mesh share its material too.
template <class M>
MeshPtr prim(std::shared_ptr<M> mesh, const MaterialPtr& material) {
    mesh->set_material(material);
    return mesh;
}

// Angles are in radians. Cylinders, cones and capsules are built along y, so euler(PI / 2, 0, 0)
// lays one along z with its top towards +z; trunks, beaks, coins and target boards are turned that
// way.
glm::quat euler(float x, float y, float z) { return glm::quat(glm::vec3(x, y, z)); }

/// Adds nodes to a model with less noise.
struct Parts {
    // Held by reference: nodes go straight into the caller's model, so the helper must not outlive
    // it.
    ModelData& m;
    // Returns the new node's index, which is the kind of number that parent expects; -1 means no
    // parent. A character's parts pass the skeleton's node as parent together with a bone name,
    // while scenery and items leave both at their defaults.
    int add(const std::string& name, MeshPtr mesh, glm::vec3 pos, glm::quat rot = {1, 0, 0, 0},
            glm::vec3 scale = glm::vec3(1.0f), int parent = -1, const std::string& bone = {}) {
        ModelNode n;
        n.name = name;
        n.mesh = std::move(mesh);
        n.position = pos;
        n.rotation = rot;
        n.scale = scale;
        n.parent = parent;
        // With a bone name, the position, rotation and scale above are relative to that bone and
        // not to the model's origin, so moving a bone in a builder moves the parts hung on it.
        n.attach_bone = bone;
        return m.add_node(n);
    }
};

/// A clip of rotation keys (and optional position keys) on skeleton bones.
struct ClipMaker {
    ModelData& m;
    // Path of the skeleton node that the tracks aim at. scale_bones compares this same text to
    // find the tracks it has to correct, so both get it from node_path.
    std::string skeleton_path;
    // Registers the clip while it is still empty; the caller then adds tracks through the returned
    // pointer. The length is not derived from the keys, so whoever changes one has to keep the
    // other in step.
    AnimationPtr clip(const std::string& lib_name, const std::string& name, float length, bool loop) {
        auto a = std::make_shared<Animation>();
        a->length = length;
        a->loop = loop;
        m.library(lib_name).add_animation(name, a);
        return a;
    }
    // Turns each set of angles into a quaternion, which stores an orientation and not how far
    // something turned to get there. A turn of more than half a circle between two neighbouring
    // keys would lose its direction, so long swings need keys in between.
    void rot(Animation& a, const std::string& bone, std::vector<float> t, std::vector<glm::vec3> euler_keys) {
        std::vector<glm::quat> keys;
        for (const glm::vec3& e : euler_keys) keys.push_back(glm::quat(e));
        rotq(a, bone, std::move(t), std::move(keys));
    }
    // Times and keys are paired by position, so both lists need the same length and the times have
    // to rise. They are taken by value: a caller can reuse one list of times for several tracks,
    // as swing does, while temporaries are moved in.
    void rotq(Animation& a, const std::string& bone, std::vector<float> t, std::vector<glm::quat> keys) {
        AnimationTrack& tr = a.add_track(AnimationTrack::Kind::Rotation, skeleton_path, bone);
        tr.times = std::move(t);
        tr.rotations = std::move(keys);
    }
    // Keys hold a bone's whole local position, not an offset from its rest place. A hero's torso
    // at rest is keyed as (0, 0.15, 0), the same place its bone has in the skeleton, so the two
    // have to change together.
    void pos(Animation& a, const std::string& bone, std::vector<float> t, std::vector<glm::vec3> keys) {
        AnimationTrack& tr = a.add_track(AnimationTrack::Kind::Position, skeleton_path, bone);
        tr.times = std::move(t);
        tr.vectors = std::move(keys);
    }
};

// Returns the index of the new node, not of the skeleton. Builders use it as the parent of their
// parts and to ask for the node's path; the skeleton itself is reached through the node's skeleton
// field.
int add_skeleton(ModelData& m, const std::vector<ModelBone>& bones, int parent = -1) {
    ModelSkeleton s;
    s.bones = bones;
    m.skeletons.push_back(s);
    ModelNode n;
    n.name = "Skeleton3D";
    n.parent = parent;
    // Read after push_back, so it points at the skeleton just stored; the first one in a model is
    // number 0.
    n.skeleton = int(m.skeletons.size()) - 1;
    return m.add_node(n);
}

// parent is an index into the same list of bones, -1 for a root. Inserting a bone into the middle
// of a builder's list shifts the bones after it, so the parent numbers that point at them have to
// be raised as well.
ModelBone bone(const std::string& name, int parent, glm::vec3 pos, glm::quat rot = {1, 0, 0, 0}) {
    ModelBone b;
    b.name = name;
    b.parent = parent;
    b.position = pos;
    b.rotation = rot;
    return b;
}

// ---- heroes ----------------------------------------------------------------------

struct HeroLook {
    glm::vec3 skin, shirt, pants, hair, shoes;
};

// p is the whole lowered path, so folder names take part in the hash and in the word tests along
// with the file name.
HeroLook hero_look(const std::string& p) {
    static const glm::vec3 skins[] = {{0.96f, 0.80f, 0.66f}, {0.87f, 0.67f, 0.50f}, {0.66f, 0.47f, 0.33f}};
    static const glm::vec3 shirts[] = {{0.20f, 0.45f, 0.80f}, {0.80f, 0.25f, 0.25f}, {0.25f, 0.62f, 0.35f},
                                       {0.85f, 0.62f, 0.20f}, {0.55f, 0.35f, 0.75f}, {0.20f, 0.65f, 0.70f}};
    static const glm::vec3 hairs[] = {{0.25f, 0.16f, 0.10f}, {0.08f, 0.07f, 0.07f}, {0.80f, 0.62f, 0.30f},
                                      {0.55f, 0.22f, 0.12f}};
    uint32_t h = path_hash(p);
    // Each choice reads the hash from another bit on, so skin, shirt and hair vary apart from one
    // another. With h = 0x123 the skin is 291 % 3 = 0, the shirt 18 % 6 = 0 and the hair 1 % 4 =
    // 1, the second hair colour. Trousers and shoes are fixed.
    HeroLook l{skins[h % 3], shirts[(h >> 4) % 6], {0.22f, 0.24f, 0.32f}, hairs[(h >> 8) % 4], {0.30f, 0.20f, 0.14f}};
    // Special skins replace the picked one and leave the shirt and hair alone. The next test runs
    // second, so its bone colour wins when a path holds words from both.
    if (has_any(p, {"orc"})) l.skin = {0.45f, 0.65f, 0.30f};
    if (has_any(p, {"skeleton", "zombie"})) l.skin = {0.85f, 0.85f, 0.78f};
    // Starts again from the picked table entry and lightens it. The brightest hair goes from 0.80
    // to 0.88 in red, so no channel passes 1.
    if (has_any(p, {"female"})) l.hair = hairs[(h >> 8) % 4] * 1.1f;
    return l;
}

// How far the arms hang down from straight out to the side (radians about z): relaxed at
// the sides, a little away from the body.
constexpr float ARM_HANG = 1.2f;

/// An arm's pose: hanging (the rest pose), then swung `forward` radians about x at the shoulder
/// (positive raises the hand forward) and lifted `out` radians away from the body.
/// `side` is +1 for the right arm (which the mesh builds out toward -x), -1 for the left.
glm::quat arm_pose(float side, float forward = 0.0f, float out = 0.0f) {
    // The right-hand factor acts first: the arm is turned down about z, then swung about x. For
    // the right arm, +1.2 about z takes a hand at -x to about (-0.36, -0.93); the left arm mirrors
    // this and needs -1.2, hence side. An out equal to ARM_HANG leaves the arm level.
    return glm::angleAxis(-forward, glm::vec3(1, 0, 0)) * glm::angleAxis(side * (ARM_HANG - out), glm::vec3(0, 0, 1));
}

// Builds the body on seven bones and then nine clips. The legs hang from the root and not from the
// torso, so the torso can bob, lean and twist while the feet stay where the leg bones put them.
void build_hero(ModelData& m, const std::string& p) {
    HeroLook look = hero_look(p);
    bool female = has_any(p, {"female", "girl", "woman"});
    // Model units: about 0.62 tall; the hero's body shows it at twice that. Faces +z. The arms
    // are built straight out to the side and hang at rest through their bones' rest turn, so the
    // hand items mounted on the arm bones ride down with them.
    int skel = add_skeleton(m, {
        bone("root", -1, {0, 0, 0}),
        bone("torso", 0, {0, 0.15f, 0}),
        bone("head", 1, {0, 0.20f, 0}),
        bone("arm-right", 1, {-0.12f, 0.17f, 0}, arm_pose(1.0f)),
        bone("arm-left", 1, {0.12f, 0.17f, 0}, arm_pose(-1.0f)),
        bone("leg-right", 0, {-0.055f, 0.15f, 0}),
        bone("leg-left", 0, {0.055f, 0.15f, 0}),
    });
    Parts parts{m};
    // These materials are shared by the parts below, so a change to one shows on each part that
    // uses it: the belt follows the shoes, and the arms follow the shirt.
    MaterialPtr skin = mat(look.skin), shirt = mat(look.shirt), pants = mat(look.pants), hair = mat(look.hair, 0.7f);
    MaterialPtr shoe = mat(look.shoes), eye = mat({0.08f, 0.08f, 0.1f}, 0.3f), white = mat({0.95f, 0.95f, 0.95f}, 0.4f);
    // The torso bone sits at 0.15, so a box 0.20 high centred 0.10 above it spans 0.15 to 0.35,
    // which is where the head bone begins.
    parts.add("Body", prim(std::make_shared<BoxMesh>(glm::vec3(0.22f, 0.20f, 0.14f)), shirt), {0, 0.10f, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "torso");
    parts.add("Belt", prim(std::make_shared<BoxMesh>(glm::vec3(0.225f, 0.03f, 0.145f)), shoe), {0, 0.015f, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "torso");
    parts.add("Head", prim(std::make_shared<SphereMesh>(0.135f, 0.26f, 24, 12), skin), {0, 0.13f, 0}, {1, 0, 0, 0},
              glm::vec3(1.05f, 1, 1), skel, "head");
    // The top of the hair sets the model's height: torso 0.15, head bone 0.20, hair 0.19 and half
    // its flattened height, 0.08, add up to 0.62.
    parts.add("Hair", prim(std::make_shared<SphereMesh>(0.14f, 0.2f, 24, 12), hair), {0, 0.19f, -0.015f}, {1, 0, 0, 0},
              glm::vec3(1.06f, 0.8f, 1.02f), skel, "head");
    if (female)
        parts.add("Ponytail", prim(std::make_shared<CapsuleMesh>(0.035f, 0.16f, 12, 4), hair), {0, 0.12f, -0.15f},
                  euler(0.5f, 0, 0), glm::vec3(1), skel, "head");
    // The model faces +z, so its right side lies at -x: s = -1 goes with the R names and s = 1
    // with the L names. The bones and the side loops of the other characters keep the same rule.
    for (int s : {-1, 1}) {
        parts.add(s < 0 ? "EyeR" : "EyeL", prim(std::make_shared<SphereMesh>(0.022f, 0.044f, 10, 6), white),
                  {0.05f * s, 0.14f, 0.123f}, {1, 0, 0, 0}, glm::vec3(1), skel, "head");
        // The pupil is a smaller ball set further forward. Its front reaches 0.14 + 0.013 = 0.153,
        // past the white's 0.123 + 0.022 = 0.145, so it shows on the surface and is not buried.
        parts.add(s < 0 ? "PupilR" : "PupilL", prim(std::make_shared<SphereMesh>(0.013f, 0.026f, 8, 5), eye),
                  {0.05f * s, 0.14f, 0.14f}, {1, 0, 0, 0}, glm::vec3(1), skel, "head");
    }
    // Each arm reaches out and a little forward, so the hand ends where the mount table puts hand items.
    for (int s : {-1, 1}) {
        std::string b = s < 0 ? "arm-right" : "arm-left";
        // Offset of the hand from the shoulder bone, before the bone's rest turn brings the arm
        // down. Its length is about 0.274, so the sleeve below gets a length of about 0.314, with
        // its middle halfway along.
        glm::vec3 hand(0.25f * s, -0.05f, 0.1f);
        glm::vec3 mid = hand * 0.5f;
        glm::vec3 dir = glm::normalize(hand);
        // Gives the shortest turn from the capsule's own +y axis to the arm's direction.
        // glm::rotation needs unit vectors, which is why dir is normalised.
        glm::quat q = glm::rotation(glm::vec3(0, 1, 0), dir);
        parts.add(s < 0 ? "ArmR" : "ArmL", prim(std::make_shared<CapsuleMesh>(0.04f, glm::length(hand) + 0.04f, 12, 4), shirt),
                  mid, q, glm::vec3(1), skel, b);
        parts.add(s < 0 ? "HandR" : "HandL", prim(std::make_shared<SphereMesh>(0.045f, 0.09f, 12, 6), skin), hand,
                  {1, 0, 0, 0}, glm::vec3(1), skel, b);
        std::string lb = s < 0 ? "leg-right" : "leg-left";
        parts.add(s < 0 ? "LegR" : "LegL", prim(std::make_shared<CylinderMesh>(0.045f, 0.045f, 0.13f, 12, 1), pants),
                  {0, -0.075f, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, lb);
        // The leg bone is at height 0.15, so a shoe 0.04 high centred 0.13 below it has its sole
        // at 0. Longer legs would need the bone raised by the same amount.
        parts.add(s < 0 ? "FootR" : "FootL", prim(std::make_shared<BoxMesh>(glm::vec3(0.08f, 0.04f, 0.12f)), shoe),
                  {0, -0.13f, 0.02f}, {1, 0, 0, 0}, glm::vec3(1), skel, lb);
    }

    // The path can be asked for now that the skeleton node is in the model; the tracks below find
    // their bones through it.
    ClipMaker c{m, m.node_path(skel)};
    const glm::vec3 z(0.0f);
    const glm::quat right = arm_pose(1.0f), left = arm_pose(-1.0f);
    // Writes one stride into a looping clip. legs and arms are swing angles in radians, bob is a
    // height and lean a fixed forward tilt, so walking and running differ just in these numbers
    // and the period.
    auto swing = [&](Animation& a, float period, float legs, float arms, float bob, float lean) {
        std::vector<float> t = {0, period * 0.25f, period * 0.5f, period * 0.75f, period};
        // The first and last keys are equal, so the loop closes without a jump. A positive turn
        // about x carries a hanging leg backwards, so at time 0 the right leg is behind and the
        // left leg ahead, and they have changed places at half the period.
        c.rot(a, "leg-right", t, {{legs, 0, 0}, z, {-legs, 0, 0}, z, {legs, 0, 0}});
        c.rot(a, "leg-left", t, {{-legs, 0, 0}, z, {legs, 0, 0}, z, {-legs, 0, 0}});
        // The hanging arms swing forward and back, each against its leg.
        c.rotq(a, "arm-right", t, {arm_pose(1, arms), right, arm_pose(1, -arms), right, arm_pose(1, arms)});
        c.rotq(a, "arm-left", t, {arm_pose(-1, -arms), left, arm_pose(-1, arms), left, arm_pose(-1, -arms)});
        // 0.15 is the torso bone's rest height. The torso is low at the start, middle and end and
        // high at the quarter points, so it rises twice in a stride, each time as the legs pass
        // one another.
        glm::vec3 up(0, 0.15f + bob, 0), mid(0, 0.15f, 0);
        c.pos(a, "torso", t, {mid, up, mid, up, mid});
        // Two equal keys hold the tilt for the whole clip; a positive turn about x leans the chest
        // towards +z. With a lean of 0 this still gives the torso a rotation track.
        c.rot(a, "torso", {0, period}, {{lean, 0, 0}, {lean, 0, 0}});
    };
    {
        // Breathing: the chest rises a little and the arms ease out and back at the sides.
        auto a = c.clip("", "idle", 2.0f, true);
        c.pos(*a, "torso", {0, 1, 2}, {{0, 0.15f, 0}, {0, 0.157f, 0}, {0, 0.15f, 0}});
        c.rotq(*a, "arm-right", {0, 1, 2}, {right, arm_pose(1, 0.03f, 0.07f), right});
        c.rotq(*a, "arm-left", {0, 1, 2}, {left, arm_pose(-1, 0.03f, 0.07f), left});
        c.rot(*a, "head", {0, 1, 2}, {z, {0.05f, 0.06f, 0}, z});
        // The legs get keys although they do not move, so this clip states their rest pose instead
        // of leaving them out.
        for (const char* leg : {"leg-right", "leg-left"}) c.rot(*a, leg, {0, 2}, {z, z});
    }
    // The period passed to swing repeats the clip's length. If the two differed, the last key
    // would no longer fall on the moment where the loop starts again.
    swing(*c.clip("", "walk", 0.8f, true), 0.8f, 0.5f, 0.45f, 0.012f, 0.0f);
    swing(*c.clip("", "run", 0.5f, true), 0.5f, 0.85f, 0.8f, 0.025f, 0.25f);
    {
        auto a = c.clip("", "die", 1.0f, false);
        // The other bones descend from the root, so turning it tips the whole figure over
        // backwards. The turn is 1.5, just short of a quarter circle, and the two equal keys at
        // the end let the body lie still from 0.7 on.
        c.rot(*a, "root", {0, 0.35f, 0.7f, 1.0f}, {z, {-0.6f, 0, 0}, {-1.5f, 0, 0}, {-1.5f, 0, 0}});
        c.pos(*a, "root", {0, 0.7f, 1.0f}, {z, {0, 0.05f, -0.05f}, {0, 0.05f, -0.05f}});
        // The arms fly up and out as the hero falls back.
        c.rotq(*a, "arm-right", {0, 0.7f}, {right, arm_pose(1, 0.0f, ARM_HANG + 0.9f)});
        // With out = ARM_HANG + 0.9 the angle about z becomes side * -0.9, so the arm ends 0.9
        // above level. Coming from 1.2 below, it turns 2.1 in all, less than half a circle, so two
        // keys are enough.
        c.rotq(*a, "arm-left", {0, 0.7f}, {left, arm_pose(-1, 0.0f, ARM_HANG + 0.9f)});
    }
    // Melee: from the side, up over the shoulder and behind, then forward over the top in a strike
    // that ends ahead of the hero, and back down. Keys close enough that each turn takes the short way.
    // Shooting: raise the arm forward to aim, recoil, lower it.
    auto melee = [&](Animation& a, const std::string& b, float side) {
        // The swing runs through 0, -2.6, -3.6, -4.6 and -6.2832, a full backward circle that ends
        // in the starting pose. Its steps are 2.6, 1.0, 1.0 and about 1.68, each below pi.
        // Dropping a middle key could make the arm swing back the other way.
        c.rotq(a, b, {0, 0.15f, 0.22f, 0.3f, 0.5f},
               {arm_pose(side), arm_pose(side, -2.6f), arm_pose(side, -3.6f), arm_pose(side, -4.6f), arm_pose(side, -6.2832f)});
    };
    auto shoot = [&](Animation& a, const std::string& b, float side) {
        // aim is a little short of a quarter circle forward from hanging, and recoil lifts the arm
        // 0.25 further. The two equal aim keys hold the arm steady from 0.15 to 0.3, just before
        // the kick.
        glm::quat aim = arm_pose(side, 1.5f), recoil = arm_pose(side, 1.75f);
        c.rotq(a, b, {0, 0.15f, 0.3f, 0.35f, 0.6f}, {arm_pose(side), aim, aim, recoil, arm_pose(side)});
    };
    {
        auto a = c.clip("", "attack-melee-right", 0.5f, false);
        melee(*a, "arm-right", 1.0f);
        c.rot(*a, "torso", {0, 0.15f, 0.3f, 0.5f}, {z, {0, 0.3f, 0}, {0, -0.3f, 0}, z});
    }
    {
        auto a = c.clip("", "attack-melee-left", 0.5f, false);
        melee(*a, "arm-left", -1.0f);
        c.rot(*a, "torso", {0, 0.15f, 0.3f, 0.5f}, {z, {0, -0.3f, 0}, {0, 0.3f, 0}, z});
    }
    {
        // Both arms use the same key times and the torso keeps still, unlike in the one-handed
        // clips. The last keys are at 0.5, so the remaining 0.05 of the clip adds no movement.
        auto a = c.clip("", "attack-melee-both", 0.55f, false);
        melee(*a, "arm-right", 1.0f);
        melee(*a, "arm-left", -1.0f);
    }
    shoot(*c.clip("", "holding-right-shoot", 0.6f, false), "arm-right", 1.0f);
    shoot(*c.clip("", "holding-left-shoot", 0.6f, false), "arm-left", -1.0f);
}

// ---- monsters ----------------------------------------------------------------------

glm::vec3 monster_color(const std::string& p) {
    struct Entry { const char* word; glm::vec3 color; };
    static const Entry table[] = {
        {"slime", {0.35f, 0.80f, 0.40f}}, {"mushroom", {0.85f, 0.30f, 0.25f}}, {"bat", {0.35f, 0.25f, 0.40f}},
        {"dragon", {0.75f, 0.25f, 0.20f}}, {"demon", {0.55f, 0.12f, 0.15f}},   {"ghost", {0.80f, 0.85f, 0.95f}},
        {"wolf", {0.45f, 0.45f, 0.50f}},   {"bear", {0.45f, 0.30f, 0.18f}},    {"spider", {0.20f, 0.18f, 0.22f}},
        {"orc", {0.40f, 0.60f, 0.30f}},    {"goblin", {0.50f, 0.65f, 0.25f}},  {"skeleton", {0.88f, 0.86f, 0.78f}},
        {"bee", {0.95f, 0.78f, 0.15f}},    {"cactus", {0.30f, 0.60f, 0.30f}},  {"yeti", {0.90f, 0.92f, 0.95f}},
    };
    for (const Entry& e : table)
        if (p.find(e.word) != std::string::npos) return e.color;
    static const glm::vec3 fallback[] = {{0.55f, 0.35f, 0.70f}, {0.30f, 0.55f, 0.75f}, {0.75f, 0.50f, 0.25f}};
    return fallback[path_hash(p) % 3];
}

// Position and size are relative to the named bone, with spread as the distance of each eye from
// the middle. Pets and cube animals use it as well, so a change here shows on them and not just on
// monsters.
void add_monster_eyes(Parts& parts, int skel, const std::string& bone_name, float spread, float y, float z, float r) {
    MaterialPtr white = mat({0.97f, 0.97f, 0.95f}, 0.4f), black = mat({0.05f, 0.05f, 0.07f}, 0.3f);
    for (int s : {-1, 1}) {
        parts.add(s < 0 ? "EyeR" : "EyeL", prim(std::make_shared<SphereMesh>(r, r * 2, 12, 6), white),
                  {spread * s, y, z}, {1, 0, 0, 0}, glm::vec3(1), skel, bone_name);
        // The pupil's centre lies 0.6 r ahead of the white's and its radius is 0.55 r, so its
        // front is at 1.15 r. With r = 0.06 it stands 0.009 proud of the white at any size in
        // proportion.
        parts.add(s < 0 ? "PupilR" : "PupilL", prim(std::make_shared<SphereMesh>(r * 0.55f, r * 1.1f, 10, 5), black),
                  {spread * s, y, z + r * 0.6f}, {1, 0, 0, 0}, glm::vec3(1), skel, bone_name);
    }
}

/// Clips named the way the monster pack names them: "CharacterArmature|" + the tail.
void monster_clips(ModelData& m, int skel, const std::vector<std::string>& tails, const std::string& body,
                   const std::string& head, float size, bool flying) {
    ClipMaker c{m, m.node_path(skel)};
    const glm::vec3 z(0.0f);
    // Takes the skeleton added last, so this has to run before a builder adds another one. The
    // reference stays valid below because making clips adds no skeleton.
    const ModelSkeleton& bones = m.skeletons.back();
    const int body_bone = bones.find_bone(body);
    // The rest place is the base for the position keys, since those replace the bone's place. For
    // an unknown body name the first bone's place is used, while the tracks still carry the given
    // name.
    glm::vec3 rest = bones.bones[size_t(body_bone >= 0 ? body_bone : 0)].position;
    for (const std::string& tail : tails) {
        // The lowered copy is just for the tests; the clip's name keeps the spelling of tail,
        // which is what a later get_animation call has to use.
        std::string t = lower(tail);
        bool loops = has_any(t, {"idle", "walk", "run", "dance", "flying"});
        // The tests run from left to right. "Fast_Flying" loops because of "flying" but gets 0.5
        // because of "fast"; "Flying_Idle" falls through to the 1.6 of other loops; "Punch"
        // matches nothing and gets 0.6, the length that the fixed key times below are written for.
        float len = has_any(t, {"death"}) ? 1.0f : has_any(t, {"run", "fast"}) ? 0.5f : t == "walk" ? 0.8f : loops ? 1.6f : 0.6f;
        auto a = c.clip("", "CharacterArmature|" + tail, len, loops);
        // The order of these branches matters as much as the words: "Flying_Idle" is caught here
        // as an idle, while "Fast_Flying" goes on to the running branch.
        if (has_any(t, {"idle", "dance"})) {
            // Creatures on the ground breathe by squashing: at half time the body is 1.06 wide and
            // 0.94 high. Flying ones keep their shape and instead rise by 0.08 of size.
            float squash = flying ? 0.0f : 0.06f;
            // The track is filled before c.pos adds the next one, so the reference is finished
            // with even if the track list moves as it grows.
            AnimationTrack& sc = a->add_track(AnimationTrack::Kind::Scale, c.skeleton_path, body);
            sc.times = {0, len * 0.5f, len};
            sc.vectors = {glm::vec3(1), glm::vec3(1 + squash, 1 - squash, 1 + squash), glm::vec3(1)};
            c.pos(*a, body, {0, len * 0.5f, len}, {rest, rest + glm::vec3(0, flying ? size * 0.08f : 0, 0), rest});
        } else if (has_any(t, {"walk", "run", "fast"})) {
            // The height of the hop goes with the creature's size. A walker of size 0.6 rises
            // 0.048, and a runner of the same size 0.084.
            float hop = size * (t == "walk" ? 0.08f : 0.14f);
            c.pos(*a, body, {0, len * 0.5f, len}, {rest, rest + glm::vec3(0, hop, 0), rest});
            c.rot(*a, body, {0, len * 0.25f, len * 0.75f, len}, {z, {0.12f, 0, 0.08f}, {0.12f, 0, -0.08f}, z});
        } else if (has_any(t, {"death"})) {
            // Rolls onto its side, 1.57 being about a quarter circle, while the body sinks to 0.4
            // of its rest place: a flyer resting at 0.9 ends at 0.36. The last keys match the
            // length of 1.0 chosen for death.
            c.rot(*a, body, {0, 0.6f, 1.0f}, {z, {0, 0, 1.4f}, {0, 0, 1.57f}});
            c.pos(*a, body, {0, 1.0f}, {rest, rest * 0.4f});
        } else if (has_any(t, {"hit"})) {
            // Tips back and recovers. The clips that come here, HitRecieve and HitReact, have the
            // default length of 0.6, which the last key matches.
            c.rot(*a, body, {0, 0.15f, 0.6f}, {z, {-0.35f, 0, 0}, z});
        } else {  // attacks lunge forward
            // Rears back by 0.25, then pitches forward by 0.45. The position keys below reach
            // their furthest point at 0.35, the same moment as the pitch, so both read as one
            // lunge; for size 1 the body moves 0.25 forward.
            c.rot(*a, body, {0, 0.2f, 0.35f, 0.6f}, {z, {-0.25f, 0, 0}, {0.45f, 0, 0}, z});
            c.pos(*a, body, {0, 0.35f, 0.6f}, {rest, rest + glm::vec3(0, 0, size * 0.25f), rest});
            // A caller without a head bone can pass an empty name, and the clip then gets no head
            // track.
            if (!head.empty()) c.rot(*a, head, {0, 0.35f, 0.6f}, {z, {0.3f, 0, 0}, z});
        }
    }
}

/// Gives the model's skeleton the monster pack's bone scale without changing how it looks:
/// the root bones grow by `k`, so every bone below them, the parts they carry and the clips'
/// offsets shrink by the same factor.
void scale_bones(ModelData& m, int skel, float k) {
    // skel is a node's index, so the skeleton is looked up through the node and not used directly
    // as an index into m.skeletons.
    ModelSkeleton& s = m.skeletons[size_t(m.nodes[size_t(skel)].skeleton)];
    // The root's scale reaches the bones below it, so dividing each child's offset by k cancels it
    // out. With k = 100, an offset of 0.55 becomes 0.0055 and still ends up 0.55 away.
    // Grandchildren are divided just once as well, because the root alone is scaled. A root's own
    // position lies outside its scale and stays.
    for (ModelBone& b : s.bones) {
        if (b.parent < 0) b.scale *= k;
        else b.position /= k;
    }
    for (ModelNode& n : m.nodes) {
        // Parts on a root bone are included, because they too sit inside the root's scale. Other
        // nodes are left alone. Parts added after this call would come out k times too large, and
        // a second call would multiply the root's scale again.
        if (n.parent != skel || n.attach_bone.empty()) continue;
        n.position /= k;
        n.scale /= k;
    }
    // Clips have to exist by now: their keys replace a bone's values, so keys in the old measure
    // would undo the change as soon as they played.
    const std::string skeleton_path = m.node_path(skel);
    for (auto& [name, library] : m.libraries) {
        for (const std::string& clip : library->animation_names()) {
            for (AnimationTrack& t : library->get_animation(clip)->tracks) {
                // Tracks for another node, or for a bone this skeleton lacks, give -1 and are
                // skipped.
                const int bone = t.node_path == skeleton_path ? s.find_bone(t.bone) : -1;
                if (bone < 0) continue;
                const bool root = s.bones[size_t(bone)].parent < 0;
                // The keys of a root's scale replace the k it was just given, so they are
                // multiplied: a breathing key of 0.94 becomes 0.94 * k. Scale keys on lower bones
                // stay, since those bones still have their old scale.
                if (root && t.kind == AnimationTrack::Kind::Scale)
                    for (glm::vec3& v : t.vectors) v *= k;
                // Lower bones lie inside the root's scale, so their position keys shrink just as
                // their rest places did. Position keys on a root stay as they are, and rotations
                // do not depend on size.
                if (!root && t.kind == AnimationTrack::Kind::Position)
                    for (glm::vec3& v : t.vectors) v /= k;
            }
        }
    }
}

// Serves mushrooms and round jelly bodies with one skeleton and one set of clips. The Head bone is
// present in both, as monster_clips nods it in attacks, but just the mushroom hangs a part on it.
void build_monster_blob(ModelData& m, const std::string& p) {
    glm::vec3 col = monster_color(p);
    bool mushroom = has_any(p, {"mushroom"});
    int skel = add_skeleton(m, {bone("Body", -1, {0, 0.0f, 0}), bone("Head", 0, {0, 0.55f, 0})});
    Parts parts{m};
    // The cap rides on the Head bone at 0.55 and the stem on Body, so a nod tips the cap while the
    // stem and the eyes stay with the body.
    if (mushroom) {
        parts.add("Stem", prim(std::make_shared<CylinderMesh>(0.16f, 0.2f, 0.4f, 16, 1), mat({0.95f, 0.9f, 0.8f})),
                  {0, 0.2f, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, "Body");
        parts.add("Cap", prim(std::make_shared<SphereMesh>(0.38f, 0.4f, 24, 12), mat(col, 0.6f)), {0, 0.1f, 0},
                  {1, 0, 0, 0}, glm::vec3(1), skel, "Head");
        add_monster_eyes(parts, skel, "Body", 0.07f, 0.28f, 0.15f, 0.045f);
    } else {
        auto jelly = std::make_shared<StandardMaterial>();
        jelly->albedo_color = glm::vec4(col, 1.0f);
        jelly->roughness = 0.25f;
        jelly->metallic = 0.1f;
        // The ball is 0.6 high and centred at 0.3, so it rests on the ground. The Body bone is at
        // 0, which makes the idle squash flatten it towards the ground and not towards its middle.
        parts.add("Blob", prim(std::make_shared<SphereMesh>(0.4f, 0.6f, 24, 12), jelly), {0, 0.3f, 0}, {1, 0, 0, 0},
                  glm::vec3(1), skel, "Body");
        add_monster_eyes(parts, skel, "Body", 0.12f, 0.38f, 0.3f, 0.06f);
    }
    // Body is the root bone here, so the squash and hop keys are keys of a root; scale_bones
    // multiplies the scale keys by k and leaves the hop as it is.
    monster_clips(m, skel, {"Idle", "Dance", "Walk", "Run", "Death", "Bite_Front", "HitRecieve"}, "Body", "Head", 0.6f, false);
    scale_bones(m, skel, MONSTER_BONE_SCALE);
}

void build_monster_flying(ModelData& m, const std::string& p) {
    glm::vec3 col = monster_color(p);
    // The Body bone itself is 0.9 up, so the rest place that monster_clips reads keeps the
    // creature in the air. The head and both wings hang on it and follow its bobbing.
    int skel = add_skeleton(m, {bone("Body", -1, {0, 0.9f, 0}), bone("Head", 0, {0, 0.25f, 0.12f}),
                                bone("Wing.R", 0, {-0.18f, 0.05f, 0}), bone("Wing.L", 0, {0.18f, 0.05f, 0})});
    Parts parts{m};
    MaterialPtr body = mat(col, 0.7f), wing = mat(col * 0.7f, 0.8f);
    // The cast gives a second pointer to the same object, so the change below applies to the wing
    // material used further down.
    auto wing_mat = std::static_pointer_cast<StandardMaterial>(wing);
    // A wing is a single sheet, and multiplying x by s to mirror it turns its faces the other way
    // round. Drawing both sides keeps both wings visible from above and below.
    wing_mat->cull_mode = StandardMaterial::Cull::Disabled;
    parts.add("Body", prim(std::make_shared<SphereMesh>(0.22f, 0.42f, 20, 10), body), {0, 0, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "Body");
    parts.add("Head", prim(std::make_shared<SphereMesh>(0.16f, 0.3f, 20, 10), body), {0, 0, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "Head");
    add_monster_eyes(parts, skel, "Head", 0.06f, 0.03f, 0.13f, 0.035f);
    for (int s : {-1, 1}) {
        MeshBuilder b;  // a membrane wing: a fan spreading outward
        std::vector<glm::vec3> rim = {{0.0f, 0.08f, 0.05f}, {0.25f * s, 0.2f, 0.0f}, {0.45f * s, 0.12f, -0.05f},
                                      {0.38f * s, -0.05f, -0.08f}, {0.2f * s, -0.02f, -0.05f}};
        b.add_fan({0, 0, 0}, rim, false);
        parts.add(s < 0 ? "WingR" : "WingL", b.commit(wing), {0, 0, 0}, {1, 0, 0, 0}, glm::vec3(1), skel,
                  s < 0 ? "Wing.R" : "Wing.L");
    }
    monster_clips(m, skel, {"Flying_Idle", "Fast_Flying", "Headbutt", "Death", "HitRecieve"}, "Body", "Head", 0.5f, true);
    ClipMaker c{m, m.node_path(skel)};
    for (const char* clip : {"CharacterArmature|Flying_Idle", "CharacterArmature|Fast_Flying"}) {
        // Adds wing tracks to clips that monster_clips has already made. The names must therefore
        // match its prefix and tails exactly, and this loop must come after that call.
        AnimationPtr a = m.library().get_animation(clip);
        float len = a->length, beats = std::string(clip).find("Fast") != std::string::npos ? 4.0f : 2.0f;
        std::vector<float> t;
        std::vector<glm::vec3> r, l;
        for (int i = 0; i <= 8; ++i) {
            float f = float(i) / 8.0f;
            t.push_back(f * len);
            float flap = 0.7f * std::sin(f * beats * 2.0f * PI);
            // The wings point to opposite sides, so they need opposite turns about z to move up
            // and down together.
            r.push_back({0, 0, flap});
            l.push_back({0, 0, -flap});
        }
        c.rot(*a, "Wing.R", t, r);
        c.rot(*a, "Wing.L", t, l);
    }    scale_bones(m, skel, MONSTER_BONE_SCALE);
}

void build_monster_humanoid(ModelData& m, const std::string& p) {
    glm::vec3 col = monster_color(p);
    bool boss = has_any(p, {"boss", "king", "lord"});
    // One factor for the whole figure: bone places and body sizes are multiplied by it, and
    // monster_clips gets it as size, so a boss also hops and lunges 1.3 times as far.
    float k = boss ? 1.3f : 1.0f;
    int skel = add_skeleton(m, {
        bone("Body", -1, {0, 0, 0}),             bone("Torso", 0, {0, 0.55f * k, 0}),
        bone("Head", 1, {0, 0.45f * k, 0}),      bone("LowerArm.R", 1, {-0.3f * k, 0.25f * k, 0}),
        bone("Thumb1.R", 3, {0, -0.3f * k, 0.05f}), bone("LowerArm.L", 1, {0.3f * k, 0.25f * k, 0}),
        bone("Thumb1.L", 5, {0, -0.3f * k, 0.05f}), bone("Leg.R", 0, {-0.12f * k, 0.55f * k, 0}),
        bone("Leg.L", 0, {0.12f * k, 0.55f * k, 0}),
    });
    // The parent numbers above follow the order of the list: Torso is 1, the arms are 3 and 5, and
    // each Thumb1 bone names the arm just before it. The legs hang on Body, so they do not follow
    // the torso's hop.
    Parts parts{m};
    MaterialPtr skin = mat(col), cloth = mat(col * 0.55f + glm::vec3(0.1f, 0.05f, 0.0f)), dark = mat(col * 0.35f);
    parts.add("Chest", prim(std::make_shared<BoxMesh>(glm::vec3(0.5f, 0.5f, 0.3f) * k), cloth), {0, 0.22f * k, 0},
              {1, 0, 0, 0}, glm::vec3(1), skel, "Torso");
    parts.add("Head", prim(std::make_shared<SphereMesh>(0.2f * k, 0.38f * k, 20, 10), skin), {0, 0.16f * k, 0},
              {1, 0, 0, 0}, glm::vec3(1), skel, "Head");
    add_monster_eyes(parts, skel, "Head", 0.07f * k, 0.2f * k, 0.17f * k, 0.035f * k);
    for (int s : {-1, 1}) {
        std::string arm = s < 0 ? "LowerArm.R" : "LowerArm.L", hand = s < 0 ? "Thumb1.R" : "Thumb1.L";
        std::string leg = s < 0 ? "Leg.R" : "Leg.L";
        parts.add(s < 0 ? "ArmR" : "ArmL", prim(std::make_shared<CapsuleMesh>(0.07f * k, 0.38f * k, 12, 4), skin),
                  {0, -0.15f * k, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, arm);
        parts.add(s < 0 ? "FistR" : "FistL", prim(std::make_shared<SphereMesh>(0.08f * k, 0.16f * k, 12, 6), skin),
                  {0, 0, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, hand);
        // The hip is at 0.55 and the leg is 0.5 long with its middle 0.3 below, so it ends at 0.55
        // - 0.3 - 0.25 = 0. The factor k scales all three numbers, which keeps a boss's feet on
        // the ground too.
        parts.add(s < 0 ? "LegR" : "LegL", prim(std::make_shared<CylinderMesh>(0.09f * k, 0.08f * k, 0.5f * k, 12, 1), dark),
                  {0, -0.3f * k, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, leg);
    }
    if (boss) {
        auto gold = mat({1.0f, 0.8f, 0.25f}, 0.3f, 0.8f);
        parts.add("Crown", prim(std::make_shared<CylinderMesh>(0.17f, 0.15f, 0.12f, 8, 1, false, true), gold),
                  {0, 0.36f * k, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, "Head");
    }
    // Torso is the moving body here and not the root, so its position keys are among those
    // scale_bones divides.
    monster_clips(m, skel, {"Idle", "Walk", "Run", "Death", "Punch", "Weapon", "HitReact"}, "Torso", "Head", k, false);
    ClipMaker c{m, m.node_path(skel)};
    for (const char* clip : {"CharacterArmature|Walk", "CharacterArmature|Run"}) {
        AnimationPtr a = m.library().get_animation(clip);
        // Running swings the limbs by 0.8 and walking by 0.5. The key times are fractions of the
        // clip's own length, so they stay right if monster_clips changes its lengths.
        float len = a->length, amp = std::string(clip).find("Run") != std::string::npos ? 0.8f : 0.5f;
        std::vector<float> t = {0, len * 0.25f, len * 0.5f, len * 0.75f, len};
        glm::vec3 z(0.0f);
        c.rot(*a, "Leg.R", t, {{amp, 0, 0}, z, {-amp, 0, 0}, z, {amp, 0, 0}});
        c.rot(*a, "Leg.L", t, {{-amp, 0, 0}, z, {amp, 0, 0}, z, {-amp, 0, 0}});
        // The arms get the opposite sign to the leg on the same side, so each arm goes forward as
        // its leg goes back. Equal first and last keys close the loop.
        c.rot(*a, "LowerArm.R", t, {{-amp, 0, 0}, z, {amp, 0, 0}, z, {-amp, 0, 0}});
        c.rot(*a, "LowerArm.L", t, {{amp, 0, 0}, z, {-amp, 0, 0}, z, {amp, 0, 0}});
    }
    for (const char* clip : {"CharacterArmature|Punch", "CharacterArmature|Weapon"}) {
        AnimationPtr a = m.library().get_animation(clip);
        // Just the right arm strikes. A turn of -2.0 about x raises it in front to above level,
        // and -1.2 brings it down to a little below; the keys share their times with the torso's
        // lunge.
        c.rot(*a, "LowerArm.R", {0, 0.2f, 0.35f, 0.6f}, {glm::vec3(0), {-2.0f, 0, 0}, {-1.2f, 0, 0}, glm::vec3(0)});
    }    scale_bones(m, skel, MONSTER_BONE_SCALE);
}

// One body for beasts on four legs and for spiders. The legs are fixed to the Body bone, so in
// walking and running they move with the hop and the sway of the whole body.
void build_monster_beast(ModelData& m, const std::string& p) {
    glm::vec3 col = monster_color(p);
    bool spider = has_any(p, {"spider"});
    int skel = add_skeleton(m, {bone("Body", -1, {0, 0.45f, 0}), bone("Head", 0, {0, 0.12f, 0.42f})});
    Parts parts{m};
    MaterialPtr fur = mat(col), dark = mat(col * 0.6f);
    // The capsule is built upright and laid along z, so the body runs from back to front.
    parts.add("Trunk", prim(std::make_shared<CapsuleMesh>(0.22f, 0.85f, 16, 6), fur), {0, 0, 0}, euler(PI / 2, 0, 0),
              glm::vec3(1), skel, "Body");
    parts.add("Head", prim(std::make_shared<SphereMesh>(0.2f, 0.36f, 18, 9), fur), {0, 0, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "Head");
    parts.add("Snout", prim(std::make_shared<BoxMesh>(glm::vec3(0.14f, 0.1f, 0.16f)), dark), {0, -0.05f, 0.2f},
              {1, 0, 0, 0}, glm::vec3(1), skel, "Head");
    add_monster_eyes(parts, skel, "Head", 0.08f, 0.07f, 0.15f, 0.035f);
    int legs = spider ? 8 : 4;
    for (int i = 0; i < legs; ++i) {
        // Odd and even legs take opposite sides, and i / 2 counts the pairs. A spider's pairs
        // stand at z = -0.25, -0.08, 0.09 and 0.26; a beast has its front pair at 0.25 and its
        // back pair at -0.25.
        int s = i % 2 ? 1 : -1;
        float zpos = spider ? -0.25f + 0.17f * float(i / 2) : (i < 2 ? 0.25f : -0.25f);
        // The tilt has the sign of the side, so a spider's feet spread outwards. A beast's
        // straight legs end at 0.45 - 0.25 - 0.2 = 0.
        glm::quat tilt = spider ? euler(0, 0, 0.9f * float(s)) : glm::quat(1, 0, 0, 0);
        parts.add("Leg" + std::to_string(i), prim(std::make_shared<CylinderMesh>(0.05f, 0.04f, 0.4f, 10, 1), dark),
                  {0.15f * s, -0.25f, zpos}, tilt, glm::vec3(1), skel, "Body");
    }
    // The rescaling follows the clips because it corrects their keys as well.
    monster_clips(m, skel, {"Idle", "Walk", "Run", "Death", "Bite_Front", "HitRecieve"}, "Body", "Head", 0.9f, false);    scale_bones(m, skel, MONSTER_BONE_SCALE);
}

void build_monster_bird(ModelData& m, const std::string& p) {
    // A bird that walks: round body, head with a beak, folded wings and two thin legs.
    bool hen = has_any(p, {"chicken", "hen"});
    glm::vec3 col = has_any(p, {"pigeon"}) ? glm::vec3(0.55f, 0.58f, 0.66f)
                    : hen                  ? glm::vec3(0.95f, 0.93f, 0.88f)
                                           : monster_color(p);
    int skel = add_skeleton(m, {bone("Body", -1, {0, 0.3f, 0}), bone("Head", 0, {0, 0.24f, 0.12f})});
    Parts parts{m};
    MaterialPtr feathers = mat(col, 0.8f), beak = mat({0.95f, 0.65f, 0.15f}, 0.5f), wing = mat(col * 0.8f, 0.8f);
    parts.add("Body", prim(std::make_shared<SphereMesh>(0.24f, 0.44f, 20, 10), feathers), {0, 0, 0}, {1, 0, 0, 0},
              glm::vec3(1, 1, 1.15f), skel, "Body");
    parts.add("Head", prim(std::make_shared<SphereMesh>(0.14f, 0.28f, 18, 9), feathers), {0, 0, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "Head");
    // A top radius of 0 makes the cylinder a cone; the quarter turn about x brings its point from
    // +y to +z, straight ahead.
    parts.add("Beak", prim(std::make_shared<CylinderMesh>(0.0f, 0.05f, 0.12f, 10, 1), beak), {0, -0.01f, 0.16f},
              euler(PI / 2, 0, 0), glm::vec3(1), skel, "Head");
    if (hen)
        parts.add("Comb", prim(std::make_shared<BoxMesh>(glm::vec3(0.03f, 0.07f, 0.1f)), mat({0.9f, 0.15f, 0.15f})),
                  {0, 0.14f, 0.02f}, {1, 0, 0, 0}, glm::vec3(1), skel, "Head");
    add_monster_eyes(parts, skel, "Head", 0.06f, 0.03f, 0.11f, 0.03f);
    for (int s : {-1, 1}) {
        // A wing is a ball flattened to about a third across and stretched along z, so it lies
        // against the body as if folded. It hangs on Body and has no bone of its own, so no clip
        // moves it.
        parts.add(s < 0 ? "WingR" : "WingL", prim(std::make_shared<SphereMesh>(0.12f, 0.24f, 12, 6), wing),
                  {0.2f * s, 0.02f, -0.02f}, euler(0.3f, 0, 0), glm::vec3(0.35f, 0.8f, 1.2f), skel, "Body");
        parts.add(s < 0 ? "LegR" : "LegL", prim(std::make_shared<CylinderMesh>(0.02f, 0.02f, 0.14f, 8, 1), beak),
                  {0.08f * s, -0.22f, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, "Body");
    }
    // The clips are the same set as a beast's, but the smaller size gives shorter hops and lunges.
    monster_clips(m, skel, {"Idle", "Walk", "Run", "Death", "Bite_Front", "HitRecieve"}, "Body", "Head", 0.5f, false);
    scale_bones(m, skel, MONSTER_BONE_SCALE);
}

// ---- pets (their own folder: models/pets/<type>.glb) ---------------------------------------

/// The pet's coat by the type named in its file name.
glm::vec3 pet_color(const std::string& stem) {
    struct Entry { const char* word; glm::vec3 color; };
    static const Entry table[] = {
        {"cat", {0.93f, 0.62f, 0.30f}},      {"dog", {0.74f, 0.54f, 0.34f}},    {"fox", {0.92f, 0.46f, 0.16f}},
        {"wolf", {0.52f, 0.54f, 0.60f}},     {"bear", {0.46f, 0.31f, 0.19f}},   {"pig", {0.96f, 0.70f, 0.72f}},
        {"rabbit", {0.94f, 0.93f, 0.90f}},   {"hedgehog", {0.62f, 0.48f, 0.36f}}, {"turtle", {0.52f, 0.72f, 0.38f}},
        {"bee", {0.96f, 0.78f, 0.16f}},      {"owl", {0.62f, 0.46f, 0.30f}},    {"slime", {0.36f, 0.80f, 0.42f}},
        {"frog", {0.42f, 0.76f, 0.30f}},     {"platformer", {0.22f, 0.58f, 0.66f}},
    };
    // First match wins, as in monster_color, but here the stem alone is searched, so a folder's
    // name cannot choose the coat.
    for (const Entry& e : table)
        if (stem.find(e.word) != std::string::npos) return e.color;
    static const glm::vec3 fallback[] = {{0.80f, 0.62f, 0.45f}, {0.55f, 0.60f, 0.75f}, {0.70f, 0.52f, 0.70f}};
    return fallback[path_hash(stem) % 3];
}

// Picks the set of bones, the body builder and the way of walking; build_pet switches on it twice.
enum class PetShape { FourLegged, Winged, Blob, Upright };

// Unlisted names fall through to four legs, so a new pet of another build needs its word here as
// well as a row in pet_color.
PetShape pet_shape(const std::string& stem) {
    if (has_any(stem, {"bee", "owl"})) return PetShape::Winged;
    if (has_any(stem, {"slime", "frog"})) return PetShape::Blob;
    if (has_any(stem, {"platformer"})) return PetShape::Upright;
    return PetShape::FourLegged;
}

/// What the clips move: bone names with their rest places, and how each kind of body walks.
struct PetRig {
    // The clips branch on this as well as on the lists below, for instance to squash a blob or to
    // let the owl waddle.
    PetShape shape;
    // Filled by build_pet as it adds bones; the root is not in it. "body" and "head" have to be
    // present for each shape, since pet_clips reads both.
    std::map<std::string, glm::vec3> rest;
    std::vector<std::pair<std::string, float>> legs;  // bone, phase sign of its swing
    std::vector<std::string> arms;                    // swing against the legs
    std::vector<std::pair<std::string, float>> wings;  // bone, side
    // True for the bee alone: it beats its wings faster and wider when moving and has a larger
    // idle bob.
    bool hovers = false;
    bool has_tail = false;
};

// One trunk with features switched by words in the stem. It draws the legs listed in the rig, so
// build_pet has to fill the rig before calling it.
void four_legged_body(Parts& parts, int skel, const std::string& stem, glm::vec3 col, PetRig& rig) {
    const bool bear = has_any(stem, {"bear"}), turtle = has_any(stem, {"turtle"}), hedgehog = has_any(stem, {"hedgehog"});
    const bool pig = has_any(stem, {"pig"}), rabbit = has_any(stem, {"rabbit"}), dog = has_any(stem, {"dog"});
    // pointed chooses the ears and bushy the tail. A cat is pointed without being bushy, so it
    // gets a fox's ears but its own thin tail.
    const bool pointed = has_any(stem, {"cat", "fox", "wolf"}), bushy = has_any(stem, {"fox", "wolf"});
    MaterialPtr fur = mat(col), belly = mat(glm::mix(col, glm::vec3(1), 0.45f)), dark = mat(col * 0.55f);
    MaterialPtr nose = mat({0.10f, 0.08f, 0.08f}, 0.4f), white = mat({0.96f, 0.95f, 0.92f});
    // Thickens the trunk and the belly just for these two; the head, the legs and the bones stay
    // as they are for the others.
    const float bulk = bear ? 1.18f : pig ? 1.08f : 1.0f;
    parts.add("Trunk", prim(std::make_shared<CapsuleMesh>(0.3f, 1.0f, 18, 6), fur), {0, 0, 0}, euler(PI / 2, 0, 0),
              glm::vec3(bulk, bulk, 0.9f * bulk), skel, "body");
    parts.add("Belly", prim(std::make_shared<SphereMesh>(0.26f, 0.52f, 16, 8), belly), {0, -0.08f, 0.05f}, {1, 0, 0, 0},
              glm::vec3(1.0f, 0.8f, 1.6f) * bulk, skel, "body");
    parts.add("Head", prim(std::make_shared<SphereMesh>(0.27f, 0.54f, 20, 10), turtle ? mat(col * 0.9f) : fur),
              {0, 0.05f, 0.05f}, {1, 0, 0, 0}, glm::vec3(turtle ? 0.8f : 1.0f), skel, "head");
    if (pig) {
        parts.add("Snout", prim(std::make_shared<CylinderMesh>(0.12f, 0.12f, 0.1f, 16, 1), mat(col * 0.82f)),
                  {0, -0.02f, 0.3f}, euler(PI / 2, 0, 0), glm::vec3(1), skel, "head");
    } else {
        parts.add("Snout", prim(std::make_shared<BoxMesh>(glm::vec3(0.17f, 0.12f, 0.16f)), belly), {0, -0.06f, 0.26f},
                  {1, 0, 0, 0}, glm::vec3(1), skel, "head");
        parts.add("Nose", prim(std::make_shared<SphereMesh>(0.04f, 0.08f, 10, 5), nose), {0, -0.01f, 0.35f},
                  {1, 0, 0, 0}, glm::vec3(1), skel, "head");
    }
    add_monster_eyes(parts, skel, "head", 0.1f, 0.1f, 0.21f, 0.05f);
    for (int s : {-1, 1}) {
        const std::string side = s < 0 ? "R" : "L";
        // The first matching ear is used. Turtles and hedgehogs reach the end of the chain without
        // one and get no ears, while a bear or a pig ends at the small round kind.
        if (rabbit)
            parts.add("Ear" + side, prim(std::make_shared<CapsuleMesh>(0.06f, 0.46f, 12, 4), fur), {0.1f * s, 0.42f, -0.03f},
                      euler(-0.15f, 0, -0.12f * s), glm::vec3(1, 1, 0.6f), skel, "head");
        else if (pointed)
            parts.add("Ear" + side, prim(std::make_shared<CylinderMesh>(0.0f, 0.08f, 0.2f, 10, 1), dark),
                      {0.14f * s, 0.28f, 0.0f}, euler(0, 0, -0.25f * s), glm::vec3(1, 1, 0.6f), skel, "head");
        else if (dog)
            parts.add("Ear" + side, prim(std::make_shared<BoxMesh>(glm::vec3(0.07f, 0.22f, 0.14f)), dark),
                      {0.27f * s, 0.04f, 0.0f}, euler(0, 0, 0.2f * s), glm::vec3(1), skel, "head");
        else if (!turtle && !hedgehog)
            parts.add("Ear" + side, prim(std::make_shared<SphereMesh>(0.08f, 0.16f, 10, 5), pig ? mat(col * 0.9f) : dark),
                      {0.17f * s, 0.23f, 0.0f}, {1, 0, 0, 0}, glm::vec3(1, 1, 0.5f), skel, "head");
    }
    // Legs: the front pair at +z; a leg reaches from its hip to the ground.
    const float leg_r = bear || turtle ? 0.11f : 0.08f;
    // The body bone is at 0.72 and a hip 0.22 below it, which leaves 0.5 to the ground; the leg is
    // 0.5 long with its middle 0.25 below the hip. It hangs on its own bone, so the gait swings it
    // from the top.
    for (const auto& [bone, phase] : rig.legs)
        parts.add("Leg_" + bone, prim(std::make_shared<CylinderMesh>(leg_r, leg_r * 0.9f, 0.5f, 10, 1), turtle ? fur : dark),
                  {0, -0.25f, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, bone);
    if (turtle) {
        parts.add("Shell", prim(std::make_shared<SphereMesh>(0.5f, 1.0f, 22, 11), mat({0.36f, 0.42f, 0.20f}, 0.6f)),
                  {0, 0.1f, -0.02f}, {1, 0, 0, 0}, glm::vec3(1.0f, 0.62f, 1.15f), skel, "body");
        parts.add("ShellRim", prim(std::make_shared<TorusMesh>(0.42f, 0.5f, 24, 6), mat({0.58f, 0.52f, 0.28f})),
                  {0, -0.02f, -0.02f}, {1, 0, 0, 0}, glm::vec3(1.0f, 1.0f, 1.15f), skel, "body");
    }
    if (hedgehog) {
        // A coat of long spines over the back, pointing up and backwards.
        MaterialPtr spine = mat({0.26f, 0.19f, 0.14f}, 0.7f);
        int n = 0;
        for (int row = 0; row < 5; ++row)
            for (int k = -2; k <= 2; ++k) {
                // Five rows of five: a runs from -1 to 1 radians over the back, and z from 0.3
                // down to -0.42. n counts on through both loops, which gives the names Spine0 to
                // Spine24.
                const float a = 0.5f * float(k), z = 0.3f - 0.18f * float(row);
                // Points away from the back's curve and towards the tail. It is not of unit
                // length, so it is normalised both for the step outwards and for glm::rotation.
                const glm::vec3 out(std::sin(a), std::cos(a), -0.6f);
                // The spine's middle is pushed 0.12 out from the back. Half its length is 0.18, so
                // about 0.06 of the base stays inside the body and no gap shows.
                parts.add("Spine" + std::to_string(n++), prim(std::make_shared<CylinderMesh>(0.0f, 0.06f, 0.36f, 8, 1), spine),
                          glm::vec3(0.3f * std::sin(a), 0.28f * std::cos(a), z) + 0.12f * glm::normalize(out),
                          glm::rotation(glm::vec3(0, 1, 0), glm::normalize(out)), glm::vec3(1), skel, "body");
            }
    }
    // The tail: thin and raised for a cat, bushy and sweeping up behind for fox and wolf, a puff for the rest.
    if (bushy) {
        parts.add("Tail", prim(std::make_shared<SphereMesh>(0.12f, 0.24f, 14, 7), fur), {0, 0.08f, -0.18f},
                  euler(0.6f, 0, 0), glm::vec3(1, 1, 2.6f), skel, "tail");
        // Of the two bushy tails just the fox's gets a white tip; it hangs on the same bone, so it
        // sways with the tail.
        if (has_any(stem, {"fox"}))
            parts.add("TailTip", prim(std::make_shared<SphereMesh>(0.09f, 0.18f, 12, 6), white), {0, 0.24f, -0.42f},
                      {1, 0, 0, 0}, glm::vec3(1), skel, "tail");
    } else if (has_any(stem, {"cat"})) {
        parts.add("Tail", prim(std::make_shared<CylinderMesh>(0.04f, 0.05f, 0.5f, 8, 1), fur), {0, 0.22f, -0.1f},
                  euler(-0.45f, 0, 0), glm::vec3(1), skel, "tail");
    } else {
        parts.add("Tail", prim(std::make_shared<SphereMesh>(0.08f, 0.16f, 10, 5), rabbit ? white : fur), {0, 0.0f, 0.0f},
                  {1, 0, 0, 0}, glm::vec3(1), skel, "tail");
    }
}

// Builds either a bee or an owl; a name that is neither cannot come here, as pet_shape sends just
// those two words to Winged. The wings follow at the end for both.
void winged_body(Parts& parts, int skel, const std::string& stem, glm::vec3 col) {
    MaterialPtr body = mat(col, 0.7f), dark = mat({0.12f, 0.10f, 0.08f}, 0.6f);
    if (has_any(stem, {"bee"})) {
        parts.add("Body", prim(std::make_shared<SphereMesh>(0.38f, 0.76f, 22, 11), body), {0, 0, 0}, {1, 0, 0, 0},
                  glm::vec3(1, 1, 1.25f), skel, "body");
        for (int i = 0; i < 2; ++i) {
            // The stripes are discs just wider than the body at their place: the body's radius is
            // about 0.371 at z = -0.1 and 0.307 at z = -0.28, against 0.375 and 0.315. Changing
            // the body's size means working these out again.
            const float z = -0.1f - 0.18f * float(i), r = i == 0 ? 0.375f : 0.315f;
            parts.add("Stripe" + std::to_string(i), prim(std::make_shared<CylinderMesh>(r, r, 0.08f, 22, 1), dark),
                      {0, 0, z}, euler(PI / 2, 0, 0), glm::vec3(1), skel, "body");
        }
        // A cone turned the other way from a beak, so its point looks back towards -z.
        parts.add("Stinger", prim(std::make_shared<CylinderMesh>(0.0f, 0.07f, 0.2f, 10, 1), dark), {0, 0, -0.55f},
                  euler(-PI / 2, 0, 0), glm::vec3(1), skel, "body");
        parts.add("Head", prim(std::make_shared<SphereMesh>(0.24f, 0.48f, 18, 9), dark), {0, 0, 0}, {1, 0, 0, 0},
                  glm::vec3(1), skel, "head");
        add_monster_eyes(parts, skel, "head", 0.1f, 0.05f, 0.19f, 0.055f);
        for (int s : {-1, 1}) {
            parts.add(s < 0 ? "AntennaR" : "AntennaL", prim(std::make_shared<CylinderMesh>(0.015f, 0.015f, 0.28f, 6, 1), dark),
                      {0.08f * s, 0.3f, 0.08f}, euler(0.4f, 0, -0.3f * s), glm::vec3(1), skel, "head");
            parts.add(s < 0 ? "LegR" : "LegL", prim(std::make_shared<CylinderMesh>(0.025f, 0.02f, 0.26f, 6, 1), dark),
                      {0.14f * s, -0.38f, 0.05f}, {1, 0, 0, 0}, glm::vec3(1), skel, "body");
        }
    } else {  // the owl stands on the ground, round and upright, with big eyes
        MaterialPtr belly = mat(glm::mix(col, glm::vec3(1), 0.5f)), beak = mat({0.95f, 0.66f, 0.18f}, 0.5f);
        parts.add("Body", prim(std::make_shared<SphereMesh>(0.4f, 0.8f, 22, 11), body), {0, 0, 0}, {1, 0, 0, 0},
                  glm::vec3(1, 1.15f, 0.92f), skel, "body");
        parts.add("Belly", prim(std::make_shared<SphereMesh>(0.3f, 0.6f, 18, 9), belly), {0, -0.05f, 0.14f},
                  {1, 0, 0, 0}, glm::vec3(1, 1.2f, 0.8f), skel, "body");
        parts.add("Head", prim(std::make_shared<SphereMesh>(0.32f, 0.62f, 20, 10), body), {0, 0, 0}, {1, 0, 0, 0},
                  glm::vec3(1.05f, 0.95f, 0.95f), skel, "head");
        MaterialPtr ring = mat({0.95f, 0.90f, 0.75f});
        for (int s : {-1, 1}) {
            parts.add(s < 0 ? "FaceR" : "FaceL", prim(std::make_shared<SphereMesh>(0.12f, 0.24f, 14, 7), ring),
                      {0.12f * s, 0.02f, 0.22f}, {1, 0, 0, 0}, glm::vec3(1, 1, 0.5f), skel, "head");
            parts.add(s < 0 ? "TuftR" : "TuftL", prim(std::make_shared<CylinderMesh>(0.0f, 0.07f, 0.2f, 8, 1), body),
                      {0.2f * s, 0.3f, 0.0f}, euler(0, 0, -0.35f * s), glm::vec3(1), skel, "head");
            // The feet hang on the root and not on the body, so they stay on the ground while the
            // body bobs and waddles above them.
            parts.add(s < 0 ? "FootR" : "FootL", prim(std::make_shared<BoxMesh>(glm::vec3(0.1f, 0.05f, 0.14f)), beak),
                      {0.14f * s, 0.025f, 0.06f}, {1, 0, 0, 0}, glm::vec3(1), skel, "root");
        }
        add_monster_eyes(parts, skel, "head", 0.12f, 0.02f, 0.26f, 0.075f);
        // Half a circle about x turns the cone upside down, so the beak points downwards.
        parts.add("Beak", prim(std::make_shared<CylinderMesh>(0.0f, 0.05f, 0.12f, 8, 1), beak), {0, -0.08f, 0.3f},
                  euler(PI, 0, 0), glm::vec3(1), skel, "head");
    }
    // Wings: membranes for the bee, feathered paddles for the owl.
    const bool bee = has_any(stem, {"bee"});
    MaterialPtr wing = bee ? mat({0.85f, 0.92f, 0.98f}, 0.2f) : mat(col * 0.8f, 0.8f);
    // The bee's wings are single sheets, and mirroring one of them turns its faces round, so both
    // sides have to be drawn. The owl's wings are closed shapes and share the setting.
    std::static_pointer_cast<StandardMaterial>(wing)->cull_mode = StandardMaterial::Cull::Disabled;
    for (int s : {-1, 1}) {
        const std::string bone = s < 0 ? "wing_r" : "wing_l";
        if (bee) {
            MeshBuilder b;
            // s mirrors the outline for the other side. The points are relative to the wing's
            // bone, which sits at the wing's root, so a turn of the bone flaps the wing around the
            // point where it joins the body.
            std::vector<glm::vec3> rim = {{0.0f, 0.0f, 0.08f}, {0.22f * s, 0.28f, 0.06f}, {0.38f * s, 0.36f, -0.08f},
                                          {0.3f * s, 0.2f, -0.2f}, {0.1f * s, 0.05f, -0.12f}};
            b.add_fan({0, 0, 0}, rim, false);
            parts.add(s < 0 ? "WingR" : "WingL", b.commit(wing), {0, 0, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, bone);
        } else {
            parts.add(s < 0 ? "WingR" : "WingL", prim(std::make_shared<SphereMesh>(0.2f, 0.4f, 14, 7), wing),
                      {0.02f * s, -0.12f, -0.02f}, {1, 0, 0, 0}, glm::vec3(0.35f, 1.0f, 0.8f), skel, bone);
        }
    }
}

// The frog returns early; the rest of the function is the slime. Neither has legs of its own in
// the rig, so their walk comes from the bob and squash in pet_clips, and the frog's hands and
// haunches move with the body.
void blob_body(Parts& parts, int skel, const std::string& stem, glm::vec3 col) {
    if (has_any(stem, {"frog"})) {
        MaterialPtr skin = mat(col, 0.45f), belly = mat(glm::mix(col, glm::vec3(1, 1, 0.8f), 0.5f));
        parts.add("Body", prim(std::make_shared<SphereMesh>(0.52f, 1.04f, 22, 11), skin), {0, 0, 0}, {1, 0, 0, 0},
                  glm::vec3(1.1f, 0.78f, 1.1f), skel, "body");
        parts.add("Belly", prim(std::make_shared<SphereMesh>(0.4f, 0.8f, 18, 9), belly), {0, -0.08f, 0.18f},
                  {1, 0, 0, 0}, glm::vec3(1.0f, 0.7f, 0.8f), skel, "body");
        parts.add("Head", prim(std::make_shared<SphereMesh>(0.36f, 0.72f, 20, 10), skin), {0, 0, 0}, {1, 0, 0, 0},
                  glm::vec3(1.2f, 0.8f, 1.0f), skel, "head");
        for (int s : {-1, 1}) {
            parts.add(s < 0 ? "BumpR" : "BumpL", prim(std::make_shared<SphereMesh>(0.14f, 0.28f, 14, 7), skin),
                      {0.2f * s, 0.28f, 0.08f}, {1, 0, 0, 0}, glm::vec3(1), skel, "head");
            parts.add(s < 0 ? "HaunchR" : "HaunchL", prim(std::make_shared<SphereMesh>(0.22f, 0.44f, 14, 7), skin),
                      {0.46f * s, -0.22f, -0.12f}, {1, 0, 0, 0}, glm::vec3(0.7f, 0.6f, 1.3f), skel, "body");
            parts.add(s < 0 ? "HandR" : "HandL", prim(std::make_shared<CylinderMesh>(0.06f, 0.07f, 0.3f, 8, 1), skin),
                      {0.26f * s, -0.3f, 0.3f}, {1, 0, 0, 0}, glm::vec3(1), skel, "body");
        }
        add_monster_eyes(parts, skel, "head", 0.2f, 0.33f, 0.16f, 0.075f);
        parts.add("Mouth", prim(std::make_shared<BoxMesh>(glm::vec3(0.36f, 0.025f, 0.05f)), mat({0.2f, 0.1f, 0.1f})),
                  {0, -0.06f, 0.33f}, {1, 0, 0, 0}, glm::vec3(1), skel, "head");
        return;
    }
    // One material for the body and the curl on top, so both always match.
    auto jelly = std::make_shared<StandardMaterial>();
    jelly->albedo_color = glm::vec4(col, 1.0f);
    jelly->roughness = 0.22f;
    jelly->metallic = 0.1f;
    // Half the height is 0.66 * 0.92, about 0.607, and the body bone is at 0.61, so the slime just
    // rests on the ground.
    parts.add("Blob", prim(std::make_shared<SphereMesh>(0.66f, 1.32f, 26, 13), jelly), {0, 0, 0}, {1, 0, 0, 0},
              glm::vec3(1.06f, 0.92f, 1.06f), skel, "body");
    parts.add("Shine", prim(std::make_shared<SphereMesh>(0.12f, 0.24f, 12, 6), mat(glm::mix(col, glm::vec3(1), 0.7f), 0.1f)),
              {-0.28f, 0.36f, 0.34f}, {1, 0, 0, 0}, glm::vec3(1, 0.6f, 0.6f), skel, "body");
    // This is the one part on the slime's head bone, so a nod in a clip shows as the curl tipping;
    // the eyes are fixed to the body.
    parts.add("Curl", prim(std::make_shared<CylinderMesh>(0.0f, 0.14f, 0.26f, 12, 1), jelly), {0, 0.0f, 0},
              euler(-0.3f, 0, 0), glm::vec3(1), skel, "head");
    add_monster_eyes(parts, skel, "body", 0.2f, 0.18f, 0.56f, 0.085f);
}

// Takes no stem, as pet_shape gives this form to a single word and there are no variants to choose
// from.
void upright_body(Parts& parts, int skel, glm::vec3 col) {
    MaterialPtr shirt = mat(col), pants = mat({0.24f, 0.24f, 0.34f}), skin = mat({0.96f, 0.80f, 0.66f});
    MaterialPtr cap = mat({0.90f, 0.56f, 0.16f}), boots = mat({0.34f, 0.22f, 0.14f}), scarf = mat({0.95f, 0.82f, 0.25f});
    parts.add("Torso", prim(std::make_shared<BoxMesh>(glm::vec3(0.4f, 0.42f, 0.26f)), shirt), {0, 0.18f, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "body");
    parts.add("Scarf", prim(std::make_shared<BoxMesh>(glm::vec3(0.34f, 0.06f, 0.28f)), scarf), {0, 0.38f, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "body");
    parts.add("Head", prim(std::make_shared<SphereMesh>(0.2f, 0.4f, 20, 10), skin), {0, 0.12f, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "head");
    parts.add("Cap", prim(std::make_shared<SphereMesh>(0.21f, 0.24f, 20, 6), cap), {0, 0.2f, -0.01f}, {1, 0, 0, 0},
              glm::vec3(1.02f, 1.0f, 1.02f), skel, "head");
    parts.add("Brim", prim(std::make_shared<BoxMesh>(glm::vec3(0.26f, 0.03f, 0.14f)), cap), {0, 0.2f, 0.2f}, {1, 0, 0, 0},
              glm::vec3(1), skel, "head");
    add_monster_eyes(parts, skel, "head", 0.07f, 0.13f, 0.17f, 0.035f);
    for (int s : {-1, 1}) {
        const std::string arm = s < 0 ? "arm_r" : "arm_l", leg = s < 0 ? "leg_r" : "leg_l";
        parts.add(s < 0 ? "ArmR" : "ArmL", prim(std::make_shared<CapsuleMesh>(0.06f, 0.42f, 10, 4), shirt), {0, -0.18f, 0},
                  {1, 0, 0, 0}, glm::vec3(1), skel, arm);
        parts.add(s < 0 ? "HandR" : "HandL", prim(std::make_shared<SphereMesh>(0.065f, 0.13f, 10, 5), skin),
                  {0, -0.4f, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, arm);
        parts.add(s < 0 ? "LegR" : "LegL", prim(std::make_shared<CylinderMesh>(0.085f, 0.08f, 0.46f, 10, 1), pants),
                  {0, -0.23f, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, leg);
        // The body bone is 0.5 up with the hips level with it, and the boot's sole is 0.46 + 0.04
        // below the hip, so it meets the ground at 0.
        parts.add(s < 0 ? "BootR" : "BootL", prim(std::make_shared<BoxMesh>(glm::vec3(0.14f, 0.08f, 0.2f)), boots),
                  {0, -0.46f, 0.03f}, {1, 0, 0, 0}, glm::vec3(1), skel, leg);
    }
}

/// The plain clips a pet body plays by name: idle, walk, run, die, eat, bite and hit.
void pet_clips(ModelData& m, int skel, const PetRig& rig) {
    // Works from the rig instead of the pet's name: it writes tracks for the bones the rig lists
    // and skips those it lacks, so a new body needs a filled rig and no new clips.
    ClipMaker c{m, m.node_path(skel)};
    const glm::vec3 z(0.0f);
    // at() throws if a name is missing, so each shape must have added both bones. The position
    // keys below start from these places because they replace them.
    const glm::vec3 body = rig.rest.at("body"), head = rig.rest.at("head");
    const bool blob = rig.shape == PetShape::Blob;
    // Like ClipMaker's functions, but for scale and always on the body bone; times and keys have
    // to match in number.
    auto squash = [&](Animation& a, std::vector<float> t, std::vector<glm::vec3> keys) {
        AnimationTrack& tr = a.add_track(AnimationTrack::Kind::Scale, c.skeleton_path, "body");
        tr.times = std::move(t);
        tr.vectors = std::move(keys);
    };
    // beats is the number of whole sine waves over len, sampled at nine evenly spaced keys. With
    // one beat and an amp of 0.25 the keys run 0, 0.18, 0.25, 0.18, 0 and then the same below
    // zero.
    auto flap = [&](Animation& a, float len, float beats, float amp) {
        std::vector<float> t;
        std::vector<glm::vec3> r, l;
        for (int i = 0; i <= 8; ++i) {
            const float f = float(i) / 8.0f;
            t.push_back(f * len);
            const float w = amp * std::sin(f * beats * 2.0f * PI);
            r.push_back({0, 0, w});
            l.push_back({0, 0, -w});
        }
        // The side's sign selects the list, so that wings on opposite sides get opposite turns and
        // move up and down together.
        for (const auto& [bone, side] : rig.wings) c.rot(a, bone, t, side < 0 ? r : l);
    };
    // Shared by walk and run. Each group of tracks is added just when the rig has such bones, so
    // one function serves beasts, birds, blobs and the upright figure.
    auto gait = [&](Animation& a, float len, float swing, float bob, float lean) {
        const std::vector<float> t = {0, len * 0.25f, len * 0.5f, len * 0.75f, len};
        // phase is 1 or -1 and swaps the first and the middle key, so legs with opposite signs are
        // half a stride apart. Legs with the same sign step together.
        for (const auto& [bone, phase] : rig.legs) {
            const glm::vec3 fwd(swing * phase, 0, 0);
            c.rot(a, bone, t, {fwd, z, -fwd, z, fwd});
        }
        for (size_t i = 0; i < rig.arms.size(); ++i) {
            // The first arm gets -1 and the second +1. As build_pet lists arm_r first and gives
            // leg_r the phase 1, each arm swings against the leg on its side; turning the list
            // round would break that.
            const glm::vec3 fwd(swing * (i ? 1.0f : -1.0f), 0, 0);
            c.rot(a, rig.arms[i], t, {fwd, z, -fwd, z, fwd});
        }
        // The body rises twice in a stride, at the quarter points, and returns to its rest place
        // at the start, middle and end.
        const glm::vec3 up = body + glm::vec3(0, bob, 0);
        c.pos(a, "body", t, {body, up, body, up, body});
        // Uses the same times as the bob: the blob is flat, 0.9 high and 1.08 wide, when it is
        // down, and drawn out to 1.1 high when it is up, so it seems to bounce.
        if (blob) squash(a, t, {glm::vec3(1.08f, 0.9f, 1.08f), glm::vec3(0.94f, 1.1f, 0.94f), glm::vec3(1.08f, 0.9f, 1.08f),
                                glm::vec3(0.94f, 1.1f, 0.94f), glm::vec3(1.08f, 0.9f, 1.08f)});
        // Having wings but neither legs nor hovering picks out the owl. Its roll of 0.12 to either
        // side replaces the two equal keys that hold the lean for the others; just one of these
        // branches runs, so the body gets a single rotation track.
        if (rig.shape == PetShape::Winged && rig.legs.empty() && !rig.hovers)  // the owl waddles
            c.rot(a, "body", t, {{lean, 0, 0.12f}, {lean, 0, 0}, {lean, 0, -0.12f}, {lean, 0, 0}, {lean, 0, 0.12f}});
        else
            c.rot(a, "body", {0, len}, {{lean, 0, 0}, {lean, 0, 0}});
        // Sways from side to side about y, once in a stride, and ends where it began.
        if (rig.has_tail) c.rot(a, "tail", t, {{0, 0.3f, 0}, z, {0, -0.3f, 0}, z, {0, 0.3f, 0}});
        if (!rig.wings.empty()) flap(a, len, rig.hovers ? 6.0f : 1.0f, rig.hovers ? 0.7f : 0.25f);
    };
    {
        auto a = c.clip("", "idle", 1.6f, true);
        const float breathe = rig.hovers ? 0.05f : 0.015f;
        c.pos(*a, "body", {0, 0.8f, 1.6f}, {body, body + glm::vec3(0, breathe, 0), body});
        c.rot(*a, "head", {0, 0.8f, 1.6f}, {z, {0.04f, 0, 0.08f}, z});
        if (blob) squash(*a, {0, 0.8f, 1.6f}, {glm::vec3(1), glm::vec3(1.05f, 0.94f, 1.05f), glm::vec3(1)});
        if (rig.has_tail) c.rot(*a, "tail", {0, 0.8f, 1.6f}, {{0, 0.25f, 0}, {0, -0.25f, 0}, {0, 0.25f, 0}});
        if (!rig.wings.empty()) flap(*a, 1.6f, rig.hovers ? 12.0f : 1.0f, rig.hovers ? 0.7f : 0.08f);
    }
    // The length is passed to both calls, as in the hero's clips, and must agree. A blob's bob is
    // four times a beast's when walking, 0.12 against 0.03, because bouncing is its whole gait.
    gait(*c.clip("", "walk", 0.7f, true), 0.7f, 0.45f, blob ? 0.12f : 0.03f, 0.0f);
    gait(*c.clip("", "run", 0.45f, true), 0.45f, 0.85f, blob ? 0.2f : 0.06f, 0.15f);
    {
        // Falls over onto its side and settles on the ground.
        auto a = c.clip("", "die", 1.0f, false);
        c.rot(*a, "root", {0, 0.6f, 1.0f}, {z, {0, 0, 1.4f}, {0, 0, 1.57f}});
        const glm::vec3 down = rig.hovers ? glm::vec3(0, -body.y * 0.6f, 0) : glm::vec3(0, -0.05f, 0);
        c.pos(*a, "root", {0, 1.0f}, {z, down});
    }
    {
        // Dips its head to the ground twice.
        auto a = c.clip("", "eat", 0.7f, false);
        // The head goes down to 0.7, comes halfway up and goes down again; the body leans 0.12
        // along with it from 0.2 to 0.5 and both are level again at the end.
        c.rot(*a, "head", {0, 0.2f, 0.35f, 0.5f, 0.7f}, {z, {0.7f, 0, 0}, {0.4f, 0, 0}, {0.7f, 0, 0}, z});
        c.rot(*a, "body", {0, 0.2f, 0.5f, 0.7f}, {z, {0.12f, 0, 0}, {0.12f, 0, 0}, z});
    }
    {
        // Rears back, then snaps forward.
        auto a = c.clip("", "bite", 0.5f, false);
        c.rot(*a, "head", {0, 0.15f, 0.28f, 0.5f}, {z, {-0.35f, 0, 0}, {0.35f, 0, 0}, z});
        // The head also travels: back by 0.05, then forward by 0.16 at 0.28. The body's own push
        // of 0.08 peaks at the same key, and the head rides on the body, so the two add up.
        c.pos(*a, "head", {0, 0.15f, 0.28f, 0.5f}, {head, head + glm::vec3(0, 0.02f, -0.05f), head + glm::vec3(0, 0, 0.16f), head});
        c.pos(*a, "body", {0, 0.28f, 0.5f}, {body, body + glm::vec3(0, 0, 0.08f), body});
    }
    {
        // Flinches away from the blow.
        auto a = c.clip("", "hit", 0.4f, false);
        c.rot(*a, "body", {0, 0.1f, 0.4f}, {z, {-0.3f, 0, 0}, z});
        c.pos(*a, "body", {0, 0.1f, 0.4f}, {body, body + glm::vec3(0, 0, -0.08f), body});
    }
}

/// A pet of the catalogue, about 1.4 units tall (0.7 m at the pets' model scale of 0.5),
/// facing +z: four-legged beasts, winged bee and owl, blob-shaped slime and frog, and the
/// upright platformer hero, coloured by their type.
void build_pet(ModelData& m, const std::string& stem) {
    PetRig rig;
    rig.shape = pet_shape(stem);
    const glm::vec3 col = pet_color(stem);
    // The list starts with the root, so it is number 0, the default parent in add_bone.
    std::vector<ModelBone> bones = {bone("root", -1, {0, 0, 0})};
    // Adds a bone below an earlier one found by name and notes its place for the clips. Looking
    // names up spares the hand-counted parent numbers of the other builders.
    auto add_bone = [&](const std::string& name, const std::string& parent, glm::vec3 pos) {
        // A parent's name that is not in the list yet leaves this at 0 and hangs the bone on the
        // root without a word, so parents have to be added before their children.
        int p = 0;
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == parent) p = int(i);
        bones.push_back(bone(name, p, pos));
        rig.rest[name] = pos;
    };
    switch (rig.shape) {
        case PetShape::FourLegged: {
            add_bone("body", "root", {0, 0.72f, 0});
            add_bone("head", "body", {0, 0.28f, 0.42f});
            add_bone("tail", "body", {0, 0.1f, -0.46f});
            // Diagonal pairs step together.
            const std::pair<const char*, glm::vec3> legs[] = {{"leg_fr", {-0.17f, -0.22f, 0.28f}}, {"leg_fl", {0.17f, -0.22f, 0.28f}},
                                                              {"leg_br", {-0.17f, -0.22f, -0.28f}}, {"leg_bl", {0.17f, -0.22f, -0.28f}}};
            for (const auto& [name, pos] : legs) {
                add_bone(name, "body", pos);
                // Copied into a std::string so that == below compares the letters; two const char*
                // would be compared by address.
                const std::string n = name;
                // Front right and back left get 1, the other two -1, which is what makes the
                // diagonal pairs step together.
                rig.legs.emplace_back(n, n == "leg_fr" || n == "leg_bl" ? 1.0f : -1.0f);
            }
            rig.has_tail = true;
            break;
        }
        case PetShape::Winged:
            if (has_any(stem, {"bee"})) {
                add_bone("body", "root", {0, 0.78f, 0});
                add_bone("head", "body", {0, 0.08f, 0.42f});
                add_bone("wing_r", "body", {-0.12f, 0.3f, 0.02f});
                add_bone("wing_l", "body", {0.12f, 0.3f, 0.02f});
                rig.hovers = true;
            } else {
                add_bone("body", "root", {0, 0.5f, 0});
                add_bone("head", "body", {0, 0.5f, 0.02f});
                add_bone("wing_r", "body", {-0.38f, 0.12f, -0.02f});
                add_bone("wing_l", "body", {0.38f, 0.12f, -0.02f});
            }
            // Bone names with their sides, -1 for the right; pet_clips uses the sign to give the
            // two wings opposite turns.
            rig.wings = {{"wing_r", -1.0f}, {"wing_l", 1.0f}};
            break;
        case PetShape::Blob:
            if (has_any(stem, {"frog"})) {
                add_bone("body", "root", {0, 0.42f, 0});
                add_bone("head", "body", {0, 0.3f, 0.24f});
            } else {
                add_bone("body", "root", {0, 0.61f, 0});
                add_bone("head", "body", {0, 0.62f, 0});
            }
            break;
        case PetShape::Upright:
            add_bone("body", "root", {0, 0.5f, 0});
            add_bone("head", "body", {0, 0.46f, 0});
            add_bone("arm_r", "body", {-0.26f, 0.36f, 0});
            add_bone("arm_l", "body", {0.26f, 0.36f, 0});
            add_bone("leg_r", "body", {-0.1f, 0.0f, 0});
            add_bone("leg_l", "body", {0.1f, 0.0f, 0});
            // Opposite phases, so the legs alternate. The order of the arms in the next line
            // counts too, since pet_clips goes by their position.
            rig.legs = {{"leg_r", 1.0f}, {"leg_l", -1.0f}};
            rig.arms = {"arm_r", "arm_l"};
            break;
    }
    // add_skeleton copies the list, so a bone added to it after this line would not reach the
    // model.
    const int skel = add_skeleton(m, bones);
    Parts parts{m};
    switch (rig.shape) {
        case PetShape::FourLegged: four_legged_body(parts, skel, stem, col, rig); break;
        case PetShape::Winged: winged_body(parts, skel, stem, col); break;
        case PetShape::Blob: blob_body(parts, skel, stem, col); break;
        case PetShape::Upright: upright_body(parts, skel, col); break;
    }
    // Last, as it needs the skeleton's node for its path and the filled rig for its bones. Pets
    // are not put through scale_bones.
    pet_clips(m, skel, rig);
}

// ---- small animals (the pet pack) -----------------------------------------------------

void build_animal(ModelData& m, const std::string& p) {
    // The same test that stand_in_kind makes first, so files in the pets' folder always arrive
    // here and get a full pet body. The code after the return serves the remaining small animals.
    if (p.find("models/pets/") != std::string::npos) {
        // p is already lowered with '-' turned to '_', so the stem fits the pet words as they are
        // written.
        build_pet(m, std::filesystem::path(p).stem().string());
        return;
    }
    // A cube pet: a block body and head on four stubby legs, with the clips named as the
    // pack names them ("idle", "walk", "run", "eat", "die"); no bone scale.
    bool chick = has_any(p, {"chick"});
    glm::vec3 col = chick ? glm::vec3(1.0f, 0.86f, 0.3f) : monster_color(p);
    int skel = add_skeleton(m, {bone("root", -1, {0, 0, 0}), bone("torso", 0, {0, 0.14f, 0}),
                                bone("head", 1, {0, 0.12f, 0.1f})});
    Parts parts{m};
    MaterialPtr fur = mat(col), dark = mat({0.95f, 0.6f, 0.15f}, 0.6f);
    parts.add("Body", prim(std::make_shared<BoxMesh>(glm::vec3(0.22f, 0.18f, 0.26f)), fur), {0, 0, 0}, {1, 0, 0, 0},
              glm::vec3(1), skel, "torso");
    parts.add("Head", prim(std::make_shared<BoxMesh>(glm::vec3(0.18f, 0.16f, 0.16f)), fur), {0, 0.04f, 0.02f},
              {1, 0, 0, 0}, glm::vec3(1), skel, "head");
    parts.add("Beak", prim(std::make_shared<BoxMesh>(glm::vec3(0.06f, 0.04f, 0.06f)), dark), {0, 0.02f, 0.12f},
              {1, 0, 0, 0}, glm::vec3(1), skel, "head");
    add_monster_eyes(parts, skel, "head", 0.05f, 0.07f, 0.1f, 0.022f);
    for (int i = 0; i < 2; ++i) {
        int s = i ? 1 : -1;
        // The torso bone is at 0.14 and the leg reaches 0.11 + 0.03 below it, down to 0. The legs
        // are fixed to the torso and hop along with it.
        parts.add(s < 0 ? "LegR" : "LegL", prim(std::make_shared<BoxMesh>(glm::vec3(0.04f, 0.06f, 0.04f)), dark),
                  {0.06f * s, -0.11f, 0}, {1, 0, 0, 0}, glm::vec3(1), skel, "torso");
    }
    ClipMaker c{m, m.node_path(skel)};
    // rest repeats the torso bone's place from the skeleton above; the two have to be changed
    // together, or the clips would shift the body when they start.
    const glm::vec3 z(0.0f), rest(0, 0.14f, 0);
    auto idle = c.clip("", "idle", 1.6f, true);
    c.pos(*idle, "torso", {0, 0.8f, 1.6f}, {rest, rest + glm::vec3(0, 0.01f, 0), rest});
    for (const char* name : {"walk", "run"}) {
        // The first letter tells the two names apart. Another name added to the list would get the
        // run's length unless it too begins with w.
        float len = name[0] == 'w' ? 0.6f : 0.4f;
        auto a = c.clip("", name, len, true);
        c.pos(*a, "torso", {0, len * 0.5f, len}, {rest, rest + glm::vec3(0, 0.04f, 0), rest});
        c.rot(*a, "torso", {0, len * 0.25f, len * 0.75f, len}, {z, {0, 0, 0.12f}, {0, 0, -0.12f}, z});
    }
    auto eat = c.clip("", "eat", 0.7f, false);
    c.rot(*eat, "head", {0, 0.25f, 0.45f, 0.7f}, {z, {0.8f, 0, 0}, {0.5f, 0, 0}, z});
    auto die = c.clip("", "die", 0.8f, false);
    // Rolls the root, and so the whole animal, onto its side by about a quarter circle.
    c.rot(*die, "root", {0, 0.5f, 0.8f}, {z, {0, 0, 1.4f}, {0, 0, 1.57f}});
}

// ---- decor ------------------------------------------------------------------------

void build_tree(ModelData& m, const std::string& p) {
    Parts parts{m};
    // The words are looked for in the whole path, so a folder named after autumn turns the trees
    // inside it orange as well.
    bool autumn = has_any(p, {"autumn", "fall"}), tall = has_any(p, {"tall", "high"});
    bool pine = has_any(p, {"pine", "fir", "spruce", "conifer"});
    uint32_t h = path_hash(p);
    float trunk_h = tall ? 1.4f : 0.9f;
    MaterialPtr bark = mat({0.42f, 0.28f, 0.17f});
    glm::vec3 leaf = autumn ? glm::vec3(0.88f, 0.48f, 0.16f) : glm::vec3(0.27f, 0.58f, 0.25f);
    // h % 7 is 0 to 6, so the brightness runs from 0.92 to 1.08 in seven steps; a remainder of 3
    // gives 1.0. Trees of one path keep one shade, while neighbouring files differ a little.
    leaf *= 0.92f + 0.16f * float(h % 7) / 6.0f;
    MaterialPtr leaves = mat(leaf), leaves2 = mat(leaf * 0.82f);
    // A cylinder is centred on its node, so raising it by half its height puts the foot on the
    // ground.
    parts.add("Trunk", prim(std::make_shared<CylinderMesh>(0.09f, 0.14f, trunk_h, 10, 1), bark), {0, trunk_h / 2, 0});
    if (pine) {
        for (int i = 0; i < 3; ++i) {
            // Three cones that shrink and climb: radii 0.75, 0.55 and 0.35, each 0.45 above the
            // last. They are 0.8 high, so they overlap by 0.35 and no trunk shows between them.
            float r = 0.75f - 0.2f * i, y = trunk_h * 0.55f + 0.45f * i;
            parts.add("Crown" + std::to_string(i), prim(std::make_shared<CylinderMesh>(0.0f, r, 0.8f, 12, 1), i % 2 ? leaves2 : leaves),
                      {0, y + 0.4f, 0});
        }
    } else {
        float top = trunk_h + (tall ? 0.55f : 0.45f);
        // The main crown sits above the trunk's end; the two smaller, darker balls are placed off
        // centre and lower, which breaks up the round outline.
        parts.add("Crown", prim(std::make_shared<SphereMesh>(0.65f, tall ? 1.5f : 1.1f, 16, 8), leaves), {0, top, 0});
        parts.add("Crown2", prim(std::make_shared<SphereMesh>(0.42f, 0.75f, 14, 7), leaves2), {0.35f, top - 0.3f, 0.15f});
        parts.add("Crown3", prim(std::make_shared<SphereMesh>(0.38f, 0.7f, 14, 7), leaves2), {-0.3f, top - 0.2f, -0.2f});
    }
}

void build_rock(ModelData& m, const std::string& p) {
    Parts parts{m};
    bool high = has_any(p, {"high", "tall", "cliff"}), flat = has_any(p, {"flat", "low"});
    bool several = has_any(p, {"rocks", "stones"});
    MaterialPtr stone = mat({0.55f, 0.55f, 0.53f}, 0.95f), stone2 = mat({0.45f, 0.46f, 0.47f}, 0.95f);
    // Sets flat shading on the material it is given, so the facets stay visible. The cast is valid
    // because both stones come from mat, and setting the flag again for the third rock changes
    // nothing.
    auto rock_mesh = [&](float r, MaterialPtr mm) {
        auto s = std::make_shared<SphereMesh>(r, r * 2, 7, 4);  // few facets read as a cut stone
        s->set_material(mm);
        auto flat_mat = std::static_pointer_cast<StandardMaterial>(mm);
        flat_mat->flat_shading = true;
        return s;
    };
    // high is tested first and wins over flat when a path has both words.
    float ys = high ? 1.6f : flat ? 0.45f : 0.8f;
    // The centre is raised by 0.8 of half the height, so a tenth of the stone lies in the ground:
    // at ys = 0.8 the centre is at 0.32 and the underside at -0.08.
    parts.add("Rock", rock_mesh(0.5f, stone), {0, 0.5f * ys * 0.8f, 0}, euler(0, 0.4f, 0), {1.0f, ys, 0.85f});
    if (several) {
        parts.add("Rock2", rock_mesh(0.32f, stone2), {0.5f, 0.18f, 0.25f}, euler(0, 1.1f, 0.2f), {1.0f, 0.8f, 0.9f});
        parts.add("Rock3", rock_mesh(0.22f, stone2), {-0.45f, 0.12f, 0.3f}, euler(0.3f, 0.2f, 0), {1.0f, 0.7f, 1.1f});
    }
}

// A cross or a rounded slab, each with a mound of earth in front at +z, which is the side the
// grave faces.
void build_grave(ModelData& m, const std::string& p) {
    Parts parts{m};
    MaterialPtr stone = mat({0.60f, 0.62f, 0.64f}, 0.9f), dirt = mat({0.36f, 0.27f, 0.18f});
    if (has_any(p, {"cross"})) {
        parts.add("Post", prim(std::make_shared<BoxMesh>(glm::vec3(0.12f, 0.9f, 0.1f)), stone), {0, 0.45f, 0});
        parts.add("Bar", prim(std::make_shared<BoxMesh>(glm::vec3(0.5f, 0.12f, 0.1f)), stone), {0, 0.65f, 0});
    } else {
        parts.add("Slab", prim(std::make_shared<BoxMesh>(glm::vec3(0.55f, 0.7f, 0.14f)), stone), {0, 0.35f, 0});
        // A cylinder laid along z with the slab's thickness, and with a radius of 0.275, half the
        // slab's width of 0.55. Centred on the slab's upper edge, it rounds the top off; the lower
        // half is hidden in the slab.
        parts.add("Top", prim(std::make_shared<CylinderMesh>(0.275f, 0.275f, 0.14f, 16, 1), stone), {0, 0.7f, 0},
                  euler(PI / 2, 0, 0));
    }
    parts.add("Mound", prim(std::make_shared<BoxMesh>(glm::vec3(0.6f, 0.1f, 1.0f)), dirt), {0, 0.05f, 0.55f});
}

// Declared ahead because build_house calls it before its definition.
void build_house_body(Parts& parts, const MaterialPtr& wall, const MaterialPtr& wood, const MaterialPtr& glass,
                      const MaterialPtr& roof);

// Has three outcomes: a tent, a manor or a common house. The tent and the manor return early, so
// the size words at the end change just the common house.
void build_house(ModelData& m, const std::string& p) {
    Parts parts{m};
    bool tent = has_any(p, {"tent"});
    uint32_t h = path_hash(p);
    static const glm::vec3 roofs[] = {{0.70f, 0.25f, 0.20f}, {0.25f, 0.35f, 0.60f}, {0.35f, 0.50f, 0.30f}};
    // A house whose file names its roof (the city kits' "-yellow" houses) shows that roof.
    MaterialPtr roof = mat(has_any(p, {"yellow"}) ? glm::vec3(0.92f, 0.76f, 0.22f) : roofs[h % 3]);
    // Tested before the manor's words and the sizes, so a path with "tent" in it is a tent
    // whatever else it says.
    if (tent) {
        MeshBuilder b;  // a ridge tent: two sloped sides and two gable triangles
        glm::vec3 a0(-1, 0, -1.2f), a1(1, 0, -1.2f), b0(-1, 0, 1.2f), b1(1, 0, 1.2f), r0(0, 1.3f, -1.2f), r1(0, 1.3f, 1.2f);
        // Each face adds its own vertices even where corners meet, so no vertex is shared between
        // faces that point different ways.
        b.add_quad(b.add_vertex(a0), b.add_vertex(b0), b.add_vertex(r1), b.add_vertex(r0));
        b.add_quad(b.add_vertex(b1), b.add_vertex(a1), b.add_vertex(r0), b.add_vertex(r1));
        b.add_triangle(b.add_vertex(b0), b.add_vertex(b1), b.add_vertex(r1));
        b.add_triangle(b.add_vertex(a1), b.add_vertex(a0), b.add_vertex(r0));
        auto cloth = std::static_pointer_cast<StandardMaterial>(mat({0.85f, 0.78f, 0.6f}));
        // Flat shading gives each side of the tent one even tone, with a sharp edge along the
        // ridge.
        cloth->flat_shading = true;
        parts.add("Tent", b.commit(cloth), {0, 0, 0});
        return;
    }
    MaterialPtr wall = mat({0.90f, 0.85f, 0.72f}), wood = mat({0.45f, 0.30f, 0.18f}), glass = mat({0.55f, 0.75f, 0.9f}, 0.2f);
    if (has_any(p, {"manor", "mansion", "palace", "hall"})) {
        // A lord's manor: a tall hall between two wings, a tower and a grand door.
        MaterialPtr stone = mat({0.78f, 0.74f, 0.66f}, 0.9f), trim = mat({0.95f, 0.78f, 0.3f}, 0.4f, 0.6f);
        parts.add("Hall", prim(std::make_shared<BoxMesh>(glm::vec3(3.6f, 3.2f, 2.8f)), wall), {0, 1.6f, 0});
        parts.add("HallRoof", prim(std::make_shared<CylinderMesh>(0.0f, 2.6f, 1.6f, 4, 1), roof), {0, 4.0f, 0},
                  euler(0, PI / 4, 0), {1.0f, 1.0f, 0.8f});
        for (int s : {-1, 1}) {
            parts.add(s < 0 ? "WingR" : "WingL", prim(std::make_shared<BoxMesh>(glm::vec3(2.2f, 2.2f, 2.4f)), stone),
                      {2.9f * s, 1.1f, 0.1f});
            parts.add(s < 0 ? "WingRoofR" : "WingRoofL", prim(std::make_shared<CylinderMesh>(0.0f, 1.7f, 1.1f, 4, 1), roof),
                      {2.9f * s, 2.75f, 0.1f}, euler(0, PI / 4, 0), {0.9f, 1.0f, 1.0f});
            // Two windows on each wing, 0.5 to either side of its middle at 2.9. Their depth of
            // 1.32 is just ahead of the wing's front wall, which is at 0.1 + 1.2 = 1.3.
            for (int w = 0; w < 2; ++w)
                parts.add("Window", prim(std::make_shared<BoxMesh>(glm::vec3(0.45f, 0.6f, 0.06f)), glass),
                          {(2.9f + (w ? 0.5f : -0.5f)) * s, 1.3f, 1.32f});
        }
        parts.add("Tower", prim(std::make_shared<CylinderMesh>(0.7f, 0.7f, 5.2f, 16, 1), stone), {0, 2.6f, -1.0f});
        parts.add("Spire", prim(std::make_shared<CylinderMesh>(0.0f, 0.85f, 1.6f, 16, 1), roof), {0, 6.0f, -1.0f});
        // The hall's front is at 1.4 and the door's middle at 1.41, so its outer face stands 0.05
        // clear of the wall and does not flicker against it.
        parts.add("Door", prim(std::make_shared<BoxMesh>(glm::vec3(1.0f, 1.7f, 0.08f)), wood), {0, 0.85f, 1.41f});
        parts.add("Lintel", prim(std::make_shared<BoxMesh>(glm::vec3(1.3f, 0.2f, 0.12f)), trim), {0, 1.8f, 1.42f});
        for (int s : {-1, 1})
            parts.add("HallWindow", prim(std::make_shared<BoxMesh>(glm::vec3(0.5f, 0.8f, 0.06f)), glass), {1.1f * s, 2.2f, 1.41f});
        return;
    }
    // Small, medium and large houses differ in size.
    const float size = has_any(p, {"small"}) ? 0.8f : has_any(p, {"large", "big"}) ? 1.3f : 1.0f;
    // At the normal size the loop is skipped, as multiplying by 1 would change nothing.
    if (size != 1.0f) {
        // Marks where the house's own nodes begin, so nodes that were in the model before are not
        // resized.
        const int first = int(m.nodes.size());
        build_house_body(parts, wall, wood, glass, roof);
        for (size_t i = size_t(first); i < m.nodes.size(); ++i) {
            // Position and scale grow together, so parts keep meeting: at 1.3 the wall's front
            // moves from 1.3 to 1.69 and the door from 1.31 to 1.703. This works because the parts
            // have no parents; nested nodes would be scaled twice.
            m.nodes[i].position *= size;
            m.nodes[i].scale *= size;
        }
        return;
    }
    build_house_body(parts, wall, wood, glass, roof);
}

void build_house_body(Parts& parts, const MaterialPtr& wall, const MaterialPtr& wood, const MaterialPtr& glass,
                      const MaterialPtr& roof) {
    parts.add("Walls", prim(std::make_shared<BoxMesh>(glm::vec3(3.0f, 2.0f, 2.6f)), wall), {0, 1.0f, 0});
    MeshBuilder b;  // a gabled roof overhanging the walls
    // Half the width and depth of the roof: 1.75 and 1.5 against the walls' 1.5 and 1.3, which
    // gives the overhang. y0 is the top of the walls, and the ridge runs along x at y1.
    float w = 1.75f, d = 1.5f, y0 = 2.0f, y1 = 3.3f;
    glm::vec3 a0(-w, y0, -d), a1(w, y0, -d), b0(-w, y0, d), b1(w, y0, d), r0(-w, y1, 0), r1(w, y1, 0);
    b.add_quad(b.add_vertex(b0), b.add_vertex(b1), b.add_vertex(r1), b.add_vertex(r0));
    b.add_quad(b.add_vertex(a1), b.add_vertex(a0), b.add_vertex(r0), b.add_vertex(r1));
    b.add_triangle(b.add_vertex(a0), b.add_vertex(b0), b.add_vertex(r0));
    b.add_triangle(b.add_vertex(b1), b.add_vertex(a1), b.add_vertex(r1));
    // The pointer is const but the material behind it is not, so these settings act on the
    // caller's roof material. Both sides are drawn because the underside of the overhang can be
    // seen from below.
    auto roof_mat = std::static_pointer_cast<StandardMaterial>(roof);
    roof_mat->flat_shading = true;
    roof_mat->cull_mode = StandardMaterial::Cull::Disabled;
    parts.add("Roof", b.commit(roof), {0, 0, 0});
    parts.add("Door", prim(std::make_shared<BoxMesh>(glm::vec3(0.7f, 1.3f, 0.08f)), wood), {0, 0.65f, 1.31f});
    for (int s : {-1, 1})
        parts.add(s < 0 ? "WindowR" : "WindowL", prim(std::make_shared<BoxMesh>(glm::vec3(0.55f, 0.5f, 0.06f)), glass),
                  {0.95f * s, 1.2f, 1.31f});
    // The chimney ends at 3.45, while the roof at its middle, z = -0.5, is about 2.87 high, so it
    // stands out by roughly 0.58 and its foot is hidden under the roof.
    parts.add("Chimney", prim(std::make_shared<BoxMesh>(glm::vec3(0.35f, 0.9f, 0.35f)), mat({0.6f, 0.35f, 0.3f})),
              {0.9f, 3.0f, -0.5f});
}

// Takes the path to match the other builders but leaves it unnamed, since a signpost has no
// variants.
void build_signpost(ModelData& m, const std::string&) {
    Parts parts{m};
    MaterialPtr wood = mat({0.55f, 0.38f, 0.22f}), board = mat({0.72f, 0.55f, 0.33f});
    parts.add("Post", prim(std::make_shared<CylinderMesh>(0.06f, 0.07f, 1.6f, 10, 1), wood), {0, 0.8f, 0});
    parts.add("Board", prim(std::make_shared<BoxMesh>(glm::vec3(0.9f, 0.3f, 0.06f)), board), {0.25f, 1.3f, 0.06f});
    // A square turned by an eighth of a circle, so one corner points along +x. Its middle is just
    // past the board's end at 0.70, which makes the corner the tip of an arrow.
    parts.add("Tip", prim(std::make_shared<BoxMesh>(glm::vec3(0.2f, 0.2f, 0.06f)), board), {0.72f, 1.3f, 0.06f},
              euler(0, 0, PI / 4), {0.75f, 0.75f, 1.0f});
}

// The first matching word decides and returns, so the order matters: a "wood_fence" is a fence and
// a "wood_gate" a gate, because both words come before "wood". A path with none of them gets the
// plain stone piece.
void build_wall(ModelData& m, const std::string& p) {
    Parts parts{m};
    MaterialPtr stone = mat({0.62f, 0.60f, 0.56f}, 0.95f), dark = mat({0.48f, 0.47f, 0.45f}, 0.95f);
    if (has_any(p, {"column", "pillar"})) {
        parts.add("Base", prim(std::make_shared<BoxMesh>(glm::vec3(0.7f, 0.25f, 0.7f)), dark), {0, 0.125f, 0});
        parts.add("Shaft", prim(std::make_shared<CylinderMesh>(0.25f, 0.28f, 2.5f, 16, 1), stone), {0, 1.5f, 0});
        parts.add("Cap", prim(std::make_shared<BoxMesh>(glm::vec3(0.7f, 0.25f, 0.7f)), dark), {0, 2.87f, 0});
        return;
    }
    if (has_any(p, {"corridor"})) {
        // A cave corridor piece of the cave kit's size, 8 across, 4.4 up and 8.23 along, standing on its
        // floor: a rocky floor with boulders between two broken walls of rock slabs.
        MaterialPtr rock = mat({0.46f, 0.42f, 0.38f}, 1.0f), deep = mat({0.33f, 0.3f, 0.28f}, 1.0f);
        const float w = 8.0f, h = 4.400535f, len = 8.234478f;
        parts.add("Floor", prim(std::make_shared<BoxMesh>(glm::vec3(w, 0.5f, len)), deep), {0, 0.25f, 0});
        for (int s : {-1, 1})
            for (int i = 0; i < 4; ++i) {
                // Splits the length into four equal slabs and gives the middle of each: about
                // -3.09, -1.03, 1.03 and 3.09.
                float z = -len * 0.5f + len * (float(i) + 0.5f) / 4.0f;
                // Heights step through 0.80, 0.87 and 0.94 of h. The (s > 0) adds one for the left
                // wall, so slabs facing each other differ in height.
                float tall = h * (0.8f + 0.07f * float((i + (s > 0)) % 3));
                // Even slabs are 1.35 thick and odd ones 1.6. Their middle is set so that the
                // outer faces stay flush at half of w and the unevenness shows on the inside.
                float thick = 1.6f - 0.25f * float((i + 1) % 2);
                parts.add(std::string(s < 0 ? "WallR" : "WallL") + std::to_string(i),
                          prim(std::make_shared<BoxMesh>(glm::vec3(thick, tall, len / 4.0f)), i % 2 ? rock : deep),
                          {float(s) * (w * 0.5f - thick * 0.5f), tall * 0.5f, z});
            }
        // Five boulders on a diagonal across the floor. The floor's top is at 0.5 and their
        // middles at 0.55, so they are sunk nearly halfway.
        for (int i = 0; i < 5; ++i)
            parts.add("Boulder" + std::to_string(i),
                      prim(std::make_shared<SphereMesh>(0.45f + 0.12f * float(i % 3), 0.7f + 0.2f * float(i % 2), 10, 6), rock),
                      {-2.2f + 1.1f * float(i), 0.55f, -3.0f + 1.5f * float(i)});
        // The top of the walls' rocks reaches the piece's full height.
        parts.add("Crest", prim(std::make_shared<BoxMesh>(glm::vec3(1.2f, 0.4f, 1.4f)), rock), {w * 0.5f - 0.9f, h - 0.2f, 0});
        return;
    }
    if (has_any(p, {"stairs", "steps"})) {
        // Each step is 0.25 higher and 0.5 further towards +z than the last, the same as its own
        // height and depth, so they join edge to edge and the top one ends at 1.0.
        for (int i = 0; i < 4; ++i)
            parts.add("Step" + std::to_string(i), prim(std::make_shared<BoxMesh>(glm::vec3(2.0f, 0.25f, 0.5f)), i % 2 ? dark : stone),
                      {0, 0.125f + 0.25f * i, -0.75f + 0.5f * i}, {1, 0, 0, 0}, {1.0f, float(1), 1.0f});
        return;
    }
    if (has_any(p, {"fence"})) {
        MaterialPtr wood = mat({0.55f, 0.38f, 0.22f});
        for (int i = 0; i < 3; ++i)
            parts.add("Post" + std::to_string(i), prim(std::make_shared<BoxMesh>(glm::vec3(0.12f, 1.0f, 0.12f)), wood), {-0.9f + 0.9f * i, 0.5f, 0});
        for (int i = 0; i < 2; ++i)
            parts.add("Rail" + std::to_string(i), prim(std::make_shared<BoxMesh>(glm::vec3(2.0f, 0.1f, 0.06f)), wood), {0, 0.4f + 0.4f * i, 0.08f});
        return;
    }
    if (has_any(p, {"gate"})) {
        // A gateway 3.85 wide, 3.3 high and 1.05 deep: two pillars of 0.16 of the width at
        // the sides, a lintel over the top 0.3 of the height, and an open passage of 0.68 of
        // the width by 0.7 of the height. It has no door of its own: a gate's door leaves
        // are built with its body, so an open gate shows its passage free.
        const float w = 3.85f, h = 3.3f, d = 1.05f;
        // Fractions of the whole opening, so w and h can change and the parts still fit together.
        const float pillar = 0.16f * w, lintel = 0.3f * h;
        // 0.42 is 0.5 less half of 0.16, which puts the pillars' outer faces at the full width:
        // 1.617 + 0.308 = 1.925, half of 3.85. Between them 0.68 of the width stays open.
        for (int s : {-1, 1}) {
            parts.add(s < 0 ? "PillarR" : "PillarL", prim(std::make_shared<BoxMesh>(glm::vec3(pillar, h, d)), stone),
                      {0.42f * w * s, h * 0.5f, 0});
        }
        // Fills just the gap between the pillars and is a tenth less deep, so its faces do not
        // coincide with theirs.
        parts.add("Lintel", prim(std::make_shared<BoxMesh>(glm::vec3(w - 2.0f * pillar, lintel, d * 0.9f)), stone),
                  {0, h - lintel * 0.5f, 0});
        parts.add("Coping", prim(std::make_shared<BoxMesh>(glm::vec3(w, 0.2f, d)), dark), {0, h - 0.1f, 0});
        return;
    }
    if (has_any(p, {"wood", "palisade", "log"})) {
        // A palisade of sharpened logs on a rail.
        MaterialPtr wood = mat({0.55f, 0.38f, 0.22f}), bark = mat({0.42f, 0.28f, 0.16f});
        // Six logs 0.34 apart with a foot radius of 0.16, so they stand almost touching.
        for (int i = 0; i < 6; ++i) {
            float x = -0.85f + 0.34f * float(i);
            parts.add("Log" + std::to_string(i), prim(std::make_shared<CylinderMesh>(0.15f, 0.16f, 1.8f, 10, 1), wood),
                      {x, 0.9f, 0});
            // The cone is 0.35 high with its middle at 1.97, so its base is at about 1.795, just
            // inside the log's end at 1.8, and has the log's upper radius.
            parts.add("Point" + std::to_string(i), prim(std::make_shared<CylinderMesh>(0.0f, 0.15f, 0.35f, 10, 1), wood),
                      {x, 1.97f, 0});
        }
        parts.add("Rail", prim(std::make_shared<BoxMesh>(glm::vec3(2.1f, 0.14f, 0.1f)), bark), {0, 1.2f, 0.17f});
        return;
    }
    // A stone wall piece with a darker footing and a row of capstones.
    parts.add("Wall", prim(std::make_shared<BoxMesh>(glm::vec3(2.0f, 1.8f, 0.5f)), stone), {0, 0.9f, 0});
    parts.add("Footing", prim(std::make_shared<BoxMesh>(glm::vec3(2.05f, 0.3f, 0.6f)), dark), {0, 0.15f, 0});
    // Four capstones 0.5 apart and 0.42 wide, which leaves narrow gaps. They sit on the wall's top
    // at 1.8 and end at 2.0.
    for (int i = 0; i < 4; ++i)
        parts.add("Cap" + std::to_string(i), prim(std::make_shared<BoxMesh>(glm::vec3(0.42f, 0.2f, 0.56f)), dark),
                  {-0.75f + 0.5f * i, 1.9f, 0});
}

// Makes either a tuft of grass or a paving tile. The grass stands on the ground, while the tile
// lies below it, so that a walker's feet stay at 0.
void build_floor(ModelData& m, const std::string& p) {
    Parts parts{m};
    bool grass = has_any(p, {"grass", "patch", "plant"});
    if (grass) {
        MaterialPtr g = mat({0.35f, 0.65f, 0.28f});
        for (int i = 0; i < 5; ++i) {
            // Steps of 1.3 radians put the five blades at 0, 1.3, 2.6, 3.9 and 5.2, nearly once
            // round the circle but not quite evenly.
            float a = float(i) * 1.3f;
            parts.add("Blade" + std::to_string(i), prim(std::make_shared<CylinderMesh>(0.0f, 0.06f, 0.35f, 5, 1), g),
                      {0.15f * std::sin(a), 0.17f, 0.15f * std::cos(a)}, euler(0.2f * std::cos(a), 0, 0.2f * std::sin(a)));
        }
        return;
    }
    // 0.1 thick and centred at -0.05, so its upper face is exactly at 0.
    parts.add("Tile", prim(std::make_shared<BoxMesh>(glm::vec3(2.0f, 0.1f, 2.0f)), mat({0.58f, 0.54f, 0.48f}, 0.95f)),
              {0, -0.05f, 0});
    // Reaches from -0.005 to 0.015, so it lies a little above the tile and the two faces do not
    // flicker.
    parts.add("Inlay", prim(std::make_shared<BoxMesh>(glm::vec3(1.7f, 0.02f, 1.7f)), mat({0.64f, 0.60f, 0.53f}, 0.95f)),
              {0, 0.005f, 0});
}

// Tries the known props in turn and ends with a crate, so a path that nothing recognised still
// gives a visible object.
void build_prop(ModelData& m, const std::string& p) {
    Parts parts{m};
    MaterialPtr wood = mat({0.55f, 0.36f, 0.2f}), iron = mat({0.35f, 0.35f, 0.38f}, 0.5f, 0.6f);
    if (has_any(p, {"barrel", "pot"})) {
        parts.add("Barrel", prim(std::make_shared<CylinderMesh>(0.28f, 0.28f, 0.8f, 16, 1), wood), {0, 0.4f, 0});
        // A short, wider drum around the middle, 0.31 against 0.28, stands in for the bulge of the
        // staves.
        parts.add("Belly", prim(std::make_shared<CylinderMesh>(0.31f, 0.31f, 0.3f, 16, 1), wood), {0, 0.4f, 0});
        for (float y : {0.12f, 0.68f})
            parts.add("Hoop", prim(std::make_shared<TorusMesh>(0.27f, 0.31f, 16, 6), iron), {0, y, 0});
        return;
    }
    if (has_any(p, {"lightpost", "lamp", "torch"})) {
        parts.add("Pole", prim(std::make_shared<CylinderMesh>(0.05f, 0.07f, 2.2f, 10, 1), iron), {0, 1.1f, 0});
        // The material is built by mat and then given emission, so the lamp looks lit without
        // adding a light to the scene.
        auto light = std::static_pointer_cast<StandardMaterial>(mat({1.0f, 0.9f, 0.6f}));
        light->emission_enabled = true;
        light->emission = {1.0f, 0.8f, 0.45f};
        parts.add("Lamp", prim(std::make_shared<SphereMesh>(0.15f, 0.3f, 12, 6), light), {0, 2.3f, 0});
        return;
    }
    if (has_any(p, {"target", "dummy"})) {
        // A small archery target on a tripod, 0.6 tall: the training dummy shows it at two and a half times that.
        for (int i = 0; i < 3; ++i) {
            // Three legs a third of a circle apart. The tilt uses the same angle as the position,
            // so the legs lean in towards each other at the top.
            float a = float(i) * 2.0f * PI / 3.0f;
            parts.add("Leg" + std::to_string(i), prim(std::make_shared<CylinderMesh>(0.012f, 0.015f, 0.42f, 8, 1), wood),
                      {0.07f * std::sin(a), 0.2f, 0.07f * std::cos(a) - 0.03f}, euler(-0.2f * std::cos(a), 0, 0.2f * std::sin(a)));
        }
        parts.add("Board", prim(std::make_shared<CylinderMesh>(0.2f, 0.2f, 0.05f, 24, 1), mat({0.95f, 0.95f, 0.9f})),
                  {0, 0.4f, 0.03f}, euler(PI / 2, 0, 0));
        // Board, ring and eye share one centre and are 0.05, 0.055 and 0.06 thick. Each smaller
        // disc is a little thicker than the one around it, so it shows on both faces.
        parts.add("Ring", prim(std::make_shared<CylinderMesh>(0.13f, 0.13f, 0.055f, 24, 1), mat({0.85f, 0.2f, 0.2f})),
                  {0, 0.4f, 0.03f}, euler(PI / 2, 0, 0));
        parts.add("Eye", prim(std::make_shared<CylinderMesh>(0.05f, 0.05f, 0.06f, 16, 1), mat({0.95f, 0.85f, 0.2f})),
                  {0, 0.4f, 0.03f}, euler(PI / 2, 0, 0));
        return;
    }
    if (has_any(p, {"table"})) {
        parts.add("Top", prim(std::make_shared<BoxMesh>(glm::vec3(1.2f, 0.08f, 0.7f)), wood), {0, 0.75f, 0});
        // The lowest bit of i picks the side and i < 2 the front or back, so the four values cover
        // the four corners.
        for (int i = 0; i < 4; ++i)
            parts.add("Leg" + std::to_string(i), prim(std::make_shared<BoxMesh>(glm::vec3(0.07f, 0.72f, 0.07f)), wood),
                      {i % 2 ? 0.52f : -0.52f, 0.36f, i < 2 ? 0.28f : -0.28f});
        return;
    }
    // A chest or crate: planked box with iron bands.
    bool chest = has_any(p, {"chest"});
    parts.add("Box", prim(std::make_shared<BoxMesh>(glm::vec3(0.8f, 0.55f, 0.55f)), wood), {0, 0.275f, 0});
    // A cylinder laid along x with the box's length of 0.8. Its radius of 0.275 is half the box's
    // depth and its middle is at the box's top, so the upper half forms the lid.
    if (chest)
        parts.add("Lid", prim(std::make_shared<CylinderMesh>(0.275f, 0.275f, 0.8f, 16, 1, true, true), wood),
                  {0, 0.55f, 0}, euler(0, 0, PI / 2), {1.0f, 1.0f, 1.0f});
    // The bands are 0.57 against the box's 0.55, so they stand 0.01 proud on each side.
    for (float x : {-0.3f, 0.3f})
        parts.add("Band", prim(std::make_shared<BoxMesh>(glm::vec3(0.06f, 0.57f, 0.57f)), iron), {x, 0.275f, 0});
}

// ---- equipment --------------------------------------------------------------------

/// The native size of an item model, so that the mount table's scale brings it to hand size.
float native_scale(const std::string& stem) {
    // mount_scale is the factor the mount applies to that item; build_equipment divides by it, so
    // a row must never hold 0.
    struct Entry { const char* word; float mount_scale; };
    static const Entry table[] = {
        {"claymore", 0.12f}, {"axe_double", 0.28f}, {"magic_wand", 0.06f}, {"wand", 0.06f}, {"ice_staff", 0.13f},
        {"smith_hammer", 2.0f}, {"wood_bow", 0.3f}, {"wood_arrow", 0.45f}, {"arrows", 0.6f}, {"staff", 0.3f},
        {"glove", 0.3f}, {"helmet", 0.009f}, {"mage_hat", 0.12f}, {"top_hat", 0.22f}, {"frog_hat", 0.75f},
        {"helm_", 1.3f}, {"mage_necklace", 0.03f}, {"necklace", 0.31f}, {"cape", 0.35f}, {"armor", 0.4f},
        {"hat", 0.2f},
    };
    static const char* materials[] = {"wood_", "bronze_", "silver_", "gold_", "golden", "sapphire", "amethyst",
                                      "ruby", "obsidian", "diamond"};
    // First match wins, so longer names come before the shorter ones inside them: "ice_staff"
    // before "staff", "helmet" before "helm_", and the special hats before "hat". A new row has to
    // be placed by the same rule.
    for (const Entry& e : table)
        if (stem.find(e.word) != std::string::npos) return e.mount_scale;
    // Shields with one of the three shape words go on to 1.0. The shape test in build_equipment
    // uses the same words.
    if (stem.find("shield_") != std::string::npos && !has_any(stem, {"round", "rect", "fangtian"})) return 0.15f;
    // A sword needs a material's name for 0.3; any other sword keeps 1.0. "claymore" never gets
    // this far, as the table has already answered.
    if (stem.find("sword") != std::string::npos)
        for (const char* mtl : materials)
            if (stem.find(mtl) != std::string::npos) return 0.3f;
    return 1.0f;
}

// First match wins and the plain colours come first, so "red_wood_bow" is red and not brown. A
// stem without a known word gets a light steel grey.
glm::vec3 item_color(const std::string& s) {
    struct Entry { const char* word; glm::vec3 color; };
    static const Entry table[] = {
        {"red", {0.85f, 0.2f, 0.2f}},      {"orange", {0.95f, 0.55f, 0.15f}},  {"yellow", {0.95f, 0.85f, 0.2f}},
        {"green", {0.3f, 0.75f, 0.3f}},     {"blue", {0.25f, 0.45f, 0.9f}},     {"pink", {0.95f, 0.55f, 0.75f}},
        {"purple", {0.6f, 0.3f, 0.8f}},     {"black", {0.15f, 0.15f, 0.17f}},   {"gold", {1.0f, 0.8f, 0.3f}},
        {"silver", {0.8f, 0.82f, 0.86f}},   {"wood", {0.6f, 0.42f, 0.25f}},     {"bronze", {0.75f, 0.5f, 0.28f}},
        {"sapphire", {0.2f, 0.35f, 0.85f}}, {"amethyst", {0.6f, 0.35f, 0.85f}}, {"ruby", {0.85f, 0.1f, 0.2f}},
        {"obsidian", {0.12f, 0.1f, 0.15f}}, {"diamond", {0.75f, 0.95f, 1.0f}},  {"ice", {0.6f, 0.85f, 1.0f}},
        {"leather", {0.55f, 0.36f, 0.2f}},
    };
    for (const Entry& e : table)
        if (s.find(e.word) != std::string::npos) return e.color;
    return {0.78f, 0.8f, 0.84f};
}

// Takes the path as it was given and lowers the stem itself. Shapes are written in the size they
// should have in the hand and enlarged by k, which the mount's scale then takes back.
void build_equipment(ModelData& m, StandInKind kind, const std::string& path) {
    std::string stem = lower(std::filesystem::path(path).stem().string());
    // For a wooden sword the mount's factor is 0.3, so k is about 3.33: the blade of 0.36 is built
    // 1.2 long and comes back to 0.36 in the hand.
    float k = 1.0f / native_scale(stem);
    glm::vec3 col = item_color(stem);
    // Words for wood, cloth and leather turn the shine off, and anything else counts as metal. A
    // helmet holds none of these words, so it shines, while a "mage_hat" does not.
    bool metal_look = !has_any(stem, {"wood", "cape", "leather", "hat", "glove"});
    MaterialPtr main = mat(col, metal_look ? 0.35f : 0.8f, metal_look ? 0.7f : 0.0f);
    MaterialPtr grip = mat({0.4f, 0.26f, 0.15f}), accent = mat({0.95f, 0.8f, 0.3f}, 0.3f, 0.8f);
    Parts parts{m};
    // Multiplies place and scale by k, so the numbers below stay in hand size. The mesh's own
    // dimensions are not changed; the node's scale enlarges them.
    auto add = [&](const std::string& n, std::shared_ptr<PrimitiveMesh> mesh, const MaterialPtr& mm, glm::vec3 pos,
                   glm::quat rot = {1, 0, 0, 0}, glm::vec3 scale = glm::vec3(1)) {
        mesh->set_material(mm);
        parts.add(n, mesh, pos * k, rot, scale * k);
    };
    switch (kind) {
        case StandInKind::Weapon:
            // Upright along +y from the grip, as the mount table turns them (90° about x points +y forward).
            if (has_any(stem, {"wand", "staff"})) {
                add("Shaft", std::make_shared<CylinderMesh>(0.015f, 0.02f, 0.45f, 8, 1), grip, {0, 0.15f, 0});
                // A staff's stone glows in a weaker version of its own colour, 0.6 of it.
                auto gem = std::static_pointer_cast<StandardMaterial>(mat(col, 0.2f));
                gem->emission_enabled = true;
                gem->emission = col * 0.6f;
                add("Gem", std::make_shared<SphereMesh>(0.04f, 0.08f, 12, 6), gem, {0, 0.4f, 0});
            } else if (has_any(stem, {"axe"})) {
                // A double axe: two rounded blades either side of the haft.
                add("Handle", std::make_shared<CylinderMesh>(0.015f, 0.018f, 0.46f, 8, 1), grip, {0, 0.14f, 0});
                add("Socket", std::make_shared<BoxMesh>(glm::vec3(0.05f, 0.08f, 0.045f)), main, {0, 0.32f, 0});
                for (int side : {-1, 1})
                    add(side < 0 ? "BladeR" : "BladeL", std::make_shared<CylinderMesh>(0.1f, 0.1f, 0.014f, 20, 1), main,
                        {0.085f * float(side), 0.32f, 0}, euler(PI / 2, 0, 0), {0.8f, 1.0f, 1.25f});
            } else if (has_any(stem, {"hammer"})) {
                add("Handle", std::make_shared<CylinderMesh>(0.015f, 0.018f, 0.42f, 8, 1), grip, {0, 0.12f, 0});
                add("Head", std::make_shared<BoxMesh>(glm::vec3(0.1f, 0.1f, 0.04f)), main, {0, 0.3f, 0});
            } else if (has_any(stem, {"spear"})) {
                add("Shaft", std::make_shared<CylinderMesh>(0.012f, 0.012f, 0.6f, 8, 1), grip, {0, 0.2f, 0});
                add("Tip", std::make_shared<CylinderMesh>(0.0f, 0.03f, 0.1f, 8, 1), main, {0, 0.55f, 0});
            } else if (has_any(stem, {"arrow"})) {
                // "arrows" makes a bundle of three and "arrow" a single one; the longer word holds
                // the shorter, so this test has to ask for the plural.
                for (int i = 0; i < (has_any(stem, {"arrows"}) ? 3 : 1); ++i) {
                    add("Shaft" + std::to_string(i), std::make_shared<CylinderMesh>(0.006f, 0.006f, 0.4f, 6, 1), grip,
                        {0.02f * i, 0.1f, 0.01f * i});
                    add("Head" + std::to_string(i), std::make_shared<CylinderMesh>(0.0f, 0.015f, 0.04f, 6, 1), main,
                        {0.02f * i, 0.32f, 0.01f * i});
                }
            } else {
                add("Grip", std::make_shared<CylinderMesh>(0.015f, 0.015f, 0.09f, 8, 1), grip, {0, 0, 0});
                add("Guard", std::make_shared<BoxMesh>(glm::vec3(0.12f, 0.02f, 0.03f)), accent, {0, 0.05f, 0});
                // The blade spans 0.06 to 0.42, from the guard up, and the point that follows
                // starts at 0.42 and ends at 0.48.
                add("Blade", std::make_shared<BoxMesh>(glm::vec3(0.045f, 0.36f, 0.012f)), main, {0, 0.24f, 0});
                add("Point", std::make_shared<CylinderMesh>(0.0f, 0.032f, 0.06f, 4, 1), main, {0, 0.45f, 0},
                    glm::quat(glm::vec3(0, PI / 4, 0)), {1.0f, 1.0f, 0.27f});
            }
            break;
        case StandInKind::Bow: {
            MeshBuilder b;  // a bow limb bent in z, with a string
            std::vector<glm::vec3> arc;
            for (int i = 0; i <= 12; ++i) {
                // Maps the 13 steps to -1 to 1. At the ends the limb is at y = -0.22 and 0.22 with
                // z = 0, and in the middle at z = 0.06, so the curve is a parabola bulging
                // forward.
                float t = float(i) / 12.0f * 2.0f - 1.0f;
                arc.push_back(glm::vec3(0, t * 0.22f, 0.06f * (1 - t * t)) * k);
            }
            // The points and the radius already carry k, because this mesh goes to parts.add
            // directly and not through the add helper. Using add here would enlarge it twice.
            b.add_tube(arc, {0.01f * k}, 6, true);
            parts.add("Limb", b.commit(grip), {0, 0, 0});
            // 0.44 is twice 0.22 and the string lies at z = 0, so it joins the two tips of the
            // limb.
            add("String", std::make_shared<CylinderMesh>(0.002f, 0.002f, 0.44f, 4, 1), mat({0.9f, 0.9f, 0.85f}), {0, 0, 0});
            break;
        }
        case StandInKind::Shield:
            // A disc is the usual form; just the words for a board shape, without "round" beside
            // them, lead to the other branch.
            if (has_any(stem, {"round"}) || !has_any(stem, {"rect", "fangtian"})) {
                add("Disc", std::make_shared<CylinderMesh>(0.13f, 0.13f, 0.025f, 20, 1), main, {0, 0, 0}, euler(PI / 2, 0, 0));
                add("Boss", std::make_shared<SphereMesh>(0.035f, 0.04f, 12, 6), accent, {0, 0, 0.015f});
            } else {
                add("Board", std::make_shared<BoxMesh>(glm::vec3(0.2f, 0.28f, 0.025f)), main, {0, 0, 0});
                add("Trim", std::make_shared<BoxMesh>(glm::vec3(0.21f, 0.03f, 0.03f)), accent, {0, 0.12f, 0});
            }
            break;
        case StandInKind::Hat:
            // The special hats are tested before the general ones, because the last branch makes a
            // plain brimmed cap of whatever is left.
            if (has_any(stem, {"mage_hat", "wizard"})) {
                add("Brim", std::make_shared<CylinderMesh>(0.18f, 0.18f, 0.01f, 20, 1), main, {0, 0, 0});
                add("Cone", std::make_shared<CylinderMesh>(0.0f, 0.1f, 0.25f, 16, 1), main, {0, 0.125f, 0});
            } else if (has_any(stem, {"helmet", "helm"})) {
                add("Dome", std::make_shared<SphereMesh>(0.15f, 0.26f, 18, 9), main, {0, 0, 0});
                add("Rim", std::make_shared<TorusMesh>(0.14f, 0.16f, 20, 6), accent, {0, -0.04f, 0});
            } else if (has_any(stem, {"top_hat"})) {
                add("Brim", std::make_shared<CylinderMesh>(0.16f, 0.16f, 0.01f, 20, 1), main, {0, 0, 0});
                add("Crown", std::make_shared<CylinderMesh>(0.1f, 0.1f, 0.2f, 16, 1), main, {0, 0.1f, 0});
                add("Band", std::make_shared<CylinderMesh>(0.102f, 0.102f, 0.03f, 16, 1), mat({0.8f, 0.15f, 0.15f}), {0, 0.02f, 0});
            } else {
                add("Cap", std::make_shared<SphereMesh>(0.15f, 0.16f, 18, 9), main, {0, 0.03f, 0});
                add("Brim", std::make_shared<CylinderMesh>(0.2f, 0.2f, 0.012f, 20, 1), main, {0, 0, 0});
            }
            break;
        case StandInKind::Armor:
            if (has_any(stem, {"cape"})) {
                // A cape hanging from a collar, widening and curving round the back as it falls.
                MeshBuilder b;
                std::vector<glm::vec3> left, right;
                for (int i = 0; i <= 8; ++i) {
                    // t runs from the collar to the hem: the half width grows from 0.09 to 0.16,
                    // the height falls from 0.02 to -0.24, and the cloth moves back from -0.09 to
                    // -0.12.
                    float t = float(i) / 8.0f, half = 0.09f + 0.07f * t, y = 0.02f - 0.26f * t, z = -0.09f - 0.03f * t;
                    left.push_back(glm::vec3(-half, y, z) * k);
                    right.push_back(glm::vec3(half, y, z - 0.01f) * k);
                }
                // The same strip is laid twice with its edges swapped, so one copy faces outwards
                // and the other inwards and the cape can be seen from both sides without changing
                // its material.
                b.add_ribbon(left, right);
                b.add_ribbon(right, left);
                parts.add("Cape", b.commit(main), {0, 0, 0});
                add("Collar", std::make_shared<TorusMesh>(0.07f, 0.09f, 18, 6), accent, {0, 0.025f, -0.06f}, {1, 0, 0, 0},
                    {1.0f, 0.6f, 0.9f});
                add("Clasp", std::make_shared<SphereMesh>(0.018f, 0.036f, 10, 5), accent, {0, 0.02f, 0.025f});
            } else {
                // A breastplate: a chest tapering to the waist, round pauldrons and a belt.
                add("Chest", std::make_shared<CylinderMesh>(0.15f, 0.12f, 0.2f, 6, 1), main, {0, 0.01f, 0}, euler(0, PI / 6, 0),
                    {1.0f, 1.0f, 0.62f});
                for (int side : {-1, 1})
                    add(side < 0 ? "PauldronR" : "PauldronL", std::make_shared<SphereMesh>(0.06f, 0.08f, 14, 7), main,
                        {0.13f * float(side), 0.09f, 0}, {1, 0, 0, 0}, {1.0f, 0.8f, 1.0f});
                add("Belt", std::make_shared<CylinderMesh>(0.125f, 0.125f, 0.03f, 6, 1), accent, {0, -0.085f, 0},
                    euler(0, PI / 6, 0), {1.0f, 1.0f, 0.64f});
                add("Gorget", std::make_shared<TorusMesh>(0.045f, 0.065f, 16, 6), accent, {0, 0.11f, 0});
            }
            break;
        case StandInKind::Necklace:
            add("Chain", std::make_shared<TorusMesh>(0.05f, 0.058f, 20, 6), accent, {0, 0, 0}, euler(0.3f, 0, 0));
            add("Pendant", std::make_shared<SphereMesh>(0.018f, 0.036f, 10, 5), mat(col, 0.2f), {0, -0.05f, 0.02f});
            break;
        case StandInKind::Glove:
            // An open hand: palm, four fingers, a thumb out to the side and a cuff.
            add("Palm", std::make_shared<BoxMesh>(glm::vec3(0.085f, 0.08f, 0.035f)), main, {0, 0, 0});
            // The fingers are 0.02 apart, from -0.03 to 0.03, and the two in the middle are 0.012
            // longer.
            for (int i = 0; i < 4; ++i)
                add("Finger", std::make_shared<CapsuleMesh>(0.011f, 0.05f + (i == 1 || i == 2 ? 0.012f : 0.0f), 8, 3), main,
                    {-0.03f + 0.02f * float(i), 0.06f, 0});
            add("Thumb", std::make_shared<CapsuleMesh>(0.012f, 0.045f, 8, 3), main, {0.055f, 0.005f, 0.005f},
                euler(0, 0, -0.8f));
            add("Cuff", std::make_shared<CylinderMesh>(0.05f, 0.055f, 0.035f, 14, 1), accent, {0, -0.055f, 0},
                {1, 0, 0, 0}, {1.0f, 1.0f, 0.6f});
            break;
        // A kind without a case here leaves the model with no parts, and nothing reports it.
        default: break;
    }
}

// ---- things a bag holds --------------------------------------------------------------

void build_carried(ModelData& m, StandInKind kind, const std::string& path) {
    // Lowered here because build_stand_in passes the original path to this function, unlike to the
    // scenery builders.
    std::string stem = lower(std::filesystem::path(path).stem().string());
    Parts parts{m};
    // Like the helper in build_equipment but without k: these items are built in the size they are
    // written in.
    auto add = [&](const std::string& n, std::shared_ptr<PrimitiveMesh> mesh, const MaterialPtr& mm, glm::vec3 pos,
                   glm::quat rot = {1, 0, 0, 0}, glm::vec3 scale = glm::vec3(1)) {
        mesh->set_material(mm);
        parts.add(n, mesh, pos, rot, scale);
    };
    // Returns the base pointer, but the object is a StandardMaterial, so the gem can cast it back
    // and adjust it.
    auto glowing = [](glm::vec3 c, float strength) {
        auto g = std::static_pointer_cast<StandardMaterial>(mat(c, 0.15f));
        g->emission_enabled = true;
        g->emission = c * strength;
        return MaterialPtr(g);
    };
    const glm::vec3 col = item_color(stem);
    MaterialPtr gold = mat({0.95f, 0.78f, 0.3f}, 0.3f, 0.8f), paper = mat({0.93f, 0.88f, 0.74f}, 0.9f),
                leather = mat({0.5f, 0.32f, 0.18f}, 0.8f);
    switch (kind) {
        case StandInKind::Potion: {
            // A round flask with a neck and a cork, about a hand tall.
            MaterialPtr glass = mat(has_any(stem, {"blue"}) ? glm::vec3(0.25f, 0.45f, 0.95f) : col, 0.15f);
            // The flask is 0.18 high with its middle at 0.09, so it stands on the ground; neck,
            // lip and cork overlap upwards from there.
            add("Flask", std::make_shared<SphereMesh>(0.09f, 0.18f, 20, 10), glass, {0, 0.09f, 0});
            add("Neck", std::make_shared<CylinderMesh>(0.035f, 0.04f, 0.08f, 12, 1), glass, {0, 0.2f, 0});
            add("Lip", std::make_shared<TorusMesh>(0.03f, 0.045f, 14, 6), glass, {0, 0.24f, 0});
            add("Cork", std::make_shared<CylinderMesh>(0.028f, 0.03f, 0.05f, 10, 1), leather, {0, 0.265f, 0});
            break;
        }
        case StandInKind::Book: {
            // A closed book lying a little open to the eye: cover, pages, spine and a gold clasp.
            MaterialPtr cover = mat({0.55f, 0.16f, 0.14f}, 0.7f);
            add("Cover", std::make_shared<BoxMesh>(glm::vec3(0.22f, 0.29f, 0.06f)), cover, {0, 0.145f, 0});
            add("Pages", std::make_shared<BoxMesh>(glm::vec3(0.205f, 0.27f, 0.064f)), paper, {0.012f, 0.145f, 0});
            add("Spine", std::make_shared<CylinderMesh>(0.032f, 0.032f, 0.29f, 12, 1), cover, {-0.11f, 0.145f, 0});
            for (float y : {0.05f, 0.24f})
                add("Band", std::make_shared<BoxMesh>(glm::vec3(0.02f, 0.02f, 0.07f)), gold, {-0.115f, y, 0});
            add("Emblem", std::make_shared<SphereMesh>(0.035f, 0.02f, 14, 6), gold, {0.01f, 0.16f, 0.032f});
            break;
        }
        case StandInKind::Egg: {
            MaterialPtr shell = mat({0.95f, 0.9f, 0.75f}, 0.5f), spot = mat({0.55f, 0.75f, 0.45f}, 0.5f);
            // The ball is stretched to 0.26 high, and its middle at 0.13 sets the lower end at 0.
            add("Shell", std::make_shared<SphereMesh>(0.1f, 0.2f, 24, 12), shell, {0, 0.13f, 0}, {1, 0, 0, 0}, {1.0f, 1.3f, 1.0f});
            const glm::vec3 spots[] = {{0.06f, 0.17f, 0.07f}, {-0.07f, 0.1f, 0.06f}, {0.0f, 0.22f, -0.08f}, {0.08f, 0.07f, -0.04f}};
            for (const glm::vec3& at : spots)
                add("Spot", std::make_shared<SphereMesh>(0.025f, 0.05f, 10, 5), spot, at, {1, 0, 0, 0}, {1.0f, 1.0f, 0.5f});
            break;
        }
        case StandInKind::Scroll: {
            // A rolled parchment on its side, tied with a ribbon, with wooden knobs at the ends.
            add("Roll", std::make_shared<CylinderMesh>(0.045f, 0.045f, 0.28f, 16, 1), paper, {0, 0.05f, 0}, euler(0, 0, PI / 2));
            add("Sheet", std::make_shared<BoxMesh>(glm::vec3(0.26f, 0.005f, 0.1f)), paper, {0, 0.003f, 0.06f});
            for (int s : {-1, 1})
                add("Knob", std::make_shared<SphereMesh>(0.03f, 0.06f, 10, 5), leather, {0.155f * float(s), 0.05f, 0});
            add("Ribbon", std::make_shared<TorusMesh>(0.044f, 0.054f, 16, 6), mat({0.8f, 0.15f, 0.18f}), {0, 0.05f, 0},
                euler(0, 0, PI / 2));
            break;
        }
        case StandInKind::Token: {
            // A thick coin standing up, with a raised rim and a star on its face.
            MaterialPtr metal = mat({0.95f, 0.78f, 0.3f}, 0.3f, 0.85f);
            add("Coin", std::make_shared<CylinderMesh>(0.1f, 0.1f, 0.025f, 28, 1), metal, {0, 0.1f, 0}, euler(PI / 2, 0, 0));
            add("Rim", std::make_shared<TorusMesh>(0.085f, 0.1f, 28, 6), metal, {0, 0.1f, 0}, euler(PI / 2, 0, 0), {1, 1.6f, 1});
            // With five sides the cylinder is a pentagon. It is moved forward by 0.006, so its
            // front reaches 0.021 against the coin's 0.0125, while its back stays hidden inside
            // the coin.
            add("Star", std::make_shared<CylinderMesh>(0.045f, 0.045f, 0.03f, 5, 1), metal, {0, 0.1f, 0.006f}, euler(PI / 2, 0, 0));
            break;
        }
        case StandInKind::Bag: {
            add("Body", std::make_shared<SphereMesh>(0.16f, 0.3f, 20, 10), leather, {0, 0.15f, 0}, {1, 0, 0, 0}, {1.0f, 1.0f, 0.75f});
            add("Flap", std::make_shared<BoxMesh>(glm::vec3(0.22f, 0.12f, 0.03f)), mat({0.42f, 0.26f, 0.14f}), {0, 0.22f, 0.11f});
            add("Buckle", std::make_shared<BoxMesh>(glm::vec3(0.05f, 0.04f, 0.02f)), gold, {0, 0.17f, 0.13f});
            add("Strap", std::make_shared<TorusMesh>(0.1f, 0.12f, 20, 6), leather, {0, 0.3f, 0}, euler(PI / 2, 0, 0));
            break;
        }
        case StandInKind::Gem: {
            // A cut stone: a wide crown over a pointed base, faceted.
            glm::vec3 c = has_any(stem, {"rainbow"}) ? glm::vec3(0.85f, 0.4f, 0.9f)
                          : has_any(stem, {"moon"}) ? glm::vec3(0.75f, 0.85f, 1.0f)
                          : has_any(stem, {"rune"})  ? glm::vec3(0.45f, 0.5f, 0.6f)
                          : has_any(stem, {"socket"}) ? glm::vec3(0.35f, 0.75f, 0.55f)
                                                      : col;
            // Cast back from the base pointer to set two more fields. The crown and the pavilion
            // share this material, so the stone looks like one piece.
            auto facet = std::static_pointer_cast<StandardMaterial>(glowing(c, 0.25f));
            facet->flat_shading = true;
            facet->roughness = 0.1f;
            // The crown's lower edge and the pavilion's upper edge meet at 0.12 with the same
            // radius of 0.1. The pavilion has no radius at the bottom, which puts the stone's
            // point at 0.
            add("Crown", std::make_shared<CylinderMesh>(0.06f, 0.1f, 0.05f, 8, 1), facet, {0, 0.145f, 0});
            add("Pavilion", std::make_shared<CylinderMesh>(0.1f, 0.0f, 0.12f, 8, 1), facet, {0, 0.06f, 0});
            if (has_any(stem, {"rune"}))
                add("Rune", std::make_shared<BoxMesh>(glm::vec3(0.02f, 0.06f, 0.01f)), glowing({0.4f, 0.8f, 1.0f}, 1.0f),
                    {0, 0.12f, 0.09f});
            break;
        }
        case StandInKind::Boots: {
            MaterialPtr boot = mat(has_any(stem, {"golden", "gold"}) ? glm::vec3(0.95f, 0.78f, 0.3f) : glm::vec3(0.45f, 0.3f, 0.2f), 0.6f);
            for (int s : {-1, 1}) {
                // Each boot is the same set of parts moved to its side; they need no mirroring
                // because they are symmetrical across x.
                float x = 0.07f * float(s);
                add("Shaft", std::make_shared<CylinderMesh>(0.045f, 0.045f, 0.16f, 12, 1), boot, {x, 0.11f, -0.01f});
                add("Foot", std::make_shared<BoxMesh>(glm::vec3(0.085f, 0.05f, 0.16f)), boot, {x, 0.025f, 0.03f});
                add("Cuff", std::make_shared<TorusMesh>(0.04f, 0.054f, 14, 6), gold, {x, 0.19f, -0.01f});
            }
            break;
        }
        case StandInKind::Lantern: {
            MaterialPtr iron = mat({0.3f, 0.3f, 0.33f}, 0.5f, 0.6f);
            add("Base", std::make_shared<CylinderMesh>(0.08f, 0.09f, 0.03f, 12, 1), iron, {0, 0.015f, 0});
            add("Crystal", std::make_shared<SphereMesh>(0.07f, 0.18f, 14, 8), glowing({0.6f, 0.85f, 1.0f}, 1.2f), {0, 0.12f, 0});
            for (int i = 0; i < 4; ++i) {
                // Quarter turns, so the four bars stand evenly round the crystal. They span 0.02
                // to 0.22, from inside the base to the underside of the top.
                float a = float(i) * PI / 2;
                add("Bar", std::make_shared<CylinderMesh>(0.008f, 0.008f, 0.2f, 6, 1), iron,
                    {0.08f * std::cos(a), 0.12f, 0.08f * std::sin(a)});
            }
            add("Top", std::make_shared<CylinderMesh>(0.03f, 0.09f, 0.05f, 12, 1), iron, {0, 0.245f, 0});
            add("Handle", std::make_shared<TorusMesh>(0.03f, 0.04f, 14, 6), iron, {0, 0.29f, 0}, euler(PI / 2, 0, 0));
            break;
        }
        default: break;
    }
}

}  // namespace

// Tests run from the most specific words to the most general, and the first match returns, so
// moving a line can change what existing files become. Item words look at the stem alone; the
// tests on p also see the folders.
StandInKind stand_in_kind(const std::string& path) {
    std::string p = lower(path);
    std::string stem = lower(std::filesystem::path(path).stem().string());
    // The pets' own folder before everything: "bee" there is a pet, not a flying monster.
    if (has_any(p, {"models/pets/"})) return StandInKind::Animal;
    // Equipment first: item names are specific and would otherwise match decor words ("wood_", "rock").
    if (has_any(stem, {"bow"}) && !has_any(stem, {"elbow", "rainbow"})) return StandInKind::Bow;
    // Items are settled by their form before any material is looked at, so "wood_shield" is a
    // shield and never reaches the scenery tests.
    if (has_any(stem, {"shield"})) return StandInKind::Shield;
    if (has_any(stem, {"glove", "gauntlet"})) return StandInKind::Glove;
    if (has_any(stem, {"necklace", "amulet", "pendant"})) return StandInKind::Necklace;
    // "crown" is caught here, before "king" below, so a "king_crown" is something to wear and not
    // a monster.
    if (has_any(stem, {"hat", "helm", "crown", "hood"})) return StandInKind::Hat;
    if (has_any(stem, {"boots", "shoe", "trainer"})) return StandInKind::Boots;
    // Catches "cloak" before the tree test, whose word "oak" it contains.
    if (has_any(stem, {"armor", "armour", "cape", "cloak", "robe"})) return StandInKind::Armor;
    // What a bag holds, before the decor words that some of them carry ("stone", "lamp").
    if (has_any(stem, {"potion", "flask", "elixir", "bottle"})) return StandInKind::Potion;
    if (has_any(stem, {"book", "tome"})) return StandInKind::Book;
    if (has_any(stem, {"egg"})) return StandInKind::Egg;
    if (has_any(stem, {"scroll"})) return StandInKind::Scroll;
    if (has_any(stem, {"token", "coin", "medal"})) return StandInKind::Token;
    if (has_any(stem, {"backpack", "bag", "pouch", "satchel"})) return StandInKind::Bag;
    // Has to come before the gems: "crystal_lamp" holds the word "crystal" and would otherwise
    // become a stone.
    if (has_any(stem, {"lantern", "crystal_lamp"})) return StandInKind::Lantern;
    // "rainbow" was kept out of the bows above, so a "rainbow_gem" arrives here, and build_carried
    // gives it a colour of its own.
    if (has_any(stem, {"gem", "shard", "crystal", "jewel", "rune", "socket"})) return StandInKind::Gem;
    if (has_any(stem, {"sword", "claymore", "axe", "spear", "wand", "staff", "hammer", "dagger", "arrow", "mace", "blade"}))
        return StandInKind::Weapon;
    // Heroes and the dungeon pack's characters share the mini-character rig.
    if (has_any(p, {"character_", "mini_characters", "hero"})) return StandInKind::Hero;
    // Birds that walk, before the beasts ("pigeon" is no pig) and the small animals ("chicken").
    if (has_any(stem, {"pigeon", "birb", "chicken", "duck", "hen"})) return StandInKind::MonsterBird;
    // Files in the cube pets' folder are animals whatever their name, apart from those that an
    // earlier test has already claimed, such as a chicken.
    if (has_any(stem, {"animal"}) || has_any(p, {"cube_pets"})) return StandInKind::Animal;
    if (has_any(stem, {"bat", "dragon", "demon", "bee", "bird", "ghost", "wing", "fly", "phoenix", "wasp", "whirl", "hywirl"}))
        return StandInKind::MonsterFlying;
    // An alpaca king is a beast whatever its crown says.
    if (has_any(stem, {"alpak", "alpaca"})) return StandInKind::MonsterBeast;
    // Comes after the flying creatures and the alpacas, so a "demon_king" flies and an
    // "alpaca_king" goes on four legs.
    if (has_any(stem, {"orc", "goblin", "skeleton", "zombie", "ninja", "wizard", "knight", "boss", "king", "yeti", "golem",
                       "gole", "giant", "tribal", "alien", "monk"}))
        return StandInKind::MonsterHumanoid;
    if (has_any(stem, {"wolf", "bear", "spider", "fox", "dog", "cat", "pig", "boar", "cow", "horse", "deer", "rat", "dino",
                       "beast", "bunny", "rabbit"}))
        return StandInKind::MonsterBeast;
    // Besides its own words, this takes whatever is left with "monster" in its path, so an unknown
    // monster becomes a blob and not a prop. It has to stay behind the more exact monster tests.
    if (has_any(stem, {"slime", "mushroom", "mushnub", "blob", "cactus", "cactoro", "jelly", "frog", "fish", "glub", "squid",
                       "monster"}) ||
        has_any(p, {"monster"}))
        return StandInKind::MonsterBlob;
    if (has_any(stem, {"tree", "pine", "bush", "birch", "oak"})) return StandInKind::Tree;
    // Comes before the rocks, so a "tombstone" or "gravestone" is a grave although it contains
    // "stone".
    if (has_any(stem, {"grave", "tomb", "coffin", "cross", "crypt"})) return StandInKind::Grave;
    // A wall or gate of stone is a wall piece, not a rock; a manor is a house.
    if (has_any(stem, {"wall", "gate"})) return StandInKind::Wall;
    if (has_any(stem, {"rock", "stone", "boulder", "cliff"})) return StandInKind::Rock;
    // Looks at the stem alone, while build_house then reads its variants, such as the tent or the
    // manor, from the whole path.
    if (has_any(stem, {"house", "home", "hut", "cabin", "tent", "building", "shop", "inn", "tower", "castle", "manor",
                       "mansion", "palace", "hall"}))
        return StandInKind::House;
    if (has_any(stem, {"sign", "board", "post_"})) return StandInKind::Signpost;
    if (has_any(stem, {"wall", "fence", "column", "pillar", "corridor", "stairs", "gate", "steps"})) return StandInKind::Wall;
    // The general ground words come near the end, so they take just what none of the earlier tests
    // wanted.
    if (has_any(stem, {"floor", "tile", "ground", "grass", "patch", "plant", "path"})) return StandInKind::Floor;
    // There is no failure value: an unknown path becomes a prop, and build_prop in turn ends with
    // a crate.
    return StandInKind::Prop;
}

// Always returns a model and never null. Nothing is read from disk; the path is used purely as
// text, so the file need not exist.
std::shared_ptr<ModelData> build_stand_in(const std::string& path) {
    auto m = std::make_shared<ModelData>();
    m->path = path;
    m->stand_in = true;
    std::string stem = std::filesystem::path(path).stem().string();
    // Keeps the original spelling for the root's name, with "Model" for a path that has no file
    // name.
    m->root_name = stem.empty() ? "Model" : stem;
    // The character and scenery builders get this lowered copy, since they search it for words;
    // the two item builders get the original path and lower its stem themselves.
    std::string p = lower(path);
    StandInKind kind = stand_in_kind(path);
    switch (kind) {
        case StandInKind::Hero: build_hero(*m, p); break;
        case StandInKind::MonsterBlob: build_monster_blob(*m, p); break;
        case StandInKind::MonsterFlying: build_monster_flying(*m, p); break;
        case StandInKind::MonsterHumanoid: build_monster_humanoid(*m, p); break;
        case StandInKind::MonsterBeast: build_monster_beast(*m, p); break;
        case StandInKind::MonsterBird: build_monster_bird(*m, p); break;
        case StandInKind::Animal: build_animal(*m, p); break;
        case StandInKind::Tree: build_tree(*m, p); break;
        case StandInKind::Rock: build_rock(*m, p); break;
        case StandInKind::Grave: build_grave(*m, p); break;
        case StandInKind::House: build_house(*m, p); break;
        case StandInKind::Signpost: build_signpost(*m, p); break;
        case StandInKind::Wall: build_wall(*m, p); break;
        case StandInKind::Floor: build_floor(*m, p); break;
        case StandInKind::Prop: build_prop(*m, p); break;
        case StandInKind::Potion:
        case StandInKind::Book:
        case StandInKind::Egg:
        case StandInKind::Scroll:
        case StandInKind::Token:
        case StandInKind::Bag:
        case StandInKind::Gem:
        case StandInKind::Boots:
        case StandInKind::Lantern: build_carried(*m, kind, path); break;
        // Weapons, bows, shields, hats, armor, necklaces and gloves end here. A new kind without
        // its own case would too, and build_equipment would then add no parts for it.
        default: build_equipment(*m, kind, path); break;
    }
    // Characters of different looks share their part meshes, so one draw serves a part of
    // every character in view. Props and carried things keep their own: the game recolours
    // equipment through its meshes' materials.
    switch (kind) {
        case StandInKind::Hero:
        case StandInKind::MonsterBlob:
        case StandInKind::MonsterFlying:
        case StandInKind::MonsterHumanoid:
        case StandInKind::MonsterBeast:
        case StandInKind::MonsterBird:
        // Runs after the builder, when parts and materials are complete. A new character kind has
        // to be listed here as well as in the first switch to have its meshes shared.
        case StandInKind::Animal: share_part_meshes(*m); break;
        default: break;
    }
    return m;
}

}  // namespace eng
