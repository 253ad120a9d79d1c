"""Rabin-Williams primes for the scripts that make test fixtures (the fixed
test key pairs themselves are tests/support/keys, made by the key generator).

Primes of 512 bits with the two top bits set, p = 3 (mod 8) or q = 7
(mod 8), found with 64 Miller-Rabin rounds. Standard library only. Pass a
seeded random.Random to make the same primes on every run.
"""
import random

SMALL_PRIMES = (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37)


def is_probable_prime(n, rng=None, rounds=64):
    rng = rng or random.SystemRandom()
    if n < 2:
        return False
    for small in SMALL_PRIMES:
        if n % small == 0:
            return n == small
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for _ in range(rounds):
        x = pow(rng.randrange(2, n - 1), d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = pow(x, 2, n)
            if x == n - 1:
                break
        else:
            return False
    return True


def random_prime(residue, rng=None, bits=512):
    """A prime of exactly `bits` bits, its two top bits set, = residue (mod 8)."""
    rng = rng or random.SystemRandom()
    while True:
        candidate = rng.getrandbits(bits) | (3 << (bits - 2))
        candidate = candidate - candidate % 8 + residue
        if candidate.bit_length() == bits and is_probable_prime(candidate, rng):
            return candidate
