// cmds2_test_util.h -- the command system over a fixture configuration (the
// message module's, importing data/commands.cfg too), and the test commands
// the command tests share:
//
//   test.echo   text (string); volume (integer, choices 1 quiet, 2 loud,
//               3 whisper); count (integer, 0..10, UI minimum 2); scale
//               (float); number (integer); on (boolean); length
//               (distance). All but text optional and queryable; the query
//               answers the current value.
//   test.var    kind (string, required for the variable types); value
//               (variable: the type "kind" names); extra (integer).
//   test.popup  popups: color (integer, red green blue), preset (string, the
//               same, with direct text), shape (string, the same), custom
//               (integer, the same, class "iCustom"), item and other
//               (string, item filters), plain (integer, label and limits).
//   test.noargs no arguments; test.lang, test.only: texts of their own.
#pragma once

#include "imsg_test_util.h"

#include <string>

#include <vantor/cmds2.h>
#include <vantor/cmds2query.h>
#include <vantor/cmdsi.h>
#include <vantor/command.h>
#include <vantor/comp.h>

#include <sollum/attrib.h>
#include <sollum/exotype.h>
#include <sollum/guid.h>
#include <sollum/debug.h>
#include <sollum/texthint.h>
#include <sollum/xcom.h>

namespace cmdtest {

// The current value of an argument into a query's array.
inline ZTresult QueryCurrent(void* command, int32_t index, void* values)
{
    auto* a = static_cast<IZtAttributes*>(XObjectQuery(command, GUIDLookup(ZT_GUID_ATTRIBUTES)));
    if (!a)
        return ZTe_NOINTERFACE;
    int32_t kind = 0;
    a->table->Type(a, static_cast<uint32_t>(index), &kind);
    ZTresult code = ZTe_OK;
    if (kind == EXOKIND_INTEGER) {
        int32_t v = 0;
        a->table->GetInt(a, static_cast<uint32_t>(index), &v);
        code = QueryValAddInt(values, v);
    } else if (kind == EXOKIND_FLOAT) {
        double v = 0.0;
        a->table->GetFlt(a, static_cast<uint32_t>(index), &v);
        code = QueryValAddFloat(values, v);
    } else {
        char text[256];
        a->table->GetString(a, static_cast<uint32_t>(index), text, sizeof text);
        code = QueryValAddString(values, text);
    }
    XObjectRelease(a);
    return code;
}

inline void Nothing(void*, int32_t) {}

inline const TextHint kVolume[] = {{1, "quiet"}, {2, "loud"}, {3, "whisper"}, {0, nullptr}};
inline const TextHint kCount[] = {{0, "&min"}, {10, "&max"}, {0, nullptr}};

constexpr uint32_t kOQ = ZTfCMDARG_OPTIONAL | ZTfCMDARG_QUERY;

inline const CmdArgDef kEchoArgs[] = {
    {"text", "string", 0, nullptr},       {"volume", "integer", kOQ, kVolume},
    {"count", "integer", kOQ, kCount},    {"scale", "float", kOQ, nullptr},
    {"number", "integer", kOQ, nullptr},  {"on", "boolean", kOQ, nullptr},
    {"length", "distance", kOQ, nullptr}, {nullptr, nullptr, 0, nullptr},
};

inline ZTresult EchoUIHints(void* /*command*/, int32_t index, void* hints)
{
    if (index == 2) {
        auto* h = static_cast<IZtUIHints*>(hints);
        h->table->MinInt(hints, 2);
    }
    return ZTe_OK;
}

inline const CmdArgDef kVarArgs[] = {
    {"kind", "string", ZTfCMDARG_REQFORVARIABLE, nullptr},
    {"value", "integer", ZTfCMDARG_VARIABLE | ZTfCMDARG_QUERY, nullptr},
    {"extra", "integer", ZTfCMDARG_OPTIONAL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The type of "value" is the text of "kind".
inline ZTresult VarDatatype(void* command)
{
    char kind[64] = "";
    if (!CommandArgGetString(command, nullptr, 0, kind, sizeof kind))
        return ZTe_CMD_MISSING_ARGS;
    if (!ExoTypeLookup(0, kind))
        return ZTe_NOTFOUND;
    CommandArgSetDatatype(command, 1, 0, kind);
    return ZTe_OK;
}

inline const char* const kColors[] = {"red", "green", "blue"};

inline int32_t ColorCount(void*, void*)
{
    return 3;
}
inline const char* ColorName(void*, int32_t index, void*)
{
    return index >= 0 && index < 3 ? kColors[index] : nullptr;
}
inline const char* ColorUserName(void*, int32_t index)
{
    return index == 0 ? "Red!" : nullptr;
}
inline const char* NoCategory(void*)
{
    return nullptr;
}
inline int32_t RejectAll(void*, void*, void*, const char*)
{
    return 1;
}

inline const CmdArgDef kPopupArgs[] = {
    {"color", "integer", kOQ, nullptr}, {"preset", "string", kOQ, nullptr},
    {"shape", "string", kOQ, nullptr},  {"custom", "integer", kOQ, nullptr},
    {"item", "string", kOQ, nullptr},   {"other", "string", kOQ, nullptr},
    {"plain", "integer", kOQ, nullptr}, {nullptr, nullptr, 0, nullptr},
};

inline ZTresult PopupUIHints(void*, int32_t index, void* hints)
{
    auto* h = static_cast<IZtUIHints*>(hints);
    if (index == 3)
        h->table->Class(hints, "iCustom");
    if (index == 6) {
        h->table->Label(hints, "Plain");
        h->table->MaxFloat(hints, 1.5);
        h->table->TextHintH(hints, "note");
        h->table->TextHintH(hints, nullptr);
    }
    return ZTe_OK;
}

// Defines the shared test commands.
inline void DefineTestCommands()
{
    CmdDefine("test.echo", Nothing);
    CmdDefineArgs(kEchoArgs, 0, QueryCurrent);
    CmdDefineUIHintsFunc(EchoUIHints);
    CmdDefineFlags(ZTfCMD_UI, nullptr);

    CmdDefine("test.var", Nothing);
    CmdDefineArgs(kVarArgs, 0, QueryCurrent);
    CmdDefineDatatype(VarDatatype);

    CmdDefine("test.popup", Nothing);
    CmdDefineArgs(kPopupArgs, 0, QueryCurrent);
    CmdDefineUIHintsFunc(PopupUIHints);
    for (int32_t i : {0, 1, 2, 3})
        CmdDefineUIPopupFuncs(i, ColorCount, ColorName, i == 0 ? ColorUserName : nullptr);
    CmdDefineUIDirectText(1, 1);
    CmdDefineUIPopupCategory(0, "Colors/Basic", NoCategory);
    CmdDefineUIItemFilter(4, RejectAll, 1);
    CmdDefineUIItemFilter(5, RejectAll, 0);

    CmdDefine("test.noargs", Nothing);
    CmdDefine("test.lang", Nothing);
    CmdDefine("test.only", Nothing);
}

// The command system over the fixture configuration, in a language: the
// message module's fixture with data/commands.cfg imported too.
class Fixture : public MsgFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MsgFixture::SetUp());
        CompStandardReset();
    }

    void TearDown() override
    {
        while (commandsStarted > 0)
            Stop();
        CompStandardReset();
        MsgFixture::TearDown();
    }

    // Starts the command system and defines the test commands.
    void Start(const char* language = "en_US")
    {
        MsgFixture::Start(language, "  <import>" + MsgTestData() + "/commands.cfg</import>\n");
        ASSERT_EQ(CmdIntStartup(), 1);
        ++commandsStarted;
        DefineTestCommands();
    }

    void Stop()
    {
        CmdIntShutdown();
        --commandsStarted;
    }

    // A command from a command string (flags 0: no reports), or null.
    static void* Spawn(const char* line, int32_t flags = 0)
    {
        return CmdSysSpawnFromString(line, &flags, nullptr);
    }

    int commandsStarted = 0;
};

// Error lines (debug level 1) print while it lives.
struct ErrorLines
{
    ErrorLines() { DBenable(1); }
    ~ErrorLines() { DBenable(0); }
};

// Releases an object when it goes out of scope.
struct Held
{
    void* object;
    explicit Held(void* o)
        : object(o)
    {}
    ~Held()
    {
        if (object)
            XObjectRelease(object);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    operator void*() const { return object; }
};

} // namespace cmdtest
