// shade_fixture.h -- what the shader tree tests share: the scene fixture
// with the shader tree started, small layer types, the texture locator and
// clip types layers link to, the scene's "shadeLoc" graph, evaluation
// attributes given as a table, and scripted filters.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <sollum/cache.h>
#include <sollum/hygraph.h>
#include <sollum/xcom.h>

#include <quillon/shade.h>
#include <quillon/svec.h>

#include "item_fixture.h"
#include "../src/shade_internal.h"

// Evaluation attributes by index: numbers, texts and filter objects.
class TableAttrs : public ShadeAttrs
{
public:
    TableAttrs() : ShadeAttrs(nullptr) {}
    TableAttrs& Set(int32_t index, double value)
    {
        numbers[index] = value;
        return *this;
    }
    TableAttrs& Text(int32_t index, const char* value)
    {
        texts[index] = value ? value : "";
        return *this;
    }
    TableAttrs& Filter(int32_t index, void* value)
    {
        objects[index] = value;
        return *this;
    }
    int32_t Int(int32_t index) const override { return static_cast<int32_t>(Float(index)); }
    double Float(int32_t index) const override
    {
        auto found = numbers.find(index);
        return found == numbers.end() ? 0.0 : found->second;
    }
    const char* Text(int32_t index) const override
    {
        auto found = texts.find(index);
        return found == texts.end() || found->second.empty() ? nullptr : found->second.c_str();
    }
    void* Object(int32_t index) const override
    {
        auto found = objects.find(index);
        return found == objects.end() ? nullptr : found->second;
    }

    std::map<int32_t, double> numbers;
    std::map<int32_t, std::string> texts;
    std::map<int32_t, void*> objects;
};

// A filter of a stack entry ("test.shadeFilter": the evaluation-stack filter
// and textureEval interfaces) standing for a layer item; it records the
// passes it evaluates.
struct ScriptedFilter
{
    CineItem* item = nullptr;
    std::vector<int32_t> passes;

    static ScriptedFilter* Of(void* self) { return static_cast<ScriptedFilter*>(XObjectPtr(self)); }
    static const char* TypeName(void*) noexcept { return "test:_internal"; }
    static int32_t Compare(void*, void*) noexcept { return 0; }
    static ZTresult TakeOver(void*, void*) noexcept { return ZTe_NOTIMPL; }
    static void Evaluate(void* self, GenVector*, int32_t pass) noexcept { Of(self)->passes.push_back(pass); }
    static ZTresult Item(void* self, CineItem** item) noexcept
    {
        *item = Of(self)->item;
        return ZTe_OK;
    }

    // A new object over the record (kept by the caller), one reference.
    static void* Make(ScriptedFilter* record)
    {
        static IZtEvalFilterTable filterTable = {nullptr, nullptr, nullptr, TypeName, Compare, TakeOver};
        static IZtTextureEvalTable evalTable = {nullptr, nullptr, nullptr, nullptr, nullptr, Evaluate, nullptr,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                Item};
        if (!XCOMSetPacket("test.shadeFilter", 0, nullptr, nullptr)) {
            XCOMDefineObject("test.shadeFilter", nullptr);
            XCOMAddInterface("test.shadeFilter", ShadeEvalGuid(), &evalTable);
            XCOMAddInterface("test.shadeFilter", GUIDLookup(EVAL_GUID_FILTER), &filterTable);
        }
        return XObjectAllocate("test.shadeFilter", record, ShadeEvalGuid());
    }
};

class ShadeTest : public SceneTest
{
protected:
    // The evaluation stacks and vectors outlive the scene, whose evaluated
    // channels may hold filters, their stacks and vector types until it goes.
    void SetUp() override
    {
        ASSERT_EQ(CacheStartup(), 1);
        ASSERT_EQ(SVecStartup(), 1);
        cache = true;
        ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
        ASSERT_EQ(ShadeStartup(), 1);
        started = true;
    }
    void TearDown() override
    {
        if (started)
            ShadeShutdown();
        SceneTest::TearDown();
        if (cache) {
            SVecShutdown();
            CacheShutdown();
        }
    }

    // A layer type over a package of its own, with no channels of its own.
    static int32_t Layer(const char* category, const char* name, uint32_t flags = 0)
    {
        return TextureLayerDefine(category, name, nullptr, flags, nullptr);
    }

    static std::vector<std::string> Listed(const char* category)
    {
        std::vector<std::string> names;
        for (int i = 0; i < TextureLayerDefCount(category); ++i) {
            const char* name = TextureLayerDefName(category, i);
            names.push_back(name ? name : "(null)");
        }
        return names;
    }

    HyGraph* Links() { return TextureLayerHyGraph(scene); }

    // Item types 8 (texture locators) and 2 (clips), as the shader tree
    // tells the items it links to.
    void DefineLinkTargets()
    {
        ASSERT_GT(CinePackageDefine("txtrLocator"), 0);
        ASSERT_EQ(CineDefineType(8, locator, "txtrLocator"), 8);
        ASSERT_GT(CinePackageDefine("stillClip"), 0);
        ASSERT_EQ(CineDefineType(2, 0, "stillClip"), 2);
    }

    bool started = false;
    bool cache = false;
};

