#!/usr/bin/python3
"""An SMTP server for the sender tests (aiosmtpd).

Listens on a free loopback port and prints it on the first line. Refuses
every recipient whose address starts with "refused" (550). Each mail taken
is parsed with Python's own MIME parser and written to OUT/<n>.json: the
envelope recipients, the headers From, To and Subject, and per attachment
its file name, size and MD5, and the file OUT/<n>-<i>.att that keeps its
bytes; the mail as it came is kept as OUT/<n>.eml ("raw").
"""
import asyncio
import email
import email.policy
import hashlib
import json
import os
import socket
import sys

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused"):
            return "550 5.1.1 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        attachments = []
        self.count += 1
        for index, part in enumerate(message.iter_attachments()):
            payload = part.get_payload(decode=True) or b""
            kept = os.path.join(self.out, "%d-%d.att" % (self.count, index))
            with open(kept, "wb") as f:
                f.write(payload)
            attachments.append({"filename": part.get_filename(), "size": len(payload),
                                "md5": hashlib.md5(payload).hexdigest(), "file": kept})
        record = {"rcpt": envelope.rcpt_tos, "mail_from": envelope.mail_from,
                  "from": str(message.get("From", "")), "to": str(message.get("To", "")),
                  "subject": str(message.get("Subject", "")), "attachments": attachments}
        raw = os.path.join(self.out, "%d.eml" % self.count)
        with open(raw, "wb") as f:
            f.write(envelope.original_content or envelope.content)
        record["raw"] = raw
        path = os.path.join(self.out, "%d.json" % self.count)
        with open(path + ".part", "w") as f:
            json.dump(record, f)
        os.rename(path + ".part", path)
        return "250 Message accepted"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Sink(out), hostname="127.0.0.1", port=port)
    controller.start()
    print(port, flush=True)
    try:
        sys.stdin.read()  # ends when the test program closes the pipe
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
