// shade_fixture.h -- what the shader tree tests share: the scene fixture
// with the shader tree started, small layer types, the texture locator and
// clip types layers link to, and the scene's "shadeLoc" graph.
#pragma once

#include <string>
#include <vector>

#include <sollum/hygraph.h>

#include <quillon/shade.h>

#include "item_fixture.h"

class ShadeTest : public SceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SceneTest::SetUp());
        ASSERT_EQ(ShadeStartup(), 1);
        started = true;
    }
    void TearDown() override
    {
        if (started)
            ShadeShutdown();
        SceneTest::TearDown();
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
};

