// Queries: the marked argument of an argument string and the mark read
// from it, querying from a command line, relative marks (one table of
// lines and the values they leave), boolean lines, query value arrays, and
// the script queries of the host and the message service answering into a
// real "queryvalues" array.
#include "cmds2_test_util.h"

#include <math.h>

#include <algorithm>

#include <string>
#include <vector>

#include <ztmessage.h>

#include <sollum/host.h>

namespace {

using cmdtest::Held;
using Queries = cmdtest::Fixture;

TEST_F(Queries, TheMarkedArgument)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Held echo(CmdSysSpawn(0, "test.echo"));
    const struct
    {
        const char* text;
        ZTresult code;
        int32_t index;
        int32_t kind;
        double relative;
        const char* mark;
    } cases[] = {
        {"hi ?", ZTe_OK, 1, CMDQUERY_PLAIN, 0.0, "?"},
        {"hi count:?", ZTe_OK, 2, CMDQUERY_PLAIN, 0.0, "?"},
        {"hi count:?+", ZTe_OK, 2, CMDQUERY_STEP, 1.0, "?+"},
        {"hi count:?->", ZTe_OK, 2, CMDQUERY_STEP_COARSE, -1.0, "?->"},
        {"hi count:?+<", ZTe_OK, 2, CMDQUERY_STEP_FINE, 1.0, "?+<"},
        {"hi number:?-3", ZTe_OK, 4, CMDQUERY_ADD, -3.0, "?-3"},
        {"hi number:?*2", ZTe_OK, 4, CMDQUERY_SCALE, 2.0, "?*2"},
        {"hi scale:?/4", ZTe_OK, 3, CMDQUERY_SCALE, 0.25, "?/4"},
        {"hi scale:?/0", ZTe_OK, 3, CMDQUERY_SCALE, 0.0, "?/0"},
        {"hi volume:?max", ZTe_OK, 1, CMDQUERY_MAX, 0.0, "?max"},
        {"hi number:?(1|5|10)", ZTe_OK, 4, CMDQUERY_CYCLE, 0.0, "?(1|5|10)"},
        {"hi length:?+[50 cm]", ZTe_OK, 6, CMDQUERY_ADD, 0.5, "?+[50 cm]"},
        {"hi number:?x", ZTe_OK, 4, CMDQUERY_PLAIN, 0.0, "?"},
        {"? ?", ZTe_CMD_TOO_MANY_QUERIES_MARKED, 0, 0, 0.0, nullptr},
        {"\"a?\" ?", ZTe_CMD_TOO_MANY_QUERIES_MARKED, 0, 0, 0.0, nullptr},
        {"hi", ZTe_CMD_NO_QUERY_MARKED, 0, 0, 0.0, nullptr},
        {"", ZTe_CMD_NO_QUERY_MARKED, 0, 0, 0.0, nullptr},
        {"?", ZTe_CMD_ARGUMENT_NOT_QUERYABLE, 0, 0, 0.0, nullptr},
        {"hi bogus:?", ZTe_CMD_UNKNOWN_ARGUMENT, 0, 0, 0.0, nullptr},
        {"a 1 2 3 4 5 6 ?", ZTe_CMD_NO_QUERY_MARKED, 0, 0, 0.0, nullptr},
    };
    for (const auto& c : cases) {
        int32_t index = -1;
        int32_t kind = -1;
        double relative = -9.0;
        const char* mark = nullptr;
        EXPECT_EQ(CmdSysFindQueryArgSpecial(echo, c.text, &index, &kind, &relative, &mark), c.code) << c.text;
        if (c.code != ZTe_OK)
            continue;
        EXPECT_EQ(index, c.index) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
        EXPECT_NEAR(relative, c.relative, 1e-12) << c.text;
        EXPECT_STREQ(mark, c.mark) << c.text;
    }

    int32_t flags = 0;
    int32_t index = -5;
    Held marked(CmdSysSpawnFromString("test.echo hi number:?", &flags, &index));
    EXPECT_EQ(index, 4);
    Held unmarked(CmdSysSpawnFromString("test.echo hi", &flags, &index));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(CmdSysSpawnFromString("test.echo ? ?", &flags, &index), nullptr);
}

TEST_F(Queries, FromACommandLine)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Held echo(CmdSysSpawn(0, "test.echo"));
    void* values = nullptr;
    int32_t index = -1;
    EXPECT_EQ(CmdSysQueryArgString(echo, -1, "test.echo count:?", &values, &index, 1), ZTe_CMD_MISSING_ARGS);
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(CmdSysQueryArgString(echo, -1, "test.echo hi number:5 number:?", &values, &index, 1), ZTe_OK);
    Held answer(values);
    EXPECT_EQ(index, 4);
    ASSERT_EQ(QueryValCount(answer), 1);
    EXPECT_EQ(QueryValGetInt(answer, 0, -1), 5);
    EXPECT_STREQ(QueryValTypeName(answer), "integer");
    EXPECT_EQ(CmdSysQueryArgString(echo, -1, "hi count:?", nullptr, &index, 0), ZTe_OK);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(CmdSysQueryArgString(echo, -1, "test.echo hi count:?+", &values, &index, 1),
              ZTe_CMD_NO_QUERY_MARKED);
    EXPECT_EQ(CmdSysQueryArgString(echo, -1, "test.echo", &values, &index, 1), ZTe_CMD_NO_QUERY_MARKED);

    Held direct(CmdSysQuery(echo, 1));
    ASSERT_NE(direct.object, nullptr);
    EXPECT_EQ(QueryValGetInt(direct, 0, -1), 0);
    EXPECT_EQ(CmdSysQuery(echo, 0), nullptr); // text is neither queryable nor read-only
}

TEST_F(Queries, RelativeMarks)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct
    {
        const char* line;
        const char* argument;
        const char* value;
    } cases[] = {
        {"test.echo x volume:3 volume:?+", "volume", "1"},
        {"test.echo x volume:1 volume:?-", "volume", "3"},
        {"test.echo x volume:2 volume:?max", "volume", "3"},
        {"test.echo x volume:2 volume:?min", "volume", "1"},
        {"test.echo x number:7 number:?*2", "number", "14"},
        {"test.echo x scale:10 scale:?/4", "scale", "2.5"},
        {"test.echo x scale:10 scale:?/0", "scale", "0"},
        {"test.echo x number:5 number:?(1|5|10)", "number", "10"},
        {"test.echo x number:10 number:?(1|5|10)", "number", "1"},
        {"test.echo x number:3 number:?(1|5|10)", "number", "5"},
        {"test.echo x scale:7.5 scale:?(10|5|1)", "scale", "5"},
        {"test.echo x number:5 number:?+3", "number", "8"},
        {"test.echo x number:5 number:?-", "number", "4"},
        {"test.echo x count:9 count:?+5", "count", "10"},
        {"test.echo x on:1 on:?+", "on", "0"},
        {"test.echo x on:0 on:?max", "on", "1"},
        {"test.echo x on:1 on:?", "on", "1"},
        {"test.echo x number:?max", "number", "-1"}, // no choices: the mark fails, the line stands
        {"test.popup color:1 color:?max", "color", "2"},
        {"test.popup color:1 color:?min", "color", "0"},
        {"test.popup color:2 color:?+", "color", "0"},
        {"test.popup shape:green shape:?max", "shape", "blue"},
        {"test.popup shape:green shape:?min", "shape", "red"},
        {"test.popup shape:blue shape:?+", "shape", "red"},
        {"test.popup shape:purple shape:?-", "shape", "blue"}, // not a choice: from the first
    };
    for (const auto& c : cases) {
        Held command(cmdtest::Fixture::Spawn(c.line));
        ASSERT_NE(command.object, nullptr) << c.line;
        const int index = AttribLookup(command, c.argument);
        char text[64] = "";
        if (AttribType(command, index) == EXOKIND_FLOAT)
            snprintf(text, sizeof text, "%g", CommandArgGetFloat(command, nullptr, index, -1.0));
        else if (AttribType(command, index) == EXOKIND_INTEGER)
            snprintf(text, sizeof text, "%d", CommandArgGetInt(command, nullptr, index, -1));
        else
            CommandArgGetString(command, nullptr, index, text, sizeof text);
        EXPECT_STREQ(text, c.value) << c.line;
    }
}

TEST_F(Queries, BooleanLines)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(CmdSysIsBooleanArgString("test.echo x on:?"), 1);
    EXPECT_EQ(CmdSysIsBooleanArgString("test.popup shape:?"), 0);
    EXPECT_EQ(CmdSysIsBooleanArgString("test.echo x count:?"), 0);
    EXPECT_EQ(CmdSysIsBooleanArgString("test.echo x"), 0);
    EXPECT_EQ(CmdSysIsBooleanArgString("test.echo"), 0);
    EXPECT_EQ(CmdSysIsBooleanArgString("@flip.py on:?"), 0);
    EXPECT_EQ(CmdSysIsBooleanArgString("test.nope on:?"), 0);
}

TEST_F(Queries, ValueArrays)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Held ints(CmdSysCreateQueryObject("integer"));
    EXPECT_EQ(QueryValType(ints), EXOKIND_INTEGER);
    EXPECT_EQ(QueryValExoType(ints), ExoTypeLookup(0, "integer"));
    for (int32_t v : {4, 4})
        EXPECT_EQ(QueryValAddInt(ints, v), ZTe_OK);
    EXPECT_EQ(QueryValFirstUnique(ints), -1);
    EXPECT_EQ(QueryValAddFloat(ints, 7.9), ZTe_OK); // integers keep the truncated value
    EXPECT_EQ(QueryValFirstUnique(ints), 2);
    EXPECT_EQ(QueryValGetInt(ints, 2, -1), 7);
    EXPECT_EQ(QueryValGetFloat(ints, 1, -1.0), 4.0);
    EXPECT_EQ(QueryValGetInt(ints, 3, -1), -1);
    EXPECT_EQ(QueryValAddString(ints, "5"), ZTe_FAILED);
    const int32_t nine = 9;
    EXPECT_EQ(QueryValAddExoValue(ints, &nine), ZTe_OK);
    EXPECT_EQ(QueryValAddValue(ints, &nine), ZTe_OK);
    EXPECT_EQ(*static_cast<int32_t*>(QueryValGetValue(ints, 4)), 9);
    EXPECT_EQ(QueryValGetExoValue(ints, 3), QueryValGetValue(ints, 3));
    EXPECT_EQ(QueryValGetExoValue(ints, -1), nullptr);
    EXPECT_EQ(QueryValGetExoValue(ints, 5), nullptr);
    void* empty = nullptr;
    EXPECT_EQ(QueryValAddEmptyValue(ints, &empty), ZTe_OK);
    ASSERT_NE(empty, nullptr);
    static_cast<IZtValue*>(empty)->table->SetInt(empty, 11);
    XObjectRelease(empty);
    EXPECT_EQ(QueryValGetInt(ints, 5, -1), 11);
    EXPECT_EQ(QueryValCount(ints), 6);
    EXPECT_STREQ(QueryValGetString(ints, 5, nullptr, 16), "11");
    EXPECT_EQ(QueryValGetString(ints, 5, nullptr, 0), nullptr);
    EXPECT_EQ(QueryValReset(ints), ZTe_OK);
    EXPECT_EQ(QueryValCount(ints), 0);
    EXPECT_EQ(QueryValFirstUnique(ints), -1);

    Held texts(CmdSysCreateQueryObject("string"));
    EXPECT_EQ(QueryValAddString(texts, "12"), ZTe_OK);
    EXPECT_EQ(QueryValAddString(texts, "2.5"), ZTe_OK);
    EXPECT_EQ(QueryValAddInt(texts, 1), ZTe_FAILED);
    EXPECT_EQ(QueryValGetInt(texts, 0, -1), 12);
    EXPECT_EQ(QueryValGetFloat(texts, 1, -1.0), 2.5);
    char buffer[8];
    EXPECT_STREQ(QueryValGetString(texts, 1, buffer, sizeof buffer), "2.5");
    EXPECT_EQ(QueryValType(texts), EXOKIND_STRING);

    Held distances(CmdSysCreateQueryObject("distance"));
    EXPECT_EQ(QueryValAddInt(distances, 2), ZTe_OK);
    EXPECT_EQ(QueryValGetFloat(distances, 0, -1.0), 2.0);
    EXPECT_EQ(QueryValType(nullptr), -1);
}

// The script queries of the host and of the message service answer into a
// real "queryvalues" array of strings.
TEST_F(Queries, ScriptQueriesAnswerIntoQueryValues)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    auto* host = static_cast<IZtHostService*>(GlobalService(GUIDLookup("hostservice")));
    ASSERT_NE(host, nullptr);
    void* query = nullptr;
    ASSERT_EQ(host->table->ScriptQuery(host, &query), ZTe_OK);
    Held servers(CmdSysCreateQueryObject("string"));
    auto* q = static_cast<IZtScriptQuery*>(query);
    ASSERT_EQ(q->table->QueryValues(query, "servers", servers), ZTe_OK);
    std::vector<std::string> names;
    for (int32_t i = 0; i < QueryValCount(servers); ++i)
        names.push_back(QueryValGetString(servers, i, nullptr, 128));
    EXPECT_NE(std::find(names.begin(), names.end(), "command/test.echo"), names.end());
    Held ints(CmdSysCreateQueryObject("integer"));
    EXPECT_EQ(q->table->QueryValues(query, "servers", ints), ZTe_QUERY_MISMATCHED_TYPE);
    XObjectRelease(query);
    XObjectRelease(host);

    auto* messages = static_cast<IZtMessageService*>(GlobalService(GUIDLookup("messageservice")));
    ASSERT_NE(messages, nullptr);
    ASSERT_EQ(messages->table->ScriptQuery(messages, &query), ZTe_OK);
    q = static_cast<IZtScriptQuery*>(query);
    EXPECT_EQ(q->table->Select(query, "msgfind", "@command.system@Disabled@"), ZTe_OK);
    Held texts(CmdSysCreateQueryObject("string"));
    ASSERT_EQ(q->table->QueryValues(query, "msgfind", texts), ZTe_OK);
    ASSERT_EQ(QueryValCount(texts), 1);
    EXPECT_STREQ(QueryValGetString(texts, 0, nullptr, 128), "The command is not available now");
    XObjectRelease(query);
    XObjectRelease(messages);
}

} // namespace
