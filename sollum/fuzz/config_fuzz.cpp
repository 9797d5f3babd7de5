// config_fuzz.cpp -- libFuzzer target for the configuration file reader.
// The first input byte picks where the rest goes: 0 mod 3, the user
// configuration itself; 1, a file of the resource folder that the user
// configuration imports (so its imports, kits and cycles meet the folder
// rules too); 2, the body of such a file nested inside (byte / 3) mod 64
// value elements, so that the reader's nesting limit is met from every
// depth. The database then starts, reads what it can, merges and stops.
// Every input must end in values or a logged failure, never a crash, a
// hang or a read out of bounds.
//
// Build and run as block_fuzz.cpp describes, with the target sollum_config_fuzz:
//   cmake --build build/fuzz --target sollum_config_fuzz
//   mkdir -p build/fuzz/config-corpus
//   build/fuzz/bin/sollum_config_fuzz build/fuzz/config-corpus sollum/fuzz/config-seeds -max_total_time=300
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/debug.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

namespace {

void WriteAll(const std::string& path, const std::string& text)
{
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

// A folder of this process with the resource, module, user and prefs
// folders the database imports.
const std::string& Folder()
{
    static const std::string folder = [] {
        CkptInitialize();
        DBenable(0);
        char pattern[] = "/tmp/config_fuzz_XXXXXX";
        const std::string made = mkdtemp(pattern) ? pattern : "/tmp";
        for (const char* sub : {"/res", "/module", "/user", "/prefs"})
            mkdir((made + sub).c_str(), 0755);
        FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (made + "/res").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_MODULE, (made + "/module").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_USER, (made + "/user").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_PREFS, (made + "/prefs").c_str());
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string& folder = Folder();
    const std::string user = folder + "/user.cfg";
    const std::string imported = folder + "/res/fuzz.cfg";
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        WriteAll(user, bytes);
        WriteAll(imported, "");
        break;
    case 1:
        WriteAll(user, "<configuration><import>resource:</import></configuration>");
        WriteAll(imported, bytes);
        break;
    default: {
        const int depth = data[0] / 3 % 64;
        std::string text = "<configuration>";
        for (int i = 0; i < depth; ++i)
            text += "<atom type=\"n\">";
        text += bytes;
        for (int i = 0; i < depth; ++i)
            text += "</atom>";
        WriteAll(user, "<configuration><import>resource:</import></configuration>");
        WriteAll(imported, text + "</configuration>");
        break;
    }
    }
    ConfigSetDatabase("", "", user.c_str());
    if (ConfigStartup()) {
        ConfigParm* n = ConfigAddParm(nullptr, "n", CONFIG_ATOM, "s");
        ConfigParm* list = ConfigAddParm(nullptr, "list", CONFIG_LIST, "fff");
        ConfigParm* hash = ConfigAddParm(nullptr, "hash", CONFIG_HASH, "sif");
        ConfigMasterEnable();
        ConfigRawGet(ConfigFindAtom(nullptr, n, 0));
        double v[3];
        for (int i = 0, count = ConfigListCount(nullptr, list); i < count && i < 64; ++i)
            ConfigGet(ConfigListByIndex(nullptr, list, i), &v[0], &v[1], &v[2]);
        ConfigHashCount(nullptr, hash);
        ConfigShutdown();
    }
    CkptLatchCode();
    if (CkptLevel() != -1)
        __builtin_trap(); // a frame left open
    return 0;
}
