// geo_hit_test.cpp -- the primitive tests of the ray walks: triangles one-
// and two-sided, static and moving, strand capsules, and hit acceptance
// (stencil, hit record, early end of shadow rays).
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <quillon/geo.h>

namespace {

using HitFn = int (*)(TraceRay*, const GeoTri*, int);

struct NamedTest
{
    const char* name;
    HitFn fn;
    bool twoSided;
};

const NamedTest kTriangleTests[] = {
    {"GeoTriangleHit", GeoTriangleHit, false},
    {"GeoTriangleHitMoving", GeoTriangleHitMoving, false},
    {"GeoTriangleHit2", GeoTriangleHit2, true},
    {"GeoTriangleHit2Moving", GeoTriangleHit2Moving, true},
};

void SetVert(GeoVert* v, float x, float y, float z)
{
    memset(v, 0, sizeof *v);
    v->pos[0] = x;
    v->pos[1] = y;
    v->pos[2] = z;
    v->objPos = v->pos;
}

void Identity(double* m)
{
    memset(m, 0, 9 * sizeof(double));
    m[0] = m[4] = m[8] = 1.0;
}

// One ray with its hit record, cast at a surface.
struct Ray
{
    TraceRay ray;
    TraceHit hit;

    Ray(GeoSurface* surface, GeoSegment* segment, double ox, double oy, double oz, double dx, double dy,
        double dz)
    {
        memset(&ray, 0, sizeof ray);
        memset(&hit, 0, sizeof hit);
        ray.origin[0] = (float)ox;
        ray.origin[1] = (float)oy;
        ray.origin[2] = (float)oz;
        ray.dir[0] = dx;
        ray.dir[1] = dy;
        ray.dir[2] = dz;
        ray.nearDist = 0.0f;
        ray.farDist = 1e30f;
        ray.surface = surface;
        ray.geoSurface = surface;
        ray.segment = segment;
        Identity(ray.rotation);
        Identity(ray.inverse);
        ray.hit = &hit;
    }
};

// The triangle (0,0,0), (1,0,0), (0,1,0) in the plane z = 0; its front face
// looks along +z (rays along -z see it from the front).
class TriangleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(&surface, 0, sizeof surface);
        memset(&segment, 0, sizeof segment);
        segment.surface = &surface;
        segment.flags = GEO_SEGMENT_TRIANGLES;
        SetVert(&v[0], 0, 0, 0);
        SetVert(&v[1], 1, 0, 0);
        SetVert(&v[2], 0, 1, 0);
        tri.v[0] = &v[0];
        tri.v[1] = &v[1];
        tri.v[2] = &v[2];
    }

    Ray Cast(double ox, double oy, double oz, double dx, double dy, double dz)
    {
        return Ray(&surface, &segment, ox, oy, oz, dx, dy, dz);
    }

    GeoSurface surface;
    GeoSegment segment;
    GeoVert v[3];
    GeoTri tri;
};

TEST_F(TriangleFixture, EveryTestAgreesOnTheGeometricCases)
{
    struct Case
    {
        const char* what;
        double o[3], d[3];
        float nearDist, farDist;
        bool oneSidedHit, twoSidedHit;
        double t; // geometric distance of the hit
    };
    const Case cases[] = {
        {"front, inside", {0.25, 0.25, 2}, {0, 0, -1}, 0, 1e30f, true, true, 2},
        {"edge-on", {-1, 0.25, 0}, {1, 0, 0}, 0, 1e30f, false, false, 0},
        {"nearly edge-on", {-1, 0.25, 1e-14}, {1, 0, -1e-14}, 0, 1e30f, false, false, 0},
        {"outside", {0.75, 0.75, 2}, {0, 0, -1}, 0, 1e30f, false, false, 0},
        {"through a vertex", {0, 0, 2}, {0, 0, -1}, 0, 1e30f, true, true, 2},
        {"along the edge u = 0", {0.5, 0, 2}, {0, 0, -1}, 0, 1e30f, true, true, 2},
        {"on the edge u + v = det", {0.5, 0.5, 2}, {0, 0, -1}, 0, 1e30f, true, true, 2},
        {"exactly at the far distance", {0.25, 0.25, 2}, {0, 0, -1}, 0, 2, true, true, 2},
        {"exactly at the near distance", {0.25, 0.25, 2}, {0, 0, -1}, 2, 1e30f, true, true, 2},
        {"beyond the far distance", {0.25, 0.25, 2}, {0, 0, -1}, 0, 1.5f, false, false, 0},
        {"before the near distance", {0.25, 0.25, 2}, {0, 0, -1}, 2.5f, 1e30f, false, false, 0},
        {"behind the origin", {0.25, 0.25, -2}, {0, 0, -1}, 0, 1e30f, false, false, 0},
        {"from behind", {0.25, 0.25, -2}, {0, 0, 1}, 0, 1e30f, false, true, 2},
        {"from behind, off the triangle", {0.75, 0.75, -2}, {0, 0, 1}, 0, 1e30f, false, false, 0},
    };
    for (const NamedTest& test : kTriangleTests)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(test.name) + ": " + c.what);
            Ray r = Cast(c.o[0], c.o[1], c.o[2], c.d[0], c.d[1], c.d[2]);
            r.ray.nearDist = c.nearDist;
            r.ray.farDist = c.farDist;
            EXPECT_EQ(test.fn(&r.ray, &tri, 1), 0);
            const bool expectHit = test.twoSided ? c.twoSidedHit : c.oneSidedHit;
            if (!expectHit)
            {
                EXPECT_EQ(r.hit.surface, nullptr);
                EXPECT_EQ(r.ray.farDist, c.farDist);
                continue;
            }
            ASSERT_EQ(r.hit.surface, &surface);
            const bool back = c.d[2] > 0;
            EXPECT_EQ(r.hit.backFacing, back ? 1 : 0);
            EXPECT_EQ(r.ray.farDist, (float)(back ? c.t + 1e-5 : c.t));
            EXPECT_EQ(r.hit.segment, &segment);
            for (int k = 0; k < 3; k++)
                EXPECT_EQ(r.hit.verts[k], &v[k]);
            // The weights give back the hit point.
            const float x = r.hit.weights[1], y = r.hit.weights[2];
            EXPECT_NEAR(x, c.o[0], 1e-6);
            EXPECT_NEAR(y, c.o[1], 1e-6);
            EXPECT_EQ(r.hit.weights[0], 1.0f - x - y);
        }
    }
}

TEST_F(TriangleFixture, BackOnlyRaysHitTwoSidedTrianglesOnlyFromBehind)
{
    for (HitFn fn : {GeoTriangleHit2, GeoTriangleHit2Moving})
    {
        Ray front = Cast(0.25, 0.25, 2, 0, 0, -1);
        front.ray.flags = TRACE_RAY_BACK_ONLY;
        fn(&front.ray, &tri, 1);
        EXPECT_EQ(front.hit.surface, nullptr);
        Ray back = Cast(0.25, 0.25, -2, 0, 0, 1);
        back.ray.flags = TRACE_RAY_BACK_ONLY;
        fn(&back.ray, &tri, 1);
        EXPECT_EQ(back.hit.surface, &surface);
        EXPECT_EQ(back.hit.backFacing, 1);
    }
}

TEST_F(TriangleFixture, MovingTestsFollowTheVelocityAndEqualStaticOnesAtTimeZero)
{
    float velocity[3] = {0, 0, 1};
    for (GeoVert& vert : v)
        vert.velocity = velocity;
    const NamedTest pairs[][2] = {{kTriangleTests[0], kTriangleTests[1]}, {kTriangleTests[2], kTriangleTests[3]}};
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair[1].name);
        for (double ox : {0.25, 0.0, 0.5, 0.75})
        {
            Ray still = Cast(ox, 0.25, 2, 0.01, 0, -1);
            Ray moving = Cast(ox, 0.25, 2, 0.01, 0, -1);
            pair[0].fn(&still.ray, &tri, 1);
            pair[1].fn(&moving.ray, &tri, 1);
            EXPECT_EQ(still.ray.farDist, moving.ray.farDist);
            EXPECT_EQ(still.hit.surface, moving.hit.surface);
            EXPECT_EQ(memcmp(still.hit.weights, moving.hit.weights, sizeof still.hit.weights), 0);
        }
        // At time 0.5 the triangle has risen to z = 0.5.
        Ray later = Cast(0.25, 0.25, 2, 0, 0, -1);
        later.ray.time = 0.5f;
        pair[1].fn(&later.ray, &tri, 1);
        EXPECT_EQ(later.ray.farDist, 1.5f);
    }
}

TEST_F(TriangleFixture, TheNearestOfARunIsKeptAndTheHitRecordFilled)
{
    // Three copies of the triangle at z = 0, -1 and 1, tested far to near.
    GeoVert more[6];
    GeoTri run[3];
    for (int k = 0; k < 3; k++)
    {
        SetVert(&more[k], v[k].pos[0], v[k].pos[1], -1);
        SetVert(&more[3 + k], v[k].pos[0], v[k].pos[1], 1);
        run[0].v[k] = &more[k];
        run[1].v[k] = &v[k];
        run[2].v[k] = &more[3 + k];
    }
    surface.extraFlags = GEO_EXTRA_UNDISPLACED_COPY;
    Ray r = Cast(0.25, 0.25, 2, 0, 0, -1);
    r.ray.rotation[1] = 0.5;
    r.ray.inverse[3] = 0.25;
    r.ray.segment = &segment;
    EXPECT_EQ(GeoTriangleHit(&r.ray, run, 3), 0);
    EXPECT_EQ(r.ray.farDist, 1.0f);
    EXPECT_EQ(r.hit.verts[0], &more[3]);
    EXPECT_EQ(r.hit.surfaceFlag, 1);
    EXPECT_EQ(memcmp(r.hit.rotation, r.ray.rotation, sizeof r.hit.rotation), 0);
    EXPECT_EQ(memcmp(r.hit.inverse, r.ray.inverse, sizeof r.hit.inverse), 0);
}

TEST_F(TriangleFixture, ShadowRaysStopAtTheFirstOpaqueHitAndPassSeeThroughSurfaces)
{
    // Behind the tested triangle (z = 0) a nearer one at z = 1 comes second.
    GeoVert nearer[3];
    GeoTri run[2];
    for (int k = 0; k < 3; k++)
    {
        SetVert(&nearer[k], v[k].pos[0], v[k].pos[1], 1);
        run[0].v[k] = &v[k];
        run[1].v[k] = &nearer[k];
    }
    struct Case
    {
        const char* what;
        uint32_t flags;
        uint8_t vis;
        int answer;
        float farDist;
    };
    const Case cases[] = {
        {"opaque: the first hit found ends the search", TRACE_RAY_SHADOW, 0, 1, 1e-12f},
        {"see-through: the nearest is kept", TRACE_RAY_SHADOW, GEO_VIS_SHADOW_PASSES, 0, 1.0f},
        {"nearest wanted", TRACE_RAY_SHADOW | TRACE_RAY_SHADOW_NEAREST, 0, 0, 1.0f},
        {"not a shadow ray", 0, 0, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        surface.visFlags = c.vis;
        Ray r = Cast(0.25, 0.25, 2, 0, 0, -1);
        r.ray.flags = c.flags;
        EXPECT_EQ(GeoTriangleHit2(&r.ray, run, 2), c.answer);
        EXPECT_EQ(r.ray.farDist, c.farDist);
        ASSERT_EQ(r.hit.surface, &surface);
        EXPECT_EQ(r.hit.verts[0], c.answer ? &v[0] : &nearer[0]);
    }
}

// The stencil cuts away the part of the surface where x < 0.5 (at exactly
// 0.5 the value is 0.5, which cuts too).
float StencilLeftHalf(void* data, const GeoStencilSample* sample)
{
    GeoStencilSample* seen = static_cast<GeoStencilSample*>(data);
    *seen = *sample;
    return sample->wPos[0] <= 0.5 ? 0.5f : 0.25f;
}

TEST_F(TriangleFixture, AStencilOfOneHalfRejectsTheHitAndTheRayFindsWhatLiesBehind)
{
    // Two quads' worth: the stencilled triangle at z = 0 and an unstencilled
    // one at z = -1 of another surface, both wide enough.
    GeoVert wide[3], behind[3];
    SetVert(&wide[0], 0, 0, 0);
    SetVert(&wide[1], 2, 0, 0);
    SetVert(&wide[2], 0, 2, 0);
    SetVert(&behind[0], 0, 0, -1);
    SetVert(&behind[1], 2, 0, -1);
    SetVert(&behind[2], 0, 2, -1);
    GeoTri front = {{&wide[0], &wide[1], &wide[2]}};
    GeoTri back = {{&behind[0], &behind[1], &behind[2]}};
    GeoStencilSample seen;
    memset(&seen, 0, sizeof seen);
    surface.stencil = StencilLeftHalf;
    surface.stencilData = &seen;
    GeoSurface other;
    memset(&other, 0, sizeof other);

    for (double x : {0.5, 0.25, 0.75})
    {
        SCOPED_TRACE(x);
        Ray r = Cast(x, 0.25, 2, 0, 0, -1);
        EXPECT_EQ(GeoTriangleHit(&r.ray, &front, 1), 0);
        EXPECT_DOUBLE_EQ(seen.wPos[0], x);
        EXPECT_DOUBLE_EQ(seen.wPos[2], 0.0);
        EXPECT_FLOAT_EQ(seen.oPos[0], (float)x);
        EXPECT_EQ(seen.normal[2], 1.0f);
        EXPECT_EQ(seen.entry, &front);
        r.ray.surface = r.ray.geoSurface = &other;
        GeoTriangleHit(&r.ray, &back, 1);
        const bool cut = x <= 0.5;
        EXPECT_EQ(r.hit.surface, cut ? &other : &surface);
        EXPECT_EQ(r.ray.farDist, cut ? 3.0f : 2.0f);
    }
}

TEST_F(TriangleFixture, TheStencilSeesTheInstancedHitInWorldSpace)
{
    // An instance turned a quarter round z (x -> y) and moved by (10, 0, 0)
    // at shutter open and (20, 0, 0) at shutter close.
    GeoStencilSample seen;
    memset(&seen, 0, sizeof seen);
    surface.stencil = StencilLeftHalf;
    surface.stencilData = &seen;
    surface.kindFlags = GEO_KIND_TRANSFORMED;
    surface.translation0[0] = 10;
    surface.translation1[0] = 20;
    Ray r = Cast(0.25, 0.25, 2, 0, 0, -1);
    const double rot[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    memcpy(r.ray.rotation, rot, sizeof rot);
    const double inv[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    memcpy(r.ray.inverse, inv, sizeof inv);
    r.ray.time = 0.5f;
    GeoTriangleHit(&r.ray, &tri, 1);
    EXPECT_NEAR(seen.wPos[0], 15 - 0.25, 1e-6);
    EXPECT_NEAR(seen.wPos[1], 0.25, 1e-6);
    EXPECT_NEAR(seen.wPos[2], 0, 1e-6);
    EXPECT_NEAR(seen.normal[2], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(seen.oPos[0], 0.25f);
}

// A strand span from (0,0,0) to (0,0,4) with radii 0.5 and 1.
class StrandFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        memset(&surface, 0, sizeof surface);
        memset(&segment, 0, sizeof segment);
        segment.surface = &surface;
        segment.flags = GEO_SEGMENT_STRANDS_LINES;
        SetVert(&v[0], 0, 0, 0);
        SetVert(&v[1], 0, 0, 4);
        v[0].radius = 0.5f;
        v[1].radius = 1.0f;
        span.v[0] = &v[0];
        span.v[1] = &v[1];
        span.v[2] = &v[1];
    }

    GeoSurface surface;
    GeoSegment segment;
    GeoVert v[2];
    GeoTri span;
};

TEST_F(StrandFixture, CapsuleSidesEndsAndMisses)
{
    struct Case
    {
        const char* what;
        double o[3], d[3];
        int where; // -2 miss, -1 side, 0 sphere at p0, 1 sphere at p1
        double t;  // side hits
        float w1;  // side hits
    };
    const Case cases[] = {
        // The radius is the larger one (1) all along.
        {"side at a quarter, square to the axis", {-5, 0, 1}, {1, 0, 0}, -1, 4, 0.25f},
        {"side, slanted up", {-5, 0, 0}, {1, 0, 0.5}, -1, 4, 0.5f},
        {"side, slanted down", {-5, 0, 4}, {1, 0, -0.5}, -1, 4, 0.5f},
        {"beyond p1, square to the axis", {-5, 0, 4.5}, {1, 0, 0}, 1, 0, 0},
        {"beyond p0, square to the axis", {-5, 0, -0.5}, {1, 0, 0}, 0, 0, 0},
        {"beyond p1, slanted up", {-5, 0, 4.2}, {1, 0, 0.05}, 1, 0, 0},
        {"beyond p1, slanted down", {-5, 0, 4.6}, {1, 0, -0.05}, 1, 0, 0},
        {"beyond p0, slanted down", {-5, 0, -0.2}, {1, 0, -0.05}, 0, 0, 0},
        {"past the end of the cylinder, missing the sphere", {-5, 0, 5.5}, {1, 0, 0}, -2, 0, 0},
        {"along the axis", {0, 0, -5}, {0, 0, 1}, -2, 0, 0},
        {"from inside", {0, 0, 2}, {1, 0, 0}, -2, 0, 0},
        {"beside", {-5, 2, 1}, {1, 0, 0}, -2, 0, 0},
        {"behind the origin", {5, 0, 1}, {1, 0, 0}, -2, 0, 0},
    };
    for (HitFn fn : {GeoStrandHit, GeoStrandHitMoving})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            Ray r(&surface, &segment, c.o[0], c.o[1], c.o[2], c.d[0], c.d[1], c.d[2]);
            EXPECT_EQ(fn(&r.ray, &span, 1), 0);
            if (c.where == -2)
            {
                EXPECT_EQ(r.hit.surface, nullptr);
                EXPECT_EQ(r.ray.farDist, 1e30f);
                continue;
            }
            ASSERT_EQ(r.hit.surface, &surface);
            EXPECT_EQ(r.hit.weights[2], 0.0f);
            EXPECT_EQ(r.hit.backFacing, 0);
            if (c.where == -1)
            {
                EXPECT_NEAR(r.ray.farDist, c.t, 1e-5);
                EXPECT_NEAR(r.hit.weights[1], c.w1, 1e-6);
                EXPECT_EQ(r.hit.weights[0], 1.0f - r.hit.weights[1]);
                continue;
            }
            // A sphere hit lies on the sphere of radius 1 around its end.
            EXPECT_EQ(r.hit.weights[0], c.where == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(r.hit.weights[1], c.where == 1 ? 1.0f : 0.0f);
            const double t = r.ray.farDist;
            const double hit[3] = {c.o[0] + t * c.d[0], c.o[1] + t * c.d[1], c.o[2] + t * c.d[2]};
            const double endZ = c.where == 0 ? 0.0 : 4.0;
            EXPECT_NEAR(sqrt(hit[0] * hit[0] + hit[1] * hit[1] + (hit[2] - endZ) * (hit[2] - endZ)), 1.0,
                        1e-5);
        }
    }
}

TEST_F(StrandFixture, AMovingStrandIsTestedAtTheRaysTime)
{
    float velocity[3] = {0, 2, 0};
    v[0].velocity = v[1].velocity = velocity;
    Ray still(&surface, &segment, -5, 1, 1, 1, 0, 0);
    Ray moving(&surface, &segment, -5, 1, 1, 1, 0, 0);
    GeoStrandHit(&still.ray, &span, 1);
    GeoStrandHitMoving(&moving.ray, &span, 1);
    // At time 0 the moving test is the static one (the ray grazes: miss).
    EXPECT_EQ(still.ray.farDist, moving.ray.farDist);
    Ray later(&surface, &segment, -5, 1, 1, 1, 0, 0);
    later.ray.time = 0.5f;
    GeoStrandHitMoving(&later.ray, &span, 1);
    ASSERT_EQ(later.hit.surface, &surface);
    EXPECT_NEAR(later.ray.farDist, 4.0, 1e-6);
}

} // namespace
