"""A real SMTP server for the delivery tests (aiosmtpd on loopback).

    smtp_sink.py FOLDER PORT

Each accepted mail is written to FOLDER as NNNNN.eml (the message as
received, dot stuffing removed) and NNNNN.env (the MAIL FROM address and the
RCPT TO addresses, one a line), both in place before the 250 reply goes out.
Prints "ready" once it listens; ends on SIGTERM.
"""
import os
import signal
import sys
import threading

from aiosmtpd.controller import Controller


class Handler:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0
        self.lock = threading.Lock()

    def write(self, name, data):
        temporary = os.path.join(self.folder, "." + name + ".tmp")
        with open(temporary, "wb") as out:
            out.write(data)
        os.rename(temporary, os.path.join(self.folder, name))

    async def handle_DATA(self, server, session, envelope):
        with self.lock:
            self.count += 1
            number = self.count
        lines = [envelope.mail_from] + list(envelope.rcpt_tos)
        self.write("%05d.env" % number, ("\n".join(lines) + "\n").encode())
        self.write("%05d.eml" % number, envelope.original_content)
        return "250 OK queued"


def main():
    folder, port = sys.argv[1], int(sys.argv[2])
    controller = Controller(Handler(folder), hostname="127.0.0.1", port=port,
                            data_size_limit=200 * 1024 * 1024)
    controller.start()
    print("ready", flush=True)
    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    done.wait()
    controller.stop()


if __name__ == "__main__":
    main()
