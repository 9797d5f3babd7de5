// install.h -- installing the items of a content package: the visitor of
// one pass's items, the visitors of an item's sources (one archive entry
// to one file; a kit's entries into a folder tree), the platform rule of a
// source and the extraction of one archive entry.
//
// Everything a package names stays below the pass's install folder
// (destination.h): a refused target installs nothing for its item, a
// refused kit entry ends its kit source with failure. An existing file is
// replaced only when the user agrees (the overwrite question of message
// table "package.file.overwrite.dialog"); headless, the question cannot be
// shown and the file stays. A file is written to a temporary file beside it
// and renamed into place only when its data is whole. Nothing installed is
// run or loaded here. Reports go to the loader's log ("io-status"): one
// information line per installed file, and the texts below.
//
// Runs on the loader's thread; the services are reached through the
// module's global cache.
#pragma once

#include <string>

#include <ztwrap/log.h>

#include <package/archive.h>
#include <package/destination.h>
#include <package/manifest.h>

// The texts of the installation's log entries.
#define PACKAGE_TEXT_EXISTS "File already exists.\n"
#define PACKAGE_TEXT_WRITE_ERROR "Error writing extracted file.\n"
#define PACKAGE_TEXT_ZIP_ERROR "Error in ZIP file.\n"
#define PACKAGE_TEXT_INSTALLED "File installed: "

// The open archive of one load and what it may still inflate.
struct PackageArchive
{
    unzFile zip = nullptr;
    ExtractBudget budget;
};

// Whether a source's "platform" names this system: an empty platform
// always; "MacOSX" on Mac OS X; on Windows "Win32" (this build is 32-bit
// by the platform service's account); nothing else, nor anything when the
// platform service cannot say.
bool PlatformMatches(const std::string& platform);

// Copies the archive's current entry to the file at relative below folder
// (destination is its full path, shown in the question and the log).
// overwriteAll is read first and set by a Yes To All answer. ZTe_OK when
// the file was installed whole; otherwise the existing file, if any, is
// unchanged and the answer is the declining code of the question or
// ZTe_FAILED.
ZTresult ExtractCurrentEntry(const std::string& destination, const InstallFolder& folder,
                             const std::string& relative, PackageArchive& archive, CZtLogMessage& log,
                             bool& overwriteAll);

// The items of one pass: each item with a source and a target is
// installed below the install folder (a kit as a folder tree).
class InstallableVisitor : public ElementVisitor
{
public:
    InstallableVisitor(const std::string& installFolder, PackageArchive& archive, bool kit,
                       CZtLogMessage& log);
    ~InstallableVisitor() override;
    // False (the pass ends) for an item without source or target.
    bool Visit(Element& item) override;

private:
    InstallFolder m_folder;
    PackageArchive& m_archive;
    bool m_kit;
    CZtLogMessage& m_log;
};

// What the source visitors of one item share: the item's destination (its
// full path and the same below the install folder) and the load's archive
// and log.
class ExtractSourceBase : public SourceVisitor
{
public:
    ExtractSourceBase(const std::string& destination, const std::string& relative,
                      const InstallFolder& folder, PackageArchive& archive, CZtLogMessage& log)
        : m_destination(destination)
        , m_relative(relative)
        , m_folder(folder)
        , m_archive(archive)
        , m_log(log)
    {}
    ~ExtractSourceBase() override;

protected:
    std::string m_destination;
    std::string m_relative;
    const InstallFolder& m_folder;
    PackageArchive& m_archive;
    CZtLogMessage& m_log;
};

// One plain item: each source names one entry (found without regard to
// letter case) copied to the item's destination file.
class ExtractSourceVisitor : public ExtractSourceBase
{
public:
    using ExtractSourceBase::ExtractSourceBase;
    ~ExtractSourceVisitor() override;
    bool Visit(const std::string& source, const std::string& platform) override;
};

// One kit item: each source takes every entry whose name begins with it
// (with letter case; never the root "index.xml") into the item's folder.
class ExtractSourceKitVisitor : public ExtractSourceBase
{
public:
    using ExtractSourceBase::ExtractSourceBase;
    ~ExtractSourceKitVisitor() override;
    bool Visit(const std::string& source, const std::string& platform) override;

private:
    ZTresult Folder(const std::string& relative) const;

    bool m_ready = false; // the kit folder is made
};
