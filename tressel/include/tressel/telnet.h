// telnet.h -- the telnet command port and the command pipe: one client at a
// time drives the engine with command lines, over TCP (telnet or raw lines)
// or over a pair of named pipes, and reads the answers back.
//
// The module assembles the bytes that arrive into command lines and queues
// them; it executes nothing itself. The application shell's headless loop
// takes the lines with TelnetGetCommand when the port "telnet" announces
// them (TELNETEV_COMMAND), executes each, and answers with TelnetSendLine:
//
//   on TELNETEV_COMMAND: if (char* line = TelnetGetCommand()) {
//                            ... execute line, TelnetSendLine(answer) ...
//                            StringFree(line);
//                            ... ask for another turn for the next line ...
//                        }
//
// Commands: "telnet.listen port:P raw:B open:B bind:ADDRESS",
// "telnet.close force:B", "telnet.quitOnDisconnect state:B",
// "cmdpipe.listen pipe:NAME open:B". Listeners bind 127.0.0.1 unless "bind"
// names another address (a warning goes to standard error and the log).
// When the environment holds TELNET_SECRET_VARIABLE at listen time, the
// first line of every TCP connection must be that secret: it is consumed,
// and any other first line ends the connection.
//
// One transport at a time: a TCP client or the command pipe. Events reach
// the port's listeners on the main thread; the exported functions belong to
// the main thread.
#pragma once

#include <stdint.h>

#include <ztresult.h>

#include <tressel/export.h>

// Events of the global port "telnet" (code, data).
enum {
    TELNETEV_LISTENING = 1,    // socket: (raw << 16) | port; pipe: TELNET_PIPE_PORT
    TELNETEV_STOPPED = 2,      // 0
    TELNETEV_CONNECTED = 3,    // socket: the client's IPv4 address (first octet low); pipe: 0
    TELNETEV_DISCONNECTED = 4, // 1 when the sending side was shut down cleanly, else 0
    TELNETEV_COMMAND = 5,      // 0: a complete line was queued
};

// The listening port once the command pipe listens.
#define TELNET_PIPE_PORT 0x20000
// The environment variable holding the optional secret of the TCP port.
#define TELNET_SECRET_VARIABLE "ORVANE_TELNET_SECRET"

TRESSEL_EXTERN_C_BEGIN

// Counted; 1 when started (also when it already was), 0 when the start
// failed. The last stop ends every thread, frees both queues and delivers
// no event afterwards.
TRESSEL_API int TelnetStartup(void);
TRESSEL_API void TelnetShutdown(void);
// The oldest queued command line (the caller frees it with StringFree), or
// null when none is queued.
TRESSEL_API char* TelnetGetCommand(void);
// Queues a reply line: 0; a null or empty text sends nothing and answers 0;
// ZTe_NET_NOT_CONNECTED (nothing queued) without a client or pipe that can
// take replies.
TRESSEL_API ZTresult TelnetSendLine(const char* text);
// 1 while a client or the command pipe can take replies.
TRESSEL_API int32_t TelnetIsConnected(void);
// 1 while replies wait to be sent (the last one counts until its write has
// returned); a program that ends waits for 0 so that its client gets them.
TRESSEL_API int32_t TelnetRepliesPending(void);
// The port of the last listen request (not reset when listening stops):
// -1 at start, after a port outside 0-65535 and after a listen that failed;
// TELNET_PIPE_PORT for the command pipe.
TRESSEL_API int32_t TelnetListeningOnPort(void);
// Marks the headless loop as running: from then on a headless program
// refuses "telnet.listen" and "cmdpipe.listen".
TRESSEL_API void TelnetHeadlessMainLoopHasStarted(void);

TRESSEL_EXTERN_C_END
