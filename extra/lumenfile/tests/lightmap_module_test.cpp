// lumenfile.zt in the engine's own plug-in host and image library: "*.ies"
// and "*.ldt" files load through ImageLoad as 256 x 256 light maps with the
// format the host records and the loaders' attributes.
#include <gtest/gtest.h>

#include <string>

#include <ies_maker.h>
#include <ldt_maker.h>
#include <sollum/host.h>
#include <sollum/image.h>
#include <sollum/imageattr.h>
#include <sollum/imagecache.h>
#include <sollum/imagefile.h>
#include <sollum/xcom.h>
#include <ztfake/folder.h>

namespace {

class LightMapModule : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(ImageStartup(), 1);
        ASSERT_EQ(HostAddModule(LUMENFILE_MODULE, nullptr, 0), 2);
    }
    static void TearDownTestSuite() { ImageShutdown(); }
    void TearDown() override { ILoadCachePurgeImmediate(nullptr); }

    ztfake::TempFolder dir;
};

TEST_F(LightMapModule, ProfilesLoadAsFloatLightMapsWithTheirFormat)
{
    dir.write("lamp.ies", iesmake::IesText().text());
    dir.write("lamp.ldt", ldtmake::Ldt().text("\r\n"));
    for (const auto& [file, format, name] :
         {std::tuple{"lamp.ies", "ies", ""}, std::tuple{"lamp.ldt", "EULUMDAT", "Lamp"}}) {
        const std::string path = dir.path(file);
        void* image = ImageLoad(path.c_str(), nullptr);
        ASSERT_NE(image, nullptr) << file;
        EXPECT_EQ(ImageGetFormat(image), ZT_PIXFMT_FGREY);
        EXPECT_EQ(ImageWidth(image), 256);
        EXPECT_EQ(ImageHeight(image), 256);
        EXPECT_STREQ(ImageGetLoadFormat(image), format);
        const char* text = nullptr;
        ASSERT_GE(ImageFindAttribute(image, ".FileFormat", "string", &text), 0) << file;
        EXPECT_STREQ(text, format);
        ASSERT_GE(ImageFindAttribute(image, "Luminaire.Name", "string", &text), 0) << file;
        EXPECT_EQ(std::string(text), *name ? std::string(name) : path);
        double lumens = 0.0;
        EXPECT_GE(ImageFindAttribute(image, "LightMap.Lumens", "float", &lumens), 0) << file;
        EXPECT_GT(lumens, 0.0);
        float top = 0.0f;
        ASSERT_EQ(ImageGetPixel(image, 0, 0, ZT_PIXFMT_FGREY, &top), ZTe_OK);
        EXPECT_FLOAT_EQ(top, 1.0f) << file << ": the peak looks straight down";
        XObjectRelease(image);
    }
    dir.write("broken.ldt", "Maker\n7\n");
    EXPECT_EQ(ImageLoad(dir.path("broken.ldt").c_str(), nullptr), nullptr);
}

} // namespace
