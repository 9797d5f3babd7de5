// Axis-aligned boxes: building, measures, point and overlap tests, rays and
// lines, drawing buffers; oriented boxes fitted to points.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/geombox.h>

namespace {

void ExpectVec(const double* got, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

BBox Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    BBox b;
    const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    BBoxInit(&b, lo);
    BBoxExpand(&b, hi);
    BBoxSetExtent(&b);
    return b;
}

TEST(BBox, BuildingAndDerivedFields)
{
    BBox b;
    const double p[3] = {1, 2, 3};
    BBoxSetExtent(BBoxInit(&b, p));
    ExpectVec(b.extent, 0, 0, 0, 0);
    ExpectVec(b.center, 1, 2, 3, 0);
    EXPECT_EQ(BBoxMaxExtent(&b), 0.0);

    // Growing touches min and max only.
    const float q[3] = {-1, 5, 3};
    BBoxExpandF(&b, q);
    ExpectVec(b.min, -1, 2, 3, 0);
    ExpectVec(b.max, 1, 5, 3, 0);
    ExpectVec(b.extent, 0, 0, 0, 0);
    const double inside[3] = {0, 3, 3};
    BBoxExpand(&b, inside);
    ExpectVec(b.max, 1, 5, 3, 0);

    BBox other = Box(0, 0, 0, 4, 1, 1);
    BBoxUnifon(&b, &other);
    ExpectVec(b.min, -1, 0, 0, 0);
    ExpectVec(b.max, 4, 5, 3, 0);

    BBox copy;
    memset(&copy, 0x55, sizeof copy);
    BBoxCopy(&copy, &b);
    ExpectVec(copy.extent, 5, 5, 3, 0);
    ExpectVec(copy.center, 1.5, 2.5, 1.5, 0);
    EXPECT_EQ(BBoxMaxExtent(&copy), 5.0);

    copy.extent[0] = 1;
    BBoxSetMinMax(&copy);
    EXPECT_EQ(copy.min[0], 1.0);
    EXPECT_EQ(copy.max[0], 2.0);

    const double delta[3] = {1, 1, 1};
    BBoxOffset(&copy, delta);
    ExpectVec(copy.center, 2.5, 3.5, 2.5, 0);
    ExpectVec(copy.extent, 1, 5, 3, 0);

    BBoxInitF(&b, q);
    ExpectVec(b.min, -1, 5, 3, 0);
    ExpectVec(b.max, -1, 5, 3, 0);
}

TEST(BBox, ToleranceFudgeInflateTransform)
{
    BBox b = Box(-2, 0, 0, 1, 1, 1);
    EXPECT_DOUBLE_EQ(BBoxTolerance(&b), 2.0 / 3360000.0);
    BBox zero = Box(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(BBoxTolerance(&zero), 1e-10);

    const double pad = BBoxFudge(&b);
    EXPECT_DOUBLE_EQ(pad, 2.0 / 3360000.0);
    const double pad2 = BBoxFudge(&b);
    EXPECT_DOUBLE_EQ(pad2, (2.0 + pad) / 3360000.0);
    EXPECT_DOUBLE_EQ(b.min[0], -2 - pad - pad2);
    EXPECT_DOUBLE_EQ(b.max[1], 1 + pad + pad2);
    EXPECT_DOUBLE_EQ(b.extent[0], 3 + 2 * pad + 2 * pad2);
    ExpectVec(b.center, -0.5, 0.5, 0.5, 0);

    BBox unit = Box(0, 0, 0, 1, 1, 1);
    BBoxInflate(&unit, -1);
    ExpectVec(unit.min, 1, 1, 1, 0);
    ExpectVec(unit.max, 0, 0, 0, 0);
    ExpectVec(unit.extent, -1, -1, -1, 0);
    ExpectVec(unit.center, 0.5, 0.5, 0.5, 0);
    const double pts[][3] = {{0.5, 0.5, 0.5}, {0, 0, 0}, {1, 1, 1}, {0.5, 1, 0}};
    for (const auto& p : pts)
        EXPECT_EQ(BBoxTestPoint(&unit, p), 0);

    BBox t = Box(0, 0, 0, 2, 1, 1);
    const double m[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    BBoxTransform(&t, m);
    ExpectVec(t.min, -1, 0, 0, 0);
    ExpectVec(t.max, 0, 2, 1, 0);
    ExpectVec(t.extent, 1, 2, 1, 0);
    ExpectVec(t.center, -0.5, 1, 0.5, 0);
}

TEST(BBox, MeasuresAndTests)
{
    BBox unit = Box(0, 0, 0, 1, 1, 1);
    const double far[3] = {3, 0, 0}, corner[3] = {2, 2, -1}, in[3] = {0.5, 1, 0};
    EXPECT_EQ(BBoxDistanceToPoint(&unit, far), 4.0);
    EXPECT_EQ(BBoxDistanceToPoint(&unit, corner), 3.0);
    EXPECT_EQ(BBoxDistanceToPoint(&unit, in), 0.0);

    BBox moved = Box(1, 0, 0, 2, 1, 1);
    EXPECT_EQ(BBoxMaxOffset(&unit, &unit), 0.0);
    EXPECT_EQ(BBoxMaxOffset(&unit, &moved), 1.0);
    BBox big = Box(0, 0, 0, 2, 3, 1);
    EXPECT_DOUBLE_EQ(BBoxMaxOffset(&unit, &big), sqrt(5.0));

    struct Overlap
    {
        BBox b;
        int overlaps;
    } overlaps[] = {
        {Box(1, 0, 0, 2, 1, 1), 1},        // shares a face
        {Box(1, 1, 1, 2, 2, 2), 1},        // shares a corner
        {Box(1.000001, 0, 0, 2, 1, 1), 0}, // just apart
        {Box(0.2, 0.2, -5, 0.4, 0.4, 5), 1}, {Box(0.2, 2, 0.2, 0.4, 3, 0.4), 0},
    };
    for (const Overlap& o : overlaps) {
        EXPECT_EQ(BBoxOverlap(&unit, &o.b), o.overlaps);
        EXPECT_EQ(BBoxOverlap(&o.b, &unit), o.overlaps);
    }

    EXPECT_EQ(BBoxTestPoint(&unit, in), 1);
    EXPECT_EQ(BBoxTestPoint(&unit, far), 0);
    const float fin[3] = {1, 1, 1}, fout[3] = {1, 1.0001f, 1};
    EXPECT_EQ(BBoxTestPointF(&unit, fin), 1);
    EXPECT_EQ(BBoxTestPointF(&unit, fout), 0);

    // On an axis test only the two plane axes count.
    AxisTest t;
    AxisTestSet(&t, 2);
    const double above[3] = {0.5, 0.5, 9}, aside[3] = {1.5, 0.5, 0.5};
    EXPECT_EQ(BBoxTestPointOnAxis(&unit, above, &t), 1);
    EXPECT_EQ(BBoxTestPointOnAxis(&unit, aside, &t), 0);
    AxisTestSet(&t, 0);
    EXPECT_EQ(BBoxTestPointOnAxis(&unit, aside, &t), 1);
    const float fabove[3] = {0.5f, 7, 0.5f};
    AxisTestSet(&t, 1);
    EXPECT_EQ(BBoxTestPointOnAxisF(&unit, fabove, &t), 1);
}

TEST(BBox, RaysAndLines)
{
    BBox unit = Box(0, 0, 0, 1, 1, 1);
    const double x[3] = {1, 0, 0}, zero[3] = {0, 0, 0};
    const double left[3] = {-5, 0.5, 0.5}, right[3] = {5, 0.5, 0.5}, mid[3] = {0.5, 0.5, 0.5};
    double hit[3] = {0, 0, 0};

    EXPECT_EQ(BBoxRayIntersect(&unit, left, x, hit), 1);
    ExpectVec(hit, 1, 0.5, 0.5, 0); // the max face is tried first
    EXPECT_EQ(BBoxRayIntersect(&unit, right, x, hit), 0);
    EXPECT_EQ(BBoxLineIntersect(&unit, right, x, hit), 1);
    ExpectVec(hit, 1, 0.5, 0.5, 0);
    EXPECT_EQ(BBoxRayIntersect(&unit, mid, zero, hit), 0);
    EXPECT_EQ(BBoxRayIntersect(&unit, mid, x, nullptr), 1);

    // A slanted ray: the first face of the order that is hit.
    const double o[3] = {-1, 0.5, -1}, d[3] = {1, 0, 1};
    EXPECT_EQ(BBoxRayIntersect(&unit, o, d, hit), 1);
    ExpectVec(hit, 1, 0.5, 1, 0);
    const double miss[3] = {-1, 2, -1};
    EXPECT_EQ(BBoxRayIntersect(&unit, miss, d, hit), 0);
    EXPECT_EQ(BBoxLineIntersect(&unit, miss, d, nullptr), 0);

    struct Seg
    {
        const char* name;
        double o[3], d[3], t0, t1;
        int touches;
    } segs[] = {
        {"zero direction inside", {0.5, 0.5, 0.5}, {0, 0, 0}, 0, 1, 1},
        {"zero direction outside", {2, 0.5, 0.5}, {0, 0, 0}, 0, 1, 0},
        {"wholly inside", {0.2, 0.2, 0.2}, {1, 0, 0}, 0, 0.5, 1},
        {"short of the box", {-5, 0.5, 0.5}, {1, 0, 0}, 0, 4, 0},
        {"reaches the face", {-5, 0.5, 0.5}, {1, 0, 0}, 0, 5, 1},
        {"crosses", {-5, 0.5, 0.5}, {1, 0, 0}, 0, 10, 1},
        {"behind", {-5, 0.5, 0.5}, {1, 0, 0}, -10, -1, 0},
        {"passes beside", {-5, 2, 0.5}, {1, 0, 0}, 0, 10, 0},
    };
    for (const Seg& s : segs)
        EXPECT_EQ(BBoxRayIntersectTest(&unit, s.o, s.d, s.t0, s.t1), s.touches) << s.name;
}

// A buffer kind that records its calls and can fail one of them.
struct Recorder
{
    std::string calls;
    int failAt = 0; // 1 create, 2 update begin, 3 grab
    int32_t data[64];
};
Recorder g_rec;
AVBuffer g_buffer;

void RDestroy(AVBuffer*)
{
    g_rec.calls += "destroy ";
}
int RBegin(AVBuffer*, int)
{
    g_rec.calls += "begin ";
    if (g_rec.failAt == 2)
        CkptRecover(ZTe_ABORT);
    return 1;
}
int REnd(AVBuffer*)
{
    g_rec.calls += "end ";
    return 1;
}
void* RGrab(AVBuffer*, int, int)
{
    g_rec.calls += "grab ";
    if (g_rec.failAt == 3)
        CkptRecover(ZTe_ABORT);
    return g_rec.data;
}
int RDrop(AVBuffer*)
{
    g_rec.calls += "drop ";
    return 1;
}
int RSet(AVBuffer*, int, const void*, int)
{
    return 0;
}
const AVBOps kROps = {RDestroy, RBegin, REnd, RGrab, RDrop, RSet};
AVBuffer* RCreate(int, int, const void*)
{
    g_rec.calls += "create ";
    if (g_rec.failAt == 1)
        CkptRecover(ZTe_OUTOFMEMORY);
    g_buffer.ops = &kROps;
    return &g_buffer;
}
const AVBKind kRecorderKind = {RCreate, RCreate};

TEST(BBoxBuffers, CornersAndEdges)
{
    BBox b = Box(0, 0, 0, 1, 2, 3);
    b.extent[0] = 99; // stale: refreshed by the builder
    AVBuffer* vb = BBoxVertexAVB(&b, nullptr, 0);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(b.extent[0], 1.0);
    int size, comps, count, kind;
    auto* v = static_cast<float*>(AVBGetSystemData(vb, &size, &comps, &count, &kind));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(comps, 3);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(kind, 0);
    for (int k = 0; k < 8; k++) {
        EXPECT_EQ(v[k * 3 + 0], (k & 1) ? 1.0f : 0.0f) << k;
        EXPECT_EQ(v[k * 3 + 1], (k & 2) ? 2.0f : 0.0f) << k;
        EXPECT_EQ(v[k * 3 + 2], (k & 4) ? 3.0f : 0.0f) << k;
    }
    // Rewriting the same buffer for another box.
    BBox c = Box(-1, -1, -1, 0, 0, 0);
    EXPECT_EQ(BBoxVertexAVB(&c, vb, 0), vb);
    EXPECT_EQ(v[0], -1.0f);
    EXPECT_EQ(v[21], 0.0f);
    AVBDestroy(vb);

    // Null box and buffer: a fresh buffer, not written.
    vb = BBoxVertexAVB(nullptr, nullptr, 0);
    ASSERT_NE(vb, nullptr);
    EXPECT_NE(AVBGetSystemData(vb, nullptr, nullptr, &count, nullptr), nullptr);
    EXPECT_EQ(count, 8);
    AVBDestroy(vb);

    AVBuffer* eb = BBoxEdgeAVB(0);
    ASSERT_NE(eb, nullptr);
    auto* e = static_cast<int32_t*>(AVBGetSystemData(eb, nullptr, &comps, &count, &kind));
    EXPECT_EQ(comps, 2);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(kind, 1);
    const int32_t expected[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
    int uses[8] = {0};
    for (int i = 0; i < 24; i++) {
        EXPECT_EQ(e[i], expected[i]) << i;
        uses[e[i]]++;
    }
    for (int k = 0; k < 8; k++)
        EXPECT_EQ(uses[k], 3);
    // Each edge joins corners differing in one bit.
    for (int i = 0; i < 24; i += 2)
        EXPECT_EQ(__builtin_popcount(e[i] ^ e[i + 1]), 1);
    AVBDestroy(eb);

    // A kind with no definition gives null.
    EXPECT_EQ(BBoxEdgeAVB(3), nullptr);
    EXPECT_EQ(BBoxVertexAVB(&b, nullptr, 3), nullptr);
}

TEST(BBoxBuffers, FailingKindCleansUpAndPassesTheCodeOn)
{
    ASSERT_EQ(AVBSetDefinition(2, &kRecorderKind), &kRecorderKind);
    BBox b = Box(0, 0, 0, 1, 1, 1);

    g_rec = Recorder();
    AVBuffer* ok = BBoxEdgeAVB(2);
    EXPECT_EQ(ok, &g_buffer);
    EXPECT_EQ(g_rec.calls, "create begin grab drop end ");
    EXPECT_EQ(g_rec.data[23], 7);

    struct Case
    {
        int failAt;
        const char* calls;
        ZTresult code;
    } cases[] = {
        {3, "create begin grab end destroy ", ZTe_ABORT},
        {2, "create begin destroy ", ZTe_ABORT},
        {1, "create ", ZTe_OUTOFMEMORY},
    };
    for (const Case& c : cases) {
        for (int vertex = 0; vertex < 2; vertex++) {
            g_rec = Recorder();
            g_rec.failAt = c.failAt;
            bool failed = false;
            AVBuffer* got = CkptFrame(
                [&]() -> AVBuffer* { return vertex ? BBoxVertexAVB(&b, nullptr, 2) : BBoxEdgeAVB(2); },
                [&]() -> AVBuffer* {
                    failed = true;
                    return nullptr;
                });
            EXPECT_TRUE(failed) << c.failAt;
            EXPECT_EQ(got, nullptr);
            EXPECT_EQ(CkptLatchCode(), c.code);
            EXPECT_EQ(g_rec.calls, c.calls) << "vertex " << vertex;
        }
    }

    // A given buffer is not destroyed on failure.
    g_rec = Recorder();
    g_rec.failAt = 3;
    CkptGuard<AVBuffer*>(nullptr, [&] { return BBoxVertexAVB(&b, &g_buffer, 2); });
    EXPECT_EQ(g_rec.calls, "begin grab end ");

    AVBSetDefinition(2, nullptr);
}

// Oriented boxes.

std::vector<double> Cuboid(double a, double b, double c, double angle, const double* shift)
{
    std::vector<double> pts;
    const double ca = cos(angle), sa = sin(angle);
    for (int k = 0; k < 8; k++) {
        const double x = (k & 1 ? a : -a) / 2, y = (k & 2 ? b : -b) / 2, z = (k & 4 ? c : -c) / 2;
        pts.push_back(ca * x - sa * y + shift[0]);
        pts.push_back(sa * x + ca * y + shift[1]);
        pts.push_back(z + shift[2]);
    }
    return pts;
}

int Make(OBBox* box, const std::vector<double>& pts)
{
    return OBBoxMake(box, int(pts.size() / 3), reinterpret_cast<const Vector*>(pts.data()));
}

void ExpectAxisParallel(const double* axis, double x, double y, double z)
{
    const double d = axis[0] * x + axis[1] * y + axis[2] * z;
    EXPECT_NEAR(fabs(d), 1.0, 1e-9) << axis[0] << "," << axis[1] << "," << axis[2];
}

TEST(OBBox, EmptyAndSinglePoint)
{
    OBBox box;
    memset(&box, 0x33, sizeof box);
    OBBox before = box;
    EXPECT_EQ(OBBoxMake(&box, 0, nullptr), 0);
    EXPECT_EQ(memcmp(&box, &before, sizeof box), 0);

    const Vector one[1] = {{1, 2, 3}};
    EXPECT_EQ(OBBoxMake(&box, 1, one), 0);
    ExpectVec(box.extent, 0, 0, 0, 0);
    ExpectVec(box.center, 1, 2, 3, 0);
    // Identity axes in some order.
    double sum[3] = {0, 0, 0};
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++)
            sum[i] += fabs(box.axis[k][i]);
    ExpectVec(sum, 1, 1, 1, 0);
}

TEST(OBBox, CuboidsAlignedTurnedFlatAndFar)
{
    const double origin[3] = {0, 0, 0};
    OBBox box;
    EXPECT_EQ(Make(&box, Cuboid(4, 2, 1, 0, origin)), 1);
    ExpectVec(box.axis[0], 1, 0, 0, 0);
    ExpectVec(box.axis[1], 0, 1, 0, 0);
    ExpectVec(box.axis[2], 0, 0, 1, 0);
    ExpectVec(box.extent, 4, 2, 1);
    ExpectVec(box.center, 0, 0, 0);

    // Turned by 30 degrees about z: the fitted box (volume 8) stays.
    const double angle = M_PI / 6;
    EXPECT_EQ(Make(&box, Cuboid(4, 2, 1, angle, origin)), 0);
    ExpectAxisParallel(box.axis[0], cos(angle), sin(angle), 0);
    ExpectAxisParallel(box.axis[1], -sin(angle), cos(angle), 0);
    ExpectAxisParallel(box.axis[2], 0, 0, 1);
    ExpectVec(box.extent, 4, 2, 1, 1e-9);
    EXPECT_NEAR(box.extent[0] * box.extent[1] * box.extent[2], 8.0, 1e-9);
    ExpectVec(box.center, 0, 0, 0, 1e-9);

    // A cluster far from the origin fits as it does at the origin.
    const double far[3] = {1000, 1000, 1000};
    OBBox moved;
    EXPECT_EQ(Make(&moved, Cuboid(4, 2, 1, angle, far)), 0);
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(fabs(moved.axis[k][0] * box.axis[k][0] + moved.axis[k][1] * box.axis[k][1]
                         + moved.axis[k][2] * box.axis[k][2]),
                    1.0, 1e-9);
        EXPECT_NEAR(moved.extent[k], box.extent[k], 1e-9);
    }
    ExpectVec(moved.center, 1000, 1000, 1000, 1e-9);

    // Points on z = 0: axis 2 is z with extent 0, the flat box stays.
    const std::vector<double> flat = {0, 0, 0, 3, 0, 0, 0, 1, 0, 3, 1, 0, 1, 0.5, 0};
    EXPECT_EQ(Make(&box, flat), 0);
    ExpectAxisParallel(box.axis[2], 0, 0, 1);
    EXPECT_EQ(box.extent[2], 0.0);
    EXPECT_NEAR(box.extent[0], 3.0, 1e-12);
}

struct EnumPoints
{
    const std::vector<double>* pts;
    int calls = 0;
};

void Enumerate(void* data, OBBoxVisitFn visit, void* visitData)
{
    auto* e = static_cast<EnumPoints*>(data);
    e->calls++;
    for (size_t i = 0; i < e->pts->size(); i += 3)
        EXPECT_EQ(visit(e->pts->data() + i, visitData), 0);
}

TEST(OBBox, TheThreeInputFormsAgree)
{
    const double shift[3] = {3, -2, 7};
    const std::vector<double> pts = Cuboid(3, 1.5, 0.5, 0.4, shift);
    std::vector<float> fpts(pts.begin(), pts.end());
    std::vector<double> rounded(fpts.begin(), fpts.end());

    OBBox a, b, c;
    const int ra = Make(&a, rounded);
    const int rb = OBBoxMakeF(&b, int(fpts.size() / 3), reinterpret_cast<const FVector*>(fpts.data()));
    EnumPoints e{&rounded};
    const int rc = OBBoxMakeByEnum(&c, Enumerate, &e);
    EXPECT_EQ(e.calls, 3);
    EXPECT_EQ(ra, rb);
    EXPECT_EQ(ra, rc);
    EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(memcmp(&a, &c, sizeof a), 0);

    const std::vector<double> none;
    EnumPoints empty{&none};
    memset(&c, 0x11, sizeof c);
    OBBox before = c;
    EXPECT_EQ(OBBoxMakeByEnum(&c, Enumerate, &empty), 0);
    EXPECT_EQ(memcmp(&c, &before, sizeof c), 0);
}

} // namespace
