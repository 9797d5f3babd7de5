// ckpt.h -- checkpoint frames: the per-thread error frames of the engine.
//
// A function that can fail opens a frame, arms clean-up actions on it as it
// takes resources, and ends the frame when it is done. A failure anywhere
// below (CkptRecover with a negative code, a failed allocation, a passed
// limit) runs the actions armed in the innermost frame, newest first, latches
// the code and resumes that frame's failure path with the frame already
// closed. Each thread has its own stack of 120 frames and 240 actions.
//
// Frames resume through a private C++ exception that only the helpers below
// catch. Use the helpers, never a bare try/catch around a frame:
//
//   int Inner()  { return CkptInner(0, [&] { ...; return 1; }); }   // propagates
//   ZTresult M() { return CkptBoundary([&] { ...; return ZTe_OK; }); } // returns code
//   CkptMethod(iface->Method(...));                                   // raises failures
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztresult.h>

#include <sollum/export.h>

#define CKPT_MAX_BLOCKS 120
#define CKPT_MAX_ACTIONS 240
#define CKPT_MARKER 0x01900242u

typedef struct CkptBlock CkptBlock;

typedef void (*CkptFn0)(void);
typedef void (*CkptFn1)(void*);
typedef void (*CkptFn1I)(int);
typedef void (*CkptFn2)(void*, void*);
typedef void (*CkptFn2PI)(void*, int);
typedef void (*CkptFn2PS)(void*, size_t);
typedef void (*CkptFn2II)(int, int);
typedef void (*CkptReportFn)(const char* title, const char* message, const char* detail);

SOLLUM_EXTERN_C_BEGIN

// Gives the calling thread its checkpoint stack. A thread that never calls it
// gets one on its first use of any function here.
SOLLUM_API void CkptInitialize(void);

// Opens a frame and returns its resume record. Prefer the helpers below. At
// the nesting limit the frame is not opened: the innermost frame fails with
// ZTe_CKPTOVERFLOW (inside an edge helper it fails when it ends, and the
// call answers null).
SOLLUM_API CkptBlock* CkptBeginBuf(void);
// Closes the innermost frame on the normal path, running its run-always actions.
SOLLUM_API void CkptEnd(void);

// Arms a clean-up action on the innermost frame (C++ callers get the inline
// forms below; these are the same calls for C).
#ifndef __cplusplus
SOLLUM_API void CkptArm0(int runAlways, CkptFn0 fn);
SOLLUM_API void CkptArm1(int runAlways, CkptFn1 fn, void* arg);
SOLLUM_API void CkptArm1I(int runAlways, CkptFn1I fn, int arg);
SOLLUM_API void CkptArm2(int runAlways, CkptFn2 fn, void* arg1, void* arg2);
SOLLUM_API void CkptArm2PI(int runAlways, CkptFn2PI fn, void* arg1, int arg2);
SOLLUM_API void CkptArm2PS(int runAlways, CkptFn2PS fn, void* arg1, size_t arg2);
SOLLUM_API void CkptArm2II(int runAlways, CkptFn2II fn, int arg1, int arg2);
#endif

// Raises a failure: a negative code fails the innermost frame (it does not
// return then); zero or positive codes are ignored. With no frame open it
// latches the code and returns 0.
SOLLUM_API int CkptRecover(ZTresult code);
// Filter for codes returned by interface methods: ZTe_NOTIMPL gives 1, other
// non-negative codes 0, negative codes are raised as by CkptRecover.
SOLLUM_API int CkptMethod(ZTresult code);
// On a failure path: passes the same failure on to the next frame out.
SOLLUM_API int CkptPropagate(void);
SOLLUM_API ZTresult CkptLatchCode(void);
SOLLUM_API int CkptSuckCode(ZTresult* out);
SOLLUM_API int CkptLevel(void);
// The number of actions armed on this thread (0 when none).
SOLLUM_API int CkptArmed(void);
SOLLUM_API int CkptRecovering(void);
SOLLUM_API int CkptAssignInt(int* variable, int value);
SOLLUM_API void* CkptAssignPtr(void** variable, void* value);
SOLLUM_API void CkptSetThreadData(void* data);
SOLLUM_API void* CkptGetThreadData(void);
// Called once per main-loop cycle: repairs nesting left over by the cycle.
SOLLUM_API int CkptRebalance(CkptReportFn report);

SOLLUM_EXTERN_C_END

#ifdef __cplusplus

#include <new>
#include <type_traits>
#include <utility>

// --- The per-thread stack and the inline fast paths --------------------------
// Opening and ending a frame with nothing to run, and arming an action, are a
// few loads and stores on the calling thread's stack, reached through one
// thread-local pointer. Everything else (the first use on a thread, the
// nesting and action limits, a pending failure, actions to run at the end)
// goes to the out-of-line calls, which behave exactly as before.

enum CkptActionKind : int32_t {
    CKPT_KIND_0 = 0,
    CKPT_KIND_1 = 1,
    CKPT_KIND_2 = 2,
    CKPT_KIND_1I = 3,
    CKPT_KIND_2PI = 4,
    CKPT_KIND_2PS = 5,
    CKPT_KIND_2II = 6,
};

struct CkptBlock
{
    int32_t savedTop;
    ZTresult pending; // a failure that could not reach this frame yet
};

struct CkptAction
{
    void (*fn)(void);
    uintptr_t arg1;
    uintptr_t arg2;
    int32_t kind;
    int32_t runAlways;
};

struct CkptStack
{
    uint32_t marker;
    void* threadData;
    CkptBlock blocks[CKPT_MAX_BLOCKS];
    CkptAction actions[CKPT_MAX_ACTIONS];
    int32_t depth;
    int32_t top;
    // The frame index of the innermost edge helper (CkptBoundary, CkptGuard)
    // still running on this thread, -1 when none. A failure aimed at a frame
    // below it cannot be thrown: the edge is noexcept.
    int32_t wall;
    int32_t recovering;
    ZTresult latched;
    uint32_t unbalanced;
};

// The calling thread's stack, null until its first use.
extern SOLLUM_API __thread CkptStack* ckptThreadStack __attribute__((tls_model("initial-exec")));

// The out-of-line arm: the first use on a thread, no frame open, the limit.
SOLLUM_API void CkptArmSlow(int runAlways, void (*fn)(void), uintptr_t arg1, uintptr_t arg2, int32_t kind);

inline void CkptArmFast(int runAlways, void (*fn)(void), uintptr_t arg1, uintptr_t arg2, int32_t kind)
{
    CkptStack* s = ckptThreadStack;
    if (__builtin_expect(s != nullptr && s->depth >= 0 && s->top < CKPT_MAX_ACTIONS - 1, 1)) {
        CkptAction& a = s->actions[++s->top];
        a.fn = fn;
        a.arg1 = arg1;
        a.arg2 = arg2;
        a.kind = kind;
        a.runAlways = runAlways;
        return;
    }
    CkptArmSlow(runAlways, fn, arg1, arg2, kind);
}

inline void CkptArm0(int runAlways, CkptFn0 fn)
{
    CkptArmFast(runAlways, fn, 0, 0, CKPT_KIND_0);
}

inline void CkptArm1(int runAlways, CkptFn1 fn, void* arg)
{
    CkptArmFast(runAlways, reinterpret_cast<void (*)(void)>(fn), reinterpret_cast<uintptr_t>(arg), 0,
                CKPT_KIND_1);
}

inline void CkptArm1I(int runAlways, CkptFn1I fn, int arg)
{
    CkptArmFast(runAlways, reinterpret_cast<void (*)(void)>(fn), static_cast<uintptr_t>(arg), 0,
                CKPT_KIND_1I);
}

inline void CkptArm2(int runAlways, CkptFn2 fn, void* arg1, void* arg2)
{
    CkptArmFast(runAlways, reinterpret_cast<void (*)(void)>(fn), reinterpret_cast<uintptr_t>(arg1),
                reinterpret_cast<uintptr_t>(arg2), CKPT_KIND_2);
}

inline void CkptArm2PI(int runAlways, CkptFn2PI fn, void* arg1, int arg2)
{
    CkptArmFast(runAlways, reinterpret_cast<void (*)(void)>(fn), reinterpret_cast<uintptr_t>(arg1),
                static_cast<uintptr_t>(arg2), CKPT_KIND_2PI);
}

inline void CkptArm2PS(int runAlways, CkptFn2PS fn, void* arg1, size_t arg2)
{
    CkptArmFast(runAlways, reinterpret_cast<void (*)(void)>(fn), reinterpret_cast<uintptr_t>(arg1),
                static_cast<uintptr_t>(arg2), CKPT_KIND_2PS);
}

inline void CkptArm2II(int runAlways, CkptFn2II fn, int arg1, int arg2)
{
    CkptArmFast(runAlways, reinterpret_cast<void (*)(void)>(fn), static_cast<uintptr_t>(arg1),
                static_cast<uintptr_t>(arg2), CKPT_KIND_2II);
}

// CkptBeginBuf and CkptEnd with their common case inline.
inline CkptBlock* CkptBeginFast()
{
    CkptStack* s = ckptThreadStack;
    if (__builtin_expect(s != nullptr && s->depth < CKPT_MAX_BLOCKS - 1, 1)) {
        CkptBlock* block = &s->blocks[++s->depth];
        block->savedTop = s->top;
        block->pending = 0;
        return block;
    }
    return CkptBeginBuf();
}

inline void CkptEndFast()
{
    CkptStack* s = ckptThreadStack;
    if (__builtin_expect(s != nullptr && s->depth >= 0, 1)) {
        const CkptBlock& block = s->blocks[s->depth];
        if (__builtin_expect(block.pending == 0 && block.savedTop == s->top, 1)) {
            s->depth--;
            return;
        }
    }
    CkptEnd();
}

// The resume token. It deliberately does not derive from std::exception so
// that no general handler takes it; only the frame helpers catch it.
struct SOLLUM_API CkptUnwind
{
    CkptBlock* block; // the frame that failed (already closed)
};

// Called by the helpers; not for direct use.
SOLLUM_API void CkptCaught(const CkptUnwind& unwind, CkptBlock* mine);
SOLLUM_API void CkptCaughtBadAlloc(CkptBlock* mine);
// An edge (a noexcept helper) begins and ends: while it runs, a failure
// aimed at a frame outside it is kept on that frame instead of thrown.
SOLLUM_API int32_t CkptEdgeEnter(void);
SOLLUM_API void CkptEdgeLeave(int32_t saved);

// Runs body() inside a frame. On the normal path the frame ends and body's
// result is returned. When a failure reaches the frame, its actions have run,
// the frame is closed, and onFail() gives the result. At the nesting limit
// body() does not run: the frame outside fails with ZTe_CKPTOVERFLOW.
template <class Body, class OnFail>
inline auto CkptFrame(Body&& body, OnFail&& onFail) -> std::invoke_result_t<Body&>
{
    using R = std::invoke_result_t<Body&>;
    CkptBlock* mine = CkptBeginFast();
    if (!mine)
        return onFail(); // the limit, met where the failure cannot be thrown
    try {
        if constexpr (std::is_void_v<R>) {
            body();
            CkptEndFast();
            return;
        } else {
            R result = body();
            CkptEndFast();
            return result;
        }
    } catch (const CkptUnwind& unwind) {
        CkptCaught(unwind, mine); // rethrows a failure aimed at an outer frame
    } catch (const std::bad_alloc&) {
        CkptCaughtBadAlloc(mine);
    }
    return onFail();
}

// Calling pattern 1, inner function: on failure pass the failure on to the
// next frame out; with none open, return failValue.
template <class T, class Body>
inline T CkptInner(T failValue, Body&& body)
{
    return CkptFrame(std::forward<Body>(body), [&]() -> T {
        CkptPropagate();
        return failValue;
    });
}

template <class Body>
inline void CkptInnerVoid(Body&& body)
{
    CkptFrame(std::forward<Body>(body), [] { CkptPropagate(); });
}

// The edge of the noexcept helpers below: no failure is thrown through it.
// At the nesting limit body() does not run, the edge answers as failed with
// ZTe_CKPTOVERFLOW, and the frame outside it fails when it ends (or at once,
// when the caller raises the answer with CkptMethod).
template <class Body, class OnFail>
inline auto CkptEdge(Body&& body, OnFail&& onFail) noexcept -> std::invoke_result_t<Body&>
{
    struct Scope
    {
        int32_t saved;
        ~Scope() { CkptEdgeLeave(saved); }
    } scope{CkptEdgeEnter()};
    return CkptFrame(std::forward<Body>(body), std::forward<OnFail>(onFail));
}

// Calling pattern 2, boundary (interface method, callback handed to foreign
// code): on failure return the latched code. Nothing passes beyond it.
template <class Body>
inline ZTresult CkptBoundary(Body&& body) noexcept
{
    return CkptEdge(
        [&]() -> ZTresult {
            if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
                body();
                return ZTe_OK;
            } else {
                return body();
            }
        },
        []() -> ZTresult { return CkptLatchCode(); });
}

// A boundary that answers failValue on failure and leaves the code latched.
template <class T, class Body>
inline T CkptGuard(T failValue, Body&& body) noexcept
{
    return CkptEdge(std::forward<Body>(body), [&]() -> T { return failValue; });
}

#endif // __cplusplus
