// umath_typecode.cpp -- value text by type code, the string test of a type,
// value extraction, and compound value types (records of typed members).
#include <string.h>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/typecode.h>
#include <sollum/value.h>
#include <sollum/xcom.h>

#include "umath_internal.h"

// --- Text by type code -------------------------------------------------------

void EncodeValue(int32_t code, void* value, char* buffer, int32_t length)
{
    if (ExoType* type = code ? ExoTypeLookup(code, nullptr) : nullptr) {
        ExoTextBuf buf = {buffer, length};
        type->query(type, value, EXOOP_TEXT, &buf);
    }
}

void EncodeValueRaw(int32_t code, void* value, char* buffer, int32_t length)
{
    if (ExoType* type = code ? ExoTypeLookup(code, nullptr) : nullptr) {
        ExoTextBuf buf = {buffer, length};
        type->query(type, value, EXOOP_RAWTEXT, &buf);
    }
}

void DecodeValue(int32_t code, const char* text, void* value)
{
    if (ExoType* type = code ? ExoTypeLookup(code, nullptr) : nullptr)
        type->modify(type, value, EXOOP_TEXT, const_cast<char*>(text));
}

void DecodeValueRaw(int32_t code, const char* text, void* value)
{
    if (ExoType* type = code ? ExoTypeLookup(code, nullptr) : nullptr)
        type->modify(type, value, EXOOP_RAWTEXT, const_cast<char*>(text));
}

namespace {

void FreeValueArm(void* type, void* value)
{
    ExoFree(static_cast<ExoType*>(type), value);
}

void ReleaseArm(void* object)
{
    XObjectRelease(object);
}

// The packet of an "exo" object: its type, its raw value and its flags.
struct ExoPacketView
{
    ExoType* type;
    void* value;
    uint8_t flags;
};

} // namespace

int ExoTypeSupportsStrings(ExoType* type)
{
    if (!type)
        return 0;
    return CkptGuard(0, [&] {
        void* value = ExoAlloc(type);
        CkptArm2(1, FreeValueArm, type, value);
        void* object = ExoValueToExport(type, value, 1);
        if (!object)
            return 0;
        CkptArm1(1, ReleaseArm, object);
        for (const ZtGUID* guid : {g_umathGuids.rawText, g_umathGuids.text}) {
            if (void* ifc = guid ? XObjectQuery(object, guid) : nullptr) {
                XObjectRelease(ifc);
                return 1;
            }
        }
        return 0;
    });
}

void* ExoValueExtract(const char* typeName, void* object)
{
    if (typeName && typeName[0] == '+')
        return object;
    if (!object || !XObjectCast(object, "exo"))
        return nullptr;
    auto* packet = static_cast<ExoPacketView*>(XObjectPtr(object));
    return packet ? packet->value : nullptr;
}

// --- Compound types ------------------------------------------------------------

namespace {

struct CompType
{
    ExoType type; // first: a CompType is reached through its ExoType
    const ExoCompMember* members;
    uint32_t count;
    size_t block;   // letter compounds: the size of their one allocation; 0 otherwise
    char* nameCopy; // types from a member table: the copied name
};

CompType* CompOf(ExoType* type)
{
    return reinterpret_cast<CompType*>(type);
}

int MemberIndex(const CompType* c, uint32_t id)
{
    for (uint32_t i = 0; i < c->count; ++i)
        if (c->members[i].id == id)
            return static_cast<int>(i);
    return -1;
}

ExoType* MemberType(const CompType* c, uint32_t i)
{
    return ExoTypeLookup(0, c->members[i].typeName);
}

void* CompAlloc(ExoType* type)
{
    return CkptInner<void*>(nullptr, [&] { return StdAlloc((CompOf(type)->count + 1) * sizeof(void*)); });
}

void CompFreeValue(ExoType* type, void* value)
{
    if (!value)
        return;
    CompType* c = CompOf(type);
    void** slots = static_cast<void**>(value);
    for (uint32_t i = 0; i < c->count; ++i) {
        if (!slots[i])
            continue;
        if (ExoType* mt = MemberType(c, i))
            ExoFree(mt, slots[i]);
        slots[i] = nullptr;
    }
    FreeHeap(value, (c->count + 1) * sizeof(void*));
}

// The member's raw value, allocated when missing.
void* Ensure(CompType* c, void** slots, uint32_t i, ExoType** memberType)
{
    ExoType* mt = MemberType(c, i);
    if (memberType)
        *memberType = mt;
    if (!mt)
        return nullptr;
    if (!slots[i])
        slots[i] = ExoAlloc(mt);
    return slots[i];
}

void ClearMember(CompType* c, void** slots, uint32_t i)
{
    if (!slots[i])
        return;
    if (ExoType* mt = MemberType(c, i))
        ExoFree(mt, slots[i]);
    slots[i] = nullptr;
}

// Reads the member blocks until no more are found; each member (allocated
// when missing) reads itself.
void ReadMembers(CompType* c, void** slots, IZtBlockRead* reader)
{
    CkptInnerVoid([&] {
        const size_t size = (c->count + 1) * sizeof(BlockDesc);
        auto* list = static_cast<BlockDesc*>(StdAlloc(size));
        CkptArm2PS(1, StdFreeArm, list, size);
        for (uint32_t m = 0; m < c->count; ++m)
            list[m] = BlockDesc{c->members[m].id, c->members[m].name};
        while (uint32_t id = BlkFindBlock(reader, list, 0)) {
            const int m = MemberIndex(c, id);
            ExoType* mt = nullptr;
            if (void* mine = m >= 0 ? Ensure(c, slots, static_cast<uint32_t>(m), &mt) : nullptr)
                mt->modify(mt, mine, EXOOP_STREAM, reader);
            BlkReadEnd(reader);
        }
    });
}

intptr_t CompQuery(ExoType* type, void* value, int32_t op, void* arg)
{
    return ExoCompGet(type, value, op, arg);
}

intptr_t CompModifyCommon(ExoType* type, void* value, int32_t op, void* arg)
{
    return ExoCompSet(type, value, op, arg);
}

// Types made from a member table: EXOOP_RAW is EXOOP_COPY.
intptr_t CompModifyDef(ExoType* type, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_SHUTDOWN) {
        CompType* c = CompOf(type);
        StringFree(c->nameCopy);
        FreeHeap(c, sizeof(CompType));
        return 1;
    }
    return ExoCompSet(type, value, op == EXOOP_RAW ? EXOOP_COPY : op, arg);
}

intptr_t CompModifyLetters(ExoType* type, void* value, int32_t op, void* arg)
{
    if (op == EXOOP_SHUTDOWN) {
        FreeHeap(type, CompOf(type)->block);
        return 1;
    }
    return CompModifyCommon(type, value, op, arg);
}

// A letter compound: one allocation holding the type, its member table and
// its name.
ExoType* LetterCompound(const char* name)
{
    const size_t letters = strlen(name) - 1;
    if (letters == 0)
        return nullptr;
    for (size_t i = 0; i < letters; ++i)
        if (!ExoTypeByLetter(static_cast<unsigned char>(name[1 + i])))
            return nullptr;
    return CkptInner<ExoType*>(nullptr, [&] {
        const size_t block = sizeof(CompType) + (letters + 1) * sizeof(ExoCompMember) + strlen(name) + 1;
        auto* c = static_cast<CompType*>(StdAlloc(block));
        CkptArm2PS(0, StdFreeArm, c, block);
        auto* members = reinterpret_cast<ExoCompMember*>(c + 1);
        char* nameCopy = reinterpret_cast<char*>(members + letters + 1);
        memcpy(nameCopy, name, strlen(name) + 1);
        for (size_t i = 0; i < letters; ++i) {
            members[i].id = 0xF00u + static_cast<uint32_t>(i);
            members[i].name = nullptr;
            members[i].typeName = ExoTypeByLetter(static_cast<unsigned char>(name[1 + i]))->name;
        }
        c->members = members;
        c->count = static_cast<uint32_t>(letters);
        c->block = block;
        c->type = ExoType{nameCopy, 0, 0, CompAlloc, CompFreeValue, CompQuery, CompModifyLetters};
        if (!ExoTypeDefine(&c->type))
            CkptRecover(ZTe_ALREADYEXISTS);
        return &c->type;
    });
}

struct RegisterLetterCompounds
{
    RegisterLetterCompounds() { UmathSetCompoundLookup(LetterCompound); }
} s_registerLetterCompounds;

} // namespace

ExoType* ExoCompNewType_FromDef(const char* name, const ExoCompMember* members)
{
    if (!name || !members)
        return nullptr;
    return CkptInner<ExoType*>(nullptr, [&] {
        auto* c = static_cast<CompType*>(StdAlloc(sizeof(CompType)));
        CkptArm2PS(0, StdFreeArm, c, sizeof(CompType));
        c->nameCopy = StringCopy(name);
        CkptArm1(0, StringFreeArm, c->nameCopy);
        c->members = members;
        while (members[c->count].id)
            ++c->count;
        c->type = ExoType{c->nameCopy, 0, 0, CompAlloc, CompFreeValue, CompQuery, CompModifyDef};
        if (!ExoTypeDefine(&c->type))
            CkptRecover(ZTe_ALREADYEXISTS);
        return &c->type;
    });
}

void** ExoCompNew(ExoType* type)
{
    return static_cast<void**>(CompAlloc(type));
}

void ExoCompFree(ExoType* type, void** value)
{
    CompFreeValue(type, value);
}

void* ExoCompExoGet(ExoType* type, void** value, uint32_t id, ExoType** memberType)
{
    CompType* c = CompOf(type);
    const int i = MemberIndex(c, id);
    if (i < 0)
        return nullptr;
    return Ensure(c, value, static_cast<uint32_t>(i), memberType);
}

intptr_t ExoCompGet(ExoType* type, void* value, int32_t op, void* arg)
{
    CompType* c = CompOf(type);
    void** slots = static_cast<void**>(value);
    if (op == EXOOP_STREAM) {
        // One block per present member, holding the member's own stream form.
        auto* writer = static_cast<IZtBlockWrite*>(arg);
        for (uint32_t m = 0; m < c->count && slots; ++m) {
            ExoType* mt = slots[m] ? MemberType(c, m) : nullptr;
            if (!mt)
                continue;
            const BlockDesc desc = {c->members[m].id, c->members[m].name};
            BlkWriteBlock(writer, &desc, 0);
            mt->query(mt, slots[m], EXOOP_STREAM, writer);
            BlkWriteEnd(writer);
        }
        return 1;
    }
    const int i = MemberIndex(c, static_cast<uint32_t>(op));
    if (i < 0 || !slots)
        return 0;
    ExoType* mt = MemberType(c, static_cast<uint32_t>(i));
    if (arg)
        *static_cast<ExoType**>(arg) = mt;
    if (!mt || !slots[i])
        return 0;
    return mt->query(mt, slots[i], EXOOP_RAW, nullptr);
}

intptr_t ExoCompSet(ExoType* type, void* value, int32_t op, void* arg)
{
    CompType* c = CompOf(type);
    void** slots = static_cast<void**>(value);
    if (op == EXOOP_COPY) {
        // A present member that could not be made fails the copy (0): it is
        // not left out of the copy silently.
        void** source = static_cast<void**>(arg);
        bool complete = true;
        for (uint32_t i = 0; i < c->count; ++i) {
            if (source && source[i]) {
                ExoType* mt = nullptr;
                void* mine = Ensure(c, slots, i, &mt);
                if (mine)
                    mt->modify(mt, mine, EXOOP_COPY, source[i]);
                else
                    complete = false;
            } else {
                ClearMember(c, slots, i);
            }
        }
        return complete ? 1 : 0;
    }
    if (op == EXOOP_STREAM) {
        ReadMembers(c, slots, static_cast<IZtBlockRead*>(arg));
        return 1;
    }
    if (op == EXOOP_SHUTDOWN)
        return -1;
    const int i = MemberIndex(c, static_cast<uint32_t>(op));
    if (i < 0)
        return -1;
    if (!arg) {
        ClearMember(c, slots, static_cast<uint32_t>(i));
        return 1;
    }
    ExoType* mt = nullptr;
    void* mine = Ensure(c, slots, static_cast<uint32_t>(i), &mt);
    if (!mine)
        return 0;
    return mt->modify(mt, mine, EXOOP_RAW, arg);
}

void ExoCompWrite(void* user1, void* user2, ExoType* type, ExoCompGetFn getter, void* writer)
{
    CkptInnerVoid([&] {
        void* value = CompAlloc(type);
        CkptArm2(1, FreeValueArm, type, value);
        CompType* c = CompOf(type);
        for (uint32_t i = 0; i < c->count; ++i)
            if (void* raw = getter(user2, user1, c->members[i].id, 0))
                ExoCompSet(type, value, static_cast<int32_t>(c->members[i].id), raw);
        ExoCompGet(type, value, EXOOP_STREAM, writer);
    });
}

void ExoCompRead(void* user1, void* user2, ExoType* type, ExoCompSetFn setter, void* reader)
{
    CkptInnerVoid([&] {
        void* value = CompAlloc(type);
        CkptArm2(1, FreeValueArm, type, value);
        ExoCompSet(type, value, EXOOP_STREAM, reader);
        CompType* c = CompOf(type);
        void** slots = static_cast<void**>(value);
        for (uint32_t i = 0; i < c->count; ++i) {
            void* raw = nullptr;
            if (slots[i])
                if (ExoType* mt = MemberType(c, i))
                    raw = reinterpret_cast<void*>(mt->query(mt, slots[i], EXOOP_RAW, nullptr));
            setter(user2, user1, c->members[i].id, raw);
        }
    });
}
