#!/usr/bin/python3
"""A second RFC 2217 port server for the tests, on pyserial's PortManager, in front of a
pseudo-terminal. Listens on 127.0.0.1 on a free port, prints that port on its first line, and
serves one client after another until it is killed.

    rfc2217_server.py DEVICE
"""
import socket
import sys
import termios
import threading

import serial
import serial.rfc2217


class PtySerial(serial.Serial):
    """A pseudo-terminal has no modem lines: setting them is a no-op, reading them gives off."""

    def _reconfigure_port(self, force_update=False):
        # What the tty refuses is refused to the client too: PortManager then answers with the
        # value the port kept.
        try:
            super()._reconfigure_port(force_update)
        except termios.error as error:
            raise ValueError(str(error))

    def _update_dtr_state(self):
        pass

    def _update_rts_state(self):
        pass

    @property
    def cts(self):
        return False

    @property
    def dsr(self):
        return False

    @property
    def ri(self):
        return False

    @property
    def cd(self):
        return False


class Connection:
    """What PortManager writes its answers to."""

    def __init__(self, client):
        self.client = client
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.client.sendall(data)


def serve(port, client):
    connection = Connection(client)
    manager = serial.rfc2217.PortManager(port, connection)
    done = threading.Event()

    def device_to_client():
        while not done.is_set():
            try:
                data = port.read(port.in_waiting or 1)
                if data:
                    connection.write(b"".join(manager.escape(data)))
            except (OSError, serial.SerialException):
                break

    reader = threading.Thread(target=device_to_client, daemon=True)
    reader.start()
    try:
        while True:
            data = client.recv(4096)
            if not data:
                break
            port.write(b"".join(manager.filter(data)))
    except OSError:
        pass
    finally:
        done.set()
        client.close()


def main():
    port = PtySerial(sys.argv[1], 9600, timeout=0.2)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        serve(port, client)


if __name__ == "__main__":
    main()
