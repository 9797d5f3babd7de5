// geom.h -- the geometry kit of the document readers: vectors, rotation
// matrices and transforms in double precision.
//
// Points and directions are row vectors; a transform maps p to
// (p x R) x s + t. Composition a.b applies a, then b. The kit uses fixed
// absolute tolerances (1e-8 for zero and equality, 1e-12 for exact equality
// and identity flags, 1e-15 for orthonormality) and its own rounded
// constants for pi, two pi and degrees to radians. No operation reports an
// error: degenerate input gives a documented fallback.
//
// In streams a vector is three little-endian doubles (24 bytes); a
// transform is a rotation-present byte, nine doubles when present, the
// translation, the scale and one ignored byte (34 or 106 bytes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <tallyreel/export.h>

class CArchive;
class gcXform_c;

constexpr double gcPi = 3.1415926535898;
constexpr double gcTwoPi = 6.2831853071796;
constexpr double gcDegToRad = 0.017453292519943334;
// Scales a builder or copy accepts: the open interval between these.
constexpr double gcMinScale = 1.0000000000000002e-13;
constexpr double gcMaxScale = 6e12;

class TALLYREEL_API gcVec3_c
{
public:
    double x = 0, y = 0, z = 0;

    gcVec3_c() = default;
    gcVec3_c(double ax, double ay, double az)
        : x(ax)
        , y(ay)
        , z(az)
    {}
    // A copy of three raw doubles (x, y, z).
    explicit gcVec3_c(const double v[3])
        : x(v[0])
        , y(v[1])
        , z(v[2])
    {}

    // Unit vector of (x, y, z); (0, 0, 0) when the squared length is below 1e-17.
    void setNormalized(double ax, double ay, double az);
    void set(double ax, double ay, double az) { x = ax, y = ay, z = az; }
    void init(double ax, double ay, double az) { set(ax, ay, az); }
    void setX(double v) { x = v; }
    void setY(double v) { y = v; }
    void setZ(double v) { z = v; }
    void copyFrom(const gcVec3_c& v) { *this = v; }
    void zero() { x = y = z = 0; }
    void clear() { zero(); }
    // Component 0, 1 or 2 (x, y, z).
    double component(int i) const { return (&x)[i]; }
    void setComponent(int i, double v) { (&x)[i] = v; }
    double* data() { return &x; }
    const double* data() const { return &x; }

    void setUnitOf(const gcVec3_c& v) { setNormalized(v.x, v.y, v.z); }
    void normalize() { setNormalized(x, y, z); }
    // 0 and unchanged when zero (1e-8 test); otherwise normalised and 1.
    int normalizeChecked();

    gcVec3_c& operator+=(const gcVec3_c& v);
    gcVec3_c& operator-=(const gcVec3_c& v);
    gcVec3_c& operator*=(double s);

    bool equals(const gcVec3_c& v) const; // every component within 1e-12 (strictly)
    bool isZero() const;                  // every component below 1e-8 in magnitude
    bool isNonZero() const { return !isZero(); }
    bool isAxisAligned() const;
    bool isParallel(const gcVec3_c& b) const;
    bool isPerpendicular(const gcVec3_c& b) const;
    bool isSameDirection(const gcVec3_c& b) const;
    bool isOpposite(const gcVec3_c& b) const;
    bool isParallelWithin(const gcVec3_c& b, double degrees) const;
    bool isParallelWithinSin(const gcVec3_c& b, double degrees) const;
    // Coefficients (s, t, 0) with this ~ s a + t b.
    void decompose(const gcVec3_c& a, const gcVec3_c& b, double* s, double* t, double* u) const;
    // A unit vector perpendicular to this.
    gcVec3_c perpendicular(int flag) const;
    void transformDir(const gcXform_c& xf);
    // Maps the vector as a point: rotation (unless its nine numbers are
    // exactly the identity's), scale (when it differs from 1 by more than
    // 1e-8), the translation's non-zero components, then the transform's
    // perspective information when it has one.
    void applyTransform(const gcXform_c& xf);
    void transformPoint(const gcXform_c& xf) { applyTransform(xf); }
    void rotateUnit(const gcXform_c& xf);

    // Read three doubles from a loading archive.
    void serializeIn(CArchive& ar);
    void serializeInPoint(CArchive& ar) { serializeIn(ar); }

    static const gcVec3_c* xAxis();
    static const gcVec3_c* yAxis();
    static const gcVec3_c* zAxis();
    static const gcVec3_c* origin();
};

TALLYREEL_API gcVec3_c gcVec3NormalizedCopy(const gcVec3_c& v);
TALLYREEL_API gcVec3_c gcVec3NegatedUnit(const gcVec3_c& v);
TALLYREEL_API gcVec3_c gcVec3Negate(const gcVec3_c& v);
TALLYREEL_API gcVec3_c gcVec3Add2(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API gcVec3_c gcVec3Sub2(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API gcVec3_c gcVec3Scale(double s, const gcVec3_c& v);
TALLYREEL_API gcVec3_c gcVec3ScaleBy(const gcVec3_c& v, double s);
TALLYREEL_API gcVec3_c gcVec3Divide(const gcVec3_c& v, double s);
TALLYREEL_API double gcVec3Dot(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API gcVec3_c gcVec3Cross(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API double gcVec3Length(const gcVec3_c& v);
TALLYREEL_API double gcVec3Triple(const gcVec3_c& a, const gcVec3_c& b, const gcVec3_c& n);
// Every component within 1e-8 (strictly) / some component beyond 1e-8
// (strictly): a difference of exactly 1e-8 is neither.
TALLYREEL_API bool gcVec3Equal2(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API bool gcVec3Differ2(const gcVec3_c& a, const gcVec3_c& b);
// The names the document objects use for the same operations.
inline gcVec3_c gcVec3Add(const gcVec3_c& a, const gcVec3_c& b)
{
    return gcVec3Add2(a, b);
}
inline gcVec3_c gcVec3Sub(const gcVec3_c& a, const gcVec3_c& b)
{
    return gcVec3Sub2(a, b);
}
inline bool gcVec3Equal(const gcVec3_c& a, const gcVec3_c& b)
{
    return gcVec3Equal2(a, b);
}
inline bool gcVec3Differ(const gcVec3_c& a, const gcVec3_c& b)
{
    return gcVec3Differ2(a, b);
}
// a + t (b - a).
TALLYREEL_API gcVec3_c gcVec3Lerp(double t, const gcVec3_c& a, const gcVec3_c& b);
// A copy of the point mapped by the transform (gcVec3_c::applyTransform).
TALLYREEL_API gcVec3_c gcVec3TransformPoint(const gcVec3_c& p, const gcXform_c& xf);
// Three doubles from a loading archive (write-only error on a storing one),
// and to a storing archive (read-only error on a loading one).
TALLYREEL_API gcVec3_c gcVec3ReadArchive(CArchive& ar);
TALLYREEL_API void gcVec3WriteArchive(CArchive& ar, const gcVec3_c& v);
TALLYREEL_API double gcVec3AngleBetween(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API double gcVec3AngleAround(const gcVec3_c& a, const gcVec3_c& b, const gcVec3_c& n);
TALLYREEL_API double gcVec3AngleXY(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API bool gcVec3IsParallel(const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API double gcSinDegrees(double degrees);
TALLYREEL_API gcVec3_c gcVec3Rotate(const gcVec3_c& v, const gcXform_c& xf);
TALLYREEL_API gcVec3_c gcVec3TransformDir(const gcVec3_c& v, const gcXform_c& xf);
TALLYREEL_API gcVec3_c gcVec3RotateUnit(const gcVec3_c& v, const gcXform_c& xf);

TALLYREEL_API bool gcSameQuantum(double a, double b, double n);
TALLYREEL_API double gcClampUnit(double x);
TALLYREEL_API double gcWrapAngle(double x);

// A rotation: nine doubles, row by row (row i is the image of unit axis i),
// and a flag that is 1 when the matrix is known to be the identity.
class TALLYREEL_API gcMatrix3_c
{
public:
    double rows[3][3];
    int32_t isIdentity;

    gcMatrix3_c() { setIdentity(); }
    void setIdentity();
    // Copy the values, orthonormalise, recompute the flag.
    void setFrom(const double values[9]);
    void setFromRows(const gcVec3_c& r0, const gcVec3_c& r1, const gcVec3_c& r2);
    void setFromAxes(const gcVec3_c& r0, const gcVec3_c& r1, const gcVec3_c& r2) { setFromRows(r0, r1, r2); }
    // One first-order correction step; nothing when already orthonormal to 1e-15.
    void orthonormalize();
    // Snap to a signed axis permutation; 1 when entries changed and were kept.
    int snapToAxes();
    // The rotation by angle radians about axis (right-hand rule).
    void rotation(double angle, const gcVec3_c& axis);

    void row(int i, gcVec3_c& out) const { out.set(rows[i][0], rows[i][1], rows[i][2]); }
    double at(int i, int j) const { return rows[i][j]; }
    // 1, 2 or 3: the row with the largest |v . row|; *negative when that dot is negative.
    int dominantRow(const gcVec3_c& v, int* negative) const;
    // The nine numbers are exactly those of the identity.
    bool exactIdentity() const;
    // Flag = the rows equal the unit axes within 1e-12.
    void updateIdentityFlag();
};

// Perspective information that a transform may own. A point p maps to
// x = K.x + e / (p.z - K.z) (p.x - K.x), likewise y (K the centre, e the
// depth, or the distance when the depth is negative); nothing when the
// depth is 0 or |p.z - K.z| is at most 1e-8.
class TALLYREEL_API mgPerspInfo_c
{
public:
    virtual ~mgPerspInfo_c();
    // The centre with the distance added to z.
    virtual gcVec3_c eyePoint() const;
    // A deep copy of the same class.
    virtual std::unique_ptr<mgPerspInfo_c> clone() const;
    void apply(gcVec3_c& p) const;

    gcVec3_c centre;
    double distance = 0;
    double spare = 0;
    double depth = -1.0; // 0 turns the projection off; negative means the distance
};

// Perspective information of a model view: the eye looks along a direction.
class TALLYREEL_API mgModelPerspInfo_c : public mgPerspInfo_c
{
public:
    // centre + distance x direction.
    gcVec3_c eyePoint() const override;
    std::unique_ptr<mgPerspInfo_c> clone() const override;

    gcVec3_c direction{0, 0, 1};
};

class TALLYREEL_API gcXform_c
{
public:
    gcMatrix3_c rotation;
    gcVec3_c translation_;
    double scale = 1.0;
    int32_t mirror = 0;
    std::unique_ptr<mgPerspInfo_c> perspective;

    gcXform_c() = default;
    ~gcXform_c();
    gcXform_c(const gcXform_c& other);
    gcXform_c& operator=(const gcXform_c& other);

    // Replaces the perspective information by a deep copy of the other's
    // (nothing when the other has none).
    void copyPerspective(const gcXform_c& other);
    double getScale() const { return scale; }
    // Whether the transform carries perspective information.
    bool hasExtraData() const { return perspective != nullptr; }
    void clearPerspective() { perspective.reset(); }
    int perspectiveInfo(mgPerspInfo_c& out) const;
    void setRotation(const gcMatrix3_c& m) { rotation = m; }
    gcVec3_c* translation() { return &translation_; }
    const gcVec3_c* translation() const { return &translation_; }

    // this = this . other
    void compose(const gcXform_c& other);
    gcXform_c inverse() const;
    bool isIdentity() const;
    bool hasRotation() const { return !rotation.isIdentity; }
    bool isEqual(const gcXform_c& other) const;
    bool samePerspective(const gcXform_c& other) const;
    bool sameZDirection(const gcXform_c& other) const;
    void toMatrix4d(double out[16]) const;
    void toMatrix4f(float out[16]) const;
    // Sixteen numbers in the C locale, "%.16g" each.
    std::string formatText() const;
    // 1 and the transform of sixteen numbers; 0 and unchanged when fewer.
    int parseText(const char* text);
    int eulerAngles(double* a1, double* a2, double* a3) const;
    int eulerAnglesZYX(double* gamma, double* beta, double* alpha) const;
    int snapRotation() { return rotation.snapToAxes(); }
    int sanitize();
    // The 120-byte raw image: rotation, flag, padding, translation, scale,
    // mirror, perspective word (ignored: no record is attached).
    void readRaw(const uint8_t image[120]);
    void readRaw(CArchive& ar);
    // The stream form (34 or 106 bytes) from a loading archive.
    void serializeIn(CArchive& ar);
};

TALLYREEL_API gcXform_c gcXformMultiply(const gcXform_c& a, const gcXform_c& b);
TALLYREEL_API gcXform_c gcXformFromMatrix4(const double m[16]);
TALLYREEL_API gcXform_c gcXformFromRotTransScale(const gcMatrix3_c& m, const gcVec3_c& t, double scale);
TALLYREEL_API gcXform_c gcXformTranslation(const gcVec3_c& v);
TALLYREEL_API gcXform_c gcXformScale(double s);
TALLYREEL_API gcXform_c gcXformWithScale(const gcXform_c& xf, double s);
TALLYREEL_API gcXform_c gcXformRotation(double angle, const gcVec3_c& axis);
TALLYREEL_API gcXform_c gcXformRotateAbout(const gcVec3_c& centre, const gcVec3_c& target, double angle,
                                           const gcVec3_c& axis);
TALLYREEL_API gcXform_c gcXformRotateAboutPoint(const gcVec3_c& point, double angle, const gcVec3_c& axis);
TALLYREEL_API gcXform_c gcXformAlignScaled(const gcVec3_c& centre, const gcVec3_c& target,
                                           const gcVec3_c& from, const gcVec3_c& to, double scale);
TALLYREEL_API gcXform_c gcXformAlign(const gcVec3_c& centre, const gcVec3_c& target, const gcVec3_c& from,
                                     const gcVec3_c& to, int flag);
TALLYREEL_API gcXform_c gcXformMirrorX();
TALLYREEL_API gcXform_c gcXformMirrorY();
TALLYREEL_API gcXform_c gcXformMirrorZ();
TALLYREEL_API gcXform_c gcXformMirrorNormal(const gcVec3_c& n);
// The plane through point with the unit normal n.
TALLYREEL_API gcXform_c gcXformMirrorPlane(const gcVec3_c& point, const gcVec3_c& n);
TALLYREEL_API gcXform_c gcXformFrame(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b);
TALLYREEL_API gcXform_c gcXformFrameZ(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b, int flag);
TALLYREEL_API gcXform_c gcXformFrameY(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b, int flag);
TALLYREEL_API gcXform_c gcXformFrameX(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b, int flag);
