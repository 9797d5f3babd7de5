// seltools_notify.cpp -- the selection notifiers: the per-type notifiers
// of the select commands ("notifer.selection.<type>"), the notifier servers
// "select.event", "meshes.event" and "graphs.event" on global ports, and
// the interaction-mode contexts ".itemMode" and ".componentMode" with the
// listener that tells the input maps when the mode changes.
#include <stdio.h>
#include <string.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/host.h>
#include <sollum/notify.h>
#include <sollum/port.h>
#include <sollum/scan.h>

#include <vantor/cmds2notify.h>
#include <vantor/imap.h>
#include <vantor/sel.h>

#include <ztcommand.h>

#include "seltools_internal.h"

namespace {

constexpr const char* kPrefix = "notifer.selection.";

// --- Per-type notifiers ---
//
// Instances are the command system's notifier instances; each listens on
// "selglobal" for the element events of its type.

struct TypeNotifier
{
    void* notifier;
    uint32_t type;
    bool hadRecent;
};

void TypeEvent(void* user, void*, uint32_t code, void* data)
{
    auto* n = static_cast<TypeNotifier*>(user);
    const auto* words = static_cast<const uint32_t*>(data);
    if (!(code & SELEV_SELECT) || (code & 0xF000) || !words || words[0] != n->type)
        return;
    const bool recent = SelGetMostRecent(n->type) != nullptr;
    const uint32_t flags = recent == n->hadRecent ? 1u : 5u;
    n->hadRecent = recent;
    CmdNotify(n->notifier, flags);
}

void* TypeNotifierDef(void* notifier, void* userData, int32_t code)
{
    if (code == 1) {
        const char* name = NotifierName(notifier);
        const size_t prefix = strlen(kPrefix);
        const uint32_t type =
            name && strncmp(name, kPrefix, prefix) == 0 ? SelTypeLookupTypeByName(name + prefix) : 0;
        auto* n = static_cast<TypeNotifier*>(StdAlloc(sizeof(TypeNotifier)));
        n->notifier = notifier;
        n->type = type;
        n->hadRecent = type && SelGetMostRecent(type) != nullptr;
        GlobalPortAttach("selglobal", n, TypeEvent);
        return n;
    }
    if (code == 2 && userData) {
        GlobalPortDetach("selglobal", userData);
        FreeHeap(userData, sizeof(TypeNotifier));
    }
    return userData;
}

// --- Notifiers on global ports ---

struct Hint
{
    const char* name;
    uint32_t value;
};

const Hint kFlagHints[] = {{"+v", 1}, {"+l", 2}, {"+d", 4}, {"+t", 8}};
const Hint kSelectHints[] = {{"+v", 1},      {"+l", 2},     {"+d", 4},     {"+t", 8},
                             {"element", 0}, {"time", 256}, {"exist", 512}};
const Hint kMeshHints[] = {{"+v", 1},   {"+p", 2},   {"+t", 4},    {"+o", 32},  {"+h", 64},
                           {"+f", 256}, {"+u", 512}, {"+m", 1024}, {"+a", 2048}};

// A word of "+x" parts or one plain name, decoded with the hints.
template <size_t N>
uint32_t DecodeWord(const std::string& word, const Hint (&hints)[N])
{
    uint32_t value = 0;
    for (const Hint& h : hints)
        if (word == h.name)
            return h.value;
    size_t at = 0;
    while (at < word.size()) {
        bool found = false;
        for (const Hint& h : hints) {
            const size_t n = strlen(h.name);
            if (h.name[0] == '+' && word.compare(at, n, h.name) == 0) {
                value |= h.value;
                at += n;
                found = true;
                break;
            }
        }
        if (!found)
            break;
    }
    return value;
}

// The blank-separated words of an argument text.
std::string Word(const char* text, int index)
{
    std::string s = text ? text : "";
    size_t at = 0;
    for (int i = 0;; ++i) {
        at = s.find_first_not_of(" \t", at);
        if (at == std::string::npos)
            return std::string();
        const size_t end = s.find_first_of(" \t", at);
        if (i == index)
            return s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (end == std::string::npos)
            return std::string();
        at = end;
    }
}

struct SelectEventState
{
    uint32_t type;
    uint32_t flags;
    int32_t mask;
    bool existed;
};

void* SelectEventDecode(const char* args)
{
    const std::string name = Word(args, 0);
    const uint32_t type = SelTypeLookupTypeByName(name.c_str());
    if (!type) {
        DBfail(SELTOOLS_SOURCE, __LINE__, "select.event: no such selection type:", name.c_str());
        CkptRecover(ZTe_INVALIDARG);
        return nullptr;
    }
    const uint32_t word = DecodeWord(Word(args, 1), kSelectHints);
    auto* s = static_cast<SelectEventState*>(StdAlloc(sizeof(SelectEventState)));
    s->type = type;
    s->flags = (word & 0xF) ? (word & 0xF) : 1;
    s->mask = (word & 256) ? 0x1000 : ((word & 512) ? -1 : 0x100);
    s->existed = SelGetMostRecent(type) != nullptr;
    return s;
}

void FreeSelectEvent(void* state)
{
    if (state)
        FreeHeap(state, sizeof(SelectEventState));
}

int SelectEventTest(void* state, void*, uint32_t code, void* data)
{
    auto* s = static_cast<SelectEventState*>(state);
    const auto* words = static_cast<const uint32_t*>(data);
    if (!s)
        return 0;
    if (s->mask != 0x1000 && words && words[0] != s->type)
        return 0;
    if (s->mask > 0)
        return (code & uint32_t(s->mask)) != 0;
    const bool exists = SelGetMostRecent(s->type) != nullptr;
    if (exists == s->existed)
        return 0;
    s->existed = exists;
    return 1;
}

// Every port notifier tells its clients the record's change flags.
ZTresult TellClient(uint32_t flags, void* client)
{
    const auto* table = static_cast<const IZtCommandEventTable*>(static_cast<ZtEntry*>(client)->table);
    return table->Event(client, flags);
}

ZTresult SelectEventCall(void* state, void* client)
{
    return TellClient(static_cast<SelectEventState*>(state)->flags, client);
}

struct MeshEventState
{
    uint32_t mask;
    uint32_t flags;
};

void* MeshEventDecode(const char* args)
{
    const uint32_t mask = DecodeWord(Word(args, 0), kMeshHints);
    if (!mask) {
        DBfail(SELTOOLS_SOURCE, __LINE__, "meshes.event: no event in", args ? args : "");
        CkptRecover(ZTe_INVALIDARG);
        return nullptr;
    }
    const uint32_t flags = DecodeWord(Word(args, 1), kFlagHints);
    auto* s = static_cast<MeshEventState*>(StdAlloc(sizeof(MeshEventState)));
    s->mask = mask;
    s->flags = flags ? flags : 1;
    return s;
}

void FreeMeshEvent(void* state)
{
    if (state)
        FreeHeap(state, sizeof(MeshEventState));
}

int MeshEventTest(void* state, void*, uint32_t code, void*)
{
    return state && (code & static_cast<MeshEventState*>(state)->mask) != 0;
}

ZTresult MeshEventCall(void* state, void* client)
{
    return TellClient(static_cast<MeshEventState*>(state)->flags, client);
}

struct GraphEventState
{
    char* graph;
    uint32_t flags;
};

void* GraphEventDecode(const char* args)
{
    return CkptInner<void*>(nullptr, [&]() -> void* {
        auto* s = static_cast<GraphEventState*>(StdAlloc(sizeof(GraphEventState)));
        CkptArm2PS(0, StdFreeArm, s, sizeof(GraphEventState));
        s->graph = StringCopy(Word(args, 0).c_str());
        const uint32_t flags = DecodeWord(Word(args, 1), kFlagHints);
        s->flags = flags ? flags : 1;
        return s;
    });
}

void FreeGraphEvent(void* state)
{
    auto* s = static_cast<GraphEventState*>(state);
    if (!s)
        return;
    StringFree(s->graph);
    FreeHeap(s, sizeof(GraphEventState));
}

int GraphEventTest(void* state, void*, uint32_t code, void* data)
{
    auto* s = static_cast<GraphEventState*>(state);
    if (!s || !data)
        return 0;
    if (!((code >= CINEV_LINK_ADD && code <= CINEV_LINK_REMOVE) || code == CINEV_CHANNEL_MOVED))
        return 0;
    const char* name = CinemaGraphName(static_cast<CineLinkEvent*>(data)->graph);
    return name && s->graph && strcmp(name, s->graph) == 0;
}

ZTresult GraphEventCall(void* state, void* client)
{
    return TellClient(static_cast<GraphEventState*>(state)->flags, client);
}

// --- Interaction modes ---

const uint32_t kModeTypes[] = {SELTYPE_VERX, SELTYPE_EDGE, SELTYPE_POLY, SELTYPE_ITEM,
                               SELTYPE_PIVT, SELTYPE_CNTR, SEL_TYPE_NULL};

uint32_t TopmostModeType()
{
    return SelTopmostType(kModeTypes);
}

bool IsItemType(uint32_t type)
{
    return type == SELTYPE_CNTR || type == SELTYPE_ITEM || type == SELTYPE_PIVT;
}

int32_t ItemModeTest(void*, const char*, int32_t* level)
{
    const uint32_t top = TopmostModeType();
    if (top == SELTYPE_VERX || top == SELTYPE_EDGE || top == SELTYPE_POLY)
        return 1;
    *level = 10;
    return 0;
}

int32_t ComponentModeTest(void*, const char*, int32_t* level)
{
    if (IsItemType(TopmostModeType()))
        return 1;
    *level = 10;
    return 0;
}

char s_modeKey;

void ModeListener(void*, void*, uint32_t code, void* data)
{
    const auto* words = static_cast<const uint32_t*>(data);
    if (!(code & SELEV_SELECT) || (code & 0xF000) || !words)
        return;
    bool listed = false;
    for (uint32_t type : kModeTypes)
        listed = listed || type == words[0];
    if (!listed)
        return;
    const bool item = IsItemType(TopmostModeType());
    SelToolsState& s = g_seltools;
    if (s.modeKnown && item == s.itemMode)
        return;
    s.modeKnown = true;
    s.itemMode = item;
    IMRefreshContexts();
}

} // namespace

void SelToolsNotifyStart(void)
{
    // The servers stay with the host: a restart finds them.
    if (!HostTestServer("notifier", "select.event"))
        NotifierFromGlobalPort("select.event", "selglobal", "commandevent", SelectEventDecode,
                               FreeSelectEvent, SelectEventTest, SelectEventCall);
    if (!HostTestServer("notifier", "meshes.event"))
        NotifierFromGlobalPort("meshes.event", "meshes", "commandevent", MeshEventDecode, FreeMeshEvent,
                               MeshEventTest, MeshEventCall);
    if (!HostTestServer("notifier", "graphs.event"))
        NotifierFromGlobalPort("graphs.event", "cinema-db", "commandevent", GraphEventDecode, FreeGraphEvent,
                               GraphEventTest, GraphEventCall);
}

void SelToolsModesStart(void)
{
    IMDefineContext(".itemMode", nullptr, ItemModeTest);
    IMDefineContext(".componentMode", nullptr, ComponentModeTest);
    g_seltools.modeKnown = false;
    g_seltools.itemMode = false;
    GlobalPortAttach("selglobal", &s_modeKey, ModeListener);
}

void SelToolsModesStop(void)
{
    GlobalPortDetach("selglobal", &s_modeKey);
}

void CmdDefineSelNotifier(uint32_t type)
{
    const char* typeName = SelTypeLookupName(type);
    if (!typeName)
        return;
    const std::string name = std::string(kPrefix) + typeName;
    if (!HostTestServer("notifier", name.c_str())) {
        // The host keeps the name's text with the server.
        CmdDefineNotifierInternal(name.c_str(), TypeNotifierDef);
    }
    CmdDefineAddExistingNotifier(name.c_str(), nullptr);
}
