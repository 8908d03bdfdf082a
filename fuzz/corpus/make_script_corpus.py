#!/usr/bin/env python3
# Writes the command-group seeds of fuzz_script and fuzz_scene: one script per group of the
# vocabulary (read from src/script/commands_<group>.cpp) calling each command bare, with
# numbers and with names, and the demo game's scripts. Scripts are CP932 with CR LF; the first
# byte is the target's mode (fuzz_script 0: run a script; fuzz_scene: its own 0).
import glob
import os
import re

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..", "..")


def write(target, name, data):
    folder = os.path.join(here, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def game(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932")


variants = ["<{c}>", "<{c} 0>", "<{c} 1,2,3>", "<{c} 0,bg.bmp,4,5,6,7>", "<{c} ON>",
            "<{c} a,b>", "<{c} -1,2147483647,Def>"]
for path in sorted(glob.glob(os.path.join(root, "src", "script", "commands_*.cpp"))):
    group = re.match(r"commands_(\w+)\.cpp", os.path.basename(path)).group(1)
    names = re.findall(r'\{"([A-Za-z][A-Za-z0-9]*)",', open(path, encoding="utf-8").read())
    lines = ["[start]"]
    for c in names:
        lines += [v.format(c=c) for v in variants]
        lines.append("テキスト<KW>")
    lines.append("#")
    text = game("\n".join(lines) + "\n")
    write("script", f"group_{group}.txt", b"\0" + text)
    write("scene", f"group_{group}.txt", b"\0" + text)

for path in sorted(glob.glob(os.path.join(root, "demo", "script", "*.txt"))):
    text = game(open(path, encoding="utf-8").read())
    write("script", "demo_" + os.path.basename(path), b"\0" + text)
    write("scene", "demo_" + os.path.basename(path), b"\0" + text)

# Every table of the script archive: the data tables to fuzz_script (mode 2), the composition
# and speaker tables to fuzz_tables (modes 0, 1, 2).
table_modes = {"c_base.csv": 0, "c_parts.csv": 1, "name.csv": 2}
for path in sorted(glob.glob(os.path.join(root, "demo", "script", "*.csv"))):
    name = os.path.basename(path)
    text = game(open(path, encoding="utf-8").read())
    if name in table_modes:
        write("tables", "demo_" + name, bytes([table_modes[name]]) + text)
    else:
        write("script", "demo_" + name, b"\2" + text)
