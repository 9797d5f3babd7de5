// persist_entry.cpp -- persistent entries: the persistence service on
// "global" declares a tree of entries as configuration parms, and entry
// objects walk and change the stored values.
#include <string.h>

#include <string>

#include <ztconfig.h>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/list.h>
#include <sollum/module.h>
#include <sollum/host.h>
#include <sollum/persist.h>
#include <sollum/scan.h>
#include <sollum/xcom.h>

namespace {

#define PERSIST_LEVELS 24

struct PersistEntry
{
    ListNode link;
    ListHeader children;
    char* name;
    PersistEntry* parent;
    ExoType* type;
    ConfigParm* parm;
    ConfigValue* selected;
    int32_t kind; // CONFIG_ATOM, CONFIG_LIST or CONFIG_HASH
};

struct State
{
    ListHeader roots;
    PersistEntry* stack[PERSIST_LEVELS];
    int32_t depth = -1;
    const ZtGUID* service = nullptr;
    const ZtGUID* visitor = nullptr;
    const ZtGUID* entry = nullptr;
    const ZtGUID* attributes = nullptr;
} s;

ZtModuleCount s_module;

PersistEntry* EntryOf(void* self)
{
    return static_cast<PersistEntry*>(XObjectPtr(self));
}

PersistEntry* NewEntry(const char* name, int kind, PersistEntry* parent)
{
    // The clean-up armed here covers only the making of the record: once
    // linked, the entry is freed with its tree.
    PersistEntry* e = CkptInner<PersistEntry*>(nullptr, [&] {
        auto* made = static_cast<PersistEntry*>(StdAlloc(sizeof(PersistEntry)));
        CkptArm2PS(0, StdFreeArm, made, sizeof(PersistEntry));
        made->name = StringCopy(name ? name : "");
        return made;
    });
    NewList(&e->children);
    e->parent = parent;
    e->kind = kind;
    AddTail(parent ? &parent->children : &s.roots, &e->link);
    return e;
}

void FreeEntry(PersistEntry* e)
{
    while (PersistEntry* child = ListFirst<PersistEntry>(&e->children))
        FreeEntry(child);
    Remove(&e->link);
    XObjectDelete("persist.entry", e);
    StringFree(e->name);
    FreeHeap(e, sizeof(PersistEntry));
}

void ClearSelection(PersistEntry* e)
{
    e->selected = nullptr;
    for (PersistEntry* child : ListItems<PersistEntry>(&e->children))
        ClearSelection(child);
}

void SyncAll(ConfigParm*, int)
{
    for (PersistEntry* root : ListItems<PersistEntry>(&s.roots))
        ClearSelection(root);
}

int KindOf(ExoType* type)
{
    return type->query ? static_cast<int>(type->query(type, nullptr, EXOOP_KIND, nullptr)) : EXOKIND_OTHER;
}

void DeclareParm(PersistEntry* e)
{
    std::string sig;
    if (e->kind == CONFIG_HASH)
        sig += 's';
    if (e->type) {
        switch (KindOf(e->type)) {
        case EXOKIND_INTEGER:
            sig += 'i';
            break;
        case EXOKIND_FLOAT:
            sig += 'f';
            break;
        case EXOKIND_STRING:
            sig += 's';
            break;
        default:
            CkptRecover(ZTe_INVALIDARG);
        }
    }
    ConfigParm* parent = e->parent ? e->parent->parm : nullptr;
    e->parm = ConfigAddParm(parent, e->name, e->kind, sig.empty() ? nullptr : sig.c_str());
    if (!e->parm) {
        // Declared by an earlier configure of the same root.
        ConfigParm* p = ConfigFindParm(parent, e->name);
        if (!p || ConfigParmType(p) != e->kind)
            CkptRecover(ZTe_FAILED);
        e->parm = p;
    }
}

void DeclareAll(PersistEntry* e)
{
    if (!e->parm)
        DeclareParm(e);
    for (PersistEntry* child : ListItems<PersistEntry>(&e->children))
        DeclareAll(child);
}

// The configuration value that holds the entry's values: null with ZTe_OK
// for the top level. A missing atom parent is made when create is set.
ZTresult ParentElement(PersistEntry* e, int create, ConfigValue** out)
{
    *out = nullptr;
    PersistEntry* p = e->parent;
    if (!p)
        return ZTe_OK;
    if (p->selected) {
        *out = p->selected;
        return ZTe_OK;
    }
    if (p->kind != CONFIG_ATOM)
        return ZTe_NOTAVAILABLE;
    ConfigValue* grand = nullptr;
    const ZTresult r = ParentElement(p, create, &grand);
    if (r != ZTe_OK)
        return r;
    p->selected = ConfigFindAtom(grand, p->parm, create);
    if (!p->selected)
        return ZTe_NOTAVAILABLE;
    *out = p->selected;
    return ZTe_OK;
}

// The element the attribute operations read and write.
ZTresult Element(PersistEntry* e, ConfigValue** out)
{
    *out = e->selected;
    if (e->selected)
        return ZTe_OK;
    if (e->kind != CONFIG_ATOM)
        return ZTe_NOTAVAILABLE;
    ConfigValue* parent = nullptr;
    const ZTresult r = ParentElement(e, 0, &parent);
    if (r != ZTe_OK)
        return r;
    e->selected = ConfigFindAtom(parent, e->parm, 0);
    *out = e->selected;
    return e->selected ? ZTe_OK : ZTe_NOTAVAILABLE;
}

#define PARENT_OR_RETURN(e, create, var)                                                                     \
    ConfigValue* var = nullptr;                                                                              \
    if (const ZTresult r_ = ParentElement(e, create, &var); r_ != ZTe_OK)                                    \
    return r_

// --- The persistence service -------------------------------------------------------------

ZTresult Service_ScriptQuery(void*, void**) noexcept
{
    return ZTe_NOTIMPL;
}

ZTresult Service_Configure(void*, const char* name, void* visitor) noexcept
{
    if (s.depth != -1)
        return ZTe_NOACCESS;
    PersistEntry* root = nullptr;
    bool partial = false;
    IZtPersistVisitor* v = nullptr;
    const ZTresult code = CkptBoundary([&] {
        v = static_cast<IZtPersistVisitor*>(XObjectMorph(visitor, s.visitor));
        s.depth = 0;
        root = NewEntry(name, CONFIG_ATOM, nullptr);
        s.stack[0] = root;
        ConfigPartialInvalidateBegin();
        partial = true;
        DeclareParm(root);
        ConfigPartialInvalidateParm(root->parm);
        ConfigSetSyncFunc(root->parm, SyncAll);
        CkptMethod(v->table->Evaluate(v));
        DeclareAll(root);
        partial = false;
        ConfigPartialInvalidateEnd();
        return ZTe_OK;
    });
    if (v)
        XObjectRelease(v);
    if (code != ZTe_OK) {
        if (root)
            FreeEntry(root);
        if (partial)
            ConfigPartialInvalidateEnd();
    }
    s.depth = -1;
    return code;
}

ZTresult Service_Start(void*, const char* name, int32_t kind) noexcept
{
    if (s.depth < 0)
        return ZTe_NOACCESS;
    int k;
    switch (kind) {
    case ZT_PERSIST_ATOM:
        k = CONFIG_ATOM;
        break;
    case ZT_PERSIST_HASH:
        k = CONFIG_HASH;
        break;
    case ZT_PERSIST_LIST:
        k = CONFIG_LIST;
        break;
    default:
        return ZTe_INVALIDARG;
    }
    if (s.depth + 1 >= PERSIST_LEVELS)
        return ZTe_OUTOFBOUNDS;
    return CkptBoundary([&] {
        PersistEntry* e = NewEntry(name, k, s.stack[s.depth]);
        s.stack[++s.depth] = e;
        return ZTe_OK;
    });
}

ZTresult Service_End(void*, void** out) noexcept
{
    if (out)
        *out = nullptr;
    if (s.depth < 1)
        return ZTe_NOACCESS;
    return CkptBoundary([&] {
        void* object = XObjectAllocate("persist.entry", s.stack[s.depth], s.entry);
        if (out)
            *out = object;
        else
            XObjectRelease(object);
        s.depth--;
        return ZTe_OK;
    });
}

ZTresult Service_AddValue(void*, const char* typeName) noexcept
{
    if (s.depth < 1 || s.stack[s.depth]->type)
        return ZTe_NOACCESS;
    ExoType* type = typeName ? ExoTypeLookup(0, typeName) : nullptr;
    if (!type)
        return ZTe_INVALIDARG;
    s.stack[s.depth]->type = type;
    return ZTe_OK;
}

// --- The entry interface -----------------------------------------------------------------

ZTresult Entry_Count(void* self, uint32_t* count) noexcept
{
    PersistEntry* e = EntryOf(self);
    *count = 0;
    return CkptBoundary([&]() -> ZTresult {
        PARENT_OR_RETURN(e, 0, parent);
        if (e->kind == CONFIG_ATOM) {
            ClearSelection(e);
            e->selected = ConfigFindAtom(parent, e->parm, 0);
            *count = e->selected ? 1 : 0;
        } else if (e->kind == CONFIG_LIST) {
            *count = static_cast<uint32_t>(ConfigListCount(parent, e->parm));
        } else {
            *count = static_cast<uint32_t>(ConfigHashCount(parent, e->parm));
        }
        return ZTe_OK;
    });
}

ZTresult Entry_Select(void* self, uint32_t index) noexcept
{
    PersistEntry* e = EntryOf(self);
    return CkptBoundary([&]() -> ZTresult {
        PARENT_OR_RETURN(e, 0, parent);
        ClearSelection(e);
        if (e->kind == CONFIG_ATOM) {
            if (index != 0)
                return ZTe_OUTOFBOUNDS;
            e->selected = ConfigFindAtom(parent, e->parm, 0);
            return e->selected ? ZTe_OK : ZTe_OUTOFBOUNDS;
        }
        const int n =
            e->kind == CONFIG_LIST ? ConfigListCount(parent, e->parm) : ConfigHashCount(parent, e->parm);
        if (index >= static_cast<uint32_t>(n))
            return ZTe_OUTOFBOUNDS;
        e->selected = e->kind == CONFIG_LIST ? ConfigListByIndex(parent, e->parm, static_cast<int>(index))
                                             : ConfigHashByIndex(parent, e->parm, static_cast<int>(index));
        return e->selected ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult Entry_SelectByKey(void* self, const char* key) noexcept
{
    PersistEntry* e = EntryOf(self);
    if (e->kind != CONFIG_HASH)
        return ZTe_NOACCESS;
    return CkptBoundary([&]() -> ZTresult {
        PARENT_OR_RETURN(e, 0, parent);
        ClearSelection(e);
        e->selected = ConfigFindHash(parent, e->parm, key ? key : "");
        return e->selected ? ZTe_OK : ZTe_NOTFOUND;
    });
}

ZTresult Entry_Append(void* self) noexcept
{
    PersistEntry* e = EntryOf(self);
    if (e->kind == CONFIG_HASH)
        return ZTe_NOACCESS;
    return CkptBoundary([&]() -> ZTresult {
        PARENT_OR_RETURN(e, 1, parent);
        ClearSelection(e);
        e->selected =
            e->kind == CONFIG_LIST ? ConfigListAppend(parent, e->parm) : ConfigFindAtom(parent, e->parm, 1);
        return e->selected ? ZTe_OK : ZTe_NOACCESS;
    });
}

ZTresult Entry_Insert(void* self, const char* key) noexcept
{
    PersistEntry* e = EntryOf(self);
    if (e->kind != CONFIG_HASH)
        return ZTe_NOACCESS;
    return CkptBoundary([&]() -> ZTresult {
        PARENT_OR_RETURN(e, 1, parent);
        ClearSelection(e);
        e->selected = ConfigAddHash(parent, e->parm, key ? key : "");
        return e->selected ? ZTe_OK : ZTe_NOACCESS;
    });
}

ZTresult Entry_Delete(void* self) noexcept
{
    PersistEntry* e = EntryOf(self);
    return CkptBoundary([&]() -> ZTresult {
        ConfigValue* v = nullptr;
        if (const ZTresult r = Element(e, &v); r != ZTe_OK)
            return r;
        if (!ConfigRemValue(v))
            return ZTe_NOACCESS;
        ClearSelection(e);
        return ZTe_OK;
    });
}

ZTresult Entry_Clear(void* self) noexcept
{
    PersistEntry* e = EntryOf(self);
    return CkptBoundary([&]() -> ZTresult {
        PARENT_OR_RETURN(e, 0, parent);
        ClearSelection(e);
        return ConfigClear(parent, e->parm) ? ZTe_OK : ZTe_NOACCESS;
    });
}

// --- Attributes: the selected element's value as the attribute "0" --------------------------

int32_t Attr_Count(void* self) noexcept
{
    return EntryOf(self)->type ? 1 : 0;
}

ZTresult Attr_Name(void* self, uint32_t index, const char** name) noexcept
{
    *name = nullptr;
    if (index != 0 || !EntryOf(self)->type)
        return ZTe_OUTOFBOUNDS;
    *name = "0";
    return ZTe_OK;
}

ZTresult Attr_Lookup(void* self, const char* name, uint32_t* index) noexcept
{
    *index = 0;
    if (!EntryOf(self)->type || !name || strcmp(name, "0") != 0)
        return ZTe_NOTFOUND;
    return ZTe_OK;
}

ZTresult Attr_Type(void* self, uint32_t index, int32_t* kind) noexcept
{
    *kind = 0;
    PersistEntry* e = EntryOf(self);
    if (index != 0 || !e->type)
        return ZTe_OUTOFBOUNDS;
    *kind = KindOf(e->type);
    return ZTe_OK;
}

ZTresult Attr_TypeName(void* self, uint32_t index, const char** name) noexcept
{
    *name = nullptr;
    PersistEntry* e = EntryOf(self);
    if (index != 0 || !e->type)
        return ZTe_OUTOFBOUNDS;
    *name = e->type->name;
    return ZTe_OK;
}

const void* Attr_Hints(void*, uint32_t) noexcept
{
    return nullptr;
}

ZTresult Attr_Value(void*, uint32_t, void** out, int32_t) noexcept
{
    if (out)
        *out = nullptr;
    return ZTe_NOTIMPL;
}

// Runs op on the selected element when the entry's value is of that kind.
template <class Op>
ZTresult WithElement(void* self, uint32_t index, int kind, Op&& op) noexcept
{
    PersistEntry* e = EntryOf(self);
    if (index != 0 || !e->type)
        return ZTe_OUTOFBOUNDS;
    if (KindOf(e->type) != kind)
        return ZTe_NOACCESS;
    return CkptBoundary([&]() -> ZTresult {
        ConfigValue* v = nullptr;
        if (const ZTresult r = Element(e, &v); r != ZTe_OK)
            return r;
        return op(v) ? ZTe_OK : ZTe_FAILED;
    });
}

ZTresult Attr_GetInt(void* self, uint32_t index, int32_t* out) noexcept
{
    return WithElement(self, index, EXOKIND_INTEGER, [&](ConfigValue* v) { return ConfigGet(v, out); });
}

ZTresult Attr_SetInt(void* self, uint32_t index, int32_t value) noexcept
{
    return WithElement(self, index, EXOKIND_INTEGER, [&](ConfigValue* v) { return ConfigSet(v, value); });
}

ZTresult Attr_GetFlt(void* self, uint32_t index, double* out) noexcept
{
    return WithElement(self, index, EXOKIND_FLOAT, [&](ConfigValue* v) { return ConfigGet(v, out); });
}

ZTresult Attr_SetFlt(void* self, uint32_t index, double value) noexcept
{
    return WithElement(self, index, EXOKIND_FLOAT, [&](ConfigValue* v) { return ConfigSet(v, value); });
}

ZTresult Attr_GetString(void* self, uint32_t index, char* buffer, int32_t size) noexcept
{
    return WithElement(self, index, EXOKIND_STRING, [&](ConfigValue* v) {
        const char* text = nullptr;
        if (!ConfigGet(v, &text))
            return 0;
        if (buffer && size > 0)
            SafeStrncpy(buffer, text, size);
        return 1;
    });
}

ZTresult Attr_SetString(void* self, uint32_t index, const char* text) noexcept
{
    return WithElement(self, index, EXOKIND_STRING,
                       [&](ConfigValue* v) { return ConfigSet(v, text ? text : ""); });
}

IZtPersistServiceTable s_serviceTable;
IZtPersistEntryTable s_entryTable;
IZtAttributesTable s_attrTable;

void FillTables()
{
    s_serviceTable.ScriptQuery = Service_ScriptQuery;
    s_serviceTable.Configure = Service_Configure;
    s_serviceTable.Start = Service_Start;
    s_serviceTable.End = Service_End;
    s_serviceTable.AddValue = Service_AddValue;
    s_entryTable.Count = Entry_Count;
    s_entryTable.Select = Entry_Select;
    s_entryTable.SelectByKey = Entry_SelectByKey;
    s_entryTable.Append = Entry_Append;
    s_entryTable.Insert = Entry_Insert;
    s_entryTable.Delete = Entry_Delete;
    s_entryTable.Clear = Entry_Clear;
    s_attrTable.Count = Attr_Count;
    s_attrTable.Name = Attr_Name;
    s_attrTable.Lookup = Attr_Lookup;
    s_attrTable.Type = Attr_Type;
    s_attrTable.TypeName = Attr_TypeName;
    s_attrTable.Hints = Attr_Hints;
    s_attrTable.Value = Attr_Value;
    s_attrTable.GetInt = Attr_GetInt;
    s_attrTable.SetInt = Attr_SetInt;
    s_attrTable.GetFlt = Attr_GetFlt;
    s_attrTable.SetFlt = Attr_SetFlt;
    s_attrTable.GetString = Attr_GetString;
    s_attrTable.SetString = Attr_SetString;
}

} // namespace

int PersistStartup(void)
{
    return ZtModuleStart(s_module, [] {
        // The host starts the object model, ports, value types and the
        // configuration that persistent entries live in.
        ZtModuleRequire(HostStartup, HostShutdown);
        NewList(&s.roots);
        s.depth = -1;
        s.service = GUIDLookup(ZT_GUID_PERSISTSERVICE);
        s.visitor = GUIDLookup(ZT_GUID_PERSISTVISITOR);
        s.entry = GUIDLookup(ZT_GUID_PERSISTENTRY);
        s.attributes = GUIDLookup(ZT_GUID_ATTRIBUTES);
        if (!s.service || !s.visitor || !s.entry || !s.attributes)
            CkptRecover(ZTe_NOTFOUND);
        FillTables();
        // A restart while the object model stays finds the type defined.
        if (!XCOMSetPacket("persist.entry", 0, nullptr, nullptr)) {
            XCOMDefineObject("persist.entry", nullptr);
            XCOMMergeInst("persist.entry", 1);
            XCOMAddInterface("persist.entry", s.entry, &s_entryTable);
            XCOMAddInterface("persist.entry", s.attributes, &s_attrTable);
            XCOMAddInterface("global", s.service, &s_serviceTable);
        }
    });
}

void PersistShutdown(void)
{
    ZtModuleStop(s_module, [] {
        while (PersistEntry* root = ListFirst<PersistEntry>(&s.roots))
            FreeEntry(root);
        s.depth = -1;
        HostShutdown();
    });
}
