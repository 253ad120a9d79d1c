#!/usr/bin/python3
"""Writes the hex fixtures of whole service messages: one key look-up request
100, one key look-up response 200 and one certified-receipt request 2100.

Independent of the C++ code: the messages are put together here from the
wire forms with the element helpers of the message fixtures, and every
identifier is computed here with Python's own MD5. Run it from any folder;
it rewrites the .hex files next to itself.
"""
import hashlib
import os
import pathlib
import struct
import sys

sys.dont_write_bytecode = True

HERE = pathlib.Path(__file__).resolve().parent
MESSAGES = HERE.parents[1] / "messages" / "data"
KEYS = HERE.parents[2] / "support" / "keys"
sys.path.insert(0, str(MESSAGES))
import make_fixtures  # noqa: E402
from make_fixtures import (container, i32, leaf, number, public_key_record,  # noqa: E402
                           root, send_authorization, text, u16, words_of)


def test_key(name):
    """(creation, expiry, n) of a committed test key pair (tests/support/keys)."""
    fields = {}
    for line in (KEYS / (name + ".txt")).read_text().splitlines():
        parts = line.split()
        if len(parts) == 2 and not parts[0].startswith("#"):
            fields[parts[0]] = parts[1]
    return int(fields["creation"]), int(fields["expiry"]), int(fields["n"], 16)


def byte_form(value, width):
    """32-bit words from the least significant, each most significant byte first."""
    return b"".join(struct.pack(">I", (value >> (32 * i)) & 0xFFFFFFFF)
                    for i in range(width // 32))


def md5(data):
    return hashlib.md5(data).digest()


def digest_leaf(tag, digest):
    return leaf(tag, digest)


def address_hash(address):
    return md5(address.strip().lower().encode("utf-8"))


def key_lookup_request():
    """A look-up only (option 0x08, unsigned) from Ann with her key as the
    received message carries it, for Bob (given with a blank and capitals)
    and Carol."""
    creation, expiry, n = test_key("sender")
    modulus = byte_form(n, 1024)
    times = struct.pack(">II", creation, expiry)
    sender = "Ann@Example.org"
    key_id = md5(modulus + times)
    # The exchange binds the key to the address as a token (trimmed, lower case).
    bound = md5(modulus + sender.strip().lower().encode() + b"\0" + times)
    entry = container(10080, [digest_leaf(10081, address_hash(sender)),
                              digest_leaf(10082, key_id), digest_leaf(10083, bound)])
    context = container(10140, [u16(10141, 0), text(10142, ""), i32(10143, 80)])
    return root(100, [u16(101, 0x08), entry,
                      number(103, words_of(31, 4), 128), number(104, words_of(32, 4), 128),
                      u16(105, 2),
                      digest_leaf(106, address_hash(" Bob@Example.org")),
                      digest_leaf(106, address_hash("carol@example.org")),
                      context, u16(108, 0), u16(109, 3), i32(110, 1234), i32(111, -5),
                      text(112, "Public subject"), text(113, "Private subject"),
                      leaf(114, bytes(128))])


def key_lookup_response():
    """The authorisation of the message fixtures (two recipients), its
    signature, a key record and approval number per recipient, the kept
    number, the cover text and the request context."""
    cover = container(10120, [text(10121, "Open the attachment with Vantrel."), u16(10122, 0)])
    context = container(10140, [u16(10141, 0), text(10142, ""), i32(10143, 0)])
    return root(200, [send_authorization(), number(202, words_of(40, 32), 1024),
                      public_key_record(41), number(204, words_of(42, 4), 128),
                      public_key_record(43), number(204, words_of(44, 4), 128),
                      u16(205, 7), cover, context])


def certified_receipt_request():
    """Mask, sealed receipt request (test bytes), key digest, receipt package."""
    return root(2100, [number(2101, words_of(50, 6), 192), leaf(2102, bytes(range(40))),
                       number(2103, words_of(51, 4), 128),
                       leaf(2104, b"PK\x03\x04" + bytes(range(200, 256)))])


def write(name, data, comment):
    """The message fixtures' writer, into this folder."""
    make_fixtures.HERE = str(HERE)
    make_fixtures.write(name, data, comment)


def main():
    write("key_lookup_request.hex", key_lookup_request(),
          "root message 100: look-up only from Ann@Example.org for Bob and Carol")
    write("key_lookup_response.hex", key_lookup_response(),
          "root message 200: authorisation, two key records with approval numbers, cover text")
    write("certified_receipt_request.hex", certified_receipt_request(),
          "root message 2100: mask, sealed request, key digest, receipt package (test bytes)")


if __name__ == "__main__":
    main()
