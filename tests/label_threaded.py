#!/usr/bin/env python3
"""Labels "threads" every CTest test of one test binary whose source starts a
thread or a process of its own, directly or through the test support it
includes (the scripted hub's thread, the simulated device, the harness, a
test's own std::thread).

Run after the binary is built and its tests discovered:
  label_threaded.py BINARY TESTS_FILE LEVEL TESTS_DIR BUILD_DIR OUTPUT
TESTS_FILE is the CTest script gtest_discover_tests wrote for BINARY; OUTPUT
becomes a CTest script that gives those tests the labels LEVEL and "threads".
A source file the binary names relative (a compiler cache's base directory)
is relative to BUILD_DIR, where the compiler ran.

A source starts threads when it, a header it includes from the tests
directory, or that header's own .cpp beside it, holds one of THREAD_MARKS.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

THREAD_MARKS = re.compile(r"\bstd::(j?thread|async)\b|\bpthread_create\b|\bfork\s*\(|\bposix_spawn|\bexec[lv]p?e?\s*\(")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def starts_threads(path, tests_dir, seen):
    """Whether `path` or what it includes from the tests directory starts a thread."""
    path = os.path.realpath(path)
    if path in seen:
        return seen[path]
    seen[path] = False
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except OSError:
        return False
    found = THREAD_MARKS.search(text) is not None
    stem, ext = os.path.splitext(path)
    if not found and ext == ".h" and os.path.exists(stem + ".cpp"):
        found = starts_threads(stem + ".cpp", tests_dir, seen)
    for name in INCLUDE.findall(text):
        if found:
            break
        for base in (os.path.dirname(path), tests_dir):
            candidate = os.path.join(base, name)
            if os.path.realpath(candidate).startswith(tests_dir + os.sep) and os.path.exists(candidate):
                found = starts_threads(candidate, tests_dir, seen)
                break
    seen[path] = found
    return found


def gtest_files(binary):
    """Full gtest name ("Suite.Name", "Prefix/Suite.Name/0") -> its source file."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "list.json")
        subprocess.run([binary, "--gtest_list_tests", "--gtest_output=json:" + out], check=True,
                       stdout=subprocess.DEVNULL, cwd=tmp)
        listing = json.load(open(out))
    files = {}
    for suite in listing.get("testsuites", []):
        for test in suite.get("testsuite", []):
            files[suite["name"] + "." + test["name"]] = test.get("file", "")
    return files


def main():
    binary, tests_file, level, tests_dir, build_dir, output = sys.argv[1:7]
    binary = os.path.abspath(binary)
    tests_dir = os.path.realpath(tests_dir)
    files = gtest_files(binary)
    seen = {}
    # add_test( [==[ctest name]==] binary [==[--gtest_filter=gtest name]==] ...
    added = re.findall(r"add_test\(\s*\[(=*)\[(.*?)\]\1\].*?--gtest_filter=(.*?)\]=*\]", open(tests_file).read())
    lines = ["# Written by label_threaded.py: the tests that start threads of their own."]
    for _, ctest_name, gtest_name in added:
        source = files.get(gtest_name)
        if source and not os.path.isabs(source):
            source = os.path.join(build_dir, source)
        if source and starts_threads(source, tests_dir, seen):
            lines.append("set_tests_properties([==[%s]==] PROPERTIES LABELS [==[%s;threads]==])" % (ctest_name, level))
    tmp = output + ".tmp"
    with open(tmp, "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(tmp, output)


if __name__ == "__main__":
    main()
