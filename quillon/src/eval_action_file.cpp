// eval_action_file.cpp -- the scene file's client "action": one "action"
// block per action of the scene with its parents and its live value records,
// and the reader that makes them again. The standard actions of the file map
// onto the scene's own; records name their items and channels, which are
// resolved once every block was read, and records whose item, channel or
// kind does not fit are left out.
//
// Sections: blocks; writing; reading; resolving.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/reftab.h>
#include <sollum/texthint.h>

#include "eval_internal.h"

namespace {

// --- Blocks ---------------------------------------------------------------------------------

const BlockDesc kAction = {1001, "action"};
const BlockDesc kId = {1, "id"};
const BlockDesc kParent = {2, "parent"};
const BlockDesc kName = {3, "name"};
const BlockDesc kType = {4, "type"};
const BlockDesc kIval = {5, "ival"};
const BlockDesc kFval = {6, "fval"};
const BlockDesc kFenv = {7, "fenv"};
const BlockDesc kIenv = {8, "ienv"};
const BlockDesc kGrad = {9, "grad"};
const BlockDesc kChan = {10, "chan"};
const BlockDesc kActionList[] = {
    {9999, "-p-a-d-"}, kId, kParent, kName, kType, kIval, kFval, kFenv, kIenv, kGrad, kChan, {0, nullptr}};

const BlockDesc kValItem = {1, "item"};
const BlockDesc kValChan = {2, "chan"};
const BlockDesc kValType = {3, "type"};
const BlockDesc kValVal = {4, "val"};
const BlockDesc kValueList[] = {{9999, "-p-a-d-"}, kValItem, kValChan, kValType, kValVal, {0, nullptr}};

// Names and texts are read up to this size.
constexpr int kTextSize = 512;

std::string ReadText(IZtBlockRead* r)
{
    char buffer[kTextSize] = "";
    BlkReadString(r, buffer, kTextSize, 0);
    return buffer;
}

void WriteU4(IZtBlockWrite* w, const BlockDesc& desc, uint32_t value)
{
    BlkWriteBlock(w, &desc, ZT_BLOCK_ATTRIBUTE);
    BlkWriteU4(w, &value, 1);
    BlkWriteEnd(w);
}

void WriteText(IZtBlockWrite* w, const BlockDesc& desc, const char* text)
{
    BlkWriteBlock(w, &desc, ZT_BLOCK_ATTRIBUTE);
    BlkWriteString(w, text ? text : "");
    BlkWriteEnd(w);
}

// The storage type of the channel when a client of the file writes its values.
ExoType* ClientType(CineItem* item, int32_t channel)
{
    auto* type = static_cast<ExoType*>(CineChannelStorageType(item, channel));
    return type && CinemaIOExoBlock(type->name) ? type : nullptr;
}

// --- Writing ------------------------------------------------------------------------------------

struct Written
{
    int32_t id; // of the item in the "item" table
    CineItem* item;
    ActValue* value;
};

// The action's live records whose items the file holds, by item ID, then channel.
std::vector<Written> RecordsOf(CineAction* action, RefTab* items)
{
    std::vector<Written> out;
    for (const auto& entry : *action->values) {
        ActValue* v = entry.second;
        if (ActFlags(v) & ACTV_DEAD)
            continue; // a dead record means no value: it is not stored
        CineItem* item = ActItem(action, v);
        const int32_t id = item ? RefTabGetID(items, item) : -1;
        if (id >= 0)
            out.push_back({id, item, v});
    }
    std::sort(out.begin(), out.end(), [](const Written& a, const Written& b) {
        return a.id != b.id ? a.id < b.id : ActChannel(a.value) < ActChannel(b.value);
    });
    return out;
}

void WriteRecord(IZtBlockWrite* w, CineTrans* trans, const Written& record)
{
    ActValue* v = record.value;
    const uint32_t flags = ActFlags(v);
    const int32_t channel = ActChannel(v);
    const BlockDesc* kind = &kChan;
    if (flags & ACTV_ANIMATED)
        kind = flags & ACTV_INT ? &kIenv : &kFenv;
    else if (flags & ACTV_INT)
        kind = &kIval;
    else if (flags & ACTV_FLOAT)
        kind = &kFval;
    else if (flags & ACTV_GRADIENT)
        kind = &kGrad;
    BlkWriteBlock(w, kind, 0);
    WriteU4(w, kValItem, static_cast<uint32_t>(record.id));
    WriteText(w, kValChan, CineChannelName(record.item, channel));
    if (kind == &kIval) {
        char buffer[TEXTHINT_BUFSIZE];
        const TextHint* hints = CineChannelIntHint(record.item, channel);
        if (hints)
            TextHintEncode(v->value.integer, hints, buffer);
        else
            snprintf(buffer, sizeof buffer, "%d", v->value.integer);
        WriteText(w, kValVal, buffer);
    } else if (kind == &kFval) {
        const float value = static_cast<float>(v->value.number);
        BlkWriteBlock(w, &kValVal, ZT_BLOCK_ATTRIBUTE);
        BlkWriteFP(w, &value, 1);
        BlkWriteEnd(w);
    } else if (kind == &kFenv || kind == &kIenv) {
        if (v->value.env)
            EnvSave(v->value.env, w);
    } else if (kind == &kGrad) {
        if (v->value.pointer)
            GradSave(static_cast<Grad*>(v->value.pointer), w);
    } else if (auto* type = static_cast<ExoType*>(v->valueType)) {
        WriteText(w, kValType, type->name);
        if (CinemaIOExoBlock(type->name)) {
            void* object = v->value.pointer
                ? reinterpret_cast<void*>(type->query(type, v->value.pointer, EXOOP_RAW, nullptr))
                : nullptr;
            WriteU4(w, kValVal,
                    static_cast<uint32_t>(RefTabGetID(CineTransRefTable(trans, type->name), object)));
        } else if (v->value.pointer) {
            type->query(type, v->value.pointer, EXOOP_STREAM, w);
        }
    }
    BlkWriteEnd(w);
}

void WriteAction(IZtBlockWrite* w, CineTrans* trans, CineAction* action)
{
    RefTab* actions = CineTransRefTable(trans, "action");
    RefTab* items = CineTransRefTable(trans, "item");
    BlkWriteBlock(w, &kAction, 0);
    WriteU4(w, kId, static_cast<uint32_t>(RefTabGetID(actions, action)));
    if (action->name)
        WriteText(w, kName, action->name);
    WriteU4(w, kType, static_cast<uint32_t>(action->type));
    // Parents of other scenes are not in the file. The first parent is an
    // attribute; an element takes one attribute of a name, so the others
    // follow as elements.
    int written = 0;
    for (uint32_t i = 0; i < action->parents.count; ++i) {
        const int32_t parent = RefTabGetID(actions, action->parents.items[i]);
        if (parent < 0)
            continue;
        const uint32_t id = static_cast<uint32_t>(parent);
        BlkWriteBlock(w, &kParent, written++ ? ZT_BLOCK_INLINE : ZT_BLOCK_ATTRIBUTE);
        BlkWriteU4(w, &id, 1);
        BlkWriteEnd(w);
    }
    for (const Written& record : RecordsOf(action, items))
        WriteRecord(w, trans, record);
    BlkWriteEnd(w);
}

// Phase 1: the value objects that other clients write get their entries.
void AddClientObjects(Cinema* scene, CineTrans* trans)
{
    ActForEach(scene, [&](CineAction* action) {
        for (const auto& entry : *action->values) {
            ActValue* v = entry.second;
            if (!(ActFlags(v) & ACTV_OBJECT) || !v->value.pointer || !v->valueType)
                continue;
            CineItem* item = ActItem(action, v);
            ExoType* type = item ? ClientType(item, ActChannel(v)) : nullptr;
            if (!type)
                continue;
            auto* own = static_cast<ExoType*>(v->valueType);
            if (void* object = reinterpret_cast<void*>(own->query(own, v->value.pointer, EXOOP_RAW, nullptr)))
                RefTabAddPointer(CineTransRefTable(trans, type->name), object);
        }
    });
}

// --- Reading ------------------------------------------------------------------------------------

// A record read, waiting for the references.
struct Pending
{
    CineAction* action;
    ActValue* value;
    uint32_t itemId;
    uint32_t objectId;
    std::string channel;
    std::string text; // an integer constant's text
    bool hasText;
};

struct ActionRead
{
    std::vector<Pending> records;
    std::vector<CineAction*> mapped; // the scene's standard actions already taken
    ~ActionRead()
    {
        for (Pending& p : records)
            ActValueFree(p.value);
    }
};

ActionRead* StateOf(CineTrans* trans)
{
    if (void* data = CineTransClientData(trans, "action"))
        return static_cast<ActionRead*>(data);
    auto* fresh = new ActionRead();
    CineTransSetClientData(trans, "action", fresh, [](void* p) { delete static_cast<ActionRead*>(p); });
    return fresh;
}

void AddParent(void* action, void*, void* parent)
{
    if (parent && parent != action)
        CineActionAddParent(static_cast<CineAction*>(action), static_cast<CineAction*>(parent), 0);
}

// The standard action of the type, unless the file named it already; else a new action.
CineAction* ActionFor(Cinema* scene, ActionRead* state, bool typed, int32_t type, const char* name,
                      bool* isNew)
{
    if (typed && (type == 0 || type == 1 || type == 9)) {
        CineAction* standard = ActDefault(scene, type);
        const char* own = standard ? standard->name : nullptr;
        if (standard && (!own || !name || strcasecmp(own, name) == 0)
            && std::find(state->mapped.begin(), state->mapped.end(), standard) == state->mapped.end()) {
            state->mapped.push_back(standard);
            *isNew = false;
            return standard;
        }
    }
    *isNew = true;
    CineAction* action = CineActionCreate(scene, nullptr);
    if (!action)
        CkptRecover(ZTe_OUTOFMEMORY);
    return action;
}

// Where a record's element content begins: envelopes, gradients and value
// objects read their blocks.
void BeginContent(CineAction* action, Pending& p, ExoType* type, IZtBlockRead* r)
{
    ActValue* v = p.value;
    const uint32_t flags = ActFlags(v);
    if (flags & ACTV_ANIMATED) {
        Env* env = flags & ACTV_INT ? EnvCreateInt(v) : EnvCreate(v);
        if (!env)
            CkptRecover(ZTe_OUTOFMEMORY);
        v->value.env = env;
        EnvSetPort(env, action->internal);
        EnvLoad(env, r);
    } else if (flags & ACTV_GRADIENT) {
        Grad* grad = GradCreate(v);
        if (!grad)
            CkptRecover(ZTe_OUTOFMEMORY);
        v->value.pointer = grad;
        GradSetPort(grad, action->internal);
        GradLoad(grad, r);
    } else if (type && !(flags & (ACTV_INT | ACTV_FLOAT))) {
        v->valueType = type;
        v->value.pointer = ExoAlloc(type);
        ActSetFlags(v, ACTV_OBJECT);
        type->modify(type, v->value.pointer, 18, nullptr);
        if (!CinemaIOExoBlock(type->name))
            type->modify(type, v->value.pointer, EXOOP_STREAM, r);
    }
}

void ReadRecord(CineAction* action, ActionRead* state, uint32_t block, IZtBlockRead* r)
{
    uint32_t flags = 0;
    if (block == kIval.id)
        flags = ACTV_INT;
    else if (block == kIenv.id)
        flags = ACTV_INT | ACTV_ANIMATED;
    else if (block == kFval.id)
        flags = ACTV_FLOAT;
    else if (block == kFenv.id)
        flags = ACTV_FLOAT | ACTV_ANIMATED;
    else if (block == kGrad.id)
        flags = ACTV_GRADIENT;
    state->records.push_back({action, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu, {}, {}, false});
    Pending& p = state->records.back();
    p.value = static_cast<ActValue*>(StdAlloc(sizeof(ActValue)));
    memset(static_cast<void*>(p.value), 0, sizeof(ActValue));
    ActSetFlags(p.value, flags);
    ExoType* type = nullptr;
    bool begun = false;
    while (const uint32_t id = BlkFindBlock(r, kValueList, ZT_BLOCKFIND_TAGEND)) {
        if (id == ZT_BLOCK_TAGEND) {
            BeginContent(action, p, type, r);
            begun = true;
            continue;
        }
        if (id == kValItem.id) {
            BlkReadU4(r, &p.itemId, -1);
        } else if (id == kValChan.id) {
            p.channel = ReadText(r);
        } else if (id == kValType.id && block == kChan.id) {
            const std::string name = ReadText(r);
            type = name.empty() ? nullptr : ExoTypeLookup(0, name.c_str());
        } else if (id == kValVal.id) {
            if (block == kFval.id) {
                float value = 0.0f;
                BlkReadFP(r, &value, -1);
                p.value->value.number = value;
            } else if (block == kIval.id) {
                p.text = ReadText(r);
                p.hasText = true;
            } else if (block == kChan.id && type && CinemaIOExoBlock(type->name)) {
                BlkReadU4(r, &p.objectId, -1);
            }
        }
        BlkReadEnd(r);
    }
    if (!begun)
        BeginContent(action, p, type, r);
}

ZTresult ReadAction(Cinema* scene, CineTrans* trans)
{
    IZtBlockRead* r = CineTransReadStrm(trans);
    ActionRead* state = StateOf(trans);
    RefTab* actions = CineTransRefTable(trans, "action");
    // The attributes first: which action the block fills depends on its type.
    bool hasId = false, typed = false, named = false;
    uint32_t id = 0, type = 0;
    std::string name;
    std::vector<uint32_t> parents;
    uint32_t block = 0;
    while ((block = BlkFindBlock(r, kActionList, ZT_BLOCKFIND_TAGEND)) != 0 && block != ZT_BLOCK_TAGEND) {
        if (block == kId.id) {
            hasId = BlkReadU4(r, &id, -1) == 1;
        } else if (block == kParent.id) {
            uint32_t parent = 0;
            if (BlkReadU4(r, &parent, -1) == 1)
                parents.push_back(parent);
        } else if (block == kType.id) {
            typed = BlkReadU4(r, &type, -1) == 1;
        } else if (block == kName.id) {
            name = ReadText(r);
            named = true;
        } else {
            break; // a record: the start tag ended without a mark
        }
        BlkReadEnd(r);
    }
    bool isNew = true;
    CineAction* action =
        ActionFor(scene, state, typed, static_cast<int32_t>(type), named ? name.c_str() : nullptr, &isNew);
    if (hasId)
        RefTabAssociate(actions, action, static_cast<int32_t>(id));
    if (isNew) {
        if (typed)
            CineActionSetType(action, static_cast<int32_t>(type));
        if (named)
            CineActionSetName(action, name.c_str());
    }
    for (uint32_t parent : parents)
        RefTabDeferResolve(actions, static_cast<int32_t>(parent), AddParent, action, nullptr);
    if (block != 0 && block != ZT_BLOCK_TAGEND) {
        ReadRecord(action, state, block, r);
        BlkReadEnd(r);
    }
    while ((block = BlkFindBlock(r, kActionList, 0)) != 0) {
        uint32_t parent = 0;
        if (block >= kIval.id && block <= kChan.id)
            ReadRecord(action, state, block, r);
        else if (block == kParent.id && BlkReadU4(r, &parent, -1) == 1)
            RefTabDeferResolve(actions, static_cast<int32_t>(parent), AddParent, action, nullptr);
        BlkReadEnd(r);
    }
    return ZTe_OK;
}

// --- Resolving ------------------------------------------------------------------------------------

// The storage mode a record of these flags belongs to.
int32_t ModeOf(uint32_t flags)
{
    if (flags & ACTV_INT)
        return 1;
    if (flags & ACTV_FLOAT)
        return 2;
    if (flags & ACTV_GRADIENT)
        return 3;
    return 4;
}

int32_t DecodeInteger(const std::string& text, const TextHint* hints)
{
    if (hints)
        return TextHintDecode(text.c_str(), hints);
    const long long value = strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Gives a value-object record the channel's storage type; false drops it.
bool ResolveObject(Pending& p, CineItem* item, int32_t channel, CineTrans* trans)
{
    ActValue* v = p.value;
    auto* storage = static_cast<ExoType*>(CineChannelStorageType(item, channel));
    if (!storage)
        return false;
    auto* read = static_cast<ExoType*>(v->valueType);
    const bool client = CinemaIOExoBlock(storage->name) != 0;
    if (read == storage && !client && v->value.pointer)
        return true;
    if (v->value.pointer && read)
        ExoFree(read, v->value.pointer);
    v->value.pointer = nullptr;
    v->valueType = storage;
    ActSetFlags(v, ACTV_OBJECT);
    v->value.pointer = ExoAlloc(storage);
    storage->modify(storage, v->value.pointer, 18, nullptr);
    if (read == storage && client && p.objectId <= 0x7FFFFFFFu)
        if (void* object =
                RefTabGetPointer(CineTransRefTable(trans, storage->name), static_cast<int32_t>(p.objectId)))
            storage->modify(storage, v->value.pointer, EXOOP_RAW, object);
    return true;
}

// True when the record found its item and channel and now sits in its action.
bool Resolve(Pending& p, RefTab* items, CineTrans* trans)
{
    if (p.itemId > 0x7FFFFFFFu)
        return false;
    auto* item = static_cast<CineItem*>(RefTabGetPointer(items, static_cast<int32_t>(p.itemId)));
    if (!item)
        return false;
    const int32_t channel = CineItemLookupChannel(item, p.channel.c_str());
    if (channel < 0)
        return false;
    ActValue* v = p.value;
    const uint32_t flags = ActFlags(v);
    if (ModeOf(flags) != CineChannelType(item, channel))
        return false;
    if ((flags & ACTV_ANIMATED) ? !v->value.env : ((flags & ACTV_GRADIENT) && !v->value.pointer))
        return false;
    if (p.hasText)
        v->value.integer = DecodeInteger(p.text, CineChannelIntHint(item, channel));
    if (ModeOf(flags) == 4 && !ResolveObject(p, item, channel, trans))
        return false;
    v->item = CineEgo(item);
    ActSetChannel(v, channel);
    // A record for the same channel is there already (twice in the file, or
    // in an action imported into): the first one stays.
    if (p.action->values->count(ActKey{v->item, channel}))
        return false;
    ActHashAdd(p.action, v);
    return true;
}

void ResolveAll(CineTrans* trans)
{
    auto* state = static_cast<ActionRead*>(CineTransClientData(trans, "action"));
    if (!state)
        return;
    RefTab* items = CineTransRefTable(trans, "item");
    while (!state->records.empty()) {
        Pending& p = state->records.back();
        bool kept = false;
        CkptInnerVoid([&] { kept = Resolve(p, items, trans); });
        if (!kept)
            ActValueFree(p.value);
        state->records.pop_back();
    }
}

ZTresult WriteClient(Cinema* scene, int32_t phase, CineTrans* trans)
{
    switch (phase) {
    case CINEIO_PREPARE:
        AddClientObjects(scene, trans);
        break;
    case CINEIO_NUMBER: {
        RefTab* actions = CineTransRefTable(trans, "action");
        ActForEach(scene, [&](CineAction* action) { RefTabAddPointer(actions, action); });
        RefTabAssignAuto(actions, 1);
        break;
    }
    case CINEIO_WRITE: {
        IZtBlockWrite* w = CineTransWriteStrm(trans);
        ActForEach(scene, [&](CineAction* action) { WriteAction(w, trans, action); });
        break;
    }
    default:
        break;
    }
    return ZTe_OK;
}

ZTresult ReadClient(Cinema* scene, int32_t phase, CineTrans* trans)
{
    if (phase == CINEIO_READ)
        return ReadAction(scene, trans);
    if (phase == CINEIO_FINISH)
        ResolveAll(trans);
    return ZTe_OK;
}

} // namespace

void CineActionFileRegister(void)
{
    CinemaIOClient("action", nullptr, -10, WriteClient, ReadClient);
}
