// tpipe_module_test.cpp -- the tool pipe module: counted start and stop, what
// start-up registers (packets, default objects, schema), the tool servers and
// the user tool list, and the undoable attribute changes.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include <capture.h>

#include <ztcommand.h>

#include <sollum/attrib.h>
#include <sollum/ckpt.h>
#include <sollum/guid.h>
#include <sollum/host.h>
#include <sollum/undo.h>
#include <sollum/xcom.h>

#include <quillon/tpipe.h>

#include "tpipe_fixture.h"

namespace {

using tpipefx::TPipeFixture;

class ToolModule : public TPipeFixture
{
};

TEST_F(ToolModule, CountedStartAndStop)
{
    ToolPipe* pipe = ToolPresetCreate("kept", nullptr, 0);
    ASSERT_MADE(pipe);
    // A second start only counts; a stop that leaves the count above zero
    // frees nothing.
    ASSERT_EQ(ToolPipeStartup(), 1);
    ToolPipeShutdown();
    EXPECT_EQ(ToolPresetLookup("kept", 0), pipe);
    EXPECT_STREQ(ToolPresetName(pipe), "kept");
}

TEST_F(ToolModule, StartRegistersPacketsInOrderAndSize)
{
    struct Row
    {
        const char* name;
        int size;
    };
    const Row rows[] = {
        {"tool.subject", 16},     {"tool.actionCenter", 24}, {"tool.axis", 224},
        {"tool.xfrm", 184},       {"tool.content", 80},      {"tool.falloff", 8},
        {"tool.symmetry", 8},     {"tool.texture", 8},       {"tool.eltCenter", 8},
        {"tool.eltAxis", 8},      {"tool.pathGenerator", 8}, {"tool.partGenerator", 8},
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(VPacketOffset("tool", rows[i].name), i);
        EXPECT_EQ(VPacketSize("tool", i), rows[i].size); // object packets hold one pointer
    }
    // The alias and the object types.
    EXPECT_STREQ(GUIDGetString(GUIDLookup("tool")), ZT_GUID_TOOL);
    for (const char* type : {"tool.wrapper", "attrSeq", "def.pathwalk", "def.baggenerator"})
        EXPECT_NE(XCOMSetPacket(type, 0, nullptr, nullptr), 0) << type;
}

// Slots of the default objects, as the packets hand them out.
TEST_F(ToolModule, DefaultObjectsAnswerTheirNeutralValues)
{
    GenVector* v = GVCreate("tool", nullptr, 0);
    ASSERT_MADE(v);

    IZtFalloff* falloff = TVFalloffPacket(v);
    ASSERT_MADE(falloff);
    EXPECT_EQ(falloff->table->Weight(falloff, nullptr, nullptr, nullptr), 1.0);
    EXPECT_EQ(falloff->table->ScreenWeight(falloff, nullptr, 0.0, 0.0), 1.0);
    EXPECT_EQ(TVFalloffIsDefault(falloff), 1);
    EXPECT_EQ(TVFalloffScreenIsDefault(falloff), 1);

    IZtPathGenerator* path = TVPathGenPacket(v);
    ASSERT_MADE(path);
    double out[3] = {7, 7, 7};
    EXPECT_EQ(path->table->Position(path, nullptr, 0.5, out), static_cast<ZTresult>(ZTe_OUTOFBOUNDS));
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[2], 0.0);
    EXPECT_EQ(path->table->Tangent(path, nullptr, 0.5, out), static_cast<ZTresult>(ZTe_OUTOFBOUNDS));
    EXPECT_EQ(out[2], 1.0);
    EXPECT_EQ(path->table->Length(path, nullptr), 0.0);
    EXPECT_EQ(path->table->Flags(path, nullptr), 0);
    EXPECT_EQ(path->table->Closed(path, nullptr), 0);
    EXPECT_EQ(path->table->Frame(path, nullptr, 0.0, out), static_cast<ZTresult>(ZTe_NOTIMPL));
    EXPECT_EQ(path->table->SegmentCount(path, nullptr), -1);
    EXPECT_EQ(path->table->Segment(path, nullptr, 0, out), static_cast<ZTresult>(ZTe_NOTIMPL));
    EXPECT_EQ(path->table->Walk(path, nullptr, nullptr, 1.0, 0.0, 1.0), 0);

    auto* center = static_cast<const IZtElementCenterTable*>(static_cast<ZtEntry*>(TVElementCenterPacket(v))->table);
    EXPECT_EQ(center->Center(TVElementCenterPacket(v), nullptr, out), static_cast<ZTresult>(ZTe_NOTIMPL));
    EXPECT_EQ(TVElementCenterIsDefault(TVElementCenterPacket(v)), 1);
    EXPECT_EQ(TVElementAxisIsDefault(TVElementAxisPacket(v)), 1);
    auto* part = static_cast<const IZtPartGeneratorTable*>(static_cast<ZtEntry*>(TVParticleGenPacket(v))->table);
    EXPECT_EQ(part->Count(TVParticleGenPacket(v), nullptr), 0);
    EXPECT_EQ(part->Data(TVParticleGenPacket(v), nullptr, 0, nullptr), static_cast<ZTresult>(ZTe_NOTIMPL));
    GVDestroy(v);
}

TEST_F(ToolModule, SchemaWritesFlagsAsLetters)
{
    ConfigValue* lists = ConfigFindAtom(nullptr, ConfigFindParm(nullptr, "ToolPresetLists"), 1);
    ASSERT_MADE(lists);
    ConfigParm* preset = ConfigFindParm(nullptr, "ToolPresetLists/ToolPreset");
    ConfigParm* tool = ConfigFindParm(preset, "Tool");
    ASSERT_MADE(tool);
    ConfigValue* entry = ConfigAddHash(lists, preset, "p");
    ConfigValue* item = ConfigListAppend(entry, tool);
    ASSERT_MADE(item);
    ASSERT_EQ(ConfigSet(item, "t.actor", static_cast<int32_t>(0x33000011), ZT_TOOLTASK_ACTR), 1);
    EXPECT_STREQ(ConfigRawGet(item), "t.actor +EASFQG 'ACTR'");
    int32_t flags = 0;
    ASSERT_EQ(ConfigGet(item, nullptr, &flags, nullptr), 1);
    EXPECT_EQ(static_cast<uint32_t>(flags), 0x33000011u);
}

TEST_F(ToolModule, ToolServersByIndexAndName)
{
    const int n = ToolCount();
    EXPECT_EQ(n, static_cast<int>(tpipefx::Fakes().size()));
    EXPECT_STREQ(ToolNameByIndex(n), "(!!!none!!!)");
    EXPECT_EQ(ToolByIndex(n), nullptr);
    EXPECT_EQ(ToolByName("no.such"), nullptr);
    void* tool = ToolByName("t.weight");
    ASSERT_MADE(tool);
    EXPECT_EQ(AttribCount(tool), 3);
    ServerDelete(tool);
}

TEST_F(ToolModule, UserToolListSortsServersAndAppendsPresets)
{
    // Created before the list is built: one named like a server, one that
    // sorts before every server name, one after.
    ASSERT_MADE(ToolPresetCreate("t.center", nullptr, 0));
    ASSERT_MADE(ToolPresetCreate("a.first", nullptr, 0));
    ASSERT_MADE(ToolPresetCreate("z.last", nullptr, 0));
    std::vector<std::string> names;
    for (int i = 0; i < UserToolCount(); ++i)
        names.push_back(UserToolNameByIndex(i));
    const std::vector<std::string> expected = {"t.actor", "t.actor2", "t.axis", "t.center", "t.snap",
                                               "t.snap2", "t.weight", "t.weight2", "a.first", "z.last"};
    EXPECT_EQ(names, expected);

    // Later presets are appended; destroyed ones leave.
    ToolPipe* later = ToolPresetCreate("m.later", nullptr, 0);
    ASSERT_MADE(later);
    EXPECT_STREQ(UserToolNameByIndex(UserToolCount() - 1), "m.later");
    ToolPresetDestroy(later);
    EXPECT_STREQ(UserToolNameByIndex(UserToolCount() - 1), "z.last");

    DebugCapture log;
    DBenable(1);
    EXPECT_EQ(UserToolNameByIndex(UserToolCount()), nullptr);
    DBenable(0);
    EXPECT_NE(log.str().find("index out of range"), std::string::npos);
}

// The list keeps its own names: a removed server and a renamed preset
// leave it readable.
TEST_F(ToolModule, UserToolListOwnsItsNames)
{
    ToolPipe* preset = ToolPresetCreate("p.renamed", nullptr, 0);
    ASSERT_MADE(preset);
    const int n = UserToolCount();
    ServerRemove(HostLookupServer("tool", "t.actor", 0));
    Step([&] { ToolPresetSetName(preset, "p.other"); });
    ASSERT_EQ(UndoSysUndo(0), 1);
    UndoSysClear(); // frees the rename's record with the old text
    ASSERT_EQ(UserToolCount(), n);
    EXPECT_STREQ(UserToolNameByIndex(0), "t.actor");
    EXPECT_STREQ(UserToolNameByIndex(n - 1), "p.renamed");
}

class ToolAttrChange : public TPipeFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TPipeFixture::SetUp());
        tool = ToolByName("t.actor");
        ASSERT_MADE(tool);
    }
    void TearDown() override
    {
        UndoSysClear();
        ServerDelete(tool);
        TPipeFixture::TearDown();
    }
    std::string Label()
    {
        char text[2048] = "";
        auto* a = static_cast<IZtAttributes*>(XObjectQuery(tool, GUIDLookup(ZT_GUID_ATTRIBUTES)));
        a->table->GetString(a, 2, text, sizeof(text));
        XObjectRelease(a);
        return text;
    }
    void* tool = nullptr;
};

TEST_F(ToolAttrChange, UndoAndRedoOfEachKind)
{
    const int32_t count = 7;
    const double amount = 2.5;
    Step([&] { ToolAttrSet(tool, 0, &count); });
    Step([&] { ToolAttrSet(tool, 1, &amount); });
    Step([&] { ToolAttrSet(tool, 2, "first"); });
    int32_t i = 0;
    double d = 0;
    AttribGet(tool, 0, &i);
    AttribGet(tool, 1, &d);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(Label(), "first");

    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    ASSERT_EQ(UndoSysUndo(0), 1);
    AttribGet(tool, 0, &i);
    AttribGet(tool, 1, &d);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(Label(), "");

    ASSERT_EQ(UndoSysRedo(0), 1);
    ASSERT_EQ(UndoSysRedo(0), 1);
    ASSERT_EQ(UndoSysRedo(0), 1);
    AttribGet(tool, 0, &i);
    AttribGet(tool, 1, &d);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(Label(), "first");
}

TEST_F(ToolAttrChange, LongTextIsCutTo1023Bytes)
{
    Step([&] { ToolAttrSet(tool, 2, "old"); });
    const std::string text(2000, 'x');
    Step([&] { ToolAttrSet(tool, 2, text.c_str()); });
    EXPECT_EQ(Label(), std::string(1023, 'x'));
    ASSERT_EQ(UndoSysUndo(0), 1);
    EXPECT_EQ(Label(), "old");
    ASSERT_EQ(UndoSysRedo(0), 1);
    EXPECT_EQ(Label(), std::string(1023, 'x'));
}

TEST_F(ToolAttrChange, DecodeReadsDisplayText)
{
    Step([&] { ToolAttrDecode(tool, 0, "12"); });
    Step([&] { ToolAttrDecode(tool, 1, "0.75"); });
    int32_t i = 0;
    double d = 0;
    AttribGet(tool, 0, &i);
    AttribGet(tool, 1, &d);
    EXPECT_EQ(i, 12);
    EXPECT_NEAR(d, 0.75, 1e-9);
    ASSERT_EQ(UndoSysUndo(0), 1);
    AttribGet(tool, 1, &d);
    EXPECT_EQ(d, 0.0);
}

TEST_F(ToolAttrChange, NothingRecordedWhileUndoIsSuspended)
{
    const int32_t count = 3;
    UndoSuspendBegin();
    Step([&] { ToolAttrSet(tool, 0, &count); });
    UndoSuspendEnd();
    UndoSysUndo(0);
    int32_t i = 0;
    AttribGet(tool, 0, &i);
    EXPECT_EQ(i, 3); // made, and nothing to undo
}

// An attributes object of two settings: an object attribute of an unknown
// value type, and an integer whose value object offers no display text.
struct Odd
{
    int32_t value;
};

IZtAttributesTable& OddTable()
{
    static IZtAttributesTable t = {
        nullptr,
        nullptr,
        nullptr,
        [](void*) noexcept -> int32_t { return 2; },
        [](void*, uint32_t i, const char** n) noexcept -> ZTresult {
            *n = i == 0 ? "obj" : "num";
            return ZTe_OK;
        },
        nullptr,
        [](void*, uint32_t i, int32_t* k) noexcept -> ZTresult {
            *k = i == 0 ? 0 : 1;
            return ZTe_OK;
        },
        [](void*, uint32_t i, const char** n) noexcept -> ZTresult {
            *n = i == 0 ? "no.such.type" : "integer";
            return ZTe_OK;
        },
        nullptr,
        [](void* self, uint32_t, void** out, int32_t) noexcept -> ZTresult {
            *out = XObjectAddRef(self); // no display-text conversion
            return ZTe_OK;
        },
        [](void* self, uint32_t, int32_t* out) noexcept -> ZTresult {
            *out = static_cast<Odd*>(XObjectPtr(self))->value;
            return ZTe_OK;
        },
        [](void* self, uint32_t, int32_t v) noexcept -> ZTresult {
            static_cast<Odd*>(XObjectPtr(self))->value = v;
            return ZTe_OK;
        },
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return t;
}

TEST_F(ToolAttrChange, MissingValueTypeAndConversionFail)
{
    if (!XCOMSetPacket("test.oddattrs", 0, nullptr, nullptr)) {
        XCOMDefineObject("test.oddattrs", nullptr);
        XCOMAddInterface("test.oddattrs", GUIDLookup(ZT_GUID_ATTRIBUTES), &OddTable());
    }
    Odd odd = {5};
    void* object = XObjectAllocate("test.oddattrs", &odd, nullptr);
    ASSERT_MADE(object);
    const int before = UndoNumUndo();
    const ZTresult set = CkptBoundary([&] {
        Step([&] { ToolAttrSet(object, 0, "text"); });
        return ZTe_OK;
    });
    EXPECT_EQ(set, static_cast<ZTresult>(ZTe_NOINTERFACE));
    UndoBlockAbort(0);
    const ZTresult decode = CkptBoundary([&] {
        Step([&] { ToolAttrDecode(object, 1, "9"); });
        return ZTe_OK;
    });
    EXPECT_EQ(decode, static_cast<ZTresult>(ZTe_NOTIMPL));
    UndoBlockAbort(0);
    EXPECT_EQ(odd.value, 5);
    EXPECT_EQ(UndoNumUndo(), before);
    XObjectRelease(object);
}

} // namespace
