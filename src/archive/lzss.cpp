// LZSS decoding straight into the caller's buffer, and the makers' encoder.
//
// The decoder needs no ring: output byte o is written at ring slot (0xFEE + o) mod 4096, so a
// reference to ring position p at output position o reads output byte o - d, where
// d = (0xFEE + o - p) mod 4096 (0 meaning 4096); a negative index is a slot never written, zero.
#include "archive/lzss.h"

#include <algorithm>
#include <cstring>

namespace tessaroy {

namespace {

constexpr size_t kRingSize = 4096;
constexpr size_t kRingStart = 0xFEE;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 18;

}  // namespace

namespace {
constexpr size_t kGroupIn = 17;              // a flag byte and eight references
constexpr size_t kGroupOut = 8 * kMaxMatch;  // eight references of the longest length
constexpr size_t kWideCopy = 16;

// A whole group with room for its longest input and output, so that no item needs a bound
// check: literals eight at a time when all eight are, and the copies of references wide.
void DecodeGroup(const uint8_t* in, size_t& ip, uint8_t* out, size_t& op) {
    unsigned f = in[ip++];
    if (f == 0xFF) {
        std::memcpy(out + op, in + ip, 8);
        ip += 8;
        op += 8;
        return;
    }
    for (int k = 0; k < 8; ++k, f >>= 1) {
        if (f & 1) {
            out[op++] = in[ip++];
            continue;
        }
        const size_t b0 = in[ip];
        const size_t b1 = in[ip + 1];
        ip += 2;
        const size_t pos = b0 | ((b1 & 0xF0) << 4);
        const size_t len = (b1 & 0x0F) + kMinMatch;
        size_t dist = (kRingStart + op - pos) & (kRingSize - 1);
        if (dist == 0) dist = kRingSize;
        uint8_t* dst = out + op;
        if (dist <= op && dist >= kWideCopy) {
            // Bytes past the reference's end are written again before anything reads them.
            const uint8_t* src = dst - dist;
            std::memcpy(dst, src, kWideCopy);
            if (len > kWideCopy) std::memcpy(dst + kWideCopy, src + kWideCopy, 2);
        } else if (dist <= op) {
            const uint8_t* src = dst - dist;
            for (size_t i = 0; i < len; ++i) dst[i] = src[i];  // may repeat its own output
        } else {
            for (size_t i = 0; i < len; ++i) {
                const size_t at = op + i;  // source index at - dist, zero while negative
                out[at] = at >= dist ? out[at - dist] : 0;
            }
        }
        op += len;
    }
}
}  // namespace

bool LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, size_t* produced) {
    size_t ip = 0;
    size_t op = 0;
    unsigned flags = 0;  // the group's flag bits, with a marker bit above them
    bool ok = true;
    while (op < outSize) {
        // At a group's start with room for all of it: the group in one go.
        if (((flags >> 1) & 0x100) == 0 && inSize - ip >= kGroupIn && outSize - op >= kGroupOut) {
            DecodeGroup(in, ip, out, op);
            flags = 0;
            continue;
        }
        flags >>= 1;
        if ((flags & 0x100) == 0) {
            if (ip >= inSize) {
                ok = false;
                break;
            }
            flags = in[ip++] | 0xFF00u;
        }
        if (flags & 1) {
            if (ip >= inSize) {
                ok = false;
                break;
            }
            out[op++] = in[ip++];
            continue;
        }
        if (inSize - ip < 2) {
            ok = false;
            break;
        }
        const size_t b0 = in[ip];
        const size_t b1 = in[ip + 1];
        ip += 2;
        const size_t pos = b0 | ((b1 & 0xF0) << 4);
        const size_t len = std::min((b1 & 0x0F) + kMinMatch, outSize - op);
        size_t dist = (kRingStart + op - pos) & (kRingSize - 1);
        if (dist == 0) dist = kRingSize;
        if (dist <= op) {
            const uint8_t* src = out + (op - dist);
            uint8_t* dst = out + op;
            if (dist >= len) {
                std::memcpy(dst, src, len);
            } else {
                for (size_t k = 0; k < len; ++k) dst[k] = src[k];  // repeats its own output
            }
        } else {
            for (size_t k = 0; k < len; ++k) {
                const size_t at = op + k;  // source index at - dist, zero while negative
                out[at] = at >= dist ? out[at - dist] : 0;
            }
        }
        op += len;
    }
    if (produced) *produced = op;
    return ok;
}

uint64_t LzssMaxDecodedSize(uint64_t storedSize) {
    // A full group is 17 bytes (flag + eight 2-byte references) for 144 bytes; in a last, partial
    // group every two bytes after the flag are one more reference and a single odd byte a literal.
    const uint64_t groups = storedSize / 17;
    const uint64_t rest = storedSize % 17;
    uint64_t max = groups * 8 * kMaxMatch;
    if (rest > 1) max += (rest - 1) / 2 * kMaxMatch + (rest - 1) % 2;
    return max;
}

namespace {

// The data behind kRingSize virtual zero bytes, so that matches into the initial ring and
// overlapping matches are plain comparisons.
class MatchFinder {
public:
    MatchFinder(const uint8_t* data, size_t size)
        : m_buf(kRingSize + size, 0), m_head(kHashSize, kNone), m_prev(kRingSize + size, kNone) {
        if (size) std::memcpy(m_buf.data() + kRingSize, data, size);
        // Only the last 18 zero positions of the ring matter: they give the longest zero run.
        for (size_t i = kRingSize - kMaxMatch; i < kRingSize; ++i) Insert(i);
    }

    // Longest match for data position i (buffer position kRingSize + i); length 0 if none.
    void Find(size_t i, uint8_t* length, uint16_t* distance) const {
        const size_t at = kRingSize + i;
        const size_t avail = std::min(kMaxMatch, m_buf.size() - at);
        *length = 0;
        *distance = 0;
        if (avail < kMinMatch) return;
        const uint8_t* cur = m_buf.data() + at;
        size_t best = 0;
        int steps = kMaxChain;
        for (uint32_t j = m_head[Hash(at)]; j != kNone && steps-- > 0; j = m_prev[j]) {
            const size_t dist = at - j;
            if (dist > kRingSize) break;
            const uint8_t* cand = m_buf.data() + j;
            if (cand[best] != cur[best] && best > 0) continue;
            size_t n = 0;
            while (n < avail && cand[n] == cur[n]) ++n;
            if (n > best) {
                best = n;
                *distance = static_cast<uint16_t>(dist);
                if (best == avail) break;
            }
        }
        if (best >= kMinMatch) *length = static_cast<uint8_t>(best);
    }

    void InsertData(size_t i) { Insert(kRingSize + i); }

private:
    static constexpr size_t kHashBits = 15;
    static constexpr size_t kHashSize = size_t{1} << kHashBits;
    static constexpr int kMaxChain = 512;
    static constexpr uint32_t kNone = UINT32_MAX;  // entries are below 4 GiB

    size_t Hash(size_t at) const {
        if (at + kMinMatch > m_buf.size()) return 0;
        const uint32_t v =
            uint32_t{m_buf[at]} | uint32_t{m_buf[at + 1]} << 8 | uint32_t{m_buf[at + 2]} << 16;
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    void Insert(size_t at) {
        if (at + kMinMatch > m_buf.size()) return;
        const size_t h = Hash(at);
        m_prev[at] = m_head[h];
        m_head[h] = static_cast<uint32_t>(at);
    }

    std::vector<uint8_t> m_buf;
    std::vector<uint32_t> m_head;
    std::vector<uint32_t> m_prev;
};

class GroupWriter {
public:
    explicit GroupWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void Literal(uint8_t byte) {
        Begin();
        m_out[m_flagAt] |= static_cast<uint8_t>(1u << m_items);
        m_out.push_back(byte);
        ++m_items;
    }

    // A reference to the byte `distance` back from data position i.
    void Reference(size_t i, size_t distance, size_t length) {
        Begin();
        const size_t pos = (kRingStart + i - distance) & (kRingSize - 1);
        m_out.push_back(static_cast<uint8_t>(pos & 0xFF));
        m_out.push_back(static_cast<uint8_t>(((pos >> 4) & 0xF0) | (length - kMinMatch)));
        ++m_items;
    }

private:
    void Begin() {
        if (m_items == 8 || m_flagAt == SIZE_MAX) {
            m_flagAt = m_out.size();
            m_out.push_back(0);
            m_items = 0;
        }
    }

    std::vector<uint8_t>& m_out;
    size_t m_flagAt = SIZE_MAX;
    unsigned m_items = 0;
};

}  // namespace

std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size, LzssParse parse) {
    std::vector<uint8_t> length(size + 1, 0);
    std::vector<uint16_t> distance(size + 1, 0);
    {
        MatchFinder finder(data, size);
        for (size_t i = 0; i < size; ++i) {
            finder.Find(i, &length[i], &distance[i]);
            finder.InsertData(i);
        }
    }

    std::vector<uint8_t> out;
    out.reserve(size + size / 8 + 16);
    GroupWriter writer(out);

    if (parse == LzssParse::kOptimal) {
        // cost[i]: fewest bits to code data[i..]; a literal is 9 bits, a reference 17. Every
        // length from 3 up to the longest match at i is available (a prefix of that match).
        std::vector<uint64_t> cost(size + 1, 0);
        std::vector<uint8_t> choice(size + 1, 0);  // 0 literal, else reference length
        for (size_t i = size; i-- > 0;) {
            cost[i] = cost[i + 1] + 9;
            choice[i] = 0;
            for (size_t len = kMinMatch; len <= length[i]; ++len) {
                const uint64_t c = cost[i + len] + 17;
                if (c < cost[i]) {
                    cost[i] = c;
                    choice[i] = static_cast<uint8_t>(len);
                }
            }
        }
        for (size_t i = 0; i < size;) {
            if (choice[i] == 0) {
                writer.Literal(data[i]);
                ++i;
            } else {
                writer.Reference(i, distance[i], choice[i]);
                i += choice[i];
            }
        }
        return out;
    }

    for (size_t i = 0; i < size;) {
        size_t len = length[i];
        if (len >= kMinMatch && parse == LzssParse::kLazy && i + 1 < size && length[i + 1] > len)
            len = 0;
        if (len < kMinMatch) {
            writer.Literal(data[i]);
            ++i;
        } else {
            writer.Reference(i, distance[i], len);
            i += len;
        }
    }
    return out;
}

}  // namespace tessaroy
