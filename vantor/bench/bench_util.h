// bench_util.h -- a configuration database for the benchmarks: a user
// database in a temporary folder, with the system folders pointed into it,
// holding the configuration text given; removed with the object. And the
// window manager started headless for the life of an object.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <sollum/ckpt.h>
#include <sollum/config.h>
#include <sollum/path.h>
#include <sollum/zezefile.h>

#include <lingra/lang.h>

#include <vantor/awin.h>

struct BenchDatabase
{
    std::string folder;

    // body: the elements inside <configuration>.
    explicit BenchDatabase(const std::string& body)
    {
        static bool s_frames = false; // the benchmark thread's checkpoint stack, once
        if (!s_frames)
            CkptInitialize();
        s_frames = true;
        LingraSetLanguage("en_US");
        char pattern[] = "/tmp/vbenchXXXXXX";
        folder = mkdtemp(pattern);
        for (const char* sub : {"res", "module", "user"})
            std::filesystem::create_directories(folder + "/" + sub);
        FileSetSystemPath(ZEZE_SYSPATH_RESOURCE, (folder + "/res").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_MODULE, (folder + "/module").c_str());
        FileSetSystemPath(ZEZE_SYSPATH_USER, (folder + "/user").c_str());
        const std::string file = folder + "/user.cfg";
        FILE* f = fopen(file.c_str(), "w");
        fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<configuration>\n%s</configuration>\n",
                body.c_str());
        fclose(f);
        ConfigSetDatabase("", "", file.c_str());
    }
    ~BenchDatabase()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;
};

struct BenchHeadless
{
    BenchHeadless()
    {
        static bool s_frames = false;
        if (!s_frames)
            CkptInitialize();
        s_frames = true;
        ConfigSetDatabase("", "", "");
        WManSetHeadless(1);
        WManStartup();
    }
    ~BenchHeadless() { WManShutdown(); }
    BenchHeadless(const BenchHeadless&) = delete;
    BenchHeadless& operator=(const BenchHeadless&) = delete;
};
