#!/usr/bin/env bash
# Writes the seed corpus of the movie fuzz target (fuzz/corpus/movie/) with the movie fixture
# maker of the tests: a tiny MPEG-1 movie with sound, one without, and one cut short.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=fuzz/corpus/movie
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/gen.cpp" <<'CPP'
#include <cstdio>
#include <string>
#include "support/movie_fixture.h"
int main(int, char** argv) {
    std::string dir = argv[1];
    fixtures::MovieSpec spec;
    spec.width = 32, spec.height = 32, spec.frames = 3;
    spec.audioRate = 32000, spec.audioChannels = 1;
    fixtures::WriteMovie(dir + "/tiny.mpg", spec);
    spec.audio = false, spec.frames = 2, spec.width = 16, spec.height = 16;
    fixtures::WriteMovie(dir + "/silent.mpg", spec);
    std::FILE* in = std::fopen((dir + "/tiny.mpg").c_str(), "rb");
    std::string bytes(4096, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    std::FILE* cut = std::fopen((dir + "/cut.mpg").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size() / 2, cut);
    std::fclose(cut);
}
CPP
g++ -std=c++20 -Itests "$tmp/gen.cpp" tests/support/movie_fixture.cpp -o "$tmp/gen" \
  $(pkg-config --cflags --libs libavformat libavcodec libavutil libswscale)
mkdir -p "$out"
"$tmp/gen" "$out"
ls -l "$out"
