// Parser of the recipe format described in docs/demo-assets.md: one command a line, positional
// values first, then key=value options and flag words, `#` comments.
#include "recipe.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace demo_assets {
namespace {

// A carriage return counts as blank, so a recipe with CRLF line ends parses the same: ParseRecipe
// splits on '\n' alone and leaves the '\r' at the end of each line.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Cuts a line into runs of non-blank characters and stops at a comment. An empty, blank or
// comment-only line gives an empty list, which ParseRecipe must skip, because the Line constructor
// reads tokens[0].
std::vector<std::string> Tokenise(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        // Trailing blanks bring i to the end here. Without this break an empty token would be
        // made, and token[0] below relies on at least one character.
        if (i >= line.size()) break;
        size_t j = i;
        while (j < line.size() && !IsBlank(line[j])) ++j;
        std::string token = line.substr(i, j - i);
        // A line starting with '#' and a '#' standing alone begin comments; "#RRGGBB" is a colour.
        if (token == "#" || (tokens.empty() && token[0] == '#')) break;
        tokens.push_back(std::move(token));
        i = j;
    }
    return tokens;
}

// True only if the whole string is one finite number, so "12px" and "" fail. The value may have
// been written even when the result is false, so callers must test the result first.
bool ParseDouble(const std::string& s, double* value) {
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // std::from_chars accepts a minus sign but no leading plus, so the plus is stepped over by
    // hand.
    if (first != last && *first == '+') ++first;
    auto [p, ec] = std::from_chars(first, last, *value);
    // from_chars also reads "inf" and "nan". They have to be refused here, because a NaN would
    // pass both comparisons in Line::InRange.
    return ec == std::errc() && p == last && std::isfinite(*value);
}

// Returns 0 to 15, or -1 for a character that is no hex digit; ParseColour tests for the negative
// value before it combines two digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts #RRGGBB and #RRGGBBAA in either letter case and scales each byte to 0..1. For example,
// "#FF800040" gives red 1, green 128/255, blue 0 and alpha 64/255. On failure *colour is left
// untouched.
bool ParseColour(const std::string& s, Colour* colour) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 255, so the seven-character form, which fills only the first three parts,
    // comes out opaque.
    float parts[4] = {0, 0, 0, 255};
    // The loop runs three times for 7 characters and four times for 9. The length test above
    // guarantees that both digits of each pair exist.
    for (size_t k = 0; k * 2 + 1 < s.size(); ++k) {
        const int hi = HexDigit(s[1 + 2 * k]), lo = HexDigit(s[2 + 2 * k]);
        if (hi < 0 || lo < 0) return false;
        parts[k] = static_cast<float>(hi * 16 + lo);
    }
    *colour = {parts[0] / 255, parts[1] / 255, parts[2] / 255, parts[3] / 255};
    return true;
}

// A frequency in Hz or a note name: letter, optional # or b, octave (A4 = 440 Hz).
bool ParseFrequency(const std::string& s, double* hz) {
    // Numbers are tried first, and anything that parses as one is settled here: "440" is accepted,
    // while "0" and "-5" are refused without being tried as notes.
    if (ParseDouble(s, hz)) return *hz > 0;
    // Semitones above C within one octave, indexed from A. The octave number changes at C, which
    // is why A and B have the highest values although they come first.
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.size() < 2) return false;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "A4" and "a4" are the same
    // note.
    const char letter = static_cast<char>(s[0] | 0x20);
    if (letter < 'a' || letter > 'g') return false;
    int semitone = kSemitone[letter - 'a'];
    size_t i = 1;
    // Only the second character can be an accidental, so in "Bb3" the first letter is the note and
    // the second the flat: 11 - 1 = 10 semitones above C. An accidental may cross the octave edge,
    // as in Cb4, because the sum below simply moves one semitone down.
    if (s[i] == '#')
        ++semitone, ++i;
    else if (s[i] == 'b')
        --semitone, ++i;
    int octave = 0;
    const char* first = s.data() + i;
    auto [p, ec] = std::from_chars(first, s.data() + s.size(), octave);
    // The octave must be present and must use up the rest of the string, so "C#" and "A4x" fail.
    if (ec != std::errc() || p != s.data() + s.size() || first == p || octave < -1 || octave > 9)
        return false;
    // Numbers the semitones so that A4 is 69: 12 * (4 + 1) + 9. Every 12 steps double the
    // frequency, so A5 is 81 and gives 880 Hz, and C4 is 60 and gives about 261.63 Hz.
    const int midi = 12 * (octave + 1) + semitone;
    *hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// One command line with its checks; every getter throws a RecipeError naming file and line.
class Line {
public:
    // Needs at least one token. Sorting into options, flags and values happens before the
    // command's own rules are known, so it applies to the words of a text line too: "a=b" there
    // becomes an option and Finish refuses it.
    Line(const std::string& file, int number, std::vector<std::string> tokens,
         std::initializer_list<const char*> flagWords = {})
        : m_file(file), m_number(number), m_command(tokens[0]) {
        for (size_t i = 1; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            const size_t eq = t.find('=');
            // A token that begins with '=' has no key and stays an ordinary value. Only the first
            // '=' splits, so a value may itself contain one.
            if (eq != std::string::npos && eq > 0) {
                m_options.push_back({t.substr(0, eq), t.substr(eq + 1), false, true});
                continue;
            }
            bool flag = false;
            for (const char* w : flagWords)
                if (t == w) flag = true;
            if (flag)
                m_options.push_back({t, "", false, false});
            else
                m_values.push_back(t);
        }
    }

    // Being [[noreturn]], this lets callers use it as the last branch of a choice without
    // returning a value after it.
    [[noreturn]] void Fail(const std::string& message) const {
        throw RecipeError(m_file + ":" + std::to_string(m_number) + ": " + message);
    }

    const std::string& Command() const { return m_command; }
    int LineNumber() const { return m_number; }
    size_t Count() const { return m_values.size(); }
    // The index is not checked here or in the typed getters below, so Expect, ExpectAtLeast or a
    // Count test has to come first.
    const std::string& Value(size_t i) const { return m_values[i]; }

    void Expect(size_t count, const char* usage) const {
        if (m_values.size() != count)
            Fail(m_command + " needs " + std::to_string(count) + " value" +
                 (count == 1 ? "" : "s") + ": " + usage + " (got " +
                 std::to_string(m_values.size()) + ")");
    }
    void ExpectAtLeast(size_t count, const char* usage) const {
        if (m_values.size() < count)
            Fail(m_command + " needs at least " + std::to_string(count) + " values: " + usage +
                 " (got " + std::to_string(m_values.size()) + ")");
    }

    double Number(size_t i, const char* what, double min, double max) const {
        double v = 0;
        if (!ParseDouble(m_values[i], &v))
            Fail(std::string(what) + " \"" + m_values[i] + "\" is not a number");
        return InRange(v, what, min, max);
    }
    // The check is on the value, not the spelling: "3", "3.0" and "3e0" all give 3, while "3.5" is
    // refused. The range test has already run with int limits, so the cast cannot overflow.
    int Integer(size_t i, const char* what, int min, int max) const {
        const double v = Number(i, what, min, max);
        if (v != std::floor(v))
            Fail(std::string(what) + " must be a whole number, not " + m_values[i]);
        return static_cast<int>(v);
    }
    Colour ColourAt(size_t i) const {
        Colour c;
        if (!ParseColour(m_values[i], &c))
            Fail("\"" + m_values[i] + "\" is not a colour (#RRGGBB or #RRGGBBAA)");
        return c;
    }
    double Frequency(size_t i) const {
        double hz = 0;
        if (!ParseFrequency(m_values[i], &hz))
            Fail("\"" + m_values[i] + "\" is not a frequency (Hz, or a note such as A4, C#5, Bb3)");
        return InRange(hz, "frequency", 1, 24000);
    }

    // Matches a bare word only; "alpha=" is stored with hadEquals set and does not count as the
    // flag. Finding the word also marks it as used for Finish.
    bool Flag(const char* name) {
        for (Opt& o : m_options)
            if (o.key == name && o.value.empty() && !o.hadEquals) return o.used = true;
        return false;
    }
    // Returns null when the option is absent and throws when it is present but empty. The pointer
    // leads into m_options, which does not grow after construction, so it holds as long as the
    // Line does. Only the first match is marked, so in "radius=2 radius=3" the second stays unused
    // and Finish refuses it.
    const std::string* Option(const char* name) {
        for (auto& o : m_options)
            if (o.key == name) {
                o.used = true;
                if (o.value.empty()) Fail(std::string("option ") + name + "= needs a value");
                return &o.value;
            }
        return nullptr;
    }
    // The fallback is returned without a range check, so a default may lie outside the limits set
    // for written values.
    double OptNumber(const char* name, double fallback, double min, double max) {
        const std::string* v = Option(name);
        if (!v) return fallback;
        double d = 0;
        if (!ParseDouble(*v, &d)) Fail(std::string(name) + "=" + *v + " is not a number");
        return InRange(d, name, min, max);
    }
    int OptInteger(const char* name, int fallback, int min, int max) {
        const double v = OptNumber(name, fallback, min, max);
        if (v != std::floor(v)) Fail(std::string(name) + "= must be a whole number");
        return static_cast<int>(v);
    }
    double OptFrequency(const char* name, double fallback) {
        const std::string* v = Option(name);
        if (!v) return fallback;
        double hz = 0;
        if (!ParseFrequency(*v, &hz)) Fail(std::string(name) + "=" + *v + " is not a frequency");
        return InRange(hz, name, 1, 24000);
    }
    // Leaves *colour alone and returns false when the option is absent, so the result doubles as
    // an "is set" mark, as outlined and shadowed use it in ParseDraw.
    bool OptColour(const char* name, Colour* colour) {
        const std::string* v = Option(name);
        if (!v) return false;
        if (!ParseColour(*v, colour))
            Fail(std::string(name) + "=" + *v + " is not a colour (#RRGGBB or #RRGGBBAA)");
        return true;
    }
    // Refuses options the command did not ask for: a misspelt option would otherwise be ignored.
    void Finish() const {
        // This works by elimination, so it must run after every getter the command uses. An option
        // that is valid elsewhere is refused too, for example "to=" on a chord, since ParseSound
        // does not read it there.
        for (const auto& o : m_options)
            if (!o.used)
                Fail(o.hadEquals ? "unknown option " + o.key + "= for " + m_command
                                 : "unknown word \"" + o.key + "\" for " + m_command);
    }

private:
    double InRange(double v, const char* what, double min, double max) const {
        if (v < min || v > max) {
            auto text = [](double d) {
                std::string s = std::to_string(d);
                // std::to_string writes six decimals, so 0.5 arrives as "0.500000" and becomes
                // "0.5". For 100000 the zeros are cut back only to the point, which the next line
                // removes, so the zeros of the whole part survive.
                s.erase(s.find_last_not_of('0') + 1);
                if (!s.empty() && s.back() == '.') s.pop_back();
                return s;
            };
            Fail(std::string(what) + " " + text(v) + " is out of range (" + text(min) + " to " +
                 text(max) + ")");
        }
        return v;
    }

    struct Opt {
        std::string key, value;
        // Starts false and is set by Flag and Option; whatever is still false at Finish is an
        // error.
        bool used;
        bool hadEquals;  // "key=" with nothing after it is an option missing its value
    };
    // Held by reference, so the file name has to outlive the Line. ParseRecipe passes its own
    // parameter, which lasts for the whole parse.
    const std::string& m_file;
    int m_number;
    std::string m_command;
    std::vector<std::string> m_values;
    std::vector<Opt> m_options;
};

constexpr double kCoord = 100000;  // bound on coordinates and sizes

// Keeps an asset name to a single path component: separators, a drive colon, wildcards and control
// characters are refused, and the leading-dot rule also excludes "." and "..".
bool ValidName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    // The unsigned type matters: with a signed char the bytes of UTF-8 letters would be negative,
    // fall below 0x20 and be refused.
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|' || c == 0x7F)
            return false;
    return true;
}

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 names pass through as
// they are.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// The result is in small letters and includes the dot: "Title.BMP" gives ".bmp", and a name
// without a dot gives an empty string, which fails every extension test in ParseRecipe.
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : Lower(name.substr(dot));
}

// The common tail of every shape: paint options, edge softness, replace mode.
void ShapeOptions(Line& line, DrawOp* op) {
    // Reading these here also marks them as used. Commands that return before this call, such as
    // base, text, image and noise, therefore refuse soft= and set.
    op->soft = line.OptNumber("soft", 1, 0, 1000);
    op->set = line.Flag("set");
    Colour to;
    // A shape with one colour becomes a gradient from that colour to this one. It has to be read
    // before dir=, whose check looks at the paint kind.
    if (line.OptColour("to", &to)) {
        op->paint.kind = Paint::kGradient;
        op->paint.to = to;
    }
    if (const std::string* dir = line.Option("dir")) {
        if (*dir != "v" && *dir != "h") line.Fail("dir=" + *dir + " must be v or h");
        // The gradient commands are let through by name, and dir= then overrides the direction in
        // the command: "vgradient ... dir=h" runs sideways. A plain rect with dir=h but no to= is
        // refused.
        if (op->paint.kind != Paint::kGradient && line.Command() != "vgradient" &&
            line.Command() != "hgradient")
            line.Fail("dir= needs to=COLOUR (a gradient)");
        op->paint.horizontal = *dir == "h";
    }
}

// Turns one picture command into a DrawOp without drawing anything. Each branch checks the count
// before it reads values by position. The op's line number and the default noise seed are filled
// in afterwards by ParseRecipe.
DrawOp ParseDraw(Line& line) {
    DrawOp op;
    const std::string& c = line.Command();
    auto box = [&](size_t first) {
        op.shape.x = line.Number(first, "x", -kCoord, kCoord);
        op.shape.y = line.Number(first + 1, "y", -kCoord, kCoord);
        op.shape.w = line.Number(first + 2, "width", 0, kCoord);
        op.shape.h = line.Number(first + 3, "height", 0, kCoord);
    };
    if (c == "fill") {
        line.Expect(1, "COLOUR");
        op.shape.kind = Shape::kWhole;
        op.paint.from = line.ColourAt(0);
        // Set directly because fill skips ShapeOptions, which would overwrite it with the flag. It
        // also means that fill takes no options at all.
        op.set = true;
    } else if (c == "rect") {
        line.Expect(5, "X Y W H COLOUR");
        op.shape.kind = Shape::kRect;
        box(0);
        op.paint.from = line.ColourAt(4);
        // Gives the same op as roundrect with that radius; the two commands differ only in where
        // the radius is written.
        op.shape.radius = line.OptNumber("radius", 0, 0, kCoord);
    } else if (c == "roundrect") {
        line.Expect(6, "X Y W H RADIUS COLOUR");
        op.shape.kind = Shape::kRect;
        box(0);
        op.shape.radius = line.Number(4, "radius", 0, kCoord);
        op.paint.from = line.ColourAt(5);
    } else if (c == "border") {
        line.Expect(6, "X Y W H THICKNESS COLOUR");
        op.shape.kind = Shape::kBorder;
        box(0);
        op.shape.thickness = line.Number(4, "thickness", 0, kCoord);
        op.paint.from = line.ColourAt(5);
        op.shape.radius = line.OptNumber("radius", 0, 0, kCoord);
    } else if (c == "ellipse") {
        line.Expect(5, "CX CY RX RY COLOUR");
        op.shape.kind = Shape::kEllipse;
        // For ellipses x and y hold the centre and w and h the radii, not a corner and a full
        // size. "circle 50 40 10 COLOUR" gives x 50, y 40 and w and h both 10, so it spans 20
        // pixels each way.
        op.shape.x = line.Number(0, "centre x", -kCoord, kCoord);
        op.shape.y = line.Number(1, "centre y", -kCoord, kCoord);
        op.shape.w = line.Number(2, "x radius", 0, kCoord);
        op.shape.h = line.Number(3, "y radius", 0, kCoord);
        op.paint.from = line.ColourAt(4);
    } else if (c == "circle") {
        line.Expect(4, "CX CY R COLOUR");
        op.shape.kind = Shape::kEllipse;
        op.shape.x = line.Number(0, "centre x", -kCoord, kCoord);
        op.shape.y = line.Number(1, "centre y", -kCoord, kCoord);
        op.shape.w = op.shape.h = line.Number(2, "radius", 0, kCoord);
        op.paint.from = line.ColourAt(3);
    } else if (c == "triangle") {
        line.Expect(7, "X1 Y1 X2 Y2 X3 Y3 COLOUR");
        op.shape.kind = Shape::kTriangle;
        for (int k = 0; k < 3; ++k) {
            op.shape.px[k] = line.Number(2 * k, "x", -kCoord, kCoord);
            op.shape.py[k] = line.Number(2 * k + 1, "y", -kCoord, kCoord);
        }
        op.paint.from = line.ColourAt(6);
    } else if (c == "vgradient" || c == "hgradient") {
        line.Expect(6, "X Y W H TOP/LEFT-COLOUR BOTTOM/RIGHT-COLOUR");
        op.shape.kind = Shape::kRect;
        box(0);
        op.paint.kind = Paint::kGradient;
        op.paint.from = line.ColourAt(4);
        op.paint.to = line.ColourAt(5);
        op.paint.horizontal = c == "hgradient";
    } else if (c == "checker") {
        line.Expect(7, "X Y W H CELL COLOUR1 COLOUR2");
        op.shape.kind = Shape::kRect;
        box(0);
        op.paint.kind = Paint::kChecker;
        op.paint.cell = line.Number(4, "cell size", 1, kCoord);
        op.paint.from = line.ColourAt(5);
        op.paint.to = line.ColourAt(6);
    } else if (c == "base") {
        line.Expect(1, "PICTURE");
        op.kind = DrawOp::kBase;
        // Only the name is kept. Whether such a picture exists and has a fitting size is not known
        // while parsing; DrawPicture settles it through its lookup.
        op.base = line.Value(0);
        line.Finish();
        return op;
    } else if (c == "text") {
        line.ExpectAtLeast(5, "X Y SIZE COLOUR WORDS...");
        op.kind = DrawOp::kText;
        op.shape.kind = Shape::kRect;
        op.shape.x = line.Number(0, "x", -kCoord, kCoord);
        op.shape.y = line.Number(1, "y", -kCoord, kCoord);
        op.size = line.Number(2, "size", 4, 512);
        op.paint.from = line.ColourAt(3);
        // Tokenise has dropped the original spacing, so the words are joined again with single
        // spaces: several blanks in the recipe become one in the drawn text.
        for (size_t i = 4; i < line.Count(); ++i) op.text += (i > 4 ? " " : "") + line.Value(i);
        if (const std::string* a = line.Option("align")) {
            if (*a == "left")
                op.align = DrawOp::kLeft;
            else if (*a == "centre" || *a == "center")
                op.align = DrawOp::kCentre;
            else if (*a == "right")
                op.align = DrawOp::kRight;
            else
                line.Fail("align=" + *a + " must be left, centre or right");
        }
        if (const std::string* f = line.Option("font")) {
            if (*f != "gothic" && *f != "mincho")
                line.Fail("font=" + *f + " must be gothic or mincho");
            op.mincho = *f == "mincho";
        }
        op.outlined = line.OptColour("outline", &op.outline);
        op.shadowed = line.OptColour("shadow", &op.shadow);
        line.Finish();
        return op;
    } else if (c == "image") {
        line.Expect(5, "PICTURE X Y W H");
        op.kind = DrawOp::kImage;
        op.base = line.Value(0);
        op.shape.kind = Shape::kRect;
        op.shape.x = line.Number(1, "x", -kCoord, kCoord);
        op.shape.y = line.Number(2, "y", -kCoord, kCoord);
        op.shape.w = line.Number(3, "width", 1, kCoord);
        op.shape.h = line.Number(4, "height", 1, kCoord);
        line.Finish();
        return op;
    } else if (c == "noise") {
        line.Expect(5, "X Y W H AMOUNT");
        op.kind = DrawOp::kNoise;
        op.shape.kind = Shape::kRect;
        box(0);
        op.amount = line.Number(4, "amount", 0, 255);
        // The upper limit is the largest uint32_t, which keeps the cast in range; a fraction is
        // cut off. Zero stands for "no seed given" and is replaced by the line number in
        // ParseRecipe, so writing seed=0 is the same as leaving it out.
        op.seed = static_cast<uint32_t>(line.OptNumber("seed", 0, 0, 4294967295.0));
        line.Finish();
        return op;
    } else {
        line.Fail("unknown picture command \"" + c +
                  "\" (fill rect roundrect border ellipse circle triangle vgradient hgradient "
                  "checker noise base image text repeat end)");
    }
    if (c != "fill") ShapeOptions(line, &op);
    if (op.paint.kind == Paint::kGradient && op.shape.kind == Shape::kWhole)
        line.Fail("fill takes no gradient; use vgradient or hgradient over the picture");
    line.Finish();
    return op;
}

// amp, attack and release fall back to what the op already holds, so a command that wants other
// defaults must set them before the call, as voice does. decay and pan start from zero for every
// command.
void Envelope(Line& line, SoundOp* op) {
    op->amp = line.OptNumber("amp", op->amp, 0, 4);
    op->attack = line.OptNumber("attack", op->attack, 0, kMaxSeconds);
    op->release = line.OptNumber("release", op->release, 0, kMaxSeconds);
    op->decay = line.OptNumber("decay", 0, 0, 1000);
    op->pan = line.OptNumber("pan", 0, -1, 1);
}

void Vibrato(Line& line, SoundOp* op) {
    op->vibratoRate = line.OptNumber("vibrato", 0, 0, 100);
    // The default depth depends on the rate read just before: "vibrato=5" alone gives a depth of
    // 0.3, and without vibrato it is 0.
    op->vibratoDepth = line.OptNumber("depth", op->vibratoRate > 0 ? 0.3 : 0, 0, 12);
}

// Turns one sound command into a SoundOp, working like ParseDraw: count first, then values, then
// options, with Finish last.
SoundOp ParseSound(Line& line) {
    SoundOp op;
    const std::string& c = line.Command();
    auto times = [&] {
        op.start = line.Number(0, "start", 0, kMaxSeconds);
        // The minimum above zero keeps out sounds of no length.
        op.length = line.Number(1, "length", 0.0001, kMaxSeconds);
    };
    if (c == "tone" || c == "chord") {
        if (c == "tone")
            line.Expect(3, "START LENGTH FREQUENCY");
        else
            line.ExpectAtLeast(3, "START LENGTH FREQUENCY...");
        op.kind = SoundOp::kTone;
        times();
        // A chord is a single op with several frequencies, so all its notes share one wave,
        // envelope and vibrato. A tone goes through the same loop with exactly one.
        for (size_t i = 2; i < line.Count(); ++i) op.freqs.push_back(line.Frequency(i));
        if (const std::string* w = line.Option("wave")) {
            if (*w == "sine")
                op.wave = SoundOp::kSine;
            else if (*w == "square")
                op.wave = SoundOp::kSquare;
            else if (*w == "triangle")
                op.wave = SoundOp::kTriangle;
            else if (*w == "saw")
                op.wave = SoundOp::kSaw;
            else
                line.Fail("wave=" + *w + " must be sine, square, triangle or saw");
        }
        op.duty = line.OptNumber("duty", 0.5, 0.01, 0.99);
        // A written frequency is at least 1 Hz, so 0 cannot be mistaken for one and marks a
        // missing to=. A chord does not read the option, and Finish then refuses it.
        if (c == "tone") op.glideTo = line.OptFrequency("to", 0);
        Envelope(line, &op);
        Vibrato(line, &op);
    } else if (c == "noise") {
        line.Expect(2, "START LENGTH");
        op.kind = SoundOp::kNoise;
        times();
        Envelope(line, &op);
        op.lowpass = line.OptNumber("lowpass", 0, 0, 48000);
        op.highpass = line.OptNumber("highpass", 0, 0, 48000);
        op.seed = static_cast<uint32_t>(line.OptNumber("seed", 0, 0, 4294967295.0));
    } else if (c == "voice") {
        line.Expect(3, "START LENGTH PITCH");
        op.kind = SoundOp::kVoice;
        times();
        op.freqs.push_back(line.Frequency(2));
        op.glideTo = line.OptFrequency("to", 0);
        if (const std::string* v = line.Option("vowel")) {
            // Any order and repetition of the five letters is accepted, as in "aia"; Option has
            // already refused an empty value.
            for (char ch : *v)
                if (std::string("aiueo").find(ch) == std::string::npos)
                    line.Fail("vowel=" + *v + " may hold only the letters a, i, u, e and o");
            op.vowels = *v;
        }
        op.formant = line.OptNumber("formant", 1, 0.5, 2);
        // The voice defaults must be in place before Envelope, which uses them as fallbacks for
        // attack= and release=.
        op.attack = 0.03;
        op.release = 0.06;
        Envelope(line, &op);
        Vibrato(line, &op);
    } else {
        line.Fail("unknown sound command \"" + c + "\" (tone chord noise voice repeat end)");
    }
    line.Finish();
    return op;
}

// The lines of a movie: `show START PICTURE [fade=S]` in time order, at most one `audio SOUND`.
void ParseMovieLine(Line& line, Asset* movie) {
    if (line.Command() == "show") {
        line.Expect(2, "START PICTURE");
        MovieShot shot;
        shot.line = line.LineNumber();
        shot.start = line.Number(0, "start", 0, movie->seconds);
        // The range check above includes the end itself, so this catches a show that would start
        // exactly there and have no time on screen.
        if (shot.start >= movie->seconds) line.Fail("show starts at or after the movie's end");
        // Starts must rise strictly: after shows at 0 and 4, another at 4 is refused. This is also
        // why closeAsset need only look at the first shot to know that one starts at 0.
        if (!movie->shots.empty() && shot.start <= movie->shots.back().start)
            line.Fail("shows must come in time order");
        shot.picture = line.Value(1);
        shot.fade = line.OptNumber("fade", 0, 0, kMaxMovieSeconds);
        line.Finish();
        movie->shots.push_back(std::move(shot));
    } else if (line.Command() == "audio") {
        line.Expect(1, "SOUND");
        if (!movie->audio.empty()) line.Fail("a movie has one audio line");
        movie->audio = line.Value(0);
        line.Finish();
    } else {
        line.Fail("unknown movie command \"" + line.Command() + "\" (show audio)");
    }
}

// A repeat whose end has not been read yet. Commands collect in draw or sound, depending on the
// asset's kind, until "end" turns the block into one repeat op.
struct Block {
    int line;
    int count;
    double dx, dy;   // sounds use dx as the time step
    int64_t weight;  // how often an op in this block is carried out
    std::vector<DrawOp> draw;
    std::vector<SoundOp> sound;
};

}  // namespace

// Reads line by line with two pieces of state: the last asset is the current one, and the last
// block is its innermost open repeat. New ops go to that block, or straight to the asset when none
// is open. The first error throws, so no partial list is returned; empty text gives an empty list.
std::vector<Asset> ParseRecipe(const std::string& fileName, const std::string& text) {
    std::vector<Asset> assets;
    std::vector<Block> blocks;  // open repeats of the current asset
    int64_t expanded = 0;

    // Checks what can only be known once an asset is complete. It runs when the next asset line
    // appears and once more after the last line, and passes quietly when there is no asset yet.
    auto closeAsset = [&] {
        if (!blocks.empty())
            throw RecipeError(fileName + ":" + std::to_string(blocks.back().line) +
                              ": repeat has no end");
        if (!assets.empty() && assets.back().kind == Asset::kMovie) {
            const Asset& m = assets.back();
            if (m.shots.empty() || m.shots.front().start != 0)
                throw RecipeError(m.Where(m.line) + ": " + m.name +
                                  " needs a show line starting at 0");
        }
    };

    int number = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        // The last line may lack a newline; pos then ends up beyond the text and the loop stops.
        if (eol == std::string::npos) eol = text.size();
        const std::string raw = text.substr(pos, eol - pos);
        pos = eol + 1;
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // file.
        ++number;
        std::vector<std::string> tokens = Tokenise(raw);
        if (tokens.empty()) continue;
        const std::string command = tokens[0];

        if (command == "picture" || command == "sound" || command == "movie") {
            closeAsset();
            // All three flag words are recognised for every kind of asset, but each kind asks only
            // for its own. "loop" on a picture therefore remains unused and Finish refuses it.
            Line line(fileName, number, tokens, {"alpha", "loop", "part"});
            Asset a;
            a.file = fileName;
            a.line = number;
            // The name is read before the kind's own Expect runs, so its presence needs this
            // separate test.
            if (line.Count() < 1) line.Fail(command + " needs a file name");
            a.name = line.Value(0);
            if (!ValidName(a.name))
                line.Fail("\"" + a.name +
                          "\" is not a plain file name (no folders, no leading dot)");
            const std::string ext = Extension(a.name);
            if (command == "picture") {
                a.kind = Asset::kPicture;
                line.Expect(3, "NAME WIDTH HEIGHT");
                if (ext != ".bmp") line.Fail("a picture's name must end in .bmp: " + a.name);
                a.width = line.Integer(1, "width", 1, kMaxPictureSide);
                a.height = line.Integer(2, "height", 1, kMaxPictureSide);
                a.alpha = line.Flag("alpha");
            } else if (command == "movie") {
                a.kind = Asset::kMovie;
                line.Expect(4, "NAME SECONDS WIDTH HEIGHT");
                if (ext != ".mpg") line.Fail("a movie's name must end in .mpg: " + a.name);
                a.seconds = line.Number(1, "seconds", 0.1, kMaxMovieSeconds);
                // MPEG-1 pictures are made of 16 x 16 blocks; the sizes stay even for 4:2:0.
                a.width = line.Integer(2, "width", 16, kMaxMovieSide);
                a.height = line.Integer(3, "height", 16, kMaxMovieSide);
                if (a.width % 2 || a.height % 2)
                    line.Fail("a movie's width and height must be even");
                a.fps = line.OptInteger("fps", 25, 0, 60);
                if (a.fps != 24 && a.fps != 25 && a.fps != 30 && a.fps != 50 && a.fps != 60)
                    line.Fail("fps=" + std::to_string(a.fps) + " must be 24, 25, 30, 50 or 60");
                a.kbps = line.OptInteger("bitrate", 900, 100, 20000);
            } else {
                a.kind = Asset::kSound;
                line.Expect(2, "NAME SECONDS");
                if (ext != ".ogg" && ext != ".wav")
                    line.Fail("a sound's name must end in .ogg or .wav: " + a.name);
                a.seconds = line.Number(1, "seconds", 0.001, kMaxSeconds);
                a.rate = line.OptInteger("rate", 44100, 8000, 96000);
                a.channels = line.OptInteger("channels", 1, 1, 2);
                a.quality = line.OptNumber("quality", 0.4, -0.1, 1);
                a.gain = line.OptNumber("gain", 1, 0, 16);
                a.loop = line.Flag("loop");
                // OptNumber above has already marked the option as used, so Finish would let it
                // pass on a .wav; it has to be refused explicitly.
                if (ext == ".wav" && line.Option("quality"))
                    line.Fail("quality= is for .ogg sounds");
            }
            a.part = line.Flag("part");
            line.Finish();
            // Compared without regard to ASCII case, since "Title.bmp" and "title.bmp" would be
            // the same file on a file system that ignores case.
            for (const Asset& other : assets)
                if (Lower(other.name) == Lower(a.name))
                    line.Fail(a.name + " is already made at line " + std::to_string(other.line));
            assets.push_back(std::move(a));
            // The limit on expanded commands applies to each asset separately.
            expanded = 0;
            continue;
        }

        Line line(fileName, number, tokens, {"set"});
        if (assets.empty()) line.Fail("\"" + command + "\" before any picture or sound line");
        // Taken afresh for each line, because adding an asset can move the vector's elements and
        // leave an older reference dangling.
        Asset& asset = assets.back();
        const bool picture = asset.kind == Asset::kPicture;
        // Movies branch off before repeat and end are looked at, so those words are unknown
        // commands in a movie. Below this point an asset that is not a picture is a sound.
        if (asset.kind == Asset::kMovie) {
            ParseMovieLine(line, &asset);
            continue;
        }

        if (command == "repeat") {
            if (static_cast<int>(blocks.size()) >= kMaxRepeatDepth)
                line.Fail("repeats nested more than " + std::to_string(kMaxRepeatDepth) + " deep");
            Block b{number, 0, 0, 0, 1, {}, {}};
            if (picture) {
                line.Expect(3, "COUNT DX DY");
                b.count = line.Integer(0, "count", 1, 10000);
                b.dx = line.Number(1, "dx", -kCoord, kCoord);
                b.dy = line.Number(2, "dy", -kCoord, kCoord);
            } else {
                line.Expect(2, "COUNT STEP");
                b.count = line.Integer(0, "count", 1, 10000);
                b.dx = line.Number(1, "step", 0, kMaxSeconds);
            }
            line.Finish();
            // Must be worked out before the push, while the last block is still the parent. A
            // repeat of 10 inside a repeat of 20 gets the weight 200.
            b.weight = (blocks.empty() ? 1 : blocks.back().weight) * b.count;
            blocks.push_back(std::move(b));
            continue;
        }
        if (command == "end") {
            line.Expect(0, "");
            line.Finish();
            if (blocks.empty()) line.Fail("end without repeat");
            Block b = std::move(blocks.back());
            // The pop has to come before the op is stored: the last block is then the parent, or
            // there is none and the op goes to the asset.
            blocks.pop_back();
            if (picture) {
                DrawOp op;
                op.kind = DrawOp::kRepeat;
                // Points to the repeat line, not to the end line being read now.
                op.line = b.line;
                op.count = b.count;
                op.dx = b.dx;
                op.dy = b.dy;
                // The body is kept once with its count and step instead of being copied out, so
                // nested repeats form a tree of ops.
                op.body = std::move(b.draw);
                (blocks.empty() ? asset.draw : blocks.back().draw).push_back(std::move(op));
            } else {
                SoundOp op;
                op.kind = SoundOp::kRepeat;
                op.line = b.line;
                op.count = b.count;
                op.dt = b.dx;
                op.body = std::move(b.sound);
                (blocks.empty() ? asset.sound : blocks.back().sound).push_back(std::move(op));
            }
            continue;
        }

        // Counts how often the command will be carried out, not how often it is written: one rect
        // inside repeats of 20 and 10 adds 200. The test runs before the command is parsed and
        // stored.
        expanded += blocks.empty() ? 1 : blocks.back().weight;
        if (expanded > kMaxExpandedOps)
            line.Fail("the repeats expand to more than " + std::to_string(kMaxExpandedOps) +
                      " commands for " + asset.name);
        if (picture) {
            DrawOp op = ParseDraw(line);
            op.line = number;
            // The line number gives each noise command in a file its own seed while the result
            // stays the same from run to run. Moving an unseeded command to another line changes
            // its seed.
            if (op.kind == DrawOp::kNoise && op.seed == 0) op.seed = static_cast<uint32_t>(number);
            (blocks.empty() ? asset.draw : blocks.back().draw).push_back(std::move(op));
        } else {
            SoundOp op = ParseSound(line);
            op.line = number;
            if (op.kind == SoundOp::kNoise && op.seed == 0) op.seed = static_cast<uint32_t>(number);
            (blocks.empty() ? asset.sound : blocks.back().sound).push_back(std::move(op));
        }
    }
    // No further asset line follows the last asset, so an open repeat or a movie without a show at
    // 0 would go unnoticed without this call.
    closeAsset();
    return assets;
}

}  // namespace demo_assets
