#!/usr/bin/env python3
# Writes the seed corpus of fuzz_save: a read-flag table for the target's scripts, the same
# table cut short, a story record body and a slot record with a file name.
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "save")
os.makedirs(here, exist_ok=True)
KEY = b"kDk9"

def read_flags():
    names = [b"a.txt", b"b.txt", b"c.txt", b"num.csv"]
    waits = [3, 0, 2, 0]
    out = struct.pack("<I", len(names))
    raw = b"".join(n.ljust(32, b"\0") for n in names)
    out += bytes((b + KEY[j % 4]) & 0xFF for j, b in enumerate(raw))
    off = 0
    for w in waits:
        out += struct.pack("<I", off)
        off += w
    out += bytes([0, 1, 0, 1, 1])
    return out

def write(name, data):
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)

table = read_flags()
write("kidoku.bin", b"\0" + table)
write("kidoku_cut.bin", b"\0" + table[:-7])
# A story record that names its script and sits in window 0, the rest zero.
write("body.bin", b"\x02" + b"main.txt".ljust(32, b"\0") + struct.pack("<II", 0, 3))
slot = struct.pack("<5i", 2026, 12, 18, 9, 5) + b"2026/12/18/09:05".ljust(18, b"\0")
slot += b"Scene".ljust(52, b"\0") + b"note".ljust(260, b"\0") + b"\0\0" + struct.pack("<Ii", 0xB4DCDC, 1)
write("slot.bin", b"\x03" + slot)
write("name.bin", b"\x03File12.sav")
