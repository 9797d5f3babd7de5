// wrap_test_util.h -- shared by the SDK's test programs: the registration the
// test program's own module runs, and a fixture that connects that module to
// a fake engine for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <ztfake/engine.h>
#include <ztfake/mesh.h>
#include <ztfake/scene.h>
#include <ztwrap/impl.h>
#include <ztwrap/module.h>

extern "C" void* _IZtModule_Create(void);

// What the test program's ZtModuleInit runs (nothing when empty).
extern std::function<void()> g_moduleInit;

namespace wraptest {

// The module of the test program, handed the fake engine's global object;
// the module reference is released (and the global cache freed) at the end.
class FakeHost : public ::testing::Test
{
protected:
    ztfake::Engine engine;
    ztfake::ModuleDriver module{&_IZtModule_Create, engine};
};

// A visitor that counts its calls and answers a chosen code.
struct CountingVisitor : CZtImpl_AbstractVisitor
{
    int calls = 0;
    ZTresult answer = ZTe_OK;
    ZTresult evaluate() override
    {
        ++calls;
        return answer;
    }
};

// One more reference to a fake object's interface, for a wrapper to take over.
inline void* Ref(ztfake::Object& o, const ZtGUID& guid)
{
    return o.ref(guid);
}

} // namespace wraptest
