// obarray.cpp -- the document objects' object array.
#include <algorithm>

#include <tallyreel/obarray.h>

// Schema 1, not versionable: another stored schema is refused.
TR_IMPLEMENT_SERIAL(suObArray, CObArray, 1)

int suObArray::append(CObject* object)
{
    items.push_back(object);
    return static_cast<int>(items.size() - 1);
}

int suObArray::addUnique(CObject* object)
{
    auto it = std::find(items.begin(), items.end(), object);
    if (it != items.end())
        return static_cast<int>(it - items.begin());
    return append(object);
}

int suObArray::addAllUnique(const suObArray& other)
{
    for (CObject* object : other.items)
        addUnique(object);
    return static_cast<int>(other.items.size());
}

void suObArray::deleteAll()
{
    for (CObject*& object : items) {
        if (object)
            suDeleteObject(object);
        object = nullptr;
    }
    items.clear();
}

bool suObArray::isEmpty() const
{
    return std::all_of(items.begin(), items.end(), [](const CObject* o) { return o == nullptr; });
}

void suObArray::serializeIn(CArchive& ar, std::unique_ptr<suObArray>& array)
{
    if (ar.IsStoring())
        return;
    int32_t present;
    ar >> present;
    if (!present) {
        array.reset();
        return;
    }
    array = std::make_unique<suObArray>();
    array->Serialize(ar);
}
