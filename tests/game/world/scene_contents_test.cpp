// What the first road's scene files hold for the code that reads them: signs that point the
// right way and speak when the player walks up, the forest edge's gate rocks and free way
// out, the outskirts' ground and groups, the city's kit, pets, signs and notice board.

#include <cmath>
#include <functional>

#include "engine/physics/static_body_3d.h"
#include "engine/render/label3d.h"
#include "engine/scene/scene_files.h"
#include "game/player/player.h"
#include "game/world/announcement_board.h"
#include "game/world/scene_layout.h"
#include "game/world/signpost.h"
#include "world_fixture.h"

namespace game::testing {
namespace {

// The scene is named by its path under the data root, so that is set first. A failed load records
// the error and returns null without stopping the caller, so each test asserts the pointer before
// use. The caller owns the scene and must keep it while it uses nodes taken from it.
std::unique_ptr<eng::Node> load_shipped(const std::string& scene) {
    game_setup::register_scene_types();
    eng::paths::set_data_root(GAME_SOURCE_ROOT);
    std::string error;
    std::unique_ptr<eng::Node> root = eng::scene_files::load(scene, &error);
    EXPECT_TRUE(root) << error;
    return root;
}

// Walks the whole subtree, n included. A node counts if it carries a model file's path that the
// predicate takes; its children are visited either way, so a model nested in another counts as
// well.
int count_models(const eng::Node& n, const std::function<bool(const std::string&)>& takes) {
    int c = 0;
    if (!n.scene_file_path.empty() && eng::scene_files::is_model_path(n.scene_file_path) && takes(n.scene_file_path)) ++c;
    for (const eng::Node* child : n.children()) c += count_models(*child, takes);
    return c;
}

bool has(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

// The direction a pointing sign's arrow runs: its own −x axis on the ground.
glm::vec3 arrow_of(const eng::Node* sign) {
    // Column 0 of the basis is the node's x axis in world space, and normalising takes out any
    // scale. An unturned sign gives (-1, 0, 0); turned by 180° about y it gives (1, 0, 0), which
    // is east. The cast is unchecked, so the node must be a Node3D.
    return -glm::normalize(static_cast<const eng::Node3D*>(sign)->global_basis()[0]);
}

TEST(SceneContents, TheCampsSignsPointNorthAndEastAndSayWhereTo) {
    auto camp = load_shipped("scenes/ForestCamp");
    ASSERT_TRUE(camp);
    const struct {
        const char* path;
        glm::vec3 dir;
        const char* hint;
    } signs[] = {{"Camp/SignNorth", {0, 0, -1}, "前方是森林深处"}, {"Camp/SignEast", {1, 0, 0}, "前方是森林边缘"}};
    for (const auto& s : signs) {
        auto* sign = dynamic_cast<SignpostHint*>(camp->get_node(s.path));
        ASSERT_TRUE(sign) << s.path;
        EXPECT_EQ(sign->hint_text, s.hint);
        const glm::vec3 a = arrow_of(sign);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], s.dir[k], 0.01f) << s.path;
        EXPECT_TRUE(sign->get_node("Area") && sign->get_node("Body"));
        EXPECT_NE(sign->get_node("Model")->scene_file_path.find("signpost-single.glb"), std::string::npos);
    }
    EXPECT_TRUE(camp->get_node("Camp/Campfire")) << "the campfire at the origin";
}

TEST(SceneContents, TheForestEdgeKeepsItsWayBackOpenBetweenTwoRowsOfGateRocks) {
    auto edge = load_shipped("scenes/ForestEdge");
    ASSERT_TRUE(edge);
    auto* back = dynamic_cast<ScenePortal*>(edge->get_node("Portals/PortalBack"));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->global_position().x, -42.0f, 0.01f);
    EXPECT_NEAR(back->global_position().z, -27.0f, 0.01f);
    bool sign = false;
    for (const eng::Node* c : edge->get_node("Portals")->children()) sign = sign || c->name().starts_with("Sign_");
    EXPECT_TRUE(sign) << "a signpost beside the way back";

    // The rocks are split at z = -27, the portal's own z, so the two rows lie on either side of
    // the way through it. A rock at exactly -27 would go to south, as the comparison is strict.
    std::vector<glm::vec3> north, south;
    for (const eng::Node* c : edge->get_node("GateRock")->children()) {
        ASSERT_TRUE(c->name().starts_with("GateRock_"));
        auto* body = dynamic_cast<const eng::StaticBody3D*>(c);
        ASSERT_TRUE(body && body->get_node("Col"));
        EXPECT_EQ(static_cast<const eng::CollisionShape3D*>(body->get_node("Col"))->shape().type, eng::ShapeType::Box);
        (body->global_position().z < -27.0f ? north : south).push_back(body->global_position());
    }
    // Besides checking the count, these stop the test before front() could be called on an empty
    // row.
    ASSERT_EQ(north.size(), 4u);
    ASSERT_EQ(south.size(), 4u);
    for (const auto* row : {&north, &south})
        for (const glm::vec3& p : *row) EXPECT_NEAR(p.z, row->front().z, 1.0f);

    // No tree of the forest reaches into the way from the gate eastwards.
    for (const eng::Node* tree : edge->get_node("Forest")->children()) {
        auto* col = dynamic_cast<const eng::CollisionShape3D*>(tree->get_node("Col"));
        ASSERT_TRUE(col);
        const glm::vec3 p = col->global_position();
        // The tree's footprint is taken as a circle: a cylinder gives its radius, any other shape
        // its half extent along x.
        const float r = col->shape().type == eng::ShapeType::Cylinder ? col->shape().radius : col->shape().half_extents().x;
        // Distance on the ground from the shape's centre to the rectangle x -48 to -16, z -33 to
        // -21, which reaches 6 to each side of the portal's z. A tree at (-10, -27) has dx 6 and
        // dz 0, so it passes with a radius up to 6; one centred inside has distance 0 and fails.
        const float dx = std::max({-48.0f - p.x, 0.0f, p.x + 16.0f}), dz = std::max({-33.0f - p.z, 0.0f, p.z + 21.0f});
        EXPECT_GE(std::hypot(dx, dz), r) << tree->name();
    }
}

TEST(SceneContents, TheOutskirtsHoldTheirGroundGravesHousesTreesAndDirtPile) {
    auto outskirts = load_shipped("scenes/GreenOutskirts");
    ASSERT_TRUE(outskirts);
    auto* ground = outskirts->get_node("Ground");
    ASSERT_TRUE(ground && ground->get_node("Mesh"));
    auto* col = dynamic_cast<const eng::CollisionShape3D*>(ground->get_node("Col"));
    ASSERT_TRUE(col);
    EXPECT_EQ(col->shape().size.x, 128.0f);
    EXPECT_EQ(col->shape().size.z, 128.0f);
    // The centre plus half the height is the top face: a box 2 high would need its centre at y =
    // -1.
    EXPECT_NEAR(col->global_position().y + col->shape().size.y / 2, 0.0f, 1e-5f) << "its top at 0";

    auto* dirt = dynamic_cast<const eng::Node3D*>(outskirts->get_node("Graveyard/shovel-dirt_625"));
    ASSERT_TRUE(dirt);
    EXPECT_LT(glm::distance(dirt->global_position(), glm::vec3(12.6f, 0, -40.4f)), 0.5f);
    // These are lower bounds, so scenery can be added without changing the test. A kit is
    // recognised by a word in the model's path.
    EXPECT_GE(count_models(*outskirts->get_node("Graveyard"), [](const std::string& m) { return has(m, "graveyard-kit"); }), 10);
    EXPECT_GE(count_models(*outskirts->get_node("Homes"), [](const std::string& m) { return has(m, "city-kit"); }), 20);
    EXPECT_GE(count_models(*outskirts, [](const std::string& m) { return has(m, "survival-kit") || has(m, "mini-forest"); }), 100);
    // Graves in the north, houses in the south.
    for (const eng::Node* c : outskirts->get_node("Graveyard")->children())
        EXPECT_LT(static_cast<const eng::Node3D*>(c)->position().z, 0.0f) << c->name();
    for (const eng::Node* c : outskirts->get_node("Homes")->children())
        EXPECT_GT(static_cast<const eng::Node3D*>(c)->position().z, 0.0f) << c->name();
}

TEST(SceneContents, TheGreenCityIsBuiltFromTheCityKitWithItsSignsBoardAndLordsStand) {
    auto city = load_shipped("scenes/GreenCity");
    ASSERT_TRUE(city);
    EXPECT_GE(count_models(*city, [](const std::string& m) { return has(m, "city-kit"); }), 120);
    EXPECT_GE(count_models(*city, [](const std::string& m) { return has(m, "cube-pets"); }), 5);
    // The hints are joined with a bar after each, so that a shop's name cannot match across the
    // end of one hint and the start of the next.
    std::string hints;
    for (const eng::Node* c : city->get_node("Signs")->children())
        if (auto* sign = dynamic_cast<const SignpostHint*>(c)) hints += sign->hint_text + "|";
    for (const char* shop : {"铁匠铺", "杂货铺", "城主府", "宠物家园"}) EXPECT_TRUE(has(hints, shop)) << shop;
    // Looser than the check of the camp's signs: an x part above 0.5 allows anything less than 60°
    // off east.
    EXPECT_GT(arrow_of(city->get_node("Signs/SignEastSuburb")).x, 0.5f) << "the east exit's sign points east";
    auto* board = dynamic_cast<AnnouncementBoard*>(city->get_node("AnnouncementBoard"));
    ASSERT_TRUE(board);
    EXPECT_EQ(board->region_id, "green");
    // static_body_at gives the path of the static body at a point, or an empty string where there
    // is none. The two points share x and y and lie 6.2 apart along z.
    EXPECT_TRUE(scene_layout::static_body_at(*city, {12.5f, 1.0f, -46.8f}).empty()) << "in front of the lord's stand";
    EXPECT_EQ(scene_layout::static_body_at(*city, {12.5f, 1.0f, -53.0f}), "Homes/CityLordHall") << "the hall behind him";
    // The board's own shapes aside, nothing stands where the player reaches its trigger's centre.
    const glm::vec3 centre = board->global_position() + glm::vec3(0, 1, 0);
    const std::string in = scene_layout::static_body_at(*city, centre);
    EXPECT_TRUE(in.empty() || in.starts_with("AnnouncementBoard/")) << in;
}

// Three props stand 20 apart on the x axis with trigger radii of 1.8 and 2.2, so a body put on
// that axis touches one trigger at most. Sign has a hint, Quiet has none.
class PropsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        write_scene("scenes/Props", R"({"format": 1, "root": {"name": "Props", "kind": "Node3D", "children": [
          {"name": "Sign", "kind": "Node3D", "script": "scripts/signpost", "exports": {"hint_text": "前方是森林边缘"}, "children": [
            {"name": "Area", "kind": "Area3D", "properties": {"layer": 0, "mask": 5}, "children": [{"name": "Col", "kind": "CollisionShape3D",
              "position": [0, 1, 0], "properties": {"shape": {"type": "cylinder", "radius": 1.8, "height": 2}}}]}]},
          {"name": "Quiet", "kind": "Node3D", "script": "scripts/signpost", "position": [20, 0, 0], "children": [
            {"name": "Area", "kind": "Area3D", "properties": {"layer": 0, "mask": 1}, "children": [{"name": "Col", "kind": "CollisionShape3D",
              "position": [0, 1, 0], "properties": {"shape": {"type": "cylinder", "radius": 1.8, "height": 2}}}]}]},
          {"name": "AnnouncementBoard", "kind": "Node3D", "script": "scripts/announcement_board", "position": [-20, 0, 0],
           "exports": {"region_id": "green"}, "children": [
            {"name": "Area", "kind": "Area3D", "properties": {"layer": 0, "mask": 5}, "children": [{"name": "Col", "kind": "CollisionShape3D",
              "position": [0, 1.3, 0], "properties": {"shape": {"type": "cylinder", "radius": 2.2, "height": 2.6}}}]}]}]}})");
        open("scenes/Props");
    }
    eng::Label3D* bubble(const std::string& sign) {
        return dynamic_cast<SignpostHint*>(tree.current_scene()->get_node(sign))->bubble.get();
    }
    RecordedPlayer* walker = nullptr;
    // Moves the body in one jump, so it enters nothing on the way, and sets it on the x axis
    // whatever its z was. The two frames let the areas notice the entry or exit before the test
    // looks.
    void put(eng::CollisionObject3D* body, float x) {
        body->set_global_position({x, 0.0f, 0.0f});
        frames(2);
    }
};

TEST_F(PropsTest, ASignsBubbleRisesForThePlayerForTwoAndAHalfSecondsAfterTheLastEntry) {
    EXPECT_FALSE(bubble("Sign")->is_visible()) << "down when the scene starts";
    auto* monster = tree.current_scene()->add_child(std::make_unique<testing_support::TestUnit>(testing_support::UnitKind::Character));
    // The sign's area has mask 5, which is 4 + 1, so it covers a body on layer 4. The bubble
    // staying down is thus the sign's own decision, not the mask's.
    monster->set_collision_layer(4);
    monster->make_child<eng::CollisionShape3D>(eng::Shape::capsule(0.35f, 1.0f), "Col");
    put(monster, 50.0f);
    put(monster, 1.2f);
    EXPECT_FALSE(bubble("Sign")->is_visible()) << "a monster walking up changes nothing";

    walker = add_player({50.0f, 0.0f, 0.0f});
    frames(2);
    put(walker, 1.2f);
    ASSERT_TRUE(bubble("Sign")->is_visible());
    EXPECT_EQ(bubble("Sign")->text, "前方是森林边缘");
    frames(60 * 2);
    EXPECT_TRUE(bubble("Sign")->is_visible()) << "standing inside for 2 s";
    // put() ran 2 frames and the wait above 120, about 2.03 s at 60 frames a second; 40 more make
    // 162, or 2.7 s, just past the 2.5 s.
    frames(40);
    EXPECT_FALSE(bubble("Sign")->is_visible()) << "down 2.5 s after the entry, the player still inside";
    // The player has to leave first, because an entry raises the bubble and standing inside does
    // not.
    put(walker, 50.0f);
    put(walker, 1.2f);
    EXPECT_TRUE(bubble("Sign")->is_visible()) << "walking in again raises it again";
    put(walker, 20.0f);
    EXPECT_FALSE(bubble("Quiet")->is_visible()) << "a sign without a hint never speaks";
}

TEST_F(PropsTest, ANoticeBoardOpensOncePerWalkInAndNotOverAnotherScreen) {
    auto* board = dynamic_cast<AnnouncementBoard*>(tree.current_scene()->get_node("AnnouncementBoard"));
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->armed);
    // Starting at z = 30 keeps the player clear of all three triggers, so the next move is a real
    // entry.
    walker = add_player({0.0f, 0.0f, 30.0f});
    put(walker, -20.0f);
    EXPECT_FALSE(board->armed) << "the touch went to the player's board screen";
    frames(30);
    EXPECT_FALSE(board->armed) << "standing inside does not open it again";
    put(walker, -40.0f);
    EXPECT_TRUE(board->armed) << "leaving arms it again";
}

// A touch turned down because of an open screen is not kept for later: the board stays armed but
// waits for a new entry.
TEST_F(PropsTest, AWalkInWhileTheBackpackIsOpenOpensNothingUntilTheNextOne) {
    auto* board = dynamic_cast<AnnouncementBoard*>(tree.current_scene()->get_node("AnnouncementBoard"));
    auto* hero = tree.current_scene()->add_child(std::make_unique<Player>());
    put(hero, 40.0f);
    hero->_inv_open = true;
    put(hero, -20.0f);
    EXPECT_TRUE(board->armed) << "a screen is open: nothing, and still armed";
    hero->_inv_open = false;
    // Ten frames inside with no screen open would expose a board that tries again while it is
    // being touched.
    frames(10);
    EXPECT_TRUE(board->armed) << "closing the screen inside opens nothing either";
    put(hero, -40.0f);
    put(hero, -20.0f);
    EXPECT_FALSE(board->armed) << "out and in again";
}

}  // namespace
}  // namespace game::testing
