// The loaders "ies" and "EULumDat" of lumenfile.zt, loaded with dlopen and
// driven as the host drives them against the fake engine: registration and
// tags, the request a recognition fills, the light maps of the worked
// examples, the attributes, the monitor, and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <ies_maker.h>
#include <ldt_maker.h>
#include <ztfake/engine.h>
#include <ztfake/folder.h>
#include <ztfake/plugin.h>
#include <ztfake/services.h>

namespace {

using iesmake::IesText;
using ldtmake::Ldt;
using Tags = std::vector<std::pair<std::string, std::string>>;

const ZtGUID kLoader = ztfake::Guid(ZT_GUID_LOADER);
const double kRound = 0.7853981635;

std::string Join(const std::vector<double>& values)
{
    std::ostringstream out;
    for (size_t i = 0; i < values.size(); ++i)
        out << (i ? " " : "") << values[i];
    return out.str() + "\n";
}

// An IES file of the angles, candela(h, v) for each pair.
IesText Table(const std::vector<double>& vertical, const std::vector<double>& horizontal,
              const std::function<double(size_t, size_t)>& candela)
{
    IesText t;
    t.header = "1 1000 1 " + std::to_string(vertical.size()) + " " + std::to_string(horizontal.size())
        + " 1 2 0.5 0.6 0.1\n";
    t.vertical = Join(vertical);
    t.horizontal = Join(horizontal);
    t.candela.clear();
    for (size_t h = 0; h < horizontal.size(); ++h) {
        std::vector<double> row;
        for (size_t v = 0; v < vertical.size(); ++v)
            row.push_back(candela(h, v));
        t.candela += Join(row);
    }
    return t;
}

// A float image that offers IZtImageWrite alone: no attribute set.
class BareImage : public ztfake::Object
{
public:
    BareImage()
        : Object("image.bare")
        , pixels(256 * 256, -1.0f)
    {
        static const IZtImageWriteTable table = [] {
            IZtImageWriteTable t{};
            t.Query = &Object::Query;
            t.AddRef = &Object::AddRef;
            t.Release = &Object::Release;
            t.Size = [](void*, int* w, int* h) { *w = *h = 256; };
            t.Format = [](void*) { return ZT_PIXFMT_FGREY; };
            t.AddAttribute = [](void*, const char*, const char*, uint32_t*) { return ZTe_NOTIMPL; };
            t.SetPixel = [](void*, int, int, int, const void*) { return ZTe_NOTIMPL; };
            t.SetLine = [](void* self, int y, int format, const void* data) {
                if (format != ZT_PIXFMT_FGREY)
                    return ZTe_FAILED;
                auto* image = static_cast<BareImage*>(Object::of(self));
                memcpy(&image->pixels[static_cast<size_t>(y) * 256], data, 256 * sizeof(float));
                return ZTe_OK;
            };
            return t;
        }();
        add(ztfake::Guid(ZT_GUID_IMAGEWRITE), &table);
    }
    std::vector<float> pixels;
};

class LightMap : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }

    ztfake::LoadRun Load(const char* server, const std::string& bytes, const char* name,
                         void* monitor = nullptr)
    {
        dir.write(name, bytes);
        ztfake::Hold loader(plugin.spawn(server, kLoader));
        testing::internal::CaptureStderr();
        ztfake::LoadRun run = ztfake::RunLoader(loader.get(), dir.path(name).c_str(), monitor);
        err = testing::internal::GetCapturedStderr();
        return run;
    }
    ztfake::LoadRun Ies(const IesText& t, void* monitor = nullptr)
    {
        return Load("ies", t.text(), "lamp.ies", monitor);
    }
    ztfake::LoadRun Ldt(const ldtmake::Ldt& l, void* monitor = nullptr)
    {
        return Load("EULumDat", l.text(), "lamp.ldt", monitor);
    }
    static float At(const ztfake::LoadRun& run, int x, int y) { return run.image->pixel(x, y)[0]; }
    static double Attr(const ztfake::LoadRun& run, const char* name)
    {
        const ztfake::Attribute* a = run.image->attribute(name);
        EXPECT_NE(a, nullptr) << name;
        return a ? a->number : -1.0;
    }

    ztfake::Engine engine;
    ztfake::PluginFile plugin{LUMENFILE_MODULE, engine};
    ztfake::TempFolder dir;
    std::string err;
};

TEST_F(LightMap, TwoLoadersAreRegisteredInOrderWithTheirTags)
{
    const auto servers = plugin.servers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].first, "ies");
    EXPECT_EQ(servers[1].first, "EULumDat");
    for (const auto& [name, pattern] : {std::pair{"ies", "*.ies"}, std::pair{"EULumDat", "*.ldt"}}) {
        ztfake::Hold loader(plugin.spawn(name, kLoader));
        EXPECT_EQ(ztfake::Tags(loader.get()),
                  (Tags{{"loader.classList", "image"}, {"loader.dosPattern", pattern}}))
            << "a count of 2 and no user name";
    }
}

TEST_F(LightMap, RecognitionAsksForA256SquareFloatImageAndNamesTheFormat)
{
    dir.write("lamp.ies", IesText().text());
    dir.write("lamp.ldt", ldtmake::Ldt().text());
    // Cleanup releases the IES profile; the EULUMDAT loader has none (the
    // base's answer).
    for (const auto& [server, file, format, cleaned] :
         {std::tuple{"ies", "lamp.ies", "ies", ZTe_OK},
          std::tuple{"EULumDat", "lamp.ldt", "EULUMDAT", ZTe_NOTIMPL}}) {
        ztfake::Hold instance(plugin.spawn(server, kLoader));
        void* out = nullptr;
        static_cast<IZtUnknown*>(instance.get())->table->Query(instance.get(), &kLoader, &out);
        auto* loader = static_cast<IZtLoader*>(out);
        const std::string path = dir.path(file);
        ZtLoadRequest request{};
        request.path = path.c_str();
        request.loaderWord = 1;
        ASSERT_EQ(loader->table->Recognize(loader, &request), ZTe_OK) << server;
        EXPECT_EQ(request.klass, engine.guids().lookup("image"));
        EXPECT_EQ(request.loaderWord, 0u) << "the host makes the image";
        EXPECT_STREQ(request.format, format);
        const auto* target = static_cast<const int32_t*>(request.targetInfo);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(std::vector<int32_t>(target, target + 4),
                  (std::vector<int32_t>{ZT_PIXFMT_FGREY, 256, 256, 0}));
        EXPECT_EQ(loader->table->Cleanup(loader, &request), cleaned);
        ztfake::ReleaseIfc(loader);
    }
}

TEST_F(LightMap, IesMapsFollowTheStoredPartOfTheCircle)
{
    // Candela 100 + 10 h + v: every plane and angle has its own value.
    auto value = [](size_t h, size_t v) {
        return 100.0 + 10.0 * static_cast<double>(h) + static_cast<double>(v);
    };
    const std::vector<double> vertical = {0, 90, 180};

    ztfake::LoadRun one = Ies(Table(vertical, {0}, value));
    ASSERT_EQ(one.loaded, ZTe_OK) << err;
    for (int y : {0, 64, 200})
        for (int x : {1, 100, 255})
            EXPECT_EQ(At(one, x, y), At(one, 0, y)) << "one plane: equal columns, " << x << "," << y;

    // A quadrant: 135, 225 and 315 degrees read the plane of 45.
    ztfake::LoadRun quadrant = Ies(Table(vertical, {0, 45, 90}, value));
    ASSERT_EQ(quadrant.loaded, ZTe_OK) << err;
    for (int x : {96, 160, 224})
        for (int y : {0, 100})
            EXPECT_EQ(At(quadrant, x, y), At(quadrant, 32, y)) << x << "," << y;
    EXPECT_FLOAT_EQ(At(quadrant, 32, 0), 110.0f / 122.0f);

    // Bilateral: 270 degrees reads the plane of 90.
    ztfake::LoadRun half = Ies(Table(vertical, {0, 90, 180}, value));
    ASSERT_EQ(half.loaded, ZTe_OK) << err;
    EXPECT_EQ(At(half, 192, 10), At(half, 64, 10));
    EXPECT_FLOAT_EQ(At(half, 192, 0), 110.0f / 122.0f);

    // A full circle ending at 345: 351.5625 degrees reads 8.4375.
    std::vector<double> circle;
    for (int a = 0; a <= 345; a += 15)
        circle.push_back(a);
    ztfake::LoadRun full = Ies(Table({0}, circle, value));
    ASSERT_EQ(full.loaded, ZTe_OK) << err;
    const double peak = 100.0 + 10.0 * 23;
    EXPECT_FLOAT_EQ(At(full, 250, 0), static_cast<float>((100.0 + 10.0 * 8.4375 / 15.0) / peak));
    EXPECT_FLOAT_EQ(At(full, 6, 0), static_cast<float>((100.0 + 10.0 * 8.4375 / 15.0) / peak));

    // Vertical angles from 90: every row above repeats the 90-degree row;
    // rows past the last angle repeat it too.
    ztfake::LoadRun lower = Ies(Table({90, 135, 180}, {0}, value));
    ASSERT_EQ(lower.loaded, ZTe_OK) << err;
    for (int y : {0, 50, 127})
        EXPECT_EQ(At(lower, 0, y), At(lower, 0, 128)) << y;
    EXPECT_FLOAT_EQ(At(lower, 0, 128), 100.0f / 102.0f);
    EXPECT_FLOAT_EQ(At(lower, 0, 160), 100.5f / 102.0f) << "interpolated at 112.5 degrees";
}

TEST_F(LightMap, IesAttributesAndTheScaleOfThePeak)
{
    IesText t =
        Table({0, 45, 90}, {0, 90}, [](size_t h, size_t v) { return h == 1 && v == 0 ? 1500.0 : 300.0; });
    t.header = "1 1000 1 3 2 1 1 -2 0 0.1\n"; // feet, width 2, length 0
    ztfake::LoadRun run = Ies(t);
    ASSERT_EQ(run.loaded, ZTe_OK) << err;
    EXPECT_EQ(Attr(run, "LightMap.Lumens"), 1500.0);
    EXPECT_DOUBLE_EQ(Attr(run, "Luminaire.Width"), 2 * 0.3048);
    EXPECT_DOUBLE_EQ(Attr(run, "Luminaire.Height"), 2 * 0.3048 * kRound);
    const ztfake::Attribute* name = run.image->attribute("Luminaire.Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, dir.path("lamp.ies"));
    EXPECT_EQ(run.image->attribute("Luminaire.Maker"), nullptr);
    float brightest = 0.0f;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            brightest = std::max(brightest, At(run, x, y));
    EXPECT_EQ(brightest, 1.0f) << "the peak is 1.0 and nothing exceeds it";
    EXPECT_FLOAT_EQ(At(run, 64, 0), 1.0f);

    // Metres: the dimensions as they are.
    t.header = "1 1000 1 3 2 1 2 0.5 0.25 0.1\n";
    ztfake::LoadRun metres = Ies(t);
    EXPECT_DOUBLE_EQ(Attr(metres, "Luminaire.Width"), 0.5);
    EXPECT_DOUBLE_EQ(Attr(metres, "Luminaire.Height"), 0.25);
}

TEST_F(LightMap, AMonitorThatRefusesAStepEndsAnIesLoadWithItsCode)
{
    auto* monitor = new ztfake::Monitor;
    monitor->abortAt(3);
    ztfake::LoadRun run = Ies(IesText(), monitor->first());
    EXPECT_EQ(run.loaded, ZTe_ABORT);
    EXPECT_EQ(run.cleaned, ZTe_OK);
    EXPECT_EQ(monitor->total(), 256u);
    EXPECT_EQ(monitor->steps(), 3);
    EXPECT_GT(At(run, 0, 2), 0.0f) << "the rows before are written";
    EXPECT_EQ(At(run, 0, 3), 0.0f) << "nothing after the refused step";
    monitor->release();

    // The EULUMDAT load cannot be stopped: it steps every row.
    auto* other = new ztfake::Monitor;
    other->abortAt(1);
    ztfake::LoadRun ldt = Ldt(ldtmake::Ldt(), other->first());
    EXPECT_EQ(ldt.loaded, ZTe_OK);
    EXPECT_EQ(other->total(), 256u);
    EXPECT_EQ(other->steps(), 256);
    other->release();
}

TEST_F(LightMap, EulumdatMapsUseTheFirstStoredPlaneUpToTheLastGamma)
{
    // Planes C0 and C180 differ; gamma 0, 45, 90 of 300, 200, 100 cd/klm.
    ztfake::LoadRun run = Ldt(ldtmake::Ldt());
    ASSERT_EQ(run.loaded, ZTe_OK);
    for (int y : {0, 32, 64, 128})
        for (int x : {1, 128, 255})
            EXPECT_EQ(At(run, x, y), At(run, 0, y)) << x << "," << y;
    EXPECT_FLOAT_EQ(At(run, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(At(run, 0, 32), 250.0f / 300.0f) << "22.5 degrees";
    EXPECT_FLOAT_EQ(At(run, 0, 128), 100.0f / 300.0f) << "90 degrees";
    for (int y : {129, 200, 255})
        EXPECT_EQ(At(run, 0, y), 0.0f) << "beyond the last gamma angle, " << y;

    // 300 cd/klm with 2000 lm of lamps is 600 cd: 150 lumens by this rule.
    EXPECT_DOUBLE_EQ(Attr(run, "LightMap.Lumens"), 150.0);
    EXPECT_DOUBLE_EQ(Attr(run, "Luminaire.Width"), 0.6 * kRound) << "a round area of 600 mm";
    EXPECT_DOUBLE_EQ(Attr(run, "Luminaire.Height"), 0.6);
    EXPECT_EQ(run.image->attribute("Luminaire.Name")->text, "Lamp");
    EXPECT_EQ(run.image->attribute("Luminaire.Maker")->text, "Maker");

    ldtmake::Ldt square;
    square.line(16) = "500";
    square.line(17) = "200";
    square.line(9) = "";
    square.line(1) = "";
    ztfake::LoadRun sq = Ldt(square);
    EXPECT_DOUBLE_EQ(Attr(sq, "Luminaire.Width"), 0.2);
    EXPECT_DOUBLE_EQ(Attr(sq, "Luminaire.Height"), 0.5);
    EXPECT_EQ(sq.image->attribute("Luminaire.Name"), nullptr);
    EXPECT_EQ(sq.image->attribute("Luminaire.Maker"), nullptr);

    // No light at all: every pixel 0, no lumens.
    ldtmake::Ldt dark;
    dark.intensities.assign(6, "0");
    ztfake::LoadRun none = Ldt(dark);
    ASSERT_EQ(none.loaded, ZTe_OK);
    EXPECT_EQ(At(none, 0, 0), 0.0f);
    EXPECT_EQ(none.image->attribute("LightMap.Lumens"), nullptr);
}

TEST_F(LightMap, RefusedFilesAreNotLoaded)
{
    IesText cut;
    cut.candela = "100 80\n";
    ztfake::LoadRun ies = Ies(cut);
    EXPECT_EQ(ies.recognized, ZTe_FAILED);
    EXPECT_EQ(ies.loaded, ZTe_FAILED);
    EXPECT_EQ(ies.cleaned, ZTe_OK);
    EXPECT_EQ(err, "ERROR: unexpected end of file " + dir.path("lamp.ies") + "\n");

    ldtmake::Ldt bad;
    bad.line(2) = "4";
    for (const std::string& bytes : {bad.text(), std::string()}) {
        ztfake::LoadRun ldt = Load("EULumDat", bytes, "lamp.ldt");
        EXPECT_EQ(ldt.recognized, ZTe_FAILED);
        EXPECT_EQ(ldt.loaded, ZTe_FAILED);
        EXPECT_EQ(err, "") << "no message";
    }
    ztfake::Hold loader(plugin.spawn("EULumDat", kLoader));
    EXPECT_EQ(ztfake::RunLoader(loader.get(), "").recognized, ZTe_FAILED);
    EXPECT_EQ(ztfake::RunLoader(loader.get(), dir.path("missing.ldt").c_str()).recognized, ZTe_FAILED);
}

TEST_F(LightMap, AnImageWithoutAttributesGetsRawCandela)
{
    dir.write("lamp.ies", IesText().text());
    ztfake::Hold instance(plugin.spawn("ies", kLoader));
    void* out = nullptr;
    static_cast<IZtUnknown*>(instance.get())->table->Query(instance.get(), &kLoader, &out);
    auto* loader = static_cast<IZtLoader*>(out);
    const std::string path = dir.path("lamp.ies");
    ZtLoadRequest request{};
    request.path = path.c_str();
    ASSERT_EQ(loader->table->Recognize(loader, &request), ZTe_OK);
    auto* image = new BareImage;
    EXPECT_EQ(loader->table->LoadInto(loader, &request, image->first()), ZTe_OK);
    EXPECT_EQ(image->pixels[0], 100.0f) << "the peak, unscaled";
    EXPECT_EQ(image->pixels[128 * 256], 60.0f) << "90 degrees";
    EXPECT_EQ(loader->table->Cleanup(loader, &request), ZTe_OK);
    image->release();
    ztfake::ReleaseIfc(loader);
}

} // namespace
