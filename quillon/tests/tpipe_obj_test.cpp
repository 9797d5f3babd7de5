// tpipe_obj_test.cpp -- tools defined by function tables: task and order
// from the flags, the attribute list, the conversions between kinds, tools
// keeping their values in private data, and the optional functions.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <capture.h>

#include <ztcommand.h>

#include <sollum/attrib.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/xcom.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;

void* NoType(ToolObj*)
{
    return nullptr;
}

const ToolObjOps kPlain = {nullptr, NoType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

class ToolObjects : public TPipeFixture
{
protected:
    void TearDown() override
    {
        for (void* t : made)
            ServerDelete(t);
        TPipeFixture::TearDown();
    }
    // A new instance of a defined tool, with its attributes interface.
    IZtAttributes* Make(const char* name)
    {
        void* tool = ToolByName(name);
        if (!tool)
            return nullptr;
        made.push_back(tool);
        auto* a = static_cast<IZtAttributes*>(XObjectQuery(tool, GUIDLookup(ZT_GUID_ATTRIBUTES)));
        if (a)
            XObjectRelease(a); // the tool keeps it alive
        return a;
    }
    IZtTool* ToolIfc(const char* name)
    {
        void* tool = ToolByName(name);
        if (!tool)
            return nullptr;
        made.push_back(tool);
        auto* t = static_cast<IZtTool*>(XObjectQuery(tool, GUIDLookup(ZT_GUID_TOOL)));
        if (t)
            XObjectRelease(t);
        return t;
    }
    std::vector<void*> made;
};

TEST_F(ToolObjects, EmptyAttributeListAnswersOutOfBounds)
{
    static const ToolObjAttrDesc none[] = {{nullptr, 0, nullptr}};
    ASSERT_EQ(ToolObjDefine("o.empty", &kPlain, none, 0, 0), 1);
    IZtAttributes* a = Make("o.empty");
    ASSERT_MADE(a);
    EXPECT_EQ(a->table->Count(a), 0);
    const char* name = nullptr;
    int32_t i = 0;
    double d = 0;
    char text[8];
    void* value = nullptr;
    const ZTresult oob = ZTe_OUTOFBOUNDS;
    EXPECT_EQ(a->table->Name(a, 0, &name), oob);
    EXPECT_EQ(a->table->Type(a, 0, &i), oob);
    EXPECT_EQ(a->table->TypeName(a, 0, &name), oob);
    EXPECT_EQ(a->table->Value(a, 0, &value, 0), oob);
    EXPECT_EQ(a->table->GetInt(a, 0, &i), oob);
    EXPECT_EQ(a->table->SetInt(a, 0, 1), oob);
    EXPECT_EQ(a->table->GetFlt(a, 0, &d), oob);
    EXPECT_EQ(a->table->SetFlt(a, 0, 1.0), oob);
    EXPECT_EQ(a->table->GetString(a, 0, text, sizeof(text)), oob);
    EXPECT_EQ(a->table->SetString(a, 0, "x"), oob);
    EXPECT_EQ(a->table->Hints(a, 0), nullptr);
}

TEST_F(ToolObjects, ListEndsAtTypeCodeZero)
{
    static const ToolObjAttrDesc attrs[] = {
        {"a", EXOCODE_INTEGER, nullptr}, {"b", 0, nullptr}, {"c", EXOCODE_FLOAT, nullptr}, {nullptr, 0, nullptr}};
    ASSERT_EQ(ToolObjDefine("o.short", &kPlain, attrs, 0, 0), 1);
    IZtAttributes* a = Make("o.short");
    ASSERT_MADE(a);
    EXPECT_EQ(a->table->Count(a), 1);
    uint32_t index = 9;
    EXPECT_EQ(a->table->Lookup(a, "a", &index), static_cast<ZTresult>(ZTe_OK));
    EXPECT_EQ(index, 0u);
    // Names are matched byte for byte.
    EXPECT_EQ(a->table->Lookup(a, "A", &index), static_cast<ZTresult>(ZTe_NOTFOUND));
}

TEST_F(ToolObjects, TaskAndOrderFromTheFlags)
{
    struct Row
    {
        uint32_t flags;
        uint32_t task;
        uint8_t order;
    };
    const Row rows[] = {
        {0x2000, ZT_TOOLTASK_ACTR, 0xF0}, {20, ZT_TOOLTASK_ACTR, 0xF0},   {0x101, ZT_TOOLTASK_WGHT, 0x90},
        {3, ZT_TOOLTASK_SNAP, 0x40},      {13, ZT_TOOLTASK_CONT, 0x38},   {14, ZT_TOOLTASK_POST, 0xF1},
        {7, ZT_TOOLTASK_PATH, 0x80},      {12, ZT_TOOLTASK_EFFR, 0xD8},
    };
    int n = 0;
    for (const Row& r : rows) {
        const std::string name = "o.task" + std::to_string(n++);
        SCOPED_TRACE(name);
        ASSERT_EQ(ToolObjDefine(name.c_str(), &kPlain, nullptr, r.flags, 0), 1);
        IZtTool* t = ToolIfc(name.c_str());
        ASSERT_MADE(t);
        EXPECT_EQ(t->table->Task(t), r.task);
        EXPECT_EQ(static_cast<uint8_t>(t->table->Order(t)[0]), r.order);
        EXPECT_EQ(t->table->Order(t)[1], 0);
    }
    // The instance flags are the definition's without the task byte.
    static uint32_t seen;
    static const ToolObjOps flagsOps = {[](ToolObj* tool, int mode) {
                                            if (mode == 1)
                                                seen = ToolObjFlags(tool);
                                        },
                                        NoType, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr};
    ASSERT_EQ(ToolObjDefine("o.flags", &flagsOps, nullptr, 0x2000, 0), 1);
    ASSERT_MADE(ToolIfc("o.flags"));
    EXPECT_EQ(seen, 0x2000u);
}

TEST_F(ToolObjects, ConversionsBetweenKinds)
{
    IZtAttributes* a = Make("t.actor"); // count (integer), amount (float), label (string)
    ASSERT_MADE(a);
    // A float set from an integer stays a double.
    ASSERT_EQ(a->table->SetInt(a, 1, 3), static_cast<ZTresult>(ZTe_OK));
    int32_t kind = 0;
    a->table->Type(a, 1, &kind);
    EXPECT_EQ(kind, 2);
    double d = 0;
    a->table->GetFlt(a, 1, &d);
    EXPECT_EQ(d, 3.0);
    // Read as integers, floats are truncated toward zero.
    for (double x : {2.9, -2.9}) {
        a->table->SetFlt(a, 1, x);
        int32_t i = 0;
        EXPECT_EQ(a->table->GetInt(a, 1, &i), static_cast<ZTresult>(ZTe_OK));
        EXPECT_EQ(i, x > 0 ? 2 : -2);
    }
    // An integer set from a float is truncated; texts parse as numbers.
    a->table->SetFlt(a, 0, -7.8);
    int32_t i = 0;
    a->table->GetInt(a, 0, &i);
    EXPECT_EQ(i, -7);
    ASSERT_EQ(a->table->SetString(a, 2, "42.5"), static_cast<ZTresult>(ZTe_OK));
    a->table->GetInt(a, 2, &i);
    EXPECT_EQ(i, 42);
    a->table->GetFlt(a, 2, &d);
    EXPECT_EQ(d, 42.5);
    // Refused combinations.
    EXPECT_EQ(a->table->SetInt(a, 2, 1), static_cast<ZTresult>(ZTe_FAILED));
    EXPECT_EQ(a->table->SetFlt(a, 2, 1.0), static_cast<ZTresult>(ZTe_FAILED));
    EXPECT_EQ(a->table->SetString(a, 0, "5"), static_cast<ZTresult>(ZTe_FAILED));
    // Display text of any kind, cut to the buffer.
    char text[4];
    a->table->SetInt(a, 0, 123456);
    ASSERT_EQ(a->table->GetString(a, 0, text, sizeof(text)), static_cast<ZTresult>(ZTe_OK));
    EXPECT_EQ(strlen(text), 3u);
}

struct Private
{
    int32_t count;
    double amount;
    char label[16];
    int inits[3]; // calls with mode -1, 0, 1
};

void* PrivateValue(ToolObj* tool, int index)
{
    auto* p = static_cast<Private*>(ToolObjAttrData(tool));
    switch (index) {
    case 0:
        return &p->count;
    case 1:
        return &p->amount;
    default:
        return p->label;
    }
}

int PrivateSet(ToolObj* tool, int index, const void* value)
{
    auto* p = static_cast<Private*>(ToolObjAttrData(tool));
    if (index == 0) {
        const int32_t v = *static_cast<const int32_t*>(value);
        if (v < 0)
            return 0; // refused
        p->count = v;
    } else if (index == 1) {
        p->amount = *static_cast<const double*>(value);
    } else {
        snprintf(p->label, sizeof(p->label), "%s", static_cast<const char*>(value));
    }
    return 1;
}

int s_released;

void PrivateInit(ToolObj* tool, int mode)
{
    if (mode == -1)
        s_released++;
    else
        static_cast<Private*>(ToolObjAttrData(tool))->inits[mode + 1]++;
}

TEST_F(ToolObjects, PrivateDataKeepsTheValues)
{
    static const ToolObjOps ops = {PrivateInit, NoType,       nullptr, nullptr, nullptr,
                                   PrivateValue, PrivateSet, nullptr, nullptr, nullptr};
    ASSERT_EQ(ToolObjDefine("o.private", &ops, tpipefx::FakeAttrs(), 0, sizeof(Private)), 1);
    void* tool = ToolByName("o.private");
    ASSERT_MADE(tool);
    auto* a = static_cast<IZtAttributes*>(XObjectQuery(tool, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    auto* t = static_cast<IZtTool*>(XObjectQuery(tool, GUIDLookup(ZT_GUID_TOOL)));
    ASSERT_MADE(a);
    ASSERT_MADE(t);
    EXPECT_EQ(a->table->SetInt(a, 0, 5), static_cast<ZTresult>(ZTe_OK));
    EXPECT_EQ(a->table->SetInt(a, 0, -1), static_cast<ZTresult>(ZTe_FAILED));
    EXPECT_EQ(a->table->SetString(a, 2, "abcdef"), static_cast<ZTresult>(ZTe_OK));
    int32_t i = 0;
    EXPECT_EQ(a->table->GetInt(a, 0, &i), static_cast<ZTresult>(ZTe_OK));
    EXPECT_EQ(i, 5);
    char text[4];
    EXPECT_EQ(a->table->GetString(a, 2, text, sizeof(text)), static_cast<ZTresult>(ZTe_OK));
    EXPECT_STREQ(text, "abc");
    // Only an attribute's own kind is accepted.
    double d = 0;
    void* value = nullptr;
    const ZTresult bad = ZTe_INVALIDARG;
    EXPECT_EQ(a->table->GetFlt(a, 0, &d), bad);
    EXPECT_EQ(a->table->SetInt(a, 1, 1), bad);
    EXPECT_EQ(a->table->GetInt(a, 2, &i), bad);
    EXPECT_EQ(a->table->Value(a, 0, &value, 0), bad);
    // Reset calls init with mode 0; the last release with -1.
    t->table->Reset(t);
    auto* p = static_cast<Private*>(ToolObjAttrData(static_cast<ToolObj*>(XObjectPtr(tool))));
    EXPECT_EQ(p->inits[2], 1);
    EXPECT_EQ(p->inits[1], 1);
    XObjectRelease(a);
    XObjectRelease(t);
    s_released = 0;
    ServerDelete(tool);
    EXPECT_EQ(s_released, 1);
}

TEST_F(ToolObjects, MissingFunctionsAnswerDefaults)
{
    DebugCapture log;
    DBenable(1);
    static const ToolObjOps none = {};
    ASSERT_EQ(ToolObjDefine("o.none", &none, nullptr, 0, 0), 1);
    DBenable(0);
    EXPECT_NE(log.str().find("o.none tool needs vector type!"), std::string::npos) << log.str();
    void* tool = ToolByName("o.none");
    ASSERT_MADE(tool);
    made.push_back(tool);
    auto* t = static_cast<IZtTool*>(XObjectQuery(tool, GUIDLookup(ZT_GUID_TOOL)));
    ASSERT_MADE(t);
    EXPECT_EQ(t->table->VectorType(t), nullptr);
    EXPECT_EQ(t->table->Sequence(t, nullptr), static_cast<ZTresult>(ZTe_NOTIMPL));
    EXPECT_EQ(t->table->TaskAsAttr(t, ZT_TOOLTASK_WGHT), 0);
    XObjectRelease(t);
    auto* ui = static_cast<IZtUIHelp*>(XObjectQuery(tool, GUIDLookup(ZT_GUID_UIHELP)));
    ASSERT_MADE(ui);
    EXPECT_EQ(ui->table->Hints(ui, 0, nullptr), 0);
    EXPECT_EQ(ui->table->ValueHints(ui, 0, nullptr), 0);
    EXPECT_EQ(ui->table->DisableMessage(ui, 0, nullptr), static_cast<ZTresult>(ZTe_NOTIMPL));
    XObjectRelease(ui);
}

} // namespace
