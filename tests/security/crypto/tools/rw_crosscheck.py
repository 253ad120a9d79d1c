#!/usr/bin/python3
"""Independent Rabin-Williams reference for the cross-check tests.

Written from the signature format alone, with Python's integers and hashlib;
shares no code with the library. Commands:

  sign KEYFILE DATAFILE TIME    prints the signature (byte form, hex)
  verify KEYFILE DATAFILE SIG   prints "ok TIME" (exit 0) or "bad REASON" (1)
  keyid KEYFILE                 prints the key id (16 digest bytes, hex)
  addresshash ADDRESS           prints the address hash (hex)
  checkkey KEYFILE              prints "ok" when the key has the generator's shape

KEYFILE is a key text file: "name value" lines, numbers in hex, times decimal.
"""
import hashlib
import random
import sys

PI = [14, 3, 5, 8, 9, 4, 2, 15, 0, 13, 11, 6, 7, 10, 12, 1]
KS = 1023


def read_key(path):
    key = {}
    for line in open(path, encoding="ascii"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        name, value = line.split(" ", 1)
        key[name] = int(value, 10 if name in ("creation", "expiry") else 16)
    return key


def byte_form(value, nbytes):
    """Word 0 first, each 32-bit word most significant byte first."""
    out = b""
    for i in range(nbytes // 4):
        out += ((value >> (32 * i)) & 0xFFFFFFFF).to_bytes(4, "big")
    return out


def from_byte_form(data):
    value = 0
    for i in range(len(data) // 4):
        value |= int.from_bytes(data[4 * i:4 * i + 4], "big") << (32 * i)
    return value


def shadow(b):
    return (PI[b >> 4] << 4) | PI[b & 15]


def iso9796_encode(message):
    """Representative of a whole-byte message (bytes, least significant
    first) for ks = 1023, as a little-endian byte string of 128 bytes."""
    z = len(message)
    t = (KS - 1 + 15) // 16
    rep = bytearray(2 * t)
    for i in range(t):
        m = message[i % z]
        rep[2 * i] = m
        rep[2 * i + 1] = shadow(m)
    rep[2 * z - 1] ^= 1  # padding indicator r = 8z - bits + 1 = 1
    rep[127] = (rep[127] & 0x3F) | 0x40  # bit 1022 set, bit 1023 clear
    rep[0] = ((rep[0] & 15) << 4) | 6
    return bytes(rep)


def signed_block(data, creation, expiry, time):
    return (hashlib.md5(data).digest() + creation.to_bytes(4, "big") +
            expiry.to_bytes(4, "big") + time.to_bytes(4, "big") + bytes(4))


def legendre(a, p):
    a %= p
    return 0 if a == 0 else (1 if pow(a, (p - 1) // 2, p) == 1 else -1)


def sign(key, data, time):
    p, q = key["p"], key["q"]
    n = p * q
    x = int.from_bytes(iso9796_encode(signed_block(data, key["creation"], key["expiry"], time)),
                       "little")
    j = legendre(x, p) * legendre(x, q)
    if j == 0:
        raise SystemExit("block shares a factor with n")
    if j < 0:
        x //= 2
    rp = pow(x, (p + 1) // 4, p)
    rq = pow(x, (q + 1) // 4, q)
    s = (rp * q * pow(q, -1, p) + rq * p * pow(p, -1, q)) % n
    return byte_form(s, 128)


def verify(key, data, signature):
    n = key["n"]
    s = from_byte_form(signature)
    v = s * s % n
    form = v % 8
    if form == 6:
        f = v
    elif form == 3:
        f = 2 * v
    elif form == 7:
        f = n - v
    elif form == 2:
        f = 2 * (n - v)
    else:
        return "bad square form %d" % form
    rep = f.to_bytes(128, "little")
    # Message bytes 1..31 stand at the even positions; the signing time is
    # message bytes 24..27.
    time = int.from_bytes(bytes(rep[2 * i] for i in range(24, 28)), "big")
    expected = iso9796_encode(signed_block(data, key["creation"], key["expiry"], time))
    if rep != expected:
        return "bad representative"
    return "ok %d" % time


def is_prime(n, rounds=40):
    if n < 2 or n % 2 == 0:
        return n == 2
    d, s = n - 1, 0
    while d % 2 == 0:
        d, s = d // 2, s + 1
    rng = random.SystemRandom()
    for _ in range(rounds):
        x = pow(rng.randrange(2, n - 1), d, n)
        if x in (1, n - 1):
            continue
        for _ in range(s - 1):
            x = x * x % n
            if x == n - 1:
                break
        else:
            return False
    return True


def check_key(key):
    p, q, n = key["p"], key["q"], key["n"]
    checks = [
        ("p prime", is_prime(p)), ("q prime", is_prime(q)),
        ("p = 3 mod 8", p % 8 == 3), ("q = 7 mod 8", q % 8 == 7),
        ("p top bits", p >> 510 == 3), ("q top bits", q >> 510 == 3),
        ("n = pq", n == p * q),
        ("c1", key["c1"] == q * pow(q, -1, p)), ("c2", key["c2"] == p * pow(p, -1, q)),
        ("c1 + c2 = 1", (key["c1"] + key["c2"]) % n == 1),
    ]
    failed = [name for name, ok in checks if not ok]
    return "ok" if not failed else "bad " + ", ".join(failed)


def main(argv):
    command = argv[1]
    if command == "sign":
        key = read_key(argv[2])
        data = open(argv[3], "rb").read()
        print(sign(key, data, int(argv[4])).hex())
    elif command == "verify":
        key = read_key(argv[2])
        data = open(argv[3], "rb").read()
        result = verify(key, data, bytes.fromhex(argv[4]))
        print(result)
        return 0 if result.startswith("ok") else 1
    elif command == "keyid":
        key = read_key(argv[2])
        print(hashlib.md5(byte_form(key["n"], 128) + key["creation"].to_bytes(4, "big") +
                          key["expiry"].to_bytes(4, "big")).hexdigest())
    elif command == "addresshash":
        print(hashlib.md5(argv[2].strip(" \t\r\n\v\f").lower().encode("utf-8")).hexdigest())
    elif command == "checkkey":
        result = check_key(read_key(argv[2]))
        print(result)
        return 0 if result == "ok" else 1
    else:
        raise SystemExit("unknown command " + command)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
