// The capture command record, the filter, the capture-file check and the
// reading of the capture tool's output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "administration/qiv-monitor.h"
#include "device_root.h"
#include "support/temp_root.h"

namespace {

// The record as bytes, to compare against records built by hand.
std::string record_bytes(qiv_monitor_cmd_s const& cmd) {
    // The copy takes in every byte of the struct, padding included, so a byte that fill_rexd_cmd
    // leaves unset can make the comparison fail.
    return std::string(reinterpret_cast<char const*>(&cmd), sizeof cmd);
}

// As many bytes are replaced as are written, so the record keeps its length as long as the text
// ends inside it. Text running past the end would lengthen the record and break the comparison by
// size.
void put(std::string& record, size_t offset, std::string const& bytes) { record.replace(offset, bytes.size(), bytes); }

// The record every capture on `ifname` to `file` shares: the fixed flags, the
// packet count, the interface and the file.
std::string base_record(std::string const& ifname, std::string const& file, uint32_t packets, char detail) {
    // The length has to equal sizeof(qiv_monitor_cmd_s), or no comparison can succeed. The zero
    // fill also ends the texts put in later, since put() writes no terminator.
    std::string r(1372, '\0');
    // Offset 34 holds `detail`: the tests expect 2 when "detailed" is "true", and 1 when it is
    // "false" or absent.
    put(r, 32, std::string{1, 1, detail, 1});
    // The count is stored low byte first: 200 gives c8 00 00 00, and 1000 (0x3e8) gives e8 03 00
    // 00.
    put(r, 48,
        std::string{static_cast<char>(packets & 0xff), static_cast<char>((packets >> 8) & 0xff),
                    static_cast<char>((packets >> 16) & 0xff), static_cast<char>(packets >> 24)});
    r[52] = 1;
    // The name has the 32 bytes from 56 up to the flag at 88.
    put(r, 56, ifname);
    r[88] = 1;
    // The file field runs from 89 to 344, 256 bytes, so a name of 255 characters still leaves room
    // for its closing zero.
    put(r, 89, file);
    // This byte is 1 with or without a filter. The filter text starts right after it at 346 and
    // has 1024 bytes, up to offset 1370, which the tests set themselves when they expect a filter.
    r[345] = 1;
    return r;
}

json args_with(json extra) {
    json args = {{"interface", "gigabitethernet 1/0/1"}, {"file", "cap.pcap"}};
    // update() overwrites members that are already there, so a test can pass its own "interface"
    // and still keep the default file.
    args.update(extra);
    return args;
}

TEST(qiv_monitor_record, ethernet_filter_is_wrapped_for_vlan_tags) {
    qiv_monitor_cmd_s cmd;
    ASSERT_TRUE(fill_rexd_cmd(args_with({{"destination_port", "80"}, {"protocol", "tcp"}, {"packets", "200"}}), cmd));
    std::string expected = base_record("gi1_0_1", "cap.pcap", 200, 1);
    // The same terms appear three times: for untagged frames, for one VLAN tag and for two. In a
    // capture filter the word "vlan" shifts where the terms after it look in the packet, so one
    // plain copy would miss tagged traffic.
    put(expected, 346,
        "(dst port 80 && proto tcp) || (vlan && ((dst port 80 && proto tcp) || (vlan && (dst port 80 && proto "
        "tcp))))");
    expected[1370] = 1;
    EXPECT_EQ(record_bytes(cmd), expected);
}

TEST(qiv_monitor_record, tunnel_filter_is_plain) {
    qiv_monitor_cmd_s cmd;
    ASSERT_TRUE(fill_rexd_cmd(
        args_with({{"interface", "gre 1"}, {"destination_port", "80"}, {"protocol", "tcp"}, {"detailed", "true"}}),
        cmd));
    // With no "packets" argument the count is 1000. The gre interface takes the terms once,
    // without the VLAN wrapping of the ethernet case.
    std::string expected = base_record("gre1", "cap.pcap", 1000, 2);
    put(expected, 346, "dst port 80 && proto tcp");
    expected[1370] = 1;
    EXPECT_EQ(record_bytes(cmd), expected);
}

TEST(qiv_monitor_record, no_filter_leaves_the_field_zero) {
    qiv_monitor_cmd_s cmd;
    ASSERT_TRUE(fill_rexd_cmd(args_with({{"destination_mac", ""}, {"detailed", "false"}}), cmd));
    // An empty "destination_mac" counts as no filter, so both the text at 346 and the byte at 1370
    // stay zero.
    EXPECT_EQ(record_bytes(cmd), base_record("gi1_0_1", "cap.pcap", 1000, 1));
}

TEST(qiv_monitor_record, unknown_interface_or_oversized_filter_fails) {
    qiv_monitor_cmd_s cmd;
    EXPECT_FALSE(fill_rexd_cmd(args_with({{"interface", "nosuch 1"}}), cmd));
    // Ten terms of long host names: the wrapped filter does not fit 1024 bytes.
    std::string host(120, 'h');
    // The three terms make 125 + 129 + 129 characters plus two " && ", 391 in all. Wrapped for
    // ethernet they are repeated three times, more than 1173, which is over the limit; for gre the
    // 391 fit.
    json args = args_with({{"address", host}, {"destination_address", host}, {"source_address", host}});
    EXPECT_FALSE(fill_rexd_cmd(args, cmd));
    args["interface"] = "gre 1";
    EXPECT_TRUE(fill_rexd_cmd(args, cmd));  // plain, it fits
}

TEST(qiv_monitor_record, packet_count_that_is_no_number_throws) {
    qiv_monitor_cmd_s cmd;
    // A bad count leaves by exception and not by a false return, so a caller has to handle both
    // ways of failing. Text without digits and a number too large for the type throw different
    // exceptions.
    EXPECT_THROW(fill_rexd_cmd(args_with({{"packets", "many"}}), cmd), std::invalid_argument);
    EXPECT_THROW(fill_rexd_cmd(args_with({{"packets", "99999999999"}}), cmd), std::out_of_range);
}

TEST(qiv_monitor_filter, terms_in_their_fixed_order) {
    struct filter_case {
        json args;
        std::string filter;
    };
    // The order of the terms comes from the function and not from the arguments: "host_mac" is
    // given near the end but its term comes first. The protocol "arp" stands alone, while the
    // others get "proto" in front.
    filter_case const cases[] = {
        {json::object(), ""},
        {{{"protocol", "arp"}}, "arp"},
        {{{"protocol", "udp"}}, "proto udp"},
        {{{"destination_mac", ""}, {"port", "53"}}, "port 53"},  // an empty value adds no term
        {{{"source_port", "1"},
          {"destination_port", "2"},
          {"port", "3"},
          {"source_address", "10.0.0.1"},
          {"destination_address", "10.0.0.2"},
          {"address", "10.0.0.3"},
          {"source_mac", "00:00:00:00:00:01"},
          {"destination_mac", "00:00:00:00:00:02"},
          {"host_mac", "00:00:00:00:00:03"},
          {"protocol", "icmp"}},
         "ether host 00:00:00:00:00:03 && ether dst 00:00:00:00:00:02 && ether src 00:00:00:00:00:01 && host 10.0.0.3 "
         "&& dst host 10.0.0.2 && src host 10.0.0.1 && port 3 && dst port 2 && src port 1 && proto icmp"},
    };
    for (auto const& c : cases) EXPECT_EQ(qiv_monitor_filter_terms(c.args), c.filter) << c.args.dump();
}

class qiv_monitor_file : public ::testing::Test {
protected:
    bool accepted(std::string const& file) {
        json errors = json::array();
        // The check reports only through the array, so an empty array means the file was accepted.
        // A refusal must be exactly one error, and it must name the "file" field.
        qiv_monitor_validate_file(errors, file);
        if (errors.empty()) return true;
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns bool.
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]["name"], "file");
        return false;
    }
    testing_support::temp_root root_;
};

TEST_F(qiv_monitor_file, plain_names_and_paths_under_the_storages) {
    device::make_dirs(root_.path("/mnt/data/data/dir"));
    device::make_dirs(root_.path("/media/usb"));
    // The targets of "out" and "pw" are written without root_.path, so they lie off the storage.
    // The target of "in" goes through root_.path and therefore stays under it.
    ASSERT_EQ(::symlink("/tmp", root_.path("/mnt/data/data/out").c_str()), 0);
    ASSERT_EQ(::symlink(root_.path("/mnt/data/data/dir").c_str(), root_.path("/mnt/data/data/in").c_str()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", root_.path("/mnt/data/data/pw").c_str()), 0);
    struct file_case {
        std::string file;
        bool ok;
    };
    // "/mnt/data/datax" begins with the same characters as the storage, so the prefix must end at
    // a whole path component. A bare name needs no storage in front, but "." and ".." are refused.
    file_case const cases[] = {
        {"cap.pcap", true},
        {"/mnt/data/data/cap.pcap", true},
        {"/mnt/data/data/dir/cap.pcap", true},
        {"/mnt/data/data/in/cap.pcap", true},  // a link that stays on the storage
        {"/media/usb/cap.pcap", true},
        {"/media/hdd/cap.pcap", true},  // storage not mounted: nothing to escape through
        {"", false},
        {".", false},
        {"..", false},
        {"../cap.pcap", false},
        {"/mnt/data/data/../cap.pcap", false},
        {"/etc/passwd", false},
        {"/mnt/data/datax/cap.pcap", false},
        {"/mnt/data/data", false},
        {"/mnt/data/data/dir", false},           // an existing directory
        {"/mnt/data/data/pw", false},            // an existing link
        {"/mnt/data/data/out/cap.pcap", false},  // a link off the storage
        {"cap\n.pcap", false},
        {std::string(256, 'a'), false},  // would be cut in the record
        {std::string(255, 'a'), true},
    };
    for (auto const& c : cases) EXPECT_EQ(accepted(c.file), c.ok) << c.file;
}

rexd_operation monitor_op(uint32_t packets) {
    qiv_monitor_cmd_s cmd;
    // The whole struct is copied into the operation below, so it is cleared first; otherwise the
    // filter and the padding would hold leftover bytes.
    std::memset(&cmd, 0, sizeof cmd);
    cmd.packets = packets;
    std::strcpy(cmd.file, "/mnt/data/data/cap.pcap");
    rexd_operation op;
    op.id = 42;
    op.name = "gigabitethernet 1/0/1";
    op.type = kQivMonitorType;
    // The operation carries the record as raw bytes. The parser gets the total packet count and
    // the file path from here, as the tool's output in the cases below gives neither.
    op.data.assign(reinterpret_cast<uint8_t const*>(&cmd), reinterpret_cast<uint8_t const*>(&cmd) + sizeof cmd);
    return op;
}

TEST(qiv_monitor_output, chunks_become_notifications) {
    rexd_operation op = monitor_op(1000);
    json const ids = {{"id", 42u}, {"name", "gigabitethernet 1/0/1"}};
    // The message is taken by value and the operation's id and name are merged into the copy,
    // because all three kinds of notification carry them.
    auto with_ids = [&](json m) {
        m.update(ids);
        return m;
    };
    struct output_case {
        std::string chunk;
        json expected;
    };
    // A chunk holding both a "Got" line and the closing totals gives the result, not the progress.
    // The singular "1 packet captured" must be read as well as the plural. Text that is not
    // recognised, and a count too large to read, become InternalError instead of an exception.
    output_case const cases[] = {
        {"Got 25\r", {{"type", "progress"}, {"message", with_ids({{"packets", 25}, {"total_packets", 1000u}})}}},
        {"120 packets captured\n130 packets received by filter\n0 packets dropped by kernel\n",
         {{"type", "result"},
          {"message", with_ids({{"captured_packets", 120},
                                {"filtered_packets", 130},
                                {"dropped_packets", 0},
                                {"filepath", "/mnt/data/data/cap.pcap"}})}}},
        {"Got 1\n1 packet captured\n1 packets received by filter\n0 packets dropped by kernel\n",
         {{"type", "result"},
          {"message", with_ids({{"captured_packets", 1},
                                {"filtered_packets", 1},
                                {"dropped_packets", 0},
                                {"filepath", "/mnt/data/data/cap.pcap"}})}}},
        {"tcpdump: /mnt/data/data: Is a directory\n",
         {{"type", "error"}, {"message", with_ids({{"error", "DestinationPathIsDirectory"}})}}},
        {"tcpdump: listening on gi1_0_1\n", {{"type", "error"}, {"message", with_ids({{"error", "InternalError"}})}}},
        {"Got 99999999999\n", {{"type", "error"}, {"message", with_ids({{"error", "InternalError"}})}}},
    };
    for (auto const& c : cases) EXPECT_EQ(parse_monitor_output(c.chunk, op), c.expected) << c.chunk;
}

}  // namespace
