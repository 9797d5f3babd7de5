// historyrecords.h -- writes the version history object of the "History"
// stream: states with stamps and date-code histories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <docwriter/archive.h>

namespace docwriter {

struct VersionStateForm
{
    int32_t kind = 0, first = 1, second = 2; // stored as 16 bits
    int64_t time = 1000000000;
    std::u16string text = u"saved";
    uint32_t version = 5000;
    // From 376: the date-code history object (null when absent); below,
    // the first code is stored from 373.
    std::optional<std::vector<int32_t>> codes = std::vector<int32_t>{2020001};
    bool otherClass = false; // from 376: a stamp object where the history belongs
};

struct VersionHistoryForm
{
    std::vector<VersionStateForm> states = {VersionStateForm{}};
    int32_t values[6] = {1, 2, 3, 4, 5, 6}; // value 4 stored as 16 bits
    bool flat = false;                      // whether the reading archive is flat
};
void WriteVersionHistory(ArchiveWriter& w, const VersionHistoryForm& h);

} // namespace docwriter
