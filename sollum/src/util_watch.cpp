// util_watch.cpp -- watch items.
#include <sollum/debug.h>
#include <sollum/heap.h>
#include <sollum/watch.h>

#include <stdint.h>

namespace {

struct WatchRecord
{
    WatchRecord* next;
    const char* name;
    const uintptr_t* address;
    uintptr_t value;
};

WatchRecord* s_watches = nullptr; // newest first

} // namespace

extern "C" {

void WatchSetItem(const void* address, const char* name)
{
    const auto* word = static_cast<const uintptr_t*>(address);
    if (name) {
        auto* record = static_cast<WatchRecord*>(StdAlloc(sizeof(WatchRecord)));
        if (!record)
            return; // no frame open: the failure is latched
        record->name = name;
        record->address = word;
        record->value = *word;
        record->next = s_watches;
        s_watches = record;
        return;
    }
    for (WatchRecord** link = &s_watches; *link; link = &(*link)->next) {
        if ((*link)->address == word) {
            WatchRecord* gone = *link;
            *link = gone->next;
            FreeHeap(gone, sizeof(WatchRecord));
            return;
        }
    }
}

int WatchVerifyAll(void)
{
    int ok = 1;
    for (const WatchRecord* r = s_watches; r; r = r->next) {
        const uintptr_t now = *r->address;
        if (now == r->value)
            continue;
        ok = 0;
        DBLprintf(1, "WATCH ITEM %p (%s) WAS %p NOW %p\n", static_cast<const void*>(r->address), r->name,
                  reinterpret_cast<void*>(r->value), reinterpret_cast<void*>(now));
    }
    return ok;
}

} // extern "C"
