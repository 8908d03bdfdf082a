#!/usr/bin/env python3
# Fails a fuzz target's build when the code it fuzzes is compiled without libFuzzer's coverage
# instrumentation: every object with code in the static libraries the target links must carry
# coverage counters, and the target's reader functions must be defined in such an object.
# A blind library builds and runs, but the fuzzer then mutates without seeing the reader.
import argparse
import re
import subprocess
import sys


def members_sections(lib):
    """Maps each member object of a static library to the set of its non-empty sections."""
    out = subprocess.run(["readelf", "-SW", lib], check=True, capture_output=True, text=True).stdout
    members, current = {}, None
    for line in out.splitlines():
        m = re.match(r"^File: .*\((.*)\)$", line)
        if m:
            current = m.group(1)
            members[current] = set()
            continue
        # "  [ 2] .text   PROGBITS  0000000000000000 000040 0001a3 00  AX  0   0 16"
        m = re.match(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+[0-9a-f]+\s+[0-9a-f]+\s+([0-9a-f]+)", line)
        if m and current is not None and int(m.group(2), 16) > 0:
            members[current].add(m.group(1))
    return members


def has_code(sections):
    return any(s == ".text" or s.startswith(".text.") for s in sections)


def instrumented(sections):
    return any(s.startswith("__sancov_cntrs") or s.startswith("__sancov_guards") for s in sections)


def definitions(lib, name):
    """The members of lib that define a function called name (demangled, any scope)."""
    out = subprocess.run(["nm", "-A", "-C", "--defined-only", lib], check=True, capture_output=True,
                         text=True).stdout
    pattern = re.compile(r"(^|::|\s)" + re.escape(name) + r"\(")
    found = set()
    for line in out.splitlines():
        # "lib.a:member.o:0000000000000000 T Name(int)"
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] not in ("T", "t", "W", "w"):
            continue
        if pattern.search(parts[2]):
            found.add(parts[0].split(":")[-2])
    return found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--target", required=True)
    ap.add_argument("--reader", action="append", default=[])
    ap.add_argument("libs", nargs="*")
    args = ap.parse_args()

    errors, objects = [], 0
    sections = {}
    for lib in args.libs:
        for member, secs in members_sections(lib).items():
            sections[(lib, member)] = secs
            if not has_code(secs):
                continue
            objects += 1
            if not instrumented(secs):
                errors.append(f"{lib}({member}) has no coverage counters")
    for reader in args.reader:
        where = [(lib, m) for lib in args.libs for m in definitions(lib, reader)]
        if not where:
            errors.append(f"reader {reader} is defined in none of the linked libraries")
        for lib, m in where:
            if not instrumented(sections.get((lib, m), set())):
                errors.append(f"reader {reader} is in {lib}({m}), which is not instrumented")
    if errors:
        for e in errors:
            print(f"{args.target}: {e}", file=sys.stderr)
        print(f"{args.target}: the fuzzer would be blind there; build it with the fuzz preset",
              file=sys.stderr)
        return 1
    print(f"{args.target}: {objects} objects in {len(args.libs)} libraries instrumented"
          + (f", readers {', '.join(args.reader)} among them" if args.reader else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
