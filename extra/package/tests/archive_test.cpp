// Reading package archives: entry names and times, and the bounded copy
// that stops at what an entry declares, at the caps and at a bad checksum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <archive_maker.h>
#include <ztfake/folder.h>

#include <package/archive.h>

namespace {

using archivemake::Entry;

class Archives : public ::testing::Test
{
protected:
    unzFile Open(const std::vector<Entry>& entries)
    {
        const std::string path = dir.path("a.zip");
        EXPECT_TRUE(archivemake::Write(path, entries));
        zip = unzOpen64(path.c_str());
        EXPECT_NE(zip, nullptr);
        return zip;
    }
    void TearDown() override
    {
        if (zip)
            unzClose(zip);
    }
    // Copies the current entry: its status, and what reached the sink.
    CopyStatus Copy(ExtractBudget& budget, std::string* out, bool* crc)
    {
        EntryInfo info;
        EXPECT_TRUE(CurrentEntryInfo(zip, &info));
        EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
        uint64_t copied = 0;
        const CopyStatus status = CopyOpenEntry(
            zip, info.size, budget, [&](const char* d, size_t n) { return out->append(d, n), true; },
            &copied);
        EXPECT_EQ(copied, out->size());
        *crc = unzCloseCurrentFile(zip) == UNZ_OK;
        return status;
    }

    ztfake::TempFolder dir;
    unzFile zip = nullptr;
};

TEST_F(Archives, NamesAndTimesComeFromTheDirectory)
{
    Entry e = archivemake::File("a/b.cfg", "data");
    e.year = 2019, e.month = 12, e.day = 31, e.hour = 23, e.minute = 59, e.second = 58;
    Open({e, archivemake::File(std::string(1023, 'n'), "x"), archivemake::File(std::string(1024, 'l'), "y")});
    EntryInfo info;
    ASSERT_TRUE(CurrentEntryInfo(zip, &info));
    EXPECT_EQ(info.name, "a/b.cfg");
    EXPECT_EQ(info.size, 4u);
    EXPECT_FALSE(info.tooLong);
    struct tm local
    {};
    const time_t t = EntryTime(info.date);
    localtime_r(&t, &local);
    EXPECT_EQ(local.tm_year, 119);
    EXPECT_EQ(local.tm_mon, 11);
    EXPECT_EQ(local.tm_mday, 31);
    EXPECT_EQ(local.tm_hour, 23);
    EXPECT_EQ(local.tm_min, 59);
    EXPECT_EQ(local.tm_sec, 58);
    ASSERT_EQ(unzGoToNextFile(zip), UNZ_OK);
    ASSERT_TRUE(CurrentEntryInfo(zip, &info));
    EXPECT_FALSE(info.tooLong);
    EXPECT_EQ(info.name.size(), 1023u);
    ASSERT_EQ(unzGoToNextFile(zip), UNZ_OK);
    ASSERT_TRUE(CurrentEntryInfo(zip, &info));
    EXPECT_TRUE(info.tooLong) << "never cut to a name it does not have";
}

TEST_F(Archives, ACopyStopsAtTheCapsAndTheDeclaredSize)
{
    const std::string big(3 * kCopyBlock + 5, 'z');
    Entry liar = archivemake::File("liar", big);
    liar.stored = true;
    liar.declaredSize = 100;
    Open({archivemake::File("big", big), liar});
    struct Case
    {
        uint64_t entryCap, loadLeft;
        CopyStatus status;
    } cases[] = {
        {big.size(), big.size(), CopyStatus::kOk},
        {big.size() - 1, uint64_t(1) << 40, CopyStatus::kZipError},
        {uint64_t(1) << 40, big.size() - 1, CopyStatus::kZipError},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
        ExtractBudget budget{c.entryCap, c.loadLeft};
        std::string out;
        bool crc = false;
        EXPECT_EQ(Copy(budget, &out, &crc), c.status) << c.entryCap << " " << c.loadLeft;
        EXPECT_LE(out.size(), std::min(c.entryCap, c.loadLeft));
        if (c.status == CopyStatus::kOk) {
            EXPECT_EQ(out, big);
            EXPECT_TRUE(crc);
            EXPECT_EQ(budget.loadLeft, 0u);
        }
    }
    // Stored data longer than its directory says: never more than declared,
    // and the checksum of the whole data does not match what was read.
    ASSERT_EQ(unzGoToNextFile(zip), UNZ_OK);
    ExtractBudget budget;
    std::string out;
    bool crc = true;
    const CopyStatus status = Copy(budget, &out, &crc);
    EXPECT_LE(out.size(), 100u);
    EXPECT_TRUE(status == CopyStatus::kZipError || !crc);
}

TEST_F(Archives, ABadChecksumAndARefusingSinkAreFailures)
{
    Entry bad = archivemake::File("bad", "payload");
    bad.stored = true;
    bad.declaredCrc = 12345;
    Open({bad, archivemake::File("good", "payload"), archivemake::File("empty", "")});
    ExtractBudget budget;
    std::string out;
    bool crc = true;
    EXPECT_EQ(Copy(budget, &out, &crc), CopyStatus::kOk);
    EXPECT_FALSE(crc) << "the data came, the checksum tells it is not the package's";

    ASSERT_EQ(unzGoToNextFile(zip), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile(zip), UNZ_OK);
    uint64_t copied = 0;
    EXPECT_EQ(CopyOpenEntry(
                  zip, 7, budget, [](const char*, size_t) { return false; }, &copied),
              CopyStatus::kWriteError);
    unzCloseCurrentFile(zip);

    bool damaged = true;
    EXPECT_EQ(ReadCurrentEntry(zip, 100, budget, &out, &damaged), ZTe_OK);
    EXPECT_EQ(out, "payload");
    EXPECT_EQ(ReadCurrentEntry(zip, 6, budget, &out, &damaged), ZTe_FAILED);
    EXPECT_TRUE(damaged) << "larger than allowed";
    ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK);
    EXPECT_EQ(ReadCurrentEntry(zip, 100, budget, &out, &damaged), ZTe_FAILED);
    EXPECT_TRUE(damaged) << "bad checksum";
    ASSERT_EQ(unzLocateFile(zip, "empty", 0), UNZ_OK);
    EXPECT_EQ(ReadCurrentEntry(zip, 100, budget, &out, &damaged), ZTe_FAILED);
    EXPECT_FALSE(damaged) << "empty, not damaged";
}

} // namespace
