// viewer.cpp -- the viewer data of an assembly component.
#include <tallyreel/viewer.h>

#include <tallyreel/archive.h>
#include <tallyreel/visprops.h>

TR_IMPLEMENT_SERIAL(moViewerComponentData_c, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

// A count read from the stream, with the least bytes each element takes
// still to come; a negative count is none.
int32_t ReadBoundedCount(CArchive& ar, uint64_t elementSize)
{
    int32_t n = 0;
    ar >> n;
    if (n <= 0)
        return 0;
    ar.checkCount(uint64_t(n), elementSize);
    return n;
}

} // namespace

moViewerComponentData_c::moViewerComponentData_c() = default;

moViewerComponentData_c::moViewerComponentData_c(const CString& nameText, const gcXform_c& xform,
                                                 const gcBox_c& bounds, moVisualProperties_c* properties)
    : name(nameText)
    , transform(xform)
    , box(bounds)
    , visualProperties(properties)
{}

moViewerComponentData_c::~moViewerComponentData_c()
{
    suDeleteObject(visualProperties);
}

moViewerComponentData_c& moViewerComponentData_c::operator=(const moViewerComponentData_c& other)
{
    if (this == &other)
        return *this;
    name = other.name;
    transform = other.transform;
    box = other.box;
    fileName = other.fileName;
    flag9 = other.flag9;
    value11 = other.value11;
    time = other.time;
    text13 = other.text13;
    text14 = other.text14;
    value15 = other.value15;
    mode = other.mode;
    value18 = other.value18;
    value19 = other.value19;
    real20 = other.real20;
    visible = other.visible;
    value6 = other.value6;
    value7 = other.value7;
    value22 = other.value22;
    value23 = other.value23;
    value25 = other.value25;
    value24 = other.value24;
    for (int i = 0; i < 3; i++)
        texts28[i] = other.texts28[i];
    moVisualProperties_c* copy = other.visualProperties ? other.visualProperties->clone() : nullptr;
    suDeleteObject(visualProperties);
    visualProperties = copy;
    for (const CString& text : other.names)
        addName(text);
    for (const auto& [key, values] : other.nameMap) {
        for (const CString& value : values)
            addMapping(key, value);
    }
    return *this;
}

void moViewerComponentData_c::addName(const CString& text)
{
    if (!text.empty())
        names.insert(text);
}

int moViewerComponentData_c::addMapping(const CString& key, const CString& value)
{
    if (key.empty() || value.empty())
        return 0;
    nameMap[key].insert(value);
    return 1;
}

void moViewerComponentData_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    suArchiveVersion version;
    version.lookup(&ar);
    auto v = [&] { return version.get(); };

    ar >> name;
    transform.serializeIn(ar);
    box.serializeIn(ar);
    moVisualProperties_c* properties = nullptr;
    ar >> properties;
    suDeleteObject(visualProperties);
    visualProperties = properties;
    ar >> fileName;
    ar >> flag9;
    if (v() < 2131)
        flag9 = flag9 != 0 ? 1 : 0;
    ar >> value11 >> time >> text13 >> text14;
    if (v() >= 1897)
        ar >> value15;
    if (v() >= 2149) {
        const int32_t n = ReadBoundedCount(ar, 4);
        numbers.reserve(numbers.size() + size_t(n));
        for (int32_t i = 0; i < n; i++) {
            uint32_t value = 0;
            ar >> value;
            numbers.push_back(value);
        }
    }
    if (v() >= 2725) {
        ar >> mode;
        if (mode != kPlainMode)
            ar >> value18 >> value19;
    }
    real20 = 0.0;
    if (v() >= 2971)
        ar >> real20;
    if (v() >= 3531)
        ar >> visible;
    if (v() >= 4817)
        ar >> value6;
    if (v() >= 4820)
        ar >> value7;
    if (v() >= 3551)
        ar >> value23 >> value22;
    if (v() >= 3555)
        ar >> value24 >> value25;
    if (v() >= 3602)
        ar >> value16;
    if (v() >= 4271)
        ar >> value26;
    if (v() >= 4366)
        ar >> value27;
    if (v() >= 4804)
        ar >> texts28[0] >> texts28[1] >> texts28[2];
    if (v() >= 4832) {
        const int32_t n = ReadBoundedCount(ar, 1);
        for (int32_t i = 0; i < n; i++) {
            CString text;
            ar >> text;
            addName(text);
        }
    }
    if (v() >= 4835) {
        const int32_t keys = ReadBoundedCount(ar, 5); // a length byte and a value count
        for (int32_t k = 0; k < keys; k++) {
            CString key;
            ar >> key;
            const int32_t values = ReadBoundedCount(ar, 1);
            for (int32_t i = 0; i < values; i++) {
                CString value;
                ar >> value;
                addMapping(key, value);
            }
        }
    }
    if (v() >= 4841)
        ar >> value33;
}
