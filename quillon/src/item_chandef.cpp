// item_chandef.cpp -- channel definitions: the channel record, the
// add-channel object ("addChan") that completes one channel at a time into
// one record per vector component, the tag list and descriptor forms of
// built-in packages, defaults set after definition, and copying records.
//
// Sections: records; the add-channel object; tag lists; descriptors and
// defaults.
#include <stdarg.h>
#include <string.h>

#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/mathvec.h>
#include <sollum/scan.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

#include "item_internal.h"

namespace {

// The longest channel name (and component name) the object takes.
constexpr size_t kNameRoom = 511;

const TextHint kVectorModes[] = {
    {0, "V"}, {1, "XY"}, {2, "XYZ"}, {3, "RGB"}, {4, "RGBA"}, {-1, nullptr},
};

int32_t KindOf(void* type)
{
    auto* t = static_cast<ExoType*>(type);
    return t && t->query ? static_cast<int32_t>(t->query(t, nullptr, EXOOP_KIND, nullptr)) : EXOKIND_OTHER;
}

// --- The add-channel object ---------------------------------------------------------------------

struct AddChannelData
{
    CineItem* item;
    CinePackage* owner;
    OrdArray* target;
    // The open channel (open while name is set).
    char* name;
    ExoType* valueType;
    ExoType* storageType;
    void* evalFunc;
    const void* hints;
    double defaultFloat;
    int32_t defaultInt;
    int32_t vectorMode;
    int32_t internal;
    double vectorDefaults[4];
    int32_t vectorCount;
    ZTresult error;
};

AddChannelData* DataOf(void* self)
{
    return static_cast<AddChannelData*>(XObjectPtr(self));
}

ZTresult Latch(AddChannelData* d, ZTresult code)
{
    if (ZT_FAILED(code))
        d->error = code;
    return code;
}

void ClearOpen(AddChannelData* d)
{
    StringFree(d->name);
    d->name = nullptr;
    d->valueType = nullptr;
    d->storageType = nullptr;
    d->evalFunc = nullptr;
    d->hints = nullptr;
    d->defaultFloat = 0.0;
    d->defaultInt = 0;
    d->vectorMode = 0;
    d->internal = 0;
    d->vectorCount = 0;
}

// Appends one record per component of the open channel.
void CompleteRaising(AddChannelData* d)
{
    ExoType* valueType = d->valueType;
    const int32_t base = static_cast<int32_t>(d->target->count);
    const char* letters = TextHintFind(d->vectorMode, kVectorModes);
    const size_t n = strlen(letters);
    if (d->vectorMode >= 3 && valueType->code != EXOCODE_COLOR1) {
        DBprintf("RGB channels %s defined with non-color exo-type!\n", d->name);
        valueType = ExoTypeLookup(EXOCODE_COLOR1, nullptr);
        if (!valueType)
            CkptRecover(ZTe_NOTFOUND);
    }
    const int32_t vk = KindOf(valueType);
    const int32_t sk = d->storageType ? KindOf(d->storageType) : -1;
    // The records are made first (each armed) and appended together at the
    // end, into room taken beforehand: a failure part way leaves the target
    // as it was.
    OrdSetMax(d->target, d->target->count + static_cast<uint32_t>(n));
    ChannelDef* made[4] = {};
    for (size_t i = 0; i < n; ++i) {
        std::string name;
        if (n == 1)
            name = d->name;
        else if (d->name[0] == '.')
            name = std::string(1, letters[i]);
        else
            name = std::string(d->name) + "." + letters[i];
        auto* def = static_cast<ChannelDef*>(StdAlloc(sizeof(ChannelDef)));
        memset(def, 0, sizeof(ChannelDef));
        def->storageMode = -1;
        CkptArm1(0, CineChannelDefFreeArm, def);
        def->name = StringCopy(name.c_str());
        def->owner = d->owner;
        def->valueType = valueType;
        def->storageType = d->storageType;
        def->vectorMode = d->vectorMode;
        def->evalFunc = d->evalFunc;
        def->hints = d->hints;
        def->internal = d->internal;
        def->vectorBase = base;
        if (i == 3 && valueType->code == EXOCODE_COLOR1)
            def->valueType = ExoTypeLookup(EXOCODE_PERCENT, nullptr);
        if (d->vectorCount && static_cast<int32_t>(i) < d->vectorCount) {
            def->defaultFloat = d->vectorDefaults[i];
            def->defaultInt = Dnint(d->vectorDefaults[i]);
        } else {
            def->defaultFloat = d->defaultFloat;
            def->defaultInt = d->defaultInt;
        }
        if (d->storageType) {
            def->storageMode = vk == EXOKIND_FLOAT && sk == EXOKIND_FLOAT ? 3 : 4;
            if (def->storageMode == 4)
                def->defaultValue = ExoAlloc(d->storageType);
        } else {
            def->storageMode = vk == EXOKIND_FLOAT ? 2 : vk == EXOKIND_INTEGER ? 1 : 5;
        }
        if (static_cast<ExoType*>(def->valueType)->code == EXOCODE_FILEPATH && !def->hints)
            DBLprintf(1, "%s: filepath channel w/o type, assumed output only\n", def->name);
        made[i] = def;
    }
    for (size_t i = 0; i < n; ++i)
        OrdAppend(d->target, made[i]);
}

ZTresult Complete(AddChannelData* d)
{
    if (!d->name || !d->valueType)
        return ZTe_OK;
    const ZTresult code = CkptBoundary([&] { CompleteRaising(d); });
    ClearOpen(d);
    if (d->item)
        CineItemDropChannelView(d->item);
    return Latch(d, code);
}

ZTresult Add_Begin(void* self, const char* name, const char* typeName) noexcept
{
    AddChannelData* d = DataOf(self);
    Complete(d);
    if (d->error)
        return d->error;
    if (!name)
        return ZTe_OK;
    if (strlen(name) > kNameRoom || !InternalIdentOK(name, 0, "._", "._"))
        return Latch(d, ZTe_INVALIDARG);
    ExoType* type = typeName ? ExoTypeLookup(0, typeName) : nullptr;
    if (!type)
        return Latch(d, ZTe_INVALIDARG);
    const ZTresult code = CkptBoundary([&] { d->name = StringCopy(name); });
    if (ZT_FAILED(code))
        return Latch(d, code);
    d->valueType = type;
    return ZTe_OK;
}

// Finds the named type for a method on the open channel.
ZTresult OpenType(AddChannelData* d, const char* typeName, ExoType** type)
{
    if (!d->name)
        return Latch(d, ZTe_NOTFOUND);
    *type = typeName ? ExoTypeLookup(0, typeName) : nullptr;
    return *type ? ZTe_OK : Latch(d, ZTe_INVALIDARG);
}

ZTresult Add_GradientInput(void* self, const char* typeName) noexcept
{
    AddChannelData* d = DataOf(self);
    ExoType* type = nullptr;
    if (const ZTresult code = OpenType(d, typeName, &type))
        return code;
    if (KindOf(type) != EXOKIND_FLOAT || KindOf(d->valueType) != EXOKIND_FLOAT)
        return Latch(d, ZTe_INVALIDARG);
    d->storageType = type;
    return ZTe_OK;
}

ZTresult Add_Storage(void* self, const char* typeName) noexcept
{
    AddChannelData* d = DataOf(self);
    ExoType* type = nullptr;
    if (const ZTresult code = OpenType(d, typeName, &type))
        return code;
    d->storageType = type;
    return ZTe_OK;
}

ZTresult Add_Vector(void* self, const char* text) noexcept
{
    AddChannelData* d = DataOf(self);
    if (!d->name)
        return Latch(d, ZTe_NOTFOUND);
    for (const TextHint* h = kVectorModes; text && h->name; ++h)
        if (strcmp(h->name, text) == 0) {
            d->vectorMode = h->value;
            return ZTe_OK;
        }
    return Latch(d, ZTe_INVALIDARG);
}

ZTresult Add_Default(void* self, double value, int32_t integer) noexcept
{
    AddChannelData* d = DataOf(self);
    if (!d->name)
        return Latch(d, ZTe_NOTFOUND);
    d->defaultFloat = value;
    d->defaultInt = integer;
    return ZTe_OK;
}

ZTresult Add_DefaultVector(void* self, const double* values) noexcept
{
    AddChannelData* d = DataOf(self);
    if (!d->name)
        return Latch(d, ZTe_NOTFOUND);
    const int32_t n = static_cast<int32_t>(strlen(TextHintFind(d->vectorMode, kVectorModes)));
    if (n < 2 || n > 4)
        return Latch(d, ZTe_NOACCESS);
    memcpy(d->vectorDefaults, values, sizeof(double) * static_cast<size_t>(n));
    d->vectorCount = n;
    return ZTe_OK;
}

ZTresult Add_Hints(void* self, const void* hints) noexcept
{
    AddChannelData* d = DataOf(self);
    if (!d->name)
        return Latch(d, ZTe_NOTFOUND);
    d->hints = hints;
    return ZTe_OK;
}

IZtAddChannelTable s_addTable = {nullptr,     nullptr,    nullptr,     Add_Begin,         Add_GradientInput,
                                 Add_Storage, Add_Vector, Add_Default, Add_DefaultVector, Add_Hints};

void AddChannelFree(void* data)
{
    auto* d = static_cast<AddChannelData*>(data);
    StringFree(d->name);
    FreeHeap(d, sizeof(AddChannelData));
}

// --- Tag lists ----------------------------------------------------------------------------------

CinePackageDef* DefRaising(const char* name)
{
    CinePackageDef* def = CinePackageDefFind(name);
    if (!def)
        CkptRecover(ZTe_NOTFOUND);
    return def;
}

void AddChannelRelease(void* adder)
{
    XObjectRelease(adder);
}

} // namespace

// Reads the entries until CINECHAN_BEGIN with a null name (or to the end)
// into the object; failures are raised.
void CineAddChannelParse(void* adder, const CineChannelTag* tags, size_t count)
{
    ExoType* lastType = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const CineChannelTag& tag = tags[i];
        switch (tag.tag) {
        case CINECHAN_BEGIN:
            if (!tag.name) {
                // The open channel is completed: a failure to complete it
                // fails the list (a failure kept from before is dropped).
                CkptMethod(Complete(DataOf(adder)));
                return;
            }
            lastType = ExoTypeLookup(tag.code, static_cast<const char*>(tag.pointer));
            if (lastType)
                CkptMethod(s_addTable.ChannelBegin(adder, tag.name, lastType->name));
            break;
        case CINECHAN_STORAGE: {
            if (!lastType)
                break;
            ExoType* type = !tag.code && !tag.name ? lastType : ExoTypeLookup(tag.code, tag.name);
            CkptMethod(s_addTable.ChannelStorage(adder, type ? type->name : nullptr));
            break;
        }
        case CINECHAN_DEFAULT:
            s_addTable.ChannelDefault(adder, tag.number, Dnint(tag.number));
            break;
        case CINECHAN_INTEGER:
            s_addTable.ChannelDefault(adder, static_cast<double>(tag.code), tag.code);
            break;
        case CINECHAN_VECTOR: {
            const char* text =
                tag.code >= 0 && tag.code <= 4 ? TextHintFind(tag.code, kVectorModes) : nullptr;
            CkptMethod(text ? s_addTable.ChannelVector(adder, text) : ZTe_INVALIDARG);
            break;
        }
        case CINECHAN_EVAL:
            if (AddChannelData* d = DataOf(adder); d->name)
                d->evalFunc = const_cast<void*>(tag.pointer);
            break;
        case CINECHAN_HINTS:
            s_addTable.ChannelHints(adder, !tag.pointer && tag.code == 1 ? TextHintBoolean() : tag.pointer);
            break;
        case CINECHAN_INTERNAL:
            if (AddChannelData* d = DataOf(adder); d->name)
                d->internal = 1;
            break;
        default:
            break;
        }
    }
    s_addTable.ChannelBegin(adder, nullptr, nullptr);
}

std::vector<CineChannelTag> CineChannelTagsRead(va_list args)
{
    std::vector<CineChannelTag> tags;
    for (;;) {
        CineChannelTag tag = {};
        tag.tag = va_arg(args, int);
        switch (tag.tag) {
        case CINECHAN_BEGIN:
            tag.name = va_arg(args, const char*);
            if (tag.name) {
                tag.code = va_arg(args, int);
                tag.pointer = va_arg(args, const char*);
            }
            break;
        case CINECHAN_STORAGE:
            tag.code = va_arg(args, int);
            tag.name = va_arg(args, const char*);
            break;
        case CINECHAN_DEFAULT:
            tag.number = va_arg(args, double);
            break;
        case CINECHAN_INTEGER:
        case CINECHAN_VECTOR:
            tag.code = va_arg(args, int);
            break;
        case CINECHAN_EVAL:
        case CINECHAN_HINTS:
            tag.pointer = va_arg(args, const void*);
            if (tag.tag == CINECHAN_HINTS)
                tag.code = va_arg(args, int);
            break;
        case CINECHAN_INTERNAL:
            break;
        default:
            // The arguments of an unknown tag cannot be read: the list ends here.
            return tags;
        }
        tags.push_back(tag);
        if (tag.tag == CINECHAN_BEGIN && !tag.name)
            return tags;
    }
}

namespace {

int AddFromTags(const char* package, const CineChannelTag* tags, size_t count)
{
    return CkptInner(0, [&] {
        CinePackageDef* def = DefRaising(package);
        void* adder = CineAddChannelCreate(nullptr, nullptr, &def->channels);
        CkptArm1(1, AddChannelRelease, adder);
        CineAddChannelParse(adder, tags, count);
        return 1;
    });
}

} // namespace

// --- Records (library-wide) ---------------------------------------------------------------------

void CineChannelDefFree(ChannelDef* def)
{
    if (def->defaultValue && def->storageType)
        ExoFree(static_cast<ExoType*>(def->storageType), def->defaultValue);
    StringFree(def->name);
    FreeHeap(def, sizeof(ChannelDef));
}

void CineChannelDefFreeArm(void* def)
{
    CineChannelDefFree(static_cast<ChannelDef*>(def));
}

void CineChannelDefsFree(OrdArray* defs)
{
    OrdFreeAll(defs, CineChannelDefFreeArm);
}

ChannelDef* CineChannelDefCopy(const ChannelDef* from, CinePackage* owner, OrdArray* target)
{
    // Made whole in a frame of its own (room in the target included), so that
    // the append cannot fail and no clean-up outlives it.
    ChannelDef* def = CkptInner<ChannelDef*>(nullptr, [&] {
        auto* d = static_cast<ChannelDef*>(StdAlloc(sizeof(ChannelDef)));
        *d = *from;
        d->name = nullptr;
        d->defaultValue = nullptr;
        CkptArm1(0, CineChannelDefFreeArm, d);
        d->name = StringCopy(from->name);
        d->owner = owner;
        if (from->storageType && from->defaultValue) {
            auto* type = static_cast<ExoType*>(from->storageType);
            d->defaultValue = ExoAlloc(type);
            type->modify(type, d->defaultValue, EXOOP_COPY, from->defaultValue);
        }
        OrdSetMax(target, target->count + 1);
        return d;
    });
    if (def)
        OrdAppend(target, def);
    return def;
}

void CineAddChannelCopyDefs(void* adder, const OrdArray* from)
{
    AddChannelData* d = DataOf(adder);
    for (uint32_t i = 0; i < from->count; ++i)
        CineChannelDefCopy(static_cast<const ChannelDef*>(from->items[i]), d->owner, d->target);
}

void CineAddChannelDefine(void)
{
    CineDefineObjectOnce("addChan", AddChannelFree,
                         [] { XCOMAddInterface("addChan", g_cine.guidAddChannel, &s_addTable); });
}

void* CineAddChannelCreate(CineItem* item, CinePackage* owner, OrdArray* target)
{
    return CkptInner<void*>(nullptr, [&] {
        auto* data = static_cast<AddChannelData*>(StdAlloc(sizeof(AddChannelData)));
        memset(data, 0, sizeof(AddChannelData));
        CkptArm2PS(0, StdFreeArm, data, sizeof(AddChannelData));
        data->item = item;
        data->owner = owner;
        data->target = target;
        return XObjectAllocate("addChan", data, g_cine.guidAddChannel);
    });
}

ZTresult CineAddChannelEnd(void* adder)
{
    return s_addTable.ChannelBegin(adder, nullptr, nullptr);
}

const TextHint* CineChannelVectorHints(void)
{
    return kVectorModes;
}

// --- Tag lists (exported) -----------------------------------------------------------------------

int CinePackageAddChannel(const char* name, ...)
{
    va_list args;
    va_start(args, name);
    const std::vector<CineChannelTag> tags = CineChannelTagsRead(args);
    va_end(args);
    return AddFromTags(name, tags.data(), tags.size());
}

int CinePackageAddChannelTags(const char* name, const CineChannelTag* tags, int count)
{
    return AddFromTags(name, tags, count > 0 ? static_cast<size_t>(count) : 0);
}

// --- Descriptors and defaults -------------------------------------------------------------------

int CinePackageAddChannelDesc(const char* name, const ChannelDescriptor* desc, int count)
{
    return CkptInner(0, [&] {
        for (int i = 0; i < count && desc[i].name; ++i) {
            const ChannelDescriptor& c = desc[i];
            int ok;
            if (c.typeCode == EXOCODE_INTEGER) {
                ok = CinePackageAddChannel(name, CINECHAN_BEGIN, c.name, 1, nullptr, CINECHAN_VECTOR,
                                           c.vectorMode, CINECHAN_INTEGER, static_cast<int>(c.defaultValue),
                                           CINECHAN_HINTS, c.hints, c.hintFlag, CINECHAN_BEGIN, nullptr);
            } else {
                if (c.textureSlot != -1)
                    DBfail(ITEM_SOURCE, __LINE__, "old-style texture channel definition:", c.name);
                ok = CinePackageAddChannel(name, CINECHAN_BEGIN, c.name, c.typeCode, nullptr, CINECHAN_VECTOR,
                                           c.vectorMode, CINECHAN_DEFAULT, c.defaultValue, CINECHAN_BEGIN,
                                           nullptr);
            }
            if (!ok)
                CkptRecover(ZTe_FAILED);
        }
        return 1;
    });
}

void CinePackageSetDefault(const char* name, const char* channel, const void* values)
{
    CinePackageDef* def = CinePackageDefFind(name);
    if (!def || !channel)
        return;
    const size_t length = strlen(channel);
    for (uint32_t i = 0; i < def->channels.count; ++i) {
        auto* rec = OrdAt<ChannelDef>(&def->channels, i);
        int32_t count;
        if (strcmp(rec->name, channel) == 0) {
            count = 1;
        } else if (strncmp(rec->name, channel, length) == 0 && rec->name[length] == '.') {
            static const int32_t kComponents[] = {1, 2, 3, 3, 4};
            if (rec->vectorMode < 0 || rec->vectorMode > 4)
                return;
            count = kComponents[rec->vectorMode];
        } else {
            continue;
        }
        for (int32_t k = 0; k < count && i + static_cast<uint32_t>(k) < def->channels.count; ++k) {
            auto* target = OrdAt<ChannelDef>(&def->channels, i + static_cast<uint32_t>(k));
            const int32_t kind = KindOf(target->valueType);
            if (kind == EXOKIND_FLOAT)
                target->defaultFloat = static_cast<const double*>(values)[k];
            else if (kind == EXOKIND_INTEGER)
                target->defaultInt = static_cast<const int32_t*>(values)[k];
        }
        return;
    }
}

int CinePackageDefChannelCount(const char* name)
{
    CinePackageDef* def = CinePackageDefFind(name);
    return def ? static_cast<int>(def->channels.count) : 0;
}

const ChannelDef* CinePackageDefChannel(const char* name, int index)
{
    CinePackageDef* def = CinePackageDefFind(name);
    if (!def || index < 0 || static_cast<uint32_t>(index) >= def->channels.count)
        return nullptr;
    return OrdAt<ChannelDef>(&def->channels, static_cast<uint32_t>(index));
}
