#!/usr/bin/python3
"""Writes the oracle table of the big-number tests from Python's own integers.

Each line: op, target width, expected result code, expected value (hex, or a
decimal integer for jacobi and cmp), then the operands as width:hex. The
expected values come from Python's arbitrary-precision arithmetic (and, for the
Jacobi symbol, from Euler's criterion over the known prime factors), never
from the code under test.

Usage: make_bignum_table.py > ../data/bignum_oracle.txt
"""
import random

E_SIG = 0xE0020001
INVALID = 87

rng = random.Random(20261218)
lines = []


def h(v):
    return format(v, "x")


def op(name, width, rc, value, *operands):
    fields = [name, str(width), format(rc, "x"),
              value if isinstance(value, str) else h(value)]
    fields += ["%d:%s" % (w, h(v)) for w, v in operands]
    lines.append(" ".join(fields))


def rand_bits(bits):
    return rng.getrandbits(bits) | (1 << (bits - 1)) if bits else 0


def is_probable_prime(n):
    if n < 2:
        return False
    for p in (2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37):
        if n % p == 0:
            return n == p
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    for _ in range(40):
        a = rng.randrange(2, n - 1)
        x = pow(a, d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def random_prime(bits):
    while True:
        c = rand_bits(bits) | 1
        if is_probable_prime(c):
            return c


def legendre(a, p):
    a %= p
    if a == 0:
        return 0
    return 1 if pow(a, (p - 1) // 2, p) == 1 else -1


# Addition: carries through every word, the carry out of the top (wrapped),
# a narrower addend, a wider addend (refused, unchanged).
for w in (128, 1024):
    top = (1 << w) - 1
    op("add", w, 0, top, (w, top - 1), (w, 1))
    op("add", w, E_SIG, 0, (w, top), (w, 1))
    a, b = rand_bits(w - 1), rand_bits(w - 1)
    op("add", w, 0, a + b, (w, a), (w, b))
    a, b = rand_bits(w), rand_bits(w)
    op("add", w, E_SIG, (a + b) % (1 << w), (w, a), (w, b))
op("add", 1024, 0, (1 << 128), (1024, (1 << 128) - 1), (128, 1))
op("add", 128, E_SIG, 5, (128, 5), (1024, 1))

# Subtraction: borrows through every word, the borrow out of the top that the
# signature code relies on (wrapped), a wider subtrahend (refused).
for w in (128, 512, 1024):
    op("sub", w, 0, 0, (w, 1 << (w - 1)), (w, 1 << (w - 1)))
    op("sub", w, 0, (1 << (w - 32)) - 1, (w, 1 << (w - 32)), (w, 1))
    op("sub", w, E_SIG, (1 << w) - 1, (w, 0), (w, 1))
    a, b = rand_bits(w - 8), rand_bits(w)
    op("sub", w, E_SIG, (a - b) % (1 << w), (w, a), (w, b))
    op("sub", w, 0, b - a, (w, b), (w, a))
op("sub", 512, E_SIG, 7, (512, 7), (1024, 1))
# n - a as the negation of the wrapped a - n.
n, a = rand_bits(1024), rand_bits(1000)
op("negsub", 1024, E_SIG, n - a, (1024, a), (1024, n))

# Multiplication: the bit-length limit (refused, unchanged) and products that
# carry through every word.
op("mul", 1024, 0, ((1 << 512) - 1) ** 2, (512, (1 << 512) - 1), (512, (1 << 512) - 1))
op("mul", 1024, E_SIG, 0, (1024, 1 << 512), (1024, 1 << 512))
# The limit is on the bit lengths, not on the product: 512 + 513 bits is
# refused although the product has 1,024 bits.
op("mul", 1024, E_SIG, 0, (1024, 1 << 511), (1024, 1 << 512))
op("mul", 1024, 0, 1 << 1022, (1024, 1 << 511), (1024, 1 << 511))
op("mul", 2048, 0, ((1 << 1024) - 1) ** 2, (1024, (1 << 1024) - 1), (1024, (1 << 1024) - 1))
for wa, wb in ((512, 512), (1024, 1024), (128, 1024), (192, 512)):
    a, b = rand_bits(wa), rand_bits(wb)
    op("mul", 2080, 0, a * b, (wa, a), (wb, b))
op("mul", 512, 0, 0, (512, 0), (512, rand_bits(512)))

# Reduction: exact multiples, one above and one below, a dividend below the
# divisor, a zero divisor (unchanged), single-word and multi-word divisors,
# divisors whose top word has its top bit set or only its low bit.
for mbits in (31, 32, 64, 96, 255, 511, 512, 1023, 1024):
    m = rand_bits(mbits)
    for k in (1, 2, 0xFFFFFFFF, rand_bits(900 - mbits if mbits < 900 else 40)):
        v = k * m
        if v.bit_length() > 2048:
            continue
        op("mod", 2048, 0, 0, (2048, v), (1024, m))
        op("mod", 2048, 0, 1, (2048, v + 1), (1024, m))
        op("mod", 2048, 0, m - 1, (2048, v - 1), (1024, m))
for _ in range(12):
    mbits = rng.choice((33, 64, 65, 127, 512, 513, 1000, 1024))
    m = rand_bits(mbits)
    v = rand_bits(rng.choice((mbits, 1536, 2048)))
    op("mod", 2048, 0, v % m, (2048, v), (1024, m))
m = rand_bits(1024)
v = rand_bits(1000)
op("mod", 1024, 0, v, (1024, v), (1024, m))
op("mod", 1024, 0, v, (1024, v), (1024, 0))
# Long-division corner: the dividend's top words equal the divisor's top word.
m = ((1 << 64) - 1) << 960 | rand_bits(900)
v = (((1 << 64) - 1) << 1984) | rand_bits(1900)
op("mod", 2048, 0, v % m, (2048, v), (1024, m))
m = (1 << 1023) | 1
v = (m << 1024) - 1
op("mod", 2048, 0, v % m, (2048, v), (1024, m))

# Modular multiplication, squaring included.
for _ in range(6):
    m = rand_bits(1024)
    a, b = rng.randrange(m), rng.randrange(m)
    op("modmul", 1024, 0, a * b % m, (1024, m), (1024, a), (1024, b))
    op("modmul", 1024, 0, a * a % m, (1024, m), (1024, a), (1024, a))
m = rand_bits(512)
a, b = rand_bits(512), rand_bits(1024)
op("modmul", 1024, 0, a * b % m, (512, m), (512, a), (1024, b))
op("modmul", 512, E_SIG, 0, (512, m), (1024, rand_bits(1024)), (1024, rand_bits(1024)))

# Modular addition and difference.
for _ in range(4):
    m = rand_bits(1024)
    a, b = rng.randrange(m), rng.randrange(m)
    op("addmod", 1024, 0, (a + b) % m, (1024, m), (1024, a), (1024, b))
    op("diffmod", 1024, 0, (a - b) % m, (1024, m), (1024, a), (1024, b))
    op("diffmod", 1024, 0, (b - a) % m, (1024, m), (1024, b), (1024, a))
m = (1 << 1024) - rand_bits(200)
a, b = m - 1, m - 2
op("addmod", 1024, 0, (a + b) % m, (1024, m), (1024, a), (1024, b))
op("diffmod", 1024, 0, 0, (1024, m), (1024, a), (1024, a))
op("diffmod", 1024, 0, m - 1, (1024, m), (1024, 0), (1024, 1))

# Modular exponentiation: exponent 0 and 1, the zero and even moduli, small
# and 512- and 1024-bit odd moduli, bases above the modulus.
for mbits in (3, 61, 64, 65, 127, 511, 512, 1023, 1024):
    m = rand_bits(mbits) | 1
    b = rng.randrange(m)
    op("modexp", 1024, 0, 1 % m, (1024, m), (1024, b), (1024, 0))
    op("modexp", 1024, 0, b, (1024, m), (1024, b), (1024, 1))
    e = rand_bits(rng.choice((2, 17, mbits, 1024)))
    op("modexp", 1024, 0, pow(b, e, m), (1024, m), (1024, b), (1024, e))
for _ in range(4):
    p = random_prime(512)
    b = rng.randrange(p)
    op("modexp", 512, 0, pow(b, (p + 1) // 4, p), (512, p), (512, b), (512, (p + 1) // 4))
    op("modexp", 512, 0, pow(b, p - 1, p) if b else 0, (512, p), (512, b), (512, p - 1))
# 512-bit moduli at the edges of the 512-bit kernel: near 2^512 (every carry
# of the accumulator taken) and just above 2^511, bases near the modulus.
for m in ((1 << 512) - 1, (1 << 512) - 3, (1 << 512) - (1 << 200) + 1, (1 << 511) + 1,
          rand_bits(512) | 1):
    for b in (m - 1, m - 2, rng.randrange(m), 2):
        e = rand_bits(512)
        op("modexp", 512, 0, pow(b, e, m), (512, m), (512, b), (512, e))
m = rand_bits(1024) | 1
b = rand_bits(1024)
op("modexp", 1024, 0, pow(b, 65537, m), (1024, m), (1024, b), (1024, 65537))
# The full room of a number: 65-word moduli, operands and products.
for mbits in (2049, 2080):
    m = rand_bits(mbits) | 1
    b, e = rng.randrange(m), rand_bits(200)
    op("modexp", 2080, 0, pow(b, e, m), (2080, m), (2080, b), (2080, e))
    v = rand_bits(2080)
    op("mod", 2080, 0, v % m, (2080, v), (2080, m))
    a, c = rng.randrange(m), rng.randrange(m)
    op("addmod", 2080, 0, (a + c) % m, (2080, m), (2080, a), (2080, c))
    op("diffmod", 2080, 0, (a - c) % m, (2080, m), (2080, a), (2080, c))
a, c = rand_bits(1040), rand_bits(1040)
op("mul", 2080, 0, a * c, (2080, a), (2080, c))
op("modexp", 1024, 0, 0, (1024, 1), (1024, 5), (1024, 3))
op("modexp", 1024, INVALID, 0, (1024, 0), (1024, 5), (1024, 3))
op("modexp", 1024, E_SIG, 0, (1024, rand_bits(1024) & ~1), (1024, 5), (1024, 3))
op("modexp", 1024, E_SIG, 0, (512, 10), (512, 3), (512, 0))

# Jacobi symbols from Euler's criterion: prime moduli, products of two primes
# (the symbol is the product of the two Legendre symbols), common factors.
def jacobi_line(a, factors, width):
    n = 1
    j = 1
    for f in factors:
        n *= f
        j *= legendre(a, f)
    lines.append("jacobi %d 0 %d %d:%s %d:%s" % (width, j, width, h(a), width, h(n)))


for bits in (7, 64, 100, 512):
    for _ in range(4):
        p = random_prime(bits)
        jacobi_line(rng.randrange(1, 1 << (bits + 5)), [p], 1024)
    jacobi_line(p, [p], 1024)
    jacobi_line(3 * p, [p], 1024)
for _ in range(6):
    p, q = random_prime(512), random_prime(512)
    jacobi_line(rand_bits(1024), [p, q], 1024)
    jacobi_line(rand_bits(1024) * p % (p * q), [p, q], 1024)
for p, q in ((3, 5), (3, 7), (7, 11), (5, 13)):
    for a in range(2, 20):
        jacobi_line(a, [p, q], 128)

# Comparison across widths.
lines.append("cmp 0 0 0 128:5 1024:5")
lines.append("cmp 0 0 1 1024:%s 128:%s" % (h(1 << 128), h((1 << 128) - 1)))
lines.append("cmp 0 0 -1 128:%s 1024:%s" % (h((1 << 128) - 1), h(1 << 128)))

# Shifts by whole words, by parts of words, past the width.
x = rand_bits(1024)
for bits in (0, 1, 31, 32, 33, 64, 100, 511, 1023, 1024, 5000):
    op("shl", 1024, 0, (x << bits) % (1 << 1024), (1024, x), (32, bits))
    op("shr", 1024, 0, x >> bits, (1024, x), (32, bits))

print("# Generated by tools/make_bignum_table.py; do not edit.")
print("\n".join(lines))
