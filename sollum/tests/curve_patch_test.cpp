// Bicubic patches: evaluation in the built-in bases, conversion, trimming.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <sollum/curvepatch.h>

namespace {

void ExpectVec(const double* got, const double* want, double eps = 1e-12)
{
    EXPECT_NEAR(got[0], want[0], eps);
    EXPECT_NEAR(got[1], want[1], eps);
    EXPECT_NEAR(got[2], want[2], eps);
}

// An uneven grid: point 4j + k near (k, j, 0) with a bump.
void Bumpy(Vector* p)
{
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) {
            p[4 * j + k][0] = k + 0.1 * j * j;
            p[4 * j + k][1] = j - 0.2 * k;
            p[4 * j + k][2] = sin(j + 2.0 * k);
        }
}

TEST(CubicPatch, EvaluationInTheBuiltInBases)
{
    Vector p[16];
    Bumpy(p);
    double out[3];
    const struct
    {
        double u, v;
        int index;
    } corners[] = {{0, 0, 0}, {1, 0, 3}, {0, 1, 12}, {1, 1, 15}};
    for (const auto& c : corners) {
        CubicPatchEval0(CUBIC_BASIS_BEZIER, p, c.u, c.v, out);
        ExpectVec(out, p[c.index]);
    }

    // Equal points: the weights of each direction sum to 1.
    Vector same[16];
    FVector fsame[16];
    for (int i = 0; i < 16; i++) {
        same[i][0] = fsame[i][0] = 1.5f;
        same[i][1] = fsame[i][1] = -2.25f;
        same[i][2] = fsame[i][2] = 7.0f;
    }
    for (int basis = 0; basis < 3; basis++)
        for (double u : {0.0, 0.3, 1.0})
            for (double v : {0.0, 0.8}) {
                CubicPatchEval0(basis, same, u, v, out);
                ExpectVec(out, same[0]);
                CubicPatchEval1u(basis, same, u, v, out);
                const double zero[3] = {0, 0, 0};
                ExpectVec(out, zero);
                float f[3];
                CubicPatchEval0F(basis, fsame, u, v, f);
                EXPECT_NEAR(f[2], 7.0f, 1e-5f);
            }

    // An even Bezier grid: dP/du = (3, 0, 0), dP/dv = (0, 3, 0).
    Vector even[16];
    FVector feven[16];
    for (int j = 0; j < 4; j++)
        for (int k = 0; k < 4; k++) {
            even[4 * j + k][0] = feven[4 * j + k][0] = float(k);
            even[4 * j + k][1] = feven[4 * j + k][1] = float(j);
            even[4 * j + k][2] = feven[4 * j + k][2] = 0.0f;
        }
    const double du[3] = {3, 0, 0}, dv[3] = {0, 3, 0};
    for (double u : {0.0, 0.4, 1.0})
        for (double v : {0.0, 0.7, 1.0}) {
            CubicPatchEval1u(CUBIC_BASIS_BEZIER, even, u, v, out);
            ExpectVec(out, du);
            CubicPatchEval1v(CUBIC_BASIS_BEZIER, even, u, v, out);
            ExpectVec(out, dv);
            float f[3];
            CubicPatchEval1uF(CUBIC_BASIS_BEZIER, feven, u, v, f);
            EXPECT_NEAR(f[0], 3.0f, 1e-5f);
            CubicPatchEval1vF(CUBIC_BASIS_BEZIER, feven, u, v, f);
            EXPECT_NEAR(f[1], 3.0f, 1e-5f);
            const double pos[3] = {3 * u, 3 * v, 0};
            CubicPatchEval0(CUBIC_BASIS_BEZIER, even, u, v, out);
            ExpectVec(out, pos);
        }

    // Catmull-Rom passes through the middle points at the corners.
    CubicPatchEval0(CUBIC_BASIS_CATMULLROM, p, 0, 0, out);
    ExpectVec(out, p[5]);
    CubicPatchEval0(CUBIC_BASIS_CATMULLROM, p, 1, 1, out);
    ExpectVec(out, p[10]);

    // A basis index outside the tables gives the zero point.
    const double zero[3] = {0, 0, 0};
    CubicPatchEval0(3, p, 0.5, 0.5, out);
    ExpectVec(out, zero);
    CubicPatchEval1v(-1, p, 0.5, 0.5, out);
    ExpectVec(out, zero);
}

TEST(CubicPatch, GivenMatricesAndFloatSums)
{
    Vector p[16];
    Bumpy(p);
    // The Bezier matrix and its derivative given explicitly.
    const double bez[16] = {-1, 3, -3, 1, 3, -6, 3, 0, -3, 3, 0, 0, 1, 0, 0, 0};
    const double dbez[16] = {0, 0, 0, 0, -3, 9, -9, 3, 6, -12, 6, 0, -3, 3, 0, 0};
    double a[3], b[3];
    CubicPatchEval(bez, bez, p, 0.3, 0.6, a);
    CubicPatchEval0(CUBIC_BASIS_BEZIER, p, 0.3, 0.6, b);
    ExpectVec(a, b, 0);
    CubicPatchEval(dbez, bez, p, 0.3, 0.6, a);
    CubicPatchEval1u(CUBIC_BASIS_BEZIER, p, 0.3, 0.6, b);
    ExpectVec(a, b, 0);
    CubicPatchEval(bez, dbez, p, 0.3, 0.6, a);
    CubicPatchEval1v(CUBIC_BASIS_BEZIER, p, 0.3, 0.6, b);
    ExpectVec(a, b, 0);

    // The float form rounds its running sum to float after every addition.
    FVector fp[16];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            fp[i][c] = float(p[i][c]);
    float f[3], g[3];
    CubicPatchEvalF(bez, bez, fp, 0.3, 0.6, f);
    CubicPatchEval0F(CUBIC_BASIS_BEZIER, fp, 0.3, 0.6, g);
    const double u = 0.3, v = 0.6;
    const double wu[4] = {(1 - u) * (1 - u) * (1 - u), 3 * u * (1 - u) * (1 - u), 3 * u * u * (1 - u),
                          u * u * u};
    const double wv[4] = {(1 - v) * (1 - v) * (1 - v), 3 * v * (1 - v) * (1 - v), 3 * v * v * (1 - v),
                          v * v * v};
    for (int c = 0; c < 3; c++) {
        float s = 0.0f;
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++)
                s = float(double(s) + double(fp[4 * j + k][c]) * wv[j] * wu[k]);
        EXPECT_NEAR(f[c], s, 4e-7f * (1 + fabsf(s)));
        EXPECT_EQ(f[c], g[c]);
    }
}

TEST(CubicPatch, BasisConversion)
{
    Vector bspline[16];
    Bumpy(bspline);
    Vector bezier[16], back[16];
    CubicPatchConvert(CUBIC_BASIS_BEZIER, bezier, CUBIC_BASIS_BSPLINE, bspline);
    CubicPatchConvert(CUBIC_BASIS_BSPLINE, back, CUBIC_BASIS_BEZIER, bezier);
    for (int i = 0; i < 16; i++)
        ExpectVec(back[i], bspline[i], 1e-12);
    for (double u : {0.0, 0.25, 0.5, 1.0})
        for (double v : {0.0, 0.6, 1.0}) {
            double a[3], b[3];
            CubicPatchEval0(CUBIC_BASIS_BEZIER, bezier, u, v, a);
            CubicPatchEval0(CUBIC_BASIS_BSPLINE, bspline, u, v, b);
            ExpectVec(a, b, 1e-12);
        }

    // Through the stored inverses: Catmull-Rom to Bezier and to itself.
    Vector cr[16], conv[16];
    Bumpy(cr);
    CubicPatchConvert(CUBIC_BASIS_BEZIER, conv, CUBIC_BASIS_CATMULLROM, cr);
    for (double u : {0.1, 0.9})
        for (double v : {0.0, 0.45}) {
            double a[3], b[3];
            CubicPatchEval0(CUBIC_BASIS_BEZIER, conv, u, v, a);
            CubicPatchEval0(CUBIC_BASIS_CATMULLROM, cr, u, v, b);
            ExpectVec(a, b, 1e-12);
        }
    CubicPatchConvert(CUBIC_BASIS_CATMULLROM, conv, CUBIC_BASIS_CATMULLROM, cr);
    for (int i = 0; i < 16; i++)
        ExpectVec(conv[i], cr[i], 1e-12);
    // In place.
    memcpy(conv, cr, sizeof conv);
    CubicPatchConvert(CUBIC_BASIS_BSPLINE, conv, CUBIC_BASIS_CATMULLROM, conv);
    double a[3], b[3];
    CubicPatchEval0(CUBIC_BASIS_BSPLINE, conv, 0.3, 0.3, a);
    CubicPatchEval0(CUBIC_BASIS_CATMULLROM, cr, 0.3, 0.3, b);
    ExpectVec(a, b, 1e-12);

    // The float form, as the subdivision code uses it.
    FVector fb[16], fz[16];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            fb[i][c] = float(bspline[i][c]);
    CubicPatchConvertF(CUBIC_BASIS_BEZIER, fz, CUBIC_BASIS_BSPLINE, fb);
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(fz[i][c], bezier[i][c], 1e-6);

    // An index outside the tables writes nothing.
    memcpy(conv, cr, sizeof conv);
    CubicPatchConvert(5, conv, CUBIC_BASIS_BEZIER, bezier);
    EXPECT_EQ(memcmp(conv, cr, sizeof conv), 0);
}

TEST(CubicPatch, BezierTrim)
{
    Vector p[16], out[16];
    Bumpy(p);
    CubicPatchBezierTrim(out, 0, 1, 0, 1, p);
    EXPECT_EQ(memcmp(out, p, sizeof out), 0);

    // The first column of [0.5, 1] x [0, 1] is the input's curve u = 0.5.
    CubicPatchBezierTrim(out, 0.5, 1, 0, 1, p);
    for (double v : {0.0, 0.3, 1.0}) {
        double a[3], b[3];
        CubicPatchEval0(CUBIC_BASIS_BEZIER, out, 0, v, a);
        CubicPatchEval0(CUBIC_BASIS_BEZIER, p, 0.5, v, b);
        ExpectVec(a, b);
    }
    // Both directions: the piece maps onto the input's rectangle.
    CubicPatchBezierTrim(out, 0.2, 0.7, 0.1, 0.5, p);
    for (double u : {0.0, 0.5, 1.0})
        for (double v : {0.0, 0.25, 1.0}) {
            double a[3], b[3];
            CubicPatchEval0(CUBIC_BASIS_BEZIER, out, u, v, a);
            CubicPatchEval0(CUBIC_BASIS_BEZIER, p, 0.2 + 0.5 * u, 0.1 + 0.4 * v, b);
            ExpectVec(a, b);
        }
    // Columns only, in place, in floats.
    FVector fp[16], fo[16];
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            fp[i][c] = float(p[i][c]);
    memcpy(fo, fp, sizeof fo);
    CubicPatchBezierTrimF(fo, 0, 1, 0.5, 1, fo);
    for (double u : {0.0, 0.6}) {
        float a[3];
        double b[3];
        CubicPatchEval0F(CUBIC_BASIS_BEZIER, fo, u, 0, a);
        CubicPatchEval0(CUBIC_BASIS_BEZIER, p, u, 0.5, b);
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(a[c], b[c], 1e-5);
    }
}

} // namespace
