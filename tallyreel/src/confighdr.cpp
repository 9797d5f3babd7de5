// confighdr.cpp -- reading the configuration headers.
#include <tallyreel/confighdr.h>

TR_IMPLEMENT_SERIAL(dmConfigHeader_c, CObject, 1 | VERSIONABLE_SCHEMA)
TR_IMPLEMENT_SERIAL(dmConfigMgrHeader_c, CObject, 1 | VERSIONABLE_SCHEMA)

void dmConfigHeader_c::Serialize(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> status >> name >> number1;
    if (v >= 1341)
        ar >> number2;
    if (v >= 2037)
        ar >> alternateName >> number3;
    if (v >= 2136)
        ar >> number4;
    if (v >= 2610)
        ar >> text1 >> text2;
    if (v >= 3928)
        ar >> number5;
}

void dmConfigMgrHeader_c::Serialize(CArchive& ar)
{
    headers.Serialize(ar);
    if (ar.IsLoading()) {
        suArchiveVersion version;
        version.lookup(&ar);
        unused = 0;
        newerFormat = version.get() >= 1282 ? 1 : 0;
    }
}

dmConfigMgrHeader_c::~dmConfigMgrHeader_c()
{
    for (CObject* header : headers.items)
        suDeleteObject(header);
    headers.items.clear();
}

CArchive& operator>>(CArchive& ar, dmConfigMgrHeader_c*& object)
{
    object = ar.readObject<dmConfigMgrHeader_c>();
    return ar;
}
