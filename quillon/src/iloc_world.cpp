// iloc_world.cpp -- the world modifiers of positioned items: "$world", which
// composes the world scale, rotation and position into "worldMatrix", and
// "$fk4", which gives every positioned item its world channels from its
// local matrix and its parent's world channels.
//
// "$fk4" is the plain form of forward kinematics: the local matrix composed
// with the parent's world scale, rotation and position (when the parent is
// positioned), split into the three world channels. It leaves the pivot
// channels alone, and follows no inherit flag, "parentMatrix" link or
// assembly parent; the rig modules replace it with the full modifier.
#include <initializer_list>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/mathmatrix.h>

#include <quillon/evalmod.h>
#include <quillon/iloc.h>
#include <quillon/itemtype.h>

#include "iloc_internal.h"

namespace {

const double* ReadMatrix(void* attributes, int32_t index)
{
    return static_cast<const double*>(CineEval2AttrReadVal(attributes, index));
}

double* WriteMatrix(void* attributes, int32_t index)
{
    return static_cast<double*>(CineEval2AttrWriteVal(attributes, index));
}

// --- "$world" --------------------------------------------------------------------------

// Attribute 0 the output "worldMatrix", 1-3 the inputs "wposMatrix",
// "wrotMatrix", "wsclMatrix".
void* WorldAllocate(void*, void* evaluation, CineItem* item)
{
    CineEval2AddChannel(evaluation, item, XFRMCORE_WORLD, CINEMOD_WRITE);
    CineEval2AddChannel(evaluation, item, XFRMCORE_WPOS, CINEMOD_READ);
    CineEval2AddChannel(evaluation, item, XFRMCORE_WROT, CINEMOD_READ);
    CineEval2AddChannel(evaluation, item, XFRMCORE_WSCL, CINEMOD_READ);
    return nullptr;
}

void WorldEvaluate(void*, void*, void* attributes)
{
    Matrix4 world;
    Matrix4Ident(world);
    for (int32_t input : {3, 2, 1})
        if (const double* m = ReadMatrix(attributes, input))
            Matrix4Compose(world, m);
    if (double* out = WriteMatrix(attributes, 0))
        Matrix4Copy(out, world);
}

int WorldTestNode(void*, void*, CineItem*)
{
    return 1;
}

// --- "$fk4" ----------------------------------------------------------------------------

struct FkNode
{
    CineItem* item;
    CineItem* parent; // the positioned parent whose world channels are read, or null
    int32_t local;    // attribute of "localMatrix"
    int32_t world[3]; // attributes of the outputs "wposMatrix", "wrotMatrix", "wsclMatrix"
    int32_t from[3];  // attributes of the parent's "wposMatrix", "wrotMatrix", "wsclMatrix"
};

CineItem* PositionedParent(CineItem* item)
{
    CineItem* parent = CineItemParent(item);
    return parent && CineItemTestType(parent, ILOC_TYPE_XFRMCORE) ? parent : nullptr;
}

void* FkAllocate(void*, void* evaluation, CineItem* item)
{
    auto* node = static_cast<FkNode*>(StdAlloc(sizeof(FkNode)));
    CkptArm2PS(0, StdFreeArm, node, sizeof(FkNode));
    node->item = item;
    node->local = CineEval2AddChannel(evaluation, item, XFRMCORE_LOCAL, CINEMOD_READ);
    for (int k = 0; k < 3; ++k)
        node->world[k] = CineEval2AddChannel(evaluation, item, XFRMCORE_WPOS + k, CINEMOD_WRITE);
    node->parent = PositionedParent(item);
    for (int k = 0; k < 3; ++k)
        node->from[k] = node->parent
            ? CineEval2AddChannel(evaluation, node->parent, XFRMCORE_WPOS + k, CINEMOD_READ)
            : -1;
    return node;
}

int FkTestNode(void*, void* data, CineItem* item)
{
    return static_cast<FkNode*>(data)->parent == PositionedParent(item) ? 1 : 0;
}

void FkFree(void*, void* data)
{
    if (data)
        FreeHeap(data, sizeof(FkNode));
}

void FkEvaluate(void*, void* data, void* attributes)
{
    const auto* node = static_cast<FkNode*>(data);
    Matrix4 m;
    Matrix4Ident(m);
    if (const double* local = ReadMatrix(attributes, node->local))
        Matrix4Copy(m, local);
    if (node->parent) {
        // R = the parent's world scale, then rotation, then position.
        Matrix4 r;
        Matrix4Ident(r);
        for (int k : {2, 1, 0})
            if (const double* w = ReadMatrix(attributes, node->from[k]))
                Matrix4Compose(r, w);
        Matrix4Compose(m, r);
    }
    Matrix4 pos, rot, scl;
    Matrix4Ident(pos);
    Matrix4Ident(rot);
    Matrix4Ident(scl);
    Matrix4Decomposition parts;
    if (Matrix4Decompose(m, &parts, 0)) {
        Matrix4SetTranslation(pos, parts.translate);
        Matrix r3;
        MatrixIdent(r3);
        for (int axis = 0; axis < 3; ++axis)
            MatrixRotate(r3, parts.rotate[axis], axis);
        Matrix4SetSubMatrix(rot, r3, 1);
        for (int axis = 0; axis < 3; ++axis)
            scl[axis * 5] = parts.scale[axis];
        Matrix4 shear;
        Matrix4Ident(shear);
        shear[4] = parts.shear[0]; // row 1, column 0
        shear[8] = parts.shear[1]; // row 2, column 0
        shear[9] = parts.shear[2]; // row 2, column 1
        Matrix4Compose(scl, shear);
    } else {
        DBfail("quillon/iloc", __LINE__,
               "FK Modifier: Matrix Decompose failed: ", CineItemIdentString(node->item));
    }
    const double* results[3] = {pos, rot, scl};
    for (int k = 0; k < 3; ++k)
        if (double* out = WriteMatrix(attributes, node->world[k]))
            Matrix4Copy(out, results[k]);
}

void Define(const char* name, const char* graphs, const ModifierFuncs& funcs)
{
    if (HostLookupServer("evalModifier", name, 0))
        return; // defined for the scene database's run
    if (!CineMod2Define(name, "xfrmcore", graphs, &funcs, nullptr))
        CkptRecover(ZTe_FAILED);
}

} // namespace

void ILocDefineWorldModifiers()
{
    const ModifierFuncs world = {nullptr, WorldAllocate, WorldEvaluate, WorldTestNode, nullptr,
                                 nullptr, nullptr,       nullptr,       nullptr};
    Define("$world", "chanLinks", world);
    const ModifierFuncs fk = {nullptr, FkAllocate, FkEvaluate, FkTestNode, FkFree,
                              nullptr, nullptr,    nullptr,    nullptr};
    Define("$fk4", "parent chanLinks xfrmCore", fk);
}
