// The small float vector and 4 x 4 matrix with which the weather layers place and project their
// particles. Row vectors: a point p becomes (p.x, p.y, p.z, 1) x M, without a division by the
// fourth coordinate. Products are summed in double precision and stored as float, so results do
// not depend on the compiler's choice of instructions.
#pragma once

namespace tessaroy {

class CMatrix4;

class CVector3 {
public:
    CVector3() = default;
    CVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    void Set(const CVector3& other) { *this = other; }
    void Zero() { x = y = z = 0.0f; }
    CVector3 Negate() const { return {-x, -y, -z}; }
    CVector3 Transform(const CMatrix4& m) const;

    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class CMatrix4 {
public:
    CMatrix4() { Identity(); }
    CMatrix4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
             float m20, float m21, float m22, float m23, float m30, float m31, float m32,
             float m33);

    void Identity();
    // This matrix on the left.
    CMatrix4 Product(const CMatrix4& b) const;
    CMatrix4 operator*(const CMatrix4& b) const { return Product(b); }
    CMatrix4& operator*=(const CMatrix4& b) { return *this = Product(b); }

    // M = M x T, T the identity with row 3 = (x, y, z, 1).
    void Translate(float x, float y, float z);
    void Translate(const CVector3& v) { Translate(v.x, v.y, v.z); }
    // M = M x (Rz(z) x Rx(x) x Ry(y)); radians, sine and cosine from the float table.
    void Rotate(float x, float y, float z);
    void Rotate(const CVector3& v) { Rotate(v.x, v.y, v.z); }
    // M = M x (Ry(y) x Rx(x) x Rz(z)).
    void RotateInverse(float x, float y, float z);
    void RotateInverse(const CVector3& v) { RotateInverse(v.x, v.y, v.z); }

    static CMatrix4 RotationX(float a);
    static CMatrix4 RotationY(float a);
    static CMatrix4 RotationZ(float a);

    float m[4][4];
};

}  // namespace tessaroy
