"""Reads a mail with Python's email package, as a mail reader would.

    parse_mail.py MAIL OUTDIR

Writes OUTDIR/headers.txt (each header of the message as "Name: decoded
value", one a line, then the parts' content types and the attachment's
file name), OUTDIR/cover.txt (the text part as decoded) and
OUTDIR/attachment.bin (the attachment's decoded bytes). Exits 1 when the
message is not a multipart/mixed mail of a text part and an attachment.
"""
import email
import email.policy
import os
import sys


def main():
    path, out = sys.argv[1], sys.argv[2]
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    if message.get_content_type() != "multipart/mixed" or message.defects:
        print("not a clean multipart/mixed mail:", message.get_content_type(), message.defects)
        return 1
    parts = list(message.iter_parts())
    if len(parts) != 2:
        print("parts:", len(parts))
        return 1
    text, attachment = parts
    lines = ["%s: %s" % (name, str(value)) for name, value in message.items()]
    lines.append("part1: %s %s" % (text.get_content_type(), text.get_content_charset()))
    lines.append("part2: %s" % attachment.get_content_type())
    lines.append("filename: %s" % attachment.get_filename())
    lines.append("defects: %d" % (len(text.defects) + len(attachment.defects)))
    with open(os.path.join(out, "headers.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(out, "cover.txt"), "wb") as f:
        f.write(text.get_payload(decode=True))
    with open(os.path.join(out, "attachment.bin"), "wb") as f:
        f.write(attachment.get_payload(decode=True))
    return 0


if __name__ == "__main__":
    sys.exit(main())
