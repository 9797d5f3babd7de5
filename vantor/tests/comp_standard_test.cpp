// Standard messages and dialogs, headless: what each request records and
// answers, the typed arguments of composed messages, the debugging
// dialog's warning line, and the global abort request across threads.
#include "cmds2_test_util.h"

#include <thread>

#include <capture.h>

#include <vantor/imsgobject.h>

namespace {

using cmdtest::Held;
using Standard = cmdtest::Fixture;

TEST_F(Standard, RequestsAreRecordedAndAnsweredHeadless)
{
    Start();
    Held message(MsgObjectAllocate());
    MsgObjIDSetCode(message, ZTe_CMD_MISSING_ARGS);
    MsgObjIDSetMessage(message, "command.system", "MissingReqArg", 0);
    MsgObjIDSetArgumentString(message, 1, "size");
    EXPECT_EQ(CompStandardMessage(message, "@command.system@Disabled@", "help:x", "ctx"),
              ZTeMSGDIALOG_INVALID);

    // A text from outside is an argument as it stands, "%d" and all.
    const MsgArg args[] = {MsgArgText("%d%s"), MsgArgText("count")};
    CompSetStandardAnswer(ZTe_OK);
    EXPECT_EQ(CompStandardMessageComposeTyped("Title", nullptr, ZTe_FAILED, "command.system",
                                              "ArgParsingErrorUnknownName", 0, nullptr, args, 2),
              ZTe_OK);
    EXPECT_EQ(CompStandardMessageCompose(nullptr, nullptr, ZTe_FAILED, "command.system", "MissingReqArg", 0,
                                         nullptr, "width"),
              ZTe_OK);
    uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(CompStandardEyeDropper(rgb), ZTe_FAILED);

    ASSERT_EQ(CompStandardCount(), 4);
    const CompRequest* m = CompStandardAt(0);
    EXPECT_EQ(m->kind, COMPREQ_MESSAGE);
    EXPECT_EQ(m->code, ZTe_CMD_MISSING_ARGS);
    EXPECT_STREQ(m->title, "@command.system@Disabled@");
    EXPECT_STREQ(m->help, "help:x");
    EXPECT_STREQ(m->context, "ctx");
    EXPECT_STREQ(m->table, "command.system");
    EXPECT_STREQ(m->key, "MissingReqArg");
    EXPECT_STREQ(m->text, "The argument size must be set");
    const CompRequest* c = CompStandardAt(1);
    EXPECT_EQ(c->kind, COMPREQ_COMPOSE);
    EXPECT_STREQ(c->text, "%d%s has no argument named count");
    ASSERT_EQ(c->argCount, 2);
    EXPECT_STREQ(c->args[0], "%d%s");
    EXPECT_STREQ(CompStandardAt(2)->text, "The argument width must be set");
    EXPECT_EQ(CompStandardAt(3)->kind, COMPREQ_EYEDROPPER);
    EXPECT_EQ(CompStandardAt(4), nullptr);

    cmdtest::ErrorLines errors;
    DebugCapture capture;
    EXPECT_EQ(CompStandardDialog(0x8000, "Bug This!", "Please bug this command:", "test.echo"), 0);
    EXPECT_NE(capture.str().find("WARNING: CompStandardDialog() should be used for debugging purposes only."),
              std::string::npos);
    const CompRequest* d = CompStandardAt(4);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags, 0x8000u);
    EXPECT_STREQ(d->args[0], "test.echo");

    CompStandardReset();
    EXPECT_EQ(CompStandardCount(), 0);
    EXPECT_EQ(CompStandardMessage(message, nullptr, nullptr, nullptr), ZTeMSGDIALOG_INVALID);
}

TEST_F(Standard, GlobalAbort)
{
    EXPECT_EQ(CompIsGlobalAbortSet(), 0);
    std::thread other([] { CompSetGlobalAbort(1); });
    other.join();
    EXPECT_EQ(CompIsGlobalAbortSet(), 1);
    EXPECT_EQ(CompSetGlobalAbort(0), 0);
    EXPECT_EQ(CompIsGlobalAbortSet(), 0);
}

} // namespace
