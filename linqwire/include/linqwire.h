/* Linqwire: carries projector command and reply frames over serial lines,
 * TCP and USB links. Flat C interface; every function returns at once unless
 * its description says it waits, and none of them throws.
 *
 * Connection numbers run 0..2047. Device kinds: 0 serial ("COMn", through
 * <sandbox>/ports/com<n>), 1 network (host address, port as a decimal string,
 * 7142 when empty), 2 USB link ("USBn", through <sandbox>/ports/usb<n>, run as
 * a serial line), 3 not supported here.
 *
 * Frames on the wire: bytes 0-1 code, byte 2 header, byte 3 = header nibble << 4
 * | data length >> 8, byte 4 = data length & 0xFF, the data, then a checksum
 * byte (sum of all preceding bytes modulo 256). */
#ifndef LINQWIRE_H
#define LINQWIRE_H

#include <stdint.h>

#if defined(__GNUC__)
#define LQ_API __attribute__((visibility("default")))
#else
#define LQ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    LQ_MAX_DEVICES = 2048,
    LQ_MAX_DATA = 4095,
    LQ_MAX_FRAME = LQ_MAX_DATA + 6,
    LQ_DEFAULT_TCP_PORT = 7142,
    LQ_TIMER_COUNT = 5,
    LQ_TIMER_EXPIRED = 0xFFFF,
};

/* Results of LqCreateDevice, LqConnect and LqOpenStatus besides 0 (open). */
enum {
    LQ_PORT_NOT_SUPPORTED = 1001, /* no such port, bad port name or bit rate, kind 3 */
    LQ_PORT_IN_USE = 1002,        /* another process holds the port */
    LQ_SOCKET_FAILED = 2002,      /* socket() failed */
    LQ_ADDRESS_FAILED = 2003,     /* bad port number for the network kind */
    LQ_HOST_NOT_FOUND = 2004,     /* the host name does not resolve */
    LQ_CONNECT_FAILED = 2005,     /* refused, reset, unreachable (see LqLastError) */
    LQ_CONNECTING = 2009,         /* still connecting in the background */
    LQ_CONNECT_ABORTED = 2010,    /* LqAbortConnect stopped the attempt */
    LQ_TOO_MANY_DEVICES = 3001,   /* all 2048 numbers are in use */
    LQ_BAD_NUMBER = 5002,         /* number outside 0..2047 */
    LQ_NOT_REGISTERED = 5003,     /* no device under that number */
};

/* Results a transport for other links may give, which this one never does;
 * callers map them all the same. */
enum {
    LQ_STILL_OPENING = -1,          /* the device is not up yet */
    LQ_NAME_TOO_LONG = -2,          /* the device name is too long */
    LQ_NETWORK_START_FAILED = 2001, /* the network layer could not start */
    LQ_IO_MODE_FAILED = 2006,       /* the link's input/output mode could not be set */
    LQ_REGISTER_FAILED = 3002,      /* the device could not be registered */
    LQ_DEVICE_BUSY = 3003,          /* the device is held by another registration */
    LQ_OTHER_LINK_ERROR_1 = 4001,   /* 4001 .. 4004: failures of the further link kind */
    LQ_OTHER_LINK_ERROR_2 = 4002,
    LQ_OTHER_LINK_ERROR_3 = 4003,
    LQ_OTHER_LINK_ERROR_4 = 4004,
    LQ_OTHER_LINK_BUSY = 4005, /* the further link is held by another application */
    LQ_NUMBER_IN_USE = 5004,   /* the number is held by another registration */
};

/* Receive results (negative): link lost, not open. */
enum {
    LQ_RX_CLOSED = -1,       /* the peer closed the link */
    LQ_RX_BAD_NUMBER = -2,   /* number outside 0..2047 or not registered */
    LQ_RX_NOT_OPEN = -3,     /* registered but not connected */
    LQ_RX_LINK_LOST = -4,    /* reset or read error */
    LQ_RX_BAD_ARGUMENT = -5, /* null buffer */
};

/* System errors reported by LqLastError, in the numbering callers expect. */
enum {
    LQ_ERR_INTERRUPTED = 10004,
    LQ_ERR_NET_UNREACHABLE = 10051,
    LQ_ERR_CONN_ABORTED = 10053,
    LQ_ERR_CONN_RESET = 10054,
    LQ_ERR_TIMED_OUT = 10060,
    LQ_ERR_CONN_REFUSED = 10061,
    LQ_ERR_HOST_UNREACHABLE = 10065,
    LQ_ERR_HOST_NOT_FOUND = 11001,
    LQ_ERR_OTHER = 10000,
};

/* Line codes of LqSetLine. */
enum { LQ_RTS_ON = 3, LQ_RTS_OFF = 4, LQ_DTR_ON = 5, LQ_DTR_OFF = 6 };

/* 1 */ LQ_API int LqCreateDevice(int kind, const char* address, const char* parameter);
/* 2 */ LQ_API int LqReleaseDevice(int number);
/* 3: wait 0 starts connecting in the background; wait > 0 waits up to that
 * many milliseconds for the link. 0 open, 2009 still connecting, else error. */
LQ_API int LqConnect(int number, int wait);
/* 4 */ LQ_API int LqOpenStatus(int number);
/* 5: 0 closed; -1 number out of range, -2 not registered, -3 already closed. */
LQ_API int LqDisconnect(int number);
/* 10: writes the numbers of the open connections; returns their count. */
LQ_API int LqListDevices(int* numbers /* [LQ_MAX_DEVICES] */);
/* 14: number -1 sends to every open connection. 0 when every target took all
 * bytes; LqSendResult tells which ones did. */
LQ_API int LqSend(int number, const unsigned char* bytes, int length);
/* 15 */ LQ_API int LqSendResult(int number);
/* 16: one complete reply frame into buffer (room for LQ_MAX_FRAME bytes);
 * returns its length, 0 when none is complete yet, or an LQ_RX_ code. */
LQ_API int LqReceiveReply(int number, int mode, unsigned char* buffer);
/* Raw replies: the bytes received so far (at most LQ_MAX_FRAME). Bytes that
 * begin a frame whose tail is still missing are held back until the frame is
 * complete or timeLimitMs has passed since they arrived. */
LQ_API int ReceiveData2(int number, int mode, unsigned char* buffer, int timeLimitMs);
/* 17 */ LQ_API int LqChecksum(const unsigned char* bytes, int length);
/* 18 */ LQ_API int LqLastError(int number);
/* 19 */ LQ_API int LqStartTimer(int timer, int milliseconds);
/* 20: LQ_TIMER_EXPIRED in the low 16 bits once expired (or never started), else 0. */
LQ_API int LqTimerExpired(int timer);
/* 21 */ LQ_API int LqAbortConnect(void);
/* 22 */ LQ_API int LqFlush(int number);
/* 23: 0 done; -1 out of range, -2 not registered, -3 not a line with modem
 * controls (network), -4 not open, -5 bad code, -6 the line refused it. */
LQ_API int LqSetLine(int number, int code);

/* 24..27: USB link management. Links appear as <sandbox>/ports/usb<n>. */
LQ_API int LqUsbStart(intptr_t a);
/* Writes up to 32 USB link numbers found into out (int[32]); returns the count. */
LQ_API int LqUsbConnectPjGet(intptr_t out);
LQ_API int LqUsbConnectPjUpdate(intptr_t a);
/* 1 when the set of USB links changed since the last LqUsbConnectPjGet. */
LQ_API int LqUsbConnectPjChangeCheck(intptr_t a);

/* 29..33, 35: DDC/CI. No display channel exists here; the wait time is kept. */
LQ_API int LqDdcCiGetList(intptr_t a);
LQ_API int LqDdcCiGetName(intptr_t a, intptr_t b);
LQ_API int LqDdcCiSetFullPacket(intptr_t a);
LQ_API int LqDdcCiSetWriteReadForPj(intptr_t a);
/* Stores a as the wait time in milliseconds (b = -1: every channel); 0. */
LQ_API int LqDdcCiSetWaitTime(intptr_t a, intptr_t b);
LQ_API int LqDdcCiEdidSet(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
LQ_API int LqDdcCiGetWaitTime(void);

/* For the caller's wait loop: sleeps until the connection (-1: any open one)
 * has received data or timeoutMs has passed. 1 data (or a link event), 0 time
 * out, LQ_RX_BAD_NUMBER / LQ_RX_NOT_OPEN. */
LQ_API int LqWaitReceive(int number, int timeoutMs);
/* For the caller's open-status loop: sleeps until a connect started in the
 * background has finished, one way or the other (LqOpenStatus tells which),
 * or timeoutMs has passed. 1 finished (or not connecting at all), 0 time out,
 * LQ_BAD_NUMBER / LQ_NOT_REGISTERED. */
LQ_API int LqWaitOpen(int number, int timeoutMs);
/* Milliseconds until the timer expires, 0 when expired, -1 bad timer. */
LQ_API int LqTimerRemaining(int timer);

#ifdef __cplusplus
}
#endif

#endif /* LINQWIRE_H */
