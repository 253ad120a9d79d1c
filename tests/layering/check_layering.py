#!/usr/bin/python3
"""The layering check: every include and every library link of the source
folders goes the way tests/layering/layers.txt allows.

Usage: check_layering.py <source root> <targets file written by CMake>

Reports each wrong-way include (file, line, the folder it reaches), each
include of Qt in a folder marked without Qt, each wrong-way link between our
libraries and each folder missing from the table; exits 1 when there is any.
"""
import os
import re
import sys

# The folders of the program and its tools; tests, benchmarks and fuzz
# targets may include whatever they test.
CHECKED_ROOTS = ("platform", "foundation", "security", "app", "compose", "addressbook",
                 "services", "tools")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLE_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>')
QT_HEADER = re.compile(r'^(Q[A-Z]\w*|Qt\w*/|Qt\w*$)')
QT_LIBRARY = re.compile(r'^Qt\d*::')


def read_table(path):
    """{folder: (qt allowed, [folders it builds on])}, in table order."""
    rows = []
    problems = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0]
            words = text.split()
            if not words:
                continue
            if text[0].isspace() and rows:
                rows[-1][3].extend(words)  # a row continued on the next line
            else:
                rows.append((number, words[0], words[1] if len(words) > 1 else "-", words[2:]))
    table = {}
    for number, folder, qt, uses in rows:
        if qt not in ("qt", "-"):
            problems.append(f"{path}:{number}: the second column is 'qt' or '-'")
        if folder in table:
            problems.append(f"{path}:{number}: {folder} is in the table twice")
        for used in uses:
            if used not in table:
                problems.append(f"{path}:{number}: {folder} builds on {used}, which is not a "
                                "row above it (lower layers come first)")
        table[folder] = (qt == "qt", uses)
    return table, problems


def reachable(table):
    """{folder: every folder it may include}: itself and, transitively, the
    folders it builds on."""
    result = {}
    for folder, (_, uses) in table.items():
        allowed = {folder}
        for used in uses:
            allowed |= result.get(used, {used})
        result[folder] = allowed
    return result


def source_files(root):
    for top in CHECKED_ROOTS:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(dirpath, name), root)


def check_includes(root, table, allowed, problems):
    missing = set()
    for path in source_files(root):
        folder = os.path.dirname(path)
        if folder not in table:
            if folder not in missing:
                problems.append(f"{folder}: not in tests/layering/layers.txt (add its row)")
                missing.add(folder)
            continue
        qt_allowed = table[folder][0]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                quoted = QUOTED_INCLUDE.match(line)
                if quoted:
                    target = quoted.group(1)
                    target_folder = os.path.dirname(target)
                    if not target_folder or not os.path.exists(os.path.join(root, target)):
                        continue  # a header beside it or one the build generates
                    if target_folder not in allowed[folder]:
                        problems.append(f"{path}:{number}: includes {target}, but {folder} does "
                                        f"not build on {target_folder}")
                    continue
                angle = ANGLE_INCLUDE.match(line)
                if angle and not qt_allowed and QT_HEADER.match(angle.group(1)):
                    problems.append(f"{path}:{number}: includes <{angle.group(1)}>, but {folder} "
                                    "links no Qt")


def read_targets(path):
    """{target: (type, folder, [linked])}."""
    targets = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3:
                links = [re.sub(r"^\$<LINK_ONLY:(.*)>$", r"\1", link) for link in parts[3:]]
                targets[parts[0]] = (parts[1], parts[2], links)
    return targets


def checked_folder(folder):
    return folder.split("/", 1)[0] in CHECKED_ROOTS


def expand(targets, links):
    """The libraries `links` stand for, an interface library by its own
    links."""
    result = []
    seen = set()
    stack = list(reversed(links))
    while stack:
        link = stack.pop()
        if link in seen:
            continue
        seen.add(link)
        if link in targets and targets[link][0] == "INTERFACE_LIBRARY":
            result.append(link)
            stack.extend(reversed(targets[link][2]))
        else:
            result.append(link)
    return result


def check_links(targets, table, allowed, problems):
    for name, (kind, folder, links) in sorted(targets.items()):
        if not checked_folder(folder) or folder not in table:
            continue
        if kind == "INTERFACE_LIBRARY":
            continue  # checked where it is linked, for what it brings
        qt_allowed = table[folder][0]
        for link in expand(targets, links):
            if QT_LIBRARY.match(link):
                if not qt_allowed:
                    problems.append(f"{name} ({folder}) links {link}, but {folder} links no Qt")
                continue
            if link not in targets:
                continue  # a system library
            link_folder = targets[link][1]
            if checked_folder(link_folder) and link_folder not in allowed[folder]:
                problems.append(f"{name} ({folder}) links {link} ({link_folder}), but {folder} "
                                f"does not build on {link_folder}")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    root, targets_file = sys.argv[1], sys.argv[2]
    table, problems = read_table(os.path.join(root, "tests/layering/layers.txt"))
    allowed = reachable(table)
    check_includes(root, table, allowed, problems)
    check_links(read_targets(targets_file), table, allowed, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"layering: {len(problems)} problem(s); see tests/layering/layers.txt")
        return 1
    print(f"layering: {len(table)} folders, every include and link goes the allowed way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
