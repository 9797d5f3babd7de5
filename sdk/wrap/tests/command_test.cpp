// The command holder: its service pointer before and after the host's
// context, and the references its wrappers release.
#include "wrap_test_util.h"

#include <ztwrap/command.h>

namespace {

// A command object as the engine makes one: it answers both the command and
// its arguments' interface.
ztfake::Object* NewCommand()
{
    auto* command = new ztfake::Object("command.wrapper");
    command->add(ZtGuids::Command, &ztfake::UnknownTable());
    command->add(ZtGuids::Attributes, &ztfake::UnknownTable());
    return command;
}

TEST(CommandQuery, BeforeTheHostsContextTheServiceIsNull)
{
    CZtCommandQuery* query = nullptr;
    CZtCommandQuery::create(query);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->service.pointer(), nullptr);
    EXPECT_FALSE(query->command.isBound() || query->arguments.isBound() || query->values.isBound());
    CZtCommandQuery::release(query);
    EXPECT_EQ(query, nullptr);
    CZtCommandQuery::release(query); // nothing held: nothing happens
}

class CommandQueries : public wraptest::FakeHost
{};

TEST_F(CommandQueries, WrappersReleaseOnlyWhatTheyHold)
{
    auto* service = new ztfake::Object("commandservice");
    service->add(ZtGuids::CommandService, &ztfake::UnknownTable());
    engine.adopt(service);
    ztfake::Object* command = NewCommand();

    CZtCommandQuery* query = nullptr;
    CZtCommandQuery::create(query);
    EXPECT_EQ(query->service.pointer(), service->first());
    const int32_t serviceRefs = service->refs(); // the test's, the global's and the cache's
    CZtCommandQuery::release(query);             // never bound: releases nothing
    EXPECT_EQ(command->refs(), 1);
    EXPECT_EQ(service->refs(), serviceRefs); // borrowed, never released

    CZtCommandQuery::create(query);
    ASSERT_TRUE(query->command.bind(command->first()));
    ASSERT_TRUE(query->arguments.bind(query->command.pointer())); // one object, two interfaces
    EXPECT_EQ(command->refs(), 3);
    CZtCommandQuery::create(query); // a new holder frees the old one
    EXPECT_EQ(command->refs(), 1);
    CZtCommandQuery::release(query);
    EXPECT_EQ(service->refs(), serviceRefs);
    command->release();
}

} // namespace
