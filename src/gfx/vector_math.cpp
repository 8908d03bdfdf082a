// CVector3 and CMatrix4.
#include "gfx/vector_math.h"

#include "gfx/effect_tables.h"

namespace tessaroy {

// Row 3 is added unscaled, so it holds the translation: with the identity and row 3 = (5, 0, 0,
// 1), the point (1, 2, 3) becomes (6, 2, 3). Column 3 is never read.
CVector3 CVector3::Transform(const CMatrix4& t) const {
    const double px = x, py = y, pz = z;
    const auto& m = t.m;
    return {static_cast<float>(px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0]),
            static_cast<float>(px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1]),
            static_cast<float>(px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2])};
}

CMatrix4::CMatrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33)
    : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}} {}

void CMatrix4::Identity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

// The result is built in its own matrix because operator*= assigns it back over the left operand,
// and b may be that same matrix.
CMatrix4 CMatrix4::Product(const CMatrix4& b) const {
    CMatrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += double(m[r][k]) * double(b.m[k][c]);
            out.m[r][c] = static_cast<float>(sum);
        }
    return out;
}

// T stands on the right, so the move comes after whatever M already does: if M doubles x,
// Translate(5, 0, 0) takes x = 1 to 7, not 12.
void CMatrix4::Translate(float x, float y, float z) {
    CMatrix4 t;
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    *this *= t;
}

// A positive angle turns +y towards +z. The table truncates to steps of 1/4096 turn, so an angle
// below about 0.0015 gives no rotation.
CMatrix4 CMatrix4::RotationX(float a) {
    const float s = TableSin(a), c = TableCos(a);
    return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

// A positive angle turns +z towards +x, hence the minus sign in row 0 rather than row 2.
CMatrix4 CMatrix4::RotationY(float a) {
    const float s = TableSin(a), c = TableCos(a);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

CMatrix4 CMatrix4::RotationZ(float a) {
    const float s = TableSin(a), c = TableCos(a);
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// With row vectors the leftmost factor acts first: z, then x, then y.
void CMatrix4::Rotate(float x, float y, float z) {
    *this *= RotationZ(z) * RotationX(x) * RotationY(y);
}

// Only the order is reversed; the angles keep their signs. To undo Rotate(x, y, z), the caller
// must pass (-x, -y, -z).
void CMatrix4::RotateInverse(float x, float y, float z) {
    *this *= RotationY(y) * RotationX(x) * RotationZ(z);
}

}  // namespace tessaroy
