// make_seeds.cpp -- writes the seeds of the fuzz targets with the
// test-document writer: tallyreel_fuzz_seeds FOLDER makes FOLDER/doc/*.ilfprt
// (documents written from the descriptions NAME.txt beside the committed
// seeds, and appdata.ilfprt with OLE items and scene data), FOLDER/implode/*.bin (implode data of every coding and dictionary
// size) and FOLDER/object/*.bin (two bytes choosing the version and the
// reader, then objects of the registered classes, materials or decal
// records), and FOLDER/displists/*.bin ("DisplayLists" streams).
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <functional>
#include <string>

#include <docwriter/compress.h>
#include <docwriter/describe.h>
#include <docwriter/displistrecords.h>
#include <docwriter/document.h>
#include <docwriter/linefontrecords.h>
#include <docwriter/olerecords.h>
#include <docwriter/scenerecords.h>
#include <docwriter/records.h>
#include <docwriter/scenedata.h>
#include <docwriter/tessrecords.h>

using docwriter::ArchiveWriter;
using docwriter::Bytes;

namespace {

bool Save(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

Bytes Versioned(unsigned version, const std::function<void(ArchiveWriter&)>& write)
{
    ArchiveWriter w;
    w.u16(uint16_t(version));
    write(w);
    return w.bytes();
}

// Writes FOLDER/doc/NAME.ilfprt from the description NAME.txt.
bool SaveDocument(const std::string& folder, const std::string& name)
{
    std::ifstream in(std::string(SEED_DESCRIPTIONS) + "/" + name + ".txt");
    if (!in)
        return false;
    std::stringstream text;
    text << in.rdbuf();
    try {
        return docwriter::Describe(text.str()).write(folder + "/doc/" + name + ".ilfprt");
    } catch (const std::exception& e) {
        fprintf(stderr, "tallyreel_fuzz_seeds: %s.txt: %s\n", name.c_str(), e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: tallyreel_fuzz_seeds FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    bool ok = true;
    for (const char* name : {"part", "implode", "zlb", "oleitems"})
        ok &= SaveDocument(folder, name);
    Bytes sample = docwriter::SamplePlain(6000, 5);
    for (int coding : {0, 1})
        for (int dict : {4, 5, 6})
            ok &= Save(folder + "/implode/c" + std::to_string(coding) + "d" + std::to_string(dict) + ".bin",
                       docwriter::Implode(sample, coding, dict));
    ok &= Save(folder + "/implode/example.bin", {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F});

    for (unsigned v : {1281u, 2070u, 3928u}) {
        ok &=
            Save(folder + "/object/configs" + std::to_string(v) + ".bin", Versioned(v, [&](ArchiveWriter& w) {
                     docwriter::WriteConfigHeaders(w, {{u"Default", 1}, {u"Other", 2}}, v);
                 }));
    }
    for (unsigned v : {437u, 1300u, 5000u}) {
        ok &= Save(folder + "/object/modelenv" + std::to_string(v) + ".bin",
                   Versioned(v, [&](ArchiveWriter& w) {
                       docwriter::ModelEnvForm env;
                       env.name = u"Model";
                       env.mainLayout = docwriter::SampleSplitter(2, 2);
                       env.secondLayout = docwriter::SampleSplitter(1, 1, 0xFFFF);
                       docwriter::WriteModelEnv(w, env, v);
                   }));
    }
    ok &= Save(folder + "/object/names.bin", Versioned(5000, [](ArchiveWriter& w) {
                   uint32_t first = w.beginObject("moNodeName_c");
                   w.wideString(u"Sketch1");
                   docwriter::WriteSplitter(w, docwriter::SampleSplitter(3, 2), 5000);
                   w.reference(first);
               }));
    ok &= Save(folder + "/object/array.bin", Versioned(5000, [](ArchiveWriter& w) {
                   w.beginObject("suObArray", 1);
                   w.count(2);
                   uint32_t name = w.beginObject("moNodeName_c");
                   w.wideString(u"a");
                   w.reference(name);
               }));
    // Lights of every class, materials (reader 1) and decal records (reader 2).
    for (unsigned v : {1063u, 3300u, 5000u}) {
        ok &=
            Save(folder + "/object/lights" + std::to_string(v) + ".bin", Versioned(v, [&](ArchiveWriter& w) {
                     for (const char* c : {"moLight_c", "moAmbientLight_c", "moDirectionLight_c",
                                           "moSpotLight_c", "moPointLight_c", "moEyeLight_c"})
                         docwriter::WriteLight(w, docwriter::SampleLight(c), v);
                 }));
        ok &= Save(folder + "/object/material" + std::to_string(v) + ".bin",
                   Versioned(6000 + v, [&](ArchiveWriter& w) {
                       docwriter::WriteMaterial(w, docwriter::SampleMaterial(), v);
                       docwriter::WriteMaterial(w, docwriter::MaterialForm(), v);
                   }));
        ok &= Save(folder + "/object/decal" + std::to_string(v) + ".bin",
                   Versioned(12000 + v, [&](ArchiveWriter& w) {
                       docwriter::WriteDecalRecord(w, docwriter::SampleDecalRecord(), v);
                   }));
    }
    for (unsigned v : {0u, 3u, 6u, 10u}) {
        docwriter::ShaderDataForm form = docwriter::SampleShaderData();
        form.version = v;
        if (v == 6)
            form.camera->views = {{u"C:\\Views\\front.view", Bytes{1, 2, 3}, std::nullopt}};
        ok &= Save(folder + "/scenedata/v" + std::to_string(v) + ".bin", docwriter::WriteShaderData(form));
    }
    docwriter::TestImage image{3, 2, Bytes(24, 0x40)};
    uint8_t flag = 1;
    auto withFlag = [&](Bytes b) {
        b.insert(b.begin(), flag);
        return b;
    };
    ok &= Save(folder + "/image/a.bmp", withFlag(docwriter::WriteBmp(image, true)));
    ok &= Save(folder + "/image/b.png", withFlag(docwriter::WritePng(image)));
    ok &= Save(folder + "/image/c.tga", withFlag(docwriter::WriteTga(image)));
    ok &= Save(folder + "/image/d.tif", withFlag(docwriter::WriteTiff(image)));
    ok &= Save(folder + "/image/e.jpg", withFlag(docwriter::WriteJpeg(image)));
    ok &= Save(folder + "/image/f.gif",
               withFlag(docwriter::WriteGif(3, 2, {0, 1, 0, 1, 0, 1}, {255, 0, 0, 0, 0, 255})));
    // Tessellated parts (objects) and stored arrays (reader 3).
    for (unsigned v : {1200u, 2600u, 3000u, 4300u, 5000u}) {
        ok &= Save(folder + "/object/tessellated" + std::to_string(v) + ".bin",
                   Versioned(v, [&](ArchiveWriter& w) {
                       docwriter::PartForm p;
                       p.bodies.resize(2);
                       p.bodies[0].faces = {docwriter::SampleFace(4, 1), docwriter::SampleFace(3, 2)};
                       p.bodies[0].props = {{-1, docwriter::SampleVisualProperties()}};
                       p.visualProperties = {{-1, docwriter::SampleVisualProperties()}};
                       p.listA = {1};
                       p.listB = {2};
                       docwriter::WritePart(w, p, v);
                   }));
    }
    ok &= Save(folder + "/object/dynarray.bin", Versioned(18000, [](ArchiveWriter& w) {
                   docwriter::WriteStoredArray(w, docwriter::IntArray({1, 2, 3}));
                   docwriter::WriteStoredArray(w, docwriter::StoredArrayForm{});
                   docwriter::WriteStoredArray(w, docwriter::FloatArray({1, 2, 3, 4, 5, 6}, 3));
               }));
    // Component line fonts, line styles and sketch pictures (objects), and
    // line-font entries, attributes and style lists (reader 4).
    for (unsigned v : {1094u, 2138u, 2664u, 3450u, 5000u}) {
        ok &= Save(folder + "/object/linefont" + std::to_string(v) + ".bin",
                   Versioned(v, [&](ArchiveWriter& w) {
                       docwriter::HolderForm h;
                       h.property = docwriter::SampleComponentProperty();
                       h.numbers = {1, 2};
                       docwriter::WriteComponentPropertyHolder(w, h, v);
                       docwriter::WriteLineStyle(w, {u"DASH", u"Dashed", {0.25, -0.125}, 0});
                       docwriter::WriteSketchBitmap(w, docwriter::SampleSketchBitmap(3, 2), v);
                   }));
        ok &= Save(folder + "/object/lfentry" + std::to_string(v) + ".bin",
                   Versioned(24000 + v, [&](ArchiveWriter& w) {
                       docwriter::WriteLFEntry(w, {u"BLANK", {2, 1.0f, 2}, 3, 1}, v);
                       docwriter::WriteLineAttributes(w, {1, 2, 1, 0xFF, 3, {4, 1.0f, 4}}, v);
                       w.i32(1);
                       docwriter::WriteLineStyle(w, {u"S", u"s", {1}, 1});
                   }));
    }
    // Renderer materials and scene settings (objects), and scenes with one
    // wall of each type (reader 5).
    for (unsigned v : {3575u, 3870u, 4478u, 5000u}) {
        ok &= Save(folder + "/object/vxmaterial" + std::to_string(v) + ".bin",
                   Versioned(v, [&](ArchiveWriter& w) {
                       docwriter::RendererMaterialForm m;
                       m.textureFile = u"wood.jpg";
                       m.listNodes1 = 1;
                       docwriter::WriteRendererMaterial(w, m, v);
                       docwriter::WriteSceneSettings(w, *docwriter::SampleRendererScene(v).settings, v);
                   }));
        ok &= Save(folder + "/object/scene" + std::to_string(v) + ".bin",
                   Versioned(30000 + v, [&](ArchiveWriter& w) {
                       docwriter::WriteRendererScene(w, docwriter::SampleRendererScene(v), v);
                       for (int32_t type = 1; type <= 3; type++) {
                           docwriter::WallForm wall = docwriter::SampleWall(v);
                           wall.type = type;
                           docwriter::WriteWall(w, wall, v);
                       }
                   }));
    }
    // "DisplayLists" streams (four version bytes first) on both sides of
    // the versions the stream distinguishes.
    for (unsigned v : {772u, 1900u, 2374u, 3229u, 3935u, 4590u, 5000u}) {
        Bytes b{uint8_t(v), uint8_t(v >> 8), 0, 0};
        Bytes lists = docwriter::WriteDisplayLists(docwriter::SampleDisplayLists(v), v);
        b.insert(b.end(), lists.begin(), lists.end());
        ok &= Save(folder + "/displists/v" + std::to_string(v) + ".bin", b);
    }
    // A part document with OLE items and the application's scene data, for
    // the document reader and the data store.
    {
        docwriter::CompoundWriter doc =
            docwriter::ShaderDataDocument(docwriter::WriteShaderData(docwriter::SampleShaderData()));
        std::vector<docwriter::OleItemForm> items(3);
        items[1].className = "CVisioItem";
        items[1].itemNumber = 2;
        items[2].className = "CBaseRectItem";
        items[2].itemNumber = 3;
        doc.addStream("Contents/OleItems", docwriter::OleItemsStream(items, 5000));
        ok &= doc.write(folder + "/doc/appdata.ilfprt");
    }
    if (!ok)
        fprintf(
            stderr,
            "tallyreel_fuzz_seeds: cannot write the seeds (make FOLDER/doc, FOLDER/implode, FOLDER/object, "
            "FOLDER/scenedata, FOLDER/image and FOLDER/displists)\n");
    return ok ? 0 : 1;
}
