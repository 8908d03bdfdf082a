#!/usr/bin/env python3
# Writes the seed corpus of fuzz_restore: patches of [offset u32, length u8, bytes] to the
# played story record, aimed at the records a load rebuilds the scene from: the position, the
# layer sets (layers, draw order, parts, offsets), the sounds, the weather and the pool records.
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "restore")
os.makedirs(here, exist_ok=True)

POSITION, LAYER_SETS, SOUNDS, WEATHER, POOL = 36, 126160, 128840, 129160, 130236
LAYER, LAYER_SET = 84, 900
ORDER, PARTS, OFFSET_X = 504, 528, 852


def patch(offset, data):
    return struct.pack("<IB", offset, len(data)) + data


def write(name, *patches):
    with open(os.path.join(here, name), "wb") as f:
        f.write(b"".join(patches))


pending = LAYER_SETS + LAYER_SET
write("unchanged")
write("position_past_end", patch(POSITION, struct.pack("<I", 10 ** 6)))
write("layer_slot_and_size", patch(LAYER_SETS + 1 * LAYER + 44, struct.pack("<iiiii", 99, -5, 7, 4000, 30000)))
write("colour_layer_huge", patch(LAYER_SETS + 8, struct.pack("<I", 2) + b"\0" * 32),
      patch(LAYER_SETS + 56, struct.pack("<ii", 70000, 70000)))
write("missing_picture", patch(pending + 2 * LAYER + 12, b"gone.bmp\0"))
write("order_out_of_range", patch(LAYER_SETS + ORDER, struct.pack("<6I", 9, 0, 0, 4294967295, 1, 2)))
write("part_far_away", patch(pending + PARTS + 1 * 48 + 32, struct.pack("<iiii", -99999, 2 ** 30, 500, -1)))
write("offset_extremes", patch(LAYER_SETS + OFFSET_X, struct.pack("<ii", -2 ** 31, 2 ** 31 - 1)))
write("sound_names", patch(SOUNDS, b"bgm99\0"), patch(SOUNDS + 32, struct.pack("<II", 7, 2)))
write("weather_on_with_mask", patch(WEATHER, struct.pack("<Iii", 1, 2000, -1)),
      patch(WEATHER + 12, struct.pack("<I", 1) + b"bad.bmp\0"), patch(WEATHER + 180, b"bad.bmp\0"))
write("pool_records", patch(POOL, struct.pack("<i", -3) + b"bg.bmp\0"))
