// item_fixture.h -- what the scene tests share: a fixture that runs each
// test with the scene module started and three built-in item types
// ("Locator", with "Mesh" and "Light" derived from it), an event recorder,
// and helpers for undo steps.
#pragma once

#include <gtest/gtest.h>

#include <assert_made.h>
#include <undo_step.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/port.h>
#include <sollum/undo.h>

#include <quillon/action.h>
#include <quillon/cinema.h>
#include <quillon/item.h>
#include <quillon/itempackage.h>
#include <quillon/itemtype.h>

// The events a port delivers, in order, with their data.
struct EventLog
{
    struct Event
    {
        uint32_t code;
        void* data;
    };
    std::vector<Event> events;

    static void Hear(void* user, void*, uint32_t code, void* data)
    {
        static_cast<EventLog*>(user)->events.push_back({code, data});
    }
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const Event& e : events)
            codes.push_back(e.code);
        return codes;
    }
    // The codes of one kind only (0x12008 ...), or their data.
    std::vector<void*> DataOf(uint32_t code) const
    {
        std::vector<void*> data;
        for (const Event& e : events)
            if (e.code == code)
                data.push_back(e.data);
        return data;
    }
    size_t Count(uint32_t code) const { return DataOf(code).size(); }
    void Clear() { events.clear(); }
};

class SceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(CinemaStartup(), 1);
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        ASSERT_EQ(CinePackageDefine("Locator"), 1);
        locator = CineDefineType(0, 0, nullptr);
        ASSERT_GE(locator, 0);
        ASSERT_EQ(CinePackageDefine("Mesh"), 1);
        mesh = CineDefineType(0, locator, nullptr);
        ASSERT_GE(mesh, 0);
        ASSERT_EQ(CinePackageDefine("Light"), 1);
        light = CineDefineType(0, locator, nullptr);
        ASSERT_GE(light, 0);
        scene = CinemaCreate(0);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        if (listening)
            GlobalPortDetach("cinema-db", &log);
        UndoSysClear();
        CinemaCleanup();
        CinemaShutdown();
    }

    // Records the events of "cinema-db" from now on.
    void Listen()
    {
        GlobalPortAttach("cinema-db", &log, EventLog::Hear);
        listening = true;
    }

    // Runs body as one undo step; stops the test (an exception) where the
    // block could not begin or the body stopped at a fatal failure.
    template <class Body>
    static void Step(Body&& body)
    {
        UndoStepBegin();
        body();
        UndoBlockEnd();
        if (::testing::Test::HasFatalFailure())
            throw std::runtime_error("the step stopped at a failure");
    }

    // The code latched by the last failure with no frame open (and clears it).
    static ZTresult Latched() { return CkptLatchCode(); }

    int32_t locator = 0;
    int32_t mesh = 0;
    int32_t light = 0;
    Cinema* scene = nullptr;
    EventLog log;
    bool listening = false;
};
