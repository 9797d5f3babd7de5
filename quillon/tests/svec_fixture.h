// svec_fixture.h -- test packets of category "svtest" for the vector tests:
// a 16-byte packet whose handlers count their calls, a plain 24-byte one, a
// 72-byte matrix initialised to identity, and an object packet whose default
// object is of the test type "svtest.obj". The vector system is started by
// SetUpTestSuite and stopped by TearDownTestSuite.
#pragma once

#include <gtest/gtest.h>

#include <string.h>

#include <capture.h>

#include <sollum/debug.h>
#include <sollum/guid.h>
#include <sollum/xcom.h>

#include <quillon/svec.h>

namespace svecfx {

constexpr const char* kCategory = "svtest";

struct Value
{
    float v;
    float w;
    int32_t id;
    int32_t initialised; // 7 after the initialise method
};

struct Counts
{
    int inits, copies, cleanups, resets, blends, inverts;
};

inline Counts& Calls()
{
    static Counts c;
    return c;
}

inline int ValueInit(void* p)
{
    Calls().inits++;
    static_cast<Value*>(p)->initialised = 7;
    return 1;
}
inline int ValueCopy(void* d, const void* s)
{
    Calls().copies++;
    memcpy(d, s, sizeof(Value));
    return 1;
}
inline void ValueCleanup(void*)
{
    Calls().cleanups++;
}
inline void ValueReset(void* p)
{
    Calls().resets++;
    memset(p, 0, sizeof(Value));
}
inline void ValueBlend(void* out, const void* a, const void* b, float t, int)
{
    Calls().blends++;
    float va = static_cast<const Value*>(a)->v;
    float vb = static_cast<const Value*>(b)->v;
    static_cast<Value*>(out)->v = va + (vb - va) * t;
}
inline void ValueInvert(void* p)
{
    Calls().inverts++;
    static_cast<Value*>(p)->v = 1.0f - static_cast<Value*>(p)->v;
}
inline int IdentInit(void* p)
{
    double* m = static_cast<double*>(p);
    for (int i = 0; i < 9; ++i)
        m[i] = i % 4 == 0 ? 1.0 : 0.0;
    return 1;
}

inline const VPacketHandlers kValueHandlers = {ValueInit, ValueReset, ValueCopy,  ValueCleanup,
                                               {},        ValueBlend, ValueInvert};
inline const VPacketHandlers kIdentHandlers = {IdentInit, nullptr, nullptr, nullptr, {}, nullptr, nullptr};

struct ObjTable
{
    ZT_COMMON_SLOTS;
};
inline ObjTable s_objTable;
inline ObjTable s_otherTable;
inline int s_defaultData = 1;

inline const ZtGUID* ObjGuid()
{
    return GUIDSetAlias("svtest.obj", "3E6C1A52-8F0B-4B7D-9A61-5C2E7D3F4A10");
}
inline const ZtGUID* OtherGuid()
{
    return GUIDSetAlias("svtest.other", "3E6C1A52-8F0B-4B7D-9A61-5C2E7D3F4A11");
}

// Indexes of the test packets in "svtest".
struct Packets
{
    int value, plain, ident, object;
};

inline Packets& Index()
{
    static Packets p;
    return p;
}

// Starts the vector system, declares what an earlier suite did not, and
// looks the packets up.
inline void Start()
{
    ASSERT_EQ(SVecStartup(), 1);
    if (!XCOMSetPacket("svtest.obj", 0, nullptr, nullptr)) {
        XCOMDefineObject("svtest.obj", nullptr);
        XCOMAddInterface("svtest.obj", ObjGuid(), &s_objTable);
        XCOMDefineObject("svtest.other", nullptr);
        XCOMAddInterface("svtest.other", OtherGuid(), &s_otherTable);
    }
    if (VPacketOffset(kCategory, "svt.value") < 0) {
        VPacketDefine(kCategory, "svt.value", &kValueHandlers, sizeof(Value));
        VPacketDefine(kCategory, "svt.plain", nullptr, 24);
        VPacketDefine(kCategory, "svt.ident", &kIdentHandlers, 72);
        VPacketDefine(kCategory, "svt.object", nullptr, 0);
        VPacketSetObject(ObjGuid(), "svtest.obj", [](VPacket*) -> void* { return &s_defaultData; });
    }
    Packets& p = Index();
    p.value = VPacketOffset(kCategory, "svt.value");
    p.plain = VPacketOffset(kCategory, "svt.plain");
    p.ident = VPacketOffset(kCategory, "svt.ident");
    p.object = VPacketOffset(kCategory, "svt.object");
    ASSERT_GE(p.value, 0);
    ASSERT_GE(p.plain, 0);
    ASSERT_GE(p.ident, 0);
    ASSERT_GE(p.object, 0);
}

class SVecTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Start(); }
    static void TearDownTestSuite() { SVecShutdown(); }
    void SetUp() override { Calls() = Counts{}; }
};

// Collects the assertion lines printed while it is alive.
class Asserts : public DebugCapture
{
public:
    Asserts() { DBenable(1); }
    ~Asserts() { DBenable(0); }
};

// A type of "svtest" holding the named packets with the flags.
inline void* MakeType(std::initializer_list<const char*> names, int flags = VTYPE_SET | VTYPE_GET)
{
    void* type = VTypeAllocate(kCategory);
    for (const char* name : names)
        VTypeAddPacket(type, name, flags);
    return type;
}

} // namespace svecfx
