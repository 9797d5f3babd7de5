// util_ckpt.cpp -- checkpoint frames.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/zeze.h>

#include <stdio.h>

#include "zeze_internal.h"

namespace {

struct RebalanceRecord
{
    int32_t depth;
    int32_t top;
    int recorded;
};
RebalanceRecord s_rebalance;

CkptStack* InitStack()
{
    auto* s = static_cast<CkptStack*>(ZEZE_CkptInit(sizeof(CkptStack)));
    s->marker = CKPT_MARKER;
    s->threadData = nullptr;
    s->depth = -1;
    s->top = -1;
    s->wall = -1;
    s->recovering = 0;
    s->latched = 0;
    s->unbalanced = 0;
    DBsystem("ckpt", 1);
    return s;
}

inline CkptStack* Stack()
{
    CkptStack* s = ckptThreadStack;
    if (__builtin_expect(s == nullptr, 0))
        s = InitStack();
    return s;
}

void CallAction(const CkptAction& a)
{
    switch (a.kind) {
    case CKPT_KIND_0:
        a.fn();
        break;
    case CKPT_KIND_1:
        reinterpret_cast<CkptFn1>(a.fn)(reinterpret_cast<void*>(a.arg1));
        break;
    case CKPT_KIND_2:
        reinterpret_cast<CkptFn2>(a.fn)(reinterpret_cast<void*>(a.arg1), reinterpret_cast<void*>(a.arg2));
        break;
    case CKPT_KIND_1I:
        reinterpret_cast<CkptFn1I>(a.fn)(static_cast<int>(a.arg1));
        break;
    case CKPT_KIND_2PI:
        reinterpret_cast<CkptFn2PI>(a.fn)(reinterpret_cast<void*>(a.arg1), static_cast<int>(a.arg2));
        break;
    case CKPT_KIND_2PS:
        reinterpret_cast<CkptFn2PS>(a.fn)(reinterpret_cast<void*>(a.arg1), static_cast<size_t>(a.arg2));
        break;
    case CKPT_KIND_2II:
        reinterpret_cast<CkptFn2II>(a.fn)(static_cast<int>(a.arg1), static_cast<int>(a.arg2));
        break;
    default:
        break; // unknown kinds are dropped
    }
}

// Closes the innermost frame as failed and runs every action armed in it,
// newest first, whatever its run-always flag. Each action is taken off the
// stack before it is called, so one that raises is not run again and its
// failure goes to the next frame out. An action may open frames of its own:
// they reuse the closed frame's record, so its extent is read first.
// Returns the closed frame.
CkptBlock* FailInnermost(CkptStack* s)
{
    CkptBlock* block = &s->blocks[s->depth];
    // Read once: an action that opens frames reuses this closed block.
    const int32_t savedTop = block->savedTop;
    s->recovering = 1;
    s->depth--;
    while (s->top > savedTop) {
        const CkptAction a = s->actions[s->top];
        s->top--;
        CallAction(a);
    }
    s->recovering = 0;
    return block;
}

void Latch(CkptStack* s, ZTresult code)
{
    DBLprintf(3, "exception %08lx triggered\n", static_cast<unsigned long>(static_cast<uint32_t>(code)));
    s->latched = code;
}

[[noreturn]] void FailAndResume(CkptStack* s)
{
    CkptBlock* block = FailInnermost(s);
    throw CkptUnwind{block};
}

// Fails the innermost open frame with the latched code. When an edge helper
// lies between the caller and that frame (the edge's own frame is already
// closed: its actions or its end are running), the failure cannot be thrown
// through the edge; it is kept on the frame instead, which fails when it ends
// or when the next failure reaches it, and the call returns 0.
int Raise(CkptStack* s)
{
    if (s->depth < 0)
        return 0;
    if (s->depth < s->wall) {
        CkptBlock* target = &s->blocks[s->depth];
        if (!target->pending)
            target->pending = s->latched ? s->latched : ZTe_FAILED;
        return 0;
    }
    FailAndResume(s);
}

void Arm(int runAlways, void (*fn)(void), uintptr_t a1, uintptr_t a2, int kind)
{
    CkptStack* s = Stack();
    if (s->depth < 0)
        return;
    if (s->top >= CKPT_MAX_ACTIONS - 1) {
        DBSprintf("ckpt", "CKPT/err: Recovery action overflow!\n");
        CkptRecover(ZTe_CKPTOVERFLOW); // the action is not recorded
        return;
    }
    CkptAction& a = s->actions[++s->top];
    a.fn = fn;
    a.arg1 = a1;
    a.arg2 = a2;
    a.kind = kind;
    a.runAlways = runAlways;
}

} // namespace

extern "C" {

void CkptInitialize(void)
{
    InitStack();
}

CkptBlock* CkptBeginBuf(void)
{
    CkptStack* s = Stack();
    if (s->depth >= CKPT_MAX_BLOCKS - 1) {
        // The new frame is not opened; the innermost one fails instead. Inside
        // an edge helper that failure is kept on that frame, and the caller
        // gets no frame.
        DBSprintf("ckpt", "CKPT/err: Checkpoint block nesting overflow!\n");
        CkptRecover(ZTe_CKPTOVERFLOW);
        return nullptr;
    }
    CkptBlock* block = &s->blocks[++s->depth];
    block->savedTop = s->top;
    block->pending = 0;
    return block;
}

void CkptEnd(void)
{
    CkptStack* s = Stack();
    if (s->depth < 0) {
        s->unbalanced++;
        return;
    }
    CkptBlock* block = &s->blocks[s->depth];
    if (__builtin_expect(block->pending != 0, 0)) {
        // A failure kept for this frame: the frame ends as failed.
        s->latched = block->pending;
        block->pending = 0;
        if (s->depth >= s->wall)
            FailAndResume(s);
        FailInnermost(s); // only an unbalanced end inside an edge gets here
        return;
    }
    const int32_t savedTop = block->savedTop;
    s->depth--;
    while (s->top > savedTop) {
        const CkptAction a = s->actions[s->top];
        s->top--;
        if (a.runAlways)
            CallAction(a);
    }
}

} // extern "C"

void CkptArmSlow(int runAlways, void (*fn)(void), uintptr_t arg1, uintptr_t arg2, int32_t kind)
{
    Arm(runAlways, fn, arg1, arg2, kind);
}

// The arm calls under their C names, for C callers (C++ callers use the inline
// forms of the header, which have C++ names).
#define CKPT_C_NAME(name) __asm__(#name)
extern "C" {
SOLLUM_API void CkptArm0C(int runAlways, CkptFn0 fn) CKPT_C_NAME(CkptArm0);
SOLLUM_API void CkptArm1C(int runAlways, CkptFn1 fn, void* arg) CKPT_C_NAME(CkptArm1);
SOLLUM_API void CkptArm1IC(int runAlways, CkptFn1I fn, int arg) CKPT_C_NAME(CkptArm1I);
SOLLUM_API void CkptArm2C(int runAlways, CkptFn2 fn, void* arg1, void* arg2) CKPT_C_NAME(CkptArm2);
SOLLUM_API void CkptArm2PIC(int runAlways, CkptFn2PI fn, void* arg1, int arg2) CKPT_C_NAME(CkptArm2PI);
SOLLUM_API void CkptArm2PSC(int runAlways, CkptFn2PS fn, void* arg1, size_t arg2) CKPT_C_NAME(CkptArm2PS);
SOLLUM_API void CkptArm2IIC(int runAlways, CkptFn2II fn, int arg1, int arg2) CKPT_C_NAME(CkptArm2II);

void CkptArm0C(int runAlways, CkptFn0 fn)
{
    CkptArm0(runAlways, fn);
}

void CkptArm1C(int runAlways, CkptFn1 fn, void* arg)
{
    CkptArm1(runAlways, fn, arg);
}

void CkptArm1IC(int runAlways, CkptFn1I fn, int arg)
{
    CkptArm1I(runAlways, fn, arg);
}

void CkptArm2C(int runAlways, CkptFn2 fn, void* arg1, void* arg2)
{
    CkptArm2(runAlways, fn, arg1, arg2);
}

void CkptArm2PIC(int runAlways, CkptFn2PI fn, void* arg1, int arg2)
{
    CkptArm2PI(runAlways, fn, arg1, arg2);
}

void CkptArm2PSC(int runAlways, CkptFn2PS fn, void* arg1, size_t arg2)
{
    CkptArm2PS(runAlways, fn, arg1, arg2);
}

void CkptArm2IIC(int runAlways, CkptFn2II fn, int arg1, int arg2)
{
    CkptArm2II(runAlways, fn, arg1, arg2);
}

int CkptRecover(ZTresult code)
{
    if (code >= 0)
        return 0;
    CkptStack* s = Stack();
    Latch(s, code);
    return Raise(s);
}

int CkptMethod(ZTresult code)
{
    if (code == ZTe_NOTIMPL)
        return 1;
    if (code >= 0)
        return 0;
    return CkptRecover(code);
}

int CkptPropagate(void)
{
    return Raise(Stack());
}

ZTresult CkptLatchCode(void)
{
    CkptStack* s = Stack();
    const ZTresult code = s->latched;
    s->latched = 0;
    return code;
}

int CkptSuckCode(ZTresult* out)
{
    CkptStack* s = Stack();
    if (out)
        *out = s->latched;
    s->latched = 0;
    return 0;
}

int CkptLevel(void)
{
    return Stack()->depth;
}

int CkptArmed(void)
{
    return Stack()->top + 1;
}

int CkptRecovering(void)
{
    // Also asked by the crash handler, which must not allocate a stack.
    CkptStack* s = ckptThreadStack;
    return s ? s->recovering : 0;
}

int CkptAssignInt(int* variable, int value)
{
    *static_cast<volatile int*>(variable) = value;
    return value;
}

void* CkptAssignPtr(void** variable, void* value)
{
    *static_cast<void* volatile*>(variable) = value;
    return value;
}

void CkptSetThreadData(void* data)
{
    Stack()->threadData = data;
}

void* CkptGetThreadData(void)
{
    return Stack()->threadData;
}

int CkptRebalance(CkptReportFn report)
{
    CkptStack* s = Stack();
    if (!s_rebalance.recorded) {
        s_rebalance.depth = s->depth;
        s_rebalance.top = s->top;
        s_rebalance.recorded = 1;
        return s->depth;
    }
    if (s->depth == s_rebalance.depth && s->top == s_rebalance.top && s->unbalanced == 0)
        return s->depth;

    if (DBtest("ckpt")) {
        char detail[80];
        if (s->unbalanced != 0) {
            DBSprintf("ckpt", "sub-zero ckpt nesting %d\n", static_cast<int>(s->unbalanced));
            snprintf(detail, sizeof detail, "Checkpoint level decreased by %d.\n",
                     static_cast<int>(s->unbalanced));
            if (report)
                report("DEBUG INFO", "Too many CkptEnd calls!", detail);
        }
        if (s->depth == s_rebalance.depth && s->top != s_rebalance.top) {
            const int n = s->top - s_rebalance.top;
            DBSprintf("ckpt", "actions armed without context: %d\n", n);
            snprintf(detail, sizeof detail, "%d actions armed in the root context.\n", n);
            if (report)
                report("DEBUG INFO", "CkptArm called outside context!", detail);
        } else if (s->depth != s_rebalance.depth) {
            const int n = s->depth - s_rebalance.depth;
            DBSprintf("ckpt", "unbalanced ckpt nesting %d\n", n);
            snprintf(detail, sizeof detail, "Checkpoint level increased by %d.\n", n);
            if (report)
                report("DEBUG INFO", "Too many CkptBegin calls!", detail);
        }
        DBSprintf("ckpt", "  ckpt level rebalanced!\n");
    }
    s->depth = s_rebalance.depth;
    s->top = s_rebalance.top;
    s->wall = -1;
    s->unbalanced = 0;
    return s->depth;
}

} // extern "C"

void CkptCaught(const CkptUnwind& unwind, CkptBlock* mine)
{
    if (unwind.block < mine)
        throw; // aimed at a frame further out: this one is already closed
    // Frames opened inside this one without a resume point of their own were
    // left open by the failure: close them as failed, down to this frame.
    CkptStack* s = Stack();
    while (s->depth >= 0 && &s->blocks[s->depth] >= mine)
        FailInnermost(s);
}

void CkptCaughtBadAlloc(CkptBlock* mine)
{
    CkptStack* s = Stack();
    Latch(s, ZTe_OUTOFMEMORY);
    while (s->depth >= 0 && &s->blocks[s->depth] >= mine)
        FailInnermost(s);
}

int32_t CkptEdgeEnter()
{
    CkptStack* s = Stack();
    const int32_t saved = s->wall;
    s->wall = s->depth + 1;
    return saved;
}

void CkptEdgeLeave(int32_t saved)
{
    Stack()->wall = saved;
}
