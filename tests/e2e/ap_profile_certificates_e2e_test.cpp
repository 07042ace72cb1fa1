// The certificate store of the AP profiles' captive portal end to end: the
// listing of the store and uploads through the simulated file manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <cerrno>

#include "fm_api.h"
#include "support/failing_stat.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs the certificate listing and upload commands of the AP profiles against a device whose files
// live under a temporary root. Tests place files with put, call the plug-in, and then compare the
// reply with what reached the store, the file manager's history and the audit lines. An upload
// copies a file from the uploads directory into the store, but only after its name has been
// checked and the AP profiles have been searched for a use of it. Device paths have to go through
// root.path before the test touches them on the host.
std::string const kGet = "configuration.wlc.ap_profiles.get.crypto_cert";
std::string const kUpload = "configuration.wlc.ap_profiles.upload.crypto_cert";
std::string const kUploads = "/mnt/data/data/";
std::string const kStore = "/mnt/config/etc/crypto/cert/";

// Builds the whole error reply, so that comparing with it also proves that the reply has no
// further keys.
json error(std::string const& message, int status = 400) {
    return json{{"error", {{"message", message}, {"status", status}}}};
}

class ap_profile_certificates_e2e : public testing_support::plugin_device {
protected:
    ap_profile_certificates_e2e() { breadcrumbs = "AP profiles"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }
    // An output stream does not create directories, so the parents are made first. The first put
    // into the store is therefore also what brings the store into being.
    void put(std::string const& device_path, std::string const& content) {
        fs::create_directories(fs::path(root.path(device_path)).parent_path());
        std::ofstream(root.path(device_path), std::ios::binary) << content;
    }
    std::string content(std::string const& device_path) { return testing_support::read_file(root.path(device_path)); }
    // Picks the copy operations out of the file manager's history. Failed copies are in there too,
    // so the count tells how often the file manager was asked, not how many files arrived.
    texts copies() {
        texts out;
        json const history = control({{"cmd", "fm_history"}, {"sid", 0}});
        for (auto const& e : history["entries"])
            if (e["op"] == static_cast<int>(FM_OP_COPY)) out.push_back(e["text"]);
        return out;
    }
    // Counts matching audit lines; a line that holds the text twice still counts once.
    size_t audited(std::string const& what) {
        size_t n = 0;
        for (auto const& line : testing_support::audit_command_lines())
            if (line.find(what) != std::string::npos) ++n;
        return n;
    }
    void seed(std::string const& store, texts const& lines) {
        control({{"cmd", "cfg_seed"}, {"datastore", store}, {"lines", lines}});
    }
};

TEST_F(ap_profile_certificates_e2e, the_store_lists_its_regular_files_in_name_order) {
    EXPECT_EQ(call(kGet), (json{{"data", json::array()}})) << "no store yet";
    // The names are put out of order and in mixed case. The expected order compares bytes, so
    // "A.pem" comes before "a.pem", and both before "b.pem".
    for (char const* name : {"b.pem", "portal.crt", "A.pem", "c.pem", "a.pem"}) put(kStore + name, "C");
    fs::create_directories(root.path(kStore + "sub"));
    // The link points to a regular file, so a listing that followed links would show a sixth name.
    fs::create_symlink(root.path(kStore + "a.pem"), root.path(kStore + "link.pem"));
    EXPECT_EQ(call(kGet), (json{{"data", {"A.pem", "a.pem", "b.pem", "c.pem", "portal.crt"}}}));

    // A regular file whose status cannot be read is an error too.
    {
        // The failure lasts as long as this object, which is why it has a block of its own: the
        // listing after the block must find all five files again.
        testing_support::failing_stat const unreadable(root.path(kStore + "b.pem"), EIO);
        EXPECT_EQ(call(kGet), error("error reading file", 500));
    }
    EXPECT_EQ(call(kGet)["data"].size(), 5u);

    // A store that is there but cannot be read is an error, not an empty list.
    fs::remove_all(root.path(kStore));
    // The last character of kStore is its slash; without it the path names a plain file standing
    // where the directory was.
    put(kStore.substr(0, kStore.size() - 1), "not a directory");
    EXPECT_EQ(call(kGet), error("error reading file", 500));
}

TEST_F(ap_profile_certificates_e2e, uploads_copy_plain_names_that_no_profile_uses) {
    put(kUploads + "new.pem", "NEW");
    EXPECT_EQ(call(kUpload, {{"fileName", "new.pem"}}), (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    EXPECT_EQ(content(kStore + "new.pem"), "NEW");
    EXPECT_EQ(copies(), (texts{"copied flash:data/new.pem to crypto:cert/new.pem"}));
    EXPECT_EQ(audited("uploaded certificate new.pem"), 1u);

    // A copy the file manager fails answers its lines; nothing is audited.
    json failed = call(kUpload, {{"fileName", "missing.pem"}});
    EXPECT_EQ(failed["error"]["status"], 400) << failed.dump();
    EXPECT_EQ(failed["error"]["errors"], (json{"copy: no such file flash:data/missing.pem"})) << failed.dump();
    EXPECT_EQ(audited("missing.pem"), 0u);

    // The length given for the name with a zero byte matters: without it the string would end at
    // that byte and become "x", a plain name that is not refused for its form.
    for (std::string const& name :
         texts{"", ".", "..", "a/b", "a b", "x\ny", "x\x01", std::string("x\0y", 3), "/etc/passwd"}) {
        SCOPED_TRACE(json(name).dump());
        // The message quotes the name as JSON, so a line break in it shows as an escape and cannot
        // split the message.
        EXPECT_EQ(call(kUpload, {{"fileName", name}}), error("invalid file name " + json(name).dump()));
    }
    EXPECT_EQ(call(kUpload, {{"fileName", 7}})["error"]["status"], 400);
    // The two are the copies of new.pem and missing.pem above.
    EXPECT_EQ(copies().size(), 2u) << "no refused name reached the file manager";
}

TEST_F(ap_profile_certificates_e2e, a_certificate_in_use_is_not_overwritten) {
    put(kStore + "portal.pem", "IN USE");
    put(kUploads + "portal.pem", "NEW");
    for (char const* store : {"CA", "RU"}) {
        SCOPED_TRACE(store);
        // Only p1 uses the certificate, and p0 stands before it without one, so the search must go
        // past the first profile. Running this for CA and for RU shows that a use in either
        // datastore blocks the upload.
        seed("both", {"wlc|approfiles|#|OBJ_CREATE|p0"});
        seed(store, {"wlc|approfiles|#|OBJ_CREATE|p0", "wlc|approfiles|#|OBJ_CREATE|p1",
                     "wlc|approfiles|p1|captive-portal|#|ATTR_SET|crypto-cert|portal.pem"});
        EXPECT_EQ(call(kUpload, {{"fileName", "portal.pem"}}),
                  error("certificate portal.pem is used by AP profile p1"));
    }
    EXPECT_EQ(content(kStore + "portal.pem"), "IN USE");
    EXPECT_TRUE(copies().empty());

    // A name a profile uses that is not in the store yet may be uploaded, and
    // a name in the store that no profile uses may be replaced.
    put(kUploads + "later.pem", "LATER");
    // With p1 now naming later.pem, portal.pem is no longer in use, which is what lets the upload
    // below replace it.
    seed("both",
         {"wlc|approfiles|#|OBJ_CREATE|p1", "wlc|approfiles|p1|captive-portal|#|ATTR_SET|crypto-cert|later.pem"});
    json later = call(kUpload, {{"fileName", "later.pem"}});
    EXPECT_TRUE(later.contains("data")) << later.dump();
    EXPECT_TRUE(call(kUpload, {{"fileName", "portal.pem"}}).contains("data"));
    EXPECT_EQ(content(kStore + "portal.pem"), "NEW");

    // The profiles cannot be read: nothing is copied.
    control({{"cmd", "cfg_length"}, {"length", 11463}});
    EXPECT_EQ(call(kUpload, {{"fileName", "portal.pem"}}),
              error("invalid response from qiv ref mgr: invalid header len", 500));
    // These are the copies of later.pem and portal.pem from before; the failed read of the
    // profiles stopped the third upload before the file manager was asked.
    EXPECT_EQ(copies().size(), 2u);
}

}  // namespace
