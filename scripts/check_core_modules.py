#!/usr/bin/env python3
"""Checks the line between what a core module offers and what it keeps.

Usage: check_core_modules.py ROOT [COMPILE_COMMANDS]
       check_core_modules.py --self-test   (the check run on a small tree made for it)
  ROOT: the source tree
  COMPILE_COMMANDS: the build's compile_commands.json, to check the include paths the modules'
        sources are really compiled with

A core module is app/Core/<Module>/ or its Qt side app/Core/<Module>/qt/, each with include/
(public) and src/ (private). Fails when:
- a module's source is compiled with another module's src/ on its include path (also when it is
  compiled as part of a unit of several sources, CMake's Unity/unity_N_cxx.cxx);
- a public header includes a header that is found only in its module's src/ (the public header
  would drag a private one along);
- a source of one module includes a header that is found only in another module's src/;
- a Qt-free public header (not under qt/) names a Qt type.
"""

import json
import os
import re
import shlex
import sys

UNITY_RE = re.compile(r"[/\\]Unity[/\\]unity_\d+_cxx\.cxx$")
UNITY_INCLUDE_RE = re.compile(r'^#include "([^"]+)"$', re.M)
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
QT_RE = re.compile(r'\bQ(?:String|StringList|Object|Widget|Image|Rect|Byte[A-Z]\w*)\b|#\s*include\s*<Q')


def modules(root):
    core = os.path.join(root, "app", "Core")
    found = []
    for name in sorted(os.listdir(core)) if os.path.isdir(core) else []:
        for folder in (os.path.join(core, name), os.path.join(core, name, "qt")):
            if os.path.isdir(os.path.join(folder, "include")) or os.path.isdir(
                    os.path.join(folder, "src")):
                found.append(folder)
    return found


def files_under(folder, suffixes=(".h", ".cpp")):
    for dirpath, _, names in os.walk(folder):
        for name in names:
            if name.endswith(suffixes):
                yield os.path.join(dirpath, name)


def unit_sources(compiled):
    """The sources a compile command compiles: the file itself, or the sources a unit of the
    build (CMake's Unity/unity_N_cxx.cxx) includes."""
    if not UNITY_RE.search(compiled):
        return [compiled]
    text = open(compiled, encoding="utf-8", errors="replace").read()
    return [os.path.normpath(os.path.join(os.path.dirname(compiled), name))
            for name in UNITY_INCLUDE_RE.findall(text)]


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    problems = []
    mods = modules(root)
    if len(argv) == 3:
        privates = {os.path.join(m, "src") for m in mods}
        for entry in json.load(open(argv[2], encoding="utf-8")):
            compiled = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
            words = entry.get("arguments") or shlex.split(entry["command"])
            dirs = [w[2:] for w in words if w.startswith("-I") and len(w) > 2]
            dirs += [words[i + 1] for i, w in enumerate(words[:-1]) if w in ("-I", "-isystem")]
            for source in unit_sources(compiled):
                owner = max((m for m in mods
                             if source.startswith(os.path.join(m, "src") + os.sep)),
                            key=len, default=None)
                if owner is None:
                    continue  # tests, fuzz targets and benchmarks may reach inside
                for d in dirs:
                    d = os.path.normpath(os.path.join(entry["directory"], d))
                    if d in privates and d != os.path.join(owner, "src"):
                        problems.append(f"{os.path.relpath(source, root)}: compiled with "
                                        f"{os.path.relpath(d, root)} on its include path")

    for mod in mods:
        inc, src = os.path.join(mod, "include"), os.path.join(mod, "src")
        private_only = lambda name, s=src, i=inc: (os.path.isfile(os.path.join(s, name))
                                                   and not os.path.isfile(os.path.join(i, name)))
        for header in files_under(inc, (".h",)):
            text = open(header, encoding="utf-8", errors="replace").read()
            rel = os.path.relpath(header, root)
            for name in INCLUDE_RE.findall(text):
                if private_only(name):
                    problems.append(f"{rel}: public header includes private {name}")
            if not mod.endswith(os.sep + "qt") and QT_RE.search(text):
                problems.append(f"{rel}: a Qt-free header names a Qt type")
        # Every other module, a module's own Qt side included.
        for other in mods:
            if other == mod:
                continue
            for source in list(files_under(os.path.join(other, "src"))) + list(
                    files_under(os.path.join(other, "include"))):
                text = open(source, encoding="utf-8", errors="replace").read()
                for name in INCLUDE_RE.findall(text):
                    if private_only(name):
                        problems.append(f"{os.path.relpath(source, root)}: includes {name}, "
                                        f"private to {os.path.relpath(mod, root)}")
    for p in problems:
        print(p)
    print(f"{len(mods)} core modules checked, {len(problems)} problems")
    return 1 if problems else 0


def self_test():
    """Runs the compile-command check on a small tree: a module source compiled alone or inside a
    unit with another module's src/ on its path is reported, and with its own src/ it is not."""
    import contextlib
    import io
    import shutil
    import tempfile

    root = tempfile.mkdtemp(prefix="core-modules-")
    try:
        for path in ("app/Core/A/include/A.h", "app/Core/A/src/A1.cpp", "app/Core/A/src/A2.cpp",
                     "app/Core/B/include/B.h", "app/Core/B/src/B.cpp"):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            open(os.path.join(root, path), "w", encoding="utf-8").close()
        unit_dir = os.path.join(root, "build", "A.dir", "Unity")
        os.makedirs(unit_dir)
        unit = os.path.join(unit_dir, "unity_0_cxx.cxx")
        with open(unit, "w", encoding="utf-8") as out:
            for name in ("A1.cpp", "A2.cpp"):
                out.write(f'/* generated */\n#include "{root}/app/Core/A/src/{name}"\n')

        def check(entries):
            commands = os.path.join(root, "build", "compile_commands.json")
            with open(commands, "w", encoding="utf-8") as out:
                json.dump([{"directory": root, "file": f, "command": f"c++ {flags} -c {f}"}
                           for f, flags in entries], out)
            text = io.StringIO()
            with contextlib.redirect_stdout(text):
                code = main([sys.argv[0], root, commands])
            return code, text.getvalue()

        own = f"-I{root}/app/Core/A/src -I{root}/app/Core/B/include"
        other = f"-I{root}/app/Core/A/src -I {root}/app/Core/B/src"
        cases = [
            ("alone, own paths", [(f"{root}/app/Core/A/src/A1.cpp", own)], 0, []),
            ("alone, another's src/", [(f"{root}/app/Core/A/src/A1.cpp", other)], 1,
             ["app/Core/A/src/A1.cpp: compiled with app/Core/B/src"]),
            ("unit, own paths", [(unit, own)], 0, []),
            ("unit, another's src/", [(unit, other)], 1,
             ["app/Core/A/src/A1.cpp: compiled with app/Core/B/src",
              "app/Core/A/src/A2.cpp: compiled with app/Core/B/src"]),
        ]
        failures = 0
        for name, entries, want_code, want_lines in cases:
            code, text = check(entries)
            missing = [line for line in want_lines if line not in text]
            if code != want_code or missing:
                failures += 1
                print(f"self-test {name}: exit {code} (want {want_code}), missing {missing}\n{text}")
        print(f"self-test: {len(cases) - failures} of {len(cases)} cases passed")
        return 1 if failures else 0
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    sys.exit(main(sys.argv))
