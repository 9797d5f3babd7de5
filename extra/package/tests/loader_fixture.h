// loader_fixture.h -- package.zt loaded with dlopen against the fake engine,
// with an install root of its own ("asset", "configs", "scripts" under
// install/), packages written by the tests, and their loads run as
// "app.load" runs them.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <archive_maker.h>
#include <ztfake/folder.h>
#include <ztfake/plugin.h>
#include <ztfake/services.h>

using Lines = std::vector<std::string>;
using archivemake::Entry;

class PackageLoads : public ::testing::Test
{
public:
    static std::string Manifest(const std::string& items)
    {
        return "<package version=\"5\">" + items + "</package>";
    }

protected:
    PackageLoads()
    {
        for (const char* folder : {"asset", "configs", "scripts"}) {
            const std::string path = Root() + "/" + folder;
            mkdir(Root().c_str(), 0777);
            mkdir(path.c_str(), 0777);
            files.setSystemPath(folder, path.c_str());
        }
        messages.setText("package.file.overwrite.dialog", "FileSaveOverwriteBody", "Replace %1?");
    }
    void SetUp() override { ASSERT_TRUE(plugin.loaded()) << plugin.error(); }

    std::string Root() const { return dir.path("install"); }
    // A package of the entries, with the manifest first when one is given.
    std::string Package(const std::vector<Entry>& entries, const std::string& manifest = "",
                        const char* name = "pack.lpk")
    {
        std::vector<Entry> all;
        if (!manifest.empty())
            all.push_back(archivemake::File("index.xml", manifest));
        all.insert(all.end(), entries.begin(), entries.end());
        const std::string path = dir.path(name);
        EXPECT_TRUE(archivemake::Write(path, all));
        return path;
    }
    ztfake::LoadRun Run(const std::string& path)
    {
        ztfake::Hold loader(plugin.spawn("Package", ztfake::Guid(ZT_GUID_LOADER)));
        return ztfake::RunSideEffectLoader(loader.get(), path.c_str());
    }
    // The load's result; cleanup follows it.
    ZTresult Load(const std::string& path)
    {
        ztfake::LoadRun run = Run(path);
        EXPECT_EQ(run.cleaned, ZTe_OK);
        return run.loaded;
    }
    // A file below the install root ("" when it cannot be read).
    std::string Installed(const std::string& relative) const { return dir.read("install/" + relative); }
    bool Exists(const std::string& relative) const
    {
        struct stat st;
        return lstat((Root() + "/" + relative).c_str(), &st) == 0;
    }
    // The log as "info: text" and "error: text", one per entry.
    Lines Log() const
    {
        Lines out;
        for (const ztfake::LogEntry* e : io.entries())
            for (const ztfake::LogEntry* c : e->children())
                out.push_back(std::string(e->type() == ZTe_INFO ? "info: " : "error: ") + c->text());
        return out;
    }
    static std::string Item(const char* tag, const std::string& target,
                            const std::vector<std::string>& sources)
    {
        std::string text = std::string("<") + tag + "><target>" + target + "</target>";
        for (const std::string& s : sources)
            text += s.compare(0, 1, "<") == 0 ? s : "<source>" + s + "</source>";
        return text + "</" + tag + ">";
    }
    ztfake::Engine engine;
    ztfake::LogSubsystem& io = engine.service<ztfake::LogService>().addSubsystem("io-status");
    ztfake::FileService& files = engine.service<ztfake::FileService>();
    ztfake::DialogService& dialogs = engine.service<ztfake::DialogService>();
    ztfake::MessageService& messages = engine.service<ztfake::MessageService>();
    ztfake::PluginFile plugin{PACKAGE_MODULE, engine};
    ztfake::TempFolder dir;
};
