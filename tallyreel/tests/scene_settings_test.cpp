// scene_settings_test.cpp -- scene settings: wall entries with and without
// numbers, every version step, embedded colours, damage.
#include <gtest/gtest.h>

#include <tallyreel/scene.h>

#include <docwriter/scenerecords.h>

#include "testobj.h"

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

Bytes SettingsFixture(const docwriter::SceneSettingsForm& form, unsigned version)
{
    return WithSentinel([&](ArchiveWriter& w) { docwriter::WriteSceneSettings(w, form, version); });
}

void ReadSettings(CArchive& ar)
{
    suDeleteObject(ar.readObject<vxSceneData_c>());
}

docwriter::WallInfoForm Info(int32_t reflective, int32_t third)
{
    docwriter::WallInfoForm info;
    info.reflective = reflective;
    info.intValue2 = 20 + reflective;
    info.intValue3 = third;
    return info;
}

} // namespace

TEST(SceneSettings, EveryVersionReadsExactlyItsBytes)
{
    docwriter::SceneSettingsForm form;
    form.scenePath = u"C:\\scenes\\room";
    form.floorShadowMode = 2;
    form.entries = {{5, Info(1, 7)}, {0, Info(0, 8)}, {2, Info(1, 9)}};
    form.backgroundType = 3;
    form.background1 = {0.25, 0.5, 0.75};
    form.background2 = {0.125, 0.375, 0.625};
    form.backplateImage = u"plate.png";
    form.environmentImage = u"env.hdr";
    const unsigned versions[] = {3575, 3576, 3595, 3596, 3600, 3601, 3897,
                                 3898, 4500, 4501, 4880, 4881, 5000};
    for (unsigned v : versions) {
        SCOPED_TRACE(v);
        VersionedStream s(SettingsFixture(form, v), v);
        auto* d = s.ar.readObject<vxSceneData_c>();
        s.expectSentinelAndEnd();
        ASSERT_NE(d, nullptr);
        // Below 3576 the wall number is the entry's position.
        const int32_t numbers[3] = {v >= 3576 ? 5 : 0, v >= 3576 ? 0 : 1, 2};
        ASSERT_EQ(d->entries().size(), 3u);
        for (int i = 0; i < 3; i++) {
            const vxWallInfo_c* info = d->findEntry(numbers[i]);
            ASSERT_NE(info, nullptr) << numbers[i];
            EXPECT_EQ(info->text1, u"one");
            EXPECT_EQ(info->intValue2, 20 + form.entries[size_t(i)].second.reflective);
            EXPECT_EQ(info->intValue3, v >= 3601 ? 7 + i : 0);
        }
        EXPECT_EQ(d->findEntry(3), nullptr);
        EXPECT_EQ(d->scenePath, u"C:\\scenes\\room");
        EXPECT_EQ(d->floorShadowMode, 2);
        EXPECT_EQ(d->backgroundType, 3);
        EXPECT_EQ(d->backgroundColor1.blue, 0.75);
        EXPECT_EQ(d->backgroundColor2.red, 0.125);
        EXPECT_EQ(d->backplateImageName(), u"plate.png");
        EXPECT_EQ(d->environmentImageName(), u"env.hdr");
        EXPECT_EQ(d->color5.green, 0.5);
        EXPECT_EQ(d->intValue12, 12);
        EXPECT_EQ(d->intValue13, v >= 3596 ? 13 : 0);
        EXPECT_EQ(d->intValue15, v >= 3596 ? 15 : 1);
        EXPECT_EQ(d->intValue16, v >= 3898 ? 16 : 1);
        EXPECT_EQ(d->backgroundBrightness, v >= 4501 ? 0.5 : 0.0);
        EXPECT_EQ(d->sceneReflectivity, v >= 4501 ? 0.125 : 0.0);
        EXPECT_EQ(d->intValue17, v >= 4881 ? 17 : 1);
        EXPECT_EQ(d->floorReflectivity, 1.0);
        EXPECT_EQ(d->sceneValue, 0.0);
    }
}

TEST(SceneSettings, Defaults)
{
    vxSceneData_c d;
    EXPECT_EQ(d.sceneName, u"SCENE");
    EXPECT_EQ(d.backgroundType, 1);
    EXPECT_EQ(d.backgroundColor1.red, 1.0);
    EXPECT_EQ(d.intValue9, 2);
    EXPECT_EQ(d.realValue6, 1.0);
    EXPECT_TRUE(d.entries().empty());
}

TEST(SceneSettings, ARepeatedWallNumberKeepsTheLaterRecord)
{
    docwriter::SceneSettingsForm form;
    form.entries = {{4, Info(0, 1)}, {4, Info(1, 2)}};
    VersionedStream s(SettingsFixture(form, 5000), 5000);
    auto* d = s.ar.readObject<vxSceneData_c>();
    s.expectSentinelAndEnd();
    ASSERT_EQ(d->entries().size(), 1u);
    EXPECT_EQ(d->findEntry(4)->intValue3, 2); // the earlier record is freed (LSan)
}

TEST(SceneSettings, DamagedStreams)
{
    docwriter::SceneSettingsForm form;
    form.entries = {{0, Info(1, 1)}};
    for (unsigned v : {3575u, 5000u}) {
        SCOPED_TRACE(v);
        ExpectEveryCutEndsAtEndOfFile(SettingsFixture(form, v), v, ReadSettings);
        EXPECT_EQ(ReadCause(WithUnknownFirstClass(SettingsFixture(form, v)), v, ReadSettings),
                  CArchiveException::badClass);
    }
}
