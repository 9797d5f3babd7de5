// path.cpp -- conversions between the native and neutral forms of file names,
// and making names absolute and relative to a scene file.
#include <string.h>

#include <ztwrap/path.h>

namespace {

bool IsSep(char c)
{
    return c == '\\' || c == '/';
}

std::string_view Text(const char* s)
{
    return s ? std::string_view(s) : std::string_view();
}

bool IsDrivePath(std::string_view p)
{
    return p.size() >= 3 && p[0] != '\0' && p[1] == ':' && IsSep(p[2]);
}

bool IsLinux(std::string_view p)
{
    return !p.empty() && p[0] == '/';
}

// Windows native form of a neutral path.
std::string ToWindows(std::string_view n)
{
    std::string out;
    out.reserve(n.size() + 3);
    size_t at = 0;
    const size_t slash = n.find('/');
    const size_t colon = n.find(':');
    if (colon != std::string_view::npos && colon < slash) {
        if (colon == 1)
            out.append(n.substr(0, 1)).push_back(':');
        else
            out.append("\\\\").append(n.substr(0, colon));
        if (colon + 1 >= n.size() || !IsSep(n[colon + 1]))
            out.push_back('\\');
        at = colon + 1;
    }
    for (; at < n.size(); ++at)
        out.push_back(n[at] == '/' ? '\\' : n[at]);
    return out;
}

std::string NativeFor(std::string_view neutral, bool linuxForm)
{
    return linuxForm ? std::string(neutral) : ToWindows(neutral);
}

bool SamePrefix(std::string_view path, std::string_view prefix, bool exact)
{
    if (path.size() < prefix.size())
        return false;
    if (exact)
        return path.substr(0, prefix.size()) == prefix;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = path[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

bool CopyOut(const std::string& s, char* out, size_t size)
{
    if (!out || s.size() + 1 > size) {
        if (out && size > 0)
            out[0] = '\0';
        return false;
    }
    memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Forms

bool ZtPathIsAbsolute(std::string_view p)
{
    if (IsLinux(p))
        return true;
    return IsDrivePath(p) || (p.size() >= 3 && IsSep(p[0]) && IsSep(p[1]));
}

std::string ZtPathToNeutral(std::string_view p)
{
    std::string out;
    out.reserve(p.size() + 1);
    size_t at = 0;
    if (IsDrivePath(p)) {
        out.push_back(p[0]);
        out.push_back(':');
        at = 3;
    } else if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
        at = 2;
        while (at < p.size() && !IsSep(p[at]))
            out.push_back(p[at++]);
        out.push_back(':');
        if (at >= p.size())
            return out;
        ++at;
    }
    for (; at < p.size(); ++at)
        out.push_back(IsSep(p[at]) ? '/' : p[at]);
    return out;
}

std::string ZtPathToNative(std::string_view neutral)
{
    return NativeFor(neutral, IsLinux(neutral));
}

std::string ZtPathFolder(std::string_view p)
{
    size_t at = p.rfind('/');
    if (at == std::string_view::npos)
        at = p.rfind('\\');
    return std::string(at == std::string_view::npos ? p : p.substr(0, at + 1));
}

// ---------------------------------------------------------------------------
// Absolute, parent and relative

bool ZtPathMakeAbsolute(std::string_view base, std::string_view path, std::string& out)
{
    if (ZtPathIsAbsolute(path)) {
        out.assign(path);
        return true;
    }
    const std::string folder = ZtPathFolder(base);
    if (path.size() >= 2 && path[0] == '.' && IsSep(path[1]))
        path.remove_prefix(2);
    if (ZtPathIsAbsolute(path)) {
        out.assign(path);
        return false;
    }
    if (path.empty()) {
        out = folder;
        return false;
    }
    std::string joined = ZtPathToNeutral(folder);
    if (!joined.empty() && joined.back() != '/' && joined.back() != ':')
        joined.push_back('/');
    joined += ZtPathToNeutral(path);
    out = ZtPathToNative(joined);
    return true;
}

bool ZtPathParent(std::string_view path, std::string* out)
{
    const std::string n = ZtPathToNeutral(path);
    const size_t slash = n.rfind('/');
    const size_t colon = n.rfind(':');
    if (slash != std::string::npos && colon != std::string::npos && colon > slash)
        return false;
    std::string parent;
    if (slash == 0)
        parent = "/"; // the Linux root
    else if (slash != std::string::npos)
        parent = n.substr(0, slash);
    else if (colon != std::string::npos)
        parent = n.substr(0, colon + 1);
    if (out)
        *out = parent.empty() ? std::string() : ZtPathToNative(parent);
    return true;
}

bool ZtPathMakeRelative(std::string_view path, std::string& out, std::string_view base)
{
    const std::string folder = ZtPathFolder(base);
    if (!ZtPathIsAbsolute(path)) {
        out.assign(path);
        return true;
    }
    const std::string np = ZtPathToNeutral(path);
    const std::string nf = ZtPathToNeutral(folder);
    const bool linuxForm = IsLinux(nf);
    if (nf.empty() || !SamePrefix(np, nf, linuxForm)) {
        out.assign(path);
        return false;
    }
    std::string_view rest = std::string_view(np).substr(nf.size());
    if (!rest.empty() && rest[0] == '/') {
        while (!rest.empty() && rest[0] == '/')
            rest.remove_prefix(1);
        out = NativeFor(rest, linuxForm);
        return true;
    }
    if (nf.back() != '/' && nf.back() != ':' && !rest.empty()) {
        out.assign(path);
        return false;
    }
    out = NativeFor(rest, linuxForm);
    return true;
}

// ---------------------------------------------------------------------------
// Caller buffers

char* ZtPathToNeutral(const char* native, char* out, size_t size)
{
    return CopyOut(ZtPathToNeutral(Text(native)), out, size) ? out : nullptr;
}

char* ZtPathToNative(const char* neutral, char* out, size_t size)
{
    return CopyOut(ZtPathToNative(Text(neutral)), out, size) ? out : nullptr;
}

bool ZtPathMakeAbsolute(const char* base, const char* path, char* out, size_t size)
{
    std::string result;
    const bool made = ZtPathMakeAbsolute(Text(base), Text(path), result);
    return CopyOut(result, out, size) && made;
}

bool ZtPathParent(const char* path, char* out, size_t size)
{
    std::string result;
    if (!ZtPathParent(Text(path), &result))
        return false;
    return !out || CopyOut(result, out, size);
}

bool ZtPathMakeRelative(const char* path, char* out, size_t size, const char* base)
{
    std::string result;
    const bool made = ZtPathMakeRelative(Text(path), result, Text(base));
    return CopyOut(result, out, size) && made;
}
