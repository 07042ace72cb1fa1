// Firmware images end to end: the plug-in's methods against the simulated
// device's file manager and its two firmware slots.
#include "administration/firmware.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/plugin_device.h"

namespace {

namespace fs = std::filesystem;

// Builds one slot entry the way the plug-in reports it. The tests compare whole objects, so a
// missing key, an extra key or a number sent as text fails them.
json image(unsigned id, std::string const& version, std::string const& date, bool active, bool after_reboot) {
    return {
        {"imageId", id}, {"version", version}, {"date_time", date}, {"active", active}, {"after_reboot", after_reboot}};
}

// Each test starts with two filled slots and image 1 both booted and bootable, so a bootable index
// of 1 at the end of a refusal test means nothing moved. The breadcrumbs value is the page name
// found in the expected log lines.
class firmware : public testing_support::plugin_device {
protected:
    firmware() { breadcrumbs = "firmware"; }
    void SetUp() override {
        plugin_device::SetUp();
        seed({{"images",
               {{{"version", "1.4.0"}, {"date_time", "2026-03-01 12:00:00"}},
                {{"version", "1.3.2"}, {"date_time", "2026-01-10 08:15:00"}}}},
              {"booted", 1},
              {"bootable", 1}});
    }
    // Changes only the keys named in the request: a test can move the indexes and keep the seeded
    // versions. The check is an EXPECT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    json seed(json request) {
        request["cmd"] = "firmware_set";
        json r = device.control(request);
        EXPECT_FALSE(r.contains("error")) << r.dump();
        return r;
    }
};

TEST_F(firmware, get_shows_active_and_after_reboot) {
    struct row {
        char const* name;
        // Both indexes count from 1, so 1 means the first entry of the image list.
        unsigned booted, bootable;
        bool active1, after1, active2, after2;
    };
    // An index that matches no slot is no error: with booted 7 and bootable 1, no image is active,
    // yet image 1 is still marked for the next reboot.
    std::vector<row> const rows = {
        {"booted 1, bootable 2", 1, 2, true, false, false, true},
        {"both 2", 2, 2, false, false, true, true},
        {"booted index outside the slots", 7, 1, false, true, false, false},
        {"bootable index outside the slots", 1, 0, true, false, false, false},
    };
    for (auto const& r : rows) {
        // Both indexes are set in every row, since the device keeps its state from one row to the
        // next.
        seed({{"booted", r.booted}, {"bootable", r.bootable}});
        json images = {image(1, "1.4.0", "2026-03-01 12:00:00", r.active1, r.after1),
                       image(2, "1.3.2", "2026-01-10 08:15:00", r.active2, r.after2)};
        EXPECT_EQ(call("administration.firmware.get"), json({{"data", {{"images", images}}}})) << r.name;
    }
}

TEST_F(firmware, unreadable_index_or_version) {
    // Only the second image's version read fails. The entry stays in the list with version and
    // date both "unknown", and the first image is unaffected.
    seed({{"fail", {"version2"}}});
    json images = get_firmware_images();
    ASSERT_EQ(images.size(), 2u) << images.dump();
    EXPECT_EQ(images[0]["version"], "1.4.0");
    EXPECT_EQ(images[1], image(2, "unknown", "unknown", false, false));

    // Both index reads are made to fail, so the message shows which one is asked for first.
    seed({{"fail", {"bootable", "booted"}}});
    device.control({{"cmd", "frames_clear"}});
    // The error object takes the place of the image list inside "data"; the reply has no error at
    // its top level.
    EXPECT_EQ(call("administration.firmware.get"),
              json({{"data", {{"images", {{"error", {{"message", "error getting index of the bootable image"}}}}}}}}));
    // The booted index is not asked for once the bootable one failed.
    json frames = device.control({{"cmd", "frames"}});
    size_t reads = 0;
    for (auto const& f : frames["frames"]) {
        EXPECT_EQ(f.value("text", std::string()).find("booted"), std::string::npos) << f.dump();
        ++reads;
    }
    // One frame in total also means that no version was read after the failure.
    EXPECT_EQ(reads, 1u);
    // This list replaces the previous one: the bootable index reads again, and the failure moves
    // on to the booted one.
    seed({{"fail", {"booted"}}});
    EXPECT_EQ(get_firmware_images(), json({{"error", {{"message", "error getting index of the booted image"}}}}));
}

TEST_F(firmware, put_selects_the_bootable_image) {
    json r = call("administration.firmware.put", {{"id", 2}});
    // Selecting moves only after_reboot to image 2; image 1 stays active because the device has
    // not rebooted.
    json images = {image(1, "1.4.0", "2026-03-01 12:00:00", true, false),
                   image(2, "1.3.2", "2026-01-10 08:15:00", false, true)};
    EXPECT_EQ(r, json({{"data", {{"message", ""}, {"images", images}}}}));
    EXPECT_EQ(device.control({{"cmd", "firmware"}})["bootable"], 2);
    EXPECT_EQ(logged("on page 'firmware' selected firmware with id 2 and version 1.3.2 as active"), 1u);
}

TEST_F(firmware, put_refused) {
    struct row {
        char const* name;
        // Kept as json so that a row can carry a number, a negative number or a text.
        json id;
        int status;
    };
    std::vector<row> const rows = {
        {"no such image", 3, 400},
        {"-1 travels as 4294967295", -1, 400},
        {"given as text", "2", 400},
    };
    for (auto const& r : rows) {
        json resp = call("administration.firmware.put", {{"id", r.id}});
        EXPECT_EQ(resp["error"]["status"], r.status) << r.name << " " << resp.dump();
    }
    json missing = call("administration.firmware.put");
    EXPECT_EQ(missing["error"]["status"], 400) << missing.dump();
    // The image number reached the file manager as four bytes.
    bool wrapped = false;
    // The frames were not cleared, so this covers the whole loop. As 32 bits -1 is ffffffff, which
    // shows that this id was refused only after a request had gone to the device.
    json frames = device.control({{"cmd", "frames"}});
    for (auto const& f : frames["frames"])
        if (f.value("text", std::string()).find("\"arg\":\"ffffffff\"") != std::string::npos) wrapped = true;
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(device.control({{"cmd", "firmware"}})["bootable"], 1);
    EXPECT_EQ(logged("selected firmware"), 0u);
}

TEST_F(firmware, failed_selection_answers_the_file_managers_text) {
    json r = device.control({{"cmd", "fm_fail"}, {"op", 11}, {"text", "image 2 is damaged"}});
    // Without the armed failure the put below would succeed, so the test stops here if arming it
    // was refused.
    ASSERT_FALSE(r.contains("error")) << r.dump();
    EXPECT_EQ(call("administration.firmware.put", {{"id", 2}}),
              json({{"error", {{"message", "image 2 is damaged"}, {"status", 400}}}}));
    EXPECT_EQ(device.control({{"cmd", "firmware"}})["bootable"], 1);
    EXPECT_EQ(logged("selected firmware"), 0u);
}

TEST_F(firmware, copy_installs_into_the_free_slot) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // copy starts. Its two lines supply the version and date expected for image 2.
    std::ofstream(root.path("/mnt/data/firmware")) << "version=2.0.0\ndate_time=2026-12-20 18:00:00\n";
    json r = call("administration.firmware.copy", {{"fileName", "fw-2.0.0.bin"}});
    // Image 1 is booted, so the new image replaces 1.3.2 in slot 2 and is also selected for the
    // next reboot.
    json images = {image(1, "1.4.0", "2026-03-01 12:00:00", true, false),
                   image(2, "2.0.0", "2026-12-20 18:00:00", false, true)};
    EXPECT_EQ(r, json({{"data", {{"message", ""}, {"images", images}}}})) << r.dump();
    EXPECT_FALSE(fs::exists(root.path("/mnt/data/system/firmware")));
    EXPECT_EQ(logged("on page 'firmware' uploaded firmware fw-2.0.0.bin"), 1u);
}

TEST_F(firmware, copy_of_something_else_installs_nothing) {
    std::ofstream(root.path("/mnt/data/firmware")) << "not an image\n";
    json r = call("administration.firmware.copy", {{"fileName", "junk.bin"}});
    EXPECT_EQ(r,
              json({{"error", {{"errors", {"firmware: flash:firmware is not a firmware image"}}, {"status", 400}}}}));
    EXPECT_FALSE(fs::exists(root.path("/mnt/data/system/firmware")));
    std::ofstream(root.path("/mnt/data/firmware"), std::ios::trunc) << "version=9.9.9\n";
    // The file now carries a version line and the file manager is told to fail. Only the presence
    // of an error is checked, not its text.
    device.control({{"cmd", "fm_fail"}, {"op", 0}, {"text", "copy: storage full"}});
    r = call("administration.firmware.copy", {{"fileName", "full.bin"}});
    EXPECT_TRUE(r.contains("error")) << r.dump();
    // Third case: there is no uploaded file at all.
    fs::remove(root.path("/mnt/data/firmware"));
    r = call("administration.firmware.copy", {{"fileName", "none.bin"}});
    EXPECT_TRUE(r.contains("error")) << r.dump();
    // Checked once for all three attempts: slot 2, at position 1 of the list, still holds its
    // seeded version.
    json state = device.control({{"cmd", "firmware"}});
    EXPECT_EQ(state["images"][1]["version"], "1.3.2");
    EXPECT_EQ(state["bootable"], 1);
    EXPECT_EQ(logged("uploaded firmware"), 0u);
}

}  // namespace
