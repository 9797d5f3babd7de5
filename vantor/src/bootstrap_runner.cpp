// bootstrap_runner.cpp -- runs the shell's bootstrap table: the enabled
// modules start in table order, and a failure stops what already started,
// newest first, and answers one result code.
#include <vantor/bootstrap.h>

#include <sollum/ckpt.h>

namespace {

bool IsEnd(const BootstrapEntry& e)
{
    return !e.start && !e.stop;
}

// A stop never lets a failure out: the runner answers codes, it does not
// raise them.
void Stop(const BootstrapEntry& e)
{
    if (e.enabled && e.stop)
        CkptGuard(0, [&] {
            e.stop();
            return 0;
        });
}

ZTresult StartFailure(const BootstrapEntry& e)
{
    const uint32_t code = e.code & 0xffffu;
    return code ? ZT_RESULT(static_cast<uint32_t>(ZTe_BOOTSTRAP_BASE) + code) : ZTe_STARTUP;
}

} // namespace

ZTresult BootstrapStart(const BootstrapEntry* table)
{
    if (!table)
        return ZTe_OK;
    int i = 0;
    ZTresult code = ZTe_OK;
    bool failed = false;
    CkptFrame(
        [&] {
            for (; !IsEnd(table[i]); ++i) {
                const BootstrapEntry& e = table[i];
                if (e.enabled && e.start && !e.start())
                    CkptRecover(StartFailure(e));
            }
        },
        [&] {
            failed = true;
            CkptSuckCode(&code);
        });
    if (!failed)
        return ZTe_OK;
    if (!ZT_FAILED(code))
        code = ZTe_FAILED;
    for (int j = i - 1; j >= 0; --j)
        Stop(table[j]);
    return code;
}

void BootstrapStop(const BootstrapEntry* table)
{
    if (!table)
        return;
    int n = 0;
    while (!IsEnd(table[n]))
        ++n;
    for (int j = n - 1; j >= 0; --j)
        Stop(table[j]);
}
