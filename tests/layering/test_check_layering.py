#!/usr/bin/python3
"""The layering check on a small tree: a wrong-way include, Qt in a folder
without Qt, a wrong-way link, a link to Qt and a folder missing from the
table are each reported, and a tree without them passes."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")

TABLE = """\
foundation                 -
platform                   -   foundation
foundation/files           -   platform
foundation/ui/theme        qt  foundation/files
app/model                  -   foundation/files
"""

GOOD_FILES = {
    "foundation/ResultCodes.h": "#pragma once\n",
    "platform/FileIo.h": '#include "foundation/ResultCodes.h"\n',
    "foundation/files/TempFiles.h": '#include "platform/FileIo.h"\n#include <string>\n',
    "foundation/ui/theme/Theme.cpp": '#include <QColor>\n#include "foundation/files/TempFiles.h"\n',
    "app/model/Entry.cpp": '#include "foundation/ResultCodes.h"\n#include "Entry.moc"\n',
}
GOOD_TARGETS = """\
vantrel_platform STATIC_LIBRARY platform
vantrel_files STATIC_LIBRARY foundation/files vantrel_platform
vantrel_foundation INTERFACE_LIBRARY foundation vantrel_files
vantrel_theme STATIC_LIBRARY foundation/ui/theme vantrel_foundation Qt6::Widgets
vantrel_model STATIC_LIBRARY app/model $<LINK_ONLY:vantrel_files> SQLite::SQLite3
model_tests EXECUTABLE tests/app/model vantrel_model vantrel_theme
"""


def run(files, targets):
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "tests/layering"))
        with open(os.path.join(root, "tests/layering/layers.txt"), "w") as f:
            f.write(TABLE)
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        targets_file = os.path.join(root, "targets.txt")
        with open(targets_file, "w") as f:
            f.write(targets)
        done = subprocess.run([sys.executable, CHECK, root, targets_file],
                              capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    failures = []

    code, out = run(GOOD_FILES, GOOD_TARGETS)
    if code != 0:
        failures.append(f"a tree that keeps the layering fails:\n{out}")

    cases = [
        ("a wrong-way include",
         {"platform/FileIo.h": '#include "foundation/files/TempFiles.h"\n'}, "",
         "platform/FileIo.h:1: includes foundation/files/TempFiles.h"),
        ("Qt below the widgets",
         {"foundation/files/TempFiles.h": "#include <QString>\n"}, "",
         "foundation/files/TempFiles.h:1: includes <QString>, but foundation/files links no Qt"),
        ("a folder not in the table",
         {"app/drafts/Store.cpp": '#include "foundation/ResultCodes.h"\n'}, "",
         "app/drafts: not in tests/layering/layers.txt"),
        ("a wrong-way link through an interface library",
         {}, "vantrel_low STATIC_LIBRARY platform vantrel_foundation\n",
         "vantrel_low (platform) links vantrel_files (foundation/files)"),
        ("a library without Qt linking Qt",
         {}, "vantrel_model2 STATIC_LIBRARY app/model $<LINK_ONLY:Qt6::Core>\n",
         "vantrel_model2 (app/model) links Qt6::Core"),
    ]
    for name, files, targets, expected in cases:
        code, out = run({**GOOD_FILES, **files}, GOOD_TARGETS + targets)
        if code != 1 or expected not in out:
            failures.append(f"{name}: expected exit 1 and '{expected}', got {code}:\n{out}")

    for failure in failures:
        print(failure)
    print(f"{len(cases) + 1 - len(failures)} of {len(cases) + 1} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
