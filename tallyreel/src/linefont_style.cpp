// linefont_style.cpp -- line styles with their dash patterns, the line-style
// list built from the built-in definitions, and the line-font entries.
#include <tallyreel/linefont.h>

#include <charconv>
#include <cmath>

TR_IMPLEMENT_SERIAL(moLineStyle_c, CObject, 1 | VERSIONABLE_SCHEMA)

namespace {

// A number in the C locale's form, leading blanks skipped; false when the
// text does not start with one.
bool ParseNumber(const std::string& text, double* out)
{
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos)
        return false;
    const char* first = text.data() + at;
    if (*first == '+')
        first++;
    auto [next, ec] = std::from_chars(first, text.data() + text.size(), *out);
    return ec == std::errc() && next != first;
}

std::string General(double v)
{
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    return std::string(buffer, r.ptr);
}

} // namespace

// ---- Line styles ----

moLineStyle_c::moLineStyle_c()
    : totalLength(1.0)
{}

moLineStyle_c::moLineStyle_c(const CString& styleName, const CString& styleDescription)
    : name(styleName)
    , description(styleDescription)
{
    pattern.alloc(10, 10, 1);
}

void moLineStyle_c::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    ar >> name >> description;
    uint16_t count;
    ar >> count;
    ar.checkCount(count, sizeof(double));
    for (unsigned i = 0; i < count; i++) {
        double v;
        ar >> v;
        appendElement(v);
    }
    uint8_t storedKind;
    ar >> storedKind;
    kind = storedKind;
}

double moLineStyle_c::element(int i) const
{
    return i >= 0 && i < pattern.count() ? *pattern.at(i) : 0.0;
}

void moLineStyle_c::appendElement(double v)
{
    if (pattern.add(v) < 0)
        throw CMemoryException();
    totalLength += std::fabs(v);
}

void moLineStyle_c::clearPattern()
{
    pattern.resize(0);
    kind = 0;
    totalLength = 0.0;
}

bool moLineStyle_c::samePattern(const moLineStyle_c& other) const
{
    if (kind != other.kind || elementCount() != other.elementCount())
        return false;
    for (int i = 0; i < elementCount(); i++)
        if (std::fabs(element(i) - other.element(i)) >= 1e-8)
            return false;
    return true;
}

std::string moLineStyle_c::styleText() const
{
    return "*" + suWideToAnsi(name) + "," + suWideToAnsi(description) + "\n";
}

std::string moLineStyle_c::patternText() const
{
    std::string out = kind == 1 ? "B" : "A";
    for (int i = 0; i < elementCount(); i++)
        out += "," + General(element(i));
    return out;
}

void moLineStyle_c::appendPatternText(const suDualString_c& text, bool thick)
{
    suDualString_c copy(text);
    if (copy.compareNoCase(suDualString_c("THICKENDS")) == 0) {
        kind = 1;
        return;
    }
    if (thick)
        kind = 1;
    std::string all = copy.narrowString();
    size_t start = 0;
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        std::string piece = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) { // an empty element (two commas in a row) adds nothing
            double v;
            appendElement(ParseNumber(piece, &v) ? v : 1.0);
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

bool moLineStyle_c::fitPattern(double length, double* startOffset, double* gap) const
{
    if (totalLength < 1e-8 || !(length >= 0))
        return false;
    double repeats = std::floor(length / totalLength);
    double left = length - repeats * totalLength;
    *startOffset = left / 2;
    *gap = left;
    return true;
}

int moCompareLineStyleNames(const moLineStyle_c& a, const moLineStyle_c& b)
{
    int r = a.name.compare(b.name);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void moLineStyleNameByIndex(int index, CString& target)
{
    static const CString kNames[9] = {u"UNKNOWN", u"CONTINUOUS", u"HIDDEN",      u"PHANTOM", u"CHAIN",
                                      u"CENTER",  u"STITCH",     u"CHAIN_THICK", u""};
    if (index >= 0 && index <= 8)
        target = kNames[index];
}

// ---- The line-style list ----

moLineStyleList::~moLineStyleList()
{
    clear();
}

void moLineStyleList::loadDefaults()
{
    for (int i = 0; i < kLineFontDefinitionCount; i++)
        addDefinitionLine(suLineFontDefinition(i));
}

void moLineStyleList::addDefinitionLine(const suDualString_c& line)
{
    suDualString_c text(line);
    text.trimRight(suDualString_c("\r\n"));
    int n = text.length();
    if (n == 0)
        return;
    char16_t first = char16_t(text.at(0));
    if (first == u'*') {
        int comma = text.find(suDualString_c(","));
        if (comma < 2)
            return;
        auto style = std::make_unique<moLineStyle_c>(text.substring(1, comma - 1).wideString(),
                                                     text.mid(comma + 1).wideString());
        styles.push_back(style.get());
        style.release();
    } else if ((first == u'A' || first == u'B') && n > 2 && !styles.empty()) {
        styles.back()->appendPatternText(text.mid(2), first == u'B');
    }
}

void moLineStyleList::clear()
{
    for (moLineStyle_c* style : styles)
        suDeleteObject(style);
    styles.clear();
    styles.shrink_to_fit();
    texts.clear();
    m_tables.clear();
}

void moLineStyleList::serializeIn(CArchive& ar)
{
    suLoadingVersion(ar);
    int32_t count;
    ar >> count;
    clear();
    if (count <= 0)
        return;
    ar.checkCount(uint64_t(count), 2);
    m_tables.push_back(ar.loadTable());
    for (int32_t i = 0; i < count; i++)
        if (moLineStyle_c* style = ar.readObject<moLineStyle_c>())
            styles.push_back(style);
}

int moLineStyleList::find(const CString& styleName) const
{
    for (size_t i = 0; i < styles.size(); i++)
        if (styles[i]->name == styleName)
            return int(i);
    return -1;
}

// ---- Line-font entries ----

uiLFEntry::uiLFEntry(CString entryName, uiLineFontSpec_c entryChoice, int32_t entryValue, int32_t entryExtra)
    : name(std::move(entryName))
    , choice(entryChoice)
    , value(entryValue)
    , extra(entryExtra)
{}

uiLFEntry& uiLFEntry::operator=(const uiLFEntry& other)
{
    if (&other != this) {
        name = other.name;
        choice = other.choice;
        value = other.value;
    }
    return *this;
}

void uiLFEntry::serializeIn(CArchive& ar)
{
    uint32_t v = suLoadingVersion(ar);
    ar >> name;
    choice.serializeIn(ar, 3);
    ar >> value;
    if (v >= 2688)
        ar >> visible;
    else if (v > 2550)
        visible = name == u"BLANK" ? 0 : 1;
}

CArchive& operator>>(CArchive& ar, moLineStyle_c*& object)
{
    object = ar.readObject<moLineStyle_c>();
    return ar;
}
