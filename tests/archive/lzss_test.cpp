// The LZSS decoder's bounds and the encoder's round trip.
#include "archive/lzss.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tessaroy;

namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& stream, size_t size, bool* ok = nullptr) {
    std::vector<uint8_t> out(size, 0xCC);
    bool r = LzssDecode(stream.data(), stream.size(), out.data(), out.size());
    if (ok) *ok = r;
    return out;
}

// A reference to ring position pos with length len (3..18).
void Ref(std::vector<uint8_t>& s, unsigned pos, unsigned len) {
    s.push_back(static_cast<uint8_t>(pos & 0xFF));
    s.push_back(static_cast<uint8_t>(((pos >> 4) & 0xF0) | (len - 3)));
}

TEST(Lzss, OverlappingReferenceRepeatsItsOwnOutput) {
    // Literal 'a' lands at ring 0xFEE; a reference there of length 18 runs over what it writes.
    std::vector<uint8_t> s = {0x01, 'a'};
    Ref(s, 0xFEE, 18);
    EXPECT_EQ(Decode(s, 19), Bytes(std::string(19, 'a')));

    // Two bytes behind the write position: "ab" repeated.
    s = {0x03, 'a', 'b'};
    Ref(s, 0xFEE, 6);
    EXPECT_EQ(Decode(s, 8), Bytes("abababab"));
}

TEST(Lzss, ReferencesIntoTheInitialRingGiveZeros) {
    std::vector<uint8_t> s = {0x00};
    Ref(s, 0x123, 5);
    EXPECT_EQ(Decode(s, 5), std::vector<uint8_t>(5, 0));
    // Once the ring has wrapped, the same slots hold output again.
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 300);
    std::vector<uint8_t> enc = LzssEncode(data.data(), data.size());
    EXPECT_EQ(Decode(enc, data.size()), data);
}

TEST(Lzss, OutputEndsExactlyAtTheDecodedSize) {
    std::vector<uint8_t> s = {0x01, 'x'};
    Ref(s, 0xFEE, 18);
    // The buffer is exactly the decoded size; under ASan a write past it would fail the test.
    for (size_t size : {0u, 1u, 2u, 5u, 19u}) {
        bool ok = false;
        std::vector<uint8_t> out = Decode(s, size, &ok);
        EXPECT_TRUE(ok) << size;
        EXPECT_EQ(out, Bytes(std::string(size, 'x')));
    }
    // Decoded size 0 needs no input at all.
    uint8_t none = 0;
    EXPECT_TRUE(LzssDecode(nullptr, 0, &none, 0));
}

TEST(Lzss, InputEndingEarlyIsAnErrorAtEveryCut) {
    std::string text = "the quick brown fox jumps over the lazy dog; the quick brown fox again";
    std::vector<uint8_t> enc =
        LzssEncode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (size_t cut = 0; cut < enc.size(); ++cut) {
        std::vector<uint8_t> part(enc.begin(), enc.begin() + cut);
        std::vector<uint8_t> out(text.size());
        size_t produced = 99999;
        EXPECT_FALSE(LzssDecode(part.data(), part.size(), out.data(), out.size(), &produced))
            << cut;
        EXPECT_LE(produced, text.size());
    }
}

TEST(Lzss, MaxDecodedSizeIsExact) {
    // best[n][k]: the most output n bytes can give when k items of the current group are used
    // (k = 8: a new group needs its flag byte first).
    constexpr int kMax = 80;
    std::vector<std::vector<uint64_t>> best(kMax + 1, std::vector<uint64_t>(9, 0));
    for (int n = 1; n <= kMax; ++n) {
        for (int k = 0; k <= 8; ++k) {
            uint64_t b = 0;
            if (k == 8) {
                b = best[n - 1][0];
            } else {
                b = std::max(b, best[n - 1][k + 1] + 1);
                if (n >= 2) b = std::max(b, best[n - 2][k + 1] + 18);
            }
            best[n][k] = b;
        }
    }
    for (int n = 0; n <= kMax; ++n) {
        EXPECT_EQ(LzssMaxDecodedSize(n), best[n][8]) << n;
        EXPECT_LE(LzssMaxDecodedSize(n), 9u * n + 18) << n;
    }
    // No overflow at the largest stored size: 17 divides 2^32 - 1.
    EXPECT_EQ(LzssMaxDecodedSize(0xFFFFFFFFu), 0xFFFFFFFFull / 17 * 144);
}

std::vector<uint8_t> ScriptLikeText(size_t size) {
    static const char* words[] = {"「",      "」",   "<BG 01>", "<KW>", "\r\n", "先輩",
                                  "今日は",  "the ", "story ",  "、",   "。",   "<SE se001.ogg>",
                                  "【名前】"};
    std::mt19937 rng(7);
    std::string s;
    while (s.size() < size) s += words[rng() % std::size(words)];
    s.resize(size);
    return Bytes(s);
}

// The format as it reads: a 4,096-byte ring, zero-filled, written from 0xFEE.
std::vector<uint8_t> RingDecode(const std::vector<uint8_t>& in, size_t size) {
    std::vector<uint8_t> ring(4096, 0), out;
    size_t r = 0xFEE, ip = 0;
    while (out.size() < size && ip < in.size()) {
        const unsigned flags = in[ip++];
        for (int k = 0; k < 8 && out.size() < size; ++k) {
            if (flags >> k & 1) {
                if (ip >= in.size()) return out;
                out.push_back(ring[r] = in[ip++]);
                r = (r + 1) & 4095;
                continue;
            }
            if (ip + 2 > in.size()) return out;
            const size_t pos = in[ip] | ((in[ip + 1] & 0xF0) << 4);
            const size_t len = (in[ip + 1] & 0x0F) + 3u;
            ip += 2;
            for (size_t i = 0; i < len && out.size() < size; ++i) {
                out.push_back(ring[r] = ring[(pos + i) & 4095]);
                r = (r + 1) & 4095;
            }
        }
    }
    return out;
}

// Random streams (literal runs, near and far references, references into the first ring and
// onto their own output), cut at every kind of length: the same bytes as the ring decoder,
// however a group lies against the end of the input or the output.
TEST(Lzss, RandomStreamsDecodeAsTheRingDoes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> stream;
        const size_t groups = 1 + rng() % (round < 200 ? 12 : 600);
        size_t produced = 0;
        for (size_t g = 0; g < groups; ++g) {
            const unsigned mode = rng() % 4;
            const unsigned flags = mode == 0 ? 0xFF : mode == 1 ? 0x00 : rng() & 0xFF;
            stream.push_back(static_cast<uint8_t>(flags));
            for (int k = 0; k < 8; ++k) {
                if (flags >> k & 1) {
                    stream.push_back(static_cast<uint8_t>(rng()));
                    ++produced;
                    continue;
                }
                // Distances back of 1 to 40 (overlapping and wide copies) or anywhere.
                const size_t back = rng() % 2 ? 1 + rng() % 40 : rng() % 4096;
                const unsigned len = 3 + rng() % 16;
                Ref(stream, static_cast<unsigned>((0xFEE + produced + 4096 - back) & 4095), len);
                produced += len;
            }
        }
        for (size_t size : {produced, produced / 2 + 1, produced + 5}) {
            const std::vector<uint8_t> want = RingDecode(stream, size);
            bool ok = false;
            std::vector<uint8_t> got = Decode(stream, size, &ok);
            EXPECT_EQ(ok, want.size() == size) << round << " size " << size;
            got.resize(want.size());
            ASSERT_EQ(got, want) << round << " size " << size;
        }
    }
}

TEST(Lzss, EncoderRoundTripsAndBeatsGreedy) {
    std::mt19937 rng(1);
    std::vector<std::vector<uint8_t>> inputs = {{},
                                                {42},
                                                Bytes("abc"),
                                                std::vector<uint8_t>(70000, 0),
                                                std::vector<uint8_t>(3000, 0xFF),
                                                ScriptLikeText(50000)};
    std::vector<uint8_t> noise(20000);
    for (auto& b : noise) b = static_cast<uint8_t>(rng());
    inputs.push_back(noise);
    std::vector<uint8_t> gradient(30000);
    for (size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = static_cast<uint8_t>((i % 2400) / 10);
    inputs.push_back(gradient);

    for (const auto& in : inputs) {
        size_t sizes[3];
        int k = 0;
        for (LzssParse p : {LzssParse::kGreedy, LzssParse::kLazy, LzssParse::kOptimal}) {
            std::vector<uint8_t> enc = LzssEncode(in.data(), in.size(), p);
            EXPECT_EQ(Decode(enc, in.size()), in) << in.size() << " parse " << k;
            EXPECT_LE(in.size(), LzssMaxDecodedSize(enc.size()));
            sizes[k++] = enc.size();
        }
        EXPECT_LE(sizes[2], sizes[0]) << in.size();
    }
    // Text compresses well; a long zero run is almost free thanks to the zero-filled ring.
    std::vector<uint8_t> text = ScriptLikeText(50000);
    EXPECT_LT(LzssEncode(text.data(), text.size()).size(), text.size() / 3);
    std::vector<uint8_t> zeros(70000, 0);
    EXPECT_LT(LzssEncode(zeros.data(), zeros.size()).size(), zeros.size() / 8 + 64);
}

}  // namespace
