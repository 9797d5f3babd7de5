// scene_fixture.h -- what the scene helper tests share: a fake engine with
// the scene and value services, a recording scene, a helper begun on it, and
// the code a helper call throws.
#pragma once

#include <ztfake/services.h>
#include <ztwrap/scene.h>

#include "wrap_test_util.h"

namespace wraptest {

class SceneBuild : public FakeHost
{
protected:
    void SetUp() override
    {
        engine.offerSceneService();
        engine.service<ztfake::ValueService>();
        scene = engine.newScene();
        helper.begin(scene->first());
    }
    void TearDown() override
    {
        helper.reset();
        scene->release();
    }
    // The item the helper listed at the index, in the fake scene.
    ztfake::Item* Listed(int index)
    {
        helper.setItem(index);
        CZtUser_Item item;
        helper.getItem(item);
        return ztfake::Object::as<ztfake::Item>(item.pointer());
    }
    int Calls(const ZtGUID& guid, int slot) const { return scene->calls(guid, slot); }

    ztfake::Scene* scene = nullptr;
    CZtSceneHelper helper;
};

// The result code a call throws, ZTe_OK when it throws none.
template <class F>
ZTresult Thrown(F&& call)
{
    try {
        call();
    } catch (const CZtFailure& failure) {
        return failure.code;
    }
    return ZTe_OK;
}

} // namespace wraptest
