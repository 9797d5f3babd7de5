// dualstring.h -- suDualString_c: one text value held in a narrow (UTF-8)
// and a wide (UTF-16) form at once, so that code of either character width
// can share it.
//
// One form is current and holds the value; the other is made on demand by
// conversion (text.h: suAnsiToWide / suWideToAnsi, so any byte string
// survives narrow -> wide -> narrow) and kept until the value changes.
// Reading a form never changes which one is current.
//
// A value can also attach a caller's zero-terminated text (modes 1 and 2;
// the caller keeps it alive) or hand out an owned, writable copy (modes 5
// and 6, freed with `free`). While a buffer is attached or handed out, the
// buffer holds the value and both strings are empty; the first operation
// that reads the value absorbs the buffer into the current form (narrow for
// modes 1 and 5, wide for 2 and 6) and releases it.
//
// Numbers are printed and scanned in the C locale whatever the process's
// locale is. Positions and lengths count units of the current form (bytes
// of the narrow form, 16-bit units of the wide form). Operations that take
// another value convert it to this value's current width.
//
// Sections of the source: buffers and conversion; construction and
// assignment; reading and numbers; changing; formatting; searching and
// parts; comparing.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include <tallyreel/export.h>
#include <tallyreel/text.h>

class TALLYREEL_API suDualString_c
{
public:
    enum : int32_t {
        kNoBuffer = 0,
        kAttachedNarrow = 1,
        kAttachedWide = 2,
        kOwnedFlag = 4,
        kOwnedNarrow = 5,
        kOwnedWide = 6,
    };

    // The two forms and their state (read them through the operations; the
    // members are open for inspection).
    std::string Narrow;
    std::u16string Wide;
    bool NarrowIsCurrent = true;
    int32_t BufferMode = kNoBuffer;
    void* Buffer = nullptr;

    suDualString_c() = default;
    // The first `length` units, or the whole zero-terminated text when the
    // length is negative; null gives empty.
    suDualString_c(const char* text, int length = -1);
    suDualString_c(const char16_t* text, int length = -1);
    // Each 32-bit unit gives its low 16 bits as one wide character.
    suDualString_c(const char32_t* text, int length = -1);
    suDualString_c(const std::string& text, int length = -1);
    suDualString_c(const std::u16string& text, int length = -1);
    explicit suDualString_c(char c);
    explicit suDualString_c(char16_t c);
    // "%d", "%ld", "%f", "%lf" in the C locale (narrow current).
    explicit suDualString_c(int v);
    explicit suDualString_c(long v);
    explicit suDualString_c(float v);
    explicit suDualString_c(double v);
    // The other value's current form, cut to its first `length` units when
    // 0 <= length < its length.
    suDualString_c(const suDualString_c& other, int length);
    suDualString_c(const suDualString_c& other);
    suDualString_c(suDualString_c&& other) noexcept;
    ~suDualString_c();

    suDualString_c& operator=(const suDualString_c& other);
    suDualString_c& operator=(suDualString_c&& other) noexcept;
    suDualString_c& operator=(const char* text) { return assign(text); }
    suDualString_c& operator=(const char16_t* text) { return assign(text); }

    suDualString_c& assign(const char* text, int length = -1);
    suDualString_c& assign(const char16_t* text, int length = -1);
    suDualString_c& assign(const char32_t* text, int length = -1);
    suDualString_c& assign(const std::string& text, int length = -1);
    suDualString_c& assign(const std::u16string& text, int length = -1);
    suDualString_c& assign(const suDualString_c& other, int length = -1);

    // ---- Reading ----
    // Zero-terminated narrow text (mode 1: the attached buffer itself).
    const char* narrow();
    // Zero-terminated wide text (mode 2: the attached buffer itself).
    const char16_t* wide();
    // The wide form, up to date.
    const std::u16string& wideString();
    const std::string& narrowString();
    // The buffer's length while one is attached or handed out, else the
    // current form's.
    int length() const;
    bool isEmpty() const { return length() == 0; }
    // The unit at the index as a 16-bit code (a narrow byte widened with its
    // sign); the index must be below the length.
    int16_t at(int index);
    // False when narrow is current; else whether a wide unit is above 127.
    bool hasNonAscii();
    // "%d", "%ld", "%lf" scanned in the C locale; 0 when nothing scans.
    int toInt();
    long toLong();
    double toDouble();
    float toFloat() { return float(toDouble()); }
    // A malloc block of length + 1 32-bit units: the wide units and a 0.
    char32_t* copy32();

    // ---- Changing ----
    suDualString_c& operator+=(const suDualString_c& other);
    friend TALLYREEL_API suDualString_c operator+(const suDualString_c& a, const suDualString_c& b);
    void clear();
    // Ignored unless index < length. A code below 128 on a narrow-current
    // value stays narrow; otherwise the value becomes wide first.
    void setAt(int index, char16_t code);
    // ASCII letters (the C locale's mapping), on the current form.
    void toUpper();
    void toLower();
    void reverse();
    void makeWide();
    // Replaces every occurrence, scanning on after each inserted text; the
    // count replaced. Narrow when all three are narrow-current, else wide.
    int replaceAll(const suDualString_c& from, const suDualString_c& to);
    int removeAll(const suDualString_c& text) { return replaceAll(text, suDualString_c()); }
    // The first `position` units, then everything from position + count
    // (when count >= 0 and position + count < length; otherwise only the
    // first `position` units). The new length.
    int erase(int position, int count = 1);
    // The first `position` units, the value, the rest. The new length.
    int insert(int position, const suDualString_c& value);
    void trimLeft(const suDualString_c& set = suDualString_c(" \t\r\n"));
    void trimRight(const suDualString_c& set = suDualString_c(" \t\r\n"));
    void trim(const suDualString_c& set = suDualString_c(" \t\r\n"));

    // printf formatting in the C locale; the whole result, however long.
    // The wide form formats the format text's UTF-8 form (arguments as for
    // the narrow form) and makes the result wide.
    void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void format(const char16_t* fmt, ...);
    void formatV(const char* fmt, va_list args);
    // There are no string resources: both answer false and leave the value.
    bool loadString(unsigned id, void* module = nullptr, bool wideForm = false);
    bool formatResource(unsigned id, ...);

    // ---- Buffers ----
    // Attaches the caller's text (mode 1 or 2); null empties the value.
    void attachNarrow(const char* text);
    void attachWide(const char16_t* text);
    // Absorbs, then hands out an owned malloc copy of the current text in
    // that width (at least minimumLength units and the 0), mode 5 or 6.
    char* narrowBuffer(int minimumLength = 0);
    char16_t* wideBuffer(int minimumLength = 0);
    // Takes the other's attached buffer (mode 1 or 2) and empties the other;
    // otherwise a plain assignment.
    void takeOver(suDualString_c& other);

    // ---- Searching and parts (positions negative when not found) ----
    int find(const suDualString_c& what, int start = 0);
    int reverseFind(const suDualString_c& what, int start = -1);
    int findFirstOf(const suDualString_c& set, int start = 0);
    int findLastOf(const suDualString_c& set, int start = -1);
    int findFirstNotOf(const suDualString_c& set, int start = 0);
    int findLastNotOf(const suDualString_c& set, int start = -1);
    int findNoCase(const suDualString_c& what, int start = 0);
    int reverseFindNoCase(const suDualString_c& what, int start = -1);
    suDualString_c substring(int position, int count = -1);
    suDualString_c left(int count);
    suDualString_c mid(int position);
    suDualString_c right(int count);
    suDualString_c spanExcluding(const suDualString_c& set);
    suDualString_c spanIncluding(const suDualString_c& set);
    // Path parts with the given separator character.
    suDualString_c folderPart(char16_t separator);
    suDualString_c namePart(char16_t separator);
    suDualString_c titlePart(char16_t separator);
    suDualString_c extensionPart(char16_t separator);
    void dropExtension(char16_t separator);

    // ---- Comparing ----
    // Narrow with narrow when both are narrow-current, else wide with wide;
    // the sign of the standard strings' compare.
    int compare(const suDualString_c& other);
    int compareNoCase(const suDualString_c& other);

private:
    // Moves a buffer into the current form and releases it.
    void absorb();
    void releaseBuffer();
    // Both attach calls: the text becomes the value, kept by the caller.
    void attachBuffer(void* text, bool narrow);
    void setNarrow(std::string text);
    void setWide(std::u16string text);
    // Brings the other form up to date.
    void freshenWide();
    void freshenNarrow();
    // Marks the current form changed in place.
    void touched() { m_otherFresh = false; }
    // The other value's text at this value's width.
    std::string narrowOf(const suDualString_c& other);
    std::u16string wideOf(const suDualString_c& other);
    // The search's answer on the current form, the other value at its width.
    template <class F>
    int searchCurrent(const suDualString_c& other, F search);
    // Last separator and last dot of the current form (-1 when none).
    void pathMarks(char16_t separator, int* lastSeparator, int* lastDot);

    bool m_otherFresh = false; // the form that is not current matches it
};

inline bool operator==(const suDualString_c& a, const suDualString_c& b)
{
    return const_cast<suDualString_c&>(a).compare(b) == 0;
}
inline bool operator!=(const suDualString_c& a, const suDualString_c& b)
{
    return !(a == b);
}
inline bool operator<(const suDualString_c& a, const suDualString_c& b)
{
    return const_cast<suDualString_c&>(a).compare(b) < 0;
}
inline bool operator>(const suDualString_c& a, const suDualString_c& b)
{
    return b < a;
}
inline bool operator<=(const suDualString_c& a, const suDualString_c& b)
{
    return !(b < a);
}
inline bool operator>=(const suDualString_c& a, const suDualString_c& b)
{
    return !(a < b);
}
