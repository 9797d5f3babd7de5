// net.h -- networking: the switches that allow networking and service
// discovery, blocking TCP sockets, named pipes, host-name resolution and the
// machine's own addresses.
//
// Every call answers a result code and never raises, except the checkpointed
// reads and writes, which raise their failures into the caller's frame.
// Sockets and pipes block and are used by one thread at a time (the threads
// of their clients); the switches and resolution with a callback belong to
// the main thread. Addresses are IPv4 in network byte order; ports are in
// host order.
//
// Result codes (family 0x863000xx):
//   ZTe_NET_NETWORKING_DISABLED  "Networking disabled"
//   ZTe_NET_CONNECTION_FAILED    "Network: Connection failed"
//   ZTe_NET_CONNECTION_REFUSED   "Network: Connection refused"
//   ZTe_NET_CONNECTION_TIMEOUT   "Network: Connection timed out"
//   ZTe_NET_HOST_DOWN            "Network: Host down"
//   ZTe_NET_CLOSED_HARD          "Network: Connection forcibly closed"
//   ZTe_NET_NETWORK_DOWN         "Network: Network down"
//   ZTe_NET_HOST_UNREACHABLE     "Network: Host unreachable"
//   ZTe_NET_NOT_CONNECTED        "Network: Not connected"
//   ZTe_NET_NOTHING_LEFT_TO_READ "Network: Nothing left to read"
//   ZTe_NET_INVALID_IP           "Network: Invalid IP"
//   ZTe_NET_INVALID_PORT         "Network: Invalid Port"
//   ZTe_NET_TIMED_OUT            "Network: Timed out"
//   ZTe_NET_OUT_OF_SOCKETS       "Network: Out of sockets"
//   ZTe_NET_HOST_NOT_FOUND       "Network: Host not found"
//   ZTe_NET_PIPE_NO_NAME         (a named pipe without a name)
// and the information codes ZTe_NET_CONNECTED, ZTe_NET_ACCEPTED (a peer was
// accepted, or a pipe client connected) and ZTe_NET_TRY_AGAIN (the call
// would block or was done in part).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <ztresult.h>

#include <vantor/export.h>

typedef struct NetSocket NetSocket;
typedef struct NetPipe NetPipe;

// Called on the main thread when a resolution with a callback has finished.
typedef void (*NetResolveFn)(void* data, const char* host, const char* service, ZTresult result,
                             uint32_t address);

VANTOR_EXTERN_C_BEGIN

// --- Switches ------------------------------------------------------------------
// Both 1 at load; the application shell turns them off by its boot flags.
VANTOR_API void NetSupportEnable(int32_t flag);
VANTOR_API int32_t NetSupportIsEnabled(void);
VANTOR_API void NetBonjourEnable(int32_t flag);
// 0 whenever networking is disabled.
VANTOR_API int32_t NetBonjourIsEnabled(void);

// --- Start and stop ------------------------------------------------------------
// Run by the window-system layer's start and stop: the networking port that
// delivers resolutions, the machine's own addresses; the stop closes the
// sockets still open and lets go of resolutions still running.
VANTOR_API void NetStartup(void);
VANTOR_API void NetShutdown(void);
// The machine's own IPv4 addresses (the host name's and the interfaces'),
// at most 31, ended by 0; read once, at the first call after a start.
VANTOR_API const uint32_t* NetLocalIP4Addresses(void);
// The computer's host name (at most 255 characters).
VANTOR_API const char* NetServiceGetComputerName(void);

// --- Sockets -------------------------------------------------------------------
// Listening sockets bind to this address (127.0.0.1 until set; 0: every
// address of the machine).
VANTOR_API void NetSetListenAddress(uint32_t address);
VANTOR_API uint32_t NetListenAddress(void);

VANTOR_API ZTresult NetSocketConnect(uint32_t address, int32_t port, NetSocket** out);
// Port 0: a port the system chooses (NetSocketDescriptor and getsockname()
// tell which).
VANTOR_API ZTresult NetSocketListen(int32_t port, NetSocket** out);
VANTOR_API ZTresult NetSocketAccept(NetSocket* listening, NetSocket** out, uint32_t* address);
VANTOR_API ZTresult NetSocketShutdown(NetSocket* socket);
// Once; from any thread. A thread blocked on the socket returns and later
// calls fail; the descriptor is given back by NetSocketDestroy.
VANTOR_API ZTresult NetSocketClose(NetSocket* socket);
VANTOR_API int32_t NetSocketIsClosed(NetSocket* socket);
// ZTe_NET_CLOSED_HARD for a socket that was not shut down first; the
// descriptor is closed either way.
VANTOR_API ZTresult NetSocketDestroy(NetSocket* socket);
// With all set, repeated until size bytes went across.
VANTOR_API ZTresult NetSocketRead(NetSocket* socket, void* buffer, int32_t size, int32_t* count, int32_t all);
VANTOR_API ZTresult NetSocketWrite(NetSocket* socket, const void* bytes, int32_t size, int32_t* count,
                                   int32_t all);
VANTOR_API ZTresult NetSocketCkptRead(NetSocket* socket, void* buffer, int32_t size, int32_t* count,
                                      int32_t all);
VANTOR_API ZTresult NetSocketCkptWrite(NetSocket* socket, const void* bytes, int32_t size, int32_t* count,
                                       int32_t all);
// The socket's descriptor (for the event loop's watch), or -1.
VANTOR_API int NetSocketDescriptor(NetSocket* socket);
VANTOR_API int32_t NetSocketOpenCount(void);

// --- Host names ----------------------------------------------------------------
VANTOR_API ZTresult NetStringToIP4(const char* text, uint32_t* address);
// Without a callback: resolves at once. With one: resolves on a worker and
// answers 0 at once; the callback runs on the main thread from the event
// loop.
VANTOR_API ZTresult NetResolveHostNameToIP(const char* host, const char* service, NetResolveFn callback,
                                           void* data, uint32_t* address);

// --- Named pipes ---------------------------------------------------------------
// A pipe is one instance of its name, for one client at a time; the client
// connects a Unix sequenced-packet socket to NetPipePath's file.
VANTOR_API ZTresult NetPipeCreate(const char* name, NetPipe** out);
VANTOR_API ZTresult NetPipeConnect(NetPipe* pipe);
VANTOR_API ZTresult NetPipeDisconnect(NetPipe* pipe);
// From any thread: makes the pipe's thread return from a blocked connect,
// read or write, and every later connect fail; destroy it once that thread
// is done with it.
VANTOR_API ZTresult NetPipeShutdown(NetPipe* pipe);
VANTOR_API ZTresult NetPipeDestroy(NetPipe* pipe);
VANTOR_API ZTresult NetPipeRead(NetPipe* pipe, void* buffer, int32_t size, int32_t* count, int32_t all);
VANTOR_API ZTresult NetPipeWrite(NetPipe* pipe, const void* bytes, int32_t size, int32_t* count, int32_t all);
VANTOR_API ZTresult NetPipeCkptRead(NetPipe* pipe, void* buffer, int32_t size, int32_t* count, int32_t all);
VANTOR_API ZTresult NetPipeCkptWrite(NetPipe* pipe, const void* bytes, int32_t size, int32_t* count,
                                     int32_t all);
// The socket file of a pipe name (the same for server and client): 1 when
// it fits the buffer and the per-user folder exists or could be made.
VANTOR_API int NetPipePath(const char* name, char* buffer, size_t size);

VANTOR_EXTERN_C_END
