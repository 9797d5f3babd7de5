// compound.cpp -- the compound-file writer.
//
// Layout: header; big stream data; the mini stream; the mini FAT; the
// directory; the FAT; the DIFAT. Each region is a run of consecutive
// sectors chained in order.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include <docwriter/compound.h>

namespace docwriter {

namespace {

constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNone = 0xFFFFFFFF;

std::u16string Utf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t v;
        size_t n;
        if (c < 0x80)
            v = c, n = 1;
        else if ((c & 0xE0) == 0xC0)
            v = c & 0x1F, n = 2;
        else if ((c & 0xF0) == 0xE0)
            v = c & 0x0F, n = 3;
        else
            v = c & 0x07, n = 4;
        for (size_t k = 1; k < n && i + k < s.size(); k++)
            v = (v << 6) | (s[i + k] & 0x3F);
        i += n;
        if (v >= 0x10000) {
            v -= 0x10000;
            out += char16_t(0xD800 + (v >> 10));
            out += char16_t(0xDC00 + (v & 0x3FF));
        } else {
            out += char16_t(v);
        }
    }
    return out;
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

bool NameLess(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); i++)
        if (Upper(a[i]) != Upper(b[i]))
            return Upper(a[i]) < Upper(b[i]);
    return false;
}

} // namespace

struct CompoundWriter::Node
{
    std::u16string name;
    bool storage = true;
    Bytes content;
    std::vector<std::unique_ptr<Node>> children;
    // Filled by build():
    uint32_t id = 0, left = kNone, right = kNone, child = kNone, start = kEnd;
    uint64_t size = 0;
};

CompoundWriter::CompoundWriter()
    : m_root(std::make_unique<Node>())
{
    m_root->name = u"Root Entry";
}
CompoundWriter::~CompoundWriter() = default;
CompoundWriter::CompoundWriter(CompoundWriter&&) noexcept = default;
CompoundWriter& CompoundWriter::operator=(CompoundWriter&&) noexcept = default;

CompoundWriter::Node* CompoundWriter::find(const std::string& path, bool makeStorages, std::string* leaf)
{
    Node* at = m_root.get();
    size_t from = 0;
    for (;;) {
        size_t slash = path.find('/', from);
        std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        if (slash == std::string::npos) {
            *leaf = part;
            return at;
        }
        std::u16string wide = Utf16(part);
        Node* next = nullptr;
        for (auto& c : at->children)
            if (c->name == wide && c->storage)
                next = c.get();
        if (!next) {
            if (!makeStorages)
                return nullptr;
            auto n = std::make_unique<Node>();
            n->name = wide;
            next = n.get();
            at->children.push_back(std::move(n));
        }
        at = next;
        from = slash + 1;
    }
}

void CompoundWriter::addStorage(const std::string& path)
{
    std::string leaf;
    Node* parent = find(path, true, &leaf);
    std::u16string wide = Utf16(leaf);
    for (auto& c : parent->children)
        if (c->name == wide)
            return;
    auto n = std::make_unique<Node>();
    n->name = wide;
    parent->children.push_back(std::move(n));
}

void CompoundWriter::addStream(const std::string& path, Bytes content)
{
    std::string leaf;
    Node* parent = find(path, true, &leaf);
    std::u16string wide = Utf16(leaf);
    auto& kids = parent->children;
    kids.erase(std::remove_if(kids.begin(), kids.end(), [&](const auto& c) { return c->name == wide; }),
               kids.end());
    auto n = std::make_unique<Node>();
    n->name = wide;
    n->storage = false;
    n->content = std::move(content);
    kids.push_back(std::move(n));
}

Bytes CompoundWriter::build() const
{
    const uint32_t ss = m_sectorSize;
    const uint32_t shift = ss == 4096 ? 12 : 9;
    const uint32_t perSector = ss / 4;

    // Directory order: depth first from the root.
    std::vector<Node*> nodes;
    std::function<void(Node*)> collect = [&](Node* n) {
        n->id = uint32_t(nodes.size());
        n->left = n->right = n->child = kNone;
        n->start = kEnd;
        n->size = n->storage ? 0 : n->content.size();
        nodes.push_back(n);
        for (auto& c : n->children)
            collect(c.get());
    };
    collect(m_root.get());

    // Balanced trees of each storage's children, in name order.
    std::function<uint32_t(std::vector<Node*>&, size_t, size_t)> tree = [&](std::vector<Node*>& v, size_t lo,
                                                                            size_t hi) -> uint32_t {
        if (lo >= hi)
            return kNone;
        size_t mid = (lo + hi) / 2;
        v[mid]->left = tree(v, lo, mid);
        v[mid]->right = tree(v, mid + 1, hi);
        return v[mid]->id;
    };
    for (Node* n : nodes) {
        if (!n->storage)
            continue;
        std::vector<Node*> kids;
        for (auto& c : n->children)
            kids.push_back(c.get());
        std::sort(kids.begin(), kids.end(), [](Node* a, Node* b) { return NameLess(a->name, b->name); });
        n->child = tree(kids, 0, kids.size());
    }

    // Sectors: big streams, then the mini stream.
    std::vector<Bytes> sectors;
    std::vector<uint32_t> fat;
    auto addRun = [&](const uint8_t* data, size_t size) -> uint32_t {
        if (size == 0)
            return kEnd;
        uint32_t first = uint32_t(sectors.size());
        for (size_t at = 0; at < size; at += ss) {
            Bytes s(ss, 0);
            std::copy(data + at, data + std::min<size_t>(size, at + ss), s.begin());
            sectors.push_back(std::move(s));
            fat.push_back(uint32_t(sectors.size()));
        }
        fat.back() = kEnd;
        return first;
    };
    Bytes mini;
    std::vector<uint32_t> miniFat;
    for (Node* n : nodes) {
        if (n->storage || n->content.empty())
            continue;
        if (n->content.size() >= 4096) {
            n->start = addRun(n->content.data(), n->content.size());
        } else {
            n->start = uint32_t(miniFat.size());
            for (size_t at = 0; at < n->content.size(); at += 64) {
                Bytes piece(64, 0);
                std::copy(n->content.begin() + at,
                          n->content.begin() + std::min<size_t>(n->content.size(), at + 64), piece.begin());
                mini.insert(mini.end(), piece.begin(), piece.end());
                miniFat.push_back(uint32_t(miniFat.size() + 1));
            }
            miniFat.back() = kEnd;
        }
    }
    Node* root = m_root.get();
    root->start = addRun(mini.data(), mini.size());
    root->size = mini.size();
    Bytes miniFatBytes;
    for (uint32_t v : miniFat)
        PutU32(miniFatBytes, v);
    while (miniFatBytes.size() % ss)
        PutU32(miniFatBytes, kFree);
    uint32_t firstMiniFat = addRun(miniFatBytes.data(), miniFatBytes.size());
    uint32_t miniFatSectors = uint32_t(miniFatBytes.size() / ss);

    // The directory.
    Bytes dir;
    for (Node* n : nodes) {
        Bytes e(128, 0);
        std::u16string name = n->name.substr(0, 31);
        for (size_t i = 0; i < name.size(); i++)
            e[2 * i] = uint8_t(name[i]), e[2 * i + 1] = uint8_t(name[i] >> 8);
        uint16_t nameBytes = uint16_t((name.size() + 1) * 2);
        e[0x40] = uint8_t(nameBytes), e[0x41] = uint8_t(nameBytes >> 8);
        e[0x42] = n == root ? 5 : n->storage ? 1 : 2;
        e[0x43] = 1; // black
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; i++)
                e[at + i] = uint8_t(v >> (8 * i));
        };
        put32(0x44, n->left);
        put32(0x48, n->right);
        put32(0x4C, n->child);
        put32(0x74, n->storage && n != root ? 0 : n->start);
        put32(0x78, uint32_t(n->size));
        put32(0x7C, ss == 4096 ? uint32_t(n->size >> 32) : 0);
        dir.insert(dir.end(), e.begin(), e.end());
    }
    while (dir.size() % ss) {
        Bytes e(128, 0);
        for (size_t at : {0x44, 0x48, 0x4C})
            for (int i = 0; i < 4; i++)
                e[at + i] = 0xFF;
        dir.insert(dir.end(), e.begin(), e.end());
    }
    uint32_t firstDir = addRun(dir.data(), dir.size());
    uint32_t dirSectors = uint32_t(dir.size() / ss);

    // Damage to chains and entries, before the FAT is laid out.
    auto nodeOf = [&](const std::string& path) -> Node* {
        std::string leaf;
        Node* parent = const_cast<CompoundWriter*>(this)->find(path, false, &leaf);
        if (!parent)
            return nullptr;
        for (auto& c : parent->children)
            if (c->name == Utf16(leaf))
                return c.get();
        return nullptr;
    };
    auto patchEntry = [&](Node* n, size_t at, uint32_t v) {
        size_t offset = size_t(firstDir) * ss + n->id * 128 + at; // directory sectors are consecutive
        for (int i = 0; i < 4; i++)
            sectors[offset / ss][offset % ss + i] = uint8_t(v >> (8 * i));
    };
    for (const DamageSwitch& d : m_damage) {
        Node* n = d.target.empty() ? nullptr : nodeOf(d.target);
        switch (d.kind) {
        case Damage::FatCycle:
            if (!n) {
                fat[firstDir + dirSectors - 1] = firstDir;
            } else if (n->size >= 4096) {
                fat[n->start] = n->start;
            } else if (!miniFat.empty()) {
                // The mini FAT lives in its own sectors: rewrite the entry there.
                uint32_t at = n->start;
                size_t offset = size_t(firstMiniFat) * ss + at * 4;
                for (int i = 0; i < 4; i++)
                    sectors[offset / ss][offset % ss + i] = uint8_t(at >> (8 * i));
            }
            break;
        case Damage::OutOfRangeSector:
            if (n)
                patchEntry(n, 0x74, 0x00FFFFF0);
            else
                firstDir = 0x00FFFFF0;
            break;
        case Damage::DirectoryCycle:
            if (root->child != kNone)
                patchEntry(nodes[root->child], 0x44, root->child);
            break;
        case Damage::SizeBeyondChain:
            if (n)
                patchEntry(n, 0x78, uint32_t(n->size + (n->size >= 4096 ? 2 * ss : 128)));
            break;
        default:
            break;
        }
    }

    // The FAT and the DIFAT.
    uint32_t data = uint32_t(sectors.size());
    uint32_t minFat = m_minFat;
    for (const DamageSwitch& d : m_damage)
        if (d.kind == Damage::DifatLoop) // the loop must be followed: two DIFAT sectors are needed
            minFat = std::max(minFat, 109 + perSector);
    uint32_t fatCount = minFat, difatCount = 0;
    for (int i = 0; i < 8; i++) {
        uint32_t total = data + fatCount + difatCount;
        fatCount = std::max(minFat, (total + perSector - 1) / perSector);
        difatCount = fatCount > 109 ? (fatCount - 109 + perSector - 2) / (perSector - 1) : 0;
    }
    uint32_t firstFat = data, firstDifat = data + fatCount;
    fat.resize(size_t(fatCount) * perSector, kFree);
    for (uint32_t i = 0; i < fatCount; i++)
        fat[firstFat + i] = kFatSect;
    for (uint32_t i = 0; i < difatCount; i++)
        fat[firstDifat + i] = kDifSect;
    for (uint32_t i = 0; i < fatCount; i++) {
        Bytes s;
        for (uint32_t k = 0; k < perSector; k++)
            PutU32(s, fat[size_t(i) * perSector + k]);
        sectors.push_back(std::move(s));
    }
    std::vector<uint32_t> fatSectorList;
    for (uint32_t i = 0; i < fatCount; i++)
        fatSectorList.push_back(firstFat + i);
    for (uint32_t i = 0; i < difatCount; i++) {
        Bytes s;
        for (uint32_t k = 0; k < perSector - 1; k++) {
            size_t index = 109 + size_t(i) * (perSector - 1) + k;
            PutU32(s, index < fatSectorList.size() ? fatSectorList[index] : kFree);
        }
        PutU32(s, i + 1 < difatCount ? firstDifat + i + 1 : kEnd);
        sectors.push_back(std::move(s));
    }

    // The header.
    const uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    Bytes h(signature, signature + 8);
    h.resize(0x18, 0);
    PutU16(h, 0x3E);
    PutU16(h, ss == 4096 ? 4 : 3);
    PutU16(h, 0xFFFE);
    PutU16(h, uint16_t(shift));
    PutU16(h, 6);
    h.resize(0x28, 0);
    PutU32(h, ss == 4096 ? dirSectors : 0);
    PutU32(h, fatCount);
    PutU32(h, firstDir);
    PutU32(h, 0);
    PutU32(h, 4096);
    PutU32(h, miniFat.empty() ? kEnd : firstMiniFat);
    PutU32(h, miniFat.empty() ? 0 : miniFatSectors);
    PutU32(h, difatCount ? firstDifat : kEnd);
    PutU32(h, difatCount);
    for (uint32_t i = 0; i < 109; i++)
        PutU32(h, i < fatSectorList.size() ? fatSectorList[i] : kFree);
    h.resize(ss, 0);

    for (const DamageSwitch& d : m_damage) {
        if (d.kind == Damage::BadSectorShift)
            h[0x1E] = 10;
        if (d.kind == Damage::DifatLoop && difatCount) {
            Bytes& s = sectors[firstDifat];
            for (int i = 0; i < 4; i++)
                s[ss - 4 + i] = uint8_t(firstDifat >> (8 * i));
        }
    }

    Bytes out = std::move(h);
    for (const Bytes& s : sectors)
        out.insert(out.end(), s.begin(), s.end());
    for (const DamageSwitch& d : m_damage)
        if (d.kind == Damage::Truncate && d.at < out.size())
            out.resize(d.at);
    return out;
}

bool CompoundWriter::write(const std::string& path) const
{
    Bytes bytes = build();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

} // namespace docwriter
