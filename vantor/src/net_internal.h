// net_internal.h -- what the networking sources share: the error lines and
// the mapping of system errors to result codes, the sockets still open, and
// the resolver hook of the tests.
#pragma once

#include <netdb.h>
#include <stdint.h>

#include <vantor/net.h>

// Prints "<label>: ERROR:  <errno name>" (with the line of its row) and
// answers the mapped code. inCreate: a creating step (socket, bind, listen,
// connect), where running out of buffer space is a failure, not "try again".
VANTOR_API ZTresult NetSocketError(const char* label, int error, bool inCreate);
// The checkpointed reads and writes: a failure code is raised into the
// caller's frame; any code is answered.
ZTresult NetRaiseFailure(ZTresult code);

// Single reads, readOnce(at, size, &got), repeated until size bytes have
// arrived; the first result other than ZTe_OK is answered at once. *count
// follows the bytes read.
template <class ReadOnce>
ZTresult NetReadAll(ReadOnce&& readOnce, uint8_t* bytes, int32_t size, int32_t* count)
{
    int32_t done = 0;
    while (done < size) {
        int32_t got = 0;
        const ZTresult code = readOnce(bytes + done, size - done, &got);
        done += got;
        *count = done;
        if (code != ZTe_OK)
            return code;
    }
    return ZTe_OK;
}

// Closes every socket still open (the layer's stop); answers how many.
int32_t NetSocketCloseAll(void);
// Resolution (net_resolve.cpp).
void NetResolveStart(void);
void NetResolveStop(void);
void NetAddressesForget(void);

// The resolver the tests replace (getaddrinfo by default); exported for them.
typedef int (*NetGetAddrInfoFn)(const char* host, const char* service, const struct addrinfo* hints,
                                struct addrinfo** result);
VANTOR_API void NetSetResolverHook(NetGetAddrInfoFn resolver, void (*freeResult)(struct addrinfo*));
