#!/usr/bin/python3
"""Writes test_keys.txt: Rabin-Williams key pairs for the trust tests.

Each key: 512-bit primes p = 3 (mod 8) and q = 7 (mod 8) with the two top
bits set, n = p * q, c1 = q * (q^-1 mod p), c2 = p * (p^-1 mod q). The
numbers are written as big-endian hex integers. A fixed seed keeps the file
the same from run to run.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
NAMES = ["root1", "root2", "root3", "root4", "server", "server2", "sender", "other"]
CREATION = 1700000000
EXPIRY = 2000000000


def is_probable_prime(n, rng, rounds=64):
    if n < 2:
        return False
    for small in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % small == 0:
            return n == small
    d, s = n - 1, 0
    while d % 2 == 0:
        d //= 2
        s += 1
    for _ in range(rounds):
        a = rng.randrange(2, n - 1)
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


def prime(rng, residue):
    while True:
        candidate = rng.getrandbits(512) | (3 << 510)
        candidate = candidate - candidate % 8 + residue
        if candidate.bit_length() == 512 and is_probable_prime(candidate, rng):
            return candidate


def main():
    rng = random.Random(20261218)
    with open(os.path.join(HERE, "test_keys.txt"), "w") as f:
        f.write("# name creation expiry p q c1 c2 n (hex, big-endian)\n")
        for name in NAMES:
            p = prime(rng, 3)
            q = prime(rng, 7)
            n = p * q
            c1 = q * pow(q, -1, p)
            c2 = p * pow(p, -1, q)
            assert (c1 + c2) % n == 1 and n.bit_length() == 1024
            f.write("%s %d %d %x %x %x %x %x\n" % (name, CREATION, EXPIRY, p, q, c1, c2, n))


if __name__ == "__main__":
    main()
