// dispitem_bench.cpp -- display item lists and the display-list stream.
//   AppendItems / PmrListBaseline: 10^5 mixed display items (points,
//     point lists, texts, line-font settings) stored in a display item
//     list, against the same stored copies in a std::pmr::list over a
//     std::pmr::monotonic_buffer_resource.
//   ReadDisplayLists: the "DisplayLists" stream of a large part (40
//     records of 2500 items each) read from memory (bytes per second).
#include <benchmark/benchmark.h>

#include <cstring>
#include <list>
#include <memory_resource>
#include <vector>

#include <tallyreel/dispitem.h>
#include <tallyreel/dlists.h>
#include <tallyreel/file.h>

#include <docwriter/displistrecords.h>

namespace {

constexpr int kItems = 100000;

// The items, read once before the timing.
struct Items
{
    Items()
    {
        std::vector<docwriter::DisplayItemForm> forms;
        for (int i = 0; i < kItems; i++) {
            docwriter::DisplayItemForm f;
            static const int32_t kinds[] = {1, 5, 11, 9, 2, 7};
            f.kind = kinds[i % 6];
            f.count = 4;
            forms.push_back(f);
        }
        docwriter::ArchiveWriter w;
        docwriter::WriteDisplayItemList(w, forms, 5000);
        CMemFile file;
        file.Write(w.bytes().data(), w.bytes().size());
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        suArchiveVersionMap registration(&ar);
        registration.version = 5000;
        list = std::make_unique<uoDisplayItemList>(50000);
        list->Serialize(ar);
        for (auto* n = list->head(); n; n = n->next)
            items.push_back(std::unique_ptr<uoDisplayItem_c>(n->item()->clone()));
    }
    ~Items()
    {
        for (auto& i : items)
            i->freeData();
    }
    std::unique_ptr<uoDisplayItemList> list;
    std::vector<std::unique_ptr<uoDisplayItem_c>> items;
};

Items& Sample()
{
    static Items items;
    return items;
}

void AppendItems(benchmark::State& state)
{
    Items& s = Sample();
    for (auto _ : state) {
        uoDisplayItemList list(50000);
        for (auto& item : s.items)
            list.append(*item);
        benchmark::DoNotOptimize(list.tail());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(AppendItems)->Unit(benchmark::kMillisecond);

void PmrListBaseline(benchmark::State& state)
{
    Items& s = Sample();
    for (auto _ : state) {
        std::pmr::monotonic_buffer_resource arena(50000);
        std::pmr::list<uoDisplayItem_c*> list(&arena);
        for (auto& item : s.items) {
            // The same stored copy, in the arena.
            size_t size = item->storedSize();
            void* room = arena.allocate(size, 8);
            std::memset(room, 0, size);
            item->storeInto(room);
            list.push_back(static_cast<uoDisplayItem_c*>(room));
        }
        for (auto* stored : list)
            stored->freeStoredParts();
        benchmark::DoNotOptimize(list.back());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(PmrListBaseline)->Unit(benchmark::kMillisecond);

void ReadDisplayLists(benchmark::State& state)
{
    docwriter::DisplayListsForm form = docwriter::SampleDisplayLists(5000);
    std::vector<docwriter::DisplayItemForm> items;
    for (int i = 0; i < 2500; i++)
        items.push_back(form.records[0].items[size_t(i) % form.records[0].items.size()]);
    form.records.resize(40, form.records[0]);
    for (auto& r : form.records)
        r.items = items;
    docwriter::Bytes bytes = docwriter::WriteDisplayLists(form, 5000);
    for (auto _ : state) {
        CMemFile file;
        file.Write(bytes.data(), bytes.size());
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        suArchiveVersionMap registration(&ar);
        registration.version = 5000;
        CPartDisplayLists lists;
        gcXform_c modelXform;
        int32_t value = 0;
        bool flag = false;
        lists.read(ar, modelXform, value, flag);
        benchmark::DoNotOptimize(lists.displayItemLists.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(ReadDisplayLists)->Unit(benchmark::kMillisecond);

} // namespace
