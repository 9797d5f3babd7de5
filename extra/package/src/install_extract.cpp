// install_extract.cpp -- the extraction of one archive entry: the overwrite
// question, the copy into a temporary file beside the destination, its
// checks, the entry's time, and the rename into place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ztwrap/globals.h>
#include <ztwrap/guid.h>
#include <ztwrap/save.h>

#include <package/install.h>

namespace {

const char kQuestionTable[] = "package.file.overwrite.dialog";
const char kQuestionTitle[] = "@package.file.overwrite.dialog@FileSaveOverwriteTitle@";

// Asks whether the existing file at destination may be replaced: the
// dialog's answer, or ZTe_FAILED when no question can be put.
ZTresult Ask(const std::string& destination)
{
    auto* dialogs = static_cast<IZtStdDialogService*>(ZtGetGlobal(&ZtGuids::StdDialogService));
    if (!dialogs)
        return ZTe_FAILED;
    void* object = nullptr;
    if (ZT_FAILED(dialogs->table->MessageAllocate(dialogs, &object)) || !object)
        return ZTe_FAILED;
    void* ifc = nullptr;
    auto* unknown = static_cast<IZtUnknown*>(object);
    ZTresult answer = ZTe_FAILED;
    if (ZT_SUCCEEDED(unknown->table->Query(object, &ZtGuids::Message, &ifc)) && ifc) {
        auto* message = static_cast<IZtMessage*>(ifc);
        message->table->SetCode(message, ZT_MSG_YESNOALL);
        message->table->SetMessage(message, kQuestionTable, "FileSaveOverwriteBody", 0);
        message->table->SetArgumentString(message, 1, destination.c_str());
        answer = dialogs->table->MessageOpen(dialogs, ifc, kQuestionTitle, nullptr, nullptr);
        message->table->Release(message);
    }
    unknown->table->Release(object);
    return answer;
}

// Writes the open entry through a save beside the file; ZTe_OK once the
// file is in place with the entry's time.
ZTresult Copy(const std::string& destination, const InstallFolder& folder, const std::string& relative,
              const EntryInfo& info, PackageArchive& archive, CZtLogMessage& log)
{
    std::string name;
    const int parent = folder.OpenParent(relative, &name);
    if (parent < 0) {
        unzCloseCurrentFile(archive.zip);
        return ZTe_FAILED; // its folder is missing, or a link is on the way
    }
    CZtSaveFile save;
    const bool begun = save.beginAt(parent, name.c_str(), CZtSaveFile::kNoFollow);
    close(parent);
    if (!begun) {
        unzCloseCurrentFile(archive.zip);
        return ZTe_FAILED;
    }
    uint64_t copied = 0;
    const CopyStatus status = CopyOpenEntry(
        archive.zip, info.size, archive.budget,
        [&](const char* data, size_t n) { return fwrite(data, 1, n, save.stream()) == n; }, &copied);
    const bool whole = unzCloseCurrentFile(archive.zip) == UNZ_OK;
    if (status == CopyStatus::kWriteError) {
        log.error(PACKAGE_TEXT_WRITE_ERROR);
        return ZTe_FAILED;
    }
    if (status == CopyStatus::kZipError || !whole) {
        log.error(PACKAGE_TEXT_ZIP_ERROR);
        return ZTe_FAILED;
    }
    if (copied == 0)
        return ZTe_FAILED; // an empty entry installs nothing
    // The data first, then the time, so that no later write changes it.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {EntryTime(info.date), 0}};
    if (fflush(save.stream()) != 0 || futimens(fileno(save.stream()), times) != 0 || !save.commit()) {
        log.error(PACKAGE_TEXT_WRITE_ERROR);
        return ZTe_FAILED;
    }
    log.info((PACKAGE_TEXT_INSTALLED + destination + "\n").c_str());
    return ZTe_OK;
}

} // namespace

ZTresult ExtractCurrentEntry(const std::string& destination, const InstallFolder& folder,
                             const std::string& relative, PackageArchive& archive, CZtLogMessage& log,
                             bool& overwriteAll)
{
    EntryInfo info;
    if (!CurrentEntryInfo(archive.zip, &info) || info.tooLong)
        return ZTe_FAILED;
    if (unzOpenCurrentFile(archive.zip) != UNZ_OK)
        return ZTe_FAILED;
    const InstallFolder::Kind kind = folder.Type(relative);
    if (kind == InstallFolder::kFolder || kind == InstallFolder::kOther) {
        unzCloseCurrentFile(archive.zip); // not a file this install may replace
        return ZTe_FAILED;
    }
    if (kind == InstallFolder::kFile && !overwriteAll) {
        const ZTresult answer = Ask(destination);
        if (answer == ZT_MSG_YESTOALL) {
            overwriteAll = true;
        } else if (answer != ZT_MSG_YES) {
            log.info(PACKAGE_TEXT_EXISTS);
            unzCloseCurrentFile(archive.zip);
            return answer;
        }
    }
    return Copy(destination, folder, relative, info, archive, log);
}
