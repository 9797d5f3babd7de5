// component_test.cpp -- assembly components: the shaded data in every
// layout, shared tessellations and view buckets (freed once), the stop
// flag, nesting, the wireframe data and the arrays' release.
#include <gtest/gtest.h>

#include <tallyreel/bucket.h>
#include <tallyreel/component.h>
#include <tallyreel/dynarray.h>
#include <tallyreel/reader.h>
#include <tallyreel/tess.h>
#include <tallyreel/visprops.h>
#include <tallyreel/wire.h>

#include <docwriter/componentrecords.h>
#include <docwriter/wirerecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;
using docwriter::ShadedArrayForm;
using docwriter::ShadedComponentForm;

namespace {

// One tessellation of one body and one face (id 4).
docwriter::PartForm SmallPart()
{
    docwriter::PartForm p;
    p.bodies.resize(1);
    p.bodies[0].faces = {docwriter::SampleFace(3, 4)};
    return p;
}

ShadedComponentForm FullComponent()
{
    ShadedComponentForm c;
    c.viewer.name = u"Gear-1@Drive";
    c.viewer.transform.translation[1] = 2;
    c.objects = {docwriter::SampleVisualProperties()};
    c.nested = std::make_shared<ShadedComponentForm>();
    c.nested->className = "uoTempSubAssemblySHDData_c";
    c.nested->viewer.name = u"Inner";
    c.decals = {docwriter::SampleDecalRecord()};
    c.configIndex = 3;
    c.intList = {5, 6, 7};
    return c;
}

Bytes ArrayBytes(const ShadedArrayForm& a, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteShadedArray(w, a, version); });
}

// The array read from its stream (alive with the stream).
struct ReadArray
{
    ReadArray(const ShadedArrayForm& a, unsigned version)
        : s(ArrayBytes(a, version), version)
    {
        array = std::make_unique<uoTempAssemblySHDDataArray_c>();
        array->Serialize(s.ar);
        s.expectSentinelAndEnd();
    }
    VersionedStream s;
    std::unique_ptr<uoTempAssemblySHDDataArray_c> array;
};

// Raises the stop flag for its lifetime.
struct StopFlag
{
    StopFlag() { g_terminateLoad = true; }
    ~StopFlag() { g_terminateLoad = false; }
};

} // namespace

TEST(ShadedComponent, FieldsByVersion)
{
    struct Case
    {
        unsigned version;
        int32_t componentValue, componentValue2, configIndex;
        size_t objects;
        bool nested;
        size_t decals;
        int intCount; // -1: no list
    };
    const Case cases[] = {
        {931, -1, 0, -1, 0, false, 0, -1},  {3183, 31, 0, -1, 0, false, 0, -1},
        {3500, 31, 0, -1, 0, false, 0, -1}, {3551, 31, 0, -1, 1, true, 0, -1},
        {4000, 31, 39, -1, 1, true, 0, -1}, {4100, 31, 39, -1, 1, true, 1, -1},
        {4336, 31, 39, 3, 1, true, 1, -1},  {4528, 31, 39, 3, 1, true, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ShadedArrayForm a;
        a.tessellations = {SmallPart()};
        a.components = {FullComponent()};
        ReadArray r(a, c.version);
        ASSERT_EQ(r.array->GetSize(), 1u);
        const uoTempAssemblySHDData_c* k = r.array->component(0);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->isSubAssembly(), 0);
        EXPECT_EQ(k->viewerData.getName(), u"Gear-1@Drive");
        EXPECT_EQ(k->viewerData.getXform()->translation()->component(1), 2.0);
        ASSERT_NE(k->partTess, nullptr);
        EXPECT_EQ(k->partTess->GetSize(), 1u);
        EXPECT_EQ(k->componentValue, c.componentValue);
        EXPECT_EQ(k->componentValue2, c.componentValue2);
        EXPECT_EQ(k->configIndex, c.configIndex);
        EXPECT_EQ(k->objects.GetSize(), c.objects);
        EXPECT_EQ(k->nestedData != nullptr, c.nested);
        if (k->nestedData) {
            EXPECT_EQ(k->nestedData->isSubAssembly(), 1);
            EXPECT_EQ(k->nestedData->viewerData.getName(), u"Inner");
        }
        EXPECT_EQ(k->decals.size(), c.decals);
        if (c.intCount < 0) {
            EXPECT_EQ(k->intList, nullptr);
        } else {
            ASSERT_NE(k->intList, nullptr);
            ASSERT_EQ(amDynamicArrayCount(k->intList), c.intCount);
            EXPECT_EQ(static_cast<const int32_t*>(k->intList)[2], 7);
        }
    }
}

TEST(ShadedComponent, LegacyLayoutBuildsTheViewerData)
{
    ShadedComponentForm c;
    c.viewer.name = u"Old-1@Asm";
    c.viewer.transform.translation[2] = 4;
    c.viewer.box.radius = 3;
    c.viewer.visual = docwriter::SampleVisualProperties();
    c.viewer.fileName = u"not stored";
    ShadedArrayForm a;
    a.tessellations = {SmallPart()};
    a.components = {c};
    ReadArray r(a, 900);
    const moViewerComponentData_c& v = r.array->component(0)->viewerData;
    EXPECT_EQ(v.getName(), u"Old-1@Asm");
    EXPECT_EQ(v.getXform()->translation()->component(2), 4.0);
    EXPECT_EQ(v.box.radius, 3.0);
    ASSERT_NE(v.getVisualProperties(), nullptr);
    EXPECT_EQ(v.getVisualProperties()->firstName, u"");
    EXPECT_EQ(v.getFileName(), u"");
    EXPECT_EQ(v.getVisible(), 1);
}

TEST(ShadedComponent, SharedTessellationIsOneObjectFreedOnce)
{
    // From a stream: the second component refers back to the first's part.
    ShadedArrayForm a;
    a.tessellations = {SmallPart(), SmallPart()};
    a.components = {FullComponent(), FullComponent(), std::nullopt, FullComponent()};
    a.components[3]->tess = 1;
    {
        ReadArray r(a, 5000);
        ASSERT_EQ(r.array->GetSize(), 4u);
        EXPECT_EQ(r.array->component(0)->partTess, r.array->component(1)->partTess);
        EXPECT_NE(r.array->component(0)->partTess, r.array->component(3)->partTess);
        EXPECT_EQ(r.array->component(2), nullptr);
        // Taking the visual properties moves each once, clearing the set first.
        suObArray set;
        set.append(nullptr);
        r.array->collectVisualProperties(set);
        EXPECT_EQ(set.GetSize(), 2u); // the sample face look of each part
        r.array.reset();              // frees the shared part once (ASan)
    }
    // Made by hand (no load table): the array deletes each object once,
    // also while a load is being stopped.
    for (bool stopping : {false, true}) {
        auto array = std::make_unique<uoTempAssemblySHDDataArray_c>();
        auto* part = new uoTempPartTessData_c;
        for (int i = 0; i < 2; i++) {
            auto* c = new uoTempAssemblySHDData_c;
            c->partTess = part;
            c->intList = suDynArrayAlloc(8, 16, 1, 4);
            c->decals.push_back(std::make_unique<uoAppearanceData>());
            c->objects.append(new moVisualProperties_c);
            array->append(c);
        }
        array->append(new uoTempSubAssemblySHDData_c);
        array->append(nullptr);
        std::unique_ptr<StopFlag> flag = stopping ? std::make_unique<StopFlag>() : nullptr;
        array.reset(); // LeakSanitizer and ASan check the rest
    }
}

TEST(ShadedComponent, StopFlagEndsTheComponentAfterItsPart)
{
    ShadedArrayForm a;
    a.tessellations = {SmallPart()};
    a.components = {FullComponent()};
    const Bytes bytes = ArrayBytes(a, 5000);
    VersionedStream s(bytes, 5000);
    auto array = std::make_unique<uoTempAssemblySHDDataArray_c>();
    {
        StopFlag stop;
        array->Serialize(s.ar);
    }
    const uoTempAssemblySHDData_c* k = array->component(0);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->viewerData.getName(), u"Gear-1@Drive");
    ASSERT_NE(k->partTess, nullptr);
    EXPECT_EQ(k->partTess->GetSize(), 0u); // the part reads nothing either
    EXPECT_EQ(k->componentValue, -1);
    EXPECT_EQ(k->nestedData, nullptr);
    EXPECT_TRUE(k->decals.empty());
}

TEST(ShadedComponent, DamagedAndDeepStreams)
{
    ShadedArrayForm a;
    a.tessellations = {SmallPart()};
    a.components = {FullComponent(), FullComponent()};
    ExpectEveryCutEndsAtEndOfFile(ArrayBytes(a, 5000), 5000, [](CArchive& ar) {
        uoTempAssemblySHDDataArray_c array;
        array.Serialize(ar);
    });

    // An integer-list count beyond the bytes left.
    ShadedComponentForm last;
    last.tess = -1;
    a.components = {last};
    Bytes bytes = ArrayBytes(a, 5000);
    bytes.resize(bytes.size() - 4); // the sentinel; the count is last
    bytes[bytes.size() - 4] = 0xFF, bytes[bytes.size() - 3] = 0xFF, bytes[bytes.size() - 2] = 0xFF;
    bytes[bytes.size() - 1] = 0x7F;
    EXPECT_EQ(ReadCause(bytes, 5000,
                        [](CArchive& ar) {
                            uoTempAssemblySHDDataArray_c array;
                            array.Serialize(ar);
                        }),
              CArchiveException::endOfFile);

    // A chain of nested shaded data deeper than objects may nest ends with
    // the archive exception, not a stack overflow.
    ArchiveWriter w;
    docwriter::SharedObjects shared;
    ShadedComponentForm level;
    level.tess = -1;
    const std::vector<docwriter::PartForm> none;
    const int depth = 10000;
    for (int i = 0; i < depth; i++)
        docwriter::WriteShadedHead(w, level, shared, none, 5000);
    w.nullObject();
    for (int i = 0; i < depth; i++)
        docwriter::WriteShadedTail(w, level, 5000);
    EXPECT_EQ(ReadCause(w.bytes(), 5000, [](CArchive& ar) { ar.readObject<uoTempAssemblySHDData_c>(); }),
              CArchiveException::genericException);
}

TEST(WireComponent, CurvesBucketsAndSharing)
{
    docwriter::WireArrayForm a;
    a.buckets = {docwriter::ViewBucketForm{}};
    docwriter::WireComponentForm empty;
    empty.viewer.name = u"Empty";
    docwriter::WireComponentForm two;
    docwriter::WireCurveForm curve;
    curve.pointCount = 2;
    curve.coords = {1, 2, 3, 4, 5, 6};
    two.curves = {curve, curve};
    two.wfrValue = 9;
    a.components = {empty, two};
    const Bytes bytes = WithSentinel([&](ArchiveWriter& w) { docwriter::WriteWireArray(w, a, 5000); });
    {
        VersionedStream s(bytes, 5000);
        auto* array = s.ar.readObject<uoTempAssemblyWFRDataArray_c>();
        s.expectSentinelAndEnd();
        ASSERT_EQ(array->GetSize(), 2u);
        auto* first = dynamic_cast<uoTempAssemblyWFRData_c*>(array->GetAt(0));
        auto* second = dynamic_cast<uoTempAssemblyWFRData_c*>(array->GetAt(1));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->viewerData.getName(), u"Empty");
        ASSERT_NE(first->curves, nullptr); // an empty array, then the last value
        EXPECT_EQ(amDynamicArrayCount(first->curves), 0);
        EXPECT_EQ(first->wfrValue, 0x3F3);
        ASSERT_NE(first->bucket, nullptr);
        EXPECT_EQ(first->bucket, second->bucket);
        ASSERT_EQ(amDynamicArrayCount(second->curves), 2);
        const auto* curves = static_cast<const uoWireCurve_c*>(second->curves);
        EXPECT_EQ(curves[1].pointCount(), 2);
        EXPECT_EQ(curves[1].points()[1].component(2), 6.0);
        EXPECT_EQ(second->wfrValue, 9);
    }
    ExpectEveryCutEndsAtEndOfFile(bytes, 5000,
                                  [](CArchive& ar) { ar.readObject<uoTempAssemblyWFRDataArray_c>(); });

    // A negative count reads no curves and leaves none.
    docwriter::WireArrayForm negative;
    negative.components = {docwriter::WireComponentForm{}};
    negative.components[0].bucket = -1;
    negative.components[0].curveCount = -3;
    VersionedStream s(WithSentinel([&](ArchiveWriter& w) { docwriter::WriteWireArray(w, negative, 5000); }),
                      5000);
    auto* array = s.ar.readObject<uoTempAssemblyWFRDataArray_c>();
    s.expectSentinelAndEnd();
    EXPECT_EQ(static_cast<uoTempAssemblyWFRData_c*>(array->GetAt(0))->curves, nullptr);

    // Made by hand: two records sharing a bucket free it once.
    auto hand = std::make_unique<uoTempAssemblyWFRDataArray_c>();
    auto* bucket = new uiViewBucket_c;
    for (int i = 0; i < 2; i++) {
        auto* c = new uoTempAssemblyWFRData_c;
        c->bucket = bucket;
        c->curves = suDynArrayAlloc(1, 1, 1, int(sizeof(uoWireCurve_c)));
        hand->append(c);
    }
    hand.reset();
}
