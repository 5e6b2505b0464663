/* Seekwire: the projector search and connection selection window. A caller
 * creates a selection, hands over the projector used last, starts it with a
 * callback and is told what the user did through that callback (codes
 * SW_CODE_*). The handle is the address of a SW_BLOCK_SIZE-byte block owned
 * by the library; 0 means none.
 *
 * The search asks every adapter's subnet by a broadcast datagram (UDP port
 * SW_SEARCH_PORT, or $LANTERRA_SEEKWIRE_UDP_PORT), probes the last projector
 * and typed addresses with the projector's status query on TCP port
 * SW_CONTROL_PORT (or $LANTERRA_SEEKWIRE_TCP_PORT) and ends within
 * SW_SEARCH_LIMIT_MS.
 *
 * With a window (LANTERRA_UI=qt) the callback runs on the thread that called
 * ConnectSelectStart, from the window's event handling. Without one
 * (headless) it runs on a thread of the library's own. Once
 * ConnectSelectDestroy has returned, no callback arrives for that handle.
 * Flat C interface; nothing throws across it. */
#ifndef SEEKWIRE_H
#define SEEKWIRE_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define SEEKWIRE_API __attribute__((visibility("default")))
#else
#define SEEKWIRE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What the callback is told (its first argument). */
enum {
    SW_CODE_SELECTED = 2000,          /* a projector was chosen; entry 0 of the result is it */
    SW_CODE_CANCELLED = 2001,         /* Cancel pressed; the window is gone */
    SW_CODE_CLOSED = 2002,            /* the window was closed; the window is gone */
    SW_CODE_HELP = 2003,              /* Help pressed; the window goes on */
    SW_CODE_SEARCH_STARTED = 2004,    /* a search began (first one or "Search again") */
    SW_CODE_SEARCH_FINISHED = 2005,   /* the search ended; the result holds the list */
    SW_CODE_ADDRESS_ADDED = 2006,     /* a typed address answered and was added to the list */
    SW_CODE_ADDRESS_NOT_FOUND = 2007, /* a typed address did not answer or has no address */
    SW_CODE_NOT_SELECTABLE = 2008, /* the entry asked for did not answer the projector protocol */
    SW_CODE_SEARCH_FAILED = 2009   /* no datagram could be sent on any adapter */
};
#define SW_CODE_FIRST SW_CODE_SELECTED
#define SW_CODE_LAST SW_CODE_SEARCH_FAILED

/* Power states of an entry. */
enum { SW_POWER_UNKNOWN = -1, SW_POWER_STANDBY = 0, SW_POWER_ON = 1, SW_POWER_COOLING = 2 };

/* How an entry was found. */
enum { SW_FOUND_BROADCAST = 1, SW_FOUND_LAST = 2, SW_FOUND_TYPED = 3 };

/* ConnectSelectRestart's argument. */
enum {
    SW_RESTART_FRONT = 0,   /* the caller showed something of its own: raise the window */
    SW_RESTART_CONTINUE = 1 /* the window just goes on */
};

#define SW_BLOCK_SIZE 7392
#define SW_MAX_PROJECTORS 101
#define SW_ENTRY_SIZE 128
#define SW_RESULT_SIZE 13084      /* the whole block */
#define SW_RESULT_COPY_SIZE 13083 /* what a caller copies of it: the last byte is spare */
#define SW_RESULT_COUNT_OFFSET 152
#define SW_RESULT_ENTRIES_OFFSET 156
#define SW_ENTRY_NAME_OFFSET 0
#define SW_ENTRY_ADDRESS_OFFSET 32
#define SW_ENTRY_POWER_OFFSET 96
#define SW_ENTRY_PORT_OFFSET 100
#define SW_ENTRY_SELECTABLE_OFFSET 104
#define SW_ENTRY_FOUND_OFFSET 108
#define SW_ENTRY_CONFLICT_OFFSET 112
#define SW_NAME_BYTES 32
#define SW_ADDRESS_BYTES 64

#define SW_SEARCH_PORT 7142
#define SW_CONTROL_PORT 7142
#define SW_SEARCH_LIMIT_MS 3000

/* One projector of the list. Texts are zero-terminated. */
typedef struct PJData {
    char ucName[SW_NAME_BYTES];  /* the name the projector reports */
    char ucIP[SW_ADDRESS_BYTES]; /* dotted address, or the host name as typed */
    int32_t iPower;              /* SW_POWER_* */
    int32_t iPort;               /* its control port */
    int32_t bSelectable;         /* non-zero: it answered the projector protocol */
    int32_t iFound;              /* SW_FOUND_* */
    int32_t iConflict;           /* non-zero: the address also answered under another name */
    uint8_t reserved[12];
} PJData;

/* What the callback's data argument addresses. */
typedef struct SearchResult {
    uint32_t dwSize;     /* SW_RESULT_SIZE */
    int32_t iSearching;  /* non-zero while a search runs */
    int32_t iSelected;   /* index of the chosen entry (0 with SW_CODE_SELECTED), else -1 */
    char ucMessage[140]; /* the window's status line */
    int32_t iPjNum;      /* entries in use, 0..SW_MAX_PROJECTORS */
    struct PJData PJData[SW_MAX_PROJECTORS];
} SearchResult;

/* The projector used last, as ConnectSelectSetLastPJ reads it: 34 bytes. The
 * address need not be zero-terminated within its 30 bytes. */
typedef struct LastProjectorInfo {
    int32_t bSelected; /* 1: the caller chose a projector before in this run */
    char ucLanAddress[30];
} LastProjectorInfo;
#define SW_LAST_PROJECTOR_BYTES 34

/* The adapter list ConnectSelectCreate takes (0 = the host's own adapters),
 * laid out as the system's adapter information list: each adapter's
 * addresses are a chain of address/mask texts. */
typedef struct SeekwireAddressString {
    struct SeekwireAddressString* Next;
    char IpAddress[16];
    char IpMask[16];
    uint32_t Context;
} SeekwireAddressString;

typedef struct SeekwireAdapterInfo {
    struct SeekwireAdapterInfo* Next;
    uint32_t ComboIndex;
    char AdapterName[260];
    char Description[132];
    uint32_t AddressLength;
    uint8_t Address[8];
    uint32_t Index;
    uint32_t Type;
    uint32_t DhcpEnabled;
    SeekwireAddressString* CurrentIpAddress;
    SeekwireAddressString IpAddressList;
    SeekwireAddressString GatewayList;
    SeekwireAddressString DhcpServer;
    int32_t HaveWins;
    SeekwireAddressString PrimaryWinsServer;
    SeekwireAddressString SecondaryWinsServer;
    int64_t LeaseObtained;
    int64_t LeaseExpires;
} SeekwireAdapterInfo;

typedef void (*SearchCallback)(int32_t code, int32_t value, void* data);

/* kind and owner are recorded, not interpreted; flags likewise. Returns the
 * handle, 0 when nothing could be made. */
SEEKWIRE_API uintptr_t ConnectSelectCreate(int32_t kind, int32_t owner, uint32_t flags,
                                           const void* adapterList);
SEEKWIRE_API void ConnectSelectSetLastPJ(uintptr_t handle, const void* lastProjector);
/* Non-zero: the window runs. A handle runs once. */
SEEKWIRE_API int32_t ConnectSelectStart(uintptr_t handle, SearchCallback callback);
SEEKWIRE_API void ConnectSelectRestart(uintptr_t handle, int32_t how);
/* 0 and handles already destroyed are ignored. */
SEEKWIRE_API void ConnectSelectDestroy(uintptr_t handle);

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(PJData) == SW_ENTRY_SIZE);
static_assert(offsetof(PJData, ucName) == SW_ENTRY_NAME_OFFSET);
static_assert(offsetof(PJData, ucIP) == SW_ENTRY_ADDRESS_OFFSET);
static_assert(offsetof(PJData, iPower) == SW_ENTRY_POWER_OFFSET);
static_assert(offsetof(PJData, iPort) == SW_ENTRY_PORT_OFFSET);
static_assert(offsetof(PJData, bSelectable) == SW_ENTRY_SELECTABLE_OFFSET);
static_assert(offsetof(PJData, iFound) == SW_ENTRY_FOUND_OFFSET);
static_assert(offsetof(PJData, iConflict) == SW_ENTRY_CONFLICT_OFFSET);
static_assert(offsetof(SearchResult, iPjNum) == SW_RESULT_COUNT_OFFSET);
static_assert(offsetof(SearchResult, PJData) == SW_RESULT_ENTRIES_OFFSET);
static_assert(sizeof(SearchResult) == SW_RESULT_SIZE);
static_assert(sizeof(SearchResult) >= SW_RESULT_COPY_SIZE);
static_assert(offsetof(LastProjectorInfo, ucLanAddress) == 4);
static_assert(sizeof(uintptr_t) == sizeof(void*));
#else
_Static_assert(sizeof(PJData) == SW_ENTRY_SIZE, "entry layout");
_Static_assert(sizeof(SearchResult) == SW_RESULT_SIZE, "result layout");
#endif

#endif /* SEEKWIRE_H */
