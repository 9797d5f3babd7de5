// Undo of multiresolution displacements: what is recorded and when, the
// polygon and mesh records, the record of a clear, the stroke record a
// sculpt stroke's merge leaves, and the record of a polygon a merge adds.
#include <sollum/ckpt.h>
#include <sollum/undo.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>

#include "psub_disp_fixture.h"

namespace {

class PsubUndoTest : public PsubDispTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PsubDispTest::SetUp());
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
    }
    void TearDown() override
    {
        UndoSysClear();
        PsubDispTest::TearDown();
    }

    // The local displacement of every node with a record, by index.
    std::map<uint32_t, std::array<float, 3>> Snapshot()
    {
        std::map<uint32_t, std::array<float, 3>> out;
        PSNet* net = Net();
        if (!net)
            ADD_FAILURE() << "no net";
        for (uint32_t i = 0; net && i < PSNodeCount(net); ++i)
            if (const float* d = PSDispVector(PSNodeAt(net, i)))
                out[i] = {d[0], d[1], d[2]};
        return out;
    }
    static void ExpectSame(const std::map<uint32_t, std::array<float, 3>>& a,
                           const std::map<uint32_t, std::array<float, 3>>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (auto& [i, d] : a) {
            ASSERT_EQ(b.count(i), 1u) << i;
            EXPECT_VEC3(b.at(i), d[0], d[1], d[2]);
        }
    }
    // A grid of four quads with two displaced nodes.
    void SculptedGrid(std::vector<MeshPolygon*>* quads)
    {
        ASSERT_NO_FATAL_FAILURE(Levels(2, 1));
        Grid(2, quads);
        ASSERT_EQ(quads->size(), 4u);
        for (MeshPolygon* q : *quads)
            ASSERT_NE(q, nullptr);
        ASSERT_NO_FATAL_FAILURE(
            Sculpt({{NodeNear(0.75f, 0.75f, 1), {0.0f, 0.0f, 0.3f}}, {NodeNear(1.25f, 1.25f, 1), {0.1f, 0.0f, 0.2f}}}));
    }
};

TEST_F(PsubUndoTest, NothingIsRecordedUnlessUndoRecords)
{
    std::vector<MeshPolygon*> quads;
    ASSERT_NO_FATAL_FAILURE(SculptedGrid(&quads));
    const int before = UndoNumUndo();
    PSUBPolyAddUndoAction(mesh, quads[0], 0); // no block
    PSUBMeshAddUndoAction(mesh);
    EXPECT_EQ(UndoNumUndo(), before);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    UndoSuspendBegin();
    PSUBPolyAddUndoAction(mesh, quads[0], 0);
    PSUBMeshAddUndoAction(mesh);
    EXPECT_NE(UndoBlockIsEmpty(), 0);
    UndoSuspendEnd();
    UndoBlockEnd();
}

TEST_F(PsubUndoTest, APolygonRecordWritesOnlyNodesWithoutRecords)
{
    std::vector<MeshPolygon*> quads;
    ASSERT_NO_FATAL_FAILURE(SculptedGrid(&quads));
    const uint32_t kept = NodeNear(0.75f, 0.75f, 1); // displaced, in quad 0
    const uint32_t other = NodeNear(0.5f, 0.5f, 1);  // not displaced, in quad 0
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    PSUBPolyAddUndoAction(mesh, quads[0], 0);
    UndoBlockEnd();
    ASSERT_EQ(UndoNumUndo(), 1);
    // Changed outside the history: every record goes, one comes back changed.
    for (uint32_t i = 0; i < PSNodeCount(Net()); ++i)
        PSDispRemove(PSNodeAt(Net(), i));
    const float changed[3] = {0.0f, 0.0f, 0.05f};
    memcpy(PSDispShort(At(kept), 1)->disp, changed, sizeof(changed));
    ASSERT_EQ(UndoSysUndo(0), 1); // the first call only turns the record
    EXPECT_EQ(At(other)->flags & PSN_DISP, 0);
    ASSERT_EQ(UndoSysRedo(0), 1); // the next writes what is missing
    EXPECT_VEC3(PSDispVector(At(kept)), changed[0], changed[1], changed[2]);
    ASSERT_NE(PSDispVector(At(other)), nullptr); // recorded with a zero displacement
    EXPECT_VEC3(PSDispVector(At(other)), 0.0f, 0.0f, 0.0f);
    ASSERT_NE(Poly(quads[0]), nullptr);
    EXPECT_NE(Poly(quads[0])->flags & PSP_DISPLACED, 0);
    EXPECT_EQ(At(NodeNear(1.5f, 1.5f, 1))->flags & PSN_DISP, 0); // another polygon's
}

TEST_F(PsubUndoTest, AClearIsUndoneAndRedone)
{
    std::vector<MeshPolygon*> quads;
    ASSERT_NO_FATAL_FAILURE(SculptedGrid(&quads));
    const auto sculpted = Snapshot();
    ASSERT_EQ(sculpted.size(), 2u);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    PSUBClearDisp(mesh, 0);
    UndoBlockEnd();
    EXPECT_TRUE(Snapshot().empty());
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoSysUndo(0), 1);
        ASSERT_NO_FATAL_FAILURE(ExpectSame(sculpted, Snapshot()));
        EXPECT_NEAR(At(NodeNear(0.75f, 0.75f, 1))->pos[2], 0.3f, 1e-5);
        ASSERT_EQ(UndoSysRedo(0), 1);
        EXPECT_TRUE(Snapshot().empty()) << round;
        EXPECT_NEAR(At(NodeNear(0.75f, 0.75f, 1))->pos[2], 0.0f, 1e-5);
    }
}

TEST_F(PsubUndoTest, AMeshRecordRestoresOnItsFirstCallOnly)
{
    std::vector<MeshPolygon*> quads;
    ASSERT_NO_FATAL_FAILURE(SculptedGrid(&quads));
    const auto sculpted = Snapshot();
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    PSUBMeshAddUndoAction(mesh);
    UndoBlockEnd();
    // Changed afterwards (outside the history): the undo brings back the
    // recorded state, the redo leaves it.
    for (uint32_t i = 0; i < PSNodeCount(Net()); ++i)
        PSDispRemove(PSNodeAt(Net(), i));
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(sculpted, Snapshot()));
    ASSERT_EQ(UndoSysRedo(0), 1);
    ASSERT_NO_FATAL_FAILURE(ExpectSame(sculpted, Snapshot()));
}

TEST_F(PsubUndoTest, AStrokeMergeIsUndoneAndRedone)
{
    Levels(2, 1);
    std::vector<MeshPolygon*> quads;
    Grid(2, &quads);
    const uint32_t raised = NodeNear(1.0f, 1.0f, 0); // the inner vertex: in all four quads
    const uint32_t edge = NodeNear(1.0f, 0.5f, 0);   // on the edge of quads 0 and 1
    ASSERT_EQ(PSUBEditBegin(mesh), 1);
    Mesh* stroke = MeshStrokeCreate(mesh);
    ASSERT_MADE(stroke);
    MeshSetStroke(mesh, stroke);
    for (MeshPolygon* q : quads)
        ASSERT_MADE(MeshEditPolygon(stroke, q));
    for (uint32_t i : {raised, edge}) {
        PSNode* n = At(i);
        const float to[3] = {n->pos[0], n->pos[1], n->pos[2] + 0.4f};
        PSUBSetNodePos(stroke, n, to);
    }
    PSUBStrokeMergeBegin(0x4000, 0x8000);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    MeshStrokeMerge(stroke);
    UndoBlockEnd();
    PSUBStrokeMergeEnd();
    // Nodes shared by two polygons carry the merge's mark once visited.
    EXPECT_NE(PSUBGetNodeMark(At(edge)) & 0x8000, 0u);
    MeshSetStroke(mesh, nullptr);
    MeshDestroy(stroke);
    PSUBEditEnd(mesh);
    const auto after = Snapshot();
    ASSERT_EQ(after.count(raised), 1u);
    ASSERT_EQ(after.count(edge), 1u);
    // Undo: the state before the stroke, no record left that became zero;
    // redo: the stroke again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(UndoSysUndo(0), 1);
        EXPECT_TRUE(Snapshot().empty()) << round;
        EXPECT_NEAR(At(raised)->pos[2], 0.0f, 1e-5);
        ASSERT_EQ(UndoSysRedo(0), 1);
        ASSERT_NO_FATAL_FAILURE(ExpectSame(after, Snapshot()));
        EXPECT_NEAR(At(raised)->pos[2], 0.4f, 1e-5);
    }
}

// The source's net has none of a polygon an instance makes when the merge
// adds it, so the 'PSUB' hook is driven here through another type's hook:
// the merge calls it for the polygon it adds, with the merge's step, and it
// hands a prepared polygon of the source to the 'PSUB' hook.
struct NewHookCall
{
    MeshPolygon* forward; // the 'PSUB' polygon handed on, or null
    MeshPolygon* polygon;
    Mesh* other;
    Mesh* mesh;
    int recordsAfter; // the net's displacement records once the hook ran
};
NewHookCall s_newHook;

int CountRecords(PSNet* net)
{
    int n = 0;
    for (uint32_t i = 0; net && i < PSNodeCount(net); ++i)
        n += (PSNodeAt(net, i)->flags & PSN_DISP) != 0;
    return n;
}

// Gives a node a short record of displacement (0, 0, z); false when that
// fails.
bool GiveShort(PSNode* node, float z)
{
    bool made = false;
    CkptFrame(
        [&] {
            PSDispShort(node, 1)->disp[2] = z;
            made = true;
        },
        [] {});
    return made;
}

void ForwardNew(MeshPolygon* polygon, Mesh* other, Mesh* mesh, void* step)
{
    s_newHook.polygon = polygon;
    s_newHook.other = other;
    s_newHook.mesh = mesh;
    if (s_newHook.forward)
        PolyTypeCodeLookup(POLY_PSUBDIV)->mergeNew(s_newHook.forward, other, mesh, step);
    s_newHook.recordsAfter = CountRecords(PSUBMeshNet(mesh));
}

TEST_F(PsubUndoTest, APolygonAMergeAddsTakesItsDisplacementsIntoTheMerge)
{
    ASSERT_NE(PolyTypeCodeLookup(POLY_PSUBDIV)->mergeNew, nullptr);
    std::vector<MeshPolygon*> quads;
    ASSERT_NO_FATAL_FAILURE(SculptedGrid(&quads));
    const uint32_t raised = NodeNear(0.75f, 0.75f, 1); // quad 0, displaced
    const uint32_t zeroed = NodeNear(0.5f, 0.5f, 1);   // quad 0, given a zero record
    const uint32_t far = NodeNear(1.25f, 1.25f, 1);    // another quad's
    const auto far0 = Local(At(far));
    ASSERT_NE(Poly(quads[0]), nullptr);
    ASSERT_NE(Poly(quads[1]), nullptr);
    ASSERT_NE(Poly(quads[0])->flags & PSP_DISPLACED, 0);
    ASSERT_TRUE(GiveShort(At(zeroed), 0.0f));
    Poly(quads[1])->flags |= PSP_DISPLACED; // flagged, but no node of its own displaced

    PolyType forwarding = *PolyTypeCodeLookup(POLY_FACE);
    forwarding.code = ZT_ID4('F', 'W', 'D', 'N');
    forwarding.mergeNew = ForwardNew;
    struct Case
    {
        MeshPolygon* forward;
        int recordsAfter;     // in the hook: what the 'PSUB' hook left
        bool takesQuad0;  // the records of quad 0 go into the merge's record
    };
    // A polygon without displaced nodes of its own gives no record and
    // keeps the records of its neighbours; one with records loses them all
    // (the zero one too) to the merge's record.
    const Case cases[] = {{quads[1], 3, false}, {quads[0], 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.takesQuad0);
        std::vector<MeshVertex*> v(quads[2]->vertexList, quads[2]->vertexList + 3);
        Mesh* instance = MeshInstCreate(mesh, 0);
        ASSERT_MADE(instance);
        MeshPolygon* added = MeshNewPolygon(instance, &forwarding, 3, v.data(), 0);
        ASSERT_MADE(added);
        s_newHook = {c.forward, nullptr, nullptr, nullptr, -1};
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        MeshInstMerge(instance);
        UndoBlockEnd();
        if (s_newHook.polygon != added)
            MeshDestroy(instance); // a failed merge leaves it to its maker
        ASSERT_EQ(s_newHook.polygon, added);
        EXPECT_EQ(s_newHook.other, instance);
        EXPECT_EQ(s_newHook.mesh, mesh);
        EXPECT_EQ(s_newHook.recordsAfter, c.recordsAfter);
        // The merge's first run is forward: the displacements taken are
        // back, the zero one is not.
        ASSERT_TRUE(HasShort(At(raised)));
        EXPECT_VEC3(PSDispVector(At(raised)), 0.0f, 0.0f, 0.3f);
        EXPECT_EQ((At(zeroed)->flags & PSN_DISP) != 0, !c.takesQuad0);
        EXPECT_VEC3(Local(At(far)), far0[0], far0[1], far0[2]);
        // Taken back, the record writes nothing; run forward again, it
        // writes onto the nodes without records only.
        PSDispRemove(At(raised));
        ASSERT_EQ(UndoSysUndo(0), 1);
        EXPECT_EQ(At(raised)->flags & PSN_DISP, 0);
        ASSERT_EQ(UndoSysRedo(0), 1);
        ASSERT_EQ(HasShort(At(raised)), c.takesQuad0);
        if (c.takesQuad0) {
            EXPECT_VEC3(PSDispVector(At(raised)), 0.0f, 0.0f, 0.3f);
            ASSERT_NE(Poly(quads[0]), nullptr);
            EXPECT_NE(Poly(quads[0])->flags & PSP_DISPLACED, 0);
        }
        EXPECT_EQ((At(zeroed)->flags & PSN_DISP) != 0, !c.takesQuad0);
        // The raised node carries its displacement for the next case.
        if (!c.takesQuad0) {
            ASSERT_TRUE(GiveShort(At(raised), 0.3f));
        }
        ASSERT_TRUE(GiveShort(At(zeroed), 0.0f));
    }
}

} // namespace
