#pragma once

#include "hostsdk/export.h"
#include "hostsdk/point3.h"

// Affine transform of row vectors: rows 0 to 2 are the axes, row 3 the translation.
class HOSTSDK_API Matrix3 {
public:
    Matrix3() { IdentityMatrix(); }
    Matrix3(const Point3& row0, const Point3& row1, const Point3& row2, const Point3& row3) {
        m[0] = row0;
        m[1] = row1;
        m[2] = row2;
        m[3] = row3;
    }

    void IdentityMatrix();
    void Zero();
    bool IsIdentity() const;

    Point3 GetRow(int i) const { return m[i]; }
    void SetRow(int i, const Point3& p) { m[i] = p; }
    Point3 GetTrans() const { return m[3]; }
    void SetTrans(const Point3& p) { m[3] = p; }
    void NoTrans() { m[3] = Point3(0, 0, 0); }
    Point3& operator[](int i) { return m[i]; }
    const Point3& operator[](int i) const { return m[i]; }

    // Post-multiplying forms: the new transform is applied after this one.
    void Translate(const Point3& p);
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    void Scale(const Point3& s);

    // this * b: first this, then b.
    Matrix3 operator*(const Matrix3& b) const;
    Matrix3& operator*=(const Matrix3& b) { return *this = *this * b; }
    bool operator==(const Matrix3& b) const;
    bool operator!=(const Matrix3& b) const { return !(*this == b); }

private:
    Point3 m[4];
};

// The point times the matrix, translation included:
// x' = x * m00 + y * m10 + z * m20 + m30, summed in that order in 32-bit floats.
inline Point3 operator*(const Point3& p, const Matrix3& a) {
    return Point3(p.x * a[0].x + p.y * a[1].x + p.z * a[2].x + a[3].x,
                  p.x * a[0].y + p.y * a[1].y + p.z * a[2].y + a[3].y,
                  p.x * a[0].z + p.y * a[1].z + p.z * a[2].z + a[3].z);
}

// Transforms a direction: the matrix without its translation.
HOSTSDK_API Point3 VectorTransform(const Matrix3& a, const Point3& v);
HOSTSDK_API Matrix3 Inverse(const Matrix3& a);
HOSTSDK_API Matrix3 TransMatrix(const Point3& p);
HOSTSDK_API Matrix3 ScaleMatrix(const Point3& s);
HOSTSDK_API Matrix3 RotateXMatrix(float angle);
HOSTSDK_API Matrix3 RotateYMatrix(float angle);
HOSTSDK_API Matrix3 RotateZMatrix(float angle);
