#!/usr/bin/env python3
"""Regenerates the seed pictures of the picture-reader fuzz target: small 24-bit pictures with
and without the alpha plane, at widths that need row padding, and a few damaged ones."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "bmp")


def bmp(width, height, alpha, bits=24):
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes(((x * 40) & 255, (y * 60) & 255, ((x + y) * 25) & 255))
        pixels += row + bytes(stride - len(row))
    planes = bytes((x * 50 + y) & 255 for y in range(height) for x in range(width)) if alpha else b""
    size = 54 + len(pixels) + len(planes)
    head = b"BM" + struct.pack("<IHHI", size, 1 if alpha else 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 0, 0, 0, 0)
    return head + info + bytes(pixels) + planes


def main():
    seeds = {
        "w1_plain.bmp": bmp(1, 2, False),
        "w3_alpha.bmp": bmp(3, 3, True),
        "w5_alpha.bmp": bmp(5, 2, True),
        "w2_plain.bmp": bmp(2, 4, False),
        "bits8.bmp": bmp(2, 2, False, bits=8),
        "alpha_cut.bmp": bmp(4, 2, True)[:-3],
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
