#!/usr/bin/python3
"""Writes iso9796_vectors.txt: ISO/IEC 9796-1 representatives computed with
Python integers. One line per vector: ks, message bit length, message and
representative, both in hexadecimal, least significant byte first."""
import os
import random

PI = [14, 3, 5, 8, 9, 4, 2, 15, 0, 13, 11, 6, 7, 10, 12, 1]

def shadow(b: int) -> int:
    return (PI[b >> 4] << 4) | PI[b & 15]

def encode(bits: int, message: bytes, ks: int) -> bytes:
    t = -(-(ks - 1) // 16)
    z = -(-bits // 8)
    m = int.from_bytes(message[:z], "little") & ((1 << bits) - 1)
    mb = m.to_bytes(z, "little")
    value = 0
    for i in range(t):
        pair = mb[i % z] | (shadow(mb[i % z]) << 8)
        value |= pair << (16 * i)
    value ^= (8 * z - bits + 1) << (8 * (2 * z - 1))
    value &= (1 << ks) - 1
    value |= 1 << (ks - 1)
    value = (value & ~0xFF) | ((value & 0x0F) << 4) | 6
    return value.to_bytes(2 * t, "little")

def main() -> None:
    rng = random.Random(9796)
    lines = ["# ks bits message representative (little-endian hex, make_iso9796_vectors.py)"]
    for ks, bits in [(1023, 256), (1023, 256), (1023, 255), (1023, 129), (1023, 8),
                     (1023, 1), (1023, 512), (512, 100), (1000, 64)]:
        z = -(-bits // 8)
        message = bytes(rng.randrange(256) for _ in range(z))
        if bits % 8:
            message = message[:-1] + bytes([message[-1] & ((1 << (bits % 8)) - 1)])
        lines.append(f"{ks} {bits} {message.hex()} {encode(bits, message, ks).hex()}")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "iso9796_vectors.txt")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
