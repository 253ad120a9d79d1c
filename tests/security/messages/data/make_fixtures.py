#!/usr/bin/python3
"""Writes the hex fixtures of whole tag-length-value elements.

Independent of the C++ code: every element is put together here from the
wire forms (big-endian tag, length, value; containers with a child count;
root messages with 8 filler bytes, type, version and count). Run it from any
folder; it rewrites the .hex files next to itself.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def leaf(tag, value):
    assert len(value) <= 0xFFFF
    return struct.pack(">HH", tag, len(value)) + value


def u16(tag, v):
    return leaf(tag, struct.pack(">H", v))


def i32(tag, v):
    return leaf(tag, struct.pack(">i", v))


def time(tag, seconds, millis=0):
    return leaf(tag, struct.pack(">Q", seconds * 1000 + millis))


def text(tag, s):
    return leaf(tag, s.encode("utf-8"))


def number(tag, words, width):
    """A number in byte form: 32-bit words from the least significant, each
    word's bytes most significant first."""
    assert len(words) == width // 32
    return leaf(tag, b"".join(struct.pack(">I", w) for w in words))


def container(tag, children):
    body = struct.pack(">H", len(children)) + b"".join(children)
    return struct.pack(">HH", tag, len(body)) + body


def root(msg_type, children, filler=0):
    return (struct.pack(">QHHH", filler, msg_type, 1, len(children)) +
            b"".join(children))


def write(name, data, comment):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("# " + comment + "\n")
        hexed = data.hex()
        for i in range(0, len(hexed), 64):
            f.write(hexed[i:i + 64] + "\n")


def named_list():
    item1 = container(4010, [text(4011, "ann@example.org"), i32(4012, 3),
                             time(4013, 86400)])
    item2 = container(4010, [text(4011, "bob@example.org"), i32(4012, -2),
                             time(4013, 0)])
    bag = container(4100, [u16(4101, 1),
                           container(4110, [text(4111, "report.pdf"),
                                            text(4112, "application/pdf")])])
    return container(4000, [u16(4001, 0), text(4003, "pickup"), u16(4002, 2),
                            item1, item2, bag])


def server_error():
    return root(2000, [u16(2001, 7), text(2002, "Key not registered")])


def words_of(seed, count):
    """Deterministic test words."""
    return [(seed * 0x01010101 + i * 0x11111111) & 0xFFFFFFFF for i in range(count)]


def sender_entry():
    return container(10080, [number(10081, words_of(1, 4), 128),
                             number(10082, words_of(2, 4), 128),
                             number(10083, words_of(3, 4), 128)])


def recipient_entry(status=1):
    return container(10100, [number(10101, words_of(4, 4), 128),
                             number(10102, words_of(5, 4), 128),
                             number(10103, words_of(6, 4), 128),
                             u16(10104, status)])


def cover_text():
    return container(10120, [text(10121, "This mail carries a secure document."),
                             u16(10122, 3)])


def request_context():
    return container(10140, [u16(10141, 0), text(10142, ""), i32(10143, 80)])


def public_key_record(seed=7, creation=1700000000, expiry=1900000000):
    return container(10060, [number(10061, words_of(seed, 32), 1024),
                             time(10062, creation), time(10063, expiry)])


def certificate():
    """Keys, validity, stored value and two revocation records, then the four
    root signatures (test words, not real signatures) as the last 528 bytes."""
    revoked = (bytes(range(16)) + struct.pack(">I", 1750000000) +
               bytes(range(16, 32)) + struct.pack(">I", 1760000000))
    return container(10000, [u16(10001, 2), public_key_record(7), public_key_record(8),
                             time(10003, 1700000000), time(10004, 1950000000),
                             u16(10009, 5), leaf(10010, revoked),
                             number(10005, words_of(21, 32), 1024),
                             number(10006, words_of(22, 32), 1024),
                             number(10007, words_of(23, 32), 1024),
                             number(10008, words_of(24, 32), 1024)])


def send_authorization():
    return container(10020, [time(10021, 1800000000, 125),
                             number(10022, words_of(9, 4), 128),
                             sender_entry(), u16(10024, 1), time(10026, 1800000100),
                             u16(10025, 2), recipient_entry(1), recipient_entry(9),
                             certificate()])


def receipt_request():
    return container(10240, [number(10241, words_of(11, 6), 192),
                             text(10242, "ann@example.org"),
                             text(10243, "bob@example.org"),
                             text(10244, "Quarterly report"),
                             time(10245, 1800000000), number(10246, words_of(12, 4), 128),
                             i32(10247, 0x32), time(10248, 1800010000),
                             public_key_record(13), number(10250, words_of(14, 32), 1024)])


def main():
    write("named_list.hex", named_list(),
          "4000 named list \"pickup\": two items and one property pair")
    write("server_error.hex", server_error(),
          "root message 2000: code 7, text \"Key not registered\" (filler zero)")
    write("sender_entry.hex", sender_entry(),
          "10080 sender entry: three 128-bit values (words of seeds 1, 2, 3)")
    write("recipient_entry.hex", recipient_entry(),
          "10100 recipient entry: three 128-bit values (seeds 4, 5, 6), status 1")
    write("cover_text.hex", cover_text(), "10120 cover text with number 3")
    write("request_context.hex", request_context(),
          "10140 request context 0, empty text, 80")
    write("public_key_record.hex", public_key_record(),
          "10060 public key: modulus words of seed 7, created 1700000000, expires 1900000000")
    write("certificate.hex", certificate(),
          "10000 certificate: keys of seeds 7 and 8, two revocation records, test signatures")
    write("send_authorization.hex", send_authorization(),
          "10020 send authorisation: sender, two recipients (status 1 and 9), certificate")
    write("receipt_request.hex", receipt_request(),
          "10240 receipt request from ann@example.org to bob@example.org")


if __name__ == "__main__":
    main()
