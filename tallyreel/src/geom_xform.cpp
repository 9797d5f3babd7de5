// geom_xform.cpp -- transforms: copying, composition, inversion, tests,
// matrix and text forms, angle decompositions, stream forms and builders.
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <tallyreel/archive.h>
#include <tallyreel/geom.h>

#include "geom_internal.h"

namespace {

double RangeScale(double s)
{
    return s > gcMinScale && s < gcMaxScale ? s : 1.0;
}

// v x R, skipped when R is exactly the identity.
gcVec3_c TimesMatrix(const gcVec3_c& v, const gcMatrix3_c& m)
{
    if (m.exactIdentity())
        return v;
    const auto& r = m.rows;
    return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0], v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
            v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2]};
}

bool ExactlyZero(const gcVec3_c& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// The C locale, for the text forms.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

// ---- copying

gcXform_c::~gcXform_c() = default;

gcXform_c::gcXform_c(const gcXform_c& other)
{
    if (!other.rotation.isIdentity)
        rotation = other.rotation;
    if (other.translation_.isNonZero())
        translation_ = other.translation_;
    scale = RangeScale(other.scale);
    mirror = other.mirror;
    if (other.perspective)
        perspective = other.perspective->clone();
}

gcXform_c& gcXform_c::operator=(const gcXform_c& other)
{
    if (this == &other)
        return *this;
    if (other.rotation.isIdentity)
        rotation.setIdentity();
    else
        rotation = other.rotation;
    if (other.translation_.isNonZero())
        translation_ = other.translation_;
    else
        translation_.zero();
    scale = RangeScale(other.scale);
    mirror = other.mirror;
    copyPerspective(other);
    return *this;
}

void gcXform_c::copyPerspective(const gcXform_c& other)
{
    if (other.perspective && &other != this)
        perspective = other.perspective->clone();
}

int gcXform_c::perspectiveInfo(mgPerspInfo_c& out) const
{
    if (!perspective)
        return 0;
    out.centre = perspective->centre;
    out.distance = perspective->distance;
    out.spare = perspective->spare;
    out.depth = perspective->depth;
    return 1;
}

// ---- composition and inversion

void gcXform_c::compose(const gcXform_c& other)
{
    if (!(rotation.isIdentity && other.rotation.isIdentity)) {
        double product[9];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                product[3 * i + j] = rotation.rows[i][0] * other.rotation.rows[0][j]
                    + rotation.rows[i][1] * other.rotation.rows[1][j]
                    + rotation.rows[i][2] * other.rotation.rows[2][j];
        rotation.setFrom(product);
    }
    if (translation_.isNonZero())
        translation_ = gcVec3Add2(gcVec3TransformDir(translation_, other), other.translation_);
    else
        translation_ = other.translation_;
    scale = other.scale * scale;
    if (other.perspective)
        copyPerspective(other);
    mirror = (mirror != 0) != (other.mirror != 0) ? 1 : 0;
}

gcXform_c gcXform_c::inverse() const
{
    if (rotation.isIdentity && translation_.isZero() && std::fabs(scale - 1) <= 1e-8)
        return gcXform_c();
    bool scaled = std::fabs(scale - 1) > 1e-8;
    double k = scaled ? 1 / scale : 1;
    gcMatrix3_c r;
    if (!rotation.isIdentity) {
        double t[9];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                t[3 * i + j] = rotation.rows[j][i];
        r.setFrom(t);
    }
    gcVec3_c t;
    if (translation_.isNonZero()) {
        t = rotation.isIdentity ? gcVec3Negate(translation_) : TimesMatrix(gcVec3Negate(translation_), r);
        if (scaled)
            t *= k;
    }
    return gcXform_c(gcXformFromRotTransScale(r, t, k));
}

// ---- tests

bool gcXform_c::isIdentity() const
{
    return rotation.isIdentity && std::fabs(1 - scale) < 1e-8 && translation_.isZero();
}

bool gcXform_c::isEqual(const gcXform_c& o) const
{
    if (std::fabs(scale - o.scale) > 1e-8)
        return false;
    if (!(rotation.isIdentity && o.rotation.isIdentity))
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                if (std::fabs(rotation.rows[i][j] - o.rotation.rows[i][j]) > 1e-8)
                    return false;
    if (gcVec3Differ2(translation_, o.translation_))
        return false;
    return samePerspective(o);
}

bool gcXform_c::samePerspective(const gcXform_c& o) const
{
    if (!perspective || !o.perspective)
        return !perspective && !o.perspective;
    const mgPerspInfo_c &a = *perspective, &b = *o.perspective;
    return a.centre.x == b.centre.x && a.centre.y == b.centre.y && a.centre.z == b.centre.z
        && a.depth == b.depth;
}

bool gcXform_c::sameZDirection(const gcXform_c& o) const
{
    gcVec3_c a = gcVec3RotateUnit(*gcVec3_c::zAxis(), *this);
    gcVec3_c b = gcVec3RotateUnit(*gcVec3_c::zAxis(), o);
    return std::fabs(std::fabs(gcVec3Dot(a, b)) - 1) <= 1e-8;
}

// ---- matrix and text forms

void gcXform_c::toMatrix4d(double out[16]) const
{
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            out[4 * i + j] = rotation.rows[i][j] * scale;
        out[4 * i + 3] = 0;
    }
    out[12] = translation_.x, out[13] = translation_.y, out[14] = translation_.z, out[15] = 1;
}

void gcXform_c::toMatrix4f(float out[16]) const
{
    double m[16];
    toMatrix4d(m);
    for (int i = 0; i < 16; i++)
        out[i] = static_cast<float>(m[i]);
}

std::string gcFormatNumbers(const double* values, int count)
{
    std::string out;
    char buffer[40];
    for (int i = 0; i < count; i++) {
        auto r = std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::general, 16);
        if (i)
            out += ' ';
        out.append(buffer, r.ptr);
    }
    return out;
}

bool gcParseNumbers(const char* text, double* values, int count)
{
    const char* p = text;
    for (int i = 0; i < count; i++) {
        if (!p)
            return false;
        char* end = nullptr;
        values[i] = strtod_l(p, &end, CLocale());
        if (end == p)
            return false;
        p = end;
    }
    return true;
}

std::string gcXform_c::formatText() const
{
    double m[16];
    toMatrix4d(m);
    return gcFormatNumbers(m, 16);
}

int gcXform_c::parseText(const char* text)
{
    double m[16];
    if (!gcParseNumbers(text, m, 16))
        return 0;
    *this = gcXformFromMatrix4(m);
    return 1;
}

// ---- angle decompositions

int gcXform_c::eulerAnglesZYX(double* gamma, double* beta, double* alpha) const
{
    const auto& R = rotation.rows;
    // Entries a hair beyond 1 from rounding read as 1 (asin would give NaN).
    double b = std::asin(std::fmax(-1.0, std::fmin(1.0, R[2][0])));
    static const int kSigns[4][4] = {{1, 1, 1, 1}, {1, -1, 1, -1}, {-1, 1, -1, 1}, {-1, -1, -1, -1}};
    double g = 0, a = 0;
    for (const auto& s : kSigns) {
        g = gcWrapAngle(std::atan2(s[1] * R[1][0], s[0] * R[0][0]));
        a = gcWrapAngle(std::atan2(s[3] * R[2][1], s[2] * R[2][2]));
        gcXform_c rebuilt = gcXformRotateAboutPoint(*gcVec3_c::origin(), g, *gcVec3_c::zAxis());
        rebuilt.compose(gcXformRotateAboutPoint(*gcVec3_c::origin(), b, *gcVec3_c::yAxis()));
        rebuilt.compose(gcXformRotateAboutPoint(*gcVec3_c::origin(), a, *gcVec3_c::xAxis()));
        const auto& Q = rebuilt.rotation.rows;
        if (std::fabs(Q[0][0] - R[0][0]) <= 1e-6 && std::fabs(Q[1][0] - R[1][0]) <= 1e-6
            && std::fabs(Q[2][1] - R[2][1]) <= 1e-6 && std::fabs(Q[2][2] - R[2][2]) <= 1e-6) {
            *gamma = g, *beta = b, *alpha = a;
            return 1;
        }
    }
    *gamma = g, *beta = b, *alpha = a;
    return 0;
}

int gcXform_c::eulerAngles(double* a1, double* a2, double* a3) const
{
    const auto& R = rotation.rows;
    double m = std::asin(R[2][0]);
    double alternative = m >= 0 ? gcPi - m : -gcPi - m;
    bool switched = false, fOpen = true, gOpen = true;
    double f = 0, g = 0;
    for (;;) {
        double c = std::cos(m);
        if (fOpen)
            f = std::asin(gcClampUnit(-R[2][1] / c));
        if (gOpen)
            g = std::acos(gcClampUnit(R[0][0] / c));
        bool test1 = std::fabs(std::floor(100 * R[1][0]) - std::floor(100 * (-std::sin(g) * c))) < 1e-8;
        bool test2 = std::fabs(std::floor(100 * R[2][2]) - std::floor(100 * (std::cos(f) * c))) < 1e-8;
        if (test1 && test2) {
            *a1 = std::fmax(g, -gcTwoPi);
            *a2 = std::fmax(m, -gcTwoPi);
            *a3 = std::fmax(f, -gcTwoPi);
            return 1;
        }
        if (!switched) {
            switched = true;
            m = alternative;
        } else if (test1 && !test2 && fOpen) {
            f = f > 0 ? gcPi - f : -gcPi - f;
            fOpen = false;
        } else if (test2 && gOpen) {
            g = -g;
            gOpen = false;
        } else {
            return 0;
        }
    }
}

int gcXform_c::sanitize()
{
    int changed = 0;
    double* t[2] = {&translation_.x, &translation_.y};
    for (double* v : t) {
        if (*v > 1e8 || *v < -1e8) {
            *v = 0;
            changed = 1;
        }
    }
    if (scale > gcMaxScale || scale < gcMinScale) {
        scale = 1.0;
        changed = 1;
    }
    return changed;
}

// ---- stream forms

void gcXform_c::readRaw(const uint8_t image[120])
{
    auto dbl = [&](size_t at) {
        uint64_t u = 0;
        for (int i = 0; i < 8; i++)
            u |= uint64_t(image[at + i]) << (8 * i);
        double v;
        memcpy(&v, &u, sizeof v);
        return v;
    };
    auto i32 = [&](size_t at) {
        return int32_t(uint32_t(image[at]) | uint32_t(image[at + 1]) << 8 | uint32_t(image[at + 2]) << 16
                       | uint32_t(image[at + 3]) << 24);
    };
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            rotation.rows[i][j] = dbl(8 * (3 * i + j));
    rotation.isIdentity = i32(72);
    translation_.set(dbl(80), dbl(88), dbl(96));
    scale = dbl(104);
    mirror = i32(112);
    perspective.reset(); // the stored word was an address in another process
}

void gcXform_c::readRaw(CArchive& ar)
{
    uint8_t image[120];
    ar.ReadExact(image, sizeof image);
    readRaw(image);
}

void gcXform_c::serializeIn(CArchive& ar)
{
    uint8_t present;
    ar >> present;
    if (present) {
        gcVec3_c r[3];
        for (auto& v : r)
            v.serializeIn(ar);
        gcMatrix3_c m;
        m.setFromRows(r[0], r[1], r[2]);
        setRotation(m);
    }
    translation_.serializeIn(ar);
    ar >> scale;
    uint8_t ignored;
    ar >> ignored;
}

// ---- vector operations that take a transform

gcVec3_c gcVec3Rotate(const gcVec3_c& v, const gcXform_c& xf)
{
    if (ExactlyZero(v))
        return {};
    return TimesMatrix(v, xf.rotation);
}

void gcVec3_c::applyTransform(const gcXform_c& xf)
{
    *this = TimesMatrix(*this, xf.rotation);
    if (std::fabs(xf.scale - 1) > 1e-8)
        *this *= xf.scale;
    const gcVec3_c& t = xf.translation_;
    if (t.x != 0)
        x += t.x;
    if (t.y != 0)
        y += t.y;
    if (t.z != 0)
        z += t.z;
    if (xf.perspective)
        xf.perspective->apply(*this);
}

gcVec3_c gcVec3TransformPoint(const gcVec3_c& p, const gcXform_c& xf)
{
    gcVec3_c out = p;
    out.applyTransform(xf);
    return out;
}

gcVec3_c gcVec3TransformDir(const gcVec3_c& v, const gcXform_c& xf)
{
    if (ExactlyZero(v))
        return v;
    gcVec3_c out = TimesMatrix(v, xf.rotation);
    if (std::fabs(xf.scale - 1) > 1e-8)
        out *= xf.scale;
    return out;
}

gcVec3_c gcVec3RotateUnit(const gcVec3_c& v, const gcXform_c& xf)
{
    if (xf.rotation.isIdentity)
        return v;
    return gcVec3NormalizedCopy(gcVec3Rotate(v, xf));
}

// ---- builders

gcXform_c gcXformMultiply(const gcXform_c& a, const gcXform_c& b)
{
    gcXform_c out(a);
    out.compose(b);
    return out;
}

gcXform_c gcXformFromMatrix4(const double m[16])
{
    gcXform_c out;
    gcVec3_c r[3];
    for (int i = 0; i < 3; i++)
        r[i].setNormalized(m[4 * i], m[4 * i + 1], m[4 * i + 2]);
    out.rotation.setFromAxes(r[0], r[1], r[2]);
    out.translation_.set(m[12], m[13], m[14]);
    return out;
}

gcXform_c gcXformFromRotTransScale(const gcMatrix3_c& m, const gcVec3_c& t, double scale)
{
    gcXform_c out;
    out.rotation = m;
    out.translation_ = t;
    out.scale = RangeScale(scale);
    return out;
}

gcXform_c gcXformTranslation(const gcVec3_c& v)
{
    gcXform_c out;
    if (v.isNonZero())
        out.translation_ = v;
    return out;
}

gcXform_c gcXformScale(double s)
{
    gcXform_c out;
    out.scale = RangeScale(s);
    return out;
}

gcXform_c gcXformWithScale(const gcXform_c& xf, double s)
{
    gcXform_c out(xf);
    out.scale = RangeScale(s);
    return out;
}

gcXform_c gcXformRotation(double angle, const gcVec3_c& axis)
{
    gcXform_c out;
    if (axis.isNonZero() && std::fabs(angle) > 1e-11)
        out.rotation.rotation(angle, axis);
    return out;
}

gcXform_c gcXformRotateAbout(const gcVec3_c& centre, const gcVec3_c& target, double angle,
                             const gcVec3_c& axis)
{
    gcXform_c out = gcXformTranslation(gcVec3Negate(centre));
    out.compose(gcXformRotation(angle, axis));
    out.compose(gcXformTranslation(target));
    return out;
}

gcXform_c gcXformRotateAboutPoint(const gcVec3_c& point, double angle, const gcVec3_c& axis)
{
    gcXform_c out = gcXformTranslation(point).inverse();
    out.compose(gcXformRotation(angle, axis));
    out.compose(gcXformTranslation(point));
    return out;
}

namespace {

// A unit vector perpendicular to v, from its components.
gcVec3_c HalfTurnAxis(const gcVec3_c& v)
{
    double ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    gcVec3_c w;
    if (ax < ay && ax < az)
        w.set(0, v.z, -v.y);
    else if (ay < az)
        w.set(v.z, 0, -v.x);
    else
        w.set(v.y, -v.x, 0);
    return gcVec3NormalizedCopy(w);
}

gcXform_c Chain(std::initializer_list<gcXform_c> parts)
{
    gcXform_c out;
    bool first = true;
    for (const auto& p : parts) {
        if (first)
            out = p;
        else
            out.compose(p);
        first = false;
    }
    return out;
}

} // namespace

gcXform_c gcXformAlignScaled(const gcVec3_c& centre, const gcVec3_c& target, const gcVec3_c& from,
                             const gcVec3_c& to, double scale)
{
    gcXform_c t1 = gcXformTranslation(gcVec3Negate(centre)), t2 = gcXformTranslation(target);
    gcXform_c s = gcXformScale(scale);
    gcVec3_c u = gcVec3NormalizedCopy(from), v = gcVec3NormalizedCopy(to);
    double d = gcVec3Dot(u, v);
    gcVec3_c c = gcVec3Cross(u, v);
    double l = gcVec3Length(c);
    gcXform_c r;
    if (l < 1e-11) {
        if (d > 0)
            return Chain({t1, s, t2});
        r = gcXformRotation(gcPi, HalfTurnAxis(from));
    } else {
        if (c.isZero())
            c *= 10000;
        r = gcXformRotation(std::atan2(l, d), c);
    }
    return Chain({t1, s, r, t2});
}

gcXform_c gcXformAlign(const gcVec3_c& centre, const gcVec3_c& target, const gcVec3_c& from,
                       const gcVec3_c& to, int flag)
{
    gcXform_c t1 = gcXformTranslation(gcVec3Negate(centre)), t2 = gcXformTranslation(target);
    double d = gcVec3Dot(from, to);
    gcVec3_c c = gcVec3Cross(from, to);
    double l = gcVec3Length(c);
    gcXform_c r;
    if (l < 1e-8) {
        if (d > 0)
            return Chain({t1, t2});
        r = gcXformRotation(gcPi, flag ? *gcVec3_c::zAxis() : HalfTurnAxis(from));
    } else {
        r = gcXformRotation(std::atan2(l, d), gcVec3NormalizedCopy(c));
    }
    return Chain({t1, r, t2});
}

namespace {

gcXform_c Mirror(const gcVec3_c& r0, const gcVec3_c& r1, const gcVec3_c& r2)
{
    gcXform_c out;
    out.rotation.setFromRows(r0, r1, r2);
    out.mirror = 1;
    return out;
}

gcXform_c Frame(const gcVec3_c& origin, const gcVec3_c& x, const gcVec3_c& y, const gcVec3_c& z)
{
    gcXform_c out;
    out.rotation.setFromAxes(x, y, z);
    out.translation_ = origin;
    return out;
}

gcVec3_c Unit(const gcVec3_c& v)
{
    return gcVec3NormalizedCopy(v);
}

} // namespace

gcXform_c gcXformMirrorX()
{
    return Mirror({-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
}
gcXform_c gcXformMirrorY()
{
    return Mirror({1, 0, 0}, {0, -1, 0}, {0, 0, 1});
}
gcXform_c gcXformMirrorZ()
{
    return Mirror({1, 0, 0}, {0, 1, 0}, {0, 0, -1});
}

gcXform_c gcXformMirrorNormal(const gcVec3_c& n)
{
    return Mirror(Unit(gcVec3Sub2(*gcVec3_c::xAxis(), gcVec3Scale(2 * n.x, n))),
                  Unit(gcVec3Sub2(*gcVec3_c::yAxis(), gcVec3Scale(2 * n.y, n))),
                  Unit(gcVec3Sub2(*gcVec3_c::zAxis(), gcVec3Scale(2 * n.z, n))));
}

gcXform_c gcXformMirrorPlane(const gcVec3_c& point, const gcVec3_c& n)
{
    gcXform_c out = gcXformMirrorNormal(n);
    out.translation_ = gcVec3Scale(2 * gcVec3Dot(point, n), n);
    return out;
}

gcXform_c gcXformFrame(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b)
{
    gcVec3_c ab = gcVec3Cross(a, b);
    return Frame(origin, a, Unit(gcVec3Cross(ab, a)), Unit(ab));
}

gcXform_c gcXformFrameZ(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b, int flag)
{
    gcVec3_c ab = gcVec3Cross(a, b);
    if (flag == 1)
        return Frame(origin, Unit(gcVec3Cross(b, ab)), b, Unit(ab));
    return Frame(origin, a, Unit(gcVec3Cross(ab, a)), Unit(ab));
}

gcXform_c gcXformFrameY(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b, int flag)
{
    gcVec3_c ba = gcVec3Cross(b, a);
    if (flag == 1)
        return Frame(origin, a, Unit(ba), Unit(gcVec3Cross(a, ba)));
    return Frame(origin, Unit(gcVec3Cross(ba, b)), Unit(ba), b);
}

gcXform_c gcXformFrameX(const gcVec3_c& origin, const gcVec3_c& a, const gcVec3_c& b, int flag)
{
    gcVec3_c ab = gcVec3Cross(a, b);
    if (flag == 1)
        return Frame(origin, Unit(ab), Unit(gcVec3Cross(b, ab)), b);
    return Frame(origin, Unit(ab), a, Unit(gcVec3Cross(ab, a)));
}
