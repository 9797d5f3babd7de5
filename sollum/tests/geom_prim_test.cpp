// Primitive shapes: setters and the corner box, containment, ray hits of
// every shape, the closest-approach option and sub-object lists.
#include <gtest/gtest.h>

#include <assert_made.h>

#include <math.h>

#include <sollum/ckpt.h>
#include <sollum/geomprim.h>
#include <sollum/heap.h>

namespace {

void ExpectVec(const double* got, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(got[0], x, tol);
    EXPECT_NEAR(got[1], y, tol);
    EXPECT_NEAR(got[2], z, tol);
}

struct Prim
{
    PrimObj* p;
    explicit Prim(int type)
        : p(PrimObjCreate(type, nullptr))
    {}
    ~Prim() { PrimObjDestroy(p); }
    PrimObj* operator->() const { return p; }
    operator PrimObj*() const { return p; }
};

TEST(PrimObj, CreateAndAccessors)
{
    int tag = 0;
    PrimObj* p = PrimObjCreate(PRIM_CUBE, &tag);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PrimObjType(p), PRIM_CUBE);
    EXPECT_EQ(PrimObjData(p), &tag);
    double x, y, z;
    PCubeSize(p, &x, &y, &z);
    EXPECT_EQ(x + y + z, 3.0);
    EXPECT_TRUE(MatrixIsIdent(PrimObjXfrm(p)));
    EXPECT_TRUE(MatrixIsIdent(PrimObjIXfrm(p)));
    EXPECT_EQ(PrimObjRotated(p), 0);
    ExpectVec(p->corner[0], 0, 0, 0, 0);
    ExpectVec(p->corner[1], 0, 0, 0, 0);
    PrimObjSetIndex(p, 17);
    EXPECT_EQ(PrimObjIndex(p), 17);
    PrimObjSetType(p, PRIM_PLANE);
    PPlaneSetAxis(p, 1);
    EXPECT_EQ(PPlaneAxis(p), 1);
    PPlaneSetSize(p, 4);
    EXPECT_EQ(PPlaneSize(p), 4.0);
    ExpectVec(p->corner[1], 0, 0, 0, 0); // the plane's size leaves the box
    PConeSetSize(p, 0.5, 1, 2);
    double a, lo, hi;
    PConeSize(p, &a, &lo, &hi);
    EXPECT_EQ(a + lo + hi, 3.5);
    PCylinderSetSize(p, 2, 5);
    double r, h;
    PCylinderSize(p, &r, &h);
    EXPECT_EQ(r, 2.0);
    EXPECT_EQ(h, 5.0);
    EXPECT_EQ(p->lower, 0.0);
    PrimObjDestroy(p);

    // A failed allocation passes to the caller's frame.
    StdSetAllocFailHook([](size_t) { return 1; });
    bool failed = false;
    CkptFrame([] { return PrimObjCreate(PRIM_SPHERE, nullptr); },
              [&]() -> PrimObj* {
                  failed = true;
                  return nullptr;
              });
    StdSetAllocFailHook(nullptr);
    EXPECT_TRUE(failed);
    EXPECT_EQ(CkptLatchCode(), ZTe_OUTOFMEMORY);
}

TEST(PrimObj, CornerBoxFollowsPositionAndRotation)
{
    Prim c(PRIM_CUBE);
    ASSERT_MADE(c);
    const double pos[3] = {10, 0, 0};
    PrimObjSetPos(c, pos);
    PCubeSetSize(c, 2, 1, 0.5);
    ExpectVec(c->corner[0], 8, -1, -0.5);
    ExpectVec(c->corner[1], 12, 1, 0.5);
    const double pos2[3] = {0, 5, 0}, pos3[3] = {1, 1, 1};
    PrimObjSetPos(c, pos2);
    PrimObjSetPos(c, pos3);
    ExpectVec(c->corner[0], -1, 0, 0.5);
    ExpectVec(c->corner[1], 3, 2, 1.5);

    // Turned a quarter about y: the box turns about the position and keeps
    // enclosing the shape.
    const double quarter[3] = {M_PI / 2, 0, 0};
    PrimObjSetRot(c, quarter);
    EXPECT_EQ(PrimObjRotated(c), 1);
    ExpectVec(c->corner[0], 0.5, 0, -1);
    ExpectVec(c->corner[1], 1.5, 2, 3);
    double back[3];
    PrimObjRot(c, back);
    ExpectVec(back, M_PI / 2, 0, 0, 0);

    // A cylinder turned by 45 degrees about z, away from the origin.
    Prim cyl(PRIM_CYLINDER);
    ASSERT_MADE(cyl);
    const double at[3] = {5, 5, 5};
    PrimObjSetPos(cyl, at);
    PCylinderSetSize(cyl, 1, 2);
    const double bank[3] = {0, 0, M_PI / 4};
    PrimObjSetRot(cyl, bank);
    const double e = sqrt(2.0);
    ExpectVec(cyl->corner[0], 5 - e, 5 - e, 3);
    ExpectVec(cyl->corner[1], 5 + e, 5 + e, 7);
    for (int i = 0; i < 3; i++)
        EXPECT_LE(cyl->corner[0][i], cyl->corner[1][i]);

    SSubObj sub;
    PrimObjToSSubObj(&sub, cyl);
    EXPECT_EQ(sub.prim, cyl.p);
    EXPECT_FLOAT_EQ(sub.box[0], float(5 - e));
    EXPECT_FLOAT_EQ(sub.box[5], 7.0f);

    // Zero angles: not rotated.
    const double none[3] = {0, 0, 0};
    PrimObjSetRot(cyl, none);
    EXPECT_EQ(PrimObjRotated(cyl), 0);
    ExpectVec(cyl->corner[0], 4, 4, 3);
}

TEST(PrimObj, SetXfrmAndSingularMatrices)
{
    Prim s(PRIM_SPHERE);
    ASSERT_MADE(s);
    const double scale[9] = {2, 0, 0, 0, 4, 0, 0, 0, 0.5};
    PSphereSetSize(s, 1, 1, 2);
    EXPECT_EQ(PrimObjSetXfrm(s, scale), -1);
    EXPECT_EQ(PrimObjRotated(s), 1);
    EXPECT_DOUBLE_EQ(PrimObjIXfrm(s)[4], 0.25);
    // The corner box of a sized primitive follows the new transform.
    ExpectVec(s->corner[0], -2, -4, -1);
    ExpectVec(s->corner[1], 2, 4, 1);
    const double singular[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(PrimObjSetXfrm(s, singular), 0);
    EXPECT_EQ(PrimObjRotated(s), 1);
    EXPECT_DOUBLE_EQ(PrimObjIXfrm(s)[4], 0.25);
    EXPECT_EQ(PrimObjXfrm(s)[4], 0.0);
}

TEST(PrimObj, Containment)
{
    Prim s(PRIM_SPHERE);
    ASSERT_MADE(s);
    const double pos[3] = {1, 1, 1};
    PrimObjSetPos(s, pos);
    PSphereSetSize(s, 2, 1, 1);
    const double in[3] = {2.9, 1, 1}, out[3] = {1, 2.1, 1}, edge[3] = {3, 1, 1};
    EXPECT_EQ(InsidePrimObj(s, in), 1);
    EXPECT_EQ(InsidePrimObj(s, out), 0);
    EXPECT_EQ(InsidePrimObj(s, edge), 1);
    const double turn[3] = {0, 0, M_PI / 2}; // the long axis now runs along y
    PrimObjSetRot(s, turn);
    EXPECT_EQ(InsidePrimObj(s, in), 0);
    EXPECT_EQ(InsidePrimObj(s, out), 1);

    Prim c(PRIM_CUBE);

    ASSERT_MADE(c);
    PCubeSetSize(c, 1, 1, 1);
    const double corner[3] = {1, -1, 1}, beyond[3] = {1, -1, 1.01};
    EXPECT_EQ(InsidePrimObj(c, corner), 1);
    EXPECT_EQ(InsidePrimObj(c, beyond), 0);
    Prim cyl(PRIM_CYLINDER);
    ASSERT_MADE(cyl);
    const double o[3] = {0, 0, 0.5};
    EXPECT_EQ(InsidePrimObj(cyl, o), 0);
}

TEST(PrimIntersect, Planes)
{
    Prim pl(PRIM_PLANE);
    ASSERT_MADE(pl);
    PPlaneSetAxis(pl, 1);
    PPlaneSetSize(pl, 2);
    PrimHit h[3];
    const double down[3] = {0, -1, 0}, up[3] = {0, 1, 0}, side[3] = {1, 0, 0};
    const double o[3] = {1, 3, -1};
    ASSERT_EQ(PrimObjIntersect(pl, o, down, h, 0), 1);
    EXPECT_EQ(h[0].kind, 0);
    EXPECT_DOUBLE_EQ(h[0].t, 3);
    ExpectVec(h[0].world, 1, 0, -1);
    ExpectVec(h[0].localNormal, 0, 1, 0);
    // The free axes in increasing order, x then z, give u and v.
    EXPECT_DOUBLE_EQ(h[0].u, 0.75);
    EXPECT_DOUBLE_EQ(h[0].v, 0.25);
    EXPECT_EQ(h[0].prim, pl.p);

    // Behind the origin: a negative distance, normal facing the ray.
    ASSERT_EQ(PrimObjIntersect(pl, o, up, h, 0), 1);
    EXPECT_DOUBLE_EQ(h[0].t, -3);
    ExpectVec(h[0].localNormal, 0, -1, 0);
    EXPECT_EQ(PrimObjIntersect(pl, o, side, h, 0), 0);
    const double outside[3] = {3, 3, 0};
    EXPECT_EQ(PrimObjIntersect(pl, outside, down, h, 0), 0);

    // Size 0: unbounded, coordinates stay 0.
    PPlaneSetSize(pl, 0);
    ASSERT_EQ(PrimObjIntersect(pl, outside, down, h, 0), 1);
    EXPECT_EQ(h[0].u, 0.0);
    EXPECT_EQ(h[0].v, 0.0);
}

TEST(PrimIntersect, SpheresFromOutsideInsideAndOnTheSurface)
{
    Prim s(PRIM_SPHERE);
    ASSERT_MADE(s);
    const double pos[3] = {0, 0, 10};
    PrimObjSetPos(s, pos);
    PSphereSetSize(s, 1, 1, 1);
    PrimHit h[3];
    const double z[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    ASSERT_EQ(PrimObjIntersect(s, o, z, h, 0), 2);
    EXPECT_EQ(h[0].kind, 0);
    EXPECT_EQ(h[1].kind, 1);
    EXPECT_DOUBLE_EQ(h[0].t, 9);
    EXPECT_DOUBLE_EQ(h[1].t, 11);
    ExpectVec(h[0].localNormal, 0, 0, -1);
    ExpectVec(h[1].worldNormal, 0, 0, 1);
    // Normal (0,0,-1) looks along -z: angle 0, elevation 0.
    EXPECT_NEAR(h[0].u, 0.0, 1e-12);
    EXPECT_NEAR(h[0].v, 0.5, 1e-12);

    const double inside[3] = {0, 0, 10.5};
    ASSERT_EQ(PrimObjIntersect(s, inside, z, h, 0), 2);
    EXPECT_EQ(h[0].kind, 2);
    EXPECT_EQ(h[0].t, 0.0);
    ExpectVec(h[0].localNormal, 0, 0, 0, 0);
    ExpectVec(h[0].world, 0, 0, 10.5);
    EXPECT_EQ(h[1].kind, 1);
    EXPECT_DOUBLE_EQ(h[1].t, 0.5);

    const double past[3] = {0, 0, 20};
    EXPECT_EQ(PrimObjIntersect(s, past, z, h, 0), 0);
    const double beside[3] = {2, 0, 0};
    EXPECT_EQ(PrimObjIntersect(s, beside, z, h, 0), 0);

    // Starting on the surface: two bare records.
    const double on[3] = {0, 0, 9};
    ASSERT_EQ(PrimObjIntersect(s, on, z, h, 0), 2);
    EXPECT_EQ(h[0].kind, 2);
    EXPECT_EQ(h[0].t, 0.0);
    EXPECT_EQ(h[1].t, 0.0);
    EXPECT_EQ(h[1].prim, s.p);

    // An ellipsoid stretched along x, then turned onto y.
    Prim e(PRIM_SPHERE);
    ASSERT_MADE(e);
    PSphereSetSize(e, 3, 1, 1);
    const double x[3] = {1, 0, 0}, fromLeft[3] = {-10, 0, 0}, fromBelow[3] = {0, -10, 0}, y[3] = {0, 1, 0};
    ASSERT_EQ(PrimObjIntersect(e, fromLeft, x, h, 0), 2);
    EXPECT_DOUBLE_EQ(h[0].t, 7);
    const double turn[3] = {0, 0, M_PI / 2};
    PrimObjSetRot(e, turn);
    ASSERT_EQ(PrimObjIntersect(e, fromBelow, y, h, 0), 2);
    EXPECT_NEAR(h[0].t, 7, 1e-12);
    ExpectVec(h[0].world, 0, -3, 0, 1e-12);
    ExpectVec(h[0].worldNormal, 0, -1, 0, 1e-12);
}

TEST(PrimIntersect, CubesFacesEdgesAndInside)
{
    Prim c(PRIM_CUBE);
    ASSERT_MADE(c);
    PCubeSetSize(c, 1, 1, 1);
    PrimHit h[3];
    const double x[3] = {1, 0, 0}, o[3] = {-5, 0.5, 0.25};
    ASSERT_EQ(PrimObjIntersect(c, o, x, h, 0), 2);
    EXPECT_DOUBLE_EQ(h[0].t, 4);
    EXPECT_DOUBLE_EQ(h[1].t, 6);
    ExpectVec(h[0].localNormal, -1, 0, 0, 0);
    ExpectVec(h[1].localNormal, -1, 0, 0, 0); // faces the ray
    EXPECT_DOUBLE_EQ(h[0].u, 0.75);           // y
    EXPECT_DOUBLE_EQ(h[0].v, 0.625);          // z
    EXPECT_EQ(h[0].kind, 0);
    EXPECT_EQ(h[1].kind, 1);

    // Inside: one exit hit of kind 0.
    const double in[3] = {0, 0, 0};
    ASSERT_EQ(PrimObjIntersect(c, in, x, h, 0), 1);
    EXPECT_EQ(h[0].kind, 0);
    EXPECT_DOUBLE_EQ(h[0].t, 1);

    // Through an edge: each distinct crossing once.
    const double s = sqrt(0.5);
    const double diag[3] = {s, s, 0}, from[3] = {-3, -3, 0};
    ASSERT_EQ(PrimObjIntersect(c, from, diag, h, 0), 2);
    EXPECT_NEAR(h[0].t, 2 * sqrt(2.0), 1e-12);
    EXPECT_NEAR(h[1].t, 4 * sqrt(2.0), 1e-12);
    // Touching only an edge from outside: the same point twice is one hit.
    const double graze[3] = {-2, 0, 0}, slant[3] = {s, s, 0};
    ASSERT_EQ(PrimObjIntersect(c, graze, slant, h, 0), 1);
    ExpectVec(h[0].world, -1, 1, 0, 1e-12);

    const double miss[3] = {-5, 2, 0};
    EXPECT_EQ(PrimObjIntersect(c, miss, x, h, 0), 0);
}

TEST(PrimIntersect, Cones)
{
    Prim k(PRIM_CONE);
    ASSERT_MADE(k);
    PConeSetSize(k, M_PI / 4, 1, 3); // radius equals height
    PrimHit h[3];
    const double x[3] = {1, 0, 0}, o[3] = {-10, 0, 2};
    ASSERT_EQ(PrimObjIntersect(k, o, x, h, 0), 2);
    EXPECT_DOUBLE_EQ(h[0].t, 8);
    EXPECT_DOUBLE_EQ(h[1].t, 12);
    const double c = sqrt(0.5);
    ExpectVec(h[0].localNormal, -c, 0, -c);
    EXPECT_NEAR(h[0].u, 2.0 / 3.0, 1e-12);

    // Down the axis from above: the upper cap and the lower cap.
    const double down[3] = {0, 0, -1}, above[3] = {0.5, 0, 10};
    ASSERT_EQ(PrimObjIntersect(k, above, down, h, 0), 2);
    EXPECT_DOUBLE_EQ(h[0].t, 7);
    ExpectVec(h[0].localNormal, 0, 0, 1);
    EXPECT_DOUBLE_EQ(h[1].t, 9);
    ExpectVec(h[1].localNormal, 0, 0, -1);

    // Passing below the lower bound: a miss.
    const double low[3] = {-10, 0, 0.5};
    EXPECT_EQ(PrimObjIntersect(k, low, x, h, 0), 0);

    // Behind the ray: negative side distances, the first becomes kind 2 at 0.
    const double ahead[3] = {10, 0, 2};
    ASSERT_EQ(PrimObjIntersect(k, ahead, x, h, 0), 2);
    EXPECT_EQ(h[0].kind, 2);
    EXPECT_EQ(h[0].t, 0.0);
    EXPECT_DOUBLE_EQ(h[1].t, -8);
}

TEST(PrimIntersect, Cylinders)
{
    Prim cy(PRIM_CYLINDER);
    ASSERT_MADE(cy);
    PCylinderSetSize(cy, 1, 2);
    PrimHit h[3];
    const double x[3] = {1, 0, 0}, o[3] = {-5, 0, 1};
    ASSERT_EQ(PrimObjIntersect(cy, o, x, h, 0), 2);
    EXPECT_DOUBLE_EQ(h[0].t, 4);
    EXPECT_DOUBLE_EQ(h[1].t, 6);
    ExpectVec(h[0].localNormal, -1, 0, 0);
    EXPECT_DOUBLE_EQ(h[0].u, 0.5);
    EXPECT_DOUBLE_EQ(h[0].v, 1.0); // XYAngle(-1, 0) = pi

    // From inside, slanting up through the top cap.
    double d[3] = {0.1, 0, 1};
    VNormalize(d);
    const double in[3] = {0, 0, 1};
    ASSERT_EQ(PrimObjIntersect(cy, in, d, h, 0), 2);
    EXPECT_EQ(h[0].kind, 2);
    EXPECT_EQ(h[0].t, 0.0);
    EXPECT_EQ(h[1].kind, 1);
    EXPECT_DOUBLE_EQ(h[1].local[2], 2.0);
    ExpectVec(h[1].localNormal, 0, 0, 1);

    // Along the axis: through both caps from outside, one cap from inside,
    // nothing beside the tube or behind.
    const double up[3] = {0, 0, 1}, below[3] = {0.5, 0, -3};
    ASSERT_EQ(PrimObjIntersect(cy, below, up, h, 0), 2);
    EXPECT_DOUBLE_EQ(h[0].t, 3);
    ExpectVec(h[0].localNormal, 0, 0, -1);
    EXPECT_EQ(h[0].kind, 0);
    EXPECT_DOUBLE_EQ(h[1].t, 5);
    EXPECT_EQ(h[1].kind, 1);
    const double inside[3] = {0.5, 0, 1.5};
    ASSERT_EQ(PrimObjIntersect(cy, inside, up, h, 0), 2);
    EXPECT_EQ(h[0].kind, 2);
    EXPECT_DOUBLE_EQ(h[1].t, 0.5);
    const double beside[3] = {1.5, 0, -3}, above[3] = {0.5, 0, 5};
    EXPECT_EQ(PrimObjIntersect(cy, beside, up, h, 0), 0);
    EXPECT_EQ(PrimObjIntersect(cy, above, up, h, 0), 0);

    // Over the top: a miss.
    const double over[3] = {-5, 0, 3};
    EXPECT_EQ(PrimObjIntersect(cy, over, x, h, 0), 0);
}

TEST(PrimIntersect, ClosestApproachOption)
{
    Prim s(PRIM_SPHERE);
    ASSERT_MADE(s);
    PSphereSetSize(s, 1, 1, 1);
    PrimHit h[3];
    const double z[3] = {0, 0, 1}, o[3] = {0.5, 0, -5};
    ASSERT_EQ(PrimObjIntersect(s, o, z, h, 1), 3);
    EXPECT_EQ(h[0].kind, 0);
    EXPECT_EQ(h[1].kind, 3);
    EXPECT_EQ(h[2].kind, 1);
    EXPECT_DOUBLE_EQ(h[1].t, 5);
    ExpectVec(h[1].local, 0.5, 0, 0);
    ExpectVec(h[1].localNormal, 0, 0, 1);
    const double chord = 2 * sqrt(0.75);
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(h[k].chord, chord, 1e-12) << k;

    const double miss[3] = {5, 0, -5};
    EXPECT_EQ(PrimObjIntersect(s, miss, z, h, 1), 0);
}

TEST(SSubObjList, BothModesSortedByDistance)
{
    Prim a(PRIM_SPHERE), b(PRIM_CUBE);
    ASSERT_MADE(a);
    ASSERT_MADE(b);
    const double pa[3] = {0, 0, 10}, pb[3] = {0, 0, 4};
    PrimObjSetPos(a, pa);
    PSphereSetSize(a, 1, 1, 1);
    PrimObjSetPos(b, pb);
    PCubeSetSize(b, 1, 1, 1);
    PrimObjSetIndex(a, 1);
    PrimObjSetIndex(b, 2);
    SSubObj sa, sb;
    PrimObjToSSubObj(&sa, a);
    PrimObjToSSubObj(&sb, b);
    SSubObj* list[] = {&sa, &sb, nullptr};
    const double o[3] = {0, 0, 0}, z[3] = {0, 0, 1};

    PrimHit out[6];
    ASSERT_EQ(SSubObjListIntersect(list, o, z, out, 0, 1), 4);
    const double want[4] = {3, 5, 9, 11};
    const int owner[4] = {2, 2, 1, 1};
    for (int k = 0; k < 4; k++) {
        EXPECT_DOUBLE_EQ(out[k].t, want[k]) << k;
        EXPECT_EQ(out[k].index, owner[k]) << k;
    }
    EXPECT_EQ(out[0].prim, b.p);

    // Box mode: the sphere becomes its box (9 to 11 along z as well).
    ASSERT_EQ(SSubObjListIntersect(list, o, z, out, 0, 0), 4);
    for (int k = 0; k < 4; k++) {
        EXPECT_DOUBLE_EQ(out[k].t, want[k]) << k;
        EXPECT_EQ(out[k].prim, nullptr);
    }

    // With the closest option every hit list grows by one record.
    ASSERT_EQ(SSubObjListIntersect(list, o, z, out, 1, 1), 6);
    for (int k = 1; k < 6; k++)
        EXPECT_LE(out[k - 1].t, out[k].t);

    SSubObj* empty[] = {nullptr};
    EXPECT_EQ(SSubObjListIntersect(empty, o, z, out, 0, 1), 0);
}

} // namespace
