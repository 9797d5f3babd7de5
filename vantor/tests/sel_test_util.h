// sel_test_util.h -- the selection module over a small set of types: vertices
// (12-byte packets, subtype = the mesh), edges and polygons (undoable),
// items (pointers, undoable) and viewports (pointers, not undoable); a
// message source with the count phrases of "vertex"; an event recorder on
// "selglobal".
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <vantor/imsg.h>
#include <vantor/sel.h>

#include <sollum/debug.h>
#include <sollum/port.h>
#include <sollum/undo.h>

constexpr uint32_t kVerx = 0x56455258; // 'VERX'
constexpr uint32_t kEdge = 0x45444745; // 'EDGE'
constexpr uint32_t kPoly = 0x504F4C59; // 'POLY'
constexpr uint32_t kItem = 0x4954454D; // 'ITEM'
constexpr uint32_t kView = 0x56505254; // 'VPRT'

struct Vert
{
    int32_t mesh;
    int32_t index;
    int32_t spare;
};

inline int32_t CompareVerts(void* a, void* b)
{
    const auto* x = static_cast<const Vert*>(a);
    const auto* y = static_cast<const Vert*>(b);
    if (x->mesh != y->mesh)
        return x->mesh < y->mesh ? -1 : 1;
    return x->index < y->index ? -1 : (x->index > y->index ? 1 : 0);
}

// Packets answered by the selection, read safely (a failed step answers none).
inline int IndexOf(void* packet)
{
    return packet ? static_cast<const Vert*>(packet)->index : -1;
}

inline bool SameVert(void* packet, const Vert& v)
{
    return packet && CompareVerts(packet, const_cast<Vert*>(&v)) == 0;
}

inline uint32_t MeshOf(void* packet)
{
    return static_cast<uint32_t>(static_cast<const Vert*>(packet)->mesh);
}

inline const char* SelTestMessages(const char* table, const char* key)
{
    if (!table || strcmp(table, "common") != 0)
        return nullptr;
    static const char* const texts[][2] = {
        {"selZero.vertex", "no vertices"},
        {"selOne.vertex", "one vertex"},
        {"selMany.vertex", "%1 vertices"},
        {"selName.vertex", "Vertex"},
    };
    for (const auto& t : texts)
        if (strcmp(key, t[0]) == 0)
            return t[1];
    return nullptr;
}

// A client destroyed with its scope, also when a test stops early (clients
// outlive the module).
struct ClientScope
{
    SelClient* client;
    explicit ClientScope(void* data)
        : client(SelClientCreate(data))
    {}
    ~ClientScope() { SelClientDestroy(client); }
    ClientScope(const ClientScope&) = delete;
    ClientScope& operator=(const ClientScope&) = delete;
};

struct SelEventRecord
{
    uint32_t code;
    uint32_t type;
    uint32_t key;
    bool operator==(const SelEventRecord& o) const
    {
        return code == o.code && type == o.type && key == o.key;
    }
};

inline std::ostream& operator<<(std::ostream& os, const SelEventRecord& e)
{
    return os << "{" << e.code << ", " << std::hex << e.type << std::dec << ", " << e.key << "}";
}

class SelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(SelectionStartup(), 1);
        started = true;
        MsgTableAddService(SelTestMessages);
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        ASSERT_EQ(SelRegisterType(kVerx, "vertex", sizeof(Vert), CompareVerts, 1), 1);
        SelRegisterSubtypes(kVerx, MeshOf, nullptr, nullptr);
        ASSERT_EQ(SelRegisterType(kEdge, "edge", sizeof(Vert), CompareVerts, 1), 1);
        ASSERT_EQ(SelRegisterType(kPoly, "polygon", sizeof(Vert), CompareVerts, 1), 1);
        ASSERT_EQ(SelRegisterType(kItem, "item", 0, nullptr, 1), 1);
        ASSERT_EQ(SelRegisterType(kView, "viewport", 0, nullptr, 0), 1);
        ASSERT_EQ(GlobalPortAttach("selglobal", this, Record), 1);
    }

    void TearDown() override
    {
        if (!started)
            return;
        GlobalPortDetach("selglobal", this);
        while (SelTestBatch() > 0)
            SelAbortBatch();
        // Undo blocks a test left open when it stopped early.
        for (int i = 0; i < UNDO_MAX_BLOCKS && (UndoSysState() & UNDO_COMPLETE); ++i)
            UndoBlockAbort(0);
        UndoSysClear();
        SelectionShutdown();
    }

    static void Record(void* self, void*, uint32_t code, void* data)
    {
        auto* f = static_cast<SelFixture*>(self);
        const auto* words = static_cast<const uint32_t*>(data);
        f->events.push_back({code, words ? words[0] : 0, words ? words[1] : 0});
        if (f->onEvent)
            f->onEvent(code);
    }

    // Selection changes recorded as one undo step.
    template <class Body>
    void Undoable(Body&& body)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        body();
        UndoBlockEnd();
    }

    std::vector<SelEventRecord> events;
    std::function<void(uint32_t)> onEvent;
    bool started = false;
};
