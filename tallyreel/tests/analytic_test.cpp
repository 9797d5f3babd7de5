// analytic_test.cpp -- analytic face and edge objects: stream forms per
// class, defaults, construction from values, copies and clones by kind.
#include <gtest/gtest.h>

#include <memory>

#include <tallyreel/analytic.h>

#include <docwriter/wirerecords.h>

#include "testobj.h"

using docwriter::AnalyticEdgeForm;
using docwriter::AnalyticFaceForm;
using docwriter::ArchiveWriter;
using docwriter::Bytes;

TEST(Analytic, FacesReadTheirFieldsInOrder)
{
    AnalyticEdgeForm line, circle, ellipse, plain;
    line.own = {1, 2, 3, 0, 0, 1};
    circle.className = "gcFCCircle_c";
    circle.own = {4, 5, 6, 2.5, 0, 1, 0};
    ellipse.className = "gcFCEllipse_c";
    ellipse.own = {7, 8, 9, 3, 1, 1, 0, 0, 0, 1, 0};
    plain.className = "gcFCEdgeData_c";

    AnalyticFaceForm torus{"gcFCTorus_c", {line, circle, ellipse, plain}, {1, 2, 3, 5.0, 0, 0, 1, 0.75}};
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteAnalyticFace(w, torus); });
    VersionedStream s(bytes, 5000);
    auto* face = s.ar.readObject<gcFCAnalyticData_c>();
    s.expectSentinelAndEnd();
    ASSERT_EQ(face->getKind(), 4);
    auto* t = static_cast<gcFCTorus_c*>(face);
    ExpectNear(t->centre, gcVec3_c(1, 2, 3));
    EXPECT_EQ(t->radius, 5.0); // radius, axis, second radius
    ExpectNear(t->axis, gcVec3_c(0, 0, 1));
    EXPECT_EQ(t->secondRadius, 0.75);
    ASSERT_EQ(t->edges.size(), 4u);
    EXPECT_EQ(t->edges[0]->getKind(), 0);
    EXPECT_EQ(t->edges[0]->firstInteger, 1);
    EXPECT_EQ(t->edges[0]->secondInteger, 2);
    EXPECT_EQ(t->edges[0]->box.radius, 0.5);
    ExpectNear(static_cast<gcFCLine_c*>(t->edges[0])->direction, gcVec3_c(0, 0, 1));
    EXPECT_EQ(static_cast<gcFCCircle_c*>(t->edges[1])->radius, 2.5);
    ExpectNear(static_cast<gcFCCircle_c*>(t->edges[1])->axis, gcVec3_c(0, 1, 0));
    auto* e = static_cast<gcFCEllipse_c*>(t->edges[2]);
    EXPECT_EQ(e->firstRadius, 3);
    EXPECT_EQ(e->secondRadius, 1);
    ExpectNear(e->secondAxis, gcVec3_c(0, 1, 0));
    EXPECT_EQ(t->edges[3]->getKind(), 3);

    // Clones copy edges by kind; the plain edge becomes a null entry.
    std::unique_ptr<gcFCAnalyticData_c> copy(face->clone());
    ASSERT_EQ(copy->getKind(), 4);
    ASSERT_EQ(copy->edges.size(), 4u);
    EXPECT_NE(copy->edges[0], t->edges[0]);
    EXPECT_EQ(static_cast<gcFCCircle_c*>(copy->edges[1])->radius, 2.5);
    EXPECT_EQ(static_cast<gcFCEllipse_c*>(copy->edges[2])->firstRadius, 3);
    EXPECT_EQ(copy->edges[3], nullptr);
    EXPECT_EQ(static_cast<gcFCTorus_c*>(copy.get())->secondRadius, 0.75);

    // Assignment replaces the edges (the clone's own are freed).
    gcFCTorus_c other;
    other = *static_cast<gcFCTorus_c*>(copy.get());
    EXPECT_EQ(other.edges.size(), 4u);
    other.assignEdges(gcFCAnalyticData_c());
    EXPECT_TRUE(other.edges.empty());
    EXPECT_EQ(other.radius, 5.0);
}

TEST(Analytic, OtherFacesAndDefaults)
{
    const AnalyticFaceForm cylinder{"gcFCCylinder_c", {}, {1, 1, 1, 0, 1, 0, 4.5, 0}};
    const AnalyticFaceForm cone{"gcFCCone_c", {}, {0, 0, 0, 0, 0, 1, 0.25, 3}};
    const AnalyticFaceForm plane{"gcFCPlane_c", {}, {0, 0, 7, 0, 0, -1}};
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) {
        docwriter::WriteAnalyticFace(w, cylinder);
        docwriter::WriteAnalyticFace(w, cone);
        docwriter::WriteAnalyticFace(w, plane);
    });
    VersionedStream s(bytes, 5000);
    auto* cyl = s.ar.readObject<gcFCCylinder_c>();
    auto* con = s.ar.readObject<gcFCCone_c>();
    auto* pla = s.ar.readObject<gcFCPlane_c>();
    s.expectSentinelAndEnd();
    EXPECT_EQ(cyl->radius, 4.5);
    ExpectNear(cyl->axis, gcVec3_c(0, 1, 0));
    EXPECT_EQ(con->first, 0.25);
    EXPECT_EQ(con->second, 3);
    ExpectNear(pla->normal, gcVec3_c(0, 0, -1));

    const gcFCCylinder_c defaultCylinder;
    EXPECT_EQ(defaultCylinder.radius, 0.01);
    ExpectNear(defaultCylinder.axis, gcVec3_c(0, 0, 1));
    EXPECT_EQ(gcFCCone_c().first, -2.0);
    EXPECT_TRUE(gcFCEdgeData_c().box.isEmpty());
    EXPECT_EQ(gcFCAnalyticData_c().clone(), nullptr);

    ExpectNear(gcFCPlane_c(gcVec3_c(), gcVec3_c(0, 0, 2)).normal, gcVec3_c(0, 0, 1));
    ExpectNear(gcFCPlane_c(gcVec3_c(), gcVec3_c(0, 0, 0)).normal, gcVec3_c(0, 0, 0));
    const gcFCTorus_c torus(gcVec3_c(1, 0, 0), gcVec3_c(0, 0, 1), 2, 0.5);
    EXPECT_EQ(torus.radius, 2);
    EXPECT_EQ(torus.secondRadius, 0.5);
}

TEST(Analytic, EdgeOfAnotherClassAndCutsFail)
{
    AnalyticFaceForm face{"gcFCSphere_c", {AnalyticEdgeForm{}}, {1, 2, 3, 4}};
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteAnalyticFace(w, face); });
    ExpectEveryCutEndsAtEndOfFile(bytes, 5000, [](CArchive& ar) { ar.readObject<gcFCAnalyticData_c>(); });

    // A face where the list holds another face: the bad-class exception.
    ArchiveWriter w;
    w.beginObject("gcFCPlane_c", 1);
    w.count(1);
    docwriter::WriteAnalyticFace(w, AnalyticFaceForm{"gcFCPlane_c", {}, {0, 0, 0, 0, 0, 1}});
    w.raw(Bytes(48, 0));
    EXPECT_EQ(ReadCause(w.bytes(), 5000, [](CArchive& ar) { ar.readObject<gcFCAnalyticData_c>(); }),
              CArchiveException::badClass);
}
