// compound.h -- writes compound files: deterministic (no times, no class
// ids), with 512- or 4096-byte sectors, streams below 4096 bytes in the mini
// stream, a DIFAT when the FAT needs more than 109 sectors, and switches
// that damage the result in chosen ways.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <docwriter/archive.h>

namespace docwriter {

enum class Damage {
    FatCycle,         // the target stream's chain (or the directory's) loops
    DifatLoop,        // the first DIFAT sector names itself as the next one
    OutOfRangeSector, // the target stream (or the directory) starts beyond the file
    DirectoryCycle,   // the root's tree links back to itself
    SizeBeyondChain,  // the target stream claims more bytes than its chain holds
    BadSectorShift,   // the header's sector shift is 10
    Truncate,         // the file is cut to `at` bytes
};

struct DamageSwitch
{
    Damage kind;
    std::string target; // a stream path ("Contents/DisplayLists"); empty: the directory
    uint64_t at = 0;    // Truncate: the length kept
};

class CompoundWriter
{
public:
    CompoundWriter();
    ~CompoundWriter();
    CompoundWriter(CompoundWriter&&) noexcept;
    CompoundWriter& operator=(CompoundWriter&&) noexcept;

    // Sector size: 512 (version 3) or 4096 (version 4).
    void setSectorSize(uint32_t bytes) { m_sectorSize = bytes; }
    // Pads the FAT to at least this many sectors (to reach the DIFAT).
    void setMinimumFatSectors(uint32_t count) { m_minFat = count; }
    // Paths use "/" between storage names; missing storages are made.
    void addStorage(const std::string& path);
    void addStream(const std::string& path, Bytes content);
    void damage(DamageSwitch d) { m_damage.push_back(std::move(d)); }

    Bytes build() const;
    // Writes the file; false when it cannot be written.
    bool write(const std::string& path) const;

    struct Node;

private:
    Node* find(const std::string& path, bool makeStorages, std::string* leaf);

    std::unique_ptr<Node> m_root;
    uint32_t m_sectorSize = 512;
    uint32_t m_minFat = 0;
    std::vector<DamageSwitch> m_damage;
};

} // namespace docwriter
