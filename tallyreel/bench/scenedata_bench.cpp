// scenedata_bench.cpp -- images, decal masks and the scene data stream.
//   DecodeResizeJpeg / ConvertResizeBaseline: a 4000 x 4000 JPEG read at
//     2048 x 2048 through gnh_GetBitmapDataFromFile, against ImageMagick's
//     `convert FILE -resize 2048x2048 OUT.bmp` of the same file.
//   MaskCombine / MaskLoopBaseline: two 2048 x 2048 images (image and mask)
//     combined by generateNewImageUsingMaskFile without its cache (a new
//     image name every round; includes reading both files and saving),
//     against a plain loop that copies the mask's blue byte into the alpha
//     byte of an image in memory.
//   ReadShaderData / MemcpyShaderDataBaseline: a "ShaderData" stream of 10^4
//     mask materials read into a GNData, against memcpy of its bytes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <tallyreel/archive.h>
#include <tallyreel/bitmap.h>
#include <tallyreel/file.h>
#include <tallyreel/material.h>
#include <tallyreel/scenedata.h>
#include <tallyreel/storage.h>

#include <docwriter/scenedata.h>

namespace {

std::string BenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = suSystemTempFolder() + "/scenedata-bench.XXXXXX";
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

std::string WriteFile(const std::string& name, const docwriter::Bytes& bytes)
{
    std::string path = BenchFolder() + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

docwriter::TestImage Gradient(int side)
{
    docwriter::TestImage image{side, side, docwriter::Bytes(size_t(side) * side * 4)};
    for (size_t i = 0; i < image.pixels.size(); i++)
        image.pixels[i] = uint8_t((i * 7) >> 6);
    return image;
}

const std::string& BigJpeg()
{
    static const std::string path = WriteFile("big.jpg", docwriter::WriteJpeg(Gradient(4000)));
    return path;
}

void DecodeResizeJpeg(benchmark::State& state)
{
    CString path = suAnsiToWide(BigJpeg());
    for (auto _ : state) {
        int w, h, stride;
        uint8_t* pixels = nullptr;
        if (!gnh_GetBitmapDataFromFile(path, w, h, stride, &pixels, 0, nullptr, nullptr))
            state.SkipWithError("no image");
        delete[] pixels;
    }
}
BENCHMARK(DecodeResizeJpeg)->Unit(benchmark::kMillisecond);

void ConvertResizeBaseline(benchmark::State& state)
{
    std::string command = "convert '" + BigJpeg() + "' -resize 2048x2048 '" + BenchFolder() + "/out.bmp'";
    for (auto _ : state) {
        if (system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
    }
}
BENCHMARK(ConvertResizeBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void MaskCombine(benchmark::State& state)
{
    gnh_SetTempBMPFolder(gnh_MakeTempBMPFolder());
    docwriter::Bytes image = docwriter::WriteBmp(Gradient(2048), false);
    std::string mask = WriteFile("mask.bmp", docwriter::WriteBmp(Gradient(2048), false));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string name = WriteFile("image" + std::to_string(round++) + ".bmp", image);
        gnh_ClearTempBMPFiles();
        state.ResumeTiming();
        dlDecal decal;
        decal.Texture.FileName = suAnsiToWide(name);
        decal.generateNewImageUsingMaskFile(CString(), suAnsiToWide(mask), false);
        state.PauseTiming();
        unlink(name.c_str());
        state.ResumeTiming();
    }
    gnh_ClearTempBMPFiles();
    gnh_SetTempBMPFolder(CString());
}
BENCHMARK(MaskCombine)->Unit(benchmark::kMillisecond);

void MaskLoopBaseline(benchmark::State& state)
{
    docwriter::TestImage image = Gradient(2048), mask = Gradient(2048);
    for (auto _ : state) {
        for (size_t i = 0; i < image.pixels.size(); i += 4)
            image.pixels[i + 3] = mask.pixels[i];
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(MaskLoopBaseline)->Unit(benchmark::kMillisecond);

const docwriter::Bytes& ShaderBytes()
{
    static const docwriter::Bytes bytes = [] {
        docwriter::ShaderDataForm form = docwriter::SampleShaderData();
        docwriter::MaskMaterialForm m = form.masks[0];
        form.masks.assign(10000, m);
        return docwriter::WriteShaderData(form);
    }();
    return bytes;
}

void ReadShaderData(benchmark::State& state)
{
    setenv("XDG_CONFIG_HOME", BenchFolder().c_str(), 1);
    const docwriter::Bytes& bytes = ShaderBytes();
    CMemFile file;
    file.Write(bytes.data(), bytes.size());
    for (auto _ : state) {
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        GNArchive g(ar, GNData::kStoredVersion);
        GNData data;
        data.serialize(g);
        benchmark::DoNotOptimize(data.getMaskMaterials().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadShaderData)->Unit(benchmark::kMillisecond);

void MemcpyShaderDataBaseline(benchmark::State& state)
{
    const docwriter::Bytes& bytes = ShaderBytes();
    docwriter::Bytes copy(bytes.size());
    for (auto _ : state) {
        memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(MemcpyShaderDataBaseline)->Unit(benchmark::kMillisecond);

} // namespace
