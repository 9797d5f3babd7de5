// records_ole.cpp -- the OLE item list.
#include <docwriter/olerecords.h>

namespace docwriter {

void WriteOleItem(ArchiveWriter& w, const OleItemForm& item, unsigned version)
{
    unsigned v = version == 0 ? 5000 : version;
    w.beginObject(item.className, 0);
    if (item.className == "CBaseRectItem")
        return; // it reads nothing, not even the client part
    w.u32(item.itemNumber).u16(item.drawAspect);
    if (v < 739)
        return;
    w.u16(item.marker);
    for (const auto& corner : item.corners)
        w.f64(corner[0]).f64(corner[1]).f64(corner[2]);
    w.i32(item.firstValue).i32(item.flags);
    if (v >= 814)
        w.i32(item.secondValue);
    if (v >= 1037)
        w.f64(item.doubles[0]).f64(item.doubles[1]);
    if (v >= 1702) {
        if (item.familyTable) {
            w.beginObject("RectItemFamTabData_c", 0);
            for (size_t i = 0; i < 4; i++)
                w.u32(i < item.familyTable->size() ? (*item.familyTable)[i] : 0);
        } else {
            w.nullObject();
        }
    }
    if (v >= 2580)
        w.wideString(item.text);
    if (v >= 2756)
        w.u32(item.value11);
    if (v >= 3871)
        w.u32(uint32_t(item.trailing.size())).raw(item.trailing);
}

Bytes OleItemsStream(const std::vector<OleItemForm>& items, unsigned version)
{
    ArchiveWriter w;
    w.i32(int32_t(items.size()));
    for (const OleItemForm& item : items)
        WriteOleItem(w, item, version);
    return w.bytes();
}

void RegisterOleRecordWriters(std::map<std::string, RecordWriter>& r)
{
    r["oleitems"] = [](ArchiveWriter& w, const std::vector<std::string>& args, unsigned version) {
        w.i32(int32_t(args.size()));
        uint32_t number = 1;
        for (const std::string& name : args) {
            OleItemForm item;
            item.className = name;
            item.itemNumber = number++;
            WriteOleItem(w, item, version);
        }
    };
}

} // namespace docwriter
