#!/usr/bin/python3
"""Writes test_keys.txt: two Rabin-Williams key pairs for the envelope tests.

The primes are 512 bits with the two top bits set, p = 3 (mod 8) and
q = 7 (mod 8), as the key generator makes them; c1 = q (q^-1 mod p) and
c2 = p (p^-1 mod q). Each value is a big-endian hexadecimal integer.
Run once; the output is committed so the tests are repeatable.
"""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support" / "python"))
from test_primes import key_pair  # noqa: E402


def main():
    lines = []
    for name in ("A", "B"):
        p, q, c1, c2, n = key_pair()
        assert n % 8 == 5
        for field, value in (("p", p), ("q", q), ("c1", c1), ("c2", c2), ("n", n)):
            lines.append(f"{name}.{field} {value:x}")
    out = pathlib.Path(__file__).resolve().parent / "test_keys.txt"
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
