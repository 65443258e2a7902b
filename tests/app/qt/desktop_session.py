"""A desktop of the test's own for the real program: an Xvfb server, the program started on it with
the probe preloaded (desktop_probe_preload.cpp), its facts read from standard output, and a
pseudo-terminal pair linked from /dev/shm as a port the Setup dialog lists."""
import os
import pty
import select
import subprocess
import tempfile
import threading
import time
import tty


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        # The number ends with a newline, which may come in a write of its own: the pipe stays
        # open until it is read, or the server fails on the closed pipe.
        number, end = "", time.monotonic() + 15
        while not number.endswith("\n") and time.monotonic() < end:
            ready, _, _ = select.select([read_end], [], [], 1)
            chunk = os.read(read_end, 16).decode() if ready else ""
            if ready and not chunk:
                break
            number += chunk
        os.close(read_end)
        number = number.strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


class PortLink:
    """A pseudo-terminal whose far end is drained; its slave is listed through a link in /dev/shm."""

    def __init__(self):
        self.master, slave = pty.openpty()
        tty.setraw(slave)
        self.slave_path = os.ttyname(slave)
        os.close(slave)
        self.path = "/dev/shm/ttyVeskaDesk%d" % os.getpid()
        if os.path.lexists(self.path):
            os.unlink(self.path)
        os.symlink(self.slave_path, self.path)
        self.received = bytearray()
        self._stop = False
        self._thread = threading.Thread(target=self._drain, daemon=True)
        self._thread.start()

    def _drain(self):
        while not self._stop:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    self.received += os.read(self.master, 4096)
                except OSError:
                    time.sleep(0.05)

    def close(self):
        self._stop = True
        self._thread.join()
        os.unlink(self.path)
        os.close(self.master)


class Program:
    """The program with the probe, its output lines gathered as they come."""

    def __init__(self, program, probe, folder, env):
        full = dict(os.environ)
        for name, value in env.items():
            if value is None:
                full.pop(name, None)  # None: not set at all
            else:
                full[name] = value
        full["LD_PRELOAD"] = probe
        self.lines = []
        self.seen_at = {}  # each line's first arrival, taken as it comes
        self.process = subprocess.Popen([program], cwd=folder, env=full, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.process.stdout:
            line = line.rstrip("\n")
            self.seen_at.setdefault(line, time.monotonic())
            self.lines.append(line)

    def wait_for(self, predicate, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for line in list(self.lines):
                if predicate(line):
                    return line
            if self.process.poll() is not None and not self._reader.is_alive():
                break
            time.sleep(0.05)
        return None

    def facts(self, key):
        return [line[len(key) + 1:] for line in list(self.lines) if line.startswith(key + " ")]

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._reader.join(5)


def sample_folder(sample):
    """A fresh folder holding the sample installer as VESKA.BAS."""
    folder = tempfile.mkdtemp(prefix="veska-desktop-")
    with open(sample, "rb") as source, open(os.path.join(folder, "VESKA.BAS"), "wb") as target:
        target.write(source.read())
    return folder


def read_ppm(path):
    """(width, height, rows of (r, g, b)) of a binary PPM."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    assert fields[0] == b"P6" and fields[3] == b"255", path
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height * 3]
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def luminance(rgb):
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)
