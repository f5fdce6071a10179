#!/usr/bin/env python3
"""Helpers of scripts/test.sh.

test_report.py targets BUILD_DIR [LABEL]
    Prints the build targets the tests run, read from the tests CMake wrote (the add_test lines
    of BUILD_DIR's CTest files, also before anything is built): every program or library a
    test's command names inside BUILD_DIR, and the program of each test program whose tests are
    not yet discovered (NAME_NOT_BUILT). Only names the build knows are printed. With LABEL,
    only what the tests carrying that CTest label run (as ctest lists them; every test program
    has a whole-program test with its labels, also before it is built).

test_report.py results JUNIT_FILE ALLOWED_SKIPS LOG
    Reads the JUnit file of a ctest run (--output-junit) and prints every failed test with the end
    of its output, and every skip that scripts/allowed_skips.txt does not allow: a test skips
    either as a whole (ctest reports it "not run") or inside a whole-program run (GoogleTest's
    "file:line: Skipped" followed by the reason, Qt Test's "SKIP   :"). The last line is
    "P passed F failed S skipped D disallowed". Exits 1 when a test failed or a skip was not allowed.
"""

import fnmatch
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

OUTPUT_LINES = 60  # lines of a failed test's output shown; the log holds all of it

GTEST_SKIP = re.compile(r"^[^\n]*:\d+: Skipped\n([^\n]*)", re.MULTILINE)
QTEST_SKIP = re.compile(r"^SKIP   : \S+ (.*)$", re.MULTILINE)
ADD_TEST = re.compile(r"^\s*add_test\((.*)\)\s*$")
TOKEN = re.compile(r'"([^"]*)"|([^\s"()]+)')


def add_test_lines(build_dir):
    """(test name, command words) of every add_test line of the build's CTest files."""
    for folder, subfolders, files in os.walk(build_dir):
        subfolders[:] = [d for d in subfolders if d != "CMakeFiles"]
        for file in files:
            if file == "CTestTestfile.cmake" or file.endswith(("_include.cmake", "_tests.cmake")):
                with open(os.path.join(folder, file), encoding="utf-8", errors="replace") as f:
                    for line in f:
                        match = ADD_TEST.match(line)
                        if match:
                            words = [quoted or bare for quoted, bare in
                                     TOKEN.findall(match.group(1))]
                            if words:
                                name = re.sub(r"^\[=*\[|\]=*\]$", "", words[0])
                                yield name, words[1:]


def labelled_commands(build_dir, label):
    """The command words of every test carrying the label. ctest lists the tests with their
    labels, but names no command for a program not built yet: that one is read from its
    add_test line."""
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "-L", "^%s$" % re.escape(label),
                              "--show-only=json-v1"], check=True, capture_output=True,
                             text=True).stdout
    lines = None
    for test in json.loads(listing).get("tests", []):
        if test.get("command"):
            yield from test["command"]
            continue
        if lines is None:
            lines = dict(add_test_lines(build_dir))
        yield from lines.get(test.get("name"), [])


def targets(build_dir, label=None):
    build_dir = os.path.abspath(build_dir)
    prefix = build_dir + os.sep
    known = set()
    # The build file first, as the build would: a source folder added or removed since the last
    # configure (the globs are checked here) changes which targets exist.
    subprocess.run(["ninja", "-C", build_dir, "build.ninja"], check=True, capture_output=True)
    listing = subprocess.run(["ninja", "-C", build_dir, "-t", "targets", "all"], check=True,
                             capture_output=True, text=True).stdout
    for line in listing.splitlines():
        name, sep, _ = line.partition(": ")
        if sep:
            known.add(name)
    wanted = set()
    if label is not None:
        for word in labelled_commands(build_dir, label):
            if word.startswith(prefix):
                wanted.add(os.path.relpath(word, build_dir))
        for name in sorted(wanted & known):
            print(name)
        return 0
    for _, words in add_test_lines(build_dir):
        for word in words:
            if word.startswith(prefix):
                wanted.add(os.path.relpath(word, build_dir))
            elif word.endswith("_NOT_BUILT"):
                wanted.add(word[: -len("_NOT_BUILT")])
    for name in sorted(wanted & known):
        print(name)
    return 0


def read_allowed(path):
    """(test name pattern, reason) pairs; '*' in a name matches any text."""
    allowed = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, sep, reason = line.partition("|")
            if not sep:
                raise SystemExit(f"{path}: a line needs 'test name | reason': {line}")
            allowed.append((name.strip(), reason.strip()))
    return allowed


def skip_reasons(case, output):
    reasons = [m.group(1).strip() for m in GTEST_SKIP.finditer(output)]
    reasons += [m.group(1).strip() for m in QTEST_SKIP.finditer(output)]
    if case.find("skipped") is not None and not reasons:
        reasons.append("")  # ctest did not run it and the test named no reason
    return reasons


def results(junit, allowed_file, log):
    allowed = read_allowed(allowed_file)
    passed = failed = skipped = disallowed = 0
    for case in ET.parse(junit).getroot().iter("testcase"):
        name = case.get("name", "")
        output = case.findtext("system-out") or ""
        status = case.get("status", "")
        if status == "fail" or case.find("failure") is not None:
            failed += 1
            lines = output.rstrip("\n").split("\n")
            print(f"FAILED {name} ({float(case.get('time', 0)):.1f} s); the end of its output:")
            for line in lines[-OUTPUT_LINES:]:
                print(f"    {line}")
            continue
        reasons = skip_reasons(case, output)
        if case.find("skipped") is not None:
            skipped += 1
        else:
            passed += 1
        for reason in reasons:
            if any(fnmatch.fnmatchcase(name, pattern) and reason == why for pattern, why in allowed):
                continue
            disallowed += 1
            shown = f'"{reason}"' if reason else "no reason given"
            print(f"SKIPPED {name}: {shown}, not a reason scripts/allowed_skips.txt allows "
                  "(a package a test needs belongs in scripts/packages.txt)")
    if failed or disallowed:
        print(f"(every test's whole output is in {log})")
    print(f"{passed} passed {failed} failed {skipped} skipped {disallowed} disallowed")
    return 1 if failed or disallowed else 0


def main(argv):
    if len(argv) in (3, 4) and argv[1] == "targets":
        return targets(*argv[2:])
    if len(argv) == 5 and argv[1] == "results":
        return results(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
