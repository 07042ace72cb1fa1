// Interface descriptors of the device's configuration library: the 9-byte
// record that names one interface inside configuration and information
// records, with its text forms and Linux names.
//
// Text forms (parsing ignores case, and the blank after the kind is optional):
//   Ethernet ports    "gigabitethernet U/S/P", "tengigabitethernet U/S/P"
//                     (short forms "gi", "te"), unit 1-8, slot 0-8, port 1-64;
//                     a sub-interface adds ".N" (1-4094) and a second tag ".M"
//   port channels     "port-channel N" (short "po"), 1-32, sub-interfaces as above
//   bridges           "bridge N" (short "br"), 1-250
//   loopbacks         "loopback N" (short "lo"), 1-8
//   tunnels           "gre N", "vti N", "ip4ip4 N", "openvpn N", 1-250
//   PPP sessions      "pppoe N", "l2tp N", "pptp N", 1-250
// QIVconfig_iface_stringize_desc prints the long form with its blank when
// `full` is non-zero ("gigabitethernet 1/0/1", "bridge 7") and the short
// form without a blank otherwise ("gi1/0/1", "br7").
#pragma once

#include <cstddef>
#include <cstdint>

enum QIVconfig_iface_type_e : uint8_t {
    QIVCONFIG_IFACE_TYPE_GIGABITETHERNET = 1,
    QIVCONFIG_IFACE_TYPE_TENGIGABITETHERNET = 2,
    QIVCONFIG_IFACE_TYPE_PORT_CHANNEL = 10,
    QIVCONFIG_IFACE_TYPE_LOOPBACK = 20,
    QIVCONFIG_IFACE_TYPE_BRIDGE = 41,
    QIVCONFIG_IFACE_TYPE_GRE = 50,
    QIVCONFIG_IFACE_TYPE_VTI = 51,
    QIVCONFIG_IFACE_TYPE_IP4IP4 = 52,
    QIVCONFIG_IFACE_TYPE_OPENVPN = 53,
    QIVCONFIG_IFACE_TYPE_PPPOE = 60,
    QIVCONFIG_IFACE_TYPE_L2TP = 61,
    QIVCONFIG_IFACE_TYPE_PPTP = 62,
    QIVCONFIG_IFACE_TYPE_NONE = 0xFF,
};

constexpr uint16_t QIVCONFIG_IFACE_NO_SUB = 0x0FFF;

#pragma pack(push, 1)
struct QIVconfig_iface_desc_s {
    uint8_t type;     // QIVconfig_iface_type_e; 0xFF: no interface
    uint8_t unit;     // Ethernet ports: unit; 0 otherwise
    uint8_t slot;     // Ethernet ports: slot; 0 otherwise
    uint16_t sub;     // sub-interface number, 0x0FFF when none
    uint16_t sub2;    // second tag of a sub-interface, 0x0FFF when none
    uint16_t number;  // port number, or the number of the bridge, tunnel, ...
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_iface_desc_s) == 9, "interface descriptor is 9 bytes");
static_assert(offsetof(QIVconfig_iface_desc_s, sub) == 3, "sub-interface at 3");
static_assert(offsetof(QIVconfig_iface_desc_s, sub2) == 5, "second tag at 5");
static_assert(offsetof(QIVconfig_iface_desc_s, number) == 7, "number at 7");

// Sets the empty state: ff 00 00 ff 0f ff 0f 00 00.
void QIVconfig_iface_desc_init(QIVconfig_iface_desc_s* desc);

// Parses an interface name; 0 on success, -1 otherwise (desc left empty).
int QIVconfig_iface_parse_desc(char const* text, QIVconfig_iface_desc_s* desc);

// The name of the interface; 0 on success, -1 for no or an unknown interface or
// a buffer too small (the buffer then holds the empty text).
int QIVconfig_iface_stringize_desc(QIVconfig_iface_desc_s const* desc, int full, char* buf, size_t len);

// The Linux name of the interface (at most 15 characters) in a 16-byte buffer,
// zero-filled after the name; 0 on success, -1 otherwise.
int QIVconfig_iface_desc_to_ifname(QIVconfig_iface_desc_s const* desc, char* ifname);

// Interface kinds: 1 when the interface is of that kind, else 0.
int QIVconfig_iface_desc_is_gre(QIVconfig_iface_desc_s const* desc);
int QIVconfig_iface_desc_is_vti(QIVconfig_iface_desc_s const* desc);
int QIVconfig_iface_desc_is_ip4ip4(QIVconfig_iface_desc_s const* desc);
int QIVconfig_iface_desc_is_openvpn(QIVconfig_iface_desc_s const* desc);
int QIVconfig_iface_desc_is_ppp_interface(QIVconfig_iface_desc_s const* desc);

// Formats into `at`, a position inside the buffer `buf` of `size` bytes, with
// the room left after `at`. Returns the number of characters written; 0 when
// nothing could be written or the text did not fit (the buffer then holds the
// text up to `at`, followed by a NUL).
int QIVconfig_snprintf(char* buf, size_t size, char* at, char const* format, ...) __attribute__((format(printf, 4, 5)));
