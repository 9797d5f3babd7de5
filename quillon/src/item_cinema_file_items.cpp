// item_cinema_file_items.cpp -- the scene module's own clients of the scene
// file: "item", one block per item (ident, type, name, extra packages, user
// channels, tags), and "link", one block per graph with a "link" block per
// node. Reading makes the n-th item block's item the item of ID n in the
// "item" table, and links the graphs' nodes by those IDs once every block
// was read.
//
// Sections: blocks; writing; reading items; reading links.
#include <string.h>

#include <algorithm>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include <sollum/block.h>
#include <sollum/ckpt.h>
#include <sollum/exotype.h>
#include <sollum/heap.h>
#include <sollum/reftab.h>

#include "item_internal.h"

namespace {

// --- Blocks ---------------------------------------------------------------------------------

const BlockDesc kItem = {9999, "item"};
const BlockDesc kIdent = {1, "id"};
const BlockDesc kType = {2, "type"};
const BlockDesc kName = {3, "name"};
const BlockDesc kTag = {4, "tag"};
const BlockDesc kPackage = {5, "package"};
const BlockDesc kChannel = {6, "channel"};
const BlockDesc kChannelType = {1, "type"};
const BlockDesc kChannelList[] = {kChannelType, {0, nullptr}};
const BlockDesc kItemList[] = {{9999, "-p-a-d-"}, kIdent,   kType,       kName, kTag,
                               kPackage,          kChannel, {0, nullptr}};

const BlockDesc kGraph = {9999, "graph"};
const BlockDesc kGraphName = {1, "name"};
const BlockDesc kLink = {2, "link"};
const BlockDesc kGraphList[] = {{9999, "-p-a-d-"}, kGraphName, kLink, {0, nullptr}};

// Texts of the item blocks are read up to this size.
constexpr int kTextSize = 1024;

const uint32_t kNoNode = 0xFFFFFFFFu;

void WriteString(IZtBlockWrite* w, const BlockDesc& desc, int flags, const char* text)
{
    BlkWriteBlock(w, &desc, flags);
    BlkWriteString(w, text ? text : "");
    BlkWriteEnd(w);
}

std::string ReadString(IZtBlockRead* r)
{
    std::vector<char> buffer(kTextSize, '\0');
    BlkReadString(r, buffer.data(), kTextSize, 0);
    return std::string(buffer.data());
}

// --- Writing ------------------------------------------------------------------------------------

void WriteItem(IZtBlockWrite* w, CineItem* item)
{
    BlkWriteBlock(w, &kItem, 0);
    WriteString(w, kIdent, ZT_BLOCK_ATTRIBUTE, item->ident);
    WriteString(w, kType, ZT_BLOCK_ATTRIBUTE, CineTypeName(CineItemType(item)));
    WriteString(w, kName, ZT_BLOCK_ATTRIBUTE, item->userName);
    // The extra packages, newest first: the slots before the type's own.
    for (ListNode* n = item->packages.slots.head; n->succ; n = n->succ) {
        auto* slot = reinterpret_cast<PackageSlot*>(n);
        if (slot == item->packages.own)
            break;
        WriteString(w, kPackage, ZT_BLOCK_INLINE, slot->package->name);
    }
    const OrdArray* users = &item->packages.userChannels;
    for (uint32_t i = 0; i < users->count; ++i) {
        const ChannelDef* def = OrdAt<ChannelDef>(users, i);
        const auto* type = static_cast<const ExoType*>(def->valueType);
        // An XML element holds one text: the value type is an attribute.
        BlkWriteBlock(w, &kChannel, 0);
        WriteString(w, kChannelType, ZT_BLOCK_ATTRIBUTE, type ? type->name : "");
        BlkWriteString(w, def->name);
        BlkWriteEnd(w);
    }
    const int tags = CineItemNumTags(item);
    for (int i = 0; i < tags; ++i) {
        const char* text = nullptr;
        const uint32_t type = CineItemTagByIndex(item, i, &text);
        BlkWriteBlock(w, &kTag, ZT_BLOCK_INLINE);
        BlkWriteU4(w, &type, 1);
        BlkWriteString(w, text ? text : "");
        BlkWriteEnd(w);
    }
    BlkWriteEnd(w);
}

uint32_t NodeID(RefTab* items, CinemaGraph* graph, void* node)
{
    if (!(graph->kind & CINEGRAPH_ITEM))
        return kNoNode;
    return static_cast<uint32_t>(RefTabGetID(items, node));
}

// The order the nodes' blocks are written in. A reader adds each block's
// links in file order, so a node's reverse links (an item's children in the
// "parent" graph) come back in the order they are written: the sources of
// every node's reverse links go before one another in that node's reverse
// order, and otherwise by item ID (packet order for nodes without one), so
// the file does not depend on where the nodes live in memory. Orders that
// contradict one another keep the first node's.
std::vector<void*> NodeWriteOrder(RefTab* items, CinemaGraph* graph, const OrdArray& nodes)
{
    const size_t n = nodes.count;
    std::unordered_map<const void*, size_t> index;
    index.reserve(n);
    for (size_t i = 0; i < n; ++i)
        index.emplace(nodes.items[i], i);
    std::vector<uint64_t> key(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t id = NodeID(items, graph, nodes.items[i]);
        key[i] = (static_cast<uint64_t>(id == kNoNode ? UINT32_MAX : id) << 32) | i;
    }
    std::vector<std::vector<size_t>> after(n);
    std::vector<uint32_t> before(n, 0);
    for (size_t t = 0; t < n; ++t) {
        const int32_t count = HyGraphRevCount(graph->links, nodes.items[t]);
        size_t previous = n;
        for (int32_t k = 0; k < count; ++k) {
            const auto it = index.find(HyGraphRevByIndex(graph->links, nodes.items[t], k));
            if (it == index.end())
                continue;
            if (previous < n && previous != it->second) {
                after[previous].push_back(it->second);
                ++before[it->second];
            }
            previous = it->second;
        }
    }
    using Entry = std::pair<uint64_t, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> ready;
    for (size_t i = 0; i < n; ++i)
        if (!before[i])
            ready.emplace(key[i], i);
    std::vector<void*> order;
    order.reserve(n);
    std::vector<bool> placed(n, false);
    while (order.size() < n) {
        if (ready.empty()) {
            // A contradiction: the lowest node left goes next.
            size_t next = n;
            for (size_t i = 0; i < n; ++i)
                if (!placed[i] && (next == n || key[i] < key[next]))
                    next = i;
            before[next] = 0;
            ready.emplace(key[next], next);
        }
        const size_t i = ready.top().second;
        ready.pop();
        if (placed[i])
            continue;
        placed[i] = true;
        order.push_back(nodes.items[i]);
        for (size_t j : after[i])
            if (!placed[j] && before[j] && --before[j] == 0)
                ready.emplace(key[j], j);
    }
    return order;
}

void WriteGraph(IZtBlockWrite* w, RefTab* items, CinemaGraph* graph)
{
    BlkWriteBlock(w, &kGraph, 0);
    WriteString(w, kGraphName, ZT_BLOCK_ATTRIBUTE, graph->name);
    OrdArray nodes = {};
    CkptInnerVoid([&] {
        CkptArm1(
            1, [](void* a) { OrdFree(static_cast<OrdArray*>(a)); }, &nodes);
        HyGraphPacketsToList(graph->links, &nodes);
        const std::vector<void*> order = NodeWriteOrder(items, graph, nodes);
        std::vector<uint32_t> ids;
        for (void* node : order) {
            ids.assign(1, NodeID(items, graph, node));
            const int32_t count = HyGraphFwdCount(graph->links, node);
            for (int32_t k = 0; k < count; ++k)
                ids.push_back(NodeID(items, graph, HyGraphFwdByIndex(graph->links, node, k)));
            BlkWriteBlock(w, &kLink, ZT_BLOCK_INLINE);
            BlkWriteU4(w, ids.data(), static_cast<int>(ids.size()));
            BlkWriteEnd(w);
        }
    });
    BlkWriteEnd(w);
}

// --- Reading items ------------------------------------------------------------------------------

struct ItemRead
{
    int32_t count; // item blocks read
};

struct LinkRead
{
    struct Graph
    {
        std::string name;
        std::vector<std::vector<uint32_t>> links; // node, then its forward links
    };
    std::vector<Graph> graphs;
};

template <class T>
T* ClientData(CineTrans* trans, const char* client)
{
    if (void* data = CineTransClientData(trans, client))
        return static_cast<T*>(data);
    T* fresh = new T();
    CineTransSetClientData(trans, client, fresh, [](void* p) { delete static_cast<T*>(p); });
    return fresh;
}

// An optional part of an item: its failure leaves that part out.
template <class Body>
void Optional(Body&& body)
{
    CkptBoundary(std::forward<Body>(body));
}

ZTresult ReadItem(Cinema* scene, CineTrans* trans)
{
    IZtBlockRead* r = CineTransReadStrm(trans);
    ItemRead* state = ClientData<ItemRead>(trans, "item");
    const int32_t id = ++state->count;
    std::string ident, type, name;
    std::vector<std::string> packages;
    std::vector<std::pair<std::string, std::string>> channels;
    std::vector<std::pair<uint32_t, std::string>> tags;
    while (const uint32_t block = BlkFindBlock(r, kItemList, 0)) {
        switch (block) {
        case 1:
            ident = ReadString(r);
            break;
        case 2:
            type = ReadString(r);
            break;
        case 3:
            name = ReadString(r);
            break;
        case 4: {
            uint32_t code = 0;
            if (BlkReadU4(r, &code, -1) == 1) {
                // The XML form puts one blank between the number and the text.
                std::string text = ReadString(r);
                if (!text.empty() && text[0] == ' ')
                    text.erase(0, 1);
                tags.emplace_back(code, text);
            }
            break;
        }
        case 5:
            packages.push_back(ReadString(r));
            break;
        case 6: {
            std::string valueType;
            for (;;) {
                const uint32_t attribute =
                    BlkFindBlock(r, kChannelList, ZT_BLOCKFIND_TAGEND | ZT_BLOCKFIND_NEXT);
                if (attribute == 0 || attribute == ZT_BLOCK_TAGEND)
                    break;
                valueType = ReadString(r);
                BlkReadEnd(r);
            }
            channels.emplace_back(ReadString(r), valueType);
            break;
        }
        default:
            break;
        }
        BlkReadEnd(r);
    }
    const int32_t code = type.empty() ? 0 : CineLookupType(type.c_str());
    if (code <= 0)
        return ZTe_OK; // an unknown type: the ID stays without item
    CineItem* item = CineItemCreate(scene, code);
    if (!item)
        CkptRecover(ZTe_FAILED);
    RefTabAssociate(CineTransRefTable(trans, "item"), item, id);
    if (!ident.empty())
        Optional([&] { CineItemSetIdentString(item, ident.c_str()); });
    if (!name.empty())
        Optional([&] { CineItemSetName(item, name.c_str()); });
    // Written newest first: added oldest first, each going to the head.
    for (size_t i = packages.size(); i-- > 0;)
        if (CinePackage* package = CinePackageFind(packages[i].c_str()))
            Optional([&] { CineItemAddPackage(item, package); });
    for (const auto& channel : channels) {
        const std::string channelName = channel.first;
        const std::string typeName = channel.second;
        Optional([&] { CineItemAddChannel(item, 1, channelName.c_str(), 0, typeName.c_str(), 1, nullptr); });
    }
    for (const auto& tag : tags) {
        const uint32_t tagType = tag.first;
        const std::string text = tag.second;
        Optional([&] { CineItemSetTag(item, tagType, text.c_str()); });
    }
    return ZTe_OK;
}

// --- Reading links ------------------------------------------------------------------------------

ZTresult ReadGraph(CineTrans* trans)
{
    IZtBlockRead* r = CineTransReadStrm(trans);
    LinkRead* state = ClientData<LinkRead>(trans, "link");
    state->graphs.emplace_back();
    LinkRead::Graph& graph = state->graphs.back();
    while (const uint32_t block = BlkFindBlock(r, kGraphList, 0)) {
        if (block == kGraphName.id) {
            graph.name = ReadString(r);
        } else if (block == kLink.id) {
            std::vector<uint32_t> ids;
            uint32_t value = 0;
            while (BlkReadU4(r, &value, -1) == 1)
                ids.push_back(value);
            if (!ids.empty())
                graph.links.push_back(std::move(ids));
        }
        BlkReadEnd(r);
    }
    return ZTe_OK;
}

CineItem* ItemOf(RefTab* items, uint32_t id)
{
    if (id == kNoNode || id > 0x7FFFFFFFu)
        return nullptr;
    return static_cast<CineItem*>(RefTabGetPointer(items, static_cast<int32_t>(id)));
}

void LinkGraphs(Cinema* scene, CineTrans* trans)
{
    auto* state = static_cast<LinkRead*>(CineTransClientData(trans, "link"));
    if (!state)
        return;
    RefTab* items = CineTransRefTable(trans, "item");
    for (const LinkRead::Graph& read : state->graphs) {
        CinemaGraph* graph = CinemaGraphLookup(scene, read.name.c_str());
        if (graph && !(graph->kind & CINEGRAPH_ITEM))
            continue; // channel graph nodes are not in the file
        for (const std::vector<uint32_t>& links : read.links) {
            CineItem* from = ItemOf(items, links[0]);
            if (!from)
                continue;
            for (size_t k = 1; k < links.size(); ++k) {
                CineItem* to = ItemOf(items, links[k]);
                if (!to)
                    continue;
                if (!graph && !read.name.empty())
                    graph = CinemaGraphCreate(scene, read.name.c_str(), CINEGRAPH_ITEM);
                if (!graph)
                    return;
                // A link the graph refuses (a cycle, a node twice) is left out.
                HyGraphAddLink(graph->links, from, to);
            }
        }
    }
}

} // namespace

ZTresult CineItemIOWrite(Cinema* scene, int32_t phase, CineTrans* trans)
{
    if (phase == CINEIO_NUMBER) {
        RefTab* items = CineTransRefTable(trans, "item");
        CineForEachItem(scene, [&](CineItem* item) { RefTabAddPointer(items, item); });
        RefTabAssignAuto(items, 1);
    } else if (phase == CINEIO_WRITE) {
        IZtBlockWrite* w = CineTransWriteStrm(trans);
        CineForEachItem(scene, [&](CineItem* item) { WriteItem(w, item); });
    }
    return ZTe_OK;
}

ZTresult CineItemIORead(Cinema* scene, int32_t phase, CineTrans* trans)
{
    if (phase == CINEIO_READ)
        return ReadItem(scene, trans);
    return ZTe_OK;
}

ZTresult CineLinkIOWrite(Cinema* scene, int32_t phase, CineTrans* trans)
{
    if (phase != CINEIO_WRITE)
        return ZTe_OK;
    IZtBlockWrite* w = CineTransWriteStrm(trans);
    RefTab* items = CineTransRefTable(trans, "item");
    for (uint32_t g = 0; g < scene->graphs.count; ++g)
        WriteGraph(w, items, OrdAt<CinemaGraph>(&scene->graphs, g));
    return ZTe_OK;
}

ZTresult CineLinkIORead(Cinema* scene, int32_t phase, CineTrans* trans)
{
    if (phase == CINEIO_READ)
        return ReadGraph(trans);
    if (phase == CINEIO_FINISH)
        LinkGraphs(scene, trans);
    return ZTe_OK;
}
