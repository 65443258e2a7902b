#!/usr/bin/python3
"""veskasend-cli.exe under Wine to a device behind ser2net on loopback, over Winsock: an
RFC 2217 port and a raw TCP port in one run, exact bytes at each device, the gaps between
lines the pause, and a refused connection with its status. Wine (WINEPREFIX, DISPLAY) must be
set up by the caller (scripts/test-windows.sh).

    remote_port_check.py PATH/veskasend-cli.exe
"""
import os
import pty
import select
import socket
import subprocess
import sys
import tempfile
import time
import tty


def fail(message):
    print("remote_port_check: " + message, file=sys.stderr)
    sys.exit(1)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def listening(port, limit=10.0):
    wanted = ":%04X 00000000:0000 0A" % port
    end = time.time() + limit
    while time.time() < end:
        with open("/proc/net/tcp") as table:
            if any(("0100007F" + wanted) in line for line in table):
                return True
        time.sleep(0.05)
    return False


class Device:
    """A pseudo-terminal pair: the server opens the slave; we record what reaches the master."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.chunks = []

    def drain(self):
        while select.select([self.master], [], [], 0)[0]:
            data = os.read(self.master, 4096)
            if not data:
                break
            self.chunks.append((time.monotonic(), data))

    def received(self):
        return b"".join(data for _, data in self.chunks)


def main():
    program = sys.argv[1]
    work = tempfile.mkdtemp(prefix="veska-remote-wine-")
    telnet_device, raw_device = Device(), Device()
    telnet_port, raw_port = free_port(), free_port()
    with open(os.path.join(work, "ser2net.yaml"), "w") as yaml:
        yaml.write("%YAML 1.1\n---\n")
        for name, accepter, port, device in (("telnet", "telnet(rfc2217),tcp", telnet_port, telnet_device),
                                             ("raw", "tcp", raw_port, raw_device)):
            yaml.write(f"connection: &{name}\n  accepter: {accepter},127.0.0.1,{port}\n"
                       f"  connector: serialdev,{device.path},9600n81,local\n")
    server = subprocess.Popen(["/usr/sbin/ser2net", "-n", "-c", os.path.join(work, "ser2net.yaml"),
                               "-P", os.path.join(work, "ser2net.pid")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        if not (listening(telnet_port) and listening(raw_port)):
            fail("ser2net did not start listening")
        lines = [f"{n * 10} PRINT {n}" for n in range(1, 6)]
        with open(os.path.join(work, "VESKA.BAS"), "w") as f:
            f.write("\n".join(lines) + "\n")
        wire = "".join(line + "\r\n" for line in lines).encode() + b"\x1a"
        urls = [f"rfc2217://127.0.0.1:{telnet_port}", f"socket://127.0.0.1:{raw_port}"]
        run = subprocess.Popen(["wine64", program, "-p", urls[0], "-p", urls[1], "-b", "9600"], cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        end = time.time() + 60
        while run.poll() is None and time.time() < end:
            select.select([telnet_device.master, raw_device.master], [], [], 0.05)
            telnet_device.drain()
            raw_device.drain()
        if run.poll() is None:
            run.kill()
            fail("veskasend-cli.exe did not finish within 60 s")
        out, err = run.communicate()
        time.sleep(0.2)
        for device in (telnet_device, raw_device):
            device.drain()
        if run.returncode != 0:
            fail(f"exit status {run.returncode}: {err.decode(errors='replace')}")
        for url, device in zip(urls, (telnet_device, raw_device)):
            if device.received() != wire:
                fail(f"{url}: the device got {device.received()!r}, not {wire!r}")
            starts, at_start = [], True
            for when, data in device.chunks:
                for byte in data:
                    if at_start:
                        starts.append(when)
                    at_start = byte == 0x0A
            gaps = [b - a for a, b in zip(starts, starts[1:])]
            # 96 ms pause + 12.5 ms wire time; the recorder may be late, which only shortens a gap.
            if len(gaps) != 5 or min(gaps) < 0.096 + 0.012 - 0.030 or max(gaps) > 0.096 + 0.012 + 0.400:
                fail(f"{url}: gaps between lines {['%.3f' % g for g in gaps]} s, not about 0.108 s")
            print(f"{url}: {len(wire)} bytes exact, gaps {' '.join('%.3f' % g for g in gaps)} s")
        refused = f"rfc2217://127.0.0.1:{free_port()}"
        failed = subprocess.run(["wine64", program, "-p", refused], cwd=work, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        message = failed.stderr.decode(errors="replace").replace("\r", "")
        if failed.returncode != 69 or "the server refused the connection" not in message:
            fail(f"refused connection: status {failed.returncode}, {message!r}")
        print(f"{refused}: status 69, {message.strip()}")
    finally:
        server.kill()
        server.wait()


if __name__ == "__main__":
    main()
