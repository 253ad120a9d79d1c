#!/usr/bin/python3
"""Writes a key file (".qky") from the published layout, on its own.

This is an independent writer for the tests: it shares no code with the C++
library (standard library only: hashlib for MD5, our own DES and
Rabin-Williams), so a key file it writes unlocks with the library only when
both follow the same layout.

    write_key_file.py --folder DIR --address ADDR --passphrase PHRASE
                      [--status N] [--entries K] [--expires SECONDS] [--out PATH]

It makes K fresh key pairs (the last is the current key), prints the path of
the key file it wrote, and writes it at DIR/EM_<base-32 address hash>.qky
unless --out names another path.
"""

import argparse
import hashlib
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "python"))
from test_primes import random_prime  # noqa: E402

# --- format constants --------------------------------------------------------

KEY_FILE_MAGIC = bytes([0xB7, 0xF7, 0x0D, 0x8C, 0xA2, 0xA9, 0x33, 0x01])
FIRST_BLOCK_MASK = (0x9E3779B97F4A7C15).to_bytes(8, "big")
CHECK_STRIDE, CHECK_MODULUS, CHECK_COUNT = 37, 521, 40
ROUNDS = 10000
ALPHABET = "0123456789ABCDEFGHJKLMNPQRSTUXYZ"

# --- DES (FIPS 46-3) ---------------------------------------------------------

IP = [58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
      62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
      57, 49, 41, 33, 25, 17, 9, 1, 59, 51, 43, 35, 27, 19, 11, 3,
      61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7]
FP = [IP.index(i) + 1 for i in range(1, 65)]
E = [32, 1, 2, 3, 4, 5, 4, 5, 6, 7, 8, 9, 8, 9, 10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
     16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1]
P = [16, 7, 20, 21, 29, 12, 28, 17, 1, 15, 23, 26, 5, 18, 31, 10,
     2, 8, 24, 14, 32, 27, 3, 9, 19, 13, 30, 6, 22, 11, 4, 25]
PC1 = [57, 49, 41, 33, 25, 17, 9, 1, 58, 50, 42, 34, 26, 18, 10, 2, 59, 51, 43, 35, 27, 19, 11, 3,
       60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7, 62, 54, 46, 38, 30, 22, 14, 6, 61, 53, 45, 37,
       29, 21, 13, 5, 28, 20, 12, 4]
PC2 = [14, 17, 11, 24, 1, 5, 3, 28, 15, 6, 21, 10, 23, 19, 12, 4, 26, 8, 16, 7, 27, 20, 13, 2,
       41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32]
SHIFTS = [1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1]
SBOX = [
    [14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13],
    [15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9],
    [10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12],
    [7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14],
    [2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3],
    [12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13],
    [4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12],
    [13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11],
]


def permute(value, table, width):
    out = 0
    for position in table:
        out = (out << 1) | ((value >> (width - position)) & 1)
    return out


def des_subkeys(key):
    cd = permute(int.from_bytes(key, "big"), PC1, 64)
    c, d = cd >> 28, cd & 0x0FFFFFFF
    keys = []
    for shift in SHIFTS:
        c = ((c << shift) | (c >> (28 - shift))) & 0x0FFFFFFF
        d = ((d << shift) | (d >> (28 - shift))) & 0x0FFFFFFF
        keys.append(permute((c << 28) | d, PC2, 56))
    return keys


def des_block(block, subkeys):
    value = permute(int.from_bytes(block, "big"), IP, 64)
    left, right = value >> 32, value & 0xFFFFFFFF
    for subkey in subkeys:
        x = permute(right, E, 32) ^ subkey
        s = 0
        for i in range(8):
            six = (x >> (42 - 6 * i)) & 0x3F
            row = ((six >> 4) & 2) | (six & 1)
            s = (s << 4) | SBOX[i][row * 16 + ((six >> 1) & 0xF)]
        left, right = right, left ^ permute(s, P, 32)
    return permute((right << 32) | left, FP, 64).to_bytes(8, "big")


def ede_encrypt_cbc(key, data, iv):
    k1, k2, k3 = des_subkeys(key[0:8]), des_subkeys(key[8:16]), des_subkeys(key[16:24])
    k2_decrypt = list(reversed(k2))
    out, previous = bytearray(), iv
    for i in range(0, len(data), 8):
        block = bytes(a ^ b for a, b in zip(data[i:i + 8], previous))
        block = des_block(des_block(des_block(block, k1), k2_decrypt), k3)
        out += block
        previous = block
    return bytes(out)


# --- numbers and their byte form ----------------------------------------------

def byte_form(value, bits):
    """Word 0 (least significant) first, each 32-bit word most significant byte first."""
    return b"".join(((value >> (32 * i)) & 0xFFFFFFFF).to_bytes(4, "big") for i in range(bits // 32))


def jacobi(a, n):
    a %= n
    result = 1
    while a:
        while a % 2 == 0:
            a //= 2
            if n % 8 in (3, 5):
                result = -result
        a, n = n, a
        if a % 4 == 3 and n % 4 == 3:
            result = -result
        a %= n
    return result if n == 1 else 0


class Key:
    def __init__(self, created, expires):
        self.p, self.q = random_prime(3), random_prime(7)
        self.n = self.p * self.q
        self.c1 = self.q * pow(self.q, -1, self.p)
        self.c2 = self.p * pow(self.p, -1, self.q)
        assert (self.c1 + self.c2) % self.n == 1
        self.created, self.expires = created, expires

    def key_id(self):
        return hashlib.md5(byte_form(self.n, 1024) + struct.pack(">II", self.created, self.expires)).digest()

    def sign(self, message):
        """Rabin-Williams signature with ISO/IEC 9796-1 redundancy (ks = 1023)."""
        x = int.from_bytes(iso9796_encode(message), "little")
        j = jacobi(x, self.p) * jacobi(x, self.q)
        assert j != 0
        if j == -1:
            x //= 2
        rp = pow(x % self.p, (self.p + 1) // 4, self.p)
        rq = pow(x % self.q, (self.q + 1) // 4, self.q)
        s = (self.c1 * rp + self.c2 * rq) % self.n
        assert pow(s, 2, self.n) in (x, self.n - x)
        return byte_form(s, 1024)


SHADOW = [14, 3, 5, 8, 9, 4, 2, 15, 0, 13, 11, 6, 7, 10, 12, 1]


def iso9796_encode(message, ks=1023):
    """The 128-byte representative, least significant byte first."""
    z = len(message)
    t = (ks - 1 + 15) // 16
    out = bytearray(2 * t)
    for i in range(t):
        m = message[i % z]
        out[2 * i] = m
        out[2 * i + 1] = (SHADOW[m >> 4] << 4) | SHADOW[m & 15]
    out[2 * z - 1] ^= 1  # whole bytes: the padding indicator is 1
    out[127] = (out[127] & 0x3F) | 0x40
    out[0] = ((out[0] & 0x0F) << 4) | 6
    return bytes(out)


# --- key-file pieces -----------------------------------------------------------

def derive_pass_phrase_key(phrase):
    key = bytearray(hashlib.md5(phrase).digest())
    key += hashlib.md5(phrase + bytes(key) + phrase).digest()[:8]
    for _ in range(ROUNDS):
        key[0:16] = hashlib.md5(bytes(key)).digest()
        key[16:24] = hashlib.md5(bytes(key)).digest()[:8]
    return bytes(key)


def private_entry(key, pass_key):
    block = bytearray(byte_form(key.p, 512) + byte_form(key.q, 512) + byte_form(key.c1, 1024) +
                      byte_form(key.c2, 1024) + byte_form(key.n, 1024) +
                      struct.pack("<IIII", key.created, key.expires, 0, 0))
    assert len(block) == 528
    block += key.sign(bytes(block[(CHECK_STRIDE * k) % CHECK_MODULUS] for k in range(CHECK_COUNT)))
    return ede_encrypt_cbc(pass_key, bytes(block), FIRST_BLOCK_MASK) + key.key_id()


def record(tag, content):
    return struct.pack(">HH", tag, len(content)) + content


def id_to_text(digest):
    text = ""
    for half in (digest[:8], digest[8:]):
        value = int.from_bytes(half, "little")
        for _ in range(13):
            text += ALPHABET[value & 31]
            value >>= 5
    return text


def key_file(address, phrase, status, keys):
    pass_key = derive_pass_phrase_key(phrase)
    newest = keys[-1]
    owner = record(1303, address.encode() + b"\0")
    signed_1305 = record(1305, struct.pack(">I", newest.created))
    count = record(1308, struct.pack(">I", len(keys)))
    records = [owner, record(1304, struct.pack(">I", status)), signed_1305,
               record(1307, struct.pack(">I", newest.created)), count]
    body = b"".join(private_entry(k, pass_key) for k in keys)
    body += byte_form(newest.n, 1024) + struct.pack(">II", newest.created, newest.expires) + newest.key_id()
    signed_block = (hashlib.md5(owner + signed_1305 + count + body).digest() +
                    struct.pack(">IIII", newest.created, newest.expires, int(time.time()), 0))
    data = KEY_FILE_MAGIC + bytes(4) + struct.pack(">H", len(records)) + b"".join(records)
    data += body + newest.sign(signed_block)
    return data + hashlib.md5(data).digest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--address", required=True)
    parser.add_argument("--passphrase", required=True)
    parser.add_argument("--status", type=int, default=1)
    parser.add_argument("--entries", type=int, default=1)
    parser.add_argument("--expires", type=int, default=None)
    parser.add_argument("--out")
    args = parser.parse_args()

    now = int(time.time())
    expires = args.expires if args.expires is not None else now + 2 * 365 * 86400
    keys = [Key(now - 60 * (args.entries - i), expires) for i in range(args.entries)]
    data = key_file(args.address, args.passphrase.encode(), args.status, keys)

    address_hash = hashlib.md5(args.address.strip().lower().encode()).digest()
    path = args.out or os.path.join(args.folder, "EM_" + id_to_text(address_hash) + ".qky")
    temp = path + ".part"
    with open(temp, "wb") as out:
        out.write(data)
        out.flush()
        os.fsync(out.fileno())
    os.chmod(temp, 0o600)
    os.replace(temp, path)
    print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
