#!/usr/bin/python3
"""Independent writer and attacker of the triple-DES stream and the envelopes.

Written from the formats alone, with the standard library and the `openssl`
command for triple DES, so the tests can check our reader against data that
our own code did not make:

  stream        write a triple-DES stream (or its clear variant) of a file
  open-stream   check and decrypt a triple-DES stream written by our code
  old-file      write a file envelope with the doubled session-key block
  old-buffer    write a memory envelope with the doubled session-key block
  key-block     print x of the randomised session-key block for a key and seed
  attack        recover the session key of an envelope from the public
                modulus alone and decrypt its stream

The stream after its magic is triple-DES CBC with FirstBlockMask as the IV
over (L, T) || plaintext padded with zeros || (L, T), so openssl's
des-ede3-cbc without padding writes and reads it.

Numbers in the byte form: 32-bit words least significant first, each word
most significant byte first.
"""

import argparse
import hashlib
import math
import os
import pathlib
import re
import struct
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
FORMAT_HEADER = HERE.parents[2] / "security" / "envelope" / "StreamFormat.h"

MAGIC_HIGH = 0x43C46FFF
STREAM_MAGIC = 0x215D5773
CLEAR_STREAM_MAGIC = 0x215D5771
BUFFER_MAGIC = 0x215D5772
CERTIFIED_KINDS = (0x215D5792, 0x215D5793)


def first_block_mask():
    text = FORMAT_HEADER.read_text()
    match = re.search(r"FirstBlockMask\s*=\s*0x([0-9A-Fa-f]+)ull", text)
    if not match:
        sys.exit("FirstBlockMask not found in " + str(FORMAT_HEADER))
    return int(match.group(1), 16)


def magic(low):
    return struct.pack(">II", MAGIC_HIGH, low)


def ede3_cbc(key, iv, data, decrypt=False):
    command = ["openssl", "enc", "-des-ede3-cbc", "-nopad", "-K", key.hex(),
               "-iv", iv.hex()]
    if decrypt:
        command.append("-d")
    return subprocess.run(command, input=data, stdout=subprocess.PIPE,
                          check=True).stdout


def make_stream(key, plain, when, clear=False):
    length = len(plain)
    head = struct.pack(">II", length, when)
    padded = plain + bytes(-length % 8)
    if clear:
        return magic(CLEAR_STREAM_MAGIC) + head + padded + head
    iv = struct.pack(">Q", first_block_mask())
    return magic(STREAM_MAGIC) + ede3_cbc(key, iv, head + padded + head)


def open_stream(key, stream):
    """The plaintext, or None when the stream does not check."""
    if len(stream) < 24 or stream[:8] != magic(STREAM_MAGIC):
        return None
    iv = struct.pack(">Q", first_block_mask())
    plain = ede3_cbc(key, iv, stream[8:], decrypt=True)
    length, when = struct.unpack(">II", plain[:8])
    if len(stream) != 24 + 8 * ((length + 7) // 8):
        return None
    if plain[-8:] != plain[:8]:
        return None
    return plain[8:8 + length]


def from_byte_form(data):
    value = 0
    for i in range(len(data) // 4):
        value |= int.from_bytes(data[4 * i:4 * i + 4], "big") << (32 * i)
    return value


def to_byte_form(value, size):
    return b"".join(((value >> (32 * i)) & 0xFFFFFFFF).to_bytes(4, "big")
                    for i in range(size // 4))


def session_key_block(key, version, flags, size):
    rand = os.urandom(20)
    block = (key + struct.pack("<H", version) + struct.pack(">I", int(time.time()))
             + struct.pack(">I", flags) + struct.pack(">Q", size) + rand[:18]
             + b"\0\0" + rand[18:19] + bytes([rand[19] & 0x7F]))
    assert len(block) == 64
    return block


def doubled_rabin_block(modulus, key, version, flags, size):
    block = session_key_block(key, version, flags, size)
    m = from_byte_form(block + block)
    return to_byte_form(pow(m, 2, modulus), 128)


def read_args_key(args):
    key = bytes.fromhex(args.key)
    if len(key) != 24:
        sys.exit("the key is 24 bytes")
    return key


def cmd_stream(args):
    plain = pathlib.Path(args.input).read_bytes()
    when = args.time if args.time is not None else int(time.time())
    stream = make_stream(read_args_key(args), plain, when, clear=args.clear)
    pathlib.Path(args.output).write_bytes(stream)


def randomised_key_block(key, seed):
    """x = ((K || H) ^ G) || R as a big-endian integer."""
    check = hashlib.md5(b"\x48" + key + seed).digest()[:8]
    mask = hashlib.md5(b"\x47\x00" + seed).digest() + hashlib.md5(b"\x47\x01" + seed).digest()
    masked = bytes(a ^ b for a, b in zip(key + check, mask))
    return int.from_bytes(masked + seed, "big")


def cmd_key_block(args):
    seed = bytes.fromhex(args.seed)
    if len(seed) != 94:
        sys.exit("the seed is 94 bytes")
    print("%0256x" % randomised_key_block(read_args_key(args), seed))
    return 0


def cmd_open_stream(args):
    plain = open_stream(read_args_key(args), pathlib.Path(args.input).read_bytes())
    if plain is None:
        print("the stream does not check")
        return 1
    pathlib.Path(args.output).write_bytes(plain)
    return 0


def cmd_old_file(args):
    key = read_args_key(args)
    modulus = from_byte_form(bytes.fromhex(args.modulus))
    plain = pathlib.Path(args.input).read_bytes()
    block = bytes.fromhex(args.block) if args.block else b""
    out = magic(args.kind) + bytes.fromhex(args.key_id) + bytes.fromhex(args.address_hash)
    out += struct.pack(">HH", 257, 258)
    if block:
        out += struct.pack("<I", len(block)) + block
    out += doubled_rabin_block(modulus, key, 257, args.flags, len(plain))
    out += make_stream(key, plain, int(time.time()))
    pathlib.Path(args.output).write_bytes(out)


def cmd_old_buffer(args):
    key = read_args_key(args)
    modulus = from_byte_form(bytes.fromhex(args.modulus))
    plain = pathlib.Path(args.input).read_bytes()
    out = magic(BUFFER_MAGIC) + struct.pack(">HHH", args.content_type, 257, 3)
    out += struct.pack(">HH", 1300, 16) + bytes.fromhex(args.key_id)
    out += struct.pack(">HH", 1301, 128) + doubled_rabin_block(modulus, key, 257, 0, len(plain))
    out += struct.pack(">HH", 1302, len(plain) & 0xFFFF)
    out += make_stream(key, plain, int(time.time()))
    pathlib.Path(args.output).write_bytes(out)


def locate_rabin_block(data, form):
    """(rabin block, stream) of a file or memory envelope."""
    high, low = struct.unpack(">II", data[:8])
    if high != MAGIC_HIGH:
        sys.exit("not an envelope")
    if form == "buffer":
        # Records 1300 (key id), 1301 (Rabin block), 1302 (stream).
        return data[38:166], data[170:]
    offset = 44
    if low in CERTIFIED_KINDS:
        (length,) = struct.unpack("<I", data[44:48])
        offset = 48 + length
    return data[offset:offset + 128], data[offset + 128:]


def cmd_attack(args):
    """Anyone with the public modulus: c * (2^512 + 1)^-2 = block^2 (mod n)."""
    modulus = from_byte_form(bytes.fromhex(args.modulus))
    data = pathlib.Path(args.envelope).read_bytes()
    rabin, stream = locate_rabin_block(data, args.form)
    c = from_byte_form(rabin)
    square = c * pow(pow(2 ** 512 + 1, 2, modulus), -1, modulus) % modulus
    root = math.isqrt(square)
    if root * root != square or root >= 2 ** 512:
        print("no key: the key block is not a doubled block")
        return 1
    key = to_byte_form(root, 64)[:24]
    plain = open_stream(key, stream)
    if plain is None:
        print("no key: the recovered key does not open the stream")
        return 1
    print("recovered session key", key.hex())
    pathlib.Path(args.output).write_bytes(plain)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)

    stream = sub.add_parser("stream")
    stream.add_argument("--key", required=True)
    stream.add_argument("--input", required=True)
    stream.add_argument("--output", required=True)
    stream.add_argument("--time", type=int)
    stream.add_argument("--clear", action="store_true")
    stream.set_defaults(run=cmd_stream)

    open_cmd = sub.add_parser("open-stream")
    open_cmd.add_argument("--key", required=True)
    open_cmd.add_argument("--input", required=True)
    open_cmd.add_argument("--output", required=True)
    open_cmd.set_defaults(run=cmd_open_stream)

    old_file = sub.add_parser("old-file")
    old_file.add_argument("--key", required=True)
    old_file.add_argument("--modulus", required=True, help="byte form, hex")
    old_file.add_argument("--key-id", default="00" * 16)
    old_file.add_argument("--address-hash", default="00" * 16)
    old_file.add_argument("--kind", type=lambda s: int(s, 0), default=0x215D5772)
    old_file.add_argument("--flags", type=lambda s: int(s, 0), default=0)
    old_file.add_argument("--block", help="hex")
    old_file.add_argument("--input", required=True)
    old_file.add_argument("--output", required=True)
    old_file.set_defaults(run=cmd_old_file)

    old_buffer = sub.add_parser("old-buffer")
    old_buffer.add_argument("--key", required=True)
    old_buffer.add_argument("--modulus", required=True, help="byte form, hex")
    old_buffer.add_argument("--key-id", default="00" * 16)
    old_buffer.add_argument("--content-type", type=int, default=10240)
    old_buffer.add_argument("--input", required=True)
    old_buffer.add_argument("--output", required=True)
    old_buffer.set_defaults(run=cmd_old_buffer)

    key_block = sub.add_parser("key-block")
    key_block.add_argument("--key", required=True)
    key_block.add_argument("--seed", required=True)
    key_block.set_defaults(run=cmd_key_block)

    attack = sub.add_parser("attack")
    attack.add_argument("--modulus", required=True, help="byte form, hex")
    attack.add_argument("--envelope", required=True)
    attack.add_argument("--form", choices=("file", "buffer"), default="file")
    attack.add_argument("--output", required=True)
    attack.set_defaults(run=cmd_attack)

    args = parser.parse_args()
    sys.exit(args.run(args) or 0)


if __name__ == "__main__":
    main()
