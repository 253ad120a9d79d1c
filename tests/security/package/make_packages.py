#!/usr/bin/env python3
"""Writes the zip fixtures of the package tests into the folder given.

Well-formed packages come from Python's own zipfile; hostile ones are laid
out byte by byte, so that their names and sizes say exactly what a hostile
sender would make them say.
"""
import struct
import sys
import zlib
import zipfile
from pathlib import Path


def raw_zip(entries):
    """entries: (name bytes, data, declared size or None[, crc]). Deflated."""
    out = bytearray()
    central = bytearray()
    for entry in entries:
        name, data, declared = entry[:3]
        comp = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed = comp.compress(data) + comp.flush()
        crc = entry[3] if len(entry) > 3 else zlib.crc32(data)
        size = len(data) if declared is None else declared
        offset = len(out)
        out += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0, crc,
                           len(packed), size, len(name), 0) + name + packed
        central += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0,
                               crc, len(packed), size, len(name), 0, 0, 0, 0, 0,
                               offset) + name
    start = len(out)
    out += central
    out += struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries),
                       len(central), start, 0)
    return bytes(out)


def main(folder):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)

    with zipfile.ZipFile(folder / 'python.zip', 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('header.tmp', b'header bytes')
        z.writestr('letter.txt', b'Dear reader,\n' * 1000)
        z.writestr('empty.bin', b'')
        z.writestr('stored.bin', bytes(range(256)) * 4, compress_type=zipfile.ZIP_STORED)

    (folder / 'hostile-names.zip').write_bytes(raw_zip([
        (b'../escape.txt', b'up one', None),
        (b'/tmp/absolute.txt', b'absolute', None),
        (b'C:\\Windows\\drive.txt', b'drive', None),
        (b'dir/../../deep.txt', b'deep', None),
        (b'..', b'dots', None),
        (b'sub/', b'', None),
        (b'bell\x07.txt', b'control', None),
        (b'a/same.txt', b'first', None),
        (b'b/same.txt', b'second', None),
    ]))

    # 8 MiB of zeros deflate to about 8 KiB; the headers claim 1 KiB.
    (folder / 'bomb.zip').write_bytes(raw_zip([(b'bomb.bin', bytes(8 << 20), 1024)]))

    # 1 KiB of compressed data whose headers claim 1 GiB.
    noise = bytes((i * 2654435761 >> 13) & 0xFF for i in range(1024))
    (folder / 'claims-gigabyte.zip').write_bytes(raw_zip([(b'claims.bin', noise, 1 << 30)]))

    # The deflate-ratio ceiling: 8 MiB of zeros deflate at close to the most
    # deflate can (about 1030 to 1); honest.bin declares its true size, at.bin
    # the most the ceiling lets an entry of its packed size declare, above.bin
    # one byte more.
    zeros = bytes(8 << 20)
    comp = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = len(comp.compress(zeros) + comp.flush())
    (folder / 'ratio.zip').write_bytes(raw_zip([
        (b'honest.bin', zeros, None),
        (b'at.bin', zeros, packed * 1032 + 64),
        (b'above.bin', zeros, packed * 1032 + 65),
    ]))

    # The checksum of other bytes than those stored.
    (folder / 'bad-crc.zip').write_bytes(raw_zip([(b'letter.txt', b'Dear reader,\n' * 100, None,
                                                   0x12345678)]))

    whole = (folder / 'python.zip').read_bytes()
    (folder / 'truncated-directory.zip').write_bytes(whole[:-40])

    with zipfile.ZipFile(folder / 'many.zip', 'w', zipfile.ZIP_STORED) as z:
        for i in range(65536):
            z.writestr('%d' % i, b'')


if __name__ == '__main__':
    main(sys.argv[1])
