#!/usr/bin/python3
"""Writes test_keys.txt: Rabin-Williams key pairs for the trust tests.

Each key: 512-bit primes p = 3 (mod 8) and q = 7 (mod 8) with the two top
bits set, n = p * q, c1 = q * (q^-1 mod p), c2 = p * (p^-1 mod q). The
numbers are written as big-endian hex integers. A fixed seed keeps the file
the same from run to run.
"""
import os
import pathlib
import random
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[3] / "support" / "python"))
from test_primes import key_pair  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = ["root1", "root2", "root3", "root4", "server", "server2", "sender", "other"]
CREATION = 1700000000
EXPIRY = 2000000000


def main():
    rng = random.Random(20261218)
    with open(os.path.join(HERE, "test_keys.txt"), "w") as f:
        f.write("# name creation expiry p q c1 c2 n (hex, big-endian)\n")
        for name in NAMES:
            p, q, c1, c2, n = key_pair(rng)
            f.write("%s %d %d %x %x %x %x %x\n" % (name, CREATION, EXPIRY, p, q, c1, c2, n))


if __name__ == "__main__":
    main()
