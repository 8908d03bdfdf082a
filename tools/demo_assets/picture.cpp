// Picture drawing: every shape is a signed distance (negative inside) turned into coverage over
// an edge of `soft` pixels, so circles and rounded corners get smooth alpha edges.
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "font.h"

namespace demo_assets {
namespace {

// Enough for many full-screen layers; far less than a runaway repeat would ask for.
constexpr int64_t kMaxPixelSteps = 400'000'000;

// Shrinks the box by r, measures the distance to that core, then subtracts r to round the corners.
// For a 10 x 10 box at the origin with r = 0, the point (12, 5) gives 2 and the centre gives -5.
double RectDistance(double px, double py, double x, double y, double w, double h, double r) {
    const double hx = w / 2, hy = h / 2;
    // The radius is capped at half the shorter side, so a 100 x 20 box with radius 50 gets round
    // ends of radius 10.
    r = std::min({r, hx, hy});
    const double qx = std::abs(px - (x + hx)) - (hx - r);
    const double qy = std::abs(py - (y + hy)) - (hy - r);
    const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

struct Bounds {
    double x0, y0, x1, y1;
};

// Answers for one shape whether it is empty, where it lies and how far a point is from its edge.
// It keeps a reference, so the shape must outlive it, and Empty must be asked before Distance,
// which divides by the ellipse's radii.
class ShapeField {
public:
    explicit ShapeField(const Shape& s) : m_s(s) {
        if (s.kind == Shape::kTriangle) {
            // Twice the signed area of the triangle. Its sign tells in which direction the corners
            // run, so either order of corners gives negative distances inside; zero means that
            // they lie on one line.
            const double area = (s.px[1] - s.px[0]) * (s.py[2] - s.py[0]) -
                                (s.px[2] - s.px[0]) * (s.py[1] - s.py[0]);
            m_orientation = area > 0 ? 1 : -1;
            m_empty = area == 0;
        }
        if (s.kind == Shape::kEllipse) m_empty = s.w <= 0 || s.h <= 0;
        if (s.kind == Shape::kRect || s.kind == Shape::kBorder) m_empty = s.w <= 0 || s.h <= 0;
    }

    bool Empty() const { return m_empty; }

    // The extent before clipping to the canvas. An ellipse has its centre at x, y and its radii in
    // w, h, whereas the default case has its top left corner and full size there.
    Bounds Box(int width, int height) const {
        switch (m_s.kind) {
            case Shape::kWhole:
                return {0, 0, double(width), double(height)};
            case Shape::kEllipse:
                return {m_s.x - m_s.w, m_s.y - m_s.h, m_s.x + m_s.w, m_s.y + m_s.h};
            case Shape::kTriangle:
                return {std::min({m_s.px[0], m_s.px[1], m_s.px[2]}),
                        std::min({m_s.py[0], m_s.py[1], m_s.py[2]}),
                        std::max({m_s.px[0], m_s.px[1], m_s.px[2]}),
                        std::max({m_s.py[0], m_s.py[1], m_s.py[2]})};
            default:
                return {m_s.x, m_s.y, m_s.x + m_s.w, m_s.y + m_s.h};
        }
    }

    double Distance(double px, double py) const {
        const Shape& s = m_s;
        switch (s.kind) {
            case Shape::kWhole:
                // Minus infinity becomes full coverage at any softness, so the edge of the canvas
                // is not faded.
                return -std::numeric_limits<double>::infinity();
            case Shape::kRect:
                return RectDistance(px, py, s.x, s.y, s.w, s.h, s.radius);
            case Shape::kBorder: {
                const double outer = RectDistance(px, py, s.x, s.y, s.w, s.h, s.radius);
                const double t = s.thickness;
                // When the two sides of the border meet, no hole is left and the shape is a filled
                // rectangle.
                if (s.w - 2 * t <= 0 || s.h - 2 * t <= 0) return outer;
                const double inner = RectDistance(px, py, s.x + t, s.y + t, s.w - 2 * t,
                                                  s.h - 2 * t, std::max(0.0, s.radius - t));
                // Inside the outer box and outside the inner one. In a 10 x 10 box with thickness
                // 2, the point (1, 5) has outer -1 and inner 1, giving -1; the centre has -5 and
                // -3, giving 3, which is outside.
                return std::max(outer, -inner);
            }
            case Shape::kEllipse: {
                // First-order distance to the ellipse: its implicit value over its gradient.
                const double dx = px - s.x, dy = py - s.y;
                const double k = std::sqrt((dx / s.w) * (dx / s.w) + (dy / s.h) * (dy / s.h));
                const double gx = dx / (s.w * s.w), gy = dy / (s.h * s.h);
                const double g = std::sqrt(gx * gx + gy * gy);
                // At the centre the gradient vanishes and the quotient would be 0 / 0, so the
                // shorter radius stands in.
                if (g < 1e-12) return -std::min(s.w, s.h);
                // For a circle of radius 10 and a point 5 from the centre, k = 0.5 and g = 0.05,
                // which gives -0.5 * 0.5 / 0.05 = -5.
                return (k - 1) * k / g;
            }
            case Shape::kTriangle: {
                double d = -std::numeric_limits<double>::infinity();
                for (int e = 0; e < 3; ++e) {
                    const double ax = s.px[e], ay = s.py[e];
                    const double bx = s.px[(e + 1) % 3], by = s.py[(e + 1) % 3];
                    const double len = std::hypot(bx - ax, by - ay);
                    if (len == 0) continue;
                    const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
                    // The cross product over the edge length is the distance to that edge's line.
                    // The largest of the three is the nearest edge when inside, and is positive as
                    // soon as one edge is crossed.
                    d = std::max(d, -m_orientation * cross / len);
                }
                return d;
            }
        }
        return 1;
    }

private:
    const Shape& m_s;
    double m_orientation = 1;
    bool m_empty = false;
};

// Interpolates alpha along with the colour and does not limit t; Paint clamps it beforehand.
Colour Mix(const Colour& a, const Colour& b, double t) {
    const float f = static_cast<float>(t);
    return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
            a.a + (b.a - a.a) * f};
}

// Carries out a list of drawing steps on its own canvas. The same list runs through Run twice,
// first estimating and then drawing, so a drawing method has to respect m_estimating before it
// touches a pixel.
class Painter {
public:
    Painter(const Asset& asset, const CanvasLookup& lookup) : m_asset(asset), m_lookup(lookup) {
        m_canvas.width = asset.width;
        m_canvas.height = asset.height;
        // Pictures without alpha start opaque black, those with alpha fully transparent.
        m_canvas.rgba.assign(static_cast<size_t>(asset.width) * asset.height * 4, 0.0f);
        if (!asset.alpha)
            for (size_t i = 3; i < m_canvas.rgba.size(); i += 4) m_canvas.rgba[i] = 1;
    }

    // Draws in list order, later steps over earlier ones. ox and oy are the summed offsets of the
    // enclosing repeats.
    void Run(const std::vector<DrawOp>& ops, double ox, double oy) {
        for (const DrawOp& op : ops) {
            if (op.kind == DrawOp::kRepeat) {
                // Offsets add up through nesting: with an outer dx of 100 and an inner dx of 10,
                // the third inner copy in the second outer one is shifted by 120.
                for (int i = 0; i < op.count; ++i) Run(op.body, ox + i * op.dx, oy + i * op.dy);
            } else if (op.kind == DrawOp::kBase) {
                // Takes no offset, since a base fills the whole canvas.
                Base(op);
            } else if (op.kind == DrawOp::kText) {
                Text(op, op.shape.x + ox, op.shape.y + oy);
            } else if (op.kind == DrawOp::kImage) {
                // A copy is shifted, not the recipe's own shape, because the same step is run
                // again by repeats and by the second pass.
                Shape box = op.shape;
                box.x += ox;
                box.y += oy;
                Image(op, box);
            } else {
                Shape shape = op.shape;
                if (shape.kind == Shape::kEllipse || shape.kind == Shape::kRect ||
                    shape.kind == Shape::kBorder) {
                    shape.x += ox;
                    shape.y += oy;
                }
                // Triangles are placed by these corner points alone; the other kinds do not read
                // them, so shifting them does no harm there.
                for (int k = 0; k < 3; ++k) {
                    shape.px[k] += ox;
                    shape.py[k] += oy;
                }
                if (op.kind == DrawOp::kNoise)
                    Noise(op, shape);
                else
                    Paint(op, shape);
            }
        }
    }

    // The first pass only adds up the work, so that a runaway recipe fails before any drawing.
    void SetEstimating(bool estimating) { m_estimating = estimating; }
    // Moves the canvas out, so this has to be the last call on the painter.
    Canvas Take() { return std::move(m_canvas); }

private:
    struct Span {
        int x0, y0, x1, y1;
    };

    // Widens the box by the margin, rounds outwards and limits it to the canvas; the end is
    // exclusive. From 10.3 to 20.6 with margin 2 it covers pixels 8 to 22. Clamping happens on
    // doubles, so that a huge coordinate does not overflow the cast to int.
    Span Clip(const Bounds& b, double margin) {
        Span s;
        s.x0 = static_cast<int>(std::clamp(std::floor(b.x0 - margin), 0.0, double(m_canvas.width)));
        s.y0 =
            static_cast<int>(std::clamp(std::floor(b.y0 - margin), 0.0, double(m_canvas.height)));
        s.x1 = static_cast<int>(std::clamp(std::ceil(b.x1 + margin), 0.0, double(m_canvas.width)));
        s.y1 = static_cast<int>(std::clamp(std::ceil(b.y1 + margin), 0.0, double(m_canvas.height)));
        return s;
    }

    // True when the pass only estimates.
    bool Charge(const Span& s, int line) {
        if (!m_estimating) return false;
        // A box entirely off the canvas clamps to an empty span and costs nothing.
        if (s.x1 <= s.x0 || s.y1 <= s.y0) return true;
        AddSteps(static_cast<int64_t>(s.x1 - s.x0) * (s.y1 - s.y0), line);
        return true;
    }

    // Reached only while estimating. The sum runs over the entire recipe, repeats included, and
    // the throw names the step that passes the limit.
    void AddSteps(int64_t steps, int line) {
        m_steps += steps;
        if (m_steps > kMaxPixelSteps)
            throw RecipeError(m_asset.Where(line) + ": " + m_asset.name +
                              " asks for too much drawing (more than " +
                              std::to_string(kMaxPixelSteps / 1000000) + " million pixel steps)");
    }

    void Paint(const DrawOp& op, const Shape& shape) {
        const ShapeField field(shape);
        if (field.Empty()) return;
        const Bounds box = field.Box(m_canvas.width, m_canvas.height);
        // A soft edge reaches soft / 2 beyond the shape, so the box needs a margin or the fade
        // would be cut off.
        const Span span = Clip(box, op.soft + 1);
        if (Charge(span, op.line)) return;
        const double bw = box.x1 - box.x0, bh = box.y1 - box.y0;
        for (int y = span.y0; y < span.y1; ++y) {
            // Distances are measured from the centre of the pixel, hence the half.
            const double py = y + 0.5;
            for (int x = span.x0; x < span.x1; ++x) {
                const double px = x + 0.5;
                const double d = field.Distance(px, py);
                // The fade is centred on the edge: with soft 2, distances -1, 0 and 1 give 1, 0.5
                // and 0. With soft 0 a pixel is either in or out.
                double cover =
                    op.soft > 0 ? std::clamp(0.5 - d / op.soft, 0.0, 1.0) : (d <= 0 ? 1.0 : 0.0);
                if (!(cover > 0)) continue;  // also skips the NaN of a degenerate shape
                Colour c = op.paint.from;
                if (op.paint.kind == Paint::kGradient) {
                    // The gradient runs over the unclipped box, so a shape partly off the canvas
                    // keeps its colours in place. A box without extent takes the first colour.
                    const double t = op.paint.horizontal ? (bw > 0 ? (px - box.x0) / bw : 0)
                                                         : (bh > 0 ? (py - box.y0) / bh : 0);
                    c = Mix(op.paint.from, op.paint.to, std::clamp(t, 0.0, 1.0));
                } else if (op.paint.kind == Paint::kChecker) {
                    // floor keeps the squares alternating on the negative side too, where a plain
                    // cast would merge cells -1 and 0. With cell 8, an offset of (12.5, 3.5) is
                    // cell (1, 0), whose odd sum takes the second colour.
                    const auto cx =
                        static_cast<int64_t>(std::floor((px - shape.x) / op.paint.cell));
                    const auto cy =
                        static_cast<int64_t>(std::floor((py - shape.y) / op.paint.cell));
                    if ((cx + cy) & 1) c = op.paint.to;
                }
                Blend(x, y, c, static_cast<float>(cover), op.set);
            }
        }
    }

    void Blend(int x, int y, const Colour& c, float cover, bool set) {
        float* p = &m_canvas.rgba[(static_cast<size_t>(y) * m_canvas.width + x) * 4];
        // Moves the four channels towards the paint, alpha included, so a paint with alpha 0 cuts
        // a hole where "over" would change nothing.
        if (set) {
            p[0] += (c.r - p[0]) * cover;
            p[1] += (c.g - p[1]) * cover;
            p[2] += (c.b - p[2]) * cover;
            p[3] += (c.a - p[3]) * cover;
        } else {
            // Straight-alpha "over": the paint at its alpha times the coverage above what is
            // already there.
            const float sa = c.a * cover;
            const float da = p[3];
            // Half-covering paint on a half-opaque pixel gives 0.5 + 0.5 * 0.5 = 0.75; the new
            // colour then counts for two thirds and the old one for one third.
            const float outA = sa + da * (1 - sa);
            // With both alphas zero there is no colour to work out, and the division would be 0 /
            // 0.
            if (outA > 0) {
                p[0] = (c.r * sa + p[0] * da * (1 - sa)) / outA;
                p[1] = (c.g * sa + p[1] * da * (1 - sa)) / outA;
                p[2] = (c.b * sa + p[2] * da * (1 - sa)) / outA;
            }
            p[3] = outA;
        }
        // A picture without alpha stays opaque whatever the paint's alpha was.
        if (!m_asset.alpha) p[3] = 1;
    }

    void Base(const DrawOp& op) {
        // Not counted as work, so a missing base or one of the wrong size is reported only by the
        // drawing pass.
        if (m_estimating) return;
        const Canvas* base = m_lookup ? m_lookup(op.base) : nullptr;
        if (!base)
            throw RecipeError(m_asset.Where(op.line) + ": base " + op.base +
                              ": no picture of that name is made before " + m_asset.name);
        if (base->width != m_canvas.width || base->height != m_canvas.height)
            throw RecipeError(m_asset.Where(op.line) + ": base " + op.base + " is " +
                              std::to_string(base->width) + "x" + std::to_string(base->height) +
                              ", not the size of " + m_asset.name);
        // Replaces the entire canvas, including anything drawn by earlier steps. It is a copy, so
        // later drawing leaves the base picture as it was.
        m_canvas.rgba = base->rgba;
        if (!m_asset.alpha)
            for (size_t i = 3; i < m_canvas.rgba.size(); i += 4) m_canvas.rgba[i] = 1;
    }

    // Lays colour by a coverage mask whose top-left corner is at (mx, my).
    void Cover(const TextMask& m, const std::vector<uint8_t>& cover, int mx, int my,
               const Colour& c) {
        for (int r = 0; r < m.height; ++r) {
            const int y = my + r;
            if (y < 0 || y >= m_canvas.height) continue;
            for (int k = 0; k < m.width; ++k) {
                const int x = mx + k;
                const uint8_t v = cover[static_cast<size_t>(r) * m.width + k];
                if (v == 0 || x < 0 || x >= m_canvas.width) continue;
                Blend(x, y, c, v / 255.0f, false);
            }
        }
    }

    void Text(const DrawOp& op, double x, double y) {
        // Rendered in both passes, because the estimate needs the mask's size; a missing font is
        // therefore reported during the estimate.
        const TextMask m = RenderText(op.text, op.size, op.mincho, m_asset.Where(op.line));
        const int passes = 1 + (op.outlined ? 1 : 0) + (op.shadowed ? 1 : 0);
        if (m_estimating) {
            // The extra 8 pixels allow for the growth of the outline. A 100 x 20 mask with outline
            // and shadow counts as 108 * 28 * 3 = 9072 steps.
            AddSteps(static_cast<int64_t>(m.width + 8) * (m.height + 8) * passes, op.line);
            return;
        }
        double start = x;
        // Aligned by the pen's advance and not by the mask's width, so overhanging glyphs do not
        // shift the line. At x = 100 and advance 40, centred text starts at 80 and right-aligned
        // text at 60.
        if (op.align == DrawOp::kCentre) start = x - m.advance / 2.0;
        if (op.align == DrawOp::kRight) start = x - m.advance;
        const int mx = static_cast<int>(std::lround(start)) + m.left;
        const int my = static_cast<int>(std::lround(y)) + m.top;
        if (op.shadowed) {
            // The shadow falls down and to the right by a fourteenth of the size, at least one
            // pixel: size 28 gives 2.
            const int d = std::max(1, static_cast<int>(std::lround(op.size / 14)));
            Cover(m, m.cover, mx + d, my + d, op.shadow);
        }
        if (op.outlined) {
            // The outline is the mask grown by a pixel or two in every direction.
            const int r = std::max(1, static_cast<int>(std::lround(op.size / 16)));
            TextMask grown = m;
            grown.width += 2 * r;
            grown.height += 2 * r;
            grown.cover.assign(static_cast<size_t>(grown.width) * grown.height, 0);
            for (int j = 0; j < m.height; ++j)
                for (int i = 0; i < m.width; ++i) {
                    const uint8_t v = m.cover[static_cast<size_t>(j) * m.width + i];
                    if (!v) continue;
                    for (int dy = -r; dy <= r; ++dy)
                        for (int dx = -r; dx <= r; ++dx) {
                            // The extra r rounds the disc generously: r = 1 takes in the diagonal
                            // neighbours, while r = 2 keeps (2, 1) but drops the corner (2, 2).
                            if (dx * dx + dy * dy > r * r + r) continue;
                            uint8_t& g = grown.cover[static_cast<size_t>(j + r + dy) * grown.width +
                                                     (i + r + dx)];
                            g = std::max(g, v);
                        }
                }
            // The grown mask has r more pixels on each side, so it starts r further up and left to
            // stay centred behind the text.
            Cover(grown, grown.cover, mx - r, my - r, op.outline);
        }
        // The letters come last, over shadow and outline. Only the first colour of the paint is
        // used for text.
        Cover(m, m.cover, mx, my, op.paint.from);
    }

    // Draws a picture made earlier, scaled into the box: each pixel of the box averages the
    // source pixels it covers (alpha-weighted), so thumbnails stay smooth.
    void Image(const DrawOp& op, const Shape& box) {
        // May be null in the estimate, which then reckons with a source of one pixel; the drawing
        // pass reports the error.
        const Canvas* src = m_lookup ? m_lookup(op.base) : nullptr;
        const Span span = Clip({box.x, box.y, box.x + box.w, box.y + box.h}, 0);
        if (m_estimating) {
            if (span.x1 <= span.x0 || span.y1 <= span.y0) return;
            // An upper figure for the source columns read per drawn pixel: 1000 pixels into a box
            // of 100 give 10 + 1 = 11.
            const double fx = std::ceil(std::max(1.0, (src ? src->width : 1) / box.w)) + 1;
            const double fy = std::ceil(std::max(1.0, (src ? src->height : 1) / box.h)) + 1;
            AddSteps(static_cast<int64_t>((span.x1 - span.x0) * (span.y1 - span.y0) * fx * fy),
                     op.line);
            return;
        }
        if (!src)
            throw RecipeError(m_asset.Where(op.line) + ": image " + op.base +
                              ": no picture of that name is made before " + m_asset.name);
        const double sx = src->width / box.w, sy = src->height / box.h;
        for (int y = span.y0; y < span.y1; ++y) {
            const double v0 = (y - box.y) * sy, v1 = (y + 1 - box.y) * sy;
            // The source rows under this pixel, at least one. Shrinking by two, pixel 3 of the box
            // reads rows 6 and 7; enlarging by two, it reads row 1 alone. The clamps also keep
            // rounding from leaving the source.
            const int r0 = std::clamp(static_cast<int>(std::floor(v0)), 0, src->height - 1);
            const int r1 = std::clamp(static_cast<int>(std::ceil(v1)), r0 + 1, src->height);
            for (int x = span.x0; x < span.x1; ++x) {
                const double u0 = (x - box.x) * sx, u1 = (x + 1 - box.x) * sx;
                const int c0 = std::clamp(static_cast<int>(std::floor(u0)), 0, src->width - 1);
                const int c1 = std::clamp(static_cast<int>(std::ceil(u1)), c0 + 1, src->width);
                double r = 0, g = 0, b = 0, a = 0;
                for (int j = r0; j < r1; ++j)
                    for (int i = c0; i < c1; ++i) {
                        const float* p = &src->rgba[(static_cast<size_t>(j) * src->width + i) * 4];
                        // Weighted by alpha, so the hidden colour of transparent pixels does not
                        // bleed into the edges.
                        r += p[0] * p[3];
                        g += p[1] * p[3];
                        b += p[2] * p[3];
                        a += p[3];
                    }
                if (a <= 0) continue;
                const double n = double(r1 - r0) * (c1 - c0);
                const Colour c{float(r / a), float(g / a), float(b / a), 1};
                // The mean alpha serves as coverage: one opaque red pixel among three transparent
                // ones gives pure red at 0.25.
                Blend(x, y, c, static_cast<float>(a / n), false);
            }
        }
    }

    void Noise(const DrawOp& op, const Shape& shape) {
        const Span span = Clip({shape.x, shape.y, shape.x + shape.w, shape.y + shape.h}, 0);
        if (Charge(span, op.line)) return;
        // A xorshift generator stays at zero for good once it is there, so seed 0 is replaced and
        // draws the same grain as seed 1.
        uint32_t state = op.seed ? op.seed : 1;
        const float scale = static_cast<float>(op.amount / 255.0);
        for (int y = span.y0; y < span.y1; ++y)
            for (int x = span.x0; x < span.x1; ++x) {
                // One step for each pixel visited, row by row, so the grain is repeatable for a
                // given seed but changes with the clipped span.
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Maps the state to -1..1 before scaling; an amount of 51 shifts by at most 0.2.
                const float n = (static_cast<float>(state) / 4294967296.0f * 2 - 1) * scale;
                float* p = &m_canvas.rgba[(static_cast<size_t>(y) * m_canvas.width + x) * 4];
                // The same shift goes to red, green and blue, so the brightness varies and not the
                // hue, apart from clamping. Alpha is left alone.
                for (int k = 0; k < 3; ++k) p[k] = std::clamp(p[k] + n, 0.0f, 1.0f);
            }
    }

    const Asset& m_asset;
    // Both references are kept, not copied, so the recipe and the look-up must outlive the
    // painter.
    const CanvasLookup& m_lookup;
    Canvas m_canvas;
    int64_t m_steps = 0;
    bool m_estimating = false;
};

uint8_t Quantise(float v) {
    // NaN is the one value unequal to itself. It would pass through the clamp, and lround has no
    // defined result for it.
    if (!(v == v)) return 0;
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Low byte first, as BMP wants it: 0x1234 is stored as 34 12. The vector must already be large
// enough.
void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}

}  // namespace

// The estimating pass leaves the canvas untouched, so the second pass starts from a fresh one.
// Both must get the same list and offsets for the estimate to hold.
Canvas DrawPicture(const Asset& asset, const CanvasLookup& lookup) {
    Painter painter(asset, lookup);
    painter.SetEstimating(true);
    painter.Run(asset.draw, 0, 0);
    painter.SetEstimating(false);
    painter.Run(asset.draw, 0, 0);
    return painter.Take();
}

std::vector<uint8_t> EncodeBmp(const Canvas& canvas, bool withAlpha) {
    const size_t w = static_cast<size_t>(canvas.width), h = static_cast<size_t>(canvas.height);
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and 15 + 3 = 18 is
    // cut to 16.
    const size_t stride = (w * 3 + 3) & ~size_t(3);
    const size_t pixelOffset = 54;
    // The alpha plane follows the colour pixels, one byte per pixel without row padding. It counts
    // towards the file size but not the image size in the header.
    const size_t alphaOffset = pixelOffset + stride * h;
    const size_t total = alphaOffset + (withAlpha ? w * h : 0);
    // Zero-filled, so fields not set below read as 0, among them the compression, which means
    // uncompressed, and the row padding.
    std::vector<uint8_t> out(total, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<uint32_t>(total));
    Put16(out, 6, withAlpha ? 1 : 0);  // the alpha marker
    Put32(out, 10, static_cast<uint32_t>(pixelOffset));
    Put32(out, 14, 40);
    Put32(out, 18, static_cast<uint32_t>(w));
    Put32(out, 22, static_cast<uint32_t>(h));  // positive: bottom row first
    Put16(out, 26, 1);
    Put16(out, 28, 24);
    Put32(out, 34, static_cast<uint32_t>(stride * h));
    Put32(out, 38, 2835);  // 72 dpi
    Put32(out, 42, 2835);
    for (size_t r = 0; r < h; ++r) {
        // Rows are stored from the bottom up, so r = 0 reads the canvas's last row; the alpha
        // plane follows the same order.
        const float* src = &canvas.rgba[(h - 1 - r) * w * 4];
        uint8_t* row = &out[pixelOffset + r * stride];
        uint8_t* alpha = withAlpha ? &out[alphaOffset + r * w] : nullptr;
        for (size_t x = 0; x < w; ++x) {
            // BMP stores blue, green, red, while the canvas holds red first.
            row[x * 3 + 0] = Quantise(src[x * 4 + 2]);
            row[x * 3 + 1] = Quantise(src[x * 4 + 1]);
            row[x * 3 + 2] = Quantise(src[x * 4 + 0]);
            if (alpha) alpha[x] = Quantise(src[x * 4 + 3]);
        }
    }
    return out;
}

}  // namespace demo_assets
