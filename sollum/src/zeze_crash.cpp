// zeze_crash.cpp -- the crash handler: processor faults reported in the
// engine's crash report, then passed on to the system.
//
// On Linux a processor fault arrives as a signal (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL), handled on an alternate stack so that a stack overflow can still
// be reported. Continuing after a fault is not sound here, so every fault is
// treated as non-continuable: when the "catchcrashes" channel is on, the
// report is printed with the fault code the signal stands for, and the
// process then ends with the signal as it would without the handler.
#include <sollum/ckpt.h>
#include <sollum/debug.h>
#include <sollum/zeze.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ucontext.h>

#include "zeze_internal.h"

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 64 * 1024;

thread_local void* tl_altStack = nullptr;

struct ExceptionName
{
    uint32_t code;
    const char* text;
};

const ExceptionName kNames[] = {
    {0x00000000u, "Wait 0"},
    {0x00000080u, "Abandoned Wait 0"},
    {0x000000C0u, "User APC"},
    {0x00000102u, "Timeout"},
    {0x00000103u, "Pending"},
    {0x40000005u, "Segment Notification"},
    {0x80000001u, "Guard Page Violation"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT\n"},
    {0x80000003u, "EXCEPTION_BREAKPOINT\n"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP\n"},
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION\n"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR\n"},
    {0xC0000017u, "No Memory"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION\n"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION\n"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION\n"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED\n"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND\n"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO\n"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT\n"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION\n"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW\n"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK\n"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW\n"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO\n"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW\n"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION\n"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW\n"},
    {0xC000013Au, "Ctrl+C Exit"},
};

void CrashHandler(int signo, siginfo_t* info, void* context)
{
    if (DBtest("catchcrashes")) {
        const uint32_t code = ZEZE_SignalToException(signo, info ? info->si_code : 0);
        char line[256];
        // The address of the faulting instruction.
        void* address = nullptr;
        if (context)
            address = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
        snprintf(line, sizeof line,
                 "\n**\n** TuloExceptionHandler() Triggered, Address %p, Exception 0x%0x: ", address, code);
        DBCrashWrite(line);
        DBCrashWrite(ZEZE_ExceptionName(code));
        DBCrashWrite("**\n");
        if (CkptRecovering())
            DBCrashWrite(
                "** ---- Exception triggred during checkpoint recovery ---- Unsafe to continue; passing "
                "exception on to OS (ie: crashing)\n**\n\n");
        else
            DBCrashWrite(
                "** ---- NONCONTINUABLE EXCEPTION ---- Passing exception on to OS (ie: crashing)\n**\n\n");
    }
    // Pass the fault on: with the default action restored, the signal is
    // delivered again when the handler returns and ends the process.
    signal(signo, SIG_DFL);
    raise(signo);
}

} // namespace

void ZezeInstallCrashHandler()
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = CrashHandler;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int signo : kSignals)
        sigaction(signo, &sa, nullptr);
}

void ZezeThreadSignalStack(bool on)
{
    if (on) {
        if (tl_altStack)
            return;
        void* mem = malloc(kAltStackSize);
        if (!mem)
            return;
        stack_t ss;
        ss.ss_sp = mem;
        ss.ss_size = kAltStackSize;
        ss.ss_flags = 0;
        if (sigaltstack(&ss, nullptr) == 0)
            tl_altStack = mem;
        else
            free(mem);
    } else if (tl_altStack) {
        stack_t ss;
        memset(&ss, 0, sizeof ss);
        ss.ss_flags = SS_DISABLE;
        sigaltstack(&ss, nullptr);
        free(tl_altStack);
        tl_altStack = nullptr;
    }
}

extern "C" {

const char* ZEZE_ExceptionName(uint32_t code)
{
    for (const ExceptionName& n : kNames)
        if (n.code == code)
            return n.text;
    return "(unknown; C++ Exception, other)";
}

uint32_t ZEZE_SignalToException(int signo, int siCode)
{
    switch (signo) {
    case SIGSEGV:
        return 0xC0000005u;
    case SIGBUS:
        return siCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u;
    case SIGILL:
        return siCode == ILL_PRVOPC || siCode == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
    case SIGFPE:
        switch (siCode) {
        case FPE_INTDIV:
            return 0xC0000094u;
        case FPE_INTOVF:
            return 0xC0000095u;
        case FPE_FLTDIV:
            return 0xC000008Eu;
        case FPE_FLTOVF:
            return 0xC0000091u;
        case FPE_FLTUND:
            return 0xC0000093u;
        case FPE_FLTRES:
            return 0xC000008Fu;
        case FPE_FLTINV:
            return 0xC0000090u;
        case FPE_FLTSUB:
            return 0xC000008Cu;
        default:
            return 0xC0000090u;
        }
    case SIGINT:
        return 0xC000013Au;
    default:
        return 0;
    }
}

} // extern "C"
