#!/usr/bin/env python3
"""Writes the starting corpora of the fuzz targets into fuzz/corpus/<target>/
from what the tests send and answer: method strings, argument members,
command texts and hub payloads found in tests/ (and the simulated device's
own command texts). Run it from anywhere; it replaces nothing that exists."""
import hashlib
import json
import os
import re
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "fuzz", "corpus")


def sources(*dirs):
    for d in dirs:
        for base, _, files in os.walk(os.path.join(ROOT, d)):
            for f in files:
                if f.endswith((".cpp", ".h")):
                    with open(os.path.join(base, f), encoding="utf-8", errors="replace") as fh:
                        yield fh.read()


def unescape(text):
    try:
        return text.encode("utf-8").decode("unicode_escape").encode("latin-1")
    except (UnicodeDecodeError, UnicodeEncodeError):
        return text.encode("utf-8")


def write(target, data):
    d = os.path.join(OUT, target)
    os.makedirs(d, exist_ok=True)
    name = os.path.join(d, hashlib.sha1(data).hexdigest())
    if not os.path.exists(name):
        with open(name, "wb") as fh:
            fh.write(data)


test_text = "\n".join(sources("tests"))
device_text = "\n".join(sources("devsim"))

# Argument members of the tests' requests: {"key", "text"} pairs.
members = {}
for key, value in re.findall(r'\{"([a-z_][a-z_0-9\-]*)", "([^"\\]*)"\}', test_text):
    members.setdefault(key, value)
for key in ("ids", "members", "ssids", "list"):
    members[key] = ["p1", "p2"]
for key in ("sid", "session_id", "pid", "limit", "offset", "timer", "index"):
    members[key] = 1
members.pop("user", None)
args_common = json.dumps(members).encode()

# Hub payloads of the tests: JSON texts, names, refusals.
payloads = set()
for text in re.findall(r'push_ok\(R"\((.*?)\)"', test_text):
    payloads.add(text.encode())
for text in re.findall(r'push_ok\("([^"]*)"', test_text):
    payloads.add(unescape(text))
payloads = sorted(payloads)[:40]

commands = sorted(set(unescape(t) for t in re.findall(r'"((?:@A\|CA\||[a-z#][^"]*?)#\|[A-Z_]+[^"]*)"',
                                                      test_text + device_text)))


def reply(status, payload, flags=0):
    return struct.pack("<BBH", flags, status, len(payload)) + payload


def request_seed(index, user_form, args, script=b""):
    return struct.pack("<HB", index, user_form) + struct.pack("<H", len(args)) + args + b"\x00" + script


with open(os.path.join(ROOT, "tests", "data", "methods.txt")) as fh:
    methods = [line.split()[0] for line in fh if line.strip()]
for i in range(len(methods)):
    write("request", request_seed(i, 0, b"{}"))
    write("request", request_seed(i, 0, args_common, reply(0, b"") * 3))
    write("request", request_seed(i, 1, args_common, reply(1, b"refused\x00")))
for i, p in enumerate(payloads):
    write("request", request_seed(i * 7 % len(methods), 0, args_common, reply(0, p + b"\x00") * 2))

# Reads answered with lists of records of every size the record layouts
# have (flag 16: the record three times); a merge keeps those whose size a
# reader takes.
sizes = sorted(set(int(n) for n in re.findall(r"static_assert\(sizeof\(\w+\) == (\d+)",
                                              "\n".join(sources("platform/include", "src")))))
for i, m in enumerate(methods):
    if not re.search(r"get_all|get_one|\.get$|list|info", m):
        continue
    for size in sizes:
        if 5 <= size <= 4096:
            record = (b"\x00" * 4 + b"\x01" + b"a\x00" * size)[:size]
            write("request", request_seed(i, 0, args_common, reply(0, record, flags=16 | 32)))

# Decoders: byte 0 the decoder, bytes 1..3 status, record size, maximum.
for size_byte in (0, 1, 20, 100):
    size = 5 + size_byte * 3
    record = b"\x00" * 4 + b"\x01" + b"name\x00".ljust(size - 5, b"\x00")
    for which in (0, 1, 8, 9):
        write("decoders", bytes([which, 0, size_byte, 10]) + record * 2)
        write("decoders", bytes([which, 0, size_byte, 10]) + record[:-1])
# Decoder 10: the device readers, byte 2 their index in the target's table
# (in its order), each given two whole records of its own size (texts, and
# every byte set) and a record cut short.
layouts = dict((name, int(size)) for name, size in re.findall(r"static_assert\(sizeof\((\w+)\) == (\d+)",
                                                                "\n".join(sources("platform/include"))))
device_readers = ["QIVinfo_wlc_sa_ap_s", "QIVinfo_wlc_connected_ap_vap_s", "QIVconfig_wlc_ssid_s",
                  "QIVconfig_wlc_ssid_band_s", "QIVconfig_object_group_mac_s", "QIVconfig_wlc_wids_profile_s",
                  "QIVconfig_wlc_portal_profile_s", "QIVconfig_wlc_policy_profile_ap_s",
                  "QIVconfig_wlc_ap_ssid_profile_override_s", "QIVconfig_wlc_ap_ssid_profile_override_band_s",
                  "QIVconfig_wlc_radio_2g_profile_s", "QIVconfig_wlc_radio_5g_profile_s",
                  "QIVconfig_wlc_radio_6g_profile_s", "QIVconfig_wlc_approfile_s",
                  "QIVconfig_wlc_approfile_wlc_connections_address_s", "QIVconfig_radius_vserver_s",
                  "QIVconfig_radius_vserver_ssid_profile_s", "QIVconfig_object_group_network_iprange_s",
                  "QIVconfig_softgre_controller_s"]
for index, layout in enumerate(device_readers):
    size = layouts[layout]
    texts = (b"\x00" * 4 + b"\x01" + b"a1\x00" * size)[:size]
    full = b"\x00" * 4 + b"\x01" + b"\xff" * (size - 5)
    single = layout == "QIVconfig_softgre_controller_s"
    write("decoders", bytes([10, 0, index, 0]) + (texts if single else texts * 2))
    write("decoders", bytes([10, 0, index, 0]) + full)
    write("decoders", bytes([10, 0, index, 0]) + texts[:-1])
head = struct.pack("<IIII", 0, 0, 2, 0)
entry = struct.pack("<I", 5) + b"first" + struct.pack("<I", 6) + b"second"
write("decoders", bytes([2, 0, 0, 0]) + head + entry * 2)
for p in payloads:
    write("decoders", bytes([3, 0, 0, 0]) + p)
    write("decoders", bytes([7, 0, 0, 0]) + p)
write("decoders", bytes([4, 0, 0, 0]) + b"p1 p2  p3 \x00tail")
dir_record = b"file.txt".ljust(256, b"\x00") + struct.pack("<I", 1) + b"KB\x00" + b"".ljust(16, b"\x00") + \
    struct.pack("<ddq", 12.0, 0.0, 1700000000)
write("decoders", bytes([5, 0, 0, 0]) + dir_record * 2)
history = struct.pack("<III", 1, 0, 0) + struct.pack("<I", 2) + b"\x00" * 4 + b"done".ljust(1051, b"\x00")
write("decoders", bytes([6, 0, 0, 0]) + history)
write("decoders", bytes([7, 0, 0, 0]) + b'{"limit": "10", "offset": "0", "filter_parameter": {"a": 1}, "key": "k", "order": "asc"}')

# The configuration manager: command texts, transactions, files.
for c in commands:
    write("cfg_grammar", b"\x00" + c)
    write("cfg_grammar", b"\x01" + c)
write("cfg_grammar", b"\x00" + b"\x00".join(commands[:20]))
write("cfg_grammar", b"\x01#!/usr/bin/clish\n" + b"\n".join(c for c in commands if b"\n" not in c and not c.startswith(b"@")))

# The harness's bodies.
for body in (b'{"username": "admin", "password": "secret"}', b'{"username": 1}', b"not json"):
    write("webd_bodies", b"\x00" + body)
for m in methods[:40] + ["auth.login", "configuration.edit_mode.enable"]:
    write("webd_bodies", b"\x01" + json.dumps({"method": m, "args": members}).encode())
write("webd_bodies", b'\x01{"method": "x", "args": [1]}')

# Dictionaries: the argument members and the grammar's words.
def write_dict(target, tokens):
    with open(os.path.join(ROOT, "fuzz", target + ".dict"), "w") as fh:
        for t in sorted(set(tokens)):
            fh.write('"' + "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else "\\x%02x" % ord(c)
                                   for c in t) + '"\n')


write_dict("request", ['"%s":' % k for k in members] + ['"|"', '"#"', '"\\u0000"', "18446744073709551616",
                                                          "-9223372036854775809", "1e400", "null", "true", "[]",
                                                          "{}"])
# The device readers' addresses (version, then the address bytes) and a
# record's valid flag, to be put anywhere in a record.
write_dict("decoders", ["\x01\x00\x00\x00\xc0\xa8\x01\x01", "\x01\x00\x00\x00\x0a\x00\x00\xff",
                        "\x02\x00\x00\x00\xfe\x80" + "\x00" * 13 + "\x01",
                        "\x02\x00\x00\x00" + "\x00" * 15 + "\x01", "\x04\x00\x00\x00", "\x00\x00\x00\x00\x01"])
write_dict("cfg_grammar", re.findall(r'\b(?:OBJ|ATTR)_[A-Z_]+\b', device_text) +
           ["|#|", "@A|CA|", "@JSON|", "@UPRE|", "@NOENDGC|", "CA|", "RU|", "#!/usr/bin/clish\n", "\n"] +
           [p for c in commands for p in c.decode("latin-1").split("|") if 2 < len(p) < 40])
