#!/usr/bin/env bash
# Regenerates the archive fuzz target's seed corpus with the archive tool:
#   fuzz/corpus/make_archive_corpus.sh build/default/tessaroy-arc
set -euo pipefail
tool=$(realpath "${1:?usage: $0 PATH/TO/tessaroy-arc}")
out=$(cd "$(dirname "$0")" && pwd)/archive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in/sub" "$work/empty"
printf 'ababababababababababab\nthe text, the text, the text\n' > "$work/in/a.txt"
printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\1\2\3' > "$work/in/zeros.bin"
printf 'x' > "$work/in/sub/b.csv"
rm -f "$out"/*.arc
"$tool" pack --key '' "$out/compressed.arc" "$work/in" >/dev/null
"$tool" pack --key '' --plain "$out/plain.arc" "$work/in" >/dev/null
"$tool" pack --key '' "$out/empty.arc" "$work/empty" >/dev/null
