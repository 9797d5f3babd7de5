// dispitem_list.cpp -- display item lists: nodes carved out of blocks,
// appending, clearing and the archive form.
#include <tallyreel/dispitem.h>

#include <cstring>
#include <memory>

using List = suDynList<uoDisplayItem_c, uoDisplayItem_c>;

namespace {

constexpr size_t RoundUp8(size_t n)
{
    return (n + 7) & ~size_t(7);
}

} // namespace

List::suDynList(int blockSize)
    : m_blockSize(blockSize)
    , m_currentBlockSize(blockSize)
{}

List::~suDynList()
{
    clear();
}

void List::openBlock(size_t need)
{
    size_t size = size_t(m_blockSize) >= need ? size_t(m_blockSize) : 2 * need;
    if (size > size_t(INT32_MAX))
        throw CMemoryException();
    auto* block = static_cast<uint8_t*>(::operator new(kBlockHeader + size));
    std::memcpy(block, &m_blocks, sizeof m_blocks);
    m_blocks = block;
    m_currentBlockSize = int(size);
    m_free = block + kBlockHeader;
}

void* List::carve(size_t need)
{
    need = RoundUp8(need);
    if (!m_free || need > size_t(m_blocks + kBlockHeader + size_t(m_currentBlockSize) - m_free))
        openBlock(need);
    void* node = m_free;
    m_free += need;
    return node;
}

size_t List::blockCount() const
{
    size_t n = 0;
    for (uint8_t* b = m_blocks; b; n++)
        std::memcpy(&b, b, sizeof b);
    return n;
}

size_t List::freeInBlock() const
{
    return m_free ? size_t(m_blocks + kBlockHeader + size_t(m_currentBlockSize) - m_free) : 0;
}

List::Node* List::append(uoDisplayItem_c& item)
{
    size_t size = item.storedSize();
    auto* node = static_cast<Node*>(carve(kLinkBytes + size));
    std::memset(static_cast<void*>(node), 0, kLinkBytes + size);
    // A node whose item cannot be stored is left unlinked in the block.
    item.storeInto(node->item());
    node->previous = m_tail;
    node->next = nullptr;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    m_count++;
    return node;
}

void List::clear()
{
    for (Node* n = m_head; n; n = n->next)
        n->item()->freeStoredParts();
    m_head = m_tail = nullptr;
    m_count = 0;
    m_free = nullptr;
    while (m_blocks) {
        uint8_t* previous;
        std::memcpy(&previous, m_blocks, sizeof previous);
        ::operator delete(m_blocks);
        m_blocks = previous;
    }
}

void List::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(uint64_t(m_count));
        return;
    }
    uint64_t n = ar.ReadCount();
    ar.checkCount(n, 8); // every item takes at least its two int32
    for (uint64_t i = 0; i < n; i++) {
        uoDisplayItem_c item;
        item.init();
        struct Release
        {
            uoDisplayItem_c& item;
            ~Release() { item.freeData(); }
        } release{item};
        item.serializeIn(ar);
        append(item);
    }
}
