// Character composition as the main game task runs it: ChrSetEx answered by the script engine
// and carried out by the composer on small 8888 surfaces with pictures from a real archive. The
// layer's pool picture (pixels and alpha) is checked against a reference painted by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../effects/transition_fixture.h"
#include "core/diagnostics.h"
#include "platform/message_box.h"
#include "script/character_tables.h"
#include "script/entry_source.h"
#include "script/scene_composer.h"
#include "script/script_data.h"
#include "support/cp932_text.h"

using namespace tessaroy;

namespace {

// kKey is the colour that counts as not drawn. PartPicture puts it in the corners and Paint skips
// it, so both must use the value the composer keys with.
constexpr int32_t kBaseW = 16, kBaseH = 12;
constexpr uint32_t kKey = 0x00FF00;

// A picture with its alpha, as plain values.
struct Picture {
    // Colours are 0xRRGGBB. alpha holds one byte per pixel, row by row without padding, so pixel
    // (x, y) is at y * width + x.
    Img rgb;
    std::vector<uint8_t> alpha;
    bool operator==(const Picture& o) const { return rgb == o.rgb && alpha == o.alpha; }
};

// Prints the colours and leaves alpha out: when a failed comparison shows two equal pictures, the
// difference is in the alpha.
void PrintTo(const Picture& p, std::ostream* os) {
    PrintTo(p.rgb, os);
}

// A picture that carries no alpha plane comes out fully opaque, 255 everywhere, so it can be
// compared with a layer's alpha plane.
Picture FromBmp(const BmpPicture& b) {
    Picture p{Img(b.width, b.height), std::vector<uint8_t>(size_t(b.width) * b.height, 255)};
    for (int32_t y = 0; y < b.height; ++y)
        for (int32_t x = 0; x < b.width; ++x) {
            const uint8_t* px = b.Pixel(x, y);
            // Pixel bytes are stored blue, green, red: 10 20 80 in hex becomes 0x802010.
            p.rgb.At(x, y) = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
            if (!b.alpha.empty())
                p.alpha[size_t(y) * b.width + x] = b.alpha[size_t(y) * b.width + x];
        }
    return p;
}

// A part: rgb values row by row, the key colour where nothing is drawn, and its alpha.
BmpPicture PartPicture(int32_t w, int32_t h, uint32_t rgb, uint8_t alpha) {
    BmpPicture p(w, h, true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The corners are keyed: they must leave the base visible, alpha included.
            const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
            // Each pixel gets its own shade, so a shifted part is noticed. The largest step for
            // the 4 by 3 eye is 3 * 3 + 2 * 40 = 89, which keeps 0x802010 from carrying into
            // green, and a part's red is not 0, so no drawn pixel equals the key.
            const uint32_t c = corner ? kKey : rgb + uint32_t(x * 3 + y * 40);
            p.SetPixel(x, y, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
            // Alpha varies by position too. The highest value used is 200 + 4 + 1 = 205, so
            // nothing wraps past 255.
            p.SetAlpha(x, y, uint8_t(alpha + x + y));
        }
    return p;
}

// The reference: the part drawn keyed onto the picture at (x, y), clipped.
void Paint(Picture& dst, const Picture& part, int32_t x, int32_t y) {
    for (int32_t j = 0; j < part.rgb.h; ++j)
        for (int32_t i = 0; i < part.rgb.w; ++i) {
            const int32_t px = x + i, py = y + j;
            // The eye at (-2, 10) on the 16 by 12 base keeps its columns 2 and 3 and its rows 0
            // and 1. One of those four pixels is a keyed corner, so three are painted.
            if (px < 0 || py < 0 || px >= dst.rgb.w || py >= dst.rgb.h) continue;
            // The key test comes before both writes, so a keyed pixel leaves the alpha beneath it
            // as well as the colour.
            if (part.rgb.At(i, j) == kKey) continue;
            dst.rgb.At(px, py) = part.rgb.At(i, j);
            dst.alpha[size_t(py) * dst.rgb.w + px] = part.alpha[size_t(j) * part.rgb.w + i];
        }
}

// Scripts are played statement by statement: the script data classifies each one and the composer
// carries it out on pooled surfaces. Layer() then reads character 0's surface back, to be compared
// with a base picture on which Paint has put the expected part. State carries over from one Play
// to the next within a test.
class CharacterTest : public TransitionTest {
protected:
    void SetUp() override {
        TransitionTest::SetUp();
        SetMessageBoxMode(MessageBoxMode::kHeadless);
        // In headless mode the texts of message boxes end up in boxes. The observer holds this,
        // which is why TearDown removes it before the fixture goes away.
        SetMessageBoxObserver([this](const std::string&, const std::string& text, int32_t) {
            boxes.push_back(text);
        });
        // The data error count is shared by the whole process, so what earlier tests left is
        // cleared first.
        ResetDataErrors();
        data.SetScriptSource(&source);
        ASSERT_TRUE(composer.Init(kW, kH));
        SceneContext context;
        // The archive is looked up at each call, because AddPictures fills it after the context
        // has been set.
        context.pictures = [this] { return m_archive ? m_archive->get() : nullptr; };
        composer.SetContext(context);
        const BmpPicture front = MakePatternPicture(kBaseW, kBaseH, true);
        // Two columns wider than front, so a change of pose shows in the layer's width as well.
        const BmpPicture side = MakePatternPicture(kBaseW + 2, kBaseH, true);
        const BmpPicture eye = PartPicture(4, 3, 0x802010, 60);
        const BmpPicture mouth = PartPicture(5, 2, 0x104080, 200);
        // bad.bmp is in the archive but holds an empty picture, while ghost.bmp and nothere.bmp,
        // named in the tables below, are not stored at all. Both kinds of failure can be provoked.
        AddPictures({{"front.bmp", front},
                     {"side.bmp", side},
                     {"eye.bmp", eye},
                     {"mouth.bmp", mouth},
                     {"bad.bmp", BmpPicture{}}});
        // The locals above hide the members of the same name, hence the explicit this.
        this->front = FromBmp(front);
        this->side = FromBmp(side);
        this->eye = FromBmp(eye);
        this->mouth = FromBmp(mouth);
        source.Add("c_base.csv",
                   "ann,front,front.bmp\r\nann,side,side.bmp\r\nbob,front,nothere.bmp\r\n");
        // A row gives character, pose, part, picture and the part's offset on the base. NULL
        // stands for a part without a picture, and the far row uses the ends of the int32 range to
        // try the clipping arithmetic.
        source.Add("c_parts.csv",
                   "ann,front,eye,eye.bmp,3,2\r\n"
                   "ann,front,mouth,mouth.bmp,6,7\r\n"
                   "ann,front,none,NULL,0,0\r\n"
                   "ann,front,left,eye.bmp,-2,10\r\n"
                   "ann,front,far,mouth.bmp,2147483647,-2147483648\r\n"
                   "ann,front,ghost,ghost.bmp,1,1\r\n"
                   "ann,front,broken,bad.bmp,1,1\r\n"
                   "ann,side,eye,eye.bmp,1,1\r\n"
                   "bob,front,eye,eye.bmp,1,1\r\n");
        data.LoadCharacterTables();
        ASSERT_TRUE(boxes.empty());
    }
    void TearDown() override {
        SetMessageBoxObserver(nullptr);
        composer.Release();
        TransitionTest::TearDown();
    }

    // Replaces main.txt and loads it anew, adding the end mark. The step limit keeps a script that
    // loops from hanging the test.
    void Play(std::string_view utf8) {
        source.Add("main.txt", GameBytes(std::string(utf8) + "#\n"));
        ASSERT_EQ(data.LoadScript("main.txt"), 1);
        for (int i = 0; i < 100; ++i) {
            const StepResult r = data.ClassifyStatement();
            if (r == StepResult::kEnd) break;
            // These results leave the composer nothing to do. Whatever else comes up must be a
            // command it accepts.
            if (r == StepResult::kNothing || r == StepResult::kIgnored || r == StepResult::kName)
                continue;
            EXPECT_TRUE(composer.ExecuteCommand(data)) << data.CommandName();
            // Follows the command itself, since it works on the layer state the command has just
            // changed.
            if (r == StepResult::kLayers) composer.AfterLayerChange(data.State());
        }
    }
    // Character 0's picture in the pool, pixels and alpha.
    Picture Layer(ScriptState& state) {
        // Entry 1 of both layers and parts belongs to character 0. The slot is read from the state
        // passed in, so a saved state can be examined as well as the running one.
        const CDirectDrawSurface* s = composer.Pool().Surface(state.Pending().layers[1].slot);
        // An empty picture equals none of the expected ones, so a layer without a surface fails
        // the comparison instead of crashing it.
        if (s == nullptr) return {};
        Picture p{Read(*s), {}};
        const CAlphaPlane& plane = s->AlphaPlane();
        for (int32_t y = 0; y < plane.Height(); ++y)
            p.alpha.insert(p.alpha.end(), plane.Row(y), plane.Row(y) + plane.Width());
        return p;
    }
    Picture Layer() { return Layer(data.State()); }
    const PartRecord& Record() { return data.State().Pending().parts[1]; }

    CMemoryEntrySource source;
    CScriptData data;
    CSceneComposer composer;
    Picture front, side, eye, mouth;
    std::vector<std::string> boxes;
};

TEST_F(CharacterTest, ReplacingAPartPutsBackExactlyWhatItCovered) {
    Play("<ChrSetEx 0,ann,front,eye>\n");
    Picture expected = front;
    Paint(expected, eye, 3, 2);
    ASSERT_EQ(Layer(), expected);
    EXPECT_STREQ(Record().name, "eye.bmp");
    EXPECT_EQ(Record().x, 3);
    EXPECT_EQ(Record().y, 2);
    EXPECT_EQ(Record().width, 4);
    EXPECT_EQ(Record().height, 3);
    // Changing parts must keep the base in its slot; a new slot would mean that the picture had
    // been replaced.
    const int32_t slot = data.State().Pending().layers[1].slot;

    // Each part in turn shows alone on the same base, which is not loaded again.
    struct Step {
        const char* part;
        const Picture* picture;
        int32_t x, y;
    } steps[] = {{"mouth", &mouth, 6, 7}, {"left", &eye, -2, 10},  {"eye", &eye, 3, 2},
                 {"far", &mouth, 0, 0},   {"none", nullptr, 0, 0}, {"mouth", &mouth, 6, 7}};
    // The order makes each part cover a different area from the one before, including one clipped
    // at the edge, one wholly outside and none at all. Pixels not put back would show against the
    // freshly painted reference.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.part);
        ResetDataErrors();
        Play(std::string("<ChrSetEx 0,ann,front,") + s.part + ">\n");
        EXPECT_EQ(DataErrorCount(), 0) << LastDataError();
        Picture expected = front;
        // far has a picture but lies outside the base, so the plain base is expected, as for none.
        if (s.picture && std::string(s.part) != "far") Paint(expected, *s.picture, s.x, s.y);
        EXPECT_EQ(Layer(), expected);
        EXPECT_EQ(data.State().Pending().layers[1].slot, slot);
    }
    // The plain base leaves an empty record, so nothing is drawn again after a load.
    Play("<ChrSetEx 0,ann,front,none>\n");
    PartRecord empty{};
    // The comparison is bytewise, so the old name and offsets must be cleared to zero, not just
    // the first letter of the name.
    EXPECT_EQ(std::memcmp(&Record(), &empty, sizeof empty), 0);
}

TEST_F(CharacterTest, AnotherPoseLoadsItsBaseWithoutTheOldPart) {
    // Position and priority are set before any picture is there, and must survive both the first
    // picture and the change of pose.
    Play("<ChrSetXY 0,4,5>\n<ChrSetPry 7,100,100,100,100>\n<ChrSetEx 0,ann,front,mouth>\n");
    Play("<ChrSetEx 0,ann,side,eye>\n");
    Picture expected = side;
    // The offset comes from the side pose's own row, (1, 1), not from the front pose's (3, 2).
    Paint(expected, eye, 1, 1);
    EXPECT_EQ(Layer(), expected);
    const LayerRecord& layer = data.State().Pending().layers[1];
    EXPECT_STREQ(layer.name, "side.bmp");
    EXPECT_EQ(layer.x, 4);
    EXPECT_EQ(layer.y, 5);
    EXPECT_EQ(layer.priority, 7);
    EXPECT_EQ(layer.blendMode, uint32_t(kBlendAlpha));
    EXPECT_EQ(layer.width, kBaseW + 2);
    // One surface in use shows that the front base was given back when the side base took its
    // place.
    EXPECT_EQ(composer.Pool().InUse(), 1);
    // ChrSet of the same picture empties the record: the next part finds nothing to put back.
    Play("<ChrSet 0,side.bmp>\n<ChrSetEx 0,ann,side,eye>\n");
    EXPECT_EQ(Layer(), expected);
    // Deleting the character takes its part along.
    Play("<ChrDel 0>\n");
    const PartRecord empty{};
    EXPECT_EQ(std::memcmp(&Record(), &empty, sizeof empty), 0);
}

TEST_F(CharacterTest, UnknownNamesAndMissingPicturesLeaveTheLayerAsItWas) {
    Play("<ChrSetEx 0,ann,front,eye>\n");
    // A bytewise copy of the whole layer set: a command that fails may not change even one field
    // of it.
    const LayerSet before = data.State().Pending();
    const Picture shown = Layer();
    // The first four names are not found in the tables, "Ann" because case counts there. The last
    // three are found but their picture cannot be loaded.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {{"carl,front,eye", "no base picture"},
                 {"ann,back,eye", "no base picture"},
                 {"ann,front,nose", "no part"},
                 {"Ann,front,eye", "no base picture"},
                 {"ann,front,ghost", "\"ghost.bmp\" missing"},
                 {"ann,front,broken", "\"bad.bmp\" missing"},
                 {"bob,front,eye", "\"nothere.bmp\" missing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        ResetDataErrors();
        Play(std::string("\n<ChrSetEx 0,") + c.args + ">\n");
        EXPECT_NE(LastDataError().find("main.txt(2)"), std::string::npos) << LastDataError();
        EXPECT_NE(LastDataError().find(c.message), std::string::npos) << LastDataError();
        EXPECT_EQ(std::memcmp(&data.State().Pending(), &before, sizeof before), 0);
        EXPECT_EQ(Layer(), shown);
        // A load that fails halfway must not keep a second surface.
        EXPECT_EQ(composer.Pool().InUse(), 1);
    }
    // The replaced part still comes off cleanly afterwards.
    Play("<ChrSetEx 0,ann,front,none>\n");
    EXPECT_EQ(Layer(), front);
}

TEST_F(CharacterTest, MalformedRowsCostOnlyTheirOwnLine) {
    CharacterTables tables;
    ResetDataErrors();
    const std::string longName(36, 'n');
    tables.LoadBases(
        GameBytes("ann,front,a.bmp\r\nann,side\r\nann,back,b.bmp\r\n\r\n"
                  "ann,top,c.bmp,extra\r\n" +
                  longName + ",x,d.bmp\r\nann,low," + std::string(32, 'p') +
                  "\r\nbob,front,e.bmp\r\nann,again,f.bmp"));
    EXPECT_EQ(tables.BaseRowCount(), 5u);
    EXPECT_EQ(tables.FindBase("ann", "front"), "a.bmp");
    EXPECT_EQ(tables.FindBase("ann", "back"), "b.bmp");  // not shifted by the short line
    EXPECT_EQ(tables.FindBase("ann", "top"), "c.bmp");
    EXPECT_EQ(tables.FindBase("ann", "side"), std::nullopt);
    EXPECT_EQ(tables.FindBase("bob", "front"), "e.bmp");
    // A second run of a character is never reached.
    EXPECT_EQ(tables.FindBase("ann", "again"), std::nullopt);
    EXPECT_EQ(tables.BaseIndexCount(), 3u);
    EXPECT_EQ(DataErrorCount(), 5);
    EXPECT_NE(LastDataError().find("c_base.csv(9)"), std::string::npos) << LastDataError();

    tables.LoadParts(
        GameBytes("ann,front,eye,e.bmp, -12,7px\r\nann,front,mouth,m.bmp,x\r\n"
                  "ann,front,nose,n.bmp,,\r\n"));
    const auto eye = tables.FindPart("ann", "front", "eye");
    ASSERT_TRUE(eye);
    EXPECT_EQ(eye->picture, "e.bmp");
    // Numbers may start with a blank and end at the first character that is not a digit: " -12"
    // gives -12 and "7px" gives 7.
    EXPECT_EQ(eye->x, -12);
    EXPECT_EQ(eye->y, 7);
    // With one offset instead of two the row is dropped. The next row has both fields, though
    // empty, and they count as 0.
    EXPECT_FALSE(tables.FindPart("ann", "front", "mouth"));
    EXPECT_EQ(tables.FindPart("ann", "front", "nose")->x, 0);
    EXPECT_NE(LastDataError().find("c_parts.csv(2)"), std::string::npos) << LastDataError();

    // More rows than the table holds: the rest are dropped with one message.
    std::string many;
    // Every row names a new character, so the limit is met by separate runs rather than by one
    // long one.
    for (int i = 0; i < 90; ++i) many += "c" + std::to_string(i) + ",p,x.bmp\n";
    ResetDataErrors();
    tables.LoadBases(GameBytes(many));
    EXPECT_EQ(tables.BaseRowCount(), CharacterTables::kMaxBaseRows);
    EXPECT_EQ(DataErrorCount(), 1);
}

TEST_F(CharacterTest, AMissingTableIsShownAndStopsTheReading) {
    source.Remove("c_parts.csv");
    data.LoadCharacterTables();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "スクリプトがありません");
    // Bases are read first, so the three rows stay when the parts table is missing, while the part
    // rows loaded in SetUp are gone.
    EXPECT_EQ(data.Characters().BaseRowCount(), 3u);
    EXPECT_EQ(data.Characters().PartRowCount(), 0u);
    source.Remove("c_base.csv");
    source.Add("c_parts.csv", "ann,front,eye,eye.bmp,3,2\r\n");
    data.LoadCharacterTables();
    // boxes is not cleared in between, so this is one more message. The parts table is there again
    // but is not read once the bases are missing.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(data.Characters().PartRowCount(), 0u);
}

TEST_F(CharacterTest, ALoadedGameDrawsThePartAgain) {
    Play("<ChrSetEx 0,ann,front,mouth>\n<ChrSetEx 0,ann,front,eye>\n<UpDate>\n");
    Picture expected = front;
    Paint(expected, eye, 3, 2);
    ASSERT_EQ(Layer(), expected);
    const Img scene = Read(composer.SceneImage());
    auto saved = std::make_unique<ScriptState>(data.State());

    // Release and Init empty the pool, so the restore has to load the pictures again by the names
    // in the saved state, as in a newly started game.
    composer.Release();
    ASSERT_TRUE(composer.Init(kW, kH));
    composer.RestoreScene(*saved);
    EXPECT_EQ(Layer(*saved), expected);
    EXPECT_EQ(Read(composer.SceneImage()), scene);

    // The buffer is rebuilt with the redraw: the next part puts the base back exactly.
    data.State() = *saved;
    Play("<ChrSetEx 0,ann,front,mouth>\n");
    expected = front;
    Paint(expected, mouth, 6, 7);
    EXPECT_EQ(Layer(), expected);

    // What a file may hold: a part far outside its picture, a size that lies, a missing part.
    saved->Pending().parts[1].x = -2147483647;
    saved->Pending().parts[1].width = 2000000000;
    saved->Pending().parts[2] = saved->Pending().parts[1];
    // Layer 3 has no base picture either, so this record fails by its name alone.
    std::strcpy(saved->Pending().parts[3].name, "ghost.bmp");
    ResetDataErrors();
    composer.Release();
    ASSERT_TRUE(composer.Init(kW, kH));
    composer.RestoreScene(*saved);
    EXPECT_EQ(Layer(*saved), front);
    // The width is taken from eye.bmp, 4 pixels, whatever the record claimed. A part whose picture
    // is missing ends with width 0.
    EXPECT_EQ(saved->Pending().parts[1].width, 4);
    EXPECT_EQ(saved->Pending().parts[3].width, 0);
    EXPECT_GE(DataErrorCount(), 2);
}

}  // namespace
