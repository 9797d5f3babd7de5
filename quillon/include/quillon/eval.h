// eval.h -- evaluation contexts: reading a scene's channel values at a time
// through an action, lazily computed and kept in shared caches.
//
// A context names a scene, an action and a time. CinemaEvaluate makes it
// ready: it validates the scene's channel modifiers (none exist yet) and
// attaches a cache. Shared contexts (CineEvalCreate) of one action and time
// share one cache, and a cache left without users is kept for a context that
// comes back to its action, until it has stayed unused through more than five
// attachments. A special context (CineEvalCreateSpecial) owns its cache.
//
// Contexts are created, re-timed, moved to another action and destroyed on
// the main thread. The evaluated reads may run on many threads at once over
// one cache while nothing else changes: reading a valid value takes four
// lookups and no lock, item nodes are made under the scene's main lock and
// values under one of 37 stripe locks. A read on a context without a cache
// (never evaluated, or re-timed since) logs and answers the raw value.
#pragma once

#include <stdint.h>

#include <quillon/cinema.h>
#include <quillon/env.h>
#include <quillon/export.h>

typedef struct CineAction CineAction;
typedef struct CineEval CineEval;
typedef struct CineEvalData CineEvalData;

typedef void (*CineEvalAnimatedFn)(void* data, CineItem* item, int32_t channel);
typedef void (*CineEvalRefireFn)(void);
// A channel's evaluation function: the value storage of the channel in the
// context's cache (kept valid over time and action changes), or null.
typedef void* (*CineChannelEvalFn)(CineItem* item, int32_t channel, CineEval* context);

QUILLON_EXTERN_C_BEGIN

QUILLON_API CineEval* CineEvalCreate(Cinema* scene);
// Mode 1 or 2 (2: the cache keeps its values in a map).
QUILLON_API CineEval* CineEvalCreateSpecial(Cinema* scene, int32_t mode);
QUILLON_API void CineEvalDestroy(CineEval* context);
QUILLON_API Cinema* CineEvalContext(CineEval* context);
QUILLON_API CineAction* CineEvalAction(CineEval* context);
QUILLON_API double CineEvalTime(CineEval* context);
QUILLON_API void CineEvalSetAction(CineEval* context, CineAction* action);
QUILLON_API void CineEvalSetTime(CineEval* context, double time);
QUILLON_API void CineEvalSetIncremental(CineEval* context, int flag);
QUILLON_API int CinemaEvaluate(CineEval* context);
QUILLON_API void CineEvalRefireNotify(CineEvalRefireFn function);

// Evaluated reads (modifiers applied)
QUILLON_API double CineEvalChannel(CineEval* context, CineItem* item, int32_t channel);
QUILLON_API int32_t CineEvalChannelInt(CineEval* context, CineItem* item, int32_t channel);
QUILLON_API void* CineEvalChannelVal(CineEval* context, CineItem* item, int32_t channel);
QUILLON_API int CineEvalIsAnimated(CineEval* context, CineItem* item, int32_t channel);

// Raw reads (the action's values at the context's time)
QUILLON_API double CineEvalRawChannel(CineEval* context, CineItem* item, int32_t channel);
QUILLON_API int32_t CineEvalRawChannelInt(CineEval* context, CineItem* item, int32_t channel);
QUILLON_API Env* CineEvalRawChannelEnv(CineEval* context, CineItem* item, int32_t channel);
QUILLON_API void* CineEvalRawChannelVal(CineEval* context, CineItem* item, int32_t channel);

QUILLON_API void CineEvalEnumAnimated(CineEval* context, CineEvalAnimatedFn function, void* data);

QUILLON_EXTERN_C_END
