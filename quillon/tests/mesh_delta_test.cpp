// Strokes, delta lists and mesh undo: mesh kinds and switches, what a
// stroke records, when deltas are recorded at all, the order in which a
// mesh undo step replays its actions, and an incremental update of an open
// virtual step.
#include <algorithm>
#include <string>

#include <capture.h>
#include <fault_points.h>
#include <sollum/undo.h>

#include <quillon/meshdelta.h>
#include <quillon/meshinst.h>

#include "mesh_fixture.h"

namespace {

using MeshDeltaTest = OneMeshTest;

template <class T>
std::vector<T*> Items(const OrdArray* list)
{
    std::vector<T*> out;
    for (uint32_t i = 0; i < list->count; ++i)
        out.push_back(static_cast<T*>(list->items[i]));
    return out;
}

template <class T>
bool Has(const std::vector<T*>& items, T* item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

int CountPolygon(MeshPolygon*, void* data, void*)
{
    ++*static_cast<int*>(data);
    return 0;
}

int InvalCalls;
int Inval(void* data)
{
    ++InvalCalls;
    return *static_cast<int*>(data);
}

int AllowNamed(void* data, Mesh*, const char* kind)
{
    return std::string(kind) == static_cast<const char*>(data);
}

TEST_F(MeshDeltaTest, KindsAndSwitches)
{
    Mesh* other = MeshInstCreate(mesh, 0);
    EXPECT_EQ(MeshHasStroke(mesh), nullptr);
    MeshSetPreview(other);
    EXPECT_EQ(MeshIsPreview(other), 1);
    MeshSetAnimation(other); // or-ed: the kind becomes 0x17
    EXPECT_EQ(MeshIsAnimation(other), 1);
    EXPECT_EQ(MeshIsPreview(other), 0);
    EXPECT_EQ(MeshHasStroke(mesh), other); // the first instance of any of the three kinds
    Mesh* stroke = MeshStrokeCreate(mesh);
    ASSERT_MADE(stroke);
    EXPECT_EQ(MeshIsPreview(stroke), 0);
    EXPECT_EQ(MeshIsAnimation(stroke), 0);

    int answer = 7;
    MeshStrokeSetInvalFunc(Inval, &answer);
    EXPECT_EQ(MeshSetStroke(mesh, stroke), 7);
    EXPECT_EQ(InvalCalls, 1);
    EXPECT_EQ(MeshStroke(mesh), stroke);
    EXPECT_EQ(MeshIsStroke(stroke), 1);
    EXPECT_EQ(MeshIsStroke(other), 0);
    EXPECT_EQ(MeshIsStroke(nullptr), 0);
    EXPECT_EQ(MeshHasStroke(mesh), stroke);
    MeshSetStroke(mesh, nullptr);
    MeshStrokeSetInvalFunc(nullptr, nullptr);
    EXPECT_EQ(MeshIsStroke(stroke), 0);

    // The edit-mode counter is the direct source's.
    EXPECT_EQ(MeshSetEditMode(stroke, 1), 1);
    EXPECT_NE(MeshIsEditMode(mesh), 0);
    EXPECT_NE(MeshIsEditMode(other), 0);
    EXPECT_EQ(MeshSetEditMode(other, 0), 0);
    EXPECT_EQ(MeshIsEditMode(stroke), 0);

    EXPECT_EQ(MeshSetStrokeMorph(stroke, 1), 1u);
    EXPECT_EQ(MeshStrokeMorph(stroke), 1);
    EXPECT_EQ(MeshSetStrokeMorph(stroke, 0), 0u);

    EXPECT_EQ(MeshMetaTestLock(mesh, "face"), 0);
    MeshSetMetaLock(mesh, nullptr, nullptr, 1);
    EXPECT_EQ(MeshMetaTestLock(mesh, "face"), 1);
    MeshSetMetaLock(mesh, AllowNamed, const_cast<char*>("curve"), 1);
    EXPECT_EQ(MeshMetaTestLock(mesh, "face"), 0);
    EXPECT_EQ(MeshMetaTestLock(mesh, "curve"), 1);
    EXPECT_EQ(MeshMetaSetFast(mesh, 1), 1);
    EXPECT_EQ(MeshMetaFast(mesh), 1);
}

TEST_F(MeshDeltaTest, AStrokeRecordsEachElementOnce)
{
    ASSERT_NO_FATAL_FAILURE(
        QuadStrip(mesh, 3)); // vertices 2i (y 0) and 2i + 1 (y 1), quad i between columns i and i + 1
    MeshPolygon* q[3] = {MeshPolByIndex(mesh, 0), MeshPolByIndex(mesh, 1), MeshPolByIndex(mesh, 2)};
    MeshVertex* shared = MeshVrtByIndex(mesh, 2); // of quads 0 and 1
    Mesh* stroke = MeshStrokeCreate(mesh);
    ASSERT_MADE(stroke);

    MeshStrokeAddVertex(stroke, shared);
    MeshStrokeAddVertex(stroke, shared);
    EXPECT_EQ(Items<MeshVertex>(MeshStrokeVertexList(stroke)), std::vector<MeshVertex*>{shared});
    EXPECT_EQ(Items<MeshPolygon>(MeshStrokePolygonList(stroke)), (std::vector<MeshPolygon*>{q[0], q[1]}));
    EXPECT_EQ(MeshStrokeAddPolygon(stroke, q[2], 1), 2);
    EXPECT_EQ(MeshStrokeAddPolygon(stroke, q[2], 0), 2);
    EXPECT_EQ(MeshStrokeAddPolygon(stroke, q[0], 0), 0);
    EXPECT_EQ(MeshIsVirtualized(stroke), 1); // it copied the positions of quad 2

    // The deltas are final: a walk for delta elements takes the lists.
    int walked = 0;
    MeshEnumeratePols(stroke, MESH_MARK_DELTA, nullptr, CountPolygon, &walked, nullptr, nullptr);
    EXPECT_EQ(walked, 3);

    MeshStrokeEndDeltas(stroke, 1);
    const std::vector<MeshVertex*> vertices = Items<MeshVertex>(MeshStrokeVertexList(stroke));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(Has(vertices, MeshVrtByIndex(mesh, static_cast<uint32_t>(i)))) << i;
    EXPECT_EQ(MeshStrokePolygonList(stroke)->count, 3u);

    MeshStrokeClearDeltas(stroke);
    EXPECT_EQ(MeshStrokeVertexList(stroke)->count, 0u);
    EXPECT_EQ(MeshStrokePolygonList(stroke)->count, 0u);
}

int FreedData;
void FreeData(void* data)
{
    ++FreedData;
    delete static_cast<int*>(data);
}

TEST_F(MeshDeltaTest, DeltasAreRecordedOnlyWhileCollecting)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    MeshPolygon* quad = MeshPolByIndex(mesh, 0);
    MeshDeltaAddPolygon(mesh, quad); // state 0
    EXPECT_EQ(quad->head.marks & MESH_MARK_DELTA, 0);

    Mesh* stroke = MeshStrokeCreate(mesh);
    ASSERT_MADE(stroke);
    MeshStrokeAddVertex(stroke, MeshVrtByIndex(mesh, 0)); // state 2
    MeshPolygon* other =
        AddFace(stroke, {MeshVrtByIndex(mesh, 0), MeshVrtByIndex(mesh, 1), MeshVrtByIndex(mesh, 2)});
    ASSERT_MADE(other);
    MeshDeltaAddPolygon(stroke, other);
    EXPECT_EQ(MeshStrokePolygonList(stroke)->count, 1u);

    // "vuoff" turns incremental updates off.
    MeshPolygon* edited = MeshEditPolygon(stroke, quad);
    PTagSet(edited, MESH_TAG_PART, "Edited");
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    MeshInstMergeVirtual(stroke, new int(1), FreeData);
    UndoBlockEnd();
    UndoSysUndo(0);
    EXPECT_NE(MeshIUpdateActive(mesh, FreeData), nullptr);
    DBselect("vuoff", 1);
    EXPECT_EQ(MeshIUpdateActive(mesh, FreeData), nullptr);
    DBselect("vuoff", 0);
    UndoSysClear();
    UndoVirtualUnsafe();
    EXPECT_EQ(FreedData, 1);
    FreedData = 0;
}

// A polygon type whose undo-record hook adds one logging action per
// recorded polygon.
std::vector<std::string> Log;

struct Logged
{
    std::string name;
};

void LogApply(void* data, int direction, MeshUndoStep*)
{
    Log.push_back(static_cast<Logged*>(data)->name + (direction ? " back" : " forth"));
}

void LogFree(void* data, int)
{
    Log.push_back(static_cast<Logged*>(data)->name + " freed");
    delete static_cast<Logged*>(data);
}

void* RecordHook(MeshPolygon* polygon, Mesh*, void* step)
{
    MeshUndoAdd(static_cast<MeshUndoStep*>(step), LogApply, new Logged{PTagGet(polygon, MESH_TAG_PART)},
                LogFree);
    return nullptr;
}

TEST_F(MeshDeltaTest, AnUndoStepReplaysItsActionsInOrder)
{
    PolyType logging = *Face();
    logging.code = ZT_ID4('L', 'O', 'G', 'S');
    logging.undoRecord = RecordHook;
    MeshVertex* v[4] = {Vertex(mesh, 0), Vertex(mesh, 1), Vertex(mesh, 1, 1), Vertex(mesh, 0, 1)};
    MeshPolygon* first = MeshNewPolygon(mesh, &logging, 3, v, 0);
    ASSERT_MADE(first);
    MeshPolygon* second = MeshNewPolygon(mesh, &logging, 3, v + 1, 0);
    ASSERT_MADE(second);
    PTagSet(first, MESH_TAG_PART, "p1");
    PTagSet(second, MESH_TAG_PART, "p2");

    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);
    MeshEditPolygon(instance, first);
    MeshEditPolygon(instance, second);
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    DebugCapture capture;
    DBselect("time", 1);
    Log.clear();
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    MeshInstMerge(instance);
    UndoBlockEnd();
    EXPECT_EQ(Log, (std::vector<std::string>{"p1 forth", "p2 forth"}));
    const std::string created = capture.str();
    UndoSysUndo(0);
    UndoSysRedo(0);
    DBselect("time", 0);
    EXPECT_EQ(
        Log,
        (std::vector<std::string>{"p1 forth", "p2 forth", "p2 back", "p1 back", "p1 forth", "p2 forth"}));
    const std::string all = capture.str();
    const size_t redo = all.find("mesh redo");
    const size_t undo = all.find("mesh undo");
    EXPECT_NE(created.find("mesh redo"), std::string::npos);
    EXPECT_NE(created.find("delta event"), std::string::npos);
    ASSERT_NE(undo, std::string::npos);
    EXPECT_LT(redo, undo);
    EXPECT_NE(all.find("mesh redo", undo), std::string::npos);

    UndoSysClear();
    EXPECT_EQ(Log.back(), "p2 freed");
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "p1 freed"), 1);
}

TEST_F(MeshDeltaTest, AnIncrementalUpdateFoldsIntoTheOpenVirtualStep)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 2));
    MeshVertex* moved = MeshVrtByIndex(mesh, 2);
    Mesh* instance = MeshInstCreate(mesh, 0);
    ASSERT_MADE(instance);
    const double to[3] = {1, 0, 4};
    MeshVertexSet(instance, moved, to);
    PTagSet(MeshEditPolygon(instance, MeshPolByIndex(mesh, 0)), MESH_TAG_PART, "Edited");

    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    auto* data = new int(5);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    MeshInstMergeVirtual(instance, data, FreeData);
    UndoBlockEnd();
    EXPECT_EQ(MeshIUpdateActive(mesh, FreeData), nullptr); // applied: nothing waits

    // Undone while virtual: the merge stands until the entry is reverted.
    UndoSysUndo(0);
    float p[3];
    MeshVertexPosF(mesh, moved, p);
    EXPECT_EQ(p[2], 4.0f);
    EXPECT_EQ(MeshIUpdateActive(mesh, FreeData), data);
    EXPECT_EQ(MeshIUpdateActive(mesh, nullptr), nullptr);

    // A tool's next round, in its own undo block.
    EventLog log;
    log.AttachMesh(mesh);
    UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
    EXPECT_EQ(MeshIUpdateBegin(mesh), 1);
    MeshIUpdateVertex(mesh, moved);
    EXPECT_EQ(MeshIUpdateEnd(mesh, MESH_CHANGE_VIRTUAL), mesh);
    UndoBlockEnd();
    EXPECT_EQ(log.Codes("mesh"),
              (std::vector<uint32_t>{MESH_NOTIFY_LOCKED, MESH_CHANGE_VIRTUAL | MESH_CHANGE_DELTA,
                                     MESH_NOTIFY_UNLOCKED}));
    EXPECT_EQ(MeshIsEditMode(mesh), 0);
    int walked = 0;
    MeshEnumeratePols(mesh, MESH_MARK_DELTA, nullptr, CountPolygon, &walked, nullptr, nullptr);
    EXPECT_EQ(walked, 2);                                  // the two quads at the moved vertex
    EXPECT_EQ(MeshIUpdateActive(mesh, FreeData), nullptr); // taken over

    // Undone again and reverted by the undo system: the merge goes.
    UndoSysUndo(0);
    EXPECT_EQ(MeshIUpdateActive(mesh, FreeData), data);
    UndoVirtualUnsafe();
    MeshVertexPosF(mesh, moved, p);
    EXPECT_EQ(p[2], 0.0f);
    EXPECT_STREQ(PTagGet(MeshPolByIndex(mesh, 0), MESH_TAG_PART), "Default");
    UndoSysClear();
    EXPECT_EQ(FreedData, 1);
    FreedData = 0;
}

// Each allocation of a merge (an instance with a moved vertex, an edited
// polygon and a vertex of its own) fails in turn: what the merge made is
// freed once, and a failed merge leaves the instance to its caller.
TEST_F(MeshDeltaTest, AMergeThatFailsFreesWhatItMadeOnce)
{
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    long points = 0;
    for (long n = 1;; ++n) {
        Mesh* source = MeshCreate();
        ASSERT_MADE(source);
        ASSERT_NO_FATAL_FAILURE(QuadStrip(source, 2));
        Mesh* instance = MeshInstCreate(source, 0);
        ASSERT_MADE(instance);
        const double to[3] = {1, 0, 4};
        MeshVertexSet(instance, MeshVrtByIndex(source, 2), to);
        ASSERT_MADE(MeshEditPolygon(instance, MeshPolByIndex(source, 0)));
        ASSERT_MADE(Vertex(instance, 7));
        bool fired = false;
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        {
            FaultPoints faults(FaultKind::Alloc, n);
            MeshInstMergeVirtual(instance, nullptr, nullptr);
            fired = faults.fired();
        }
        const bool failed = CkptLatchCode() != ZTe_OK;
        UndoBlockEnd();
        UndoSysClear();
        if (failed)
            MeshDestroy(instance);
        MeshDestroy(source);
        if (!fired) {
            EXPECT_FALSE(failed);
            points = n - 1;
            break;
        }
    }
    EXPECT_GT(points, 5);
}

TEST_F(MeshDeltaTest, ARedoneVirtualStepIsNotRevertedLater)
{
    ASSERT_NO_FATAL_FAILURE(QuadStrip(mesh, 1));
    MeshVertex* moved = MeshVrtByIndex(mesh, 0);
    UndoSysMasterEnable();
    UndoSysSetMax(-1);
    auto merge = [&](double z, bool virtualStep) {
        Mesh* instance = MeshInstCreate(mesh, 0);
        ASSERT_MADE(instance);
        const double to[3] = {0, 0, z};
        MeshVertexSet(instance, moved, to);
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        if (virtualStep)
            MeshInstMergeVirtual(instance, new int(0), FreeData);
        else
            MeshInstMerge(instance);
        UndoBlockEnd();
    };
    auto height = [&] {
        float p[3];
        MeshVertexPosF(mesh, moved, p);
        return p[2];
    };

    merge(1, true);
    UndoSysUndo(0); // waits on the active list
    UndoSysRedo(0); // takes it off again
    EXPECT_EQ(MeshIUpdateActive(mesh, FreeData), nullptr);
    UndoVirtualUnsafe();
    EXPECT_EQ(height(), 1.0f);

    // A new merge applies even while another step's entry waits.
    UndoSysUndo(0);
    EXPECT_NE(MeshIUpdateActive(mesh, FreeData), nullptr);
    merge(2, false);
    EXPECT_EQ(height(), 2.0f);
    UndoSysClear();
    UndoVirtualUnsafe();
    EXPECT_EQ(FreedData, 1);
    FreedData = 0;
}

} // namespace
