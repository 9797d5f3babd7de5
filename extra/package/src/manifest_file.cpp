// manifest_file.cpp -- manifest files: reading one (from a file or from
// memory) into a document and binding its root, starting and saving a new
// one, and the nesting bound checked before the parser runs.
//
// Sections: nesting bound; File.
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <tinyxml.h>

#include <ztwrap/save.h>

#include <package/manifest.h>

// --- Nesting bound ---
//
// The parser recurses once per element level, so deep nesting would use up
// the stack. ManifestNesting follows the parser's own reading of the text
// (how it steps over characters, comments, CDATA sections, declarations,
// unknown "<!...>" and "<?...>" nodes, attributes and end tags) and counts
// the element levels it would open. Where the parser would stop at an error,
// the count stops too; it never takes a level away that the parser keeps.

namespace {

class NestingScan
{
public:
    NestingScan(const char* text, size_t size)
        : m_p(reinterpret_cast<const unsigned char*>(text))
        , m_end(m_p + size)
    {
        if (const void* nul = memchr(m_p, 0, size))
            m_end = static_cast<const unsigned char*>(nul);
    }

    int Run()
    {
        while (true) {
            if (m_depth == 0) {
                SkipSpace();
                if (m_p >= m_end || *m_p != '<')
                    return m_max; // the document ends at text outside elements
            } else if (!SkipText()) {
                return m_max;
            }
            if (!Markup())
                return m_max;
        }
    }

private:
    static bool Space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool Alpha(unsigned char c) { return c >= 127 || static_cast<unsigned>((c | 0x20) - 'a') < 26u; }
    static bool AlphaNum(unsigned char c) { return Alpha(c) || (c >= '0' && c <= '9'); }
    static bool NameChar(unsigned char c)
    {
        return AlphaNum(c) || c == '_' || c == '-' || c == '.' || c == ':';
    }
    // How many bytes the parser takes for the character that starts with c.
    static int CharLength(unsigned char c)
    {
        if (c >= 0xc2 && c <= 0xdf)
            return 2;
        if (c >= 0xe0 && c <= 0xef)
            return 3;
        if (c >= 0xf0 && c <= 0xf4)
            return 4;
        return 1;
    }
    bool Starts(const char* s, bool blind = false) const
    {
        const size_t n = strlen(s);
        if (static_cast<size_t>(m_end - m_p) < n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            unsigned char a = m_p[i], b = static_cast<unsigned char>(s[i]);
            if (blind && a >= 'A' && a <= 'Z')
                a = static_cast<unsigned char>(a | 0x20);
            if (a != b)
                return false;
        }
        return true;
    }
    // White space and the three byte-order-mark sequences the parser skips.
    void SkipSpace()
    {
        while (m_p < m_end) {
            if (m_end - m_p >= 3 && m_p[0] == 0xef
                && ((m_p[1] == 0xbb && m_p[2] == 0xbf)
                    || (m_p[1] == 0xbf && (m_p[2] == 0xbe || m_p[2] == 0xbf)))) {
                m_p += 3;
            } else if (Space(*m_p)) {
                ++m_p;
            } else {
                break;
            }
        }
    }
    // Steps over characters up to the text end; false when the text runs out.
    bool StepTo(const char* end)
    {
        while (m_p < m_end && !Starts(end))
            m_p += CharLength(*m_p);
        if (m_p >= m_end)
            return false;
        m_p += strlen(end);
        return true;
    }
    // Byte by byte up to the end text; false when it runs out.
    bool SkipTo(const char* end)
    {
        while (m_p < m_end && !Starts(end))
            ++m_p;
        if (m_p >= m_end)
            return false;
        m_p += strlen(end);
        return true;
    }
    // Text inside an element, up to the next "<".
    bool SkipText()
    {
        while (m_p < m_end && *m_p != '<')
            m_p += CharLength(*m_p);
        return m_p < m_end;
    }
    // One attribute: name, "=", a quoted or bare value; false on an error.
    bool Attribute()
    {
        SkipSpace();
        if (m_p >= m_end || !(Alpha(*m_p) || *m_p == '_'))
            return false;
        while (m_p < m_end && NameChar(*m_p))
            ++m_p;
        SkipSpace();
        if (m_p >= m_end || *m_p != '=')
            return false;
        ++m_p;
        SkipSpace();
        if (m_p >= m_end)
            return false;
        if (*m_p == '"' || *m_p == '\'') {
            const char quote[2] = {static_cast<char>(*m_p++), 0};
            return StepTo(quote) && m_p < m_end;
        }
        while (m_p < m_end && !Space(*m_p) && *m_p != '/' && *m_p != '>') {
            if (*m_p == '"' || *m_p == '\'')
                return false;
            ++m_p;
        }
        return m_p < m_end;
    }
    // "<?xml ...>": the three known attributes are read as attributes,
    // anything else word by word, up to a ">" between them.
    bool Declaration()
    {
        m_p += 5;
        while (m_p < m_end) {
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            SkipSpace();
            if (Starts("version", true) || Starts("encoding", true) || Starts("standalone", true)) {
                if (!Attribute())
                    return false;
            } else {
                while (m_p < m_end && *m_p != '>' && !Space(*m_p))
                    ++m_p;
            }
        }
        return false;
    }
    // An element's start tag after its "<": name and attributes up to ">"
    // (one level deeper) or "/>" (no level).
    bool StartTag()
    {
        ++m_p;
        SkipSpace();
        if (m_p >= m_end || !(Alpha(*m_p) || *m_p == '_'))
            return false;
        while (m_p < m_end && NameChar(*m_p))
            ++m_p;
        while (true) {
            SkipSpace();
            if (m_p >= m_end)
                return false;
            if (*m_p == '/') {
                --m_depth; // an empty element
                return m_p + 1 < m_end && m_p[1] == '>' && (m_p += 2, true);
            }
            if (*m_p == '>') {
                ++m_p;
                return true;
            }
            if (!Attribute())
                return false;
        }
    }
    // One node starting at "<"; false when the parser stops there.
    bool Markup()
    {
        if (m_depth > 0 && Starts("</")) {
            --m_depth; // the parser checks the name and stops when it differs
            m_p += 2;
            return SkipTo(">");
        }
        if (Starts("<?xml", true))
            return Declaration();
        if (Starts("<!--"))
            return (m_p += 4, SkipTo("-->"));
        if (Starts("<![CDATA["))
            return (m_p += 9, SkipTo("]]>"));
        if (m_end - m_p > 1 && (Alpha(m_p[1]) || m_p[1] == '_')) {
            if (++m_depth > m_max)
                m_max = m_depth;
            return StartTag();
        }
        // "<!...>" and anything else: an unknown node up to the next ">".
        SkipTo(">");
        return true;
    }

    const unsigned char* m_p;
    const unsigned char* m_end;
    int m_depth = 0;
    int m_max = 0;
};

} // namespace

int ManifestNesting(const char* text, size_t size)
{
    return text ? NestingScan(text, size).Run() : 0;
}

// --- File ---

pv_File::pv_File(int32_t mode)
    : mode(mode)
{
    if (mode == 1)
        document = new TiXmlDocument;
}

pv_File::~pv_File()
{
    delete document;
}

bool pv_File::Load(const std::string& path)
{
    if (mode != 0)
        return false;
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    bool ok = f != nullptr;
    char buffer[8192];
    while (ok) {
        const size_t n = fread(buffer, 1, sizeof buffer, f);
        if (n == 0) {
            ok = !ferror(f);
            break;
        }
        if (text.size() + n > kManifestMaxBytes)
            ok = false;
        else
            text.append(buffer, n);
    }
    if (f)
        fclose(f);
    delete document;
    document = nullptr;
    return ok && Parse(text);
}

bool pv_File::Parse(const std::string& text)
{
    if (mode != 0)
        return false;
    delete document;
    document = nullptr;
    if (text.size() > kManifestMaxBytes || ManifestNesting(text.data(), text.size()) > kManifestMaxNesting)
        return false;
    // The text ends at its first zero byte. The parser may step up to three
    // bytes past a character's lead byte, over a zero: it finds zeros there,
    // not what followed the first zero nor what lies past the buffer.
    std::string padded = text.substr(0, text.find('\0'));
    padded.append(4, '\0');
    document = new TiXmlDocument;
    document->Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return !document->Error();
}

File::File(int32_t mode)
    : m_pv(new pv_File(mode))
{}

File::~File()
{
    delete m_pv;
}

bool File::BindRoot(PackageElement& root)
{
    if (!m_pv->document)
        return false;
    TiXmlElement* package = TiXmlHandle(m_pv->document).FirstChildElement("package").ToElement();
    if (!package)
        return false;
    root.SetNode(package);
    return true;
}

bool File::Load(const std::string& path, PackageElement& root)
{
    m_path = path;
    if (m_pv->mode == 0)
        m_pv->Load(path); // whether it parsed whole plays no part
    return BindRoot(root);
}

bool File::Parse(const std::string& text, PackageElement& root)
{
    if (m_pv->mode == 0)
        m_pv->Parse(text);
    return BindRoot(root);
}

bool File::Create(const std::string& path, PackageElement& root)
{
    m_path = path;
    if (m_pv->mode == 2)
        return true;
    if (m_pv->mode != 1 || !m_pv->document)
        return false;
    m_pv->document->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    auto* package = new TiXmlElement("package");
    package->SetAttribute("version", "5");
    m_pv->document->LinkEndChild(package);
    root.SetNode(package);
    return true;
}

bool File::Save(const std::string& path)
{
    if (!m_pv->document)
        return false;
    TiXmlPrinter printer;
    m_pv->document->Accept(&printer);
    CZtSaveFile save;
    if (!save.begin(path.c_str()))
        return false;
    if (fwrite(printer.CStr(), 1, printer.Size(), save.stream()) != printer.Size())
        return false;
    return save.commit();
}
