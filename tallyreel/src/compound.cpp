// compound.cpp -- the compound-file reader.
//
// Sections: byte sources (file, memory); the parsed image (header, DIFAT,
// FAT, directory tree, mini stream); streams; storages.
//
// Invariants: every sector number taken from the file is checked against the
// FAT and the file's size before it is used; every chain walk marks the sectors
// it passes, so a sector met twice (a cycle) ends the walk as damage; every directory
// entry is visited at most once while the tree is built.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <tallyreel/compound.h>

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniCutoff = 4096;
constexpr unsigned kMiniShift = 6;
const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t U64(const uint8_t* p)
{
    return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32;
}

// ---- byte sources

struct Source
{
    virtual ~Source() = default;
    virtual bool readAt(uint64_t offset, void* buffer, size_t count) = 0;
    uint64_t size = 0;
};

struct FdSource : Source
{
    int fd;
    explicit FdSource(int f)
        : fd(f)
    {}
    ~FdSource() override { close(fd); }
    bool readAt(uint64_t offset, void* buffer, size_t count) override
    {
        auto* p = static_cast<uint8_t*>(buffer);
        while (count > 0) {
            ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n, offset += uint64_t(n), count -= size_t(n);
        }
        return true;
    }
};

struct MemSource : Source
{
    std::vector<uint8_t> bytes;
    bool readAt(uint64_t offset, void* buffer, size_t count) override
    {
        if (offset > bytes.size() || count > bytes.size() - offset)
            return false;
        memcpy(buffer, bytes.data() + offset, count);
        return true;
    }
};

} // namespace

// ---- the parsed image

struct cfbNode
{
    CString name;
    int type = 0;
    uint64_t size = 0;
    uint32_t start = kEndOfChain;
    std::vector<std::shared_ptr<cfbNode>> children;
    std::shared_ptr<std::vector<uint8_t>> memory; // content of a stream held in memory
};

struct cfbImage
{
    std::unique_ptr<Source> source; // null for a storage held in memory only
    unsigned shift = 9;
    uint32_t sectorSize = 512;
    uint64_t sectorCount = 0; // whole or partial sectors after the header
    std::vector<uint32_t> fat;
    uint32_t firstMiniFat = kEndOfChain;
    uint32_t miniFatCount = 0;
    std::shared_ptr<cfbNode> root;
    // The mini stream, read on first use.
    bool miniLoaded = false;
    HRESULT miniResult = S_OK;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> miniSectors; // big sectors of the root's mini stream
    uint64_t miniSize = 0;

    bool sectorInFile(uint32_t s, uint64_t bytes) const
    {
        return s < fat.size() && s < sectorCount && ((uint64_t(s) + 1) << shift) + bytes <= source->size;
    }
    bool readSector(uint32_t s, void* buffer)
    {
        return sectorInFile(s, sectorSize) && source->readAt((uint64_t(s) + 1) << shift, buffer, sectorSize);
    }

    // Walks a chain of the table. With need != 0 the walk stops after need
    // sectors and fails when the chain is shorter; otherwise it runs to the
    // end of the chain. A chain longer than the table is a cycle.
    static HRESULT walk(const std::vector<uint32_t>& table, uint32_t start, uint64_t need,
                        std::vector<uint32_t>& out)
    {
        out.clear();
        if (need > table.size())
            return STG_E_DOCFILECORRUPT;
        std::vector<bool> seen(table.size(), false);
        uint32_t s = start;
        while (need == 0 || out.size() < need) {
            if (s == kEndOfChain && need == 0)
                break;
            if (s > kMaxRegSect || s >= table.size() || seen[s])
                return STG_E_DOCFILECORRUPT; // out of range, or a cycle
            seen[s] = true;
            out.push_back(s);
            s = table[s];
        }
        return S_OK;
    }

    HRESULT parse();
    HRESULT buildTree(const std::vector<uint8_t>& dir);
    HRESULT loadMini();
};

HRESULT cfbImage::parse()
{
    uint8_t h[512];
    if (source->size < 512 || !source->readAt(0, h, 512))
        return STG_E_INVALIDHEADER;
    if (memcmp(h, kSignature, 8) != 0 || U16(h + 0x1C) != 0xFFFE)
        return STG_E_INVALIDHEADER;
    unsigned major = U16(h + 0x1A);
    shift = U16(h + 0x1E);
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        return STG_E_INVALIDHEADER;
    if (U16(h + 0x20) != kMiniShift || U32(h + 0x38) != kMiniCutoff)
        return STG_E_INVALIDHEADER;
    sectorSize = 1u << shift;
    if (source->size < sectorSize)
        return STG_E_INVALIDHEADER;
    sectorCount = (source->size - sectorSize + sectorSize - 1) >> shift;

    uint32_t fatCount = U32(h + 0x2C);
    uint32_t firstDir = U32(h + 0x30);
    firstMiniFat = U32(h + 0x3C);
    miniFatCount = U32(h + 0x40);
    uint32_t firstDifat = U32(h + 0x44);
    uint32_t difatCount = U32(h + 0x48);
    if (uint64_t(fatCount) > sectorCount)
        return STG_E_DOCFILECORRUPT;

    // The FAT's own sectors: 109 in the header, the rest through the DIFAT.
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; i++)
        fatSectors.push_back(U32(h + 0x4C + 4 * i));
    std::vector<uint8_t> buffer(sectorSize);
    uint32_t d = firstDifat;
    uint64_t difatSeen = 0;
    std::vector<bool> visited(static_cast<size_t>(sectorCount), false);
    const uint32_t perDifat = sectorSize / 4 - 1;
    while (fatSectors.size() < fatCount) {
        if (d > kMaxRegSect || d >= sectorCount || visited[d] || difatSeen >= difatCount)
            return STG_E_DOCFILECORRUPT; // a DIFAT loop or a short DIFAT
        if (!source->readAt((uint64_t(d) + 1) << shift, buffer.data(), sectorSize))
            return STG_E_DOCFILECORRUPT;
        visited[d] = true;
        difatSeen++;
        for (uint32_t i = 0; i < perDifat && fatSectors.size() < fatCount; i++)
            fatSectors.push_back(U32(buffer.data() + 4 * i));
        d = U32(buffer.data() + 4 * perDifat);
    }
    fat.reserve(size_t(fatCount) * (sectorSize / 4));
    for (uint32_t s : fatSectors) {
        if (s > kMaxRegSect || s >= sectorCount)
            return STG_E_DOCFILECORRUPT;
        if (!source->readAt((uint64_t(s) + 1) << shift, buffer.data(), sectorSize))
            return STG_E_DOCFILECORRUPT;
        for (uint32_t i = 0; i < sectorSize / 4; i++)
            fat.push_back(U32(buffer.data() + 4 * i));
    }

    // The directory.
    std::vector<uint32_t> dirSectors;
    if (walk(fat, firstDir, 0, dirSectors) != S_OK || dirSectors.empty())
        return STG_E_DOCFILECORRUPT;
    std::vector<uint8_t> dir(dirSectors.size() * sectorSize);
    for (size_t i = 0; i < dirSectors.size(); i++)
        if (!readSector(dirSectors[i], dir.data() + i * sectorSize))
            return STG_E_DOCFILECORRUPT;
    return buildTree(dir);
}

HRESULT cfbImage::buildTree(const std::vector<uint8_t>& dir)
{
    const size_t count = dir.size() / 128;
    std::vector<std::shared_ptr<cfbNode>> nodes(count);
    std::vector<uint32_t> left(count), right(count), child(count);
    for (size_t i = 0; i < count; i++) {
        const uint8_t* e = dir.data() + i * 128;
        int type = e[0x42];
        if (type == 0)
            continue;
        if (type != STGTY_STORAGE && type != STGTY_STREAM && type != STGTY_ROOT)
            return STG_E_DOCFILECORRUPT;
        unsigned nameBytes = U16(e + 0x40);
        if (nameBytes < 2 || nameBytes > 64 || (nameBytes & 1))
            return STG_E_DOCFILECORRUPT;
        auto node = std::make_shared<cfbNode>();
        for (unsigned k = 0; k + 2 < nameBytes + 0u; k += 2)
            node->name += static_cast<char16_t>(U16(e + k));
        node->type = type;
        node->start = U32(e + 0x74);
        node->size = shift == 9 ? U32(e + 0x78) : U64(e + 0x78);
        left[i] = U32(e + 0x44), right[i] = U32(e + 0x48), child[i] = U32(e + 0x4C);
        nodes[i] = std::move(node);
    }
    if (count == 0 || !nodes[0] || nodes[0]->type != STGTY_ROOT)
        return STG_E_DOCFILECORRUPT;

    // In-order walk of each storage's tree; each entry may be reached once.
    std::vector<bool> seen(count, false);
    seen[0] = true;
    std::vector<uint32_t> storages{0};
    while (!storages.empty()) {
        uint32_t owner = storages.back();
        storages.pop_back();
        std::vector<uint32_t> stack;
        uint32_t cur = child[owner];
        while (cur != kNoStream || !stack.empty()) {
            while (cur != kNoStream) {
                if (cur >= count || !nodes[cur] || seen[cur] || cur == 0)
                    return STG_E_DOCFILECORRUPT; // a cycle or a dangling link
                seen[cur] = true;
                stack.push_back(cur);
                cur = left[cur];
            }
            uint32_t at = stack.back();
            stack.pop_back();
            if (nodes[at]->type == STGTY_ROOT)
                return STG_E_DOCFILECORRUPT;
            nodes[owner]->children.push_back(nodes[at]);
            if (nodes[at]->type == STGTY_STORAGE)
                storages.push_back(at);
            cur = right[at];
        }
    }
    root = nodes[0];
    return S_OK;
}

HRESULT cfbImage::loadMini()
{
    if (miniLoaded)
        return miniResult;
    miniLoaded = true;
    std::vector<uint32_t> sectors;
    miniResult = STG_E_DOCFILECORRUPT;
    if (miniFatCount > fat.size() || walk(fat, firstMiniFat, miniFatCount, sectors) != S_OK)
        return miniResult;
    std::vector<uint8_t> buffer(sectorSize);
    for (uint32_t s : sectors) {
        if (!readSector(s, buffer.data()))
            return miniResult;
        for (uint32_t i = 0; i < sectorSize / 4; i++)
            miniFat.push_back(U32(buffer.data() + 4 * i));
    }
    miniSize = root->size;
    uint64_t need = (miniSize + sectorSize - 1) >> shift;
    if (walk(fat, root->start, need, miniSectors) != S_OK)
        return miniResult;
    for (size_t i = 0; i < miniSectors.size(); i++) {
        uint64_t bytes = std::min<uint64_t>(sectorSize, miniSize - uint64_t(i) * sectorSize);
        if (!sectorInFile(miniSectors[i], bytes))
            return miniResult;
    }
    miniResult = S_OK;
    return miniResult;
}

// ---- streams

cfbStream::cfbStream(std::shared_ptr<cfbImage> image, std::shared_ptr<cfbNode> node,
                     std::vector<uint32_t> sectors, bool mini, bool writable)
    : m_image(std::move(image))
    , m_node(std::move(node))
    , m_sectors(std::move(sectors))
    , m_mini(mini)
    , m_writable(writable)
{}

cfbStream::~cfbStream() = default;

uint64_t cfbStream::size() const
{
    return m_node->memory ? m_node->memory->size() : m_node->size;
}

HRESULT cfbStream::read(uint64_t offset, void* buffer, size_t count, size_t* got)
{
    *got = 0;
    uint64_t total = size();
    if (offset >= total)
        return S_OK;
    count = static_cast<size_t>(std::min<uint64_t>(count, total - offset));
    auto* out = static_cast<uint8_t*>(buffer);
    if (m_node->memory) {
        memcpy(out, m_node->memory->data() + offset, count);
        *got = count;
        return S_OK;
    }
    cfbImage& im = *m_image;
    while (count > 0) {
        uint64_t fileOffset;
        size_t run;
        if (m_mini) {
            uint64_t index = offset >> kMiniShift;
            uint64_t within = offset & 63;
            uint64_t pos = (uint64_t(m_sectors[index]) << kMiniShift) + within; // offset in the mini stream
            uint64_t big = pos >> im.shift;
            if (big >= im.miniSectors.size())
                return STG_E_READFAULT;
            fileOffset = ((uint64_t(im.miniSectors[big]) + 1) << im.shift) + (pos & (im.sectorSize - 1));
            run = static_cast<size_t>(std::min<uint64_t>(count, 64 - within));
        } else {
            uint64_t index = offset >> im.shift;
            uint64_t within = offset & (im.sectorSize - 1);
            fileOffset = ((uint64_t(m_sectors[index]) + 1) << im.shift) + within;
            // Merge physically consecutive sectors into one read.
            uint64_t last = index;
            uint64_t span = im.sectorSize - within;
            while (span < count && last + 1 < m_sectors.size() && m_sectors[last + 1] == m_sectors[last] + 1)
                last++, span += im.sectorSize;
            run = static_cast<size_t>(std::min<uint64_t>(count, span));
        }
        if (!im.source->readAt(fileOffset, out, run))
            return STG_E_READFAULT;
        out += run, offset += run, count -= run, *got += run;
    }
    return S_OK;
}

HRESULT cfbStream::write(uint64_t offset, const void* buffer, size_t count)
{
    if (!m_writable || !m_node->memory)
        return STG_E_ACCESSDENIED;
    std::vector<uint8_t>& data = *m_node->memory;
    if (offset + count > data.size())
        data.resize(static_cast<size_t>(offset + count));
    if (count)
        memcpy(data.data() + offset, buffer, count);
    return S_OK;
}

// ---- storages

namespace {

HRESULT OpenImage(std::unique_ptr<Source> source, bool writable, std::shared_ptr<cfbStorage>& out)
{
    try {
        auto image = std::make_shared<cfbImage>();
        image->source = std::move(source);
        HRESULT hr = image->parse();
        if (hr != S_OK)
            return hr;
        auto root = image->root;
        out = std::make_shared<cfbStorage>(std::move(image), std::move(root), writable);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// The element of a storage whose name matches, or null.
std::shared_ptr<cfbNode> FindChild(const cfbNode& node, const CString& name)
{
    for (const auto& c : node.children)
        if (suEqualNoCase(c->name, name))
            return c;
    return nullptr;
}

// The order of elements in a storage: shorter names first, then by the
// upper-cased name.
bool ElementLess(const CString& a, const CString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); i++) {
        char16_t x = suFoldCase(a[i]), y = suFoldCase(b[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

} // namespace

HRESULT cfbStorage::isStorageFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    uint8_t head[8];
    ssize_t n = pread(fd, head, sizeof head, 0);
    close(fd);
    return n == 8 && memcmp(head, kSignature, 8) == 0 ? S_OK : S_FALSE;
}

HRESULT cfbStorage::openFile(const std::string& path, bool writable, std::shared_ptr<cfbStorage>& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return STG_E_INVALIDHEADER;
    }
    auto source = std::make_unique<FdSource>(fd);
    source->size = static_cast<uint64_t>(st.st_size);
    return OpenImage(std::move(source), writable, out);
}

HRESULT cfbStorage::openBytes(const void* data, size_t size, std::shared_ptr<cfbStorage>& out)
{
    auto source = std::make_unique<MemSource>();
    source->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    source->size = size;
    return OpenImage(std::move(source), false, out);
}

std::shared_ptr<cfbStorage> cfbStorage::createTemporary()
{
    auto image = std::make_shared<cfbImage>();
    image->root = std::make_shared<cfbNode>();
    image->root->type = STGTY_ROOT;
    image->root->name = u"Root Entry";
    auto root = image->root;
    return std::make_shared<cfbStorage>(std::move(image), std::move(root), true);
}

cfbStorage::cfbStorage(std::shared_ptr<cfbImage> image, std::shared_ptr<cfbNode> node, bool writable)
    : m_image(std::move(image))
    , m_node(std::move(node))
    , m_writable(writable)
{}

cfbStorage::~cfbStorage() = default;

HRESULT cfbStorage::openStorage(const CString& name, std::shared_ptr<cfbStorage>& out)
{
    auto c = FindChild(*m_node, name);
    if (!c || c->type != STGTY_STORAGE)
        return STG_E_FILENOTFOUND;
    out = std::make_shared<cfbStorage>(m_image, c, m_writable);
    return S_OK;
}

HRESULT cfbStorage::openStream(const CString& name, bool write, std::shared_ptr<cfbStream>& out)
{
    auto c = FindChild(*m_node, name);
    if (!c || c->type != STGTY_STREAM)
        return STG_E_FILENOTFOUND;
    if (write && !m_writable)
        return STG_E_ACCESSDENIED;
    try {
        std::vector<uint32_t> sectors;
        bool mini = false;
        if (!c->memory) {
            cfbImage& im = *m_image;
            if (c->size == 0) {
                // nothing to follow
            } else if (c->size < kMiniCutoff) {
                mini = true;
                if (im.loadMini() != S_OK)
                    return STG_E_DOCFILECORRUPT;
                uint64_t need = (c->size + 63) >> kMiniShift;
                if (im.walk(im.miniFat, c->start, need, sectors) != S_OK)
                    return STG_E_DOCFILECORRUPT;
                for (uint32_t m : sectors)
                    if ((uint64_t(m) + 1) << kMiniShift > im.miniSize)
                        return STG_E_DOCFILECORRUPT;
            } else {
                uint64_t need = (c->size + im.sectorSize - 1) >> im.shift;
                if (im.walk(im.fat, c->start, need, sectors) != S_OK)
                    return STG_E_DOCFILECORRUPT;
                for (size_t i = 0; i < sectors.size(); i++) {
                    uint64_t bytes = std::min<uint64_t>(im.sectorSize, c->size - uint64_t(i) * im.sectorSize);
                    if (!im.sectorInFile(sectors[i], bytes))
                        return STG_E_DOCFILECORRUPT;
                }
            }
            if (write) {
                // A stream opened for writing becomes a copy in memory.
                auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(c->size));
                cfbStream reader(m_image, c, std::move(sectors), mini, false);
                size_t got = 0;
                if (reader.read(0, copy->data(), copy->size(), &got) != S_OK || got != copy->size())
                    return STG_E_READFAULT;
                c->memory = std::move(copy);
                sectors.clear();
                mini = false;
            }
        }
        out = std::make_shared<cfbStream>(m_image, c, std::move(sectors), mini, write);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT cfbStorage::createStream(const CString& name, std::shared_ptr<cfbStream>& out)
{
    if (!m_writable)
        return STG_E_ACCESSDENIED;
    if (name.empty() || name.size() > 31)
        return STG_E_INVALIDNAME;
    auto node = std::make_shared<cfbNode>();
    node->name = name;
    node->type = STGTY_STREAM;
    node->memory = std::make_shared<std::vector<uint8_t>>();
    auto& kids = m_node->children;
    auto same =
        std::find_if(kids.begin(), kids.end(), [&](const auto& c) { return suEqualNoCase(c->name, name); });
    if (same != kids.end())
        kids.erase(same);
    auto at =
        std::find_if(kids.begin(), kids.end(), [&](const auto& c) { return ElementLess(name, c->name); });
    kids.insert(at, node);
    out = std::make_shared<cfbStream>(m_image, node, std::vector<uint32_t>{}, false, true);
    return S_OK;
}

std::vector<cfbElementInfo> cfbStorage::elements() const
{
    std::vector<cfbElementInfo> out;
    for (const auto& c : m_node->children)
        out.push_back({c->name, c->type, c->memory ? c->memory->size() : c->size});
    return out;
}
