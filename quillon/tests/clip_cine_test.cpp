// Image sub-scenes: loading a file once per exact path, refusing files of
// no known format, the scene interface's clip load, editing a clip's image
// without marking the scene changed, writing a missing sequence frame, and
// saving the edited image through "$ImageCine".
#include <fstream>

#include <ztscene.h>

#include <sollum/guid.h>
#include <sollum/heap.h>
#include <sollum/timesys.h>

#include <quillon/itemiface.h>

#include "clip_fixture.h"

namespace {

class ClipCineTest : public ClipTest
{
protected:
    int SubScenes() { return CineSubCinemaCount(scene, CLIP_TYPE_MEDIA); }
};

TEST_F(ClipCineTest, OneFileLoadsOnceAndOtherLetterCaseIsAnotherFile)
{
    ASSERT_TRUE(WriteImage(Path("pic.tga")));
    ASSERT_TRUE(WriteImage(Path("Pic.tga")));
    CineItem* a = ImageCinemaLoad(scene, Path("pic.tga").c_str(), 1, 0);
    ASSERT_NE(a, nullptr);
    CineItem* b = ImageCinemaAdd(scene, Path("pic.tga").c_str(), 1, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SubScenes(), 1);
    EXPECT_EQ(CineItemContext(a), scene);
    CineItem* clip = CineItemReference(a);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(CineItemReference(b), clip);
    Cinema* sub = ClipRefSubCinema(a);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(CineItemContext(clip), sub);
    EXPECT_EQ(ClipRefSubCinema(clip), sub);
    EXPECT_STREQ(CinemaFilename(sub), Path("pic.tga").c_str());
    EXPECT_STREQ(CinemaFileFormat(sub), "$ImageCine");
    EXPECT_EQ(CinemaHasChanged(sub), 0);
    EXPECT_EQ(CineItemType(clip), CineLookupType(CLIP_TYPE_STILL_NAME));
    CineAction* edit = ClipEditAction(a);
    EXPECT_EQ(edit, CineActionGetDefault(sub, 0));
    EXPECT_EQ(Filename(edit, clip), Path("pic.tga"));

    CineItem* other = ImageCinemaLoad(scene, Path("Pic.tga").c_str(), 1, 0);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(CineItemReference(other), clip);
    EXPECT_EQ(SubScenes(), 2);

    // Without the still flag the name is a sequence's pattern.
    CineItem* seq = ImageCinemaLoad(scene, Path("s[#].tga").c_str(), 0, 0);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(CineItemType(CineItemReference(seq)), CineLookupType(CLIP_TYPE_SEQUENCE_NAME));
}

TEST_F(ClipCineTest, AFileOfNoKnownFormatLeavesNoSubScene)
{
    std::ofstream(Path("junk.tga")) << "not an image";
    EXPECT_EQ(ImageCinemaLoad(scene, Path("junk.tga").c_str(), 1, 0), nullptr);
    EXPECT_EQ(ImageCinemaLoad(scene, Path("none.tga").c_str(), 1, 0), nullptr);
    EXPECT_EQ(SubScenes(), 0);
}

TEST_F(ClipCineTest, TheSceneInterfaceLoadsAStill)
{
    ASSERT_EQ(IZtItemStartup(), 1);
    ASSERT_TRUE(WriteImage(Path("ifc.tga")));
    void* ifc = XObjectQuery(CinemaAsXObject(scene), GUIDLookup(ZT_GUID_SCENE1));
    ASSERT_NE(ifc, nullptr);
    const auto* table = *static_cast<IZtScene1Table**>(ifc);
    int32_t flags = 0x1;
    void* clip = nullptr;
    EXPECT_EQ(table->LoadImage(ifc, Path("ifc.tga").c_str(), &flags, nullptr, &clip), ZTe_OK);
    EXPECT_EQ(flags, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(SubScenes(), 1);
    XObjectRelease(clip);
    std::ofstream(Path("junk.tga")) << "not an image";
    EXPECT_EQ(table->LoadImage(ifc, Path("junk.tga").c_str(), &flags, nullptr, &clip), ZTe_NOTFOUND);
    EXPECT_EQ(clip, nullptr);
    XObjectRelease(ifc);
    IZtItemShutdown();
}

TEST_F(ClipCineTest, EditingAStillLoadsItOnceAndLeavesTheSceneUnchanged)
{
    ASSERT_TRUE(WriteImage(Path("edit.tga")));
    CineItem* ref = ImageCinemaLoad(scene, Path("edit.tga").c_str(), 1, 0);
    ASSERT_NE(ref, nullptr);
    Cinema* sub = ClipRefSubCinema(ref);
    CineAction* edit = ClipEditAction(ref);
    EXPECT_EQ(ClipImageEdit(edit, ref, nullptr, nullptr, 0), nullptr) << "nothing edited yet";
    void* image = ClipImageEdit(edit, ref, nullptr, nullptr, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ImageWidth(image), 4);
    // The file changes on disk; the second edit does not read it again.
    ASSERT_TRUE(WriteImage(Path("edit.tga"), 8, 8));
    EXPECT_EQ(ClipImageEdit(edit, ref, nullptr, nullptr, 1), image);
    EXPECT_EQ(ClipImageEdit(edit, ref, nullptr, nullptr, 0), image);
    EXPECT_EQ(CinemaHasChanged(sub), 0);

    // The still's stack shows the edited image.
    CineEval* eval = CineEvalCreate(sub);
    ASSERT_NE(eval, nullptr);
    CineEvalSetAction(eval, edit);
    CinemaEvaluate(eval);
    ImageMetrics m{};
    VideoClipMetrics(eval, CineItemReference(ref), &m);
    EXPECT_EQ(m.width, 4);
    CineEvalDestroy(eval);

    ClipImageClear(edit, ref);
    EXPECT_EQ(ClipImageEdit(edit, ref, nullptr, nullptr, 0), nullptr);
}

TEST_F(ClipCineTest, SavingWritesTheEditedImageAndTakesTheNewName)
{
    ASSERT_TRUE(WriteImage(Path("orig.tga")));
    CineItem* ref = ImageCinemaLoad(scene, Path("orig.tga").c_str(), 1, 0);
    ASSERT_NE(ref, nullptr);
    Cinema* sub = ClipRefSubCinema(ref);
    CineItem* clip = CineItemReference(ref);
    CineAction* edit = ClipEditAction(ref);
    ZTresult code = ZTe_OK;
    EXPECT_EQ(CinemaExport(sub, "$ImageCine", Path("copy.tga").c_str(), nullptr, &code), 0);
    EXPECT_EQ(code, ZTe_NOTFOUND);
    EXPECT_EQ(Filename(edit, clip), Path("orig.tga"));
    EXPECT_FALSE(std::filesystem::exists(Path("copy.tga")));

    ASSERT_NE(ClipImageEdit(edit, ref, nullptr, nullptr, 1), nullptr);
    code = ZTe_FAILED;
    EXPECT_EQ(CinemaExport(sub, "$ImageCine", Path("copy.tga").c_str(), nullptr, &code), 1);
    EXPECT_EQ(code, ZTe_OK);
    EXPECT_EQ(Filename(edit, clip), Path("copy.tga"));
    void* saved = ImageLoad(Path("copy.tga").c_str(), nullptr);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(ImageWidth(saved), 4);
    XObjectRelease(saved);
}

TEST_F(ClipCineTest, EditingAMissingSequenceFrameWritesItsFile)
{
    for (const char* name : {"f1.tga", "f2.tga", "f4.tga"})
        ASSERT_TRUE(WriteImage(Path(name)));
    CineItem* ref = ImageCinemaLoad(scene, Path("f[#].tga").c_str(), 0, 0);
    ASSERT_NE(ref, nullptr);
    Cinema* sub = ClipRefSubCinema(ref);
    CineItem* clip = CineItemReference(ref);
    CineAction* edit = ClipEditAction(ref);
    Step([&] {
        CineActionSetConstantInt(edit, clip, CineItemLookupChannel(clip, "firstFrame"), 1);
        CineActionSetConstantInt(edit, clip, CineItemLookupChannel(clip, "lastFrame"), 4);
        CineActionSetConstantInt(edit, clip, CineItemLookupChannel(clip, "startFrame"), 1);
    });
    CinemaChanged(sub, 0);
    CineEval* eval = CineEvalCreate(sub);
    ASSERT_NE(eval, nullptr);
    CineEvalSetAction(eval, edit);
    CineEvalSetTime(eval, 3.0 / TimeGlobalFPS());
    CinemaEvaluate(eval);
    ASSERT_FALSE(std::filesystem::exists(Path("f3.tga")));
    void* image = ClipImageEdit(edit, clip, eval, nullptr, 1);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(std::filesystem::exists(Path("f3.tga"))) << "the frame's file is made";
    EXPECT_EQ(IEditCacheBaseImage(Path("f3.tga").c_str(), nullptr), image);
    EXPECT_EQ(CinemaHasChanged(sub), 0);
    CineEvalDestroy(eval);
    IEditCachePurge(Path("f[#].tga").c_str());
}

} // namespace
