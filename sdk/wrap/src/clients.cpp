// clients.cpp -- the convenience methods of the client wrappers.
#include <ztwrap/clients.h>

void CZtUser_Image::Size(int* width, int* height) const
{
    *width = 0;
    *height = 0;
    if (m_ifc)
        m_ifc->table->Size(m_ifc, width, height);
}

int CZtUser_ImageWrite::AddAttribute(const char* name, const char* typeName) const
{
    uint32_t index = 0;
    if (ZT_FAILED(m_ifc->table->AddAttribute(m_ifc, name, typeName, &index)))
        return -1;
    return static_cast<int>(index);
}

int CZtUser_Attributes::Lookup(const char* name) const
{
    uint32_t index = 0;
    if (ZT_FAILED(m_ifc->table->Lookup(m_ifc, name, &index)))
        return -1;
    return static_cast<int>(index);
}

double CZtUser_Attributes::FloatAt(uint32_t index, double fallback) const
{
    double value = 0.0;
    return ZT_FAILED(m_ifc->table->GetFlt(m_ifc, index, &value)) ? fallback : value;
}
