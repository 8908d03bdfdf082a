#!/usr/bin/env python3
# Writes the seed corpus of the message page fuzz target: four font fields, then text lines.
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "message_page")
os.makedirs(here, exist_ok=True)


def write(name, ints, text):
    with open(os.path.join(here, name), "wb") as f:
        f.write(struct.pack("<4i", *ints) + text)


aa = "あ".encode("cp932")
write("plain", [25, 25, 0, 0], (aa * 30 + b"\n" + aa * 5 + "。」".encode("cp932")) * 3)
write("ruby", [25, 25, 0, 0],
      aa * 3 + b"|" + "ふり".encode("cp932") + b"|" + "漢字".encode("cp932") + b"|{x}{abc}\n")
write("huge", [0x7FFFFFFF, -5, 0x7FFFFFFF, -0x7FFFFFFF], aa * 40 + b"\x82")
write("long", [40, 20, 3, 3], (aa * 20 + b"\n") * 60)
