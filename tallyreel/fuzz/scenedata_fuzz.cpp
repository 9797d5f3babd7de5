// scenedata_fuzz.cpp -- libFuzzer target for the "ShaderData" stream: the
// bytes are read as one GNData; custom views go to a private folder
// (XDG_CONFIG_HOME is pointed at a fresh temporary folder at start-up).
// Every input must end in data or an archive exception, never a crash, a
// hang or a leak. Commands: see document_fuzz.cpp; seeds in
// tallyreel/fuzz/seeds/scenedata (made by tallyreel_fuzz_seeds).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <tallyreel/archive.h>
#include <tallyreel/file.h>
#include <tallyreel/runtime.h>
#include <tallyreel/scenedata.h>
#include <tallyreel/storage.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        suSetLogSink([](void*, const char*) {}, nullptr);
        std::string pattern = suSystemTempFolder() + "/scenedata-fuzz.XXXXXX";
        if (char* made = mkdtemp(pattern.data()))
            setenv("XDG_CONFIG_HOME", made, 1);
        return true;
    }();
    (void)ready;
    CMemFile file;
    file.Write(data, size);
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    GNArchive g(ar, GNData::kStoredVersion);
    try {
        GNData d;
        d.serialize(g);
    } catch (const CException&) {}
    return 0;
}
