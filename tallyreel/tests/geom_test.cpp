// geom_test.cpp -- the geometry kit: the documented edge cases, composition
// and inversion against brute force, text forms in any locale, angle
// decompositions and the stream forms.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <random>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>
#include <tallyreel/geom.h>

#include <docwriter/archive.h>

#include "testobj.h"

namespace {

// p x R x s + t by hand.
gcVec3_c Apply(const gcXform_c& xf, const gcVec3_c& p)
{
    const auto& r = xf.rotation.rows;
    gcVec3_c q(p.x * r[0][0] + p.y * r[1][0] + p.z * r[2][0], p.x * r[0][1] + p.y * r[1][1] + p.z * r[2][1],
               p.x * r[0][2] + p.y * r[1][2] + p.z * r[2][2]);
    return gcVec3Add2(gcVec3Scale(xf.scale, q), xf.translation_);
}

} // namespace

TEST(GeomVectors, DocumentedEdgeCases)
{
    gcVec3_c v;
    v.setNormalized(1e-9, 0, 0);
    ExpectNear(v, {0, 0, 0}, 0);
    v.setNormalized(3, 0, 4);
    ExpectNear(v, {0.6, 0, 0.8});
    EXPECT_FALSE(gcVec3_c(0, 0, 0).equals({1e-12, 0, 0}));
    EXPECT_TRUE(gcVec3_c(0, 0, 0).equals({0.9e-12, 0, 0}));
    EXPECT_TRUE(gcVec3Equal2({0, 0, 0}, {0.9e-8, 0, 0}));
    EXPECT_FALSE(gcVec3Differ2({0, 0, 0}, {0.9e-8, 0, 0}));

    double r3 = 1 / std::sqrt(3.0);
    ExpectNear(gcVec3_c(0, 0, 0).perpendicular(0), {r3, r3, r3});
    ExpectNear(gcVec3_c(2, 2, 1).perpendicular(0), gcVec3NormalizedCopy({1, -1.5, 1}));
    ExpectNear(gcVec3_c(0, 5, 7).perpendicular(1), {1, 0, 0});

    EXPECT_TRUE(gcVec3_c(1, 0, 0).isParallel({-3, 0, 0}));
    EXPECT_FALSE(gcVec3_c(1, 0, 0).isParallel({1e-9, 0, 0}));
    EXPECT_TRUE(gcVec3_c(1, 0, 0).isPerpendicular({0, 2, 0}));
    EXPECT_TRUE(gcVec3_c(1, 0, 0).isOpposite({-2, 0, 0}));
    EXPECT_TRUE(gcVec3_c(0, 0, 3).isAxisAligned());
    EXPECT_FALSE(gcVec3_c(1, 1, 0).isAxisAligned());
    EXPECT_TRUE(gcVec3_c(1, 0, 0).isParallelWithin({1, 0.01, 0}, 1));
    EXPECT_TRUE(gcVec3_c(1, 0, 0).isParallelWithinSin({1, 0.01, 0}, 1));
    EXPECT_FALSE(gcVec3_c(1, 0, 0).isParallelWithinSin({1, 0.1, 0}, 1));

    const gcVec3_c X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    EXPECT_NEAR(gcVec3AngleAround(X, Y, Z), gcPi / 2, 1e-12);
    EXPECT_NEAR(gcVec3AngleAround(X, Y, gcVec3Negate(Z)), gcTwoPi - gcPi / 2, 1e-12);
    EXPECT_NEAR(gcVec3AngleXY(Y, X), gcTwoPi - gcPi / 2, 1e-12);
    ExpectNear(gcVec3Divide({1, 2, 3}, 1e-9), {0, 0, 0}, 0);
    EXPECT_EQ(gcSinDegrees(1e-6), 1e-6 * gcDegToRad);

    double s, t, u;
    gcVec3_c(2, 3, 0).decompose(X, Y, &s, &t, &u);
    EXPECT_NEAR(s, 2, 1e-12);
    EXPECT_NEAR(t, 3, 1e-12);
    gcVec3_c(2, 3, 0).decompose(X, gcVec3_c(2, 0, 0), &s, &t, &u); // parallel: no decomposition
    EXPECT_EQ(s, 0);
    EXPECT_EQ(t, 0);

    EXPECT_EQ(gcClampUnit(1 + 1e-11), 1.0);
    EXPECT_EQ(gcClampUnit(-1.5), -1.0);
    EXPECT_EQ(gcClampUnit(0.5), 0.5);
    EXPECT_NEAR(gcWrapAngle(-1), gcTwoPi - 1, 1e-15);
    EXPECT_TRUE(gcSameQuantum(0.101, 0.109, 100));
    EXPECT_FALSE(gcSameQuantum(0.101, 0.111, 100));
}

TEST(GeomXforms, DocumentedEdgeCases)
{
    EXPECT_EQ(gcXformScale(1e-13).scale, 1.0);
    EXPECT_EQ(gcXformScale(6e12).scale, 1.0);
    EXPECT_EQ(gcXformScale(1.0000000000000003e-13).scale, 1.0000000000000003e-13);

    gcXform_c m = gcXformMirrorX();
    EXPECT_EQ(m.mirror, 1);
    gcXform_c twice = gcXformMultiply(m, m);
    EXPECT_EQ(twice.mirror, 0);
    EXPECT_EQ(twice.rotation.isIdentity, 1);
    EXPECT_EQ(gcXformMultiply(m, gcXformTranslation({1, 2, 3})).mirror, 1);
    EXPECT_EQ(m.inverse().mirror, 0);

    gcXform_c xf = gcXformRotation(gcPi / 2, {0, 0, 1});
    xf.translation_ = {1, 0, 0};
    xf.scale = 2;
    gcXform_c inv = xf.inverse();
    for (const gcVec3_c& p : {gcVec3_c(1, 2, 3), gcVec3_c(-4, 0.5, 9)})
        ExpectNear(Apply(inv, Apply(xf, p)), p, 1e-9);

    gcXform_c a, b;
    a.scale = 0;
    b.scale = 1e-8;
    EXPECT_TRUE(a.isEqual(b)); // a difference of exactly 1e-8 is equal
    b.scale = 1.1e-8;
    EXPECT_FALSE(a.isEqual(b));

    gcXform_c text = gcXformRotation(0.3, {1, 2, 3});
    text.translation_ = {4, 5, 6};
    text.scale = 3;
    gcXform_c back;
    ASSERT_EQ(back.parseText(text.formatText().c_str()), 1);
    EXPECT_EQ(back.scale, 1.0); // the matrix carries the scale in its rows
    EXPECT_TRUE(gcXformWithScale(back, 3).isEqual(text));
    EXPECT_EQ(back.parseText("1 2 3"), 0);

    gcXform_c big;
    big.translation_ = {2e8, -2e8, 5e9};
    big.scale = 6e12;
    EXPECT_EQ(big.sanitize(), 1);
    ExpectNear(big.translation_, {0, 0, 5e9}, 0);
    EXPECT_EQ(big.scale, 6e12); // equal to the bound: kept
    EXPECT_EQ(big.sanitize(), 0);
}

TEST(GeomXforms, CompositionMatchesApplyingInTurn)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-3, 3);
    for (int i = 0; i < 20; i++) {
        gcXform_c a = gcXformRotation(d(rng), {d(rng), d(rng), d(rng)});
        a.translation_ = {d(rng), d(rng), d(rng)};
        a.scale = 1.5;
        gcXform_c b = gcXformRotateAbout({d(rng), 0, 1}, {0, d(rng), 2}, d(rng), {0, 1, 1});
        gcVec3_c p(d(rng), d(rng), d(rng));
        ExpectNear(Apply(gcXformMultiply(a, b), p), Apply(b, Apply(a, p)), 1e-9);
        ExpectNear(Apply(a.inverse(), Apply(a, p)), p, 1e-9);
    }
    // Alignment turns one direction onto another and moves the centre.
    gcXform_c al = gcXformAlign({1, 1, 1}, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}, 0);
    ExpectNear(Apply(al, {1, 1, 1}), {5, 5, 5}, 1e-12);
    ExpectNear(gcVec3TransformDir({1, 0, 0}, al), {0, 1, 0}, 1e-12);
    gcXform_c half = gcXformAlignScaled({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, 2);
    ExpectNear(gcVec3TransformDir({1, 0, 0}, half), {-2, 0, 0}, 1e-12);
    // Frames keep their given direction and are right-handed.
    gcXform_c f = gcXformFrame({1, 2, 3}, {1, 0, 0}, {1, 1, 0});
    gcVec3_c z;
    f.rotation.row(2, z);
    ExpectNear(z, {0, 0, 1});
    // A plane mirror maps a point to its reflection.
    gcXform_c mp = gcXformMirrorPlane({0, 0, 2}, {0, 0, 1});
    ExpectNear(Apply(mp, {1, 1, 5}), {1, 1, -1}, 1e-12);
}

TEST(GeomXforms, TextFormsIgnoreTheLocale)
{
    const char* old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    ASSERT_TRUE(setlocale(LC_NUMERIC, "de_DE.UTF-8")) << "no de_DE.UTF-8 locale: scripts/setup.sh makes it";
    gcXform_c xf = gcXformTranslation({0.5, -1.25, 3});
    std::string text = xf.formatText();
    EXPECT_NE(text.find("0.5"), std::string::npos);
    gcXform_c back;
    EXPECT_EQ(back.parseText(text.c_str()), 1);
    ExpectNear(back.translation_, {0.5, -1.25, 3}, 0);
    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GeomXforms, AngleDecompositionsRebuildTheRotation)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> angle(-3, 3);
    for (int i = 0; i < 50; i++) {
        gcXform_c r = gcXformRotation(angle(rng), {angle(rng), angle(rng), angle(rng) + 0.1});
        double g, b, a;
        ASSERT_EQ(r.eulerAnglesZYX(&g, &b, &a), 1);
        gcXform_c rebuilt =
            gcXformMultiply(gcXformMultiply(gcXformRotation(g, {0, 0, 1}), gcXformRotation(b, {0, 1, 0})),
                            gcXformRotation(a, {1, 0, 0}));
        for (int k = 0; k < 3; k++)
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(rebuilt.rotation.rows[k][j], r.rotation.rows[k][j], 1e-6);
    }
    double a1, a2, a3;
    EXPECT_EQ(gcXform_c().eulerAngles(&a1, &a2, &a3), 1);
    EXPECT_EQ(a2, 0);
}

TEST(GeomMatrix, OrthonormalisationSnappingAndRotation)
{
    gcMatrix3_c m;
    m.setFromRows({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    ExpectNear({m.rows[0][0], m.rows[0][1], m.rows[0][2]}, {-1, 0, 0}, 0);
    ExpectNear({m.rows[2][0], m.rows[2][1], m.rows[2][2]}, {0, 0, 1}, 0);
    EXPECT_EQ(m.isIdentity, 0);

    gcMatrix3_c s;
    s.isIdentity = 0;
    s.rows[0][0] = 0.999999995, s.rows[0][1] = 5e-9;
    EXPECT_EQ(s.snapToAxes(), 1);
    EXPECT_TRUE(s.exactIdentity());
    EXPECT_EQ(s.isIdentity, 0);
    s.rows[0][0] = 0.999999995, s.rows[0][1] = 2e-8;
    EXPECT_EQ(s.snapToAxes(), 0);
    EXPECT_EQ(s.rows[0][1], 2e-8);

    gcMatrix3_c r;
    r.rotation(1e-13, {0, 0, 0});
    EXPECT_EQ(r.isIdentity, 1);
    r.rotation(gcPi / 2, {0, 0, 2});
    gcXform_c xf;
    xf.rotation = r;
    ExpectNear(gcVec3Rotate({1, 0, 0}, xf), {0, 1, 0}, 1e-12);
    EXPECT_EQ(r.isIdentity, 0);
    int negative;
    EXPECT_EQ(r.dominantRow({0, -1, 0}, &negative), 1);
    EXPECT_EQ(negative, 1);
}

TEST(GeomStreams, TransformAndVectorForms)
{
    // Hand-derived: no rotation, translation (1, 2, 3), scale 2, a trailing byte: 34 bytes.
    docwriter::Bytes form34 = {0x00};
    for (double v : {1.0, 2.0, 3.0, 2.0})
        docwriter::PutF64(form34, v);
    form34.push_back(0xAB);
    ASSERT_EQ(form34.size(), 34u);
    docwriter::Bytes form106 = {0x01};
    for (double v : {0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0})
        docwriter::PutF64(form106, v);
    form106.push_back(0);
    ASSERT_EQ(form106.size(), 106u);
    docwriter::Bytes both = form34;
    both.insert(both.end(), form106.begin(), form106.end());

    CMemFile file;
    file.Write(both.data(), both.size());
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    gcXform_c a, b;
    a.serializeIn(ar);
    EXPECT_EQ(ar.remaining(), 106u);
    EXPECT_EQ(a.rotation.isIdentity, 1);
    ExpectNear(a.translation_, {1, 2, 3}, 0);
    EXPECT_EQ(a.scale, 2.0);
    b.serializeIn(ar);
    EXPECT_EQ(ar.remaining(), 0u);
    EXPECT_EQ(b.rotation.isIdentity, 0);
    ExpectNear(gcVec3Rotate({1, 0, 0}, b), {0, 1, 0}, 0);

    // The raw image: fields in order, the perspective word ignored.
    uint8_t raw[120] = {};
    double one = 1, five = 5;
    for (int i : {0, 4, 8})
        memcpy(raw + 8 * i, &one, 8);
    raw[72] = 1;
    memcpy(raw + 88, &five, 8);
    memcpy(raw + 104, &one, 8);
    raw[112] = 1;
    memset(raw + 116, 0xEE, 4);
    gcXform_c r;
    r.readRaw(raw);
    EXPECT_EQ(r.rotation.isIdentity, 1);
    ExpectNear(r.translation_, {0, 5, 0}, 0);
    EXPECT_EQ(r.mirror, 1);
    EXPECT_EQ(r.perspective, nullptr);

    CMemFile out;
    CArchive storing(&out, CArchive::store);
    gcVec3_c v;
    try {
        v.serializeIn(storing);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST(GeomXforms, PerspectiveRecordsAreCopiedDeeply)
{
    gcXform_c a;
    a.perspective = std::make_unique<mgPerspInfo_c>();
    a.perspective->centre = {1, 2, 3};
    a.perspective->distance = 4;
    gcXform_c b(a);
    ASSERT_NE(b.perspective, nullptr);
    EXPECT_NE(b.perspective.get(), a.perspective.get());
    EXPECT_TRUE(a.samePerspective(b));
    ExpectNear(b.perspective->eyePoint(), {1, 2, 7}, 0);
    gcXform_c c;
    c = gcXform_c(); // no record in the source: none made
    EXPECT_EQ(c.perspective, nullptr);
    EXPECT_FALSE(c.samePerspective(a));
}

TEST(GeomPoints, TransformScalePerspectiveAndTolerances)
{
    // Identity numbers with the flag 0 do not rotate; scales within 1e-8 of
    // 1 are not applied; translation components are added.
    gcXform_c xf;
    xf.rotation.isIdentity = 0;
    xf.scale = 1.000000005;
    xf.translation_ = {0, 0, 1};
    gcVec3_c p(1e9, 2, 3);
    EXPECT_EQ(gcVec3TransformPoint(p, xf).x, 1e9);
    EXPECT_EQ(gcVec3TransformPoint(p, xf).z, 4);
    xf.scale = 1.00000002;
    EXPECT_EQ(gcVec3TransformPoint(p, xf).x, 1e9 * 1.00000002);
    gcXform_c turn = gcXformRotation(gcPi / 2, {0, 0, 2});
    ExpectNear(gcVec3TransformPoint({1, 0, 0}, turn), {0, 1, 0});

    // Perspective: depth -1 takes the distance; depth 0 does nothing; a
    // point level with the centre stays.
    gcXform_c seen;
    seen.perspective = std::make_unique<mgPerspInfo_c>();
    seen.perspective->distance = 10;
    ExpectNear(gcVec3TransformPoint({1, 2, 5}, seen), {2, 4, 5}, 0);
    ExpectNear(gcVec3TransformPoint({1, 2, 0}, seen), {1, 2, 0}, 0);
    seen.perspective->depth = 0;
    ExpectNear(gcVec3TransformPoint({1, 2, 5}, seen), {1, 2, 5}, 0);
    gcVec3_c q(1, 2, 5);
    seen.perspective->depth = 2.5;
    q.applyTransform(seen);
    ExpectNear(q, {0.5, 1, 5}, 0);

    // A model view's eye point follows its direction, and copies keep the class.
    auto model = std::make_unique<mgModelPerspInfo_c>();
    model->centre = {1, 1, 1};
    model->distance = 2;
    model->direction = {1, 0, 0};
    ExpectNear(model->eyePoint(), {3, 1, 1}, 0);
    ExpectNear(mgModelPerspInfo_c().direction, {0, 0, 1}, 0);
    gcXform_c a;
    a.perspective = std::move(model);
    gcXform_c b(a), c;
    c = a;
    for (const gcXform_c* x : {&b, &c}) {
        ASSERT_NE(x->perspective, nullptr);
        EXPECT_NE(x->perspective.get(), a.perspective.get());
        ExpectNear(x->perspective->eyePoint(), {3, 1, 1}, 0);
    }

    // Exactly 1e-8 apart: neither equal nor different.
    EXPECT_FALSE(gcVec3Equal({1e-8, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(gcVec3Differ({1e-8, 0, 0}, {0, 0, 0}));
    EXPECT_TRUE(gcVec3Differ({0, 0, 0}, {0, 0, 1.1e-8}));
    ExpectNear(gcVec3Lerp(0.25, {0, 4, 8}, {4, 8, 0}), {1, 5, 6}, 0);
    ExpectNear(gcVec3Sub(gcVec3Add({1, 2, 3}, {1, 1, 1}), {0, 0, 4}), {2, 3, 0}, 0);
    gcVec3_c r(1, 2, 3);
    r -= {1, 1, 1};
    ExpectNear(r, {0, 1, 2}, 0);
    const double raw[3] = {7, 8, 9};
    EXPECT_EQ(gcVec3_c(raw).component(2), 9);
}
