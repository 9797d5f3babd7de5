// iloc_xfrm_eval.cpp -- transform evaluation: the transform item types and
// their channels, the step lists that the transform, "xfrmcore" and
// "$inverse" modifiers are built from and re-checked against, the matrices
// of the transform kinds, and the queries that read world, local and pivot
// transforms and solve for one transform of a list.
//
// A modifier resolves its step list once, when it is allocated: evaluation
// runs the flat array of steps on a working matrix on the stack, with no
// graph lookups. A change of the graphs a modifier names makes the scene
// database re-check it; a list that no longer fits is rebuilt.
//
// Sections: step lists; kind matrices; modifiers; definitions; values and
// matrices.
#include <string.h>

#include <vector>

#include <zteval.h>

#include <sollum/ckpt.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/mathmatrix.h>
#include <sollum/texthint.h>

#include <quillon/evalmod.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

#include "iloc_internal.h"
#include "iloc_xfrm_internal.h"

namespace {

// --- Step lists -------------------------------------------------------------------------

typedef void (*DeclareFn)(XfrmStepBuilder* builder, CineItem* item);

const XfrmStep* Store(XfrmStepBuilder* b)
{
    const size_t n = b->steps.size() + 1;
    auto* steps = static_cast<XfrmStep*>(StdAlloc(n * sizeof(XfrmStep)));
    memcpy(steps, b->steps.data(), b->steps.size() * sizeof(XfrmStep));
    return steps;
}

size_t CountSteps(const XfrmStep* steps)
{
    size_t n = 0;
    while (steps && steps[n].fn)
        ++n;
    return n;
}

void FreeSteps(void*, void* node)
{
    if (node)
        FreeHeap(node, (CountSteps(static_cast<XfrmStep*>(node)) + 1) * sizeof(XfrmStep));
}

void* AllocateSteps(void* client, void* evaluation, CineItem* item)
{
    XfrmStepBuilder b;
    XfrmModInputsInit(&b, CineItemContext(item), evaluation);
    reinterpret_cast<DeclareFn>(client)(&b, item);
    auto* steps = const_cast<XfrmStep*>(Store(&b));
    // Freed with the caller's frame until the modifier's node holds the list.
    CkptArm2PS(0, StdFreeArm, steps, (b.steps.size() + 1) * sizeof(XfrmStep));
    return steps;
}

// 1 when the stored list still fits the item; 0 on any difference.
int RecheckSteps(void* client, void* node, CineItem* item)
{
    return CkptFrame(
        [&]() -> int {
            XfrmStepBuilder b;
            XfrmModTestInit(&b, CineItemContext(item), static_cast<const XfrmStep*>(node));
            reinterpret_cast<DeclareFn>(client)(&b, item);
            return b.stored[b.position].fn == nullptr ? 1 : 0;
        },
        [] {
            const ZTresult code = CkptLatchCode();
            if (code != ZTe_ABORT)
                CkptRecover(code);
            return 0;
        });
}

// --- Kind matrices --------------------------------------------------------------------------

constexpr int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};

int32_t ClampOrder(int32_t order)
{
    return order < 0 ? 0 : order > 5 ? 5 : order;
}

double Float(IZtAttributes* a, int32_t index)
{
    double x = 0.0;
    if (a->table->GetFlt(a, static_cast<uint32_t>(index), &x) != ZTe_OK)
        return 0.0;
    return x;
}

void Translation(const double* v, double* work)
{
    Matrix4Ident(work);
    Matrix4SetTranslation(work, v);
}

void Scale(const double* v, double* work)
{
    Matrix m;
    MatrixIdent(m);
    MatrixScale(m, v);
    Matrix4Ident(work);
    Matrix4SetSubMatrix(work, m, 0);
}

void Shear(const double* v, double* work)
{
    Matrix m;
    MatrixIdent(m);
    m[3] = v[0];
    m[6] = v[1];
    m[7] = v[2];
    Matrix4Ident(work);
    Matrix4SetSubMatrix(work, m, 0);
}

void ReadThree(IZtAttributes* a, int32_t index, double* v)
{
    for (int k = 0; k < 3; ++k)
        v[k] = Float(a, index + k);
}

void StepTranslation(IZtAttributes* a, int32_t index, double* work)
{
    double v[3];
    ReadThree(a, index, v);
    Translation(v, work);
}

void StepRotation(IZtAttributes* a, int32_t index, double* work)
{
    int32_t order = 0;
    if (a->table->GetInt(a, static_cast<uint32_t>(index), &order) != ZTe_OK)
        order = 0;
    double angles[3];
    ReadThree(a, index + 1, angles);
    XfrmRotationMatrix(order, angles, work);
}

void StepScale(IZtAttributes* a, int32_t index, double* work)
{
    double v[3];
    ReadThree(a, index, v);
    Scale(v, work);
}

void StepShear(IZtAttributes* a, int32_t index, double* work)
{
    double v[3];
    ReadThree(a, index, v);
    Shear(v, work);
}

void StepIdentity(IZtAttributes*, int32_t, double* work)
{
    Matrix4Ident(work);
}

// A matrix input; null when it cannot be read.
const double* ReadMatrix(IZtAttributes* a, int32_t index)
{
    return static_cast<const double*>(
        CkptGuard(static_cast<void*>(nullptr), [&] { return CineEval2AttrReadVal(a, index); }));
}

void StepCompose(IZtAttributes* a, int32_t index, double* work)
{
    if (const double* m = ReadMatrix(a, index))
        Matrix4Compose(work, m);
}

// --- Modifiers ---------------------------------------------------------------------------------

void DeclareValues(XfrmStepBuilder* b, CineItem* item, XfrmStepFn fn)
{
    XfrmModChannel(b, item, XFRM_CHAN_MATRIX, CINEMOD_WRITE);
    const int32_t first = XfrmModChannel(b, item, XFRM_CHAN_VALUE, CINEMOD_READ);
    XfrmModChannel(b, item, XFRM_CHAN_VALUE + 1, CINEMOD_READ);
    XfrmModChannel(b, item, XFRM_CHAN_VALUE + 2, CINEMOD_READ);
    XfrmModStep(b, fn, first, nullptr);
}

void DeclareTranslation(XfrmStepBuilder* b, CineItem* item)
{
    DeclareValues(b, item, StepTranslation);
}

void DeclareScale(XfrmStepBuilder* b, CineItem* item)
{
    DeclareValues(b, item, StepScale);
}

void DeclareShear(XfrmStepBuilder* b, CineItem* item)
{
    DeclareValues(b, item, StepShear);
}

void DeclareRotation(XfrmStepBuilder* b, CineItem* item)
{
    XfrmModChannel(b, item, XFRM_CHAN_MATRIX, CINEMOD_WRITE);
    const int32_t order = XfrmModChannel(b, item, XFRM_CHAN_ORDER, CINEMOD_READ);
    for (int k = 0; k < 3; ++k)
        XfrmModChannel(b, item, XFRM_CHAN_VALUE + k, CINEMOD_READ);
    XfrmModStep(b, StepRotation, order, nullptr);
}

void DeclareCore(XfrmStepBuilder* b, CineItem* item)
{
    XfrmModChannel(b, item, XFRMCORE_LOCAL, CINEMOD_WRITE);
    XfrmModStep(b, StepIdentity, 0, nullptr);
    for (CineItem* t : XfrmList(item))
        XfrmModStep(b, StepCompose, XfrmModChannel(b, t, XFRM_CHAN_MATRIX, CINEMOD_READ), t);
}

// The transform and "xfrmcore" modifiers run their steps into output 0.
void EvaluateSteps(void*, void* node, void* attributes)
{
    auto* a = static_cast<IZtAttributes*>(attributes);
    Matrix4 work;
    Matrix4Ident(work);
    XfrmRunSteps(static_cast<const XfrmStep*>(node), a, work);
    if (auto* out = static_cast<double*>(CineEval2AttrWriteVal(a, 0)))
        Matrix4Copy(out, work);
}

int TestCore(void*, CineItem* item)
{
    HyGraph* core = XfrmGraphOf(item, ILOC_GRAPH_CORE);
    return core && HyGraphRevCount(core, item) > 0 ? 1 : 0;
}

// "$inverse": the inverse of a pivot P, from P's matrix.
int TestInverse(void*, CineItem* item)
{
    if (CineItemType(item) != ILOC_TYPE_TRANSFORM)
        return 0;
    HyGraph* local = XfrmGraphOf(item, ILOC_GRAPH_LOCAL);
    return local && HyGraphRevCount(local, item) > 0 ? 1 : 0;
}

void* AllocateInverse(void*, void* evaluation, CineItem* item)
{
    auto* pivot = static_cast<CineItem*>(HyGraphRevByIndex(XfrmGraphOf(item, ILOC_GRAPH_LOCAL), item, 0));
    auto* type = static_cast<int32_t*>(StdAlloc(sizeof(int32_t)));
    CkptArm2PS(0, StdFreeArm, type, sizeof(int32_t));
    *type = pivot ? CineItemType(pivot) : 0;
    if (pivot)
        CineEval2AddChannel(evaluation, pivot, XFRM_CHAN_MATRIX, CINEMOD_READ);
    CineEval2AddChannel(evaluation, item, XFRM_CHAN_MATRIX, CINEMOD_WRITE);
    return type;
}

void EvaluateInverse(void*, void* node, void* attributes)
{
    auto* a = static_cast<IZtAttributes*>(attributes);
    const int32_t type = *static_cast<int32_t*>(node);
    Matrix4 result;
    Matrix4Ident(result);
    if (const double* p = type ? ReadMatrix(a, 0) : nullptr) {
        if (type == ILOC_TYPE_TRANSLATION) {
            double t[3];
            Matrix4GetTranslation(t, p);
            for (double& x : t)
                x = -x;
            Matrix4SetTranslation(result, t);
        } else if (type == ILOC_TYPE_ROTATION) {
            Matrix4Copy(result, p);
            Matrix4Transpose(result);
        }
    }
    if (auto* out = static_cast<double*>(CineEval2AttrWriteVal(a, type ? 1 : 0)))
        Matrix4Copy(out, result);
}

int RecheckNever(void*, void*, CineItem*)
{
    return 0;
}

void FreeInverse(void*, void* node)
{
    if (node)
        FreeHeap(node, sizeof(int32_t));
}

// Modifier servers outlive a restart of the module while the host runs.
void DefineModifier(const char* server, const char* types, const char* graphs, const ModifierFuncs& funcs,
                    void* client)
{
    if (HostLookupServer("evalModifier", server, 0))
        return;
    if (!CineMod2Define(server, types, graphs, &funcs, client))
        CkptRecover(ZTe_FAILED);
}

void DefineSteps(const char* server, const char* types, const char* graphs, int (*test)(void*, CineItem*),
                 DeclareFn declare)
{
    ModifierFuncs funcs{};
    funcs.test = test;
    funcs.allocate = AllocateSteps;
    funcs.evaluate = EvaluateSteps;
    funcs.testNode = RecheckSteps;
    funcs.free = FreeSteps;
    DefineModifier(server, types, graphs, funcs, reinterpret_cast<void*>(declare));
}

// --- Definitions --------------------------------------------------------------------------------

const TextHint kTypeHints[] = {{0, "none"}, {1, "core"},  {2, "piv"}, {3, "pivc"},
                               {4, "inv"},  {5, "shear"}, {6, "sys"}, {0, nullptr}};
const TextHint kOrderHints[] = {
    {0, "xyz"},  {1, "xzy"}, {2, "yxz"}, {3, "yzx"}, {4, "zxy"}, {5, "zyx"}, {0, "=rotation-order"},
    {0, nullptr}};

void Define(const char* package, const std::vector<ILocChannelRow>& rows)
{
    if (!CinePackageDefine(package))
        CkptRecover(ZTe_FAILED);
    ILocAddChannels(rows.data(), static_cast<int>(rows.size()));
}

void MakeType(int32_t code, int32_t super, const char* package)
{
    if (CineDefineType(code, super, package) != code)
        CkptRecover(ZTe_FAILED);
}

// The values of the standard transform of the kind, read by read(t) when it
// is one of the value types; without the transform (1, 1, 1) for a scale,
// (0, 0, 0) otherwise, and 0.
template <class Read>
int ValuesOf(CineItem* item, int32_t kind, double* out, Read&& read)
{
    CineItem* t = XfrmGetStdTransform(item, kind, 0);
    if (!t) {
        const double fill = kind == XFRM_SCALE ? 1.0 : 0.0;
        out[0] = out[1] = out[2] = fill;
        return 0;
    }
    const int32_t type = CineItemType(t);
    if (type >= ILOC_TYPE_TRANSLATION && type <= ILOC_TYPE_SHEAR)
        read(t);
    return 1;
}

} // namespace

// --- Step lists ---------------------------------------------------------------------------------

void XfrmModInputsInit(XfrmStepBuilder* builder, Cinema* scene, void* evaluation)
{
    builder->scene = scene;
    builder->evaluation = evaluation;
    builder->stored = nullptr;
    builder->counter = 0;
    builder->position = 0;
    builder->steps.clear();
}

void XfrmModTestInit(XfrmStepBuilder* builder, Cinema* scene, const XfrmStep* stored)
{
    XfrmModInputsInit(builder, scene, nullptr);
    builder->stored = stored;
}

int32_t XfrmModChannel(XfrmStepBuilder* builder, CineItem* item, int32_t channel, int32_t flags)
{
    if (builder->evaluation)
        return CineEval2AddChannel(builder->evaluation, item, channel, flags);
    return builder->counter++;
}

void XfrmModStep(XfrmStepBuilder* builder, XfrmStepFn fn, int32_t index, CineItem* item)
{
    if (builder->evaluation) {
        builder->steps.push_back({fn, index, item});
        return;
    }
    const XfrmStep& s = builder->stored[builder->position];
    if (s.fn != fn || s.index != index || (item && s.item != item))
        CkptRecover(ZTe_ABORT);
    builder->position++;
}

void XfrmRunSteps(const XfrmStep* steps, IZtAttributes* attributes, double* work)
{
    for (const XfrmStep* s = steps; s && s->fn; ++s)
        s->fn(attributes, s->index, work);
}

void XfrmDefineTransformTypes(void)
{
    // name, value type, storage, default, has default (1 float, 2 integer),
    // vector mode (2 "XYZ"), hints, internal, value constructor
    Define("transform",
           {{"matrix", "matrix4", "matrix4", 0.0, 0, -1, nullptr, 0, nullptr},
            {"type", "integer", nullptr, 0.0, 2, -1, kTypeHints, 1, nullptr}});
    Define("translation", {{"pos", "distance", nullptr, 0.0, 0, 2, nullptr, 0, nullptr}});
    Define("rotation",
           {{"rot", "angle", nullptr, 0.0, 0, 2, nullptr, 0, nullptr},
            {"order", "integer", nullptr, 0.0, 2, -1, kOrderHints, 0, nullptr}});
    Define("scale", {{"scl", "percent", nullptr, 1.0, 1, 2, nullptr, 0, nullptr}});
    Define("shear",
           {{"shearXY", "float", nullptr, 0.0, 1, -1, nullptr, 0, nullptr},
            {"shearXZ", "float", nullptr, 0.0, 1, -1, nullptr, 0, nullptr},
            {"shearYZ", "float", nullptr, 0.0, 1, -1, nullptr, 0, nullptr}});
    MakeType(ILOC_TYPE_TRANSFORM, 0, "transform");
    MakeType(ILOC_TYPE_TRANSLATION, ILOC_TYPE_TRANSFORM, "translation");
    MakeType(ILOC_TYPE_ROTATION, ILOC_TYPE_TRANSFORM, "rotation");
    MakeType(ILOC_TYPE_SCALE, ILOC_TYPE_TRANSFORM, "scale");
    MakeType(ILOC_TYPE_SHEAR, ILOC_TYPE_TRANSFORM, "shear");
    const char* graphs = "xfrmCore xfrmLocal chanLinks";
    DefineSteps("translation", "translation", graphs, nullptr, DeclareTranslation);
    DefineSteps("rotation", "rotation", graphs, nullptr, DeclareRotation);
    DefineSteps("scale", "scale", graphs, nullptr, DeclareScale);
    DefineSteps("shear", "shear", graphs, nullptr, DeclareShear);
    ModifierFuncs inverse{};
    inverse.test = TestInverse;
    inverse.allocate = AllocateInverse;
    inverse.evaluate = EvaluateInverse;
    inverse.testNode = RecheckNever;
    inverse.free = FreeInverse;
    DefineModifier("$inverse", "transform", graphs, inverse, nullptr);
}

void XfrmDefineCoreModifier(void)
{
    DefineSteps("xfrmcore", "xfrmcore", "xfrmLocal xfrmCore", TestCore, DeclareCore);
}

void ILocDefineTransforms(void)
{
    XfrmDefineTransformTypes();
    XfrmDefineCoreFunctions();
}

extern "C" {

// --- Values and matrices ------------------------------------------------------------------------

void XfrmRotationMatrix(int32_t order, const double* angles, double* m4)
{
    const int* axes = kAxes[ClampOrder(order)];
    Matrix m;
    MatrixIdent(m);
    for (int k = 0; k < 3; ++k)
        MatrixRotate(m, angles[axes[k]], axes[k]);
    Matrix4Ident(m4);
    Matrix4SetSubMatrix(m4, m, 1);
}

int XfrmStdTransformValues(CineEval* context, CineAction* action, CineItem* item, int32_t kind, double* out,
                           double time)
{
    return ValuesOf(item, kind, out, [&](CineItem* t) {
        for (int k = 0; k < 3; ++k)
            out[k] = context ? CineEvalChannel(context, t, XFRM_CHAN_VALUE + k)
                             : CineActionValue(action, t, XFRM_CHAN_VALUE + k, time);
    });
}

int XfrmStdTransformValues_Attr(void* attributes, CineItem* item, int32_t kind, int32_t index, double* out)
{
    return ValuesOf(item, kind, out,
                    [&](CineItem*) { ReadThree(static_cast<IZtAttributes*>(attributes), index, out); });
}

int XfrmStdTransformValueInputs(void* evaluation, CineItem* item, int32_t kind)
{
    CineItem* t = XfrmGetStdTransform(item, kind, 0);
    const int32_t type = t ? CineItemType(t) : 0;
    if (type < ILOC_TYPE_TRANSLATION || type > ILOC_TYPE_SHEAR)
        return 0;
    const int32_t first = CineEval2AddChannel(evaluation, t, XFRM_CHAN_VALUE, CINEMOD_READ);
    CineEval2AddChannel(evaluation, t, XFRM_CHAN_VALUE + 1, CINEMOD_READ);
    CineEval2AddChannel(evaluation, t, XFRM_CHAN_VALUE + 2, CINEMOD_READ);
    if (type == ILOC_TYPE_ROTATION)
        CineEval2AddChannel(evaluation, t, XFRM_CHAN_ORDER, CINEMOD_READ);
    return first;
}

int XfrmStdTransformMatrix(CineEval* context, CineAction* action, CineItem* item, int32_t kind, double* m4)
{
    CineItem* t = XfrmGetStdTransform(item, kind, 0);
    Matrix4Ident(m4);
    if (!t)
        return 0;
    if (context) {
        if (auto* m = static_cast<const double*>(CineEvalChannelVal(context, t, XFRM_CHAN_MATRIX)))
            Matrix4Copy(m4, m);
        return 1;
    }
    double v[3];
    for (int k = 0; k < 3; ++k)
        v[k] = CineActionValue(action, t, XFRM_CHAN_VALUE + k, 0.0);
    switch (CineItemType(t)) {
    case ILOC_TYPE_TRANSLATION:
        Translation(v, m4);
        break;
    case ILOC_TYPE_ROTATION:
        XfrmRotationMatrix(CineActionValueInt(action, t, XFRM_CHAN_ORDER, 0.0), v, m4);
        break;
    case ILOC_TYPE_SCALE:
        Scale(v, m4);
        break;
    case ILOC_TYPE_SHEAR:
        Shear(v, m4);
        break;
    default:
        break;
    }
    return 1;
}

} // extern "C"
