#!/usr/bin/env python3
# Writes dictionaries/script.dict, the dictionary of fuzz_script and fuzz_scene: every command
# name of the script vocabulary and every keyword an argument is compared with (both read from
# the command sources, so the dictionary follows the vocabulary), and the syntax tokens.
import glob
import os
import re

here = os.path.dirname(os.path.abspath(__file__))
src = os.path.join(here, "..", "src")

words = set()
for path in glob.glob(os.path.join(src, "script", "commands_*.cpp")):
    text = open(path, encoding="utf-8").read()
    words.update(re.findall(r'\{"([A-Za-z][A-Za-z0-9]*)",', text))
for path in glob.glob(os.path.join(src, "script", "*.cpp")) + \
        glob.glob(os.path.join(src, "effects", "transitions.cpp")):
    text = open(path, encoding="utf-8").read()
    words.update(re.findall(r'ArgIs\(\s*\w+\s*,\s*"([^"]+)"\)', text))
    words.update(re.findall(r'name == "([A-Za-z][A-Za-z0-9]*)"', text))

tokens = [
    ("<", b"<"), (">", b">"), (",", b","), ("#", b"#"), ("[", b"["), ("]", b"]"),
    ("(", b"("), (")", b")"), ("//", b"//"), ("/*", b"/*"), ("*/", b"*/"),
    ("==", b"=="), ("!=", b"!="), ("<=", b"<="), (">=", b">="), ("||", b"||"), ("&&", b"&&"),
    ("crlf", b"\r\n"), ("lf", b"\n"), ("space", b" "), ("minus", b"-"), ("zero", b"0"),
    ("big", b"2147483647"), ("small", b"-2147483648"),
    # Speaker lines open and close with these two-byte characters.
    ("name_open", "【".encode("cp932")), ("name_close", "】".encode("cp932")),
    ("sjis_text", "あ".encode("cp932")), ("sjis_lead", b"\x81"),
    ("var_a", b"a"), ("var_b", b"b"), ("script", b"other.txt"), ("picture", b"bg.bmp"),
]


def quote(b):
    return "".join(chr(c) if 32 <= c < 127 and c not in (34, 92) else "\\x%02X" % c for c in b)


with open(os.path.join(here, "dictionaries", "script.dict"), "w") as out:
    out.write("# Written by fuzz/make_script_dictionary.py: commands, keywords, syntax.\n")
    for w in sorted(words):
        out.write(f'cmd_{w}="{w}"\n')
        out.write(f'open_{w}="<{w} "\n')
    for name, b in tokens:
        out.write(f'tok_{name}="{quote(b)}"\n')
