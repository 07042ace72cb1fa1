// The RADIUS server's certificates and private keys end to end: uploads
// through the simulated file manager into the crypto storage, the listing
// with the files in use marked, and the choice of the files in use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fm_api.h"
#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs the upload, listing and selection of certificates and keys on real files under a temporary
// root, with the simulated device holding the names in use. An upload moves through three steps
// that the tests check one by one: the name is checked against a pattern and against the names in
// use, the file manager copies the file, and the result is audited. The listing joins the files in
// the storage directories with the configured names of the caller's mode. The choice of files only
// writes names into the configuration, in one transaction.
std::string const kUpload = "configuration.aaa.radius-server.upload.";
std::string const kGetAll = "configuration.aaa.radius-server.certificate.get_all";
std::string const kSet = "configuration.aaa.radius-server.certificate.set";
char const kUploads[] = "/mnt/data/data/";
char const kCerts[] = "/mnt/config/etc/crypto/cert/";
char const kKeys[] = "/mnt/config/etc/crypto/private-key/";

// Builds the complete error answer, so comparing with it also proves that the answer carries no
// data.
json error(std::string const& message, int status = 400) {
    return json{{"error", {{"message", message}, {"status", status}}}};
}

// Sets or clears the immutable flag; false when the file system or the
// process cannot.
bool set_immutable(std::string const& file, bool on) {
    // Reading rights are enough for the flag calls, which work on the file's attributes and leave
    // its content alone.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // The flags are read first and only this one bit is altered, so the file's other
        // attributes survive.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

class radius_certificates_e2e : public testing_support::plugin_device {
protected:
    radius_certificates_e2e() { breadcrumbs = "RADIUS certificates"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }

    // The stream is a temporary that closes at the end of its statement, so the content is on disk
    // before the next request is made.
    void put(std::string const& device_path, std::string const& content) {
        fs::create_directories(fs::path(root.path(device_path)).parent_path());
        std::ofstream(root.path(device_path), std::ios::binary) << content;
    }
    std::string content(std::string const& device_path) { return testing_support::read_file(root.path(device_path)); }
    bool exists(std::string const& device_path) {
        std::error_code ec;
        // The status is taken without following links, so a dangling link counts as existing. The
        // error code keeps a failed lookup from throwing.
        return fs::exists(fs::symlink_status(root.path(device_path), ec));
    }
    // The copy requests the file manager received, in order.
    texts copies() {
        texts out;
        json const history = control({{"cmd", "fm_history"}, {"sid", 0}});
        for (auto const& e : history["entries"])
            if (e["op"] == static_cast<int>(FM_OP_COPY)) out.push_back(e["text"]);
        return out;
    }
    texts audited(std::string const& what) {
        texts out;
        for (auto const& line : testing_support::audit_command_lines())
            if (line.find(what) != std::string::npos) out.push_back(line);
        return out;
    }
    void seed(std::string const& store, texts const& lines) {
        control({{"cmd", "cfg_seed"}, {"datastore", store}, {"lines", lines}});
    }
    // Returns the transactions since the last look, with the reads left out. A look also uses them
    // up, which is why tests call it just to discard what came before.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (auto const& t : configuration_texts())
            if (t.find("|OBJ_GET") == std::string::npos) out.push_back(t);
        return out;
    }
};

TEST_F(radius_certificates_e2e, uploads_copy_into_the_crypto_storage) {
    put(std::string(kUploads) + "srv.pem", "CERT");
    put(std::string(kUploads) + "srv.key", "KEY");

    EXPECT_EQ(call(kUpload + "certificate", {{"fileName", "srv.pem"}}), (json{{"data", {{"fileName", "srv.pem"}}}}));
    EXPECT_EQ(content(std::string(kCerts) + "srv.pem"), "CERT");
    // Only the private key is removed from the upload area after its copy, as checked further
    // down.
    EXPECT_TRUE(exists(std::string(kUploads) + "srv.pem")) << "a certificate stays in the upload area";

    EXPECT_EQ(call(kUpload + "private_key", {{"fileName", "srv.key"}}), (json{{"data", {{"fileName", "srv.key"}}}}));
    EXPECT_EQ(content(std::string(kKeys) + "srv.key"), "KEY");
    EXPECT_FALSE(exists(std::string(kUploads) + "srv.key")) << "the key is removed from the upload area";

    EXPECT_EQ(copies(), (texts{"copied flash:data/srv.pem to crypto:cert/srv.pem",
                               "copied flash:data/srv.key to crypto:private-key/srv.key"}));
    EXPECT_EQ(audited("uploaded radius server certificate srv.pem").size(), 1u);
    EXPECT_EQ(audited("uploaded radius server private key srv.key").size(), 1u);

    // A copy the file manager fails answers its lines; nothing is audited.
    json failed = call(kUpload + "certificate", {{"fileName", "missing.pem"}});
    EXPECT_EQ(failed["error"]["status"], 400) << failed.dump();
    // The lines of the file manager go into the errors array, unlike the refusals made before a
    // copy, which have a single message.
    EXPECT_EQ(failed["error"]["errors"], (json{"copy: no such file flash:data/missing.pem"})) << failed.dump();
    EXPECT_TRUE(audited("missing.pem").empty());
}

TEST_F(radius_certificates_e2e, a_key_left_in_the_upload_area_is_reported_and_still_audited) {
    put(std::string(kUploads) + "stuck.key", "KEY");
    std::string const source = root.path(std::string(kUploads) + "stuck.key");
    // The flag needs both the privilege and a file system that knows it. Without them the removal
    // would succeed and the case could not be shown.
    if (!set_immutable(source, true)) GTEST_SKIP() << "the file system cannot make a file undeletable";
    json resp = call(kUpload + "private_key", {{"fileName", "stuck.key"}});
    // Cleared before any check, so the temporary root can be deleted whatever the checks find.
    set_immutable(source, false);
    // The status is 500 and not 400, since the request was valid and the copy was made. The
    // message names the source by its flash: path.
    EXPECT_EQ(resp, error("private key stuck.key was copied, but flash:data/stuck.key could not be removed", 500));
    EXPECT_EQ(content(std::string(kKeys) + "stuck.key"), "KEY");
    EXPECT_EQ(audited("uploaded radius server private key stuck.key").size(), 1u);
}

TEST_F(radius_certificates_e2e, files_in_use_and_bad_names_are_not_copied) {
    put(std::string(kCerts) + "srv.pem", "IN USE");
    put(std::string(kKeys) + "srv.key", "IN USE");
    for (char const* name : {"srv.pem", "srv.key"}) put(std::string(kUploads) + name, "NEW");

    struct case_ {
        char const* store;  // where the file is named
        char const* attribute;
        char const* kind;
        char const* name;
        char const* refusal;
    };
    // A name counts as in use when either datastore holds it, and a certificate is protected by
    // crypto-ca as well as crypto-cert, because both attributes refer to the same directory.
    for (case_ const& c : {
             case_{"CA", "crypto-cert", "certificate", "srv.pem", "certificate srv.pem is in use"},
             case_{"RU", "crypto-cert", "certificate", "srv.pem", "certificate srv.pem is in use"},
             case_{"RU", "crypto-ca", "certificate", "srv.pem", "certificate srv.pem is in use"},
             case_{"CA", "crypto-private-key", "private_key", "srv.key", "private key srv.key is in use"},
             case_{"RU", "crypto-private-key", "private_key", "srv.key", "private key srv.key is in use"},
         }) {
        SCOPED_TRACE(std::string(c.store) + " " + c.attribute);
        // Both stores are seeded with nothing first, so the name left by the row before cannot be
        // what causes this refusal.
        seed("both", {});
        seed(c.store, {std::string("radius|#|ATTR_SET|") + c.attribute + "|" + c.name});
        EXPECT_EQ(call(kUpload + c.kind, {{"fileName", c.name}}),
                  error(std::string(c.refusal) + " and cannot be overwritten"));
    }
    EXPECT_EQ(content(std::string(kCerts) + "srv.pem"), "IN USE");
    EXPECT_EQ(content(std::string(kKeys) + "srv.key"), "IN USE");
    EXPECT_TRUE(exists(std::string(kUploads) + "srv.key"));

    // A key whose name is only a certificate's in use may be uploaded.
    seed("both", {"radius|#|ATTR_SET|crypto-cert|srv.key"});
    // The name srv.key is now held by crypto-cert alone. Keys and certificates lie in different
    // directories, so this upload overwrites nothing in use.
    EXPECT_TRUE(call(kUpload + "private_key", {{"fileName", "srv.key"}}).contains("data"));

    // The length 3 is needed for the name with a zero byte, since a plain literal would be cut to
    // a.
    for (std::string const& name : texts{"", ".", "..", "a/b", "a|b", "a b", std::string("a\0b", 3), "a\tb", "a\nb"}) {
        SCOPED_TRACE(json(name).dump());
        for (char const* kind : {"certificate", "private_key"}) {
            json resp = call(kUpload + kind, {{"fileName", name}});
            // The message quotes the name as JSON, so a tab or a line break appears in its escaped
            // form and cannot break the text.
            EXPECT_EQ(resp, error("invalid file name " + json(name).dump()));
        }
    }
    // The five refused rows and the eighteen requests with bad names, nine names for each of two
    // kinds, have added no copy.
    EXPECT_EQ(copies().size(), 1u) << "only the allowed key upload reached the file manager";

    // The names in use cannot be read: nothing is copied.
    control({{"cmd", "cfg_length"}, {"length", 1930}});
    // An unreadable configuration is treated as a refusal and not as "nothing in use", otherwise
    // an active certificate could be overwritten.
    EXPECT_EQ(call(kUpload + "certificate", {{"fileName", "srv.pem"}}), error("failed to get active crypto"));
    EXPECT_EQ(copies().size(), 1u);
}

TEST_F(radius_certificates_e2e, listing_marks_the_files_in_use) {
    put(std::string(kCerts) + "both.pem", "C");
    put(std::string(kCerts) + "Srv.pem", "C");
    put(std::string(kCerts) + "srv.pem", "C");
    fs::create_symlink(root.path(std::string(kCerts) + "srv.pem"), root.path(std::string(kCerts) + "link.pem"));
    fs::create_symlink(root.path("/nowhere"), root.path(std::string(kCerts) + "dangling.pem"));
    fs::create_directories(root.path(std::string(kCerts) + "sub"));
    put(std::string(kKeys) + "srv.key", "K");
    seed("CA", {"radius|#|ATTR_SET|crypto-ca|both.pem", "radius|#|ATTR_SET|crypto-cert|both.pem",
                "radius|#|ATTR_SET|crypto-private-key|srv.key"});
    seed("RU", {"radius|#|ATTR_SET|crypto-cert|srv.pem"});

    json resp = call(kGetAll);
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    json const& data = resp["data"];
    // In the directory's own order.
    texts listed;
    for (auto const& e : data["cert"]) listed.push_back(e["name"]);
    std::vector<std::string> expected;
    // The same directory is walked here, as its order is not sorted and cannot be written down in
    // advance. is_regular_file follows links, so link.pem belongs to the expected names.
    for (auto const& e : fs::directory_iterator(root.path(kCerts)))
        if (fs::is_regular_file(e.path())) expected.push_back(e.path().filename().string());
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed.size(), 4u) << "the link is listed, the dangling link and the sub-directory are not";
    auto active = [&](char const* key) {
        texts out;
        for (auto const& e : data[key])
            if (e["active"] == true) out.push_back(e["name"]);
        return out;
    };
    EXPECT_EQ(active("ca"), texts{"both.pem"});
    EXPECT_EQ(active("cert"), texts{"both.pem"});
    // Both arrays list the same files; only the active marks differ, each taken from its own
    // attribute.
    EXPECT_EQ(data["ca"].size(), data["cert"].size());
    EXPECT_EQ(data["private_keys"], (json{{{"name", "srv.key"}, {"active", true}}}));
    // The files do not depend on the caller's mode, but the marks do: in RU the file in use is
    // srv.pem and no longer both.pem.
    EXPECT_EQ(call_as(in_mode("RU"), kGetAll)["data"]["cert"].size(), 4u);
    texts running;
    json const in_running = call_as(in_mode("RU"), kGetAll);
    for (auto const& e : in_running["data"]["cert"])
        if (e["active"] == true) running.push_back(e["name"]);
    EXPECT_EQ(running, texts{"srv.pem"}) << "Srv.pem differs in case only";

    // An empty key directory lists nothing; a missing one fails.
    fs::remove(root.path(std::string(kKeys) + "srv.key"));
    EXPECT_EQ(call(kGetAll)["data"]["private_keys"], json::array());
    fs::remove(root.path(kKeys));
    EXPECT_EQ(call(kGetAll), error("failed to get all private keys"));
    fs::create_directories(root.path(kKeys));
    fs::remove_all(root.path(kCerts));
    // An ordinary file now stands where the directory was, so listing it fails even though the
    // path exists.
    put(std::string("/mnt/config/etc/crypto/cert"), "not a directory");
    EXPECT_EQ(call(kGetAll), error("failed to get all crypto-cert"));

    control({{"cmd", "cfg_length"}, {"length", 1930}});
    // The certificate directory is still unusable at this point, yet the answer names the active
    // crypto: the names in use are read before the directories.
    EXPECT_EQ(call(kGetAll), error("failed to get active crypto"));
}

TEST_F(radius_certificates_e2e, set_chooses_the_files_in_use) {
    // Discards the transactions of the set-up, so the first look below finds one only.
    configuration_texts();
    // The files named here are never put into the storage: the choice sets names and does not ask
    // whether such files exist.
    EXPECT_EQ(call(kSet, {{"ca", "ca.pem"}, {"cert", "srv.pem"}, {"private_key", "srv.key"}}),
              (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    EXPECT_EQ(sent(), texts{"@A|CA|radius|#|ATTR_SET|crypto-ca|ca.pem\nradius|#|ATTR_SET|crypto-cert|srv.pem\n"
                            "radius|#|ATTR_SET|crypto-private-key|srv.key"});
    EXPECT_EQ(audited("set radius server ca certificate ca.pem").size(), 1u);

    EXPECT_TRUE(call(kSet, {{"ca", ""}}).contains("data"));
    // An empty name returns the attribute to its default. The members left out of the request
    // cause no command, so the other two choices stay.
    EXPECT_EQ(sent(), texts{"@A|CA|radius|#|ATTR_DEFAULT|crypto-ca"});
    EXPECT_EQ(audited("set radius server ca certificate NONE").size(), 1u);

    EXPECT_EQ(call(kSet), (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    // Without any member the transaction is still sent, with nothing after its prefix, and the
    // call succeeds.
    EXPECT_EQ(sent(), texts{"@A|CA|"});

    EXPECT_EQ(call(kSet, {{"cert", "a/b"}}), error("invalid file name \"a/b\""));
    EXPECT_EQ(call(kSet, {{"private_key", "a|b"}}), error("invalid file name \"a|b\""));
    // A bad name is refused before anything is sent.
    EXPECT_TRUE(sent().empty());

    // Forty characters pass the name check, and it is the device that refuses them. The answer
    // then has status 500 and a text naming the attribute.
    json long_name = call(kSet, {{"cert", std::string(40, 'c')}});
    EXPECT_EQ(long_name["error"]["status"], 500) << long_name.dump();
    EXPECT_NE(long_name["error"]["message"].get<std::string>().find("crypto-cert"), std::string::npos)
        << long_name.dump();
    EXPECT_EQ(call_as(in_mode("RU"), kSet, {{"cert", "srv.pem"}}), error("Edit Mode not enabled"));
    sent();
    // Setting names has created no file, so the listing stays empty.
    EXPECT_EQ(call(kGetAll)["data"]["cert"], json::array());
}

// Through the harness, after a login.
TEST(radius_certificates_webd, listing_after_a_login) {
    // Declared first and therefore destroyed last, after the server and the device have ended.
    testing_support::temp_root root;
    testing_support::devsim_process device;
    ASSERT_TRUE(device.ready());
    // No directory is created here, so the certificate directory must already exist at this point,
    // and the file is in place before the server starts.
    std::ofstream(root.path(std::string(kCerts) + "srv.pem")) << "C";
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    auto r = web.post(json{{"method", kGetAll}, {"args", json::object()}});
    ASSERT_EQ(r.status, 200) << r.body;
    // The one file appears under both ca and cert. Neither is active, because no name has been
    // configured.
    EXPECT_EQ(r.json()["data"], (json{{"ca", {{{"name", "srv.pem"}, {"active", false}}}},
                                      {"cert", {{{"name", "srv.pem"}, {"active", false}}}},
                                      {"private_keys", json::array()}}))
        << r.body;
}

}  // namespace
