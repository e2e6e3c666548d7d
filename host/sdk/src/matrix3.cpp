/*
 * Builds, combines and inverts transforms held as four rows: three for the axes and a fourth for
 * the translation. Points are row vectors, so in a product the left matrix acts first. The member
 * calls that rotate and scale multiply on the right, adding their step after what the matrix
 * already does.
 */
#include "hostsdk/matrix3.h"

#include <cmath>

void Matrix3::IdentityMatrix() {
    m[0] = Point3(1, 0, 0);
    m[1] = Point3(0, 1, 0);
    m[2] = Point3(0, 0, 1);
    m[3] = Point3(0, 0, 0);
}

void Matrix3::Zero() {
    for (Point3& row : m) row = Point3(0, 0, 0);
}

bool Matrix3::IsIdentity() const {
    // An exact comparison: a matrix that differs from the identity only by rounding is not one.
    return *this == Matrix3();
}

bool Matrix3::operator==(const Matrix3& b) const {
    return m[0] == b.m[0] && m[1] == b.m[1] && m[2] == b.m[2] && m[3] == b.m[3];
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 r;
    // The axis rows are directions and take only b's 3x3 part; the last row is a position and
    // takes b's translation too.
    for (int i = 0; i < 3; ++i) r.m[i] = VectorTransform(b, m[i]);
    r.m[3] = m[3] * b;
    return r;
}

void Matrix3::Translate(const Point3& p) {
    // The same as multiplying by TransMatrix(p) on the right.
    m[3] += p;
}
void Matrix3::RotateX(float angle) {
    *this = *this * RotateXMatrix(angle);
}
void Matrix3::RotateY(float angle) {
    *this = *this * RotateYMatrix(angle);
}
void Matrix3::RotateZ(float angle) {
    *this = *this * RotateZMatrix(angle);
}
// The translation row is scaled as well, since the scale comes after it.
void Matrix3::Scale(const Point3& s) {
    *this = *this * ScaleMatrix(s);
}

Point3 VectorTransform(const Matrix3& a, const Point3& v) {
    return Point3(v.x * a[0].x + v.y * a[1].x + v.z * a[2].x,
                  v.x * a[0].y + v.y * a[1].y + v.z * a[2].y,
                  v.x * a[0].z + v.y * a[1].z + v.z * a[2].z);
}

// The inverse of the 3x3 part by its adjugate, then the translation carried back through it.
// A singular matrix has no inverse; it gives the identity, as a transform that does no harm.
Matrix3 Inverse(const Matrix3& a) {
    const Point3 r0 = a[0], r1 = a[1], r2 = a[2];
    // The three cross products become the columns of the inverse once divided by the determinant.
    // For a uniform scale of 2, c0 is (4, 0, 0) and det is 8, which gives 0.5.
    const Point3 c0 = CrossProd(r1, r2);
    const float det = DotProd(r0, c0);
    if (det == 0.0f) return Matrix3();
    const Point3 c1 = CrossProd(r2, r0);
    const Point3 c2 = CrossProd(r0, r1);
    const float inv = 1.0f / det;
    Matrix3 r(Point3(c0.x * inv, c1.x * inv, c2.x * inv),
              Point3(c0.y * inv, c1.y * inv, c2.y * inv),
              Point3(c0.z * inv, c1.z * inv, c2.z * inv), Point3(0, 0, 0));
    // With that scale and a translation of (4, 0, 0), the inverse translates by (-2, 0, 0).
    r.SetTrans(-VectorTransform(r, a[3]));
    return r;
}

Matrix3 TransMatrix(const Point3& p) {
    Matrix3 r;
    r.SetTrans(p);
    return r;
}

Matrix3 ScaleMatrix(const Point3& s) {
    return Matrix3(Point3(s.x, 0, 0), Point3(0, s.y, 0), Point3(0, 0, s.z), Point3(0, 0, 0));
}

Matrix3 RotateXMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3(Point3(1, 0, 0), Point3(0, c, s), Point3(0, -s, c), Point3(0, 0, 0));
}

Matrix3 RotateYMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3(Point3(c, 0, -s), Point3(0, 1, 0), Point3(s, 0, c), Point3(0, 0, 0));
}

// The angle is in radians; a positive quarter turn takes the x axis to the y axis.
Matrix3 RotateZMatrix(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Matrix3(Point3(c, s, 0), Point3(-s, c, 0), Point3(0, 0, 1), Point3(0, 0, 0));
}
