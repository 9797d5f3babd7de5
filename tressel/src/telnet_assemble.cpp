// telnet_assemble.cpp -- the line assembler of the telnet port and the
// command pipe: raw lines ended by NUL, and telnet input (RFC 854) whose
// commands edit the line or raise the abort flag and whose option
// negotiations are read and never answered.
#include <vantor/comp.h>

#include "telnet_internal.h"

namespace {

enum : uint8_t {
    kSE = 240,
    kNOP = 241,
    kBreak = 243,
    kInterrupt = 244,
    kEraseChar = 247,
    kEraseLine = 248,
    kSB = 250,
    kWILL = 251,
    kDONT = 254,
    kIAC = 255,
    kCtrlC = 3,
};

} // namespace

void TelnetAssembler::Reset()
{
    length = 0;
    line[0] = '\0';
    pendingOption = 0;
    iacPending = false;
    inSubnegotiation = false;
}

void TelnetAssembler::Feed(const uint8_t* bytes, size_t count, bool raw, LineFn done, void* user)
{
    auto append = [&](uint8_t c) {
        if (length < TELNET_LINE_MAX)
            line[length++] = char(c);
    };
    auto complete = [&] {
        if (length == 0)
            return;
        line[length] = '\0';
        const int32_t n = length;
        length = 0;
        done(user, line, n);
    };
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = bytes[i];
        if (raw) {
            if (c == 0)
                complete();
            else if (c == kCtrlC && length == 0)
                CompSetGlobalAbort(1);
            else
                append(c);
            continue;
        }
        if (pendingOption) {
            pendingOption = 0; // the option code: every option keeps its default
            continue;
        }
        if (inSubnegotiation) {
            if (iacPending) {
                iacPending = false;
                if (c == kSE)
                    inSubnegotiation = false;
            } else if (c == kIAC) {
                iacPending = true;
            }
            continue;
        }
        if (iacPending) {
            iacPending = false;
            if (c == kBreak || c == kInterrupt)
                CompSetGlobalAbort(1);
            else if (c == kEraseChar) {
                if (length > 0)
                    --length;
            } else if (c == kEraseLine)
                length = 0;
            else if (c == kSB)
                inSubnegotiation = true;
            else if (c >= kWILL && c <= kDONT)
                pendingOption = c;
            else if (c == kIAC)
                append(c);
            // NOP, Data Mark, Abort Output, Are You There, Go Ahead and every
            // value below NOP: nothing.
            continue;
        }
        switch (c) {
        case 0:
        case '\n':
        case '\r':
            complete();
            break;
        case 7:
        case '\t':
        case 11:
        case 12:
            break;
        case 8:
            if (length > 0)
                --length;
            break;
        case kIAC:
            iacPending = true;
            break;
        default:
            if (c == kCtrlC && length == 0)
                CompSetGlobalAbort(1);
            else
                append(c);
            break;
        }
    }
}
