// saver_fixture.h -- a scene saver whose passes and visits are the test's,
// its file, and a fixture with a scene on the fake engine.
#pragma once

#include "wrap_test_util.h"

#include <functional>
#include <string>
#include <vector>

#include <ztwrap/saver.h>

namespace savertest {

struct TestFile : CZtFileFormat
{
    bool opens = true;
    bool failed = false;
    bool failsWhileWriting = false;
    std::vector<std::string> calls;
    bool open(const char* fileName) override
    {
        calls.push_back(std::string("open ") + fileName);
        return opens;
    }
    void set(bool writing) override
    {
        calls.push_back(writing ? "set write" : "set count");
        failed = failed || (writing && failsWhileWriting);
    }
    bool test() override { return failed; }
    void close() override { calls.push_back("close"); }
};

// A saver whose scan is the test's; it records each pass.
struct TestSaver : CZtSceneSaver
{
    using CZtSceneSaver::scanner;
    TestFile out;
    std::function<void(TestSaver&)> scan = [](TestSaver&) {};
    std::function<void(TestSaver&)> check = [](TestSaver&) {};
    std::vector<bool> passes;
    ZTresult answer = ZTe_OK;
    CZtFileFormat* file() override { return &out; }
    ZTresult scanScene() override
    {
        passes.push_back(isWritePass());
        scan(*this);
        return answer;
    }
    void verifyScene() override { check(*this); }
    std::function<void(TestSaver&)> onPoint = [](TestSaver&) {};
    std::function<void(TestSaver&)> onEdge = [](TestSaver&) {};
    std::function<void(TestSaver&)> onPolygon = [](TestSaver&) {};
    void visitPoint() override { onPoint(*this); }
    void visitEdge() override { onEdge(*this); }
    void visitPolygon() override { onPolygon(*this); }
};

class SceneSaver : public wraptest::FakeHost
{
protected:
    void SetUp() override
    {
        engine.offerSceneService();
        scene = engine.newScene();
    }
    void TearDown() override { scene->release(); }
    void* ifc(ztfake::Object* o) { return o->first(); }

    ztfake::Scene* scene = nullptr;
    TestSaver saver;
};

} // namespace savertest
