#!/usr/bin/python3
"""An independent reader of compound files for the tests (olefile).

ole_tree.py FILE           prints one line per element, sorted by path:
                           "S <path>" for a storage, "F <path> <size> <crc32>"
                           for a stream (paths "/"-joined)
ole_tree.py FILE STREAM    writes the bytes of one stream ("/"-joined) to stdout
Exit 2 when FILE is not a compound file olefile can read, 3 for no such stream."""
import sys
import zlib

import olefile


def main():
    path = sys.argv[1]
    if not olefile.isOleFile(path):
        return 2
    with olefile.OleFileIO(path) as ole:
        if len(sys.argv) > 2:
            entry = sys.argv[2].split("/")
            if ole.get_type(entry) != olefile.STGTY_STREAM:
                return 3
            sys.stdout.buffer.write(ole.openstream(entry).read())
            return 0
        for entry in sorted(ole.listdir(streams=True, storages=True)):
            name = "/".join(entry)
            if ole.get_type(entry) == olefile.STGTY_STORAGE:
                print("S", name)
            else:
                data = ole.openstream(entry).read()
                print("F", name, len(data), "%08x" % (zlib.crc32(data) & 0xFFFFFFFF))
    return 0


if __name__ == "__main__":
    sys.exit(main())
