// A small family for the configuration manager's own tests: the list
// "devsim-test|samples". It belongs to no subsystem of the device; it only
// exercises the machinery (every value type, a set-valued attribute, an inner
// list and a binary record form).
//
// Record, 851 bytes, little-endian:
//   0   u32   position of the element in its list
//   4   u8    flags: bit 0 valid (set by the machinery)
//   5   char[64]  id, NUL-terminated
//   69  char[256] description (decoded text), NUL-terminated
//   325 u8    enable (1 true)
//   326 i32   vlan
//   330 u8    mode (0 auto, 1 manual)
//   331 char[520] key, in the encrypted form
// The area "devsim-test" has one text attribute, "label". The singleton
// "devsim-test|settings" has a record of 41 bytes:
//   4   u8    flags: bit 0 valid
//   5   char[32] name
//   37  i32   port
#include <cstdint>
#include <cstring>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 851;

void register_sample() {
    node_desc d = list_desc(400, 63);
    d.attrs = {
        hex_attr("description", 255), bool_attr("enable", false),
        int_attr("vlan", 1, 4094, 1), word_attr("mode", {"auto", "manual"}, "auto"),
        secret_attr("key", 128),      set_attr(word_attr("bands", {"2g", "5g", "6g"}, "")),
    };
    node_desc members = list_desc(8, 31);
    members.attrs = {int_attr("weight", 0, 100, 0)};
    d.children["members"] = members;
    d.record_size = kRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 5, 64, e.id);
        put_text(r + 69, 256, e.value("description"));
        r[325] = e.flag("enable") ? 1 : 0;
        int32_t vlan = static_cast<int32_t>(e.integer("vlan"));
        std::memcpy(r + 326, &vlan, sizeof vlan);
        r[330] = e.value("mode") == "manual" ? 1 : 0;
        put_text(r + 331, 520, e.value("key"));
    };
    register_family("devsim-test|samples", std::move(d));

    node_desc settings = object_desc();
    settings.attrs = {text_attr("name", 31, "device"), int_attr("port", 1, 65535, 8443)};
    settings.record_size = 41;
    settings.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 5, 32, e.value("name"));
        int32_t port = static_cast<int32_t>(e.integer("port"));
        std::memcpy(r + 37, &port, sizeof port);
    };
    register_family("devsim-test|settings", std::move(settings));

    // The area itself, described after its lists: they stay.
    node_desc area = object_desc();
    area.attrs = {text_attr("label", 15)};
    register_family("devsim-test", std::move(area));
}

devsim::module const sample_module("configuration test sample", register_sample);

}  // namespace

}  // namespace devsim::cfg
