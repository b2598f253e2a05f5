// The cloud save on the fake plug-in: two user folders sharing one cloud folder act as two
// devices of one account. Each "session" is a fresh run of the game on one device.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/clock.h"
#include "engine/core/files.h"
#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/scene_tree.h"
#include "engine/net/base64.h"
#include "game/base/cloud_buffer.h"
#include "game/base/save_sections.h"
#include "game/base/save_system.h"
#include "game/base/transfer_steps.h"
#include "game/store_platform/cloud_save.h"
#include "game/store_platform/fake_store_plugin.h"
#include "game/store_platform/taptap_sdk.h"
#include "game/store_platform/time_capsule.h"
#include "game/game_setup.h"
#include "support/game_data_fixture.h"

using namespace game;

namespace {

// Unix seconds. Saves are stamped T0 plus a few seconds, so the offsets alone tell which copy is
// newer.
constexpr double T0 = 1'700'000'000;

// The tree owns both nodes; plugin and sdk are borrowed and valid only while the tree lives. The
// modules under test keep their state per process, so of several sessions alive in a test only the
// one started last stands for a running game.
struct Session {
    std::unique_ptr<eng::SceneTree> tree = std::make_unique<eng::SceneTree>();
    FakeStorePlugin* plugin = nullptr;
    TapTapSDK* sdk = nullptr;
    // Raised by a handler that the phone test connects; elsewhere it stays 0.
    int ready = 0;

    // The fake's answers arrive while the tree steps, not inside the call. Four frames are enough
    // for a log-in to get the listing and then both archives.
    void frames(int n = 4) {
        for (int i = 0; i < n; ++i) tree->step(1.0 / 60.0);
    }
};

class CloudSave : public GameDataTest {
public:
    std::string cloud_dir, device_a, device_b;

    void SetUp() override {
        GameDataTest::SetUp();
        cloud_dir = eng::paths::make_temp_dir("cloud_");
        device_a = eng::paths::make_temp_dir("device_a_");
        device_b = eng::paths::make_temp_dir("device_b_");
        // A fixed clock keeps the comparisons of local and cloud times independent of the day the
        // tests run.
        eng::clock::set_fake_unix_time(T0);
    }
    void TearDown() override {
        // forget_run leaves the phone setting alone, because phone tests choose it before calling
        // start; the full buffer reset therefore happens only here.
        forget_run();
        cloud_buffer::reset();
        eng::clock::use_real_clock();
        for (const std::string& d : {cloud_dir, device_a, device_b}) std::filesystem::remove_all(d);
        GameDataTest::TearDown();
    }

    /// What a fresh start of the game forgets.
    void forget_run() {
        // A new tree alone would not be a new run, since these modules remember things outside it.
        // Files in the device folder stay: the save, the pending marks and the offline queue are
        // what a later session on that device must recover from.
        cloud_save::reset();
        cloud_buffer::clear_memory();
        time_capsule::reset(false);
        save_system::reset_for_tests();
    }

    /// A fresh run on a device with the fake plug-in; logged in unless asked otherwise.
    Session start(const std::string& device, const std::string& script_extra = "", bool log_in = true) {
        forget_run();
        // The folder is switched before the log-in below, so the comparison with the cloud reads
        // this device's files and marks.
        eng::paths::set_user_dir(device);
        Session s;
        // script_extra is appended as it is, so it must begin with a comma, as in
        // ",cloud=error:500".
        auto script = parse_fake_store_script("cloud_dir=" + cloud_dir + script_extra);
        // ASSERT_TRUE returns without a value and so cannot be used in a function that returns a
        // Session.
        EXPECT_TRUE(script) << script_extra;
        s.plugin = s.tree->add_shared_node(std::make_unique<FakeStorePlugin>(*script));
        s.sdk = s.tree->add_shared_node(std::make_unique<TapTapSDK>());
        if (log_in) {
            s.sdk->login();
            // Lets the listing and the downloads land, so a caller can check the progress as soon
            // as start returns.
            s.frames();
        }
        return s;
    }

    /// A save of the player at `when` with `gold`: the file on a desktop, also memory on a phone.
    void save(int64_t gold, double when) {
        // The clock stays at `when` afterwards, so the upload and a later session see that time
        // until a test moves it on.
        eng::clock::set_fake_unix_time(when);
        const eng::Dict record{{"character_id", "male_a"}, {"saved_at", int64_t(when)},
                               {"player", eng::Dict{{"gold", gold}}}};
        // Written straight to the file, past the save system, so that a test controls saved_at
        // exactly.
        ASSERT_TRUE(eng::files::write_atomic(save_system::file_path(), eng::json::print(eng::Var(record))));
        // A phone uploads from memory and continues from it, so the file alone would not count as
        // its progress.
        if (cloud_buffer::is_android()) cloud_buffer::set_memory_save(record);
    }
    void save_and_upload(Session& s, int64_t gold, double when) {
        save(gold, when);
        cloud_save::upload_all_guarded(s.tree.get());
        // Gives the plug-in's answer time to arrive. With a faulty script no confirmation comes
        // and the mark stays in the pending file.
        s.frames();
    }
    /// The gold of the progress the device would continue: memory on a phone, else the file.
    int64_t progress_gold() {
        eng::Dict record;
        if (cloud_buffer::is_android()) {
            record = cloud_buffer::get_memory_save();
        } else if (auto text = eng::files::read_file(save_system::file_path())) {
            record = eng::json::parse_or_null(*text).as_dict();
        }
        // -1 means no progress at all; 0 is a real amount, used by the queue test.
        return eng::whole(record.get("player").as_dict(), "gold", -1);
    }
    eng::Dict pending_file() {
        auto text = eng::files::read_file(eng::paths::resolve(cloud_save::PENDING_FILE));
        // A missing file reads as an empty dict, so a caller need not care whether the file was
        // never written or holds no marks.
        return text ? eng::json::parse_or_null(*text).as_dict() : eng::Dict();
    }
    /// The gold of the save archive in the cloud.
    int64_t cloud_gold(const Session& s) {
        // The archive holds Base64 of the JSON text. Data that does not decode or is not an object
        // gives -1, like an archive that is absent.
        const std::string data = eng::text(s.plugin->archives().get("yexun_save").as_dict(), "data");
        eng::Var record = eng::json::parse_or_null(eng::base64::decode(data).value_or(""));
        return record.is_dict() ? eng::whole(record.as_dict().get("player").as_dict(), "gold", -1) : -1;
    }
};

}  // namespace

TEST_F(CloudSave, DesktopsCreateUpdateAndFetchOnlyNewerCopiesInSecondsOrMilliseconds) {
    for (const char* unit : {"s", "ms"}) {
        SCOPED_TRACE(unit);
        // SetUp runs once for the whole test, so the second unit needs empty folders of its own,
        // or it would find the first unit's archives.
        std::filesystem::remove_all(cloud_dir);
        std::filesystem::create_directories(cloud_dir);
        for (const std::string& d : {device_a, device_b}) {
            std::filesystem::remove_all(d);
            std::filesystem::create_directories(d);
        }
        const std::string extra = std::string(",cloud_time=") + unit + ",cloud_order=reverse";

        // A creates both archives; confirmations in reverse order clear every mark.
        Session a = start(device_a, extra);
        // Without a chest entry there would be less to upload; with it, upload_all_guarded sends
        // two archives, the save before the chest.
        time_capsule::put("iron_sword", eng::Dict(), 1);
        save_and_upload(a, 1, T0);
        // The save's call is the last but one, because the chest's follows it.
        EXPECT_EQ(a.plugin->calls.end()[-2], "create_cloud_archive yexun_save fake-open-id");
        EXPECT_FALSE(cloud_save::uploads_pending());
        EXPECT_TRUE(pending_file().empty());
        EXPECT_EQ(cloud_save::archive_summaries().size(), 2u);

        // B has nothing: both come down.
        Session b = start(device_b, extra);
        EXPECT_EQ(progress_gold(), 1);
        EXPECT_EQ(eng::text(time_capsule::entry_at(0), "type"), "iron_sword");
        // B's newer save updates the archive the listing named.
        save_and_upload(b, 2, T0 + 100);
        // rfind with position 0 tests a prefix, as the call text goes on after the name. B's run
        // forgot everything A's run knew, so the uuid can only come from the listing at log-in.
        EXPECT_EQ(b.plugin->calls.end()[-2].rfind("update_cloud_archive uuid-yexun_save yexun_save", 0), 0u);

        // A: the cloud's T0+100 beats the local T0.
        eng::clock::set_fake_unix_time(T0 + 150);
        Session a2 = start(device_a, extra);
        EXPECT_EQ(progress_gold(), 2);
        // A local save newer than the cloud is kept (a millisecond listing is not "always newer").
        save(3, T0 + 200);
        Session a3 = start(device_a, extra);
        EXPECT_EQ(progress_gold(), 3);
    }
}

TEST_F(CloudSave, FaultsEndWithTheNewestProgressOnBothDevices) {
    struct Case {
        const char* name;
        bool android;
        // Must end with gold 7 not confirmed, so that the pending file still names the save
        // archive when the loop looks.
        std::function<void(CloudSave&)> fault;  // leaves device A holding gold 7 as its newest progress
    };
    const Case cases[] = {
        {"desktop: the upload fails, the cloud keeps an older copy", false,
         [](CloudSave& t) {
             Session a = t.start(t.device_a, ",cloud=error:500");
             t.save_and_upload(a, 7, T0 + 50);
         }},
        {"phone: killed after the upload copy, before the confirmation", true,
         [](CloudSave& t) {
             // On a phone the next start clears the memory, so gold 7 survives only through the
             // upload copy on disk and the mark that points to it.
             Session a = t.start(t.device_a, ",cloud=error:500");
             t.save_and_upload(a, 7, T0 + 50);
             // The run ends here: the memory goes, the copy and the mark stay.
         }},
        {"phone: a forked run killed after the upload copy, before the plug-in hears of it", true,
         [](CloudSave& t) {
             Session a = t.start(t.device_a);
             t.save(7, T0 + 50);
             // The child has its own copy of the memory and shares the folders on disk, so killing
             // it leaves just what a killed game would leave.
             const pid_t child = fork();
             ASSERT_GE(child, 0);
             if (child == 0) {
                 transfer_steps::set_hook([](std::string_view step) {
                     // This step is announced once the copy and the mark are written and before
                     // the plug-in is called. _exit skips destructors and exit handlers, so the
                     // child neither cleans up nor reports on the parent's behalf.
                     if (step == "cloud_upload_marked") _exit(0);
                 });
                 cloud_save::upload_all_guarded(a.tree.get());
                 // Reached only if the step was never announced; the status of 1 then fails the
                 // check in the parent.
                 _exit(1);
             }
             int status = 0;
             waitpid(child, &status, 0);
             ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
         }},
        {"phone: the upload arrives but is never confirmed", true,
         [](CloudSave& t) {
             // The cloud does hold gold 7 here, but without a confirmation the device cannot know
             // it and keeps the mark.
             Session a = t.start(t.device_a, ",cloud=noconfirm");
             t.save_and_upload(a, 7, T0 + 50);
         }},
        {"desktop, milliseconds: the upload fails", false,
         [](CloudSave& t) {
             Session a = t.start(t.device_a, ",cloud_time=ms,cloud=error:500");
             t.save_and_upload(a, 7, T0 + 50);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(cloud_dir);
        std::filesystem::create_directories(cloud_dir);
        for (const std::string& d : {device_a, device_b}) {
            std::filesystem::remove_all(d);
            std::filesystem::create_directories(d);
        }
        // Set before the first start of the case, as the choice decides whether saves live in
        // memory or only in the file.
        cloud_buffer::set_android_for_tests(c.android);
        {
            // Puts an older copy in the cloud, the one that could wrongly replace gold 7 at the
            // next log-in.
            Session a = start(device_a);
            save_and_upload(a, 1, T0);  // the cloud holds gold 1 at T0
        }
        c.fault(*this);
        EXPECT_TRUE(pending_file().find("yexun_save")) << "the unconfirmed upload is remembered";

        {
            eng::clock::set_fake_unix_time(T0 + 60);
            // A run with the default script, so no fault is left. Where the upload failed, the
            // listing still says T0 and the mark is from T0+50: the device keeps its own progress
            // and uploads it again.
            Session a = start(device_a);
            EXPECT_EQ(progress_gold(), 7) << "an older cloud copy never replaces an unconfirmed upload";
            EXPECT_EQ(cloud_gold(a), 7) << "and it is sent again";
            // The confirmation of the repeated upload removes the mark, which the last block of
            // this case depends on.
            EXPECT_FALSE(pending_file().find("yexun_save"));
        }
        {
            Session b = start(device_b);
            EXPECT_EQ(progress_gold(), 7);
            // B now saves newer progress: A's next log-in takes it (the cloud wins over a confirmed copy).
            save_and_upload(b, 8, T0 + 100);
        }
        {
            eng::clock::set_fake_unix_time(T0 + 120);
            // No mark protects A's copy any more, and the listing's T0+100 is later than its
            // T0+50, so the download replaces gold 7.
            Session a = start(device_a);
            EXPECT_EQ(progress_gold(), 8);
        }
    }
}

TEST_F(CloudSave, AnotherDeviceSavingAfterANeverConfirmedUploadWins) {
    {
        // Leaves a mark from T0+10 on A although the cloud has the data.
        Session a = start(device_a, ",cloud=noconfirm");
        save_and_upload(a, 5, T0 + 10);
    }
    {
        Session b = start(device_b);
        EXPECT_EQ(progress_gold(), 5);
        // The archive is now from T0+20, ten seconds after A's mark. If a mark won whatever its
        // age, A would send gold 5 again and wipe out B's progress.
        save_and_upload(b, 6, T0 + 20);
    }
    eng::clock::set_fake_unix_time(T0 + 30);
    Session a = start(device_a);
    EXPECT_EQ(progress_gold(), 6) << "the listing is later than A's mark: server wins";
}

TEST_F(CloudSave, ACloudCopyTheGameCannotUseLeavesTheLocalProgress) {
    {
        Session a = start(device_a);
        save_and_upload(a, 4, T0);
    }
    eng::clock::set_fake_unix_time(T0 + 100);
    // The first text breaks off inside a number and does not parse; the second parses but is no
    // object. The other two are well formed and must be refused for their content: a version above
    // the game's, and a saved_at far beyond the fixed clock.
    const std::pair<const char*, std::string> bad_copies[] = {
        {"truncated", "{\"character_id\":\"male_a\",\"saved_at\":17"},
        {"not an object", "[1,2,3]"},
        {"from a newer game", "{\"character_id\":\"male_a\",\"app_version\":\"999.0.0\",\"player\":{\"gold\":9}}"},
        {"written in the future", "{\"character_id\":\"male_a\",\"saved_at\":9999999999,\"player\":{\"gold\":9}}"},
    };
    for (const auto& [what, bytes] : bad_copies) {
        SCOPED_TRACE(what);
        // The log-in is held back so the bad bytes are in the cloud before the listing is made.
        Session s = start(device_a, "", false);
        s.plugin->put_archive_bytes("yexun_save", bytes);  // listed later than the local save: fetched
        s.sdk->login();
        s.frames();
        // Proves the copy was really fetched; otherwise gold 4 would also pass if the game had
        // never tried to download it.
        EXPECT_NE(std::find(s.plugin->calls.begin(), s.plugin->calls.end(),
                            "get_cloud_archive_data uuid-yexun_save file-yexun_save-1"),
                  s.plugin->calls.end());
        EXPECT_EQ(progress_gold(), 4);
    }
}

TEST_F(CloudSave, PhonesKeepTheCloudCopyInMemoryAndANewAccountStartsEmpty) {
    cloud_buffer::set_android_for_tests(true);
    {
        Session a = start(device_a);
        save_and_upload(a, 3, T0);
        time_capsule::put("iron_sword", eng::Dict(), 1);
        time_capsule::save_and_sync(a.tree.get());
        a.frames();
    }
    // A second phone: nothing local, the listing alone makes the continue appear.
    Session b = start(device_b, "", false);
    b.sdk->cloud_save_ready.connect([&] { ++b.ready; });
    eng::log::Capture log;
    b.sdk->login();
    // No frame has run since the log-in, so the listing cannot have arrived yet.
    EXPECT_FALSE(save_system::has_save());
    b.frames();
    EXPECT_TRUE(save_system::has_save());
    EXPECT_EQ(progress_gold(), 3);
    EXPECT_EQ(eng::text(time_capsule::entry_at(0), "type"), "iron_sword") << "the chest reloads from memory";
    EXPECT_TRUE(log.contains("[CloudSave] 云端存档已载入内存（Android）-> yexun_save"));
    // One signal for the listing and one for each of the two archives make three.
    EXPECT_GE(b.ready, 3) << "after the listing and after each archive";
    EXPECT_FALSE(std::filesystem::exists(save_system::file_path())) << "local files are not touched";

    // A log-out forgets the account's progress.
    b.sdk->logout();
    EXPECT_FALSE(save_system::has_save());
    EXPECT_TRUE(cloud_buffer::get_memory_capsule().empty());

    // A new account has no archive: listed, resolved, no save, and the chest ignores its file.
    ASSERT_TRUE(eng::files::write_atomic(eng::paths::resolve(time_capsule::DEFAULT_PATH),
                                         "{\"slots\":[{\"type\":\"iron_sword\"}]}"));
    b.plugin->script.open_id = "someone-else";
    b.sdk->login();
    b.frames();
    // These two say that the cloud has answered and has nothing, which differs from still waiting.
    // That is why load_capsule below leaves the chest empty instead of falling back to the file.
    EXPECT_TRUE(cloud_buffer::download_done());
    EXPECT_TRUE(cloud_buffer::capsule_resolved());
    EXPECT_FALSE(save_system::has_save());
    time_capsule::load_capsule();
    EXPECT_EQ(time_capsule::used_count(), 0);

    // An upload with nothing in memory is skipped and marks nothing.
    cloud_save::upload_capsule_guarded(b.tree.get());
    EXPECT_FALSE(cloud_save::uploads_pending());
    EXPECT_TRUE(log.contains("[CloudSave] Android 上传跳过（内存无数据）：yexun_capsule"));
}

TEST_F(CloudSave, UploadsAskedForLoggedOutWaitOnceInTheQueueAndGoAtTheLogIn) {
    Session s = start(device_a, "", false);
    // Gold runs from 0 to 4, with each save a second later than the one before.
    for (int i = 0; i < 5; ++i) save_and_upload(s, i, T0 + i);
    cloud_save::upload_capsule_guarded(s.tree.get());
    const std::string queue = eng::paths::resolve(cloud_save::OFFLINE_QUEUE_FILE);
    // Five requests leave one entry, in the order in which each kind was first asked for. The
    // queue holds the names of tasks and no save data.
    EXPECT_EQ(eng::files::read_file(queue), "[\"upload_all\",\"upload_capsule\"]");
    EXPECT_TRUE(cloud_save::upload_queued());

    eng::log::Capture log;
    s.sdk->login();
    s.frames();
    EXPECT_TRUE(log.contains("[CloudSave] 登录后补传离线队列 (2 项)"));
    EXPECT_EQ(eng::files::read_file(queue), "[]");
    // The upload reads the save when the queue is worked off, so the last one, gold 4, goes up.
    EXPECT_EQ(cloud_gold(s), 4);

    // Without the facade's plug-in (a desktop) a save only queues.
    Session plain;
    plain.sdk = plain.tree->add_shared_node(std::make_unique<TapTapSDK>());
    cloud_save::upload_all_guarded(plain.tree.get());
    cloud_save::upload_all_guarded(plain.tree.get());
    EXPECT_EQ(eng::files::read_file(queue), "[\"upload_all\"]");
}

// One save has one archive: a save made while its archive is still being created, and the
// first save of a new game, update that archive instead of creating one of the same name.
TEST_F(CloudSave, ASaveDuringTheCreationAndANewGameUpdateTheOneArchive) {
    game_setup::register_save_sections();
    Session s = start(device_a);
    // Counts calls with this exact text, so updates and the chest's archive do not enter into it.
    const auto creates = [&] {
        return std::count(s.plugin->calls.begin(), s.plugin->calls.end(), "create_cloud_archive yexun_save fake-open-id");
    };
    save(1, T0);
    // No frame runs before the second upload, so the first creation is still unanswered and there
    // is no uuid to update yet. Creating again would give two archives of one name; the second
    // save has to wait for the answer instead.
    cloud_save::upload_all_guarded(s.tree.get());
    save(2, T0 + 1);
    cloud_save::upload_all_guarded(s.tree.get());  // before the platform has answered the creation
    s.frames();
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(cloud_gold(s), 2) << "the second save went up once the archive was there";
    EXPECT_FALSE(cloud_save::uploads_pending());

    // Resetting the game's sections must not drop the archive's uuid, or the next upload would
    // create a second archive.
    save_sections::reset_all(s.tree.get());  // a new game in the same run
    save_and_upload(s, 3, T0 + 2);
    EXPECT_EQ(creates(), 1);
    EXPECT_EQ(s.plugin->calls.back().rfind("update_cloud_archive uuid-yexun_save yexun_save", 0), 0u);
    EXPECT_EQ(cloud_gold(s), 3);
}

TEST_F(CloudSave, TamperedPendingAndQueueFilesReadClamped) {
    // The files are written before the first start, so the folder they resolve against must be
    // chosen here.
    eng::paths::set_user_dir(device_a);
    std::string huge_queue = "[";
    for (int i = 0; i < 1'000'000; ++i) huge_queue += i ? ",\"upload_all\"" : "\"upload_all\"";
    huge_queue += "]";
    // Five thousand marks for archives the game does not have, under the open id of the account
    // that logs in.
    std::string many_marks = "{\"open_id\":\"fake-open-id\"";
    for (int i = 0; i < 5000; ++i) many_marks += ",\"a" + std::to_string(i) + "\":" + std::to_string(i);
    many_marks += "}";
    // Each pair is a pending file and a queue file: broken JSON, the wrong top-level type, wrong
    // value types, or far too many entries. The number 1e300 fits no 64-bit integer, and
    // converting it unchecked is undefined behaviour in C++.
    const std::pair<std::string, std::string> files[] = {
        {"not-json{{{", "[7, {\"x\":1}, null, \"upload_capsule\"]"},
        {"[1,2]", huge_queue},
        {"{\"yexun_save\":\"soon\",\"open_id\":5,\"yexun_capsule\":1e300}", "{\"upload_all\":1}"},
        {many_marks, "\"upload_all\""},
    };
    for (const auto& [pending, queue] : files) {
        ASSERT_TRUE(eng::files::write_atomic(eng::paths::resolve(cloud_save::PENDING_FILE), pending));
        ASSERT_TRUE(eng::files::write_atomic(eng::paths::resolve(cloud_save::OFFLINE_QUEUE_FILE), queue));
        Session s = start(device_a, "", false);
        save(1, T0);
        cloud_save::upload_all_guarded(s.tree.get());  // appends to whatever the queue held
        const auto q = eng::json::parse_or_null(
            eng::files::read_file(eng::paths::resolve(cloud_save::OFFLINE_QUEUE_FILE)).value_or(""));
        ASSERT_TRUE(q.is_array());
        // There are two kinds of task, the whole upload and the chest, and each may wait once.
        // Even a million entries must shrink to that.
        EXPECT_LE(q.as_array().size(), 2u);
        s.sdk->login();
        s.frames();
        // The damaged files must not stop the ordinary path: the queued save still goes up at the
        // log-in, and no mark remains afterwards.
        EXPECT_EQ(cloud_gold(s), 1);
        // Shows only the first 40 characters, as one of the texts holds thousands of marks.
        EXPECT_FALSE(cloud_save::uploads_pending()) << pending.substr(0, 40);
    }
}

TEST_F(CloudSave, TheFacadeNamesDataByItsContentAndReportsErrors) {
    Session s = start(device_a);
    // Kept in order of arrival, so the checks below also show that nothing extra was reported.
    std::vector<std::pair<bool, std::string>> uploaded, downloaded;
    s.sdk->save_uploaded.connect([&](bool ok, std::string n) { uploaded.emplace_back(ok, n); });
    s.sdk->save_downloaded.connect([&](bool ok, std::string n) { downloaded.emplace_back(ok, n); });

    // A chest record arrives while the save archive was asked for: it is the chest.
    s.sdk->cs_get_data("u1", "f1", "yexun_save");
    // Emitting the plug-in's signal by hand runs the facade's handler at once, so no frames are
    // needed. The reply carries only data and no name, which is why the slots in it decide where
    // it is stored.
    s.plugin->onCloudSaveArchiveData.emit(eng::base64::encode("{\"slots\":[{\"type\":\"iron_sword\"}]}"));
    EXPECT_TRUE(std::filesystem::exists(eng::paths::resolve(time_capsule::DEFAULT_PATH)));
    EXPECT_FALSE(std::filesystem::exists(save_system::file_path()));
    // Not Base64: nothing is written.
    s.plugin->onCloudSaveArchiveData.emit("%%%");
    EXPECT_FALSE(std::filesystem::exists(save_system::file_path()));

    // Confirmations as text or as an object; one without a uuid is ignored.
    s.plugin->onCloudSaveArchiveCreated.emit(eng::Var("{\"name\":\"yexun_save\",\"uuid\":\"U\",\"file_id\":\"F\"}"));
    s.plugin->onCloudSaveArchiveUpdated.emit(eng::Var(eng::Dict{{"name", "yexun_capsule"}, {"uuid", "C"}}));
    s.plugin->onCloudSaveArchiveUpdated.emit(eng::Var(eng::Dict{{"name", "yexun_capsule"}}));
    // U comes from the save's confirmation; the chest's uuid C must not overwrite it.
    EXPECT_EQ(cloud_save::save_uuid(), "U");
    // Three confirmations were sent and two are reported, because the last one had no uuid.
    EXPECT_EQ(uploaded, (std::vector<std::pair<bool, std::string>>{{true, "yexun_save"}, {true, "yexun_capsule"}}));

    eng::log::Capture log;
    // An entry without a uuid is still listed, with a question mark in its place. The object sent
    // next is not a list and must be tolerated.
    s.plugin->onCloudSaveArchiveList.emit(eng::Var("[{\"name\":\"other\"}]"));
    s.plugin->onCloudSaveArchiveList.emit(eng::Var("{\"not\":\"a list\"}"));
    EXPECT_TRUE(log.contains("[CloudStatus] 云存档：服务端共 1 个档案 other(uuid=?)"));
    s.plugin->onCloudSaveError.emit("403", "denied");
    EXPECT_TRUE(log.contains("[TapTapSDK] 云存档错误 403: denied"));
    // The platform's error names no archive, so the failure is reported with an empty name.
    EXPECT_EQ(uploaded.back(), std::make_pair(false, std::string()));
    EXPECT_EQ(downloaded, (std::vector<std::pair<bool, std::string>>{{false, ""}}));
}

TEST_F(CloudSave, TheGamesArchivesAreFoundBehindAHundredOthers) {
    Session s = start(device_a, "", false);
    eng::Array list;
    for (int i = 0; i < 100; ++i) list.push_back(eng::Dict{{"name", "other_" + std::to_string(i)}, {"uuid", "o"}});
    // Placed last, at position 101, so a limit applied before looking for the game's own names
    // would miss it.
    list.push_back(eng::Dict{{"name", "yexun_save"}, {"uuid", "U"}, {"modifiedTime", int64_t(T0)}});
    cloud_save::_on_archive_list(s.tree.get(), list);
    EXPECT_EQ(cloud_save::save_uuid(), "U");
    // 64 of the hundred others and the game's own archive make 65.
    EXPECT_EQ(cloud_save::archive_summaries().size(), 65u) << "foreign archives are kept up to a bound";
    // The text ends in a space because the entry has no file id, and the fetch is asked for with
    // an empty one.
    EXPECT_EQ(s.plugin->calls.back(), "get_cloud_archive_data U ") << "nothing local: fetched";
}
