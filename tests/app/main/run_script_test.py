#!/usr/bin/env python3
"""scripts/run on a clean HOME under Xvfb: a port in use is named with how to
choose another; it provisions the services and
starts them once, starts vantrel with its main window (a screenshot of the
screen is written), and a second scripts/run hands its file over to the
running program and ends at once, leaving the one server running."""
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

source, build, shots = sys.argv[1], sys.argv[2], sys.argv[3]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def xwd_to_png(xwd_path, png_path):
    """Writes the 24/32-bit XWD dump of an Xvfb screen as a PNG."""
    data = open(xwd_path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, ncolors = header[11], header[12], header[19]
    assert bits_per_pixel == 32, bits_per_pixel
    offset = header_size + ncolors * 12
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * 4]
        rgb = bytearray()
        for x in range(width):
            b, g, r = line[4 * x], line[4 * x + 1], line[4 * x + 2]
            rgb += bytes((r, g, b))
        rows.append(b"\0" + bytes(rgb))
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    open(png_path, "wb").write(png)
    return len(set(rows)) > 1  # something is drawn


def wait_for(condition, seconds, what):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise SystemExit("timed out waiting for " + what)


home = tempfile.mkdtemp(prefix="vantrel-run-")
fb = os.path.join(home, "fb")
os.mkdir(fb)
read_fd, write_fd = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                         "-fbdir", fb, "-nolisten", "tcp"], pass_fds=(write_fd,),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(write_fd)
display = os.read(read_fd, 16).decode().strip()
env = {"HOME": home, "PATH": os.environ["PATH"], "DISPLAY": ":" + display,
       "QT_QPA_PLATFORM": "xcb", "VANTREL_BUILD_DIR": build,
       "VANTREL_SERVICES_PORT": str(free_port()), "TMPDIR": home}
run = os.path.join(source, "scripts", "run")
state = os.path.join(home, ".local/share/vantrel/services")
first = None
try:
    # A port some other program listens on is named, with how to choose
    # another, and nothing is provisioned on it.
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    busy_home = os.path.join(home, "busy")
    os.mkdir(busy_home)
    taken = dict(env, HOME=busy_home, VANTREL_SERVICES_PORT=str(busy.getsockname()[1]))
    out = subprocess.run([run, "--version"], env=taken, capture_output=True, text=True, timeout=120)
    busy.close()
    assert out.returncode != 0, out.stdout
    assert ("port %s is in use" % taken["VANTREL_SERVICES_PORT"]) in out.stderr, out.stderr
    assert "VANTREL_SERVICES_PORT=" in out.stderr, out.stderr
    assert not os.path.exists(os.path.join(busy_home, ".local/share/vantrel/services/.provisioned"))

    # First use: the deployment is made and the services start; --version
    # ends the program at once.
    out = subprocess.run([run, "--version"], env=env, capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.startswith("Vantrel Version"), out.stdout
    assert "made a local deployment" in out.stderr, out.stderr
    server = open(os.path.join(state, "serve.pid")).read().strip()
    os.kill(int(server), 0)

    # What a user does first: a signature, registered with the services.
    manager = os.path.join(build, "tools/qelsignature/qelsignature")
    made = subprocess.run([manager, "create", "ann@example.org", "--passphrase-stdin"], env=env,
                          input="pass phrase of ann\n", capture_output=True, text=True, timeout=60)
    assert made.returncode == 0, made.stderr
    assert "registered the key" in made.stderr, made.stderr

    first = subprocess.Popen([run], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    sock = os.path.join(home, ".config/vantrel/instance.sock")
    wait_for(lambda: os.path.exists(sock), 30, "the program's socket")
    time.sleep(2.5)  # the splash's second, then the main window is drawn
    assert first.poll() is None, first.stderr.read()
    os.makedirs(shots, exist_ok=True)
    drawn = xwd_to_png(os.path.join(fb, "Xvfb_screen0"), os.path.join(shots, "running-program.png"))
    assert drawn, "the screen is blank"

    # A second run: the services are found, the file handed over, and the
    # second program ends at once.
    handed = os.path.join(home, "handed.qel")
    open(handed, "wb").write(b"not a real message")
    started = time.time()
    second = subprocess.run([run, handed], env=env, capture_output=True, text=True, timeout=30)
    assert second.returncode == 0, second.stderr
    assert "made a local deployment" not in second.stderr
    assert "services listening" not in second.stderr, second.stderr
    assert time.time() - started < 15
    assert open(os.path.join(state, "serve.pid")).read().strip() == server
    assert first.poll() is None, "the first program ended"
    print("scripts/run: services once, main window drawn, second run handed over")
finally:
    if first is not None and first.poll() is None:
        first.send_signal(signal.SIGTERM)
        try:
            first.wait(10)
        except subprocess.TimeoutExpired:
            first.kill()
    try:
        os.kill(int(open(os.path.join(state, "serve.pid")).read().strip()), signal.SIGTERM)
    except (OSError, ValueError):
        pass
    xvfb.terminate()
    xvfb.wait(10)
