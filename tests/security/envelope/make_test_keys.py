#!/usr/bin/python3
"""Writes test_keys.txt: two Rabin-Williams key pairs for the envelope tests.

The primes are 512 bits with the two top bits set, p = 3 (mod 8) and
q = 7 (mod 8), as the key generator makes them; c1 = q (q^-1 mod p) and
c2 = p (p^-1 mod q). Each value is a big-endian hexadecimal integer.
Run once; the output is committed so the tests are repeatable.
"""

import pathlib
import secrets


def is_probable_prime(n, rounds=64):
    if n < 4:
        return n in (2, 3)
    for small in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % small == 0:
            return n == small
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for _ in range(rounds):
        a = secrets.randbelow(n - 3) + 2
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def prime(residue):
    while True:
        n = secrets.randbits(512) | (3 << 510)
        n = n - n % 8 + residue
        if n.bit_length() == 512 and is_probable_prime(n):
            return n


def main():
    lines = []
    for name in ("A", "B"):
        p, q = prime(3), prime(7)
        n = p * q
        c1 = q * pow(q, -1, p)
        c2 = p * pow(p, -1, q)
        assert (c1 + c2) % n == 1 and n % 8 == 5
        for field, value in (("p", p), ("q", q), ("c1", c1), ("c2", c2), ("n", n)):
            lines.append(f"{name}.{field} {value:x}")
    out = pathlib.Path(__file__).resolve().parent / "test_keys.txt"
    out.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
