#!/usr/bin/env python3
# Writes the seed corpora of the start-up readers: fuzz_settings, fuzz_installation, fuzz_input,
# fuzz_tables (first byte 0 "c_base.csv", 1 "c_parts.csv", 2 "name.csv") and fuzz_effect_cache
# (two size bytes, a mode byte, then the start of a cache file).
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def cp932(text):
    return text.encode("cp932")


# Settings: CR line ends, an LF after a CR, spaces dropped, comments, the first key wins.
write("settings", "movie_skip.ini", cp932("ムービーの読み飛ばし=ON\r\n"))
write("settings", "mixed.ini",
      b"// start-up settings\r\n a = 1 \r\nb=x=y\rb=second\r\n\tc\t=\r\n=novalue\r\nnoequals\r\n")
write("settings", "lf_only.ini", b"a=1\nb=2\n")

# Installation: NAME=VALUE lines, a byte-order mark, comments, relative and absolute names.
archives = ["PICT_ARC", "SCRIPT_ARC", "BGM_ARC", "VOICE_ARC", "VOICE2_ARC", "SE_ARC"]
full = "".join(f"{k}={k.lower()}.arc\n" for k in archives)
write("installation", "relative.ini", (full + "INSTALL_TYPE=1\n").encode())
write("installation", "absolute.ini",
      ("\ufeff# the game folder\nINSTALL_PATH=/opt/game\n" + full.replace("=", "=/data/", 1) +
       "; a comment\nINSTALL_TYPE=0x10\n").encode("utf-8"))
write("installation", "missing.ini", ("INSTALL_PATH=game\r\n" + full.replace("SE_ARC=se_arc.arc\n", "") +
                                      "INSTALL_TYPE=-1\r\n").encode())
write("installation", "japanese.ini", ("INSTALL_PATH=ゲーム\n" + full + "INSTALL_TYPE=2\n").encode())

# Headless input: every event with its arguments, a comment, a key in every form.
write("input", "events.input", b"""# a run
0 MOVE 10 20
5 CLICK 400 300
5 RCLICK 1 2
6 DOWN 50 60
7 MOVE 55 65
8 UP 70 80
9 DOWN 1 1
9 UP
10 KEY RETURN
11 KEYDOWN CONTROL
12 KEYUP CONTROL
13 ALT F4
14 KEY a
15 WHEEL -3
16 COMMAND 40001
20 CLOSE
""")
write("input", "errors.input", b"5 CLICK 1\n3 KEY NOPE\n")
write("input", "keys.input", b"".join(b"%d KEY %s\n" % (i, k) for i, k in enumerate(
    [b"ENTER", b"ESCAPE", b"SPACE", b"SHIFT", b"UP", b"DOWN", b"LEFT", b"RIGHT", b"PRIOR",
     b"NEXT", b"DELETE", b"BACK", b"TAB", b"HOME", b"END", b"INSERT", b"F12", b"9", b"z"])))

# Tables, with the demo's rows and broken ones: short lines, long names, quotes, blank lines.
base = cp932("ch01,front,ch01.bmp\r\nch01,calm,ch01.bmp\r\nch02,front,ch02.bmp,extra\r\n"
             "ch03\r\n" + "c" * 40 + ",pose,x.bmp\r\nch04,pose," + "p" * 40 + ".bmp\r\n"
             "ch01,back,ch01b.bmp\r\n")
write("tables", "c_base.csv", b"\0" + base)
parts = cp932("ch01,front,smile,ch01_smile.bmp,134,130\r\nch01,front,plain,NULL,0,0\r\n"
              "ch02,front,eyes,eyes.bmp,-5,99999999999\r\nch02,front,short\r\n"
              "ch01,front,late,late.bmp,1,2\r\n")
write("tables", "c_parts.csv", b"\1" + parts)
write("tables", "name.csv", b"\2" + cp932("255,210,210,ミナ\r\n200,220,255,カイ\r\n"
                                          "300,-1,x," + "名" * 140 + "\r\n\r\n,,,\r\n"))
write("tables", "many_names.csv", b"\2" + b"".join(b"1,2,3,n%d\r\n" % i for i in range(42)))


# Effect cache: a small screen, the padded file (modes 0 and 2), a short raw file (mode 1).
def cache_start(w, h):
    pixels = w * h
    ramp = bytes((r * 7 + c) & 0xFF for r in range(4) for c in range(1024))
    maps = struct.pack("<%dh" % pixels, *[(i * 37) % 1024 for i in range(pixels)])
    return bytes(pixels) + ramp + maps


write("effect_cache", "padded_in_range", bytes([3, 2, 2]) + cache_start(4, 3))
write("effect_cache", "padded_raw", bytes([7, 7, 0]) + cache_start(8, 8))
write("effect_cache", "short_file", bytes([1, 1, 1]) + cache_start(2, 2)[:100])
