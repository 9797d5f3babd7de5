// env_fixture.h -- what the envelope tests share: a fixture with the undo
// history started, an envelope port whose events it records (each event's
// code and key), and helpers for undo steps.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <sollum/ckpt.h>
#include <sollum/port.h>
#include <sollum/undo.h>

#include <quillon/env.h>

class EnvTest : public ::testing::Test
{
protected:
    struct Heard
    {
        uint32_t code;
        EnvKey* key;
    };

    void SetUp() override
    {
        CkptInitialize();
        ASSERT_EQ(PortsStartup(), 1);
        ASSERT_EQ(UndoSysStartup(), 1);
        UndoSysMasterEnable();
        UndoSysSetMax(-1);
        port = PortCreate(nullptr, nullptr, nullptr);
        ASSERT_NE(port, nullptr);
        PortAttach(port, this, Hear);
    }
    void TearDown() override
    {
        UndoSysClear();
        for (Env* env : made)
            EnvDestroyNoUndo(env);
        PortDestroy(port);
        UndoSysShutdown();
        PortsShutdown();
    }

    static void Hear(void* user, void*, uint32_t code, void* data)
    {
        auto* self = static_cast<EnvTest*>(user);
        auto* event = static_cast<EnvEvent*>(data);
        EXPECT_EQ(event->start, ENV_TIME_FIRST);
        EXPECT_EQ(event->end, ENV_TIME_LAST);
        self->heard.push_back({code, event->key});
    }
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> codes;
        for (const Heard& h : heard)
            codes.push_back(h.code);
        return codes;
    }

    // A float (or integer) envelope on the port, freed after the test.
    Env* Make(bool integer = false)
    {
        Env* env = integer ? EnvCreateInt(nullptr) : EnvCreate(nullptr);
        Ready(env);
        EnvSetPort(env, port);
        made.push_back(env);
        return env;
    }
    // A float envelope with keys (time, value), without events.
    Env* Keyed(const std::vector<std::pair<double, double>>& keys)
    {
        Env* env = EnvCreate(nullptr);
        Ready(env);
        made.push_back(env);
        for (const auto& k : keys)
            Ready(EnvAddKey(env, k.first, k.second));
        return env;
    }

    // Stops the test when a record it builds on could not be made (the
    // allocation sweeps make any allocation fail).
    template <class T>
    static T* Ready(T* made)
    {
        if (!made)
            throw std::runtime_error("could not be made");
        return made;
    }

    template <class Body>
    static void Step(Body&& body)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        body();
        UndoBlockEnd();
    }
    // A step inside a frame of its own: false when it failed.
    template <class Body>
    static bool Done(Body&& body)
    {
        UndoBlockBegin(UNDO_COMPLETE, nullptr, nullptr);
        const bool done = CkptInner<bool>(false, [&] {
            body();
            return true;
        });
        UndoBlockEnd();
        return done;
    }

    Port* port = nullptr;
    std::vector<Heard> heard;
    std::vector<Env*> made;
};
