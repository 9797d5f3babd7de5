// zeze_call.cpp -- the platform call table of the test build: the system's
// own file calls, which tests replace to make them fail.
#include <sollum/zezecall.h>

#if GLISTEN_FAULT_INJECTION

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

int Open(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int OpenAt(int folder, const char* name, int flags, mode_t mode)
{
    return ::openat(folder, name, flags, mode);
}

const ZezeCalls kDefaults = {
    Open,     OpenAt,  ::close,  ::read,  ::write,  ::fsync, ::rename, ::renameat2,
    ::unlink, ::fopen, ::fdopen, ::fread, ::fwrite, ::fgetc, ::fflush, ::fclose,
};

} // namespace

ZezeCalls zezeCalls = kDefaults;

const ZezeCalls* ZEZE_CallDefaults(void)
{
    return &kDefaults;
}

#endif
