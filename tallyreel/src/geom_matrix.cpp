// geom_matrix.cpp -- rotation matrices and perspective information.
#include <cmath>
#include <cstring>

#include <tallyreel/geom.h>

namespace {

const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

} // namespace

void gcMatrix3_c::setIdentity()
{
    memcpy(rows, kIdentity, sizeof rows);
    isIdentity = 1;
}

bool gcMatrix3_c::exactIdentity() const
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (rows[i][j] != kIdentity[i][j])
                return false;
    return true;
}

void gcMatrix3_c::updateIdentityFlag()
{
    isIdentity = 1;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (!(std::fabs(rows[i][j] - kIdentity[i][j]) < 1e-12))
                isIdentity = 0;
}

void gcMatrix3_c::setFrom(const double values[9])
{
    memcpy(rows, values, sizeof rows);
    orthonormalize();
    updateIdentityFlag();
}

void gcMatrix3_c::setFromRows(const gcVec3_c& r0, const gcVec3_c& r1, const gcVec3_c& r2)
{
    const double values[9] = {r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
    setFrom(values);
}

void gcMatrix3_c::orthonormalize()
{
    gcVec3_c a(rows[0][0], rows[0][1], rows[0][2]);
    gcVec3_c b(rows[1][0], rows[1][1], rows[1][2]);
    gcVec3_c c(rows[2][0], rows[2][1], rows[2][2]);
    double ea = 1 - gcVec3Dot(a, a), eb = 1 - gcVec3Dot(b, b), ec = 1 - gcVec3Dot(c, c);
    double ab = gcVec3Dot(a, b), ac = gcVec3Dot(a, c), bc = gcVec3Dot(b, c);
    if (std::fabs(ea) + std::fabs(eb) + std::fabs(ec) + std::fabs(ab) + std::fabs(ac) + std::fabs(bc) < 1e-15)
        return;
    a *= 1 + ea / 2;
    b *= 1 + eb / 2;
    b = gcVec3Sub2(b, gcVec3Scale(ab, a));
    gcVec3_c d = gcVec3Cross(a, b);
    if (gcVec3Dot(d, c) < 0)
        d = gcVec3Negate(d);
    const gcVec3_c* r[3] = {&a, &b, &d};
    for (int i = 0; i < 3; i++)
        rows[i][0] = r[i]->x, rows[i][1] = r[i]->y, rows[i][2] = r[i]->z;
}

int gcMatrix3_c::snapToAxes()
{
    if (isIdentity)
        return 0;
    double saved[3][3];
    memcpy(saved, rows, sizeof rows);
    bool failed = false;
    for (int r = 0; r < 3; r++) {
        int col = -1;
        for (int c = 0; c < 3 && col < 0; c++)
            if (rows[r][c] > 0.99999999 || rows[r][c] < -0.99999999)
                col = c;
        if (col < 0)
            continue;
        rows[r][col] = rows[r][col] > 0 ? 1.0 : -1.0;
        for (int k = 0; k < 3; k++) {
            double* others[2] = {k != col ? &rows[r][k] : nullptr, k != r ? &rows[k][col] : nullptr};
            for (double* v : others) {
                if (!v)
                    continue;
                if (*v > -1e-8 && *v < 1e-8)
                    *v = 0;
                else
                    failed = true;
            }
        }
    }
    if (failed) {
        memcpy(rows, saved, sizeof rows);
        return 0;
    }
    return memcmp(rows, saved, sizeof rows) != 0 ? 1 : 0;
}

void gcMatrix3_c::rotation(double angle, const gcVec3_c& axis)
{
    if (std::fabs(angle) < 1e-12) {
        setIdentity();
        return;
    }
    gcVec3_c n = gcVec3NormalizedCopy(axis);
    double x = n.x, y = n.y, z = n.z;
    double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    setFromRows({c + t * x * x, t * x * y + s * z, t * x * z - s * y},
                {t * x * y - s * z, c + t * y * y, t * y * z + s * x},
                {t * x * z + s * y, t * y * z - s * x, c + t * z * z});
}

int gcMatrix3_c::dominantRow(const gcVec3_c& v, int* negative) const
{
    double d[3];
    for (int i = 0; i < 3; i++)
        d[i] = v.x * rows[i][0] + v.y * rows[i][1] + v.z * rows[i][2];
    int pick = std::fabs(d[1]) > std::fabs(d[0]) ? 2 : 1;
    double larger = std::fmax(std::fabs(d[0]), std::fabs(d[1]));
    if (std::fabs(d[2]) > larger)
        pick = 3;
    if (negative)
        *negative = d[pick - 1] < 0 ? 1 : 0;
    return pick;
}

mgPerspInfo_c::~mgPerspInfo_c() = default;

gcVec3_c mgPerspInfo_c::eyePoint() const
{
    return {centre.x, centre.y, centre.z + distance};
}

std::unique_ptr<mgPerspInfo_c> mgPerspInfo_c::clone() const
{
    return std::make_unique<mgPerspInfo_c>(*this);
}

void mgPerspInfo_c::apply(gcVec3_c& p) const
{
    double e = depth;
    if (e == 0)
        return;
    if (e < 0)
        e = distance;
    double dz = p.z - centre.z;
    if (std::fabs(dz) <= 1e-8)
        return;
    p.x = centre.x + (e / dz) * (p.x - centre.x);
    p.y = centre.y + (e / dz) * (p.y - centre.y);
}

gcVec3_c mgModelPerspInfo_c::eyePoint() const
{
    return gcVec3Add2(centre, gcVec3Scale(distance, direction));
}

std::unique_ptr<mgPerspInfo_c> mgModelPerspInfo_c::clone() const
{
    return std::make_unique<mgModelPerspInfo_c>(*this);
}
