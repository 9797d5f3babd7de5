// The subdivision type records, the per-mesh levels and their events, the
// process-wide defaults and the edge-weight map of new meshes.
#include <algorithm>

#include <capture.h>

#include <sollum/guid.h>
#include <sollum/xcom.h>
#include <ztsubd.h>

#include <quillon/meshiface.h>

#include "ptch_fixture.h"

namespace {

using PtchLevelTest = SubdTest;
using Codes = std::vector<uint32_t>;

// The announcement 0x140000 comes first (the mesh port may pass it on more
// than once), the parameter event 0x100 once, last.
void ExpectBothEvents(const EventLog& log)
{
    Codes codes = log.Codes("mesh");
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), 0x140000u);
    EXPECT_EQ(codes.back(), 0x100u);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x100u), 1);
}

TEST_F(PtchLevelTest, RecordsAndTheUnregisteredPatchRecord)
{
    EXPECT_EQ(PolyTypeCodeLookup(POLY_PATCH), Subd());
    EXPECT_EQ(PolyTypeLookup("patch"), Subd());
    PolyType* patch = PTCHPolyType();
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->flags, 25u);
    EXPECT_EQ(patch->metaChangeMask, 3619u);
    EXPECT_EQ(patch->metaDeleteMask, 0u);
    EXPECT_NE(PolyTypeCodeLookup(POLY_PATCH), patch);
    for (uint32_t code : {POLY_SUBDIV, POLY_SPATCH, POLY_PSUBDIV})
        EXPECT_EQ(PolyTypeCodeLookup(code)->metaDeleteMask, 0u);
    // Every new mesh has the public edge-weight map.
    EXPECT_NE(VMapFindPublic(mesh, VMAP_SUBDIV, "Subdivision", 0), nullptr);
}

TEST_F(PtchLevelTest, SubdivLevelsClampWarnAndSendBothEvents)
{
    EventLog log(true);
    log.AttachMesh(mesh);
    EXPECT_EQ(SUBDSetLevel(mesh, 0), 0);
    EXPECT_EQ(SUBDGetLevel(mesh), 1);
    ExpectBothEvents(log);
    EXPECT_EQ(SUBDSetLevel(mesh, 30), 30);
    EXPECT_EQ(SUBDGetLevel(mesh), 24);
    {
        DebugCapture capture;
        DBenable(1);
        EXPECT_EQ(SUBDSetLevel(mesh, 60), 60);
        EXPECT_NE(capture.str().find("quillon/ptch"), std::string::npos);
        EXPECT_NE(capture.str().find("SUBD level set to ridiculous value!"), std::string::npos);
    }
    SUBDSetLinearUV(mesh, 1);
    EXPECT_EQ(SUBDGetLinearUV(mesh), 1);
    log.DetachMesh();
}

TEST_F(PtchLevelTest, PatchAndSplinePatchLevelsClampTo4095)
{
    struct Row
    {
        int (*set)(Mesh*, int);
        int (*get)(Mesh*);
        int initial;
    } rows[] = {{PTCHSetLevel, PTCHGetLevel, 2}, {SPCHSetLevel, SPCHGetLevel, 16}};
    for (const Row& r : rows) {
        EXPECT_EQ(r.get(mesh), r.initial);
        EXPECT_EQ(r.set(mesh, 5000), 4095);
        EXPECT_EQ(r.set(mesh, 0), 1);
        EXPECT_EQ(r.set(mesh, -7), 1);
        EXPECT_EQ(r.get(mesh), 1);
    }
    // Setting the current level again still sends both events.
    EventLog log(true);
    log.AttachMesh(mesh);
    EXPECT_EQ(SPCHSetLevel(mesh, 1), 1);
    ExpectBothEvents(log);
    log.DetachMesh();
}

TEST_F(PtchLevelTest, DefaultsFeedNewMeshes)
{
    EXPECT_EQ(SUBDGetLevel(mesh), 2); // its levels record is made here
    EXPECT_EQ(SUBDGetDefaultLevel(0), 2);
    EXPECT_EQ(SUBDGetDefaultLevel(1), 2);
    EXPECT_EQ(PTCHGetDefaultLevel(1), 2);
    EXPECT_EQ(SPCHGetDefaultLevel(0), 16);
    EXPECT_EQ(SUBDSetDefaultLevel(0, 1), 1);
    EXPECT_EQ(SUBDGetDefaultLevel(1), 1);
    EXPECT_EQ(SUBDGetDefaultLevel(0), 2);
    EXPECT_EQ(SUBDSetDefaultLevel(99, 0), 24);
    EXPECT_EQ(PTCHSetDefaultLevel(5000, 0), 4095);
    EXPECT_EQ(SPCHSetDefaultLevel(-1, 1), 1);
    Mesh* other = MeshCreate();
    EXPECT_EQ(SUBDGetLevel(other), 24);
    EXPECT_EQ(PTCHGetLevel(other), 4095);
    EXPECT_EQ(PolyTypeGetLevels(other)->spatchLevel[1], 1);
    EXPECT_EQ(SUBDGetLevel(mesh), 2); // made before
    MeshDestroy(other);
    SUBDSetDefaultLevel(2, 0);
    SUBDSetDefaultLevel(2, 1);
    PTCHSetDefaultLevel(2, 0);
    SPCHSetDefaultLevel(16, 1);
}

TEST_F(PtchLevelTest, TheMeshObjectsAnswerTheSubdInterface)
{
    ASSERT_EQ(IZtMeshStartup(), 1);
    std::vector<MeshVertex*> v = Cube();
    ASSERT_NE(Layer(), nullptr);
    for (int writable : {0, 1}) {
        void* object = MeshToExportNEW(mesh, writable);
        ASSERT_NE(object, nullptr);
        auto* subd = static_cast<IZtSubdMeshTable**>(XObjectQuery(object, GUIDLookup(ZT_GUID_SUBDMESH)));
        ASSERT_NE(subd, nullptr);
        float out[27];
        EXPECT_EQ((*subd)->VertexCorner(subd, v[0], out), ZTe_OK);
        EXPECT_VEC3(out, Rec(v[0])->limit[0], Rec(v[0])->limit[1], Rec(v[0])->limit[2]);
        EXPECT_EQ((*subd)->CornerPatch(subd, MeshPolByIndex(mesh, 0), 4, out), ZTe_OUTOFBOUNDS);
        EXPECT_EQ((*subd)->CornerPatch(subd, MeshPolByIndex(mesh, 0), 0, out), ZTe_OK);
        EXPECT_VEC3(out, Rec(v[0])->limit[0], Rec(v[0])->limit[1], Rec(v[0])->limit[2]);
        XObjectRelease(subd);
        XObjectRelease(object);
    }
    MeshVertex* f[3] = {Vertex(mesh, 5, 0), Vertex(mesh, 6, 0), Vertex(mesh, 6, 1)};
    MeshPolygon* face = MeshNewPolygon(mesh, Face(), 3, f, 0);
    Changed();
    void* object = MeshToExportNEW(mesh, 0);
    auto* subd = static_cast<IZtSubdMeshTable**>(XObjectQuery(object, GUIDLookup(ZT_GUID_SUBDMESH)));
    ASSERT_NE(subd, nullptr);
    float out[27];
    EXPECT_EQ((*subd)->CornerPatch(subd, face, 0, out), ZTe_NOTFOUND);
    EXPECT_EQ((*subd)->VertexCorner(subd, f[0], out), ZTe_NOTFOUND);
    XObjectRelease(subd);
    XObjectRelease(object);
    IZtMeshShutdown();
}

} // namespace
