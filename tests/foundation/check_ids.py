#!/usr/bin/python3
"""foundation/StringIds.h and foundation/BitmapIds.h against the tables they
name: every id of resources/strings.txt and resources/bitmaps.txt has
exactly one name, and no name stands for an id the table does not hold."""
import collections
import re
import sys

PAIRS = [("foundation/StringIds.h", "resources/strings.txt", r"^(\d+)\s+\""),
         ("foundation/BitmapIds.h", "resources/bitmaps.txt", r"^(\d+)\t")]


def main():
    root = sys.argv[1]
    problems = []
    for header, table, row in PAIRS:
        with open(f"{root}/{table}", encoding="utf-8") as f:
            ids = {int(m.group(1)) for line in f for m in [re.match(row, line)] if m}
        names = collections.defaultdict(list)
        with open(f"{root}/{header}", encoding="utf-8") as f:
            for line in f:
                m = re.match(r"inline constexpr uint32_t (k\w+) = (\d+);", line)
                if m:
                    names[int(m.group(2))].append(m.group(1))
        for id_ in sorted(ids - set(names)):
            problems.append(f"{header}: id {id_} of {table} has no name")
        for id_ in sorted(set(names) - ids):
            problems.append(f"{header}: {names[id_][0]} = {id_} is not in {table}")
        for id_, given in sorted(names.items()):
            if len(given) > 1:
                problems.append(f"{header}: id {id_} has {len(given)} names: {', '.join(given)}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
