// iloc_xfrm_fixture.h -- what the transform tests share: an item's list of
// transforms, and a standard transform added as one undo step.
#pragma once

#include <vector>

#include <sollum/ord.h>
#include <sollum/undo.h>

#include <quillon/xfrm.h>

#include "iloc_fixture.h"

class XfrmFixture : public ILocTest
{
protected:
    static std::vector<CineItem*> List(CineItem* item)
    {
        OrdArray array;
        OrdInit(&array);
        XfrmGetTransformArray(item, &array);
        std::vector<CineItem*> list;
        for (uint32_t i = 0; i < array.count; ++i)
            list.push_back(static_cast<CineItem*>(array.items[i]));
        OrdFree(&array);
        return list;
    }

    static CineItem* Add(CineItem* item, int32_t kind)
    {
        CineItem* t = nullptr;
        Step([&] { t = XfrmAddStdTransform(item, kind); });
        return t;
    }
};
