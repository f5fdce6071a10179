#!/usr/bin/env python3
"""Finds include cycles between the modules and between the libraries of the tree.

Usage: check_module_cycles.py [ROOT] [--known FILE]
       check_module_cycles.py --self-test   (the scan run on small trees made for it)
  ROOT: the source tree (default: this script's parent folder)
  FILE: cycles known before this check existed, one a line (its members, separated by spaces);
        a cycle among members of one known line is reported but does not fail the check, a
        known line no longer found is reported so that it can be struck

A library is a folder with its own CMakeLists.txt (base, document, engine, engine/libs/screencodec,
pluginfw, each pen plug-in under pens/, app/Core/<Module>, the program's folder, ...). A module is
one folder under a library's src/ (document/src/PageDoc) or under its qt/ (the engine's windows:
engine/qt/CanvasView); a library whose sources lie directly in src/ is one module itself, and so
is any other source folder. A public header belongs to the module whose name is its folder under
include/ (include/Module/Name.h), or to the module named Name, or to the module holding Name.cpp
(a src/ module before a qt/ one), or to the library when it has only one module; otherwise (an
interface header of its own, such as the plug-in interface the engine and the pens share) it
belongs to no module, and what includes it reaches what it includes.

An include is looked for beside the includer (quoted ones), then in its library's src/, include/
and qt/ folders and the library's own folder, then in the other libraries' include/ and qt/
folders (the engine's windows are included by the program as "Module/Name.h").

Every #include of the library code (tests, fuzz targets, benchmarks and build folders are left
out) that names a file of the tree is an arrow from the includer's module to the included file's
module, and from library to library. Prints each cycle with one include line for each of its
arrows and exits 1 when there is one; new libraries and modules are found without naming them
here.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")
SKIPPED_DIRS = {".git", "tests", "fuzz", "bench", "testing", "cmake", "scripts", ".ci"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The folders of a library whose sub-folders are modules: its sources, and its windows (the
# engine's engine/qt/<Module>/).
MODULE_PARENTS = ("src", "qt")


def first_module(lib, folders):
    """Of the module folders of one name, the one under src/ (the logic the window holds)."""
    src = os.path.join(lib, "src") + os.sep
    return sorted(folders, key=lambda folder: (not folder.startswith(src), folder))[0]


def source_files(root):
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames
                             if d not in SKIPPED_DIRS and not d.startswith("build")
                             and not (rel == "." and d.startswith(".")))
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel, name))


def library_of(path, root):
    """The nearest folder above the file (the tree's root aside) with a CMakeLists.txt."""
    parts = path.split(os.sep)
    for i in range(len(parts) - 1, 0, -1):
        folder = os.path.join(root, *parts[:i])
        if os.path.isfile(os.path.join(folder, "CMakeLists.txt")):
            return os.path.join(*parts[:i])
    return None


class Tree:
    def __init__(self, root):
        self.root = root
        self.files = [f for f in source_files(root) if library_of(f, root)]
        self.library = {f: library_of(f, root) for f in self.files}
        self.by_path = set(self.files)
        # Module folders under each library's src/ and qt/, and the sources each holds, by
        # stem: {library: {name: {module folder: stems}}}.
        self.modules = {}
        for f in self.files:
            lib = self.library[f]
            rest = os.path.relpath(f, lib).split(os.sep)
            if rest[0] in MODULE_PARENTS and len(rest) > 2:
                self.modules.setdefault(lib, {}).setdefault(rest[1], {}).setdefault(
                    os.path.join(lib, rest[0], rest[1]), set()).add(os.path.splitext(rest[-1])[0])
        self.module = {f: self.module_of(f) for f in self.files}
        # Folders an include may be found in: each library's own folder and its src/, include/
        # and qt/ folders; the public ones are what other libraries find.
        self.roots, self.public_roots = {}, []
        for lib in set(self.library.values()):
            roots = [lib]
            for sub in ("src", "include", "qt"):
                if os.path.isdir(os.path.join(self.root, lib, sub)):
                    roots.append(os.path.join(lib, sub))
                    if sub != "src":
                        self.public_roots.append((lib, os.path.join(lib, sub)))
            self.roots[lib] = sorted(roots)
        self.public_roots.sort()

    def module_of(self, f):
        lib = self.library[f]
        rest = os.path.relpath(f, lib).split(os.sep)
        modules = self.modules.get(lib, {})
        if rest[0] in MODULE_PARENTS:
            if len(rest) > 2:
                return os.path.join(lib, rest[0], rest[1])
            return lib
        if rest[0] == "include":
            if len(rest) > 2 and rest[1] in modules:
                return first_module(lib, modules[rest[1]])
            stem = os.path.splitext(rest[-1])[0]
            if stem in modules:
                return first_module(lib, modules[stem])
            holders = sorted(folder for folders in modules.values()
                             for folder, stems in folders.items() if stem in stems)
            # A module of src/ holds what a public header declares before one of qt/ does.
            in_src = [h for h in holders if h.startswith(os.path.join(lib, "src") + os.sep)]
            if len(in_src) == 1 or len(holders) == 1:
                return (in_src or holders)[0]
            if not modules:
                return lib
            return None
        folder = os.path.dirname(f)
        return folder if folder != lib else lib

    def resolve(self, includer, quote, name):
        """The tree's file an include names, or None (system and outside headers)."""
        candidates = []
        if quote == '"':
            candidates.append(os.path.join(os.path.dirname(includer), name))
        lib = self.library[includer]
        candidates += [os.path.join(r, name) for r in self.roots.get(lib, [])]
        for f in candidates:
            f = os.path.normpath(f)
            if f in self.by_path:
                return f
        found = sorted({os.path.normpath(os.path.join(r, name))
                        for other, r in self.public_roots if other != lib} & self.by_path)
        return found[0] if found else None

    def includes(self, f):
        """(line number, include text, file of the tree) for each include of f."""
        found = []
        with open(os.path.join(self.root, f), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE_RE.match(line)
                if match:
                    target = self.resolve(f, match.group(1), match.group(2))
                    if target is not None:
                        found.append((number, match.group(2), target))
        return found

    def reached_modules(self, f, seen):
        """The modules f reaches, through headers of no module."""
        reached = set()
        for _, _, target in self.includes(f):
            if self.module[target] is not None:
                reached.add(self.module[target])
            elif target not in seen:
                seen.add(target)
                reached |= self.reached_modules(target, seen)
        return reached

    def arrows(self):
        """(from module, to module) and (from library, to library) -> first include line."""
        modules, libraries = {}, {}
        for f in self.files:
            for number, name, target in self.includes(f):
                where = "%s:%d includes %s" % (f, number, name)
                a, b = self.library[f], self.library[target]
                if a != b:
                    libraries.setdefault((a, b), where)
                if self.module[f] is None:
                    continue
                targets = ({self.module[target]} if self.module[target] is not None else
                           self.reached_modules(target, {target}))
                for b in sorted(targets):
                    if self.module[f] != b:
                        modules.setdefault((self.module[f], b), where)
        return modules, libraries


def cycles(arrows):
    """(group, one cycle through it) for each strongly connected group of more than one node."""
    graph = {}
    for a, b in arrows:
        graph.setdefault(a, []).append(b)
        graph.setdefault(b, [])
    for node in graph:
        graph[node].sort()
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(start):
        # Tarjan's algorithm, iteratively, so deep graphs do not exhaust the recursion limit.
        work = [(start, iter(graph[start]))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = len(index)
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(graph[succ])))
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = set()
                    while True:
                        member = stack.pop()
                        on_stack.discard(member)
                        group.add(member)
                        if member == node:
                            break
                    if len(group) > 1:
                        groups.append(group)

    for node in sorted(graph):
        if node not in index:
            visit(node)

    found = []
    for group in groups:
        # The shortest way back to the group's first node from one of its successors.
        start = min(group)
        previous = {start: None}
        queue = [start]
        while queue:
            node = queue.pop(0)
            for succ in graph[node]:
                if succ in group and succ not in previous:
                    previous[succ] = node
                    queue.append(succ)
        back = min((n for n in group if start in graph[n]), key=lambda n: (len(path_to(
            previous, n)), n))
        found.append((group, path_to(previous, back) + [start]))
    return found


def path_to(previous, node):
    path = []
    while node is not None:
        path.append(node)
        node = previous[node]
    return path[::-1]


def read_known(path):
    known = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.split("#", 1)[0].split()
            if line:
                known.append(set(line))
    return known


def self_test():
    """Builds small trees with and without a cycle and checks what the scan says of them."""
    import contextlib
    import io
    import shutil
    import tempfile

    made = []

    def tree(files):
        root = tempfile.mkdtemp(prefix="module-cycles-")
        made.append(root)
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        return root

    def scan(root, known=None):
        out = io.StringIO()
        sys.argv = [sys.argv[0], root] + (["--known", known] if known else [])
        with contextlib.redirect_stdout(out):
            code = main()
        return code, out.getvalue()

    base = {
        "lib/CMakeLists.txt": "",
        "lib/include/orvi/A.h": "#pragma once\n",
        "lib/src/A/A.cpp": '#include "orvi/A.h"\n#include "_B/B.h"\n',
        "lib/src/_B/B.h": "#pragma once\n",
        "lib/src/_B/B.cpp": '#include "_B/B.h"\n',
        "lib/tests/A_test.cpp": '#include "orvi/A.h"\n',
        "top/CMakeLists.txt": "",
        "top/src/Top.cpp": '#include "orvi/A.h"\n',
    }
    failures = []
    code, text = scan(tree(base))
    if code != 0:
        failures.append("a tree without cycles fails:\n" + text)
    # A module cycle through an interface header of no module, and a library cycle.
    cyclic = dict(base)
    cyclic["lib/include/orvi/Iface.h"] = '#include "orvi/A.h"\n'
    cyclic["lib/src/_B/B.cpp"] = '#include "_B/B.h"\n#include "orvi/Iface.h"\n'
    cyclic["lib/src/_B/Up.cpp"] = '#include "Top.h"\n'
    cyclic["top/include/Top.h"] = "#pragma once\n"
    root = tree(cyclic)
    code, text = scan(root)
    if code != 1 or "module cycle: lib/src/A -> lib/src/_B -> lib/src/A" not in text or \
            "library cycle: lib -> top -> lib" not in text:
        failures.append("cycles are not named:\n" + text)
    known = os.path.join(root, "known.txt")
    with open(known, "w", encoding="utf-8") as out:
        out.write("# old\nlib/src/A lib/src/_B top\nlib top\ngone/src/X gone/src/Y\n")
    code, text = scan(root, known)
    if code != 0 or "known cycle no longer found (strike it): gone/src/X gone/src/Y" not in text:
        failures.append("known cycles are not accepted:\n" + text)

    # The engine layer: the engine's logic (src/) and windows (qt/) modules, the plug-in
    # framework with the interface headers both share, and pen plug-ins in pens/.
    engine = {
        "engine/CMakeLists.txt": "",
        "engine/include/orvi/Canvas.h": '#include "orvi/Pen.h"\n',
        "engine/include/orvi/CanvasView.h": "#pragma once\n",
        "engine/src/Canvas/Canvas.cpp": '#include "orvi/Canvas.h"\n',
        "engine/qt/Canvas/CanvasWindow.cpp": '#include "orvi/Canvas.h"\n',
        "engine/qt/CanvasView/CanvasView.cpp":
            '#include "orvi/CanvasView.h"\n#include "ZoomPad/ZoomPad.h"\n',
        "engine/qt/ZoomPad/ZoomPad.h": "#pragma once\n",
        "engine/qt/ZoomPad/ZoomPad.cpp": '#include "ZoomPad.h"\n#include "orvi/Canvas.h"\n',
        "pluginfw/CMakeLists.txt": "",
        "pluginfw/include/orvi/Pen.h": '#include "orvi/PenEvent.h"\n',
        "pluginfw/include/orvi/PenEvent.h": "#pragma once\n",
        "pluginfw/src/PenManager/PenManager.cpp": '#include "orvi/Pen.h"\n',
        "pens/CMakeLists.txt": "",
        "pens/common/CMakeLists.txt": "",
        "pens/common/include/PenGlue.h": '#include "orvi/Pen.h"\n',
        "pens/common/src/PenGlue.cpp": '#include "PenGlue.h"\n',
        "pens/Pencil/CMakeLists.txt": "",
        "pens/Pencil/Pencil.cpp": '#include "PenGlue.h"\n#include "orvi/Canvas.h"\n',
        "app/CMakeLists.txt": "",
        "app/MainFrame.cpp": '#include "CanvasView/CanvasView.h"\n',
        "engine/qt/CanvasView/CanvasView.h": "#pragma once\n",
    }
    code, text = scan(tree(engine))
    if code != 0:
        failures.append("an engine layer without cycles fails:\n" + text)
    checks = [
        # Two windows that include each other by their module folders.
        ({"engine/qt/CanvasView/CanvasView.h": '#include "ZoomPad/ZoomPad.h"\n',
          "engine/qt/ZoomPad/ZoomPad.cpp": '#include "ZoomPad.h"\n'
                                           '#include "CanvasView/CanvasView.h"\n'},
         ["module cycle: engine/qt/CanvasView -> engine/qt/ZoomPad -> engine/qt/CanvasView"]),
        # The engine's logic reaching back into a window that holds it.
        ({"engine/src/Canvas/Canvas.cpp": '#include "orvi/Canvas.h"\n#include "ZoomPad.h"\n',
          "engine/src/Canvas/ZoomPad.h": '#include "ZoomPad/ZoomPad.h"\n'},
         ["module cycle: engine/qt/ZoomPad -> engine/src/Canvas -> engine/qt/ZoomPad"]),
        # The plug-in framework sits below the engine: it never includes it.
        ({"pluginfw/src/PenManager/PenManager.cpp": '#include "orvi/Canvas.h"\n'},
         ["library cycle: engine -> pluginfw -> engine"]),
        # A pen plug-in's glue that includes a pen, and a window included by a pen.
        ({"pens/common/src/PenGlue.cpp": '#include "PenGlue.h"\n#include "Pencil.h"\n',
          "pens/common/src/Pencil.h": '#include "../../Pencil/Pencil.h"\n',
          "pens/Pencil/Pencil.h": '#include "PenGlue.h"\n'},
         ["library cycle: pens/Pencil -> pens/common -> pens/Pencil"]),
        ({"engine/qt/ZoomPad/ZoomPad.cpp": '#include "ZoomPad.h"\n#include "Pencil.h"\n',
          "engine/qt/ZoomPad/Pencil.h": '#include "../../../pens/Pencil/Pencil.h"\n',
          "pens/Pencil/Pencil.h": '#include "ZoomPad/ZoomPad.h"\n'},
         ["library cycle: engine -> pens/Pencil -> engine"]),
    ]
    for changes, expected in checks:
        files = dict(engine)
        files.update(changes)
        code, text = scan(tree(files))
        if code != 1 or not all(line in text for line in expected):
            failures.append("%s is not named:\n%s" % (" / ".join(expected), text))
    for root in made:
        shutil.rmtree(root, ignore_errors=True)
    for failure in failures:
        print(failure)
    print("self test: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


def main():
    args = sys.argv[1:]
    if args == ["--self-test"]:
        return self_test()
    known = []
    if "--known" in args:
        at = args.index("--known")
        known = read_known(args[at + 1])
        del args[at:at + 2]
    root = os.path.abspath(args[0] if args else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    tree = Tree(root)
    module_arrows, library_arrows = tree.arrows()
    failed = False
    seen = set()
    for kind, arrows in (("library", library_arrows), ("module", module_arrows)):
        for group, cycle in cycles(arrows):
            accepted = [i for i, members in enumerate(known) if group <= members]
            seen.update(accepted)
            failed = failed or not accepted
            print("%s%s cycle: %s" % ("known " if accepted else "", kind, " -> ".join(cycle)))
            for a, b in zip(cycle, cycle[1:]):
                print("  %s" % arrows[(a, b)])
            if len(group) > len(cycle) - 1:
                print("  (one of the cycles among %s)" % " ".join(sorted(group)))
    for i, members in enumerate(known):
        if i not in seen:
            print("known cycle no longer found (strike it): %s" % " ".join(sorted(members)))
    if failed:
        return 1
    print("no cycles but the known ones among %d modules of %d libraries" % (
        len(set(tree.module.values()) - {None}), len(set(tree.library.values()))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
