// imsg_compose.cpp -- composing texts with numbered arguments, and the
// small text operations of the message module: escape conversion, copies
// cut at a whole character, dimming a trailing note, breaking lines.
//
// Sections: characters and copies; numeric formats; composition; shared
// text helpers; the composing functions; notes and line breaks.
#include <stdio.h>
#include <string.h>

#include <string>

#include <vantor/imsg.h>

#include <sollum/debug.h>

#include <lingra/lang.h>

#include "imsg_internal.h"

namespace {

// --- Characters and copies -------------------------------------------------------

// The byte length of the character at text (at least 1 before the end).
size_t CharLength(const char* text)
{
    int code = 0;
    int length = 0;
    const char* next = LingraPullChar(text, &code, &length);
    if (!next || next <= text)
        return 1;
    const size_t n = static_cast<size_t>(next - text);
    // A lead byte at the very end is a character by itself.
    return strnlen(text, n) < n ? 1 : n;
}

// Collects output up to a capacity, in whole characters: a character that
// does not fit ends the output.
class Writer
{
public:
    Writer(char* buffer, size_t size)
        : buffer_(buffer)
        , capacity_(size ? size - 1 : 0)
    {}

    void Put(const char* bytes, size_t length)
    {
        if (full_ || length > capacity_ - used_) {
            full_ = true;
            return;
        }
        memcpy(buffer_ + used_, bytes, length);
        used_ += length;
    }
    void Char(char c) { Put(&c, 1); }
    void Text(const char* text)
    {
        while (*text && !full_) {
            const size_t n = CharLength(text);
            Put(text, n);
            text += n;
        }
    }
    char* Finish()
    {
        buffer_[used_] = '\0';
        return buffer_;
    }
    bool Cut() const { return full_; }

private:
    char* buffer_;
    size_t capacity_;
    size_t used_ = 0;
    bool full_ = false;
};

char* WriteText(char* buffer, size_t size, const char* text)
{
    Writer w(buffer, size);
    w.Text(text);
    return w.Finish();
}

// --- Numeric formats -------------------------------------------------------------

enum ArgKind {
    ARG_TEXT,
    ARG_INT,
    ARG_DOUBLE,
};

// The kind a numeric format asks for: an int when it holds "d" and no "f",
// a double when it holds "f" and no "d"; ARG_TEXT for neither or both.
ArgKind FormatKind(const char* format)
{
    const bool d = strchr(format, 'd') != nullptr;
    const bool f = strchr(format, 'f') != nullptr;
    return d == f ? ARG_TEXT : d ? ARG_INT : ARG_DOUBLE;
}

// Checks that a numeric format is literal text with exactly one conversion
// of the value's kind, and rewrites it for this platform: a length modifier
// is dropped (the value is a 32-bit int or a double), widths and precisions
// are at most three digits and never "*". False for any other format, which
// would read an argument that was never passed.
bool SafeFormat(const char* format, ArgKind kind, std::string& out)
{
    out.clear();
    int conversions = 0;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            const size_t n = CharLength(p);
            out.append(p, n);
            p += n;
            continue;
        }
        if (p[1] == '%') {
            out += "%%";
            p += 2;
            continue;
        }
        if (++conversions > 1)
            return false;
        out += *p++;
        while (*p && strchr("-+ #0", *p))
            out += *p++;
        auto digits = [&]() {
            int n = 0;
            while (*p >= '0' && *p <= '9') {
                if (++n > 3)
                    return false;
                out += *p++;
            }
            return true;
        };
        if (!digits())
            return false;
        if (*p == '.') {
            out += *p++;
            if (!digits())
                return false;
        }
        while (*p && strchr("hlLqjzt", *p))
            ++p;
        const char* allowed = kind == ARG_INT ? "diouxX" : "fFeEgGaA";
        if (!*p || !strchr(allowed, *p))
            return false;
        out += *p++;
    }
    return conversions == 1;
}

// The text of a number through a checked format.
std::string FormatNumber(const std::string& format, ArgKind kind, int32_t integer, double number)
{
    char text[512];
    if (kind == ARG_INT)
        snprintf(text, sizeof text, format.c_str(), integer);
    else
        snprintf(text, sizeof text, format.c_str(), number);
    return text;
}

// --- Composition -------------------------------------------------------------------

const char kNullArgument[] = "MsgCompose():  NULL string for message argument; message may require more "
                             "arguments than were provided by the caller";

// Counts the numbered arguments of a pattern: k when "%1" to "%k" each
// appear once, -1 for an invalid pattern.
int CountArguments(const char* pattern)
{
    int uses[10] = {};
    int k = 0;
    for (const char* p = pattern; *p;) {
        if (*p != '%') {
            p += CharLength(p);
            continue;
        }
        if (p[1] == '%') {
            p += 2;
        } else if (p[1] >= '1' && p[1] <= '9') {
            ++uses[p[1] - '0'];
            ++k;
            p += 2;
        } else {
            return -1;
        }
    }
    for (int n = 1; n <= 9; ++n)
        if (uses[n] != (n <= k ? 1 : 0))
            return -1;
    return k;
}

// Where the values of the arguments come from: Next(n, value) answers
// false for an argument that cannot be read.
struct VaArguments
{
    va_list* args;
    bool Next(int /*n*/, std::string& value)
    {
        const char* text = va_arg(*args, const char*);
        if (!text) {
            DBfail(IMSG_SOURCE, __LINE__, kNullArgument, "");
            value = "(invalid)";
            return true;
        }
        if (text[0] != '%') {
            value = text;
            return true;
        }
        const ArgKind kind = FormatKind(text);
        std::string format;
        if (kind == ARG_TEXT || !SafeFormat(text, kind, format))
            return false;
        if (kind == ARG_INT)
            value = FormatNumber(format, kind, va_arg(*args, int), 0.0);
        else
            value = FormatNumber(format, kind, 0, va_arg(*args, double));
        return true;
    }
};

struct TypedArguments
{
    const MsgArg* args;
    int count;
    bool Next(int n, std::string& value)
    {
        if (!args || n > count || (args[n - 1].kind == MSGARG_TEXT && !args[n - 1].text)) {
            DBfail(IMSG_SOURCE, __LINE__, kNullArgument, "");
            value = "(invalid)";
            return true;
        }
        const MsgArg& a = args[n - 1];
        if (a.kind == MSGARG_TEXT) {
            value = a.text;
            return true;
        }
        if (a.kind != MSGARG_INT && a.kind != MSGARG_DOUBLE)
            return false;
        const ArgKind kind = a.kind == MSGARG_INT ? ARG_INT : ARG_DOUBLE;
        std::string format;
        if (!SafeFormat(a.format ? a.format : kind == ARG_INT ? "%d" : "%g", kind, format))
            return false;
        value = FormatNumber(format, kind, a.integer, a.number);
        return true;
    }
};

template <class Arguments>
char* Compose(char* buffer, size_t size, const char* pattern, Arguments& arguments)
{
    if (!buffer || size == 0)
        return buffer;
    if (!pattern)
        return WriteText(buffer, size, "$NULL PATTERN");
    const int k = CountArguments(pattern);
    if (k < 0)
        return WriteText(buffer, size, "$INVALID PATTERN");
    std::string values[9];
    for (int n = 1; n <= k; ++n) {
        if (!arguments.Next(n, values[n - 1])) {
            char text[48];
            snprintf(text, sizeof text, "$BAD ARGUMENT PATTERN #%d", n);
            return WriteText(buffer, size, text);
        }
    }
    Writer w(buffer, size);
    for (const char* p = pattern; *p && !w.Cut();) {
        if (p[0] == '\\' && p[1] == 'n') {
            w.Char('\n');
            p += 2;
        } else if (p[0] == '%' && p[1] == '%') {
            w.Char('%');
            p += 2;
        } else if (p[0] == '%') {
            w.Text(values[p[1] - '1'].c_str());
            p += 2;
        } else {
            const size_t n = CharLength(p);
            w.Put(p, n);
            p += n;
        }
    }
    return w.Finish();
}

} // namespace

// --- Shared text helpers ----------------------------------------------------------

void ImsgAppendConverted(std::string& out, const char* text)
{
    for (const char* p = text; *p;) {
        if (p[0] == '\\' && p[1] == 'n') {
            out += '\n';
            p += 2;
            continue;
        }
        const size_t n = CharLength(p);
        out.append(p, n);
        p += n;
    }
}

size_t ImsgCutLength(const char* text, size_t limit)
{
    size_t used = 0;
    while (text[used]) {
        const size_t n = CharLength(text + used);
        if (used + n > limit)
            break;
        used += n;
    }
    return used;
}

ZTresult ImsgCopyCut(char* buffer, size_t size, const char* text)
{
    if (!buffer || size == 0)
        return ZTe_TRUNCATED;
    Writer w(buffer, size);
    w.Text(text ? text : "");
    w.Finish();
    return w.Cut() ? ZTe_TRUNCATED : ZTe_OK;
}

// --- The composing functions -----------------------------------------------------

char* MsgComposeV(char* buffer, size_t size, const char* pattern, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    VaArguments arguments{&copy};
    char* out = Compose(buffer, size, pattern, arguments);
    va_end(copy);
    return out;
}

char* MsgCompose(char* buffer, size_t size, const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    char* out = MsgComposeV(buffer, size, pattern, args);
    va_end(args);
    return out;
}

char* MsgComposeTyped(char* buffer, size_t size, const char* pattern, const MsgArg* args, int count)
{
    TypedArguments arguments{args, count};
    return Compose(buffer, size, pattern, arguments);
}

// --- Notes and line breaks -------------------------------------------------------------

char* MsgDimTextInParentheses(const char* text, char* buffer)
{
    static const char kDim[] = "\x03(c:4113)";
    static_assert(sizeof kDim - 1 == MSG_DIM_EXTRA);
    const size_t n = strlen(text);
    size_t i = n;
    int depth = 0;
    bool note = false;
    // Scans from the end over blanks and parenthesised notes; stops at the
    // first other character outside the parentheses (at i - 1).
    for (; i > 0; --i) {
        const char c = text[i - 1];
        if (c == ')') {
            ++depth;
            note = true;
        } else if (depth > 0) {
            if (c == '(')
                --depth;
        } else if (c != ' ' && c != '\t') {
            break;
        }
    }
    if (!note) {
        memcpy(buffer, text, n + 1);
        return buffer;
    }
    memcpy(buffer, text, i);
    memcpy(buffer + i, kDim, MSG_DIM_EXTRA);
    memcpy(buffer + i + MSG_DIM_EXTRA, text + i, n - i + 1);
    return buffer;
}

char* AdjustTextLineLength(char* text, int maximum)
{
    int count = 0;
    char* candidate = nullptr;
    for (char* p = text; *p;) {
        const size_t n = CharLength(p);
        if (*p == '\n') {
            count = 0;
            candidate = nullptr;
        } else {
            if (*p == ' ' || *p == '\t')
                candidate = p;
            ++count;
            if (count > maximum && candidate) {
                *candidate = '\n';
                count = 0;
                candidate = nullptr;
            }
        }
        p += n;
    }
    return text;
}
