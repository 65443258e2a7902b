#!/usr/bin/python3
"""The anchor of the remote-port benchmark: pyserial's own RFC 2217 client sends a file the
simple way (write a line with CR LF, flush, sleep the pause), then 0x1A.

    pyserial_rfc2217_client.py URL FILE PAUSE_MS
"""
import sys
import time

import serial

url, path, pause = sys.argv[1], sys.argv[2], int(sys.argv[3]) / 1000.0
# ser2net in front of a pseudo-terminal never answers a DTR or RTS change; without this option
# pyserial's client gives up at its open ("timeout while waiting for option 'control'").
port = serial.serial_for_url(url + "?ign_set_control", baudrate=9600, xonxoff=True)
with open(path, "rb") as f:
    for line in f.read().splitlines():
        port.write(line + b"\r\n")
        port.flush()
        time.sleep(pause)
port.write(b"\x1a")
port.flush()
port.close()
