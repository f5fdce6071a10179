#!/usr/bin/env python3
"""Helpers of scripts/test.sh.

test_report.py targets BUILD_DIR [LABEL]
    Prints the build targets the tests run, read from the tests CMake wrote (the add_test lines
    of BUILD_DIR's CTest files, also before anything is built): every program or library a
    test's command names inside BUILD_DIR, and the program of each test program whose tests are
    not yet discovered (NAME_NOT_BUILT). Only names the build knows are printed. With LABEL,
    only what the tests carrying that CTest label run (as ctest lists them; every test program
    has a whole-program test with its labels, also before it is built).

test_report.py whole BUILD_DIR
    Prints a ctest name pattern (for -R) of every test of the build but the single GoogleTest
    tests (a command with --gtest_filter): the whole-program runs and every other test.

test_report.py plan BUILD_DIR ALONE_LIST OUT_FILE
    Writes the test numbers of the default preset's run to OUT_FILE, for ctest -I (a name
    pattern of over a thousand tests is too long for ctest): every test of the build but the
    single GoogleTest tests, and the single tests of the programs ALONE_LIST names (one program
    a line, # comments; scripts/alone_tests.txt). Prints how many of each.

test_report.py results JUNIT_FILE ALLOWED_SKIPS LOG [whole]
    Reads the JUnit file of a ctest run (--output-junit) and prints every failed test with the end
    of its output, and every skip that scripts/allowed_skips.txt does not allow: a test skips
    either as a whole (ctest reports it "not run") or inside a whole-program run (GoogleTest's
    "file:line: Skipped" followed by the reason, Qt Test's "SKIP   :"). The last line is
    "P passed F failed S skipped D disallowed". With `whole` (a run of the whole-program runs
    without the single tests) a passed whole-program run counts the tests it ran, as GoogleTest
    reports them, and a line before the last says so (a single test among them counts once; the
    shards of a program's run, NAME_shuffled_1 .. _N, are one program there).
    Exits 1 when a test failed or a skip was
    not allowed.

test_report.py --self-test
    Checks the reading of results on small JUnit files made for it.
"""

import fnmatch
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

OUTPUT_LINES = 60  # lines of a failed test's output shown; the log holds all of it

GTEST_RAN = re.compile(r"^\[==========\] (\d+) tests? from .* ran\.", re.MULTILINE)
GTEST_SKIPPED = re.compile(r"^\[  SKIPPED \] (\d+) tests?[.,]", re.MULTILINE)
NAMED_SKIP = re.compile(r"^\[ SKIP     \] (\S+)$", re.MULTILINE)
GTEST_SKIP = re.compile(r"^[^\n]*:\d+: Skipped\n([^\n]*)", re.MULTILINE)
QTEST_SKIP = re.compile(r"^SKIP   : \S+ (.*)$", re.MULTILINE)
ADD_TEST = re.compile(r"^\s*add_test\((.*)\)\s*$")
TOKEN = re.compile(r'"([^"]*)"|([^\s"()]+)')
# A whole-program run split in shards (kavel_tests SHARDS): NAME_shuffled_1 .. _N are one program.
SHARD = re.compile(r"(?<=_shuffled)_\d+$")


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


def whole(build_dir):
    """The tests without --gtest_filter in their command, as one ctest pattern."""
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    names = [test["name"] for test in json.loads(listing).get("tests", [])
             if not any(word.startswith("--gtest_filter=") for word in test.get("command", []))]
    # ctest's patterns take a backslash before any character as that character.
    print("^(%s)$" % "|".join(re.sub(r"([^A-Za-z0-9_])", r"\\\1", name) for name in names))
    return 0


def plan(build_dir, alone_list, out_file):
    """ctest -I numbers of the whole-program runs, the other tests, and the single tests of the
    listed programs. A test's number is its place in ctest's listing."""
    alone = set()
    with open(alone_list, encoding="utf-8") as f:
        for line in f:
            line = line.partition("#")[0].strip()
            if line:
                alone.add(line)
    listing = subprocess.run(["ctest", "--test-dir", build_dir, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    numbers = []
    singles = others = 0
    for number, test in enumerate(json.loads(listing).get("tests", []), start=1):
        command = test.get("command", [])
        if not any(word.startswith("--gtest_filter=") for word in command):
            others += 1
        elif command and os.path.basename(command[0]) in alone:
            singles += 1
        else:
            continue
        numbers.append(str(number))
    with open(out_file, "w", encoding="utf-8") as out:
        # Start, end and stride 0: only the numbers that follow.
        out.write("0,0,0," + ",".join(numbers) + "\n")
    print(f"{others} whole-program runs and other tests, {singles} single tests of "
          f"{len(alone)} programs")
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
    """(test name or None, reason) of every skip in the output. Inside a whole-program run each
    skipped test is named after its reason (testing/src/RunningTest.cpp); a skip without such a
    line belongs to the ctest test itself."""
    names = [(m.start(), m.group(1)) for m in NAMED_SKIP.finditer(output)]
    reasons = []
    for m in GTEST_SKIP.finditer(output):
        named = next((name for at, name in names if at > m.start()), None)
        reasons.append((named, m.group(1).strip()))
    reasons += [(None, m.group(1).strip()) for m in QTEST_SKIP.finditer(output)]
    if case.find("skipped") is not None and not reasons:
        reasons.append((None, ""))  # ctest did not run it and the test named no reason
    return reasons


def results(junit, allowed_file, log, mode=None):
    allowed = read_allowed(allowed_file)
    passed = failed = skipped = disallowed = disabled = 0
    programs = set()
    inside = others = 0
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
        # A test switched off (CTest's DISABLED property, a gtest DISABLED_ name) ran nothing; a
        # skipped test is "notrun" with a skipped element, and its reason is checked below.
        if status == "disabled":
            disabled += 1
            print(f"DISABLED {name}")
            continue
        reasons = skip_reasons(case, output)
        # The program's own summary is its last (a test may run the program again in a child).
        # A single GoogleTest test (ctest runs it with a filter) counts once.
        single = "Note: Google Test filter = " in output
        ran = list(GTEST_RAN.finditer(output))[-1:] if mode == "whole" and not single else []
        ran = ran[0] if ran else None
        if case.find("skipped") is not None:
            skipped += 1
        elif ran:
            skips = GTEST_SKIPPED.search(output, ran.end())
            programs.add(SHARD.sub("", name))
            inside += int(ran.group(1))
            skipped += int(skips.group(1)) if skips else 0
            passed += int(ran.group(1)) - (int(skips.group(1)) if skips else 0)
        else:
            passed += 1
            others += 1
        for named, reason in reasons:
            if any((fnmatch.fnmatchcase(name, pattern) or
                    (named and fnmatch.fnmatchcase(named, pattern))) and reason == why
                   for pattern, why in allowed):
                continue
            disallowed += 1
            shown = f'"{reason}"' if reason else "no reason given"
            where = f"{name} ({named})" if named else name
            print(f"SKIPPED {where}: {shown}, not a reason scripts/allowed_skips.txt allows "
                  "(a package a test needs belongs in scripts/packages.txt)")
    if failed or disallowed:
        print(f"(every test's whole output is in {log})")
    if mode == "whole":
        print(f"(each test program ran whole, shuffled: {len(programs)} programs passed with "
              f"{inside} tests, counted one by one; {others} other tests passed)")
    if disabled:
        print(f"({disabled} tests are switched off and did not run)")
    print(f"{passed} passed {failed} failed {skipped} skipped {disallowed} disallowed")
    return 1 if failed or disallowed else 0


def self_test():
    """Reads small JUnit files made for it: skips inside a whole-program run are told by the test
    that skipped, a whole-program run counts the tests of its own summary (not of a child run of
    the program inside it), and a failure shows the end of its output."""
    import contextlib
    import io
    import tempfile

    def case(name, output, failed=False, status=None):
        status = status or ("fail" if failed else "run")
        failure = '<failure message="failed"/>' if failed else ""
        text = output.replace("&", "&amp;").replace("<", "&lt;")
        return f'<testcase name="{name}" status="{status}" time="1">{failure}' \
               f"<system-out>{text}</system-out></testcase>"

    whole_run = ("x_test.cpp:10: Skipped\nno second file system at /dev/shm\n"
                 "[ SKIP     ] FileTest.RenameMovesFileToAnotherFileSystem\n"
                 "[==========] 1 test from 1 test suite ran. (1 ms total)\n"  # a child's run
                 "y_test.cpp:20: Skipped\nno zip program\n[ SKIP     ] ZipTest.NeedsZip\n"
                 "[==========] 12 tests from 3 test suites ran. (5 ms total)\n"
                 "[  PASSED  ] 10 tests.\n[  SKIPPED ] 2 tests.\n")
    stopped = ("==1==ERROR: AddressSanitizer: heap-use-after-free\n"
               "[ STOPPED  ] Bad.Read (the sanitizer stopped the program in this test)\n")
    cases = [
        ("a whole-program run", [case("p_tests_shuffled", whole_run), case("p_exports", "ok")],
         "whole", 1, "11 passed 0 failed 2 skipped 1 disallowed",
         ['SKIPPED p_tests_shuffled (ZipTest.NeedsZip): "no zip program"',
          "1 programs passed with 12 tests, counted one by one; 1 other tests passed"],
         ["FileTest"]),
        ("single tests beside whole-program runs",
         [case("p_tests_shuffled", whole_run),
          case("FileTest.Copies", "Note: Google Test filter = FileTest.Copies\n"
               "[==========] 1 test from 1 test suite ran. (1 ms total)\n[  PASSED  ] 1 test.\n")],
         "whole", 1, "11 passed 0 failed 2 skipped 1 disallowed",
         ["1 programs passed with 12 tests, counted one by one; 1 other tests passed"], []),
        ("a program run in shards",
         [case("j_tests_shuffled_1", whole_run), case("j_tests_shuffled_2", whole_run)],
         "whole", 1, "20 passed 0 failed 4 skipped 2 disallowed",
         ["1 programs passed with 24 tests, counted one by one; 0 other tests passed",
          'SKIPPED j_tests_shuffled_2 (ZipTest.NeedsZip): "no zip program"'], []),
        ("a run stopped by the sanitizer", [case("q_tests_shuffled", stopped, failed=True)],
         "whole", 1, "0 passed 1 failed 0 skipped 0 disallowed",
         ["FAILED q_tests_shuffled", "[ STOPPED  ] Bad.Read"], []),
        ("single tests", [case("FileTest.RenameMovesFileToAnotherFileSystem",
                               "x_test.cpp:10: Skipped\nno second file system at /dev/shm\n"),
                          case("ZipTest.NeedsZip", "y_test.cpp:20: Skipped\nno zip program\n")],
         None, 1, "2 passed 0 failed 0 skipped 1 disallowed",
         ['SKIPPED ZipTest.NeedsZip: "no zip program"'], ["FileTest", "programs passed"]),
        ("a test switched off", [case("A.Runs", "ok"), case("A.DISABLED_Off", "", status="disabled")],
         None, 0, "1 passed 0 failed 0 skipped 0 disallowed",
         ["DISABLED A.DISABLED_Off", "1 tests are switched off"], []),
        ("a skip is not a test switched off",
         [case("B.Skips", "b_test.cpp:5: Skipped\nno reason to\n", status="notrun")
          .replace("<system-out>", "<skipped/><system-out>")],
         None, 1, "0 passed 0 failed 1 skipped 1 disallowed",
         ['SKIPPED B.Skips: "no reason to"'], ["DISABLED"]),
    ]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="test-report-") as folder:
        allowed = os.path.join(folder, "allowed.txt")
        with open(allowed, "w", encoding="utf-8") as out:
            out.write("FileTest.RenameMovesFileToAnotherFileSystem | no second file system at "
                      "/dev/shm\n")
        junit = os.path.join(folder, "junit.xml")
        for name, cases_xml, mode, want_code, want_last, want, unwanted in cases:
            with open(junit, "w", encoding="utf-8") as out:
                out.write("<testsuite>%s</testsuite>" % "".join(cases_xml))
            text = io.StringIO()
            with contextlib.redirect_stdout(text):
                code = results(junit, allowed, "LOG", *([mode] if mode else []))
            lines = text.getvalue().rstrip("\n").split("\n")
            problems = [f"missing {w!r}" for w in want if w not in text.getvalue()]
            problems += [f"unwanted {u!r}" for u in unwanted if u in text.getvalue()]
            if code != want_code:
                problems.append(f"exit {code}, want {want_code}")
            if lines[-1] != want_last:
                problems.append(f"last line {lines[-1]!r}, want {want_last!r}")
            if problems:
                failures += 1
                print(f"self-test {name}: {'; '.join(problems)}\n{text.getvalue()}")
    print(f"self-test: {len(cases) - failures} of {len(cases)} cases passed")
    return 1 if failures else 0


def main(argv):
    if len(argv) in (3, 4) and argv[1] == "targets":
        return targets(*argv[2:])
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) == 5 and argv[1] == "plan":
        return plan(*argv[2:])
    if len(argv) == 3 and argv[1] == "whole":
        return whole(argv[2])
    if len(argv) in (5, 6) and argv[1] == "results" and argv[5:] in ([], ["whole"]):
        return results(*argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
