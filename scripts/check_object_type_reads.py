#!/usr/bin/env python3
"""Checks that the program reads and writes an object's "Type" only through its one helper.

Usage: check_object_type_reads.py ROOT
       check_object_type_reads.py --self-test   (the check run on a small tree made for it)

Notes and the clipboard may carry any "Type" value, and the tables indexed by it have 34
entries: getObjectType (app/Core/Object) reads it and gives 0 outside 0 to 33, setObjectType
writes only such values. Fails when a source of the program outside that helper (tests aside)
names the key: the literal "Type" (also u"Type", L"Type", QStringLiteral("Type")) or the key's
table entry ObjectConfigSpec::TYPE.
"""

import os
import re
import sys
import tempfile

HELPER = os.path.join("app", "Core", "Object", "src", "ObjectConfigSpec", "ObjectConfigSpec.cpp")
KEY_RE = re.compile(r'(?:"Type"|ObjectConfigSpec::TYPE\b)')


def offenders(root):
    found = []
    app = os.path.join(root, "app")
    for dirpath, dirnames, names in os.walk(app):
        dirnames[:] = [d for d in dirnames if d not in ("tests", "fuzz")]
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            if os.path.relpath(path, root) == HELPER:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    if KEY_RE.search(code):
                        found.append(f"{os.path.relpath(path, root)}:{number}: {line.strip()}")
    return found


def self_test():
    cases = [
        ("app/Core/Object/src/ObjectConfigSpec/ObjectConfigSpec.cpp", 'u"Type",', False),
        ("app/Object/Panel.cpp", 'int t = o->GetExtraDataInt(Str("Type").get());', True),
        ("app/Object/Panel.cpp", 'obj->GetExtraDataInt(ObjectConfigSpec::string(ObjectConfigSpec::TYPE));', True),
        ("app/Object/Panel.cpp", 'QStringLiteral("Type")', True),
        ("app/Object/Panel.cpp", 'int t = getObjectType(o);  // reads "Type"', False),
        ("app/Object/Panel.cpp", 'const char* k = "TypeFace";', False),
        ("app/Object/tests/Panel_test.cpp", 'o->SetExtraDataInt(Str("Type").get(), 99);', False),
    ]
    failures = 0
    for path, line, bad in cases:
        with tempfile.TemporaryDirectory() as root:
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full))
            with open(full, "w", encoding="utf-8") as f:
                f.write(line + "\n")
            if bool(offenders(root)) != bad:
                print(f"self-test: {path}: {line!r} should {'fail' if bad else 'pass'}")
                failures += 1
    print("self-test passed" if not failures else f"self-test: {failures} failures")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = offenders(argv[1])
    for line in found:
        print(f"reads \"Type\" outside getObjectType/setObjectType: {line}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
