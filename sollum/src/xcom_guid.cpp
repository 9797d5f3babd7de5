// The GUID registry: records sorted by GUID value, names (plain words or the
// GUID's own text) leading to them, classes, generation, and the guidservice
// interface that offers the registry to plug-ins.
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <time.h>

#include <random>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/hash.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/ord.h>

#include "xcom_internal.h"

namespace {

struct GUIDRecord
{
    ZtGUID guid;       // first: a record pointer is a GUID pointer
    GUIDRecord* klass; // the record of the GUID's class, or null
    ListHeader names;  // GUIDName, in registration order
};

struct GUIDName
{
    ListNode node;
    char* name;
    GUIDRecord* record;
    int alias; // 0 when the name is the GUID's own text as registered
};

OrdArray* s_records; // GUIDRecord*, in GUID order
StrHash* s_names;    // name -> GUIDName (keyed by the entry's own copy)

constexpr size_t kTextSize = 37;

int CompareRecord(const void* key, const void* element)
{
    return GUIDCompare(static_cast<const ZtGUID*>(key), static_cast<const ZtGUID*>(element));
}

GUIDRecord* FindRecord(const ZtGUID* guid)
{
    if (!s_records || !guid)
        return nullptr;
    const int at = OrdSearch(s_records, guid, CompareRecord);
    return at >= 0 ? OrdAt<GUIDRecord>(s_records, static_cast<uint32_t>(at)) : nullptr;
}

GUIDName* FindName(const char* name)
{
    return s_names && name ? static_cast<GUIDName*>(StrHashLookup(s_names, name)) : nullptr;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool ReadHex(const char*& p, int digits, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(*p);
        if (d < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(d);
        ++p;
    }
    return true;
}

void FormatGuid(const ZtGUID* g, char* text)
{
    snprintf(text, kTextSize, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g->Data1, g->Data2,
             g->Data3, g->Data4[0], g->Data4[1], g->Data4[2], g->Data4[3], g->Data4[4], g->Data4[5],
             g->Data4[6], g->Data4[7]);
}

void RemoveRecordArm(void* record)
{
    OrdRemoveElt(s_records, record);
}

void FreeNameArm(void* entry)
{
    FreeHeap(entry, sizeof(GUIDName));
}

// Registers name for the GUID written in text; a known name keeps its GUID.
GUIDRecord* Register(const char* name, const char* text)
{
    if (GUIDName* known = FindName(name))
        return known->record;
    ZtGUID guid;
    if (!name || !GUIDDecode(&guid, text) || !s_records || !s_names)
        return nullptr; // a bad text, or no registry (the object model is not started)
    return CkptInner<GUIDRecord*>(nullptr, [&] {
        GUIDRecord* record = FindRecord(&guid);
        if (!record) {
            record = static_cast<GUIDRecord*>(StdAlloc(sizeof(GUIDRecord)));
            CkptArm2PS(0, StdFreeArm, record, sizeof(GUIDRecord));
            record->guid = guid;
            NewList(&record->names);
            const int at = OrdSearch(s_records, &guid, CompareRecord);
            if (!OrdInsertX(s_records, record, static_cast<uint32_t>(~at)))
                CkptRecover(ZTe_OUTOFMEMORY);
            CkptArm1(0, RemoveRecordArm, record);
        }
        auto* entry = static_cast<GUIDName*>(StdAlloc(sizeof(GUIDName)));
        CkptArm1(0, FreeNameArm, entry);
        entry->name = StringCopy(name);
        CkptArm1(0, StringFreeArm, entry->name);
        entry->record = record;
        entry->alias = strcmp(name, text) != 0;
        StrHashAdd(s_names, entry->name, entry, 0);
        AddTail(&record->names, &entry->node);
        return record;
    });
}

// The name entry of the GUID's text form, registered under itself if needed.
GUIDName* TextEntry(const ZtGUID* guid)
{
    char text[kTextSize];
    FormatGuid(guid, text);
    if (!Register(text, text))
        return nullptr;
    return FindName(text);
}

GUIDName* ShortestName(GUIDRecord* record, GUIDName* best)
{
    for (GUIDName* e = ListFirst<GUIDName>(&record->names); e; e = ListNext(e))
        if (!best || strlen(e->name) < strlen(best->name))
            best = e;
    return best;
}

void FreeRecord(GUIDRecord* record)
{
    while (ListNode* node = RemHead(&record->names)) {
        auto* entry = reinterpret_cast<GUIDName*>(node);
        StringFree(entry->name);
        FreeHeap(entry, sizeof(GUIDName));
    }
    FreeHeap(record, sizeof(GUIDRecord));
}

// The generator of GUIDGenerate, seeded once from the system's random source
// so that every run makes different GUIDs. The engine's IRandom sequence is
// left alone for its other users.
uint32_t DrawBelow(uint32_t n)
{
    static std::mt19937_64 s_generator = [] {
        uint32_t words[8] = {};
        if (getrandom(words, sizeof(words), 0) != static_cast<ssize_t>(sizeof(words))) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            words[0] ^= static_cast<uint32_t>(now.tv_nsec);
            words[1] ^= static_cast<uint32_t>(now.tv_sec);
            words[2] ^= static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&now));
        }
        std::seed_seq seed(std::begin(words), std::end(words));
        return std::mt19937_64(seed);
    }();
    return static_cast<uint32_t>(s_generator() % n);
}

// --- guidservice ---------------------------------------------------------

const ZtGUID* Service_Lookup(void*, const char* nameOrText) noexcept
{
    return CkptGuard<const ZtGUID*>(nullptr, [&] { return GUIDLookup(nameOrText); });
}

const char* Service_Name(void*, const ZtGUID* guid) noexcept
{
    return CkptGuard<const char*>(nullptr, [&] { return GUIDGetName(guid); });
}

int Service_Compare(void*, const ZtGUID* a, const ZtGUID* b) noexcept
{
    return GUIDCompare(a, b);
}

const ZtGUID* Service_Canonical(void*, const ZtGUID* guid) noexcept
{
    return CkptGuard<const ZtGUID*>(nullptr, [&] { return GUIDCannonical(guid); });
}

const ZtGUID* Service_Class(void*, const ZtGUID* guid) noexcept
{
    return GUIDClassPtr(guid);
}

const char* Service_ClassName(void*, const ZtGUID* guid) noexcept
{
    return GUIDClassName(guid);
}

IZtGUIDServiceTable s_service = {
    nullptr,        nullptr,      nullptr, // written by XCOMAddInterface
    Service_Lookup, Service_Name, Service_Compare, Service_Canonical, Service_Class, Service_ClassName,
};

} // namespace

IZtGUIDServiceTable* XcomGuidServiceTable()
{
    return &s_service;
}

void XcomGuidRegistryCreate()
{
    CkptInnerVoid([] {
        auto* records = static_cast<OrdArray*>(StdAlloc(sizeof(OrdArray)));
        CkptArm2PS(0, StdFreeArm, records, sizeof(OrdArray));
        s_names = StrHashCreate(0);
        s_records = records;
    });
}

void XcomGuidRegistryDestroy()
{
    if (s_records) {
        for (uint32_t i = 0; i < s_records->count; ++i)
            FreeRecord(OrdAt<GUIDRecord>(s_records, i));
        OrdFree(s_records);
        FreeHeap(s_records, sizeof(OrdArray));
        s_records = nullptr;
    }
    if (s_names)
        StrHashDestroy(s_names);
    s_names = nullptr;
}

// --- The registry's functions ------------------------------------------------

ZtGUID* GUIDDecode(ZtGUID* out, const char* text)
{
    if (!text || !out)
        return nullptr;
    const char* p = text;
    uint32_t value = 0;
    if (!ReadHex(p, 8, value))
        return nullptr;
    out->Data1 = value;
    if (*p++ != '-' || !ReadHex(p, 4, value))
        return nullptr;
    out->Data2 = static_cast<uint16_t>(value);
    if (*p++ != '-' || !ReadHex(p, 4, value))
        return nullptr;
    out->Data3 = static_cast<uint16_t>(value);
    if (*p++ != '-')
        return nullptr;
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && *p++ != '-')
            return nullptr;
        if (!ReadHex(p, 2, value))
            return nullptr;
        out->Data4[i] = static_cast<uint8_t>(value);
    }
    return out;
}

const ZtGUID* GUIDSetAlias(const char* name, const char* text)
{
    GUIDRecord* record = Register(name, text);
    return record ? &record->guid : nullptr;
}

const ZtGUID* GUIDLookup(const char* nameOrText)
{
    if (GUIDName* known = FindName(nameOrText))
        return &known->record->guid;
    GUIDRecord* record = Register(nameOrText, nameOrText);
    if (!record) {
        DBfail("xcom", 2121, "GUID lookup failed:", nameOrText ? nameOrText : "");
        return nullptr;
    }
    return &record->guid;
}

const char* GUIDGetString(const ZtGUID* guid)
{
    if (!guid)
        return nullptr;
    if (GUIDRecord* record = FindRecord(guid))
        for (GUIDName* e = ListFirst<GUIDName>(&record->names); e; e = ListNext(e))
            if (!e->alias)
                return e->name;
    GUIDName* entry = TextEntry(guid);
    return entry ? entry->name : nullptr;
}

const char* GUIDGetName(const ZtGUID* guid)
{
    if (!guid)
        return nullptr;
    if (GUIDRecord* record = FindRecord(guid))
        if (GUIDName* best = ShortestName(record, nullptr))
            return best->name;
    return GUIDGetString(guid);
}

const ZtGUID* GUIDCannonical(const ZtGUID* guid)
{
    if (!guid)
        return nullptr;
    if (GUIDRecord* record = FindRecord(guid))
        return &record->guid;
    GUIDName* entry = TextEntry(guid);
    return entry ? &entry->record->guid : nullptr;
}

int GUIDCompare(const ZtGUID* a, const ZtGUID* b)
{
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    if (a->Data1 != b->Data1)
        return a->Data1 < b->Data1 ? -1 : 1;
    if (a->Data2 != b->Data2)
        return a->Data2 < b->Data2 ? -1 : 1;
    if (a->Data3 != b->Data3)
        return a->Data3 < b->Data3 ? -1 : 1;
    for (int i = 0; i < 8; ++i)
        if (a->Data4[i] != b->Data4[i])
            return a->Data4[i] < b->Data4[i] ? -1 : 1;
    return 0;
}

void GUIDSetClass(const char* name, const char* className)
{
    auto* record = const_cast<GUIDRecord*>(reinterpret_cast<const GUIDRecord*>(GUIDLookup(name)));
    auto* klass = const_cast<GUIDRecord*>(reinterpret_cast<const GUIDRecord*>(GUIDLookup(className)));
    if (!record || !klass)
        return;
    record->klass = klass;
    klass->klass = klass;
}

const ZtGUID* GUIDClass(const char* name)
{
    GUIDName* entry = FindName(name);
    return entry && entry->record->klass ? &entry->record->klass->guid : nullptr;
}

const ZtGUID* GUIDClassPtr(const ZtGUID* guid)
{
    GUIDRecord* record = FindRecord(guid);
    return record && record->klass ? &record->klass->guid : nullptr;
}

const char* GUIDClassName(const ZtGUID* guid)
{
    GUIDRecord* record = FindRecord(guid);
    if (!record || !record->klass)
        return nullptr;
    GUIDName* best = nullptr;
    for (uint32_t i = 0; i < s_records->count; ++i) {
        auto* member = OrdAt<GUIDRecord>(s_records, i);
        if (member->klass == record->klass)
            best = ShortestName(member, best);
    }
    return best ? best->name : nullptr;
}

const ZtGUID* GUIDGenerate(void)
{
    const uint32_t a = DrawBelow(65536), b = DrawBelow(65536), c = DrawBelow(65536);
    const uint32_t d = DrawBelow(4096), e = DrawBelow(16384);
    const uint32_t f = DrawBelow(16777216), g = DrawBelow(16777216);
    char text[kTextSize];
    snprintf(text, sizeof(text), "%04X%04X-%04X-4%03X-%04X-%06X%06X", a, b, c, d, e + 32768, f, g);
    return GUIDLookup(text);
}
