// eval_internal.h -- the records of actions, value records and evaluation,
// shared by the eval family's sources (eval_*.cpp).
//
// Sections: records; helpers of the sources.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <unordered_map>
#include <vector>

#include <sollum/exotype.h>
#include <sollum/host.h>
#include <sollum/loader.h>
#include <sollum/list.h>
#include <sollum/ord.h>
#include <sollum/port.h>
#include <sollum/xcon.h>

#include <quillon/action.h>
#include <quillon/eval.h>
#include <quillon/evalmod.h>
#include <quillon/grad.h>

#include "item_internal.h"

#define EVAL_SOURCE "quillon/eval"

// --- Records -----------------------------------------------------------------------

// Value record flags (the top byte of the channel word).
enum {
    ACTV_INT = 0x01,
    ACTV_FLOAT = 0x02,
    ACTV_GRADIENT = 0x04,
    ACTV_OBJECT = 0x08,
    ACTV_ANIMATED = 0x10,
    ACTV_DEAD = 0x20,
    ACTV_KINDS = 0x0f,
};

// One value of one (ego item, channel) in one action.
typedef struct ActValue
{
    CineItem* item;  // the ego item
    uint32_t word;   // channel index (low 24 bits) and flags (top byte)
    void* valueType; // ExoType* of value-object records
    union
    {
        double number;
        int32_t integer;
        Env* env;
        void* pointer; // gradient or value object
    } value;
} ActValue;

inline int32_t ActChannel(const ActValue* v)
{
    return static_cast<int32_t>(v->word & 0xffffff);
}
inline uint32_t ActFlags(const ActValue* v)
{
    return v->word >> 24;
}
inline void ActSetFlags(ActValue* v, uint32_t flags)
{
    v->word = (v->word & 0xffffff) | (flags << 24);
}
inline void ActSetChannel(ActValue* v, int32_t channel)
{
    v->word = (v->word & 0xff000000u) | (static_cast<uint32_t>(channel) & 0xffffff);
}

struct ActKey
{
    CineItem* item;
    int32_t channel;
    bool operator==(const ActKey& o) const { return item == o.item && channel == o.channel; }
};
struct ActKeyHash
{
    size_t operator()(const ActKey& k) const
    {
        return HashPointerIndex(k.item) + static_cast<uint32_t>(k.channel);
    }
};
typedef std::unordered_map<ActKey, ActValue*, ActKeyHash> ActValueMap;

struct CineEvalData;

struct CineActionData
{
    Cinema* scene;
    ListHeader actions; // newest first
    XConGroup* group;   // its group of the 'ACTI' container, keyed by this record
    CineEvalData* eval;
};

struct CineAction
{
    ListNode link;
    uintptr_t* xconArray; // extra data, while it is in its scene's list (xcon.h)
    CineActionData* owner;
    char* name;
    int32_t type;
    int32_t enabled;
    OrdArray parents;
    OrdArray children; // the actions that have it as a parent (any scene)
    ActValueMap* values;
    Port* internal;    // the envelopes' and gradients' port
    Port* port;        // the public port
    OrdArray animated; // EvalChannel* found animated by some cache of the action
    int32_t linked;    // in its scene's list
};

static_assert(offsetof(CineAction, xconArray) == sizeof(void*) * XCON_ITEM_WORD_INDEX,
              "an action keeps its extra data where the container looks for it");

// Evaluation records (eval_cache.cpp).

#define EVAL_STRIPES 37

enum {
    EVALUE_VALID = 0x1,
    EVALUE_STATE_SHIFT = 1,
    EVALUE_STATE_MASK = 0x6,
};

enum {
    EVSTATE_UNKNOWN = 0,
    EVSTATE_CONSTANT = 1,
    EVSTATE_ANIMATED = 2,
};

struct EvalValue
{
    union
    {
        double number;
        int32_t integer;
    } inline_;
    void* value; // the storage: inline_ for numbers, else the value type's data
    ExoType* type;
    uint16_t code;
    int8_t kind; // the record's: 1 integer, 2 float storage; others hold no number
    std::atomic<uint8_t> flags;
};

struct ValueTable
{
    uint32_t capacity;
    std::atomic<EvalValue*> values[1];
};

struct EvalItemNode;
struct CineModifier;
struct ModifierWork;

struct EvalChannel
{
    EvalItemNode* node;                 // null for the time channel
    CineModifier* writer;               // null for a base record and the time channel
    EvalChannel* next;                  // the next record of the channel's chain
    std::vector<CineModifier*> readers; // the modifiers that read this record
    int32_t channel;
    int32_t kind; // the channel's storage mode: 1 integer, 2 float, 3 gradient, 4 value object
    ExoType* type;
    CineChannelEvalFn evalFunc;
    std::atomic<ValueTable*> table;
    std::vector<ValueTable*> retired;
    // The actions whose animated list holds this record (under the data's
    // main lock), so that keeping a list in step costs no walk of the list.
    std::vector<CineAction*> animatedIn;
};

// Takes an action out of the records of its animated list (before it is freed).
void EvalForgetAnimated(CineAction* action);

// The modifiers that read and write one channel.
struct SlotUsers
{
    std::vector<CineModifier*> readers;
    std::vector<CineModifier*> writers;
};

struct EvalChannelSlot
{
    std::atomic<EvalChannel*> top;
    EvalChannel base;
    SlotUsers users;
};

struct SlotTable
{
    uint32_t capacity;
    std::atomic<EvalChannelSlot*> slots[1];
};

struct EvalItemNode
{
    ListNode link;
    CineEvalData* data;
    CineItem* item;
    std::atomic<SlotTable*> slots;
    std::vector<SlotTable*> retired;
};

struct EvalCache
{
    ListNode link;
    CineEvalData* data;
    CineAction* action;
    double time;
    uint32_t id; // index in the records' value tables
    int32_t special;
    int32_t mapMode;
    int32_t users;
    int32_t age;
    int32_t allDirty;
    int32_t listed;
};

struct CineEval
{
    ListNode link;
    CineEvalData* data;
    CineAction* action;
    double time;
    int32_t mode;
    EvalCache* cache;
};

struct CineEvalData
{
    Cinema* scene;
    ListHeader nodes;
    ListHeader contexts;
    ListHeader caches; // shared caches
    std::vector<EvalCache*> specials;
    std::vector<bool> ids;
    EvalChannel time;
    SlotUsers timeUsers;
    void* mainLock;
    void* stripes[EVAL_STRIPES];
    int32_t flags;
    int32_t valid;
    // Channel modifiers (eval_mod*.cpp).
    void* sceneObject;                            // the scene's object, one reference
    XConGroup* modGroup;                          // its group of the 'MOD2' container
    std::vector<CineModifierType*> modifierTypes; // one per server visited
    ListHeader order;                             // CineModifier, in evaluation order
    ListHeader pending;                           // CineModifier not yet placed
    CineModifier* allocating;                     // whose node is being made
    ListNode* position;                           // the ordering pass's cursor
    std::vector<int32_t> newTypes;
    std::vector<CinemaGraph*> newGraphs;
    int32_t hasCycles;
    int32_t listening; // on the scene's port
};

// --- Channel modifiers ----------------------------------------------------------------

enum {
    MOD_IN_ORDER = 0x1,
    MOD_PLACED = 0x2,
    MOD_READS_TIME = 0x4,
};

enum {
    MODSTATE_VALID = 0x1,
    MODSTATE_ANIMATED = 0x2,
    MODSTATE_ALTERNATE = 0x4,
    MODSTATE_ALWAYS = 0x8,
};

// One modifier in one cache.
struct ModifierState
{
    CineModifier* modifier;
    std::vector<EvalChannel*> readSet;
    void* cacheData;
    uint8_t flags;
};

// One server's record in one scene.
struct CineModifierType
{
    ServerRecord* server;                 // one reference
    void* object;                         // the server's evalModifier interface, one reference
    std::vector<CineModifier*> instances; // by item pointer, then index
    std::vector<char*> graphs;
    std::vector<int32_t> types;
    int32_t upToDate;
};

struct CineModifier
{
    ListNode link;        // the order or the pending list
    uintptr_t* xconArray; // extra data, while registered with the scene's 'MOD2' group
    CineEvalData* data;
    void* lock;       // held while it runs
    void* statesLock; // guards states
    CineModifierType* type;
    CineItem* item;
    int32_t index;
    void* node; // IZtModifierNode, one reference
    EvalCache* current;
    EvalCache* alternate;
    ModifierState* state;
    std::vector<EvalChannel*> inputs;
    std::vector<EvalChannel*> outputs;       // as many as inputs: attribute i is the pair
    std::vector<EvalChannel*> outputRecords; // owned
    std::vector<ModifierState*> states;      // by cache number
    ModifierWork* work;
    uint8_t flags;
    uint8_t registered; // with the 'MOD2' group
};

static_assert(offsetof(CineModifier, xconArray) == sizeof(void*) * XCON_ITEM_WORD_INDEX,
              "a modifier keeps its extra data where the container looks for it");

// --- Helpers of the sources --------------------------------------------------------

// A temporary array, freed when it goes out of scope (also when a failure
// unwinds through it).
struct TempOrd
{
    OrdArray a{};
    TempOrd() = default;
    TempOrd(const TempOrd&) = delete;
    TempOrd& operator=(const TempOrd&) = delete;
    ~TempOrd() { OrdFree(&a); }
};

// eval_action.cpp
// Sends an action event on the action's port (unless the scene is quiet)
// and as a scene event.
void ActSendEvent(CineAction* action, CineItem* item, int32_t channel, int32_t code,
                  double start = ENV_TIME_FIRST, double end = ENV_TIME_LAST);
// The actions of the scene in list order.
template <class Fn>
inline void ActForEach(Cinema* scene, Fn&& fn)
{
    CineActionData* data = scene ? scene->actionData : nullptr;
    if (!data)
        return;
    for (ListNode* n = data->actions.head; n->succ;) {
        ListNode* next = n->succ;
        fn(reinterpret_cast<CineAction*>(n));
        n = next;
    }
}
// The standard action of the type, searched as CineActionGetDefault does.
CineAction* ActDefault(Cinema* scene, int32_t type);

// eval_value.cpp
// The action's own record: the first live one, or with dead records counted.
ActValue* ActFind(CineAction* action, CineItem* item, int32_t channel, bool countDead);
// The chain lookup (the action, then its parents depth-first).
ActValue* ActChain(CineAction* action, CineItem* item, int32_t channel, bool deadEnds);
// A new gradient for the record (a copy of `from` when given), reporting to
// the action's internal port.
Grad* ActNewGradient(ActValue* record, Grad* from, CineAction* action);
// The full lookup; the item and channel where the record was found.
ActValue* ActLookup(CineAction* action, CineItem* item, int32_t channel, bool deadEnds);
// The scene's item for the record's ego item.
CineItem* ActItem(CineAction* action, ActValue* value);
int ActStateOf(const ActValue* value);
ChannelDef* ActChannelDef(CineItem* item, int32_t channel); // null when out of range
void ActValueFree(ActValue* value);                         // with its envelope, gradient or value object
void ActHashAdd(CineAction* action, ActValue* value);
void ActHashRemove(CineAction* action, ActValue* value);
void ActInternalListen(CineAction* action);

// eval_write.cpp
// The record for writing (revived or created undoably); null after the 4031 log.
ActValue* ActWriteRecord(CineAction* action, CineItem* item, int32_t channel, double time);
// The three-step undoable removal of a record of the action.
void ActRemoveRecord(CineAction* action, ActValue* value);
// A deep copy of the record for the destination action (envelopes report to its port).
ActValue* ActCopyRecord(CineAction* destination, const ActValue* source, CineItem* ego, int32_t channel);
// Undoable bulk adds and removals of records (events 260 and 261).
void ActBulkAdd(CineAction* action, OrdArray* records);
void ActBulkRemove(CineAction* action, OrdArray* records, bool clear);

// eval_cache.cpp
void CineEvalDataDestroy(CineEvalData* data);
CineEvalData* CineEvalDataCreate(Cinema* scene, int flags);
// Takes a record out of the action's animated list (the action goes away).
void CineEvalForgetAction(CineAction* action);

// eval_export.cpp
void CineActionExportDefine(void);

// eval_action_file.cpp: the scene file's client "action".
void CineActionFileRegister(void);

// eval_cache.cpp: what the modifiers use of the caches.
EvalValue* EvalPeekValue(EvalChannel* record, uint32_t id);
EvalValue* EvalMakeValue(EvalCache* cache, EvalChannel* record); // under the record's stripe lock
EvalValue* EvalCompute(EvalCache* cache, EvalChannel* record);   // valid, or null
void EvalInvalidate(EvalCache* cache, EvalChannel* record, bool resetState);
void EvalSetState(EvalCache* cache, EvalChannel* record, EvalValue* value, int state);
bool EvalIsValid(EvalValue* value);
int EvalStateOf(EvalValue* value);
void EvalSetValid(EvalValue* value, bool valid);
EvalItemNode* EvalGetNode(CineEvalData* data, CineItem* item);
EvalChannelSlot* EvalGetSlot(CineEvalData* data, EvalItemNode* node, int32_t channel); // made if needed
EvalChannelSlot* EvalPeekSlot(EvalItemNode* node, int32_t channel);
EvalChannel* EvalGetTop(CineEvalData* data, EvalItemNode* node, int32_t channel);
EvalCache* EvalCreateCache(CineEvalData* data, bool special, bool mapMode); // null when out of memory
void EvalDestroyCache(EvalCache* cache);
void EvalSetCacheTime(EvalCache* cache, double time);
void EvalMoveCache(EvalCache* cache, CineAction* action);
void EvalAttachCache(CineEval* context);
// The evaluated value of a channel and the record it belongs to (the slot's top).
EvalValue* EvalReadTop(CineEval* context, CineItem* item, int32_t channel, EvalChannel** top);
// Every cache of the scene: the shared ones, then the special ones.
template <class Fn>
inline void EvalForEachCache(CineEvalData* data, Fn&& fn)
{
    for (ListNode* n = data->caches.head; n->succ;) {
        ListNode* next = n->succ;
        fn(reinterpret_cast<EvalCache*>(n));
        n = next;
    }
    std::vector<EvalCache*> specials = data->specials;
    for (EvalCache* cache : specials)
        fn(cache);
}

// eval_mod.cpp
void CineModStartup(void);
void CineModShutdown(void);
// Runs the modifier in the cache unless its first output is valid there.
void ModRun(CineModifier* modifier, EvalCache* cache);
ModifierState* ModState(CineModifier* modifier, uint32_t id); // null when none
// The modifier's state in the cache is stale: its outputs are invalidated.
void ModInvalidateState(CineModifier* modifier, EvalCache* cache, bool onlyValid = true);
void ModInvalidateEverywhere(CineModifier* modifier);
void ModFreeStates(CineModifier* modifier, uint32_t id); // the cache goes
CineModifier* ModCreate(CineEvalData* data, CineItem* item, CineModifierType* type, int32_t index);
void ModDestroy(CineModifier* modifier);
// Takes the modifier out of the order (or the pending list) and its chains;
// it stays.
void ModTakeOut(CineModifier* modifier);
// The output record leaves its chain (pred: its predecessor, or null to find it).
void ModUnlink(CineEvalData* data, EvalChannel* record, EvalChannel* pred);
EvalChannel* ModBaseOf(CineEvalData* data, EvalChannel* record); // the channel's base record
SlotUsers* ModUsersOf(CineEvalData* data, EvalChannel* record);
void ModFreeTypes(CineEvalData* data);
// The server's record in the scene, made on first visit when object is given.
CineModifierType* ModTypeOf(CineEvalData* data, ServerRecord* server, void* object);
HostListRecord* ModServerList(void);
XConGroup* ModAddGroup(CineEvalData* data); // the scene's 'MOD2' group; raises on failure

// eval_mod_order.cpp
void ModValidate(CineEvalData* data);
void ModOrder(CineEvalData* data);
void ModHearScene(void* user, void* sender, uint32_t code, void* eventData);
void ModDropNode(CineEvalData* data, CineItem* item);

// eval_access.cpp
void CineEvalAccessDefine(void);
void* EvalCacheObject(EvalCache* cache); // an "eval.cache" object, one reference
