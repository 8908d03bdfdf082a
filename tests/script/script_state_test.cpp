// The story record: its stored size, its round trip and the refusal of damaged records.
#include "script/script_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/random.h"
#include "core/sjis.h"

using namespace tessaroy;

namespace {

// Fills a reset ScriptState with marker values, encodes it to bytes, decodes those into a second
// object and compares the two memory images. The damage test then overwrites single fields in the
// bytes of a good record and expects each copy to be turned down without touching the output
// object. Both rely on the stored layout matching the struct's member offsets. The last test
// stands apart from the record and pins the number sequence of CRandom.
TEST(ScriptStateTest, RoundTrip) {
    auto s = std::make_unique<ScriptState>();
    ResetScriptState(*s);
    EXPECT_EQ(std::string(FieldText(s->windows[2].imageName)), "WIN1.BMP");
    EXPECT_EQ(s->windows[0].y, 410);
    EXPECT_EQ(s->fonts[1].cellWidth, 25);
    EXPECT_EQ(s->pages[0].speakerIndex, -1);
    EXPECT_EQ(s->Pending().layers[3].slot, -1);
    EXPECT_EQ(s->Pending().layers[3].priority, 100);

    CopyField(s->scriptName, "chapter2.txt");
    s->textPointer = 0xDEADBEEF;
    s->position = 77;
    s->jumpDepth = 3;
    s->pages[1].cellCount = 12;
    s->weather.views[2].windDirection[1] = -4;
    s->pool[99].refCount = 2;
    CopyField(s->dayText, "day");
    std::vector<uint8_t> bytes = EncodeScriptState(*s);
    ASSERT_EQ(bytes.size(), 135036u);
    EXPECT_EQ(bytes[32], 0);  // the pointer's place is stored as zero
    // Offset 36 follows the 32-byte name and the 4-byte pointer place; 77 fits in the lowest byte,
    // which comes first.
    EXPECT_EQ(bytes[36], 77);

    auto back = std::make_unique<ScriptState>();
    std::string error;
    ASSERT_TRUE(DecodeScriptState(bytes, *back, &error)) << error;
    // The decoded copy holds 0 here, so the source is cleared too; otherwise the whole-struct
    // comparison would differ in these four bytes.
    s->textPointer = 0;
    EXPECT_EQ(std::memcmp(s.get(), back.get(), sizeof(ScriptState)), 0);
}

TEST(ScriptStateTest, DamagedRecordsAreRefused) {
    auto good = std::make_unique<ScriptState>();
    ResetScriptState(*good);
    CopyField(good->scriptName, "keep.txt");
    const std::vector<uint8_t> base = EncodeScriptState(*good);

    struct Damage {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Adding a member's offset to an array's offset lands in element 0. The layer slot entry also
    // relies on the layer records standing at the start of LayerSet.
    const Damage damages[] = {
        {"current window", offsetof(ScriptState, currentWindow), 3},
        {"JumpR depth", offsetof(ScriptState, jumpDepth), 100},
        {"choice count", offsetof(ScriptState, choiceCount), 6},
        {"choice mode", offsetof(ScriptState, choiceMode), 3},
        {"cell count", offsetof(ScriptState, pages) + offsetof(MessagePage, cellCount), 906},
        {"ruby count", offsetof(ScriptState, pages) + offsetof(MessagePage, rubyCount), 17},
        {"layer slot", offsetof(ScriptState, layerSets) + offsetof(LayerRecord, slot), 100},
        {"draw order", offsetof(ScriptState, layerSets) + offsetof(LayerSet, order), 6},
        {"system order", offsetof(ScriptState, systemOrder), 10},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = base;
        std::memcpy(bytes.data() + d.offset, &d.value, 4);
        auto out = std::make_unique<ScriptState>();
        // The damaged bytes carry the name "keep.txt", so a name still empty after the refusal
        // shows that nothing was copied out before the checks failed.
        ResetScriptState(*out);
        std::string error;
        EXPECT_FALSE(DecodeScriptState(bytes, *out, &error)) << d.what;
        EXPECT_EQ(std::string(FieldText(out->scriptName)), "") << "left untouched: " << d.what;
    }
    std::vector<uint8_t> shortRecord(base.begin(), base.end() - 1);
    std::string error;
    EXPECT_FALSE(DecodeScriptState(shortRecord, *good, &error));
    // The message has to name the size received, 135036 - 1.
    EXPECT_NE(error.find("135035"), std::string::npos);

    // Unterminated strings are terminated within their fields.
    std::vector<uint8_t> bytes = base;
    // Fills the name field to its last byte, leaving no terminator; decoding must give up the 32nd
    // character, hence 31 below.
    std::memset(bytes.data(), 'x', 32);
    std::memset(bytes.data() + offsetof(ScriptState, choices) + offsetof(ChoiceRecord, text), 'y',
                150);
    auto out = std::make_unique<ScriptState>();
    ASSERT_TRUE(DecodeScriptState(bytes, *out, &error)) << error;
    EXPECT_EQ(FieldText(out->scriptName).size(), 31u);
    EXPECT_EQ(FieldText(out->choices[0].text).size(), 149u);
}

TEST(RandomTest, ClassicSequence) {
    CRandom r;  // seed 1
    // The first eight values of the Microsoft C runtime's rand for seed 1.
    const int32_t expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int32_t e : expected) EXPECT_EQ(r.Next(), e);
    for (int i = 0; i < 10000; ++i) {
        int32_t v = r.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRandom::kMax);
    }
}

}  // namespace
