// evalmod.h -- channel modifiers: servers of class "evalModifier" decide which
// items take a modifier; each instance declares the channels it reads and
// writes and is run by an evaluation cache when one of its outputs is read.
// Also the evaluation object's functions for engine modules, the structural
// queries, channel notifiers and the evaluation access objects.
//
// Built-in servers come from CineMod2Define with a table of functions:
//
//   static void* Alloc(void* client, void* eval, CineItem* item)
//   {
//       CineEval2AddChannel(eval, item, 0, CINEMOD_READ);   // attribute 0
//       CineEval2AddChannel(eval, item, 1, CINEMOD_WRITE);  // attribute 1
//       return nullptr;
//   }
//   static void Eval(void* client, void* node, void* attributes)
//   {
//       auto* a = static_cast<IZtAttributes*>(attributes);
//       double x = 0.0;
//       a->table->GetFlt(a, 0, &x);
//       a->table->SetFlt(a, 1, 2.0 * x);
//   }
//   ModifierFuncs funcs = {nullptr, Alloc, Eval};
//   CineMod2Define("double", "Mesh", nullptr, &funcs, nullptr);
//
// Definitions, validation (CinemaEvaluate) and the structural queries run on
// the main thread; a modifier runs on whichever thread reads one of its
// outputs, under its own lock.
#pragma once

#include <stdint.h>

#include <sollum/xtra.h>

#include <quillon/cinema.h>
#include <quillon/eval.h>
#include <quillon/export.h>

typedef struct CineModifier CineModifier;
typedef struct CineModifierType CineModifierType;
typedef struct ChannelNotifier ChannelNotifier;

// Declaring flags.
enum {
    CINEMOD_READ = 1,
    CINEMOD_WRITE = 2,
};

// The functions of a built-in modifier server; each gets the client data first.
typedef struct ModifierFuncs
{
    int (*test)(void* client, CineItem* item);                         // null: every item takes it
    void* (*allocate)(void* client, void* evaluation, CineItem* item); // the node data
    void (*evaluate)(void* client, void* node, void* attributes);      // required
    int (*testNode)(void* client, void* node, CineItem* item);         // 0: make the node again
    void (*free)(void* client, void* node);
    int (*affected)(void* client, void* node, CineItem* item, int32_t channel); // 0: not affected
    int32_t (*linkCount)(void* client, void* node);
    CineItem* (*link)(void* client, void* node, int32_t index, int32_t* attribute);
    void (*freeCache)(void* client, void* node, void* cacheData);
} ModifierFuncs;

typedef void (*CineModXtraFreeFn)(void* block, void* user);

// The item container of modifiers.
#define CINE_MODIFIER_CONTAINER 0x4d4f4432u // 'MOD2'
typedef void (*ChannelNotifierFirstFn)(void* user);
typedef void (*ChannelNotifierChannelFn)(void* user, CineItem* item, int32_t channel);

QUILLON_EXTERN_C_BEGIN

// --- Servers and instances ---------------------------------------------------

// Type list and graph list: blank-separated words, or null. 1, or 0 after a
// failure (raised into the caller's frame). A name already defined keeps its
// server: the same definition again answers 1, another one is refused.
QUILLON_API int CineMod2Define(const char* serverName, const char* typeList, const char* graphList,
                               const ModifierFuncs* funcs, void* client);
QUILLON_API void CineMod2DefineRequired(const char* serverName, const char* typeName);
QUILLON_API CineModifierType* CineMod2Invalidate(Cinema* scene, const char* serverName);
QUILLON_API void CineMod2Reset(Cinema* scene, const char* serverName);
QUILLON_API Cinema* CineModContext(CineModifier* modifier);
QUILLON_API const char* CineModName(CineModifier* modifier);
QUILLON_API CineItem* CineModMasterChannel(CineModifier* modifier, int32_t* index);
// An extra-data slot of size bytes (zero-filled on first XtraGet) on the
// modifiers of the scene, or of every scene with null, present and future.
// Released with XtraFree. A failure goes to the caller's frame (null).
QUILLON_API XtraSlot* CineModAllocXtra(Cinema* scene, uint32_t size);
QUILLON_API XtraSlot* CineModAllocXtraF(Cinema* scene, uint32_t size, CineModXtraFreeFn free, void* user);

// --- The evaluation object (failures raise; the result is then -1 or null) -----

QUILLON_API int32_t CineEval2AddChannel(void* evaluation, CineItem* item, int32_t channel, int32_t flags);
QUILLON_API int32_t CineEval2AddChannelName(void* evaluation, CineItem* item, const char* name,
                                            int32_t flags);
QUILLON_API int32_t CineEval2AddTime(void* evaluation);
QUILLON_API void CineEval2SetAlternateTime(void* evaluation, double time);
QUILLON_API void* CineEval2SetAlternate(void* evaluation);
QUILLON_API void CineEval2ClearAlternate(void* evaluation);
QUILLON_API Cinema* CineEval2InterfaceContext(void* evaluation);
QUILLON_API Cinema* CineEval2AttrContext(void* attributes);
// The input's stored number: a float input's double, an integer input's
// integer converted.
QUILLON_API double CineEval2AttrGetFloat(void* attributes, int32_t index);
QUILLON_API int32_t CineEval2AttrGetInt(void* attributes, int32_t index);
QUILLON_API void* CineEval2AttrReadVal(void* attributes, int32_t index);
QUILLON_API void* CineEval2AttrWriteVal(void* attributes, int32_t index);
QUILLON_API void* CineEval2AttrWriteRawVal(void* attributes, int32_t index);

// --- Validation and structural queries -----------------------------------------

QUILLON_API int CinemaHasCycles(CineEval* context);
QUILLON_API int64_t CineEvalChannelOutput(CineEval* context, CineItem* item, int32_t channel);
QUILLON_API int32_t CineChannelOutput(CineItem* item, int32_t channel);
QUILLON_API int64_t CineChannelIsModified(CineItem* item, int32_t channel);
QUILLON_API int32_t CineChannelIsDriven(CineItem* item, int32_t channel, CineItem* other,
                                        int32_t otherChannel);

// --- Channel notifiers ----------------------------------------------------------

QUILLON_API ChannelNotifier* ChannelNotifierCreate(CineAction* action, ChannelNotifierFirstFn first,
                                                   ChannelNotifierChannelFn channel, void* user);
QUILLON_API void ChannelNotifierDestroy(ChannelNotifier* notifier);
QUILLON_API void ChannelNotifierValidate(ChannelNotifier* notifier);
QUILLON_API int64_t ChannelNotifierIsInvalid(ChannelNotifier* notifier, CineItem* item, int32_t channel);

// --- Evaluation access objects ---------------------------------------------------

QUILLON_API void* CineEvalToExport(CineEval* context, int owned);
QUILLON_API CineEval* CineEvalFromExport(void* object);
QUILLON_API void* CineEvalGetDriver(CineEval* context);
QUILLON_API void* CineEvalGeneratePrepObject(CineEval* context);
QUILLON_API void* CineEvalGeneratePrepObjectAction(CineAction* action, double time);
QUILLON_API void CineEvalResetPrepObject(void* object);

QUILLON_EXTERN_C_END
