// The polygon type registry: the built-in records in registration order,
// lookups by code and name, the visible-type list, counted start and stop,
// and the levels record of a mesh.
#include <capture.h>

#include "mesh_fixture.h"

namespace {

using PolyTypeTest = MeshTest;

TEST_F(PolyTypeTest, BuiltInTypesAreRegisteredInOrder)
{
    struct Row
    {
        uint32_t code;
        const char* name;
        uint32_t flags;
        uint32_t changeMask;
    } rows[] = {
        {POLY_FACE, "face", 0x3, 0xab},         {POLY_SUBDIV, "subdiv", 0x9, 0x2bb},
        {POLY_CURVE, "curve", 0x4, 0xa3},       {POLY_BEZIER, "bezier", 0xc, 0xa3},
        {POLY_SPATCH, "spatch", 0x9, 0xe23},    {POLY_TEXT, "text", 0x1, 0x27},
        {POLY_PSUBDIV, "psubdiv", 0x29, 0xbbb},
    };
    uint32_t codes[8];
    ASSERT_EQ(PolyTypeList(codes, nullptr), 7);
    EXPECT_EQ(PolyTypeList(nullptr, nullptr), 7);
    EXPECT_EQ(codes[7], 0u);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(rows[i].name);
        PolyType* type = PolyTypeCodeLookup(rows[i].code);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(codes[i], rows[i].code);
        EXPECT_EQ(type->index, i);
        EXPECT_STREQ(type->name, rows[i].name);
        EXPECT_EQ(type->flags, rows[i].flags);
        EXPECT_EQ(type->metaChangeMask, rows[i].changeMask);
        EXPECT_EQ(PolyTypeLookup(rows[i].name), type);
        EXPECT_EQ(PolyTypeGetID(type), rows[i].code);
    }
    EXPECT_EQ(PolyTypeGetID(nullptr), 0u);

    // A filter keeps registration order, not its own.
    const uint32_t filter[] = {POLY_CURVE, POLY_FACE, 0};
    uint32_t out[3] = {1, 1, 1};
    EXPECT_EQ(PolyTypeList(out, filter), 2);
    EXPECT_EQ(out[0], POLY_FACE);
    EXPECT_EQ(out[1], POLY_CURVE);
    EXPECT_EQ(out[2], 0u);
    const uint32_t empty[] = {0};
    EXPECT_EQ(PolyTypeList(nullptr, empty), 0);
}

TEST_F(PolyTypeTest, PatchIsTheSubdivisionTypeAndUnknownNamesAreReported)
{
    PolyType* subdiv = PolyTypeCodeLookup(POLY_SUBDIV);
    EXPECT_EQ(PolyTypeCodeLookup(POLY_PATCH), subdiv);
    EXPECT_EQ(PolyTypeLookup("patch"), subdiv);
    EXPECT_EQ(PolyTypeCodeLookup(ZT_ID4('N', 'O', 'N', 'E')), nullptr);

    DebugCapture capture;
    DBenable(1);
    EXPECT_EQ(PolyTypeLookup("Patch"), nullptr); // names are case-sensitive
    EXPECT_EQ(capture.str(), "#[fail] <quillon/poly>:2167 Unknown Poly Type Patch\n");
    capture.clear();
    EXPECT_EQ(PolyTypeLookup(nullptr), nullptr);
    EXPECT_EQ(capture.str(), "#[fail] <quillon/poly>:2167 Unknown Poly Type \n");
    DBenable(0);
}

TEST_F(PolyTypeTest, VisibleTypesAreThoseOfPolygonsNotHidden)
{
    Mesh* mesh = MeshCreate();
    MeshVertex* v[3] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* curve = MeshNewPolygon(mesh, Curve(), 2, v, 0);
    MeshPolygon* face = MeshNewPolygon(mesh, Face(), 3, v, 0);
    MeshMarkPolygon(curve, MESH_MARK_HIDE);
    MeshMarkPolygon(face, MESH_MARK_HIDE);
    OrdArray* visible = PolyTypeVisibleList(mesh);
    ASSERT_NE(visible, nullptr);
    EXPECT_EQ(visible->count, 0u);

    // Showing them again is a change the list hears.
    MeshMarkPolygon(curve, static_cast<uint32_t>(MESH_MARK_HIDE) << 16);
    MeshMarkPolygon(face, static_cast<uint32_t>(MESH_MARK_HIDE) << 16);
    MeshChangeEvent(mesh, 0x40);
    visible = PolyTypeVisibleList(mesh);
    ASSERT_EQ(visible->count, 2u);
    EXPECT_EQ(OrdAt<PolyType>(visible, 0), Face()); // registration order
    EXPECT_EQ(OrdAt<PolyType>(visible, 1), Curve());
    EXPECT_EQ(Face()->flags & POLYTYPE_SCRATCH, 0u);
    PolyTypeValidate(mesh);
    MeshDestroy(mesh);
}

TEST_F(PolyTypeTest, EachRootMeshHasOneLevelsRecord)
{
    Mesh* mesh = MeshCreate();
    PolyTypeLevels* levels = PolyTypeGetLevels(mesh);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ(PolyTypeGetLevels(mesh), levels);
    EXPECT_EQ(levels->boundRule, 1);
    EXPECT_EQ(levels->subdivLevel[0], 2);
    EXPECT_EQ(levels->spatchLevel[0], 16);
    EXPECT_EQ(levels->currentLevel, levels->subdivLevel[0]);
    EXPECT_FLOAT_EQ(levels->curveAngle[0], 0.1047197551f);  // 6 degrees
    EXPECT_FLOAT_EQ(levels->bezierAngle[1], 0.0872664626f); // 5 degrees
    levels->linearUV = 1;
    Mesh* other = MeshCreate();
    EXPECT_EQ(PolyTypeGetLevels(other)->linearUV, 0);
    MeshDestroy(other);
    MeshDestroy(mesh);
}

TEST(PolyTypeStartTest, StartAndStopAreCounted)
{
    ASSERT_EQ(PolyTypeStartup(), 1);
    EXPECT_EQ(PolyTypeStartup(), 1);
    EXPECT_EQ(PolyTypeShutdown(), 1);
    EXPECT_EQ(PolyTypeList(nullptr, nullptr), 7); // still working
    EXPECT_NE(PolyTypeCodeLookup(POLY_FACE), nullptr);
    EXPECT_EQ(PolyTypeShutdown(), 0);
    EXPECT_EQ(PolyTypeList(nullptr, nullptr), 0);
    EXPECT_EQ(PolyTypeCodeLookup(POLY_FACE), nullptr);
    EXPECT_EQ(PolyTypeShutdown(), 0);

    // A new life registers the same records again.
    ASSERT_EQ(PolyTypeStartup(), 1);
    EXPECT_EQ(PolyTypeCodeLookup(POLY_TEXT)->index, 5);
    Mesh* mesh = MeshCreate();
    EXPECT_EQ(PolyTypeVisibleList(mesh)->count, 0u);
    MeshDestroy(mesh);
    EXPECT_EQ(PolyTypeShutdown(), 0);
}

} // namespace
