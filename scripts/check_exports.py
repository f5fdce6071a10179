#!/usr/bin/env python3
"""Checks that a shipped library exports its public interface only.

Usage: check_exports.py LIBRARY.so INCLUDE_DIR [C_ENTRY_POINT...] [--published=NAME...]
                        [--headers=DIR...]

Every dynamic symbol the library defines must be one of:
  - a C++ name whose every part (namespaces, classes, the function or variable itself) is
    declared in the library's public headers (INCLUDE_DIR, and each --headers=DIR: interface
    headers kept in another folder whose declarations this library defines), or
  - a C entry point named on the command line or declared in those headers, or
  - an instantiation of the C++ standard library's own templates (the compiler exports those
    with the standard library's visibility; they are no name of ours), or
  - one of the linker's own markers, or
  - an inline member of one of Qt's own classes that the compiler emitted as a weak copy (an
    unoptimised build does not inline QWidget::move and the like; Qt's export attribute on
    the class gives the copy Qt's visibility: it is Qt's name, not ours), or
  - a member that Qt's moc generates for a class its headers declare with Q_OBJECT or Q_GADGET
    (staticMetaObject, metaObject, qt_metacast, qt_metacall): the headers name the macro, not
    the members, and an exported QObject class exports them with its own.
No exported name may look like a test hook, even one declared in a public header, unless the
library publishes it under that name for its callers (--published=NAME: a function of the
library's documented interface, such as the cloud client's test-mode switch).
Prints each offending symbol and exits 1 when there is one.
"""

import os
import re
import subprocess
import sys

LINKER_MARKERS = {"_init", "_fini", "_edata", "_end", "__bss_start", "_DYNAMIC",
                  "_GLOBAL_OFFSET_TABLE_", "__data_start", "data_start"}
STANDARD_PREFIXES = ("std::", "__gnu_cxx::", "__cxxabiv1::", "operator new", "operator delete")
STANDARD_NAMESPACES = {"std", "__gnu_cxx", "__cxxabiv1"}
QT_NAME = re.compile(r"^(?:Q[A-Z]\w*|Qt)$")
SPECIAL_PREFIXES = ("typeinfo name for ", "typeinfo for ", "vtable for ", "VTT for ",
                    "construction vtable for ", "guard variable for ", "non-virtual thunk to ",
                    "virtual thunk to ", "covariant return thunk to ", "reference temporary for ",
                    "TLS init function for ", "TLS wrapper function for ")
TEST_HOOK = re.compile(r"ForTest|TestHook|FaultHook|ForTesting|_test\b", re.IGNORECASE)
MOC_MEMBERS = {"staticMetaObject", "metaObject", "qt_metacast", "qt_metacall"}
META_MACRO = re.compile(r"\bQ_(?:OBJECT|GADGET)\b")
CLASS_HEAD = re.compile(r"\b(?:class|struct)\s+(?:[A-Z_][A-Z0-9_]*\s+)*([A-Za-z_]\w*)[^;{()]*\{")


def header_texts(include_dir):
    """The text of every header under the folder, comments removed."""
    for root, _, files in os.walk(include_dir):
        for name in sorted(files):
            if name.endswith((".h", ".hpp")):
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                    yield re.sub(r"//[^\n]*|/\*.*?\*/", " ", f.read(), flags=re.S)


def public_words(include_dir):
    words = set()
    for text in header_texts(include_dir):
        words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))
    return words


def meta_classes(include_dir):
    """Names of the classes whose body opens with Q_OBJECT or Q_GADGET: the class head nearest
    before the macro."""
    names = set()
    for text in header_texts(include_dir):
        for macro in META_MACRO.finditer(text):
            heads = list(CLASS_HEAD.finditer(text, 0, macro.start()))
            if heads:
                names.add(heads[-1].group(1))
    return names


def dynamic_symbols(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    rows = [line.split() for line in out.splitlines() if line.strip()]
    # Type information of vague linkage (weak, "V") is emitted by every user of a polymorphic
    # class that another library exports (UBSan's vptr check makes each use emit it): it is the
    # class owner's interface, not this library's.
    kept = [r for r in rows
            if not (len(r) >= 2 and r[-2] == "V" and r[-1].startswith(("_ZTI", "_ZTS")))]
    names = [r[-1].split("@")[0] for r in kept]
    weak = {r[-1].split("@")[0] for r in kept if len(r) >= 2 and r[-2] in ("W", "V")}
    mangled = [n for n in names if n.startswith("_Z")]
    demangled = {}
    if mangled:
        text = subprocess.run(["c++filt"], input="\n".join(mangled), check=True,
                              capture_output=True, text=True).stdout.splitlines()
        demangled = dict(zip(mangled, text))
    return [(n, demangled.get(n), n in weak) for n in names]


def strip_templates(name):
    """The name with every <...> and (...) removed, at any depth."""
    out, depth = [], 0
    for ch in name:
        if ch in "<(":
            depth += 1
        elif ch in ">)":
            depth = max(depth - 1, 0)
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def qualified_parts(demangled):
    name = demangled
    for prefix in SPECIAL_PREFIXES:
        if name.startswith(prefix):
            name = name[len(prefix):]
            break
    # "Orvi::String::Append(char const*)" -> "Orvi::String::Append"; a leading return type of
    # a template function ("int Orvi::f<int>(int)") is dropped with everything before the name.
    head = re.sub(r"\[abi:[^\]]*\]", "", strip_templates(name)).strip()
    head = head.split(" const")[0].split(" volatile")[0]
    head = head.split(" ")[-1] if " " in head and "operator" not in head else head
    return name, [p for p in head.split("::") if p]


def part_is_public(part, words):
    if part.startswith("operator"):
        return True  # operators of a public class are checked through the class
    if part.startswith("~"):
        part = part[1:]
    return part in words


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    library, include_dir = sys.argv[1], sys.argv[2]
    extra = sys.argv[3:]
    published = {a.split("=", 1)[1] for a in extra if a.startswith("--published=")}
    header_dirs = [include_dir] + [a.split("=", 1)[1] for a in extra if a.startswith("--headers=")]
    c_entry_points = {a for a in extra if not a.startswith("--")}
    if not os.path.isfile(library):
        print(f"{library}: not built")
        return 1
    words, moc_classes = set(), set()
    for folder in header_dirs:
        words |= public_words(folder)
        moc_classes |= meta_classes(folder)
    bad = []
    for raw, demangled, is_weak in dynamic_symbols(library):
        if raw in LINKER_MARKERS or raw.startswith("__odr_asan"):
            continue  # the linker's markers; AddressSanitizer's ODR markers of exported globals
        if demangled is None:  # a C symbol
            hook = TEST_HOOK.search(raw) and raw not in published
            if hook or (raw not in c_entry_points and raw not in words):
                bad.append(raw)
            continue
        name, parts = qualified_parts(demangled)
        if name.startswith(STANDARD_PREFIXES) or (parts and parts[0] in STANDARD_NAMESPACES):
            continue
        if is_weak and parts and QT_NAME.match(parts[0]):
            continue  # Qt's own inline member, emitted weak because it was not inlined
        # What moc generates for a public meta class counts as declared by its macro.
        declared = parts[:-1] if (len(parts) > 1 and parts[-1] in MOC_MEMBERS and
                                  parts[-2] in moc_classes) else parts
        internal = ("anonymous namespace" in name or "{lambda" in name or not parts or
                    not all(part_is_public(p, words) for p in declared))
        hook = TEST_HOOK.search(name) and not (parts and parts[-1] in published)
        if internal or hook:
            bad.append(demangled)
    for symbol in bad:
        print(f"{os.path.basename(library)}: not public: {symbol}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
