// scenedata_test.cpp -- the scene data classes and the "ShaderData" stream:
// versions, both string forms, the storing direction, custom views, the
// document entry points and hostile streams.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include <tallyreel/archive.h>
#include <tallyreel/doccache.h>
#include <tallyreel/file.h>
#include <tallyreel/scenedata.h>

#include <docwriter/document.h>
#include <docwriter/scenedata.h>

#include "testdoc.h"
#include "testobj.h"

using docwriter::Bytes;
using docwriter::ShaderDataForm;

namespace {

// Points XDG_CONFIG_HOME at a private folder for the test's life and
// removes the folder with everything in it afterwards.
class ConfigHome
{
public:
    ConfigHome()
    {
        const char* old = getenv("XDG_CONFIG_HOME");
        if (old)
            m_old = old, m_hadOld = true;
        setenv("XDG_CONFIG_HOME", m_base.path().c_str(), 1);
    }
    ~ConfigHome()
    {
        if (m_hadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        nftw((m_base.path() + "/Brightforge").c_str(),
             [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 8,
             FTW_DEPTH | FTW_PHYS);
    }
    std::string views() const { return m_base.path() + "/Brightforge/Presets/Views/"; }
    const std::string& base() const { return m_base.path(); }

private:
    TempFolder m_base;
    std::string m_old;
    bool m_hadOld = false;
};

// Reads the bytes (followed by the sentinel) into a new GNData.
std::unique_ptr<GNData> ReadData(const Bytes& bytes)
{
    VersionedStream s(bytes, 5000);
    GNArchive g(s.ar, GNData::kStoredVersion);
    auto data = std::make_unique<GNData>();
    data->serialize(g);
    s.expectSentinelAndEnd();
    return data;
}

Bytes StreamWithSentinel(const ShaderDataForm& form)
{
    Bytes bytes = docwriter::WriteShaderData(form);
    return WithSentinel([&](docwriter::ArchiveWriter& w) { w.raw(bytes); });
}

ShaderDataForm SampleAt(uint32_t version)
{
    ShaderDataForm f = docwriter::SampleShaderData();
    f.version = version;
    return f;
}

// Every value of the data as text, for comparing reads.
std::string Dump(GNData& d)
{
    std::string out = "v" + std::to_string(d.getStorageVersion());
    for (GNMaskMaterial& m : d.getMaskMaterials()) {
        out += "|mask " + m.getMaskName() + "," + m.getMaskType() + "," + m.getMaskPTag() + ","
            + m.getMaterialName() + "," + std::to_string(m.getMaterialAtRoot())
            + " adv=" + std::to_string(m.getAdvMaterialIsSet());
        for (int i = 0; i < 4; i++)
            out += " " + DumpNumber(m.getDiffuseColor()[i]);
        for (GNFloatChannel& c : m.getFloatChannels())
            out += " ch " + c.getChannelName() + "=" + DumpNumber(c.getFloatVal());
        for (GNStringTag& t : m.getStringTags())
            out += " tag " + std::to_string(t.getTagID()) + "=" + t.getTag();
    }
    GNEnvironmentMaterial& e = d.getEnvironmentMaterial();
    out += "|env " + e.getEnvironmentName();
    for (GNStringTag& t : e.getStringTags())
        out += " tag " + std::to_string(t.getTagID()) + "=" + t.getTag();
    for (float v : {e.getWhiteLevel(), e.getGamma(), e.getBloomThr(), e.getBloomRad(), e.getToneAmt()})
        out += " " + DumpNumber(v);
    out += " " + std::to_string(e.getClamp()) + std::to_string(e.getBloom());
    if (GNCameraData* c = d.getCameraData()) {
        out += "|camera";
        for (int i = 0; i < 3; i++)
            out += " " + DumpNumber(c->getRotation()[i]) + " " + DumpNumber(c->getTranslation()[i]);
        for (float v : {c->getTarget(), c->getFocalLength(), c->getFocusDist(), c->getFStop()})
            out += " " + DumpNumber(v);
        out += " " + std::to_string(c->getProjType()) + " " + std::to_string(c->getFrameWidth()) + "x"
            + std::to_string(c->getFrameHeight()) + " " + std::to_string(c->getRDOF()) + " "
            + c->getPreviewRenderQuality() + "," + c->getFullRenderQuality() + "," + c->getImageFormat();
    }
    if (GNSceneData* s = d.getSceneData()) {
        out += "|scene " + s->getEnvironmentImage() + "," + s->getBackPlateImage() + "," + s->getFloor() + ","
            + s->getFloorType() + " " + std::to_string(s->getEnvVisibility())
            + std::to_string(s->getBkplVisibility()) + std::to_string(s->getFloorVisibility())
            + std::to_string(s->getFloorFlip());
    }
    return out;
}

} // namespace

TEST(SceneData, VersionsReadTheirFieldsAndDefaultTheRest)
{
    ConfigHome home;
    struct Case
    {
        uint32_t version;
        std::function<void(GNData&)> check;
    };
    const Case cases[] = {
        {0,
         [](GNData& d) {
             ASSERT_EQ(d.getMaskMaterials().size(), 2u);
             for (GNMaskMaterial& m : d.getMaskMaterials()) {
                 EXPECT_FALSE(m.getAdvMaterialIsSet());
                 EXPECT_TRUE(m.getFloatChannels().empty() && m.getStringTags().empty());
             }
             EXPECT_EQ(d.getMaskMaterials()[0].getMaskName(), "Body");
             EXPECT_EQ(d.getMaskMaterials()[0].getDiffuseColor()[2], 0.75f);
             EXPECT_TRUE(d.getEnvironmentMaterial().getStringTags().empty());
         }},
        {1,
         [](GNData& d) {
             EXPECT_TRUE(d.getMaskMaterials()[1].getAdvMaterialIsSet()); // even with no channels or tags
             EXPECT_TRUE(d.getMaskMaterials()[1].getFloatChannels().empty());
             ASSERT_EQ(d.getMaskMaterials()[0].getFloatChannels().size(), 2u);
             EXPECT_EQ(d.getMaskMaterials()[0].getStringTags()[0].getTag(), "true");
             EXPECT_TRUE(d.getEnvironmentMaterial().getStringTags().empty());
         }},
        {2,
         [](GNData& d) {
             EXPECT_FALSE(d.hasCameraData() || d.hasSceneData());
             ASSERT_EQ(d.getEnvironmentMaterial().getStringTags().size(), 2u);
             EXPECT_EQ(d.getEnvironmentMaterial().getStringTags()[1].getTag(), "second");
             EXPECT_EQ(d.getEnvironmentMaterial().getWhiteLevel(), -1.0e8f);
         }},
        {4,
         [](GNData& d) {
             ASSERT_TRUE(d.hasCameraData());
             EXPECT_FALSE(d.hasSceneData());
             GNCameraData& c = *d.getCameraData();
             EXPECT_EQ(c.getFocalLength(), 0.05f);
             EXPECT_EQ(c.getProjType(), 1);
             EXPECT_EQ(c.getTarget(), 7.5f);
             EXPECT_EQ(c.getFocusDist(), -1.0e8f);
             EXPECT_EQ(c.getFStop(), -1.0e8f);
             EXPECT_EQ(c.getFrameWidth(), 100);
             EXPECT_EQ(c.getFrameHeight(), 100);
             EXPECT_FALSE(c.getRDOF());
             EXPECT_EQ(c.getPreviewRenderQuality() + c.getFullRenderQuality() + c.getImageFormat(), "");
         }},
        {6,
         [](GNData& d) {
             ASSERT_TRUE(d.hasSceneData());
             GNSceneData& s = *d.getSceneData();
             EXPECT_EQ(s.getEnvironmentImage(), "C:\\Images\\sky.hdr");
             EXPECT_TRUE(s.getEnvVisibility() && s.getBkplVisibility());
             EXPECT_EQ(s.getFloor(), "ZX");
             EXPECT_EQ(s.getFloorType(), "shadow");
             EXPECT_TRUE(s.getFloorVisibility());
         }},
        {7,
         [](GNData& d) {
             GNSceneData& s = *d.getSceneData();
             EXPECT_EQ(s.getFloor(), "XY");
             EXPECT_TRUE(s.getFloorFlip());
             EXPECT_FALSE(s.getFloorVisibility());
             EXPECT_EQ(s.getFloorType(), "shadow");
             EXPECT_EQ(d.getCameraData()->getFocusDist(), -1.0e8f);
         }},
        {8,
         [](GNData& d) {
             GNCameraData& c = *d.getCameraData();
             EXPECT_EQ(c.getFocusDist(), 4.25f);
             EXPECT_EQ(c.getFStop(), 2.8f);
             EXPECT_EQ(c.getFrameWidth(), 640);
             EXPECT_TRUE(c.getRDOF());
             EXPECT_EQ(c.getFullRenderQuality(), "final");
             EXPECT_EQ(c.getImageFormat(), "");
             GNEnvironmentMaterial& e = d.getEnvironmentMaterial();
             EXPECT_EQ(e.getWhiteLevel(), 2.5f);
             EXPECT_EQ(e.getToneAmt(), 0.6f);
             EXPECT_TRUE(e.getClamp() && e.getBloom());
         }},
        {9,
         [](GNData& d) {
             EXPECT_EQ(d.getCameraData()->getImageFormat(), "PNG");
             EXPECT_EQ(d.getSceneData()->getFloorType(), "shadow");
         }},
        {10, [](GNData& d) { EXPECT_EQ(d.getSceneData()->getFloorType(), "reflect"); }},
        {11, [](GNData& d) { EXPECT_EQ(d.getSceneData()->getFloorType(), "reflect"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        std::unique_ptr<GNData> d = ReadData(StreamWithSentinel(SampleAt(c.version)));
        EXPECT_EQ(d->getStorageVersion(), c.version);
        c.check(*d);
    }
    // Version 11 reads exactly like 10.
    auto ten = ReadData(StreamWithSentinel(SampleAt(10)));
    auto eleven = ReadData(StreamWithSentinel(SampleAt(11)));
    std::string a = Dump(*ten), b = Dump(*eleven);
    EXPECT_EQ(a.substr(3), b.substr(3));
}

TEST(SceneData, StringFormsAndTheStoringDirection)
{
    ConfigHome home;
    ShaderDataForm narrow = SampleAt(10);
    narrow.narrowStrings = true;
    auto wide = ReadData(StreamWithSentinel(SampleAt(10)));
    EXPECT_EQ(Dump(*ReadData(StreamWithSentinel(narrow))), Dump(*wide));
    EXPECT_EQ(wide->getMaskMaterials()[1].getMaskName(), "Caf\xC3\xA9");

    // Storing writes exactly the writer's version-10 bytes.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        GNArchive g(ar, 3);
        wide->serialize(g);
        EXPECT_EQ(g.version, 10u);
        ar.Close();
    }
    Bytes stored(file.data(), file.data() + file.GetLength());
    EXPECT_EQ(stored, docwriter::WriteShaderData(SampleAt(10)));

    // The empty string: the 16-bit form with length 0.
    CMemFile tagFile;
    {
        CArchive ar(&tagFile, CArchive::store);
        GNArchive g(ar, 10);
        GNStringTag tag(0x41424344, "");
        tag.serialize(g);
        ar.Close();
    }
    EXPECT_EQ(Bytes(tagFile.data(), tagFile.data() + tagFile.GetLength()),
              (Bytes{0x44, 0x43, 0x42, 0x41, 0xFF, 0xFE, 0xFF, 0x00}));

    // The texture information record: 13 fields, no version guard.
    CMemFile infoFile;
    {
        CArchive ar(&infoFile, CArchive::store);
        GNArchive g(ar, 0);
        GNTextureInfo info;
        info.setProjectionType(3);
        info.serialize(g);
        ar.Close();
    }
    EXPECT_EQ(infoFile.GetLength(), 13u * 4);
    infoFile.SeekToBegin();
    CArchive loading(&infoFile, CArchive::load);
    GNArchive gl(loading, 0);
    GNTextureInfo back;
    back.serialize(gl);
    EXPECT_EQ(back.getProjectionType(), 3);
    EXPECT_EQ(back.getProjectionAxis(), 2);
}

TEST(SceneData, CutAndHugeStreamsEndAtEndOfFile)
{
    ConfigHome home;
    Bytes bytes = StreamWithSentinel(SampleAt(10));
    ExpectEveryCutEndsAtEndOfFile(bytes, 5000, [](CArchive& ar) {
        GNArchive g(ar, 10);
        GNData d;
        d.serialize(g);
    });
    // Counts of 0xFFFFFFFF: end of file, nothing reserved.
    Bytes huge = {10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    EXPECT_EQ(ReadCause(huge, 5000,
                        [](CArchive& ar) {
                            GNArchive g(ar, 10);
                            GNData d;
                            d.serialize(g);
                        }),
              CArchiveException::endOfFile);
}

TEST(SceneData, CustomViews)
{
    ConfigHome home;
    ShaderDataForm f = SampleAt(10);
    auto view = [](const std::u16string& name, const std::string& text) {
        return docwriter::CustomViewForm{name, Bytes(text.begin(), text.end()), std::nullopt};
    };
    f.camera->views = {view(u"C:\\Users\\me\\AppData\\Views\\front.view", "front bytes"),
                       view(u"presets/more/side.view", "side"),
                       view(u"..", "dots"),
                       view(u"bad\x01name", "control"),
                       view(u"", "empty"),
                       view(u"C:\\dir\\", "trailing"),
                       view(u"empty.view", "")};
    auto d = ReadData(StreamWithSentinel(f));
    // The fields after the block read right.
    EXPECT_EQ(d->getCameraData()->getFocusDist(), 4.25f);
    EXPECT_EQ(d->getCameraData()->getImageFormat(), "PNG");
    EXPECT_EQ(ReadFileBytes(home.views() + "front.view"),
              (Bytes{'f', 'r', 'o', 'n', 't', ' ', 'b', 'y', 't', 'e', 's'}));
    EXPECT_EQ(ReadFileBytes(home.views() + "side.view"), (Bytes{'s', 'i', 'd', 'e'}));
    EXPECT_TRUE(ReadFileBytes(home.views() + "empty.view").empty());
    EXPECT_EQ(access((home.views() + "bad\x01name").c_str(), F_OK), -1);
    EXPECT_EQ(access((home.base() + "/Brightforge/Presets/dots").c_str(), F_OK), -1);

    // Storing lists the folder's files (sorted) under their full paths.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        GNArchive g(ar, 10);
        d->getCameraData()->writeCustomViews(g);
        ar.Close();
    }
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        int32_t count;
        ar >> count;
        ASSERT_EQ(count, 3);
        for (const char* n : {"empty.view", "front.view", "side.view"}) {
            CString name;
            uint32_t length;
            ar >> name >> length;
            EXPECT_EQ(suWideToAnsi(name), home.views() + n);
            std::vector<uint8_t> content(length);
            ar.ReadExact(content.data(), length);
            EXPECT_EQ(content, ReadFileBytes(home.views() + n));
        }
        EXPECT_EQ(ar.remaining(), 0u);
    }
    CMemFile single;
    CArchive ar(&single, CArchive::store);
    GNArchive g(ar, 10);
    EXPECT_EQ(d->getCameraData()->writeCustomView(g, suAnsiToWide(home.views() + "side.view")), 1);
    EXPECT_EQ(d->getCameraData()->writeCustomView(g, suAnsiToWide(home.views() + "missing")), 0);

    // A count of -1 reads none; a length beyond the bytes left ends at end
    // of file before the file is written.
    ShaderDataForm none = SampleAt(10);
    none.camera->viewCount = -1;
    EXPECT_EQ(ReadData(StreamWithSentinel(none))->getCameraData()->getFStop(), 2.8f);
    ShaderDataForm hostile = SampleAt(10);
    hostile.camera->views = {view(u"huge.view", "abc")};
    hostile.camera->views[0].length = 0xFFFFFFFFu;
    EXPECT_EQ(ReadCause(StreamWithSentinel(hostile), 5000,
                        [](CArchive& a) {
                            GNArchive ga(a, 10);
                            GNData data;
                            data.serialize(ga);
                        }),
              CArchiveException::endOfFile);
    EXPECT_EQ(access((home.views() + "huge.view").c_str(), F_OK), -1);
}

TEST(SceneData, CustomViewsFolderLevels)
{
    ConfigHome home;
    CString folder = u"untouched";
    EXPECT_EQ(gnh_getGNCustomViewsFolder(&folder), 1);
    EXPECT_EQ(suWideToAnsi(folder), home.views());
    struct stat st;
    ASSERT_EQ(stat(home.views().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(gnh_getGNCustomViewsFolder(&folder), 1); // already there

    // A level that cannot be made: "Presets" is a file.
    TempFolder other;
    setenv("XDG_CONFIG_HOME", other.path().c_str(), 1);
    ASSERT_EQ(mkdir((other.path() + "/Brightforge").c_str(), 0700), 0);
    other.file("Brightforge/Presets", Bytes{1});
    folder = u"untouched";
    EXPECT_EQ(gnh_getGNCustomViewsFolder(&folder), 0);
    EXPECT_EQ(suWideToAnsi(folder), other.path() + "/Brightforge/");
    unlink((other.path() + "/Brightforge/Presets").c_str());
    rmdir((other.path() + "/Brightforge").c_str());
    // No first level: the folder is left alone.
    setenv("XDG_CONFIG_HOME", (other.path() + "/missing/deeper").c_str(), 1);
    folder = u"untouched";
    EXPECT_EQ(gnh_getGNCustomViewsFolder(&folder), 0);
    EXPECT_EQ(folder, u"untouched");
}

TEST(SceneData, ReadGlistenDataFromDocuments)
{
    ConfigHome home;
    TempFolder docs;
    const Bytes sample = docwriter::WriteShaderData(SampleAt(10));
    auto doc = [&](const std::string& name, const docwriter::CompoundWriter& w) {
        return docs.file(name, w.build());
    };
    docwriter::DocumentLayout noStore;
    noStore.thirdPartyStore = false;
    docwriter::CompoundWriter noGlisten = docwriter::BuildDocument({});
    docwriter::CompoundWriter noStream = docwriter::BuildDocument({});
    noStream.addStorage("ThirdPtyStore/Glisten");
    const std::string nulls[] = {
        docs.file("text.ilfprt", Bytes(700, 'x')),
        doc("new.ilfprt", docwriter::ShaderDataDocument(sample, 5001)),
        doc("old.ilfprt", docwriter::ShaderDataDocument(sample, 5000, 628)),
        doc("oldmodel.ilfprt", docwriter::ShaderDataDocument(sample, 628, 0)),
        doc("nostore.ilfprt", docwriter::BuildDocument(noStore)),
        doc("noglisten.ilfprt", noGlisten),
        doc("nostream.ilfprt", noStream),
        docs.path() + "/missing.ilfprt",
    };
    LogCapture log;
    for (const std::string& path : nulls) {
        SCOPED_TRACE(path);
        EXPECT_EQ(GNData::ReadGlistenData(path.c_str()), nullptr);
        EXPECT_EQ(suDocStorageCache::size(), 0u);
    }

    std::string good = doc("good.ilfasm", docwriter::ShaderDataDocument(sample, 5000, 629));
    std::unique_ptr<GNData> read(GNData::ReadGlistenData(good.c_str()));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(suDocStorageCache::size(), 0u);
    EXPECT_EQ(Dump(*read), Dump(*ReadData(StreamWithSentinel(SampleAt(10)))));

    // A stream that ends inside a record: end of file to the caller, the
    // document gone from the cache (LeakSanitizer checks that nothing
    // leaked).
    Bytes cut(sample.begin(), sample.end() - 3);
    std::string damaged = doc("cut.ilfprt", docwriter::ShaderDataDocument(cut));
    try {
        GNData::ReadGlistenData(damaged.c_str());
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    EXPECT_EQ(suDocStorageCache::size(), 0u);

    // Writing is not offered: false, and the document stays as it was.
    Bytes before = ReadFileBytes(good);
    EXPECT_FALSE(GNData::WriteGlistenData(good.c_str(), read.get()));
    EXPECT_EQ(ReadFileBytes(good), before);
}

TEST(SceneData, ILFileExistsKeepsAnotherReadersDocument)
{
    TempFolder docs;
    std::string doc = docs.file("a.ilfprt", docwriter::BuildDocument({}).build());
    std::string text = docs.file("b.ilfprt", Bytes(600, 't'));
    EXPECT_TRUE(GNData::ILFileExists(doc.c_str()));
    EXPECT_FALSE(GNData::ILFileExists(text.c_str()));
    EXPECT_EQ(suDocStorageCache::size(), 0u);

    std::shared_ptr<suDocStorage_c> held = suDocStorageCache::open(suAnsiToWide(doc), false);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(GNData::ILFileExists(doc.c_str()));
    EXPECT_EQ(suDocStorageCache::lookup(suAnsiToWide(doc)), held);
    suDocStorageCache::remove(suAnsiToWide(doc));
}

TEST(SceneData, ClassDefaultsOwnershipAndCopies)
{
    GNMaskMaterial mask;
    EXPECT_TRUE(mask.getAdvMaterialIsSet());
    EXPECT_FALSE(mask.getMaterialAtRoot());
    mask.addStringTag(2, "b");
    mask.addStringTag(1, "a");
    EXPECT_EQ(mask.getStringTags()[0].getTag() + mask.getStringTags()[1].getTag(), "ba");

    GNEnvironmentMaterial env;
    for (float v :
         {env.getWhiteLevel(), env.getGamma(), env.getBloomThr(), env.getBloomRad(), env.getToneAmt()})
        EXPECT_EQ(v, -1.0e8f);
    EXPECT_FALSE(env.getClamp() || env.getBloom());

    GNCameraData camera;
    EXPECT_EQ(camera.getFocalLength(), -3.4028235e38f);
    EXPECT_EQ(camera.getProjType(), -1);
    EXPECT_EQ(camera.getFocusDist(), -1.0e8f);
    EXPECT_EQ(camera.getFStop(), -1.0e8f);
    EXPECT_EQ(camera.getFrameWidth() * 1000 + camera.getFrameHeight(), 100100);

    GNSceneData scene;
    EXPECT_EQ(scene.getFloor() + "/" + scene.getFloorType(), "ZX/shadow");
    EXPECT_TRUE(scene.getFloorVisibility());
    EXPECT_FALSE(scene.getEnvVisibility() || scene.getBkplVisibility() || scene.getFloorFlip());

    GNTextureInfo info;
    float triple[3] = {9, 9, 9};
    info.getScale(triple);
    EXPECT_EQ(triple[0] + triple[1] + triple[2], 0.0f);
    EXPECT_EQ(info.getProjectionAxis(), 2);
    EXPECT_EQ(info.getProjectionType(), 0);
    EXPECT_EQ(info.getHorizontalWrap() * info.getVerticalWrap(), 1.0f);

    GNData data;
    EXPECT_EQ(data.getStorageVersion(), 1u);
    EXPECT_FALSE(data.hasCameraData() || data.hasSceneData());
    auto* first = new GNCameraData;
    data.setCameraData(first);
    data.setCameraData(first); // the same pointer: kept
    EXPECT_EQ(data.getCameraData(), first);
    first->setTarget(3);
    data.setCameraData(new GNCameraData); // the old one is deleted (LeakSanitizer)
    data.getCameraData()->setTarget(4);
    data.setSceneData(new GNSceneData);
    data.getSceneData()->setFloor("YZ");

    GNData copy(data), assigned;
    assigned = data;
    for (GNData* d : {&copy, &assigned}) {
        EXPECT_NE(d->getCameraData(), data.getCameraData());
        EXPECT_NE(d->getSceneData(), data.getSceneData());
        EXPECT_EQ(d->getCameraData()->getTarget(), 4.0f);
        EXPECT_EQ(d->getSceneData()->getFloor(), "YZ");
    }
}
