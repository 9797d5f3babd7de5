// grad_stack.cpp -- gradient stacks: chains of filters shared by reference
// counting, the envelope and linear filters, the "gradstack" value type and
// the "gradstack.eval" objects (IZtGradientEval, IZtValue).
//
// A "gradstack.eval" object holds its own stack, which shares the chain of
// the stack it was made from, so it stays valid after the value changes.
#include <string.h>

#include <atomic>
#include <mutex>

#include <ztenvelope.h>

#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/ord.h>
#include <sollum/xcom.h>

#include "env_internal.h"
#include "grad_internal.h"

struct GradFilter
{
    GradFilter* below;
    GradFilterFn evaluate;
    GradFilterFreeFn free;
    void* data;
    std::atomic<int32_t> references;
};

namespace {

#define EVAL_OBJECT "gradstack.eval"

// Lowers the chain's counts from the top; frees the filters no stack uses.
void ReleaseChain(GradFilter* filter)
{
    while (filter) {
        if (filter->references.fetch_sub(1) > 1)
            return;
        GradFilter* below = filter->below;
        if (filter->free)
            filter->free(filter->data);
        filter->~GradFilter();
        FreeHeap(filter, sizeof(GradFilter));
        filter = below;
    }
}

bool Unusable(double input)
{
    return IEEEFloatTest(static_cast<float>(input)) != 0;
}

// --- Filters ------------------------------------------------------------------------------------

struct EnvelopeFilter
{
    Env* env;
    double weight;
};

double EvaluateEnvelope(void* data, GradStack* below, double input)
{
    auto* f = static_cast<EnvelopeFilter*>(data);
    const double value = EnvEvaluate(f->env, input);
    return f->weight != 0.0 ? value + f->weight * GradStackEvaluate(below, input) : value;
}

void FreeEnvelope(void* data)
{
    auto* f = static_cast<EnvelopeFilter*>(data);
    if (f->env)
        EnvDestroyNoUndo(f->env);
    FreeHeap(f, sizeof(EnvelopeFilter));
}

struct LinearFilter
{
    double scale;
    double offset;
};

double EvaluateLinear(void* data, GradStack* below, double input)
{
    auto* f = static_cast<LinearFilter*>(data);
    return f->scale == 0.0 ? f->offset : f->scale * GradStackEvaluate(below, input) + f->offset;
}

void FreeLinear(void* data)
{
    FreeHeap(data, sizeof(LinearFilter));
}

// Pushes a filter whose data is freed by its free function from the start.
void Push(GradStack* stack, void* data, GradFilterFn evaluate, GradFilterFreeFn free)
{
    CkptInnerVoid([&] {
        CkptArm1(0, free, data);
        auto* node = static_cast<GradFilter*>(StdAlloc(sizeof(GradFilter)));
        new (node) GradFilter{stack->top, evaluate, free, data, {1}};
        stack->top = node;
    });
}

// --- The value type -----------------------------------------------------------------------------

// A value's storage is a word pointing to its stack.
GradStack** Storage(void* value)
{
    return static_cast<GradStack**>(value);
}

void* ValueAlloc(ExoType*)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* word = static_cast<GradStack**>(StdAlloc(sizeof(GradStack*)));
        CkptArm2PS(0, StdFreeArm, word, sizeof(GradStack*));
        *word = GradStackCreate();
        return static_cast<void*>(word);
    });
}

void ValueFree(ExoType*, void* value)
{
    if (!value)
        return;
    GradStackDestroy(*Storage(value));
    FreeHeap(value, sizeof(GradStack*));
}

void* MakeEvalObject(GradStack* stack);

intptr_t ValueQuery(ExoType*, void* value, int32_t op, void*)
{
    GradStack* stack = value ? *Storage(value) : nullptr;
    if (op == EXOOP_RAW)
        return reinterpret_cast<intptr_t>(stack);
    if (op == EXOOP_OBJECT)
        return stack ? reinterpret_cast<intptr_t>(MakeEvalObject(stack)) : 0;
    return 0;
}

intptr_t ValueModify(ExoType*, void* value, int32_t op, void* arg)
{
    GradStack* source = nullptr;
    switch (op) {
    case EXOOP_CLEAR:
        break;
    case EXOOP_COPY:
        source = arg ? *Storage(arg) : nullptr;
        break;
    case EXOOP_RAW:
        source = static_cast<GradStack*>(arg);
        break;
    default:
        return -1;
    }
    GradStack* replacement = source ? GradStackCopy(source) : GradStackCreate();
    if (!replacement)
        return -1;
    GradStackDestroy(*Storage(value));
    *Storage(value) = replacement;
    return 0;
}

ExoType s_valueType = {"gradstack", 0, sizeof(GradStack*), ValueAlloc, ValueFree, ValueQuery, ValueModify};

// --- "gradstack.eval" ---------------------------------------------------------------------------

struct EvalPacket
{
    GradStack* stack; // its own, sharing the chain
};

GradStack* StackOf(void* self)
{
    return static_cast<EvalPacket*>(XObjectPtr(self))->stack;
}

void EvalPacketFree(void* data)
{
    GradStackDestroy(static_cast<EvalPacket*>(data)->stack);
}

double Eval_Evaluate(void* self, double input) noexcept
{
    return GradStackEvaluate(StackOf(self), input);
}

ZTresult NotImplemented() noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Value_Clone(void*, void** out) noexcept
{
    *out = nullptr;
    return NotImplemented();
}

ZTresult Value_Copy(void*, void*) noexcept
{
    return NotImplemented();
}

// The order of the two stacks' chains (the same chain compares equal).
ZTresult Value_Compare(void* self, void* other, int32_t* order) noexcept
{
    return CkptBoundary([&]() -> ZTresult {
        auto* theirs = other ? static_cast<EvalPacket*>(XObjectCast(other, EVAL_OBJECT)) : nullptr;
        const void* a = StackOf(self)->top;
        const void* b = theirs ? static_cast<const void*>(theirs->stack->top) : nullptr;
        *order = ComparePointers(a, b);
        return ZTe_OK;
    });
}

int32_t Value_Type(void*) noexcept
{
    return 0;
}

ZTresult Value_GetInt(void*, int32_t*) noexcept
{
    return NotImplemented();
}

ZTresult Value_SetInt(void*, int32_t) noexcept
{
    return NotImplemented();
}

ZTresult Value_GetFlt(void*, double*) noexcept
{
    return NotImplemented();
}

ZTresult Value_SetFlt(void*, double) noexcept
{
    return NotImplemented();
}

ZTresult Value_GetString(void*, char*, int32_t) noexcept
{
    return NotImplemented();
}

ZTresult Value_SetString(void*, const char*) noexcept
{
    return NotImplemented();
}

void* Value_Raw(void*) noexcept
{
    return nullptr;
}

IZtGradientEvalTable s_evalTable = {nullptr, nullptr, nullptr, Eval_Evaluate};
IZtValueTable s_valueTable = {nullptr,       nullptr,         nullptr,         Value_Clone,  Value_Copy,
                              Value_Compare, Value_Type,      Value_GetInt,    Value_SetInt, Value_GetFlt,
                              Value_SetFlt,  Value_GetString, Value_SetString, Value_Raw};

void* MakeEvalObject(GradStack* stack)
{
    GradStack* own = GradStackCopy(stack);
    if (!own)
        return nullptr;
    EvalPacket packet{own};
    void* object = XObjectAllocate(EVAL_OBJECT, &packet, GUIDLookup(ZT_GUID_GRADIENTEVAL));
    if (!object)
        GradStackDestroy(own);
    return object;
}

} // namespace

// --- Library-wide -------------------------------------------------------------------------------

void GradStackDefineTypes(void)
{
    if (!XCOMSetPacket(EVAL_OBJECT, sizeof(EvalPacket), nullptr, EvalPacketFree)) {
        XCOMDefineObject(EVAL_OBJECT, nullptr);
        XCOMSetPacket(EVAL_OBJECT, sizeof(EvalPacket), nullptr, EvalPacketFree);
        XCOMAddInterface(EVAL_OBJECT, GUIDLookup(ZT_GUID_GRADIENTEVAL), &s_evalTable);
        XCOMAddInterface(EVAL_OBJECT, GUIDLookup(ZT_GUID_VALUE), &s_valueTable);
    }
    // Defined once per life of the value types.
    if (s_valueType.code && ExoTypeLookup(s_valueType.code, nullptr) == &s_valueType)
        return;
    ExoTypeDefine(&s_valueType);
}

extern "C" {

GradStack* GradStackCreate(void)
{
    auto* stack = static_cast<GradStack*>(StdAlloc(sizeof(GradStack)));
    if (stack)
        stack->top = nullptr;
    return stack;
}

GradStack* GradStackCopy(GradStack* stack)
{
    GradStack* copy = GradStackCreate();
    if (copy && stack && stack->top) {
        stack->top->references.fetch_add(1);
        copy->top = stack->top;
    }
    return copy;
}

void GradStackDestroy(GradStack* stack)
{
    if (!stack)
        return;
    ReleaseChain(stack->top);
    FreeHeap(stack, sizeof(GradStack));
}

int GradStackAddFilter(GradStack* stack, void* data, GradFilterFn evaluate, GradFilterFreeFn free)
{
    if (!stack)
        return 0;
    return CkptInner(0, [&] {
        auto* node = static_cast<GradFilter*>(StdAlloc(sizeof(GradFilter)));
        new (node) GradFilter{stack->top, evaluate, free, data, {1}};
        stack->top = node;
        return 1;
    });
}

int GradStackAddEnvelope(GradStack* stack, Env* envelope, double weight)
{
    if (!stack || !envelope)
        return 0;
    return CkptInner(0, [&] {
        auto* f = CkptInner<EnvelopeFilter*>(nullptr, [&] {
            auto* filter = static_cast<EnvelopeFilter*>(StdAlloc(sizeof(EnvelopeFilter)));
            CkptArm1(
                0, [](void* d) { FreeEnvelope(d); }, filter);
            filter->weight = weight;
            filter->env = EnvCreate(nullptr);
            // A private copy: no undo step, no event.
            EnvCopyRaw(filter->env, envelope);
            return filter;
        });
        Push(stack, f, EvaluateEnvelope, FreeEnvelope);
        return 1;
    });
}

int GradStackAddLinear(GradStack* stack, double scale, double offset)
{
    if (!stack)
        return 0;
    return CkptInner(0, [&] {
        auto* f = static_cast<LinearFilter*>(StdAlloc(sizeof(LinearFilter)));
        f->scale = scale;
        f->offset = offset;
        Push(stack, f, EvaluateLinear, FreeLinear);
        return 1;
    });
}

int GradStackAddGradient(GradStack* stack, Grad* grad, double time, double weight)
{
    if (!stack || !grad)
        return 0;
    return CkptInner(0, [&] {
        std::lock_guard<std::mutex> hold(*static_cast<std::mutex*>(grad->lock));
        Env* env = GradBlendLocked(grad, time);
        return env ? GradStackAddEnvelope(stack, env, weight) : 0;
    });
}

double GradStackEvaluate(GradStack* stack, double input)
{
    if (!stack || !stack->top || Unusable(input))
        return 0.0;
    GradFilter* top = stack->top;
    GradStack below{top->below};
    return top->evaluate(top->data, &below, input);
}

} // extern "C"
