/* PJLink client: controls projectors of any maker that speak the open PJLink
 * protocol (class 1: TCP port 4352, text commands, optional password; class 2:
 * more queries, a search by UDP broadcast and status notices on UDP 4352).
 *
 * Every function returns an int: 0 or a positive value is success, a negative
 * value one of the PJLINK_ERR_ codes below (PjLinkResultText describes each).
 * Nothing throws across this interface. Every wait is bounded by the time
 * limit of the call or of the session (PjLinkSetTimeout).
 *
 * Buffers belong to the caller; each text output takes its room in bytes and
 * is always zero-terminated when the room is at least 1. A text that does not
 * fit fails the call with PJLINK_ERR_BUFFER and leaves "" in the buffer.
 *
 * Sessions are numbered 0..PJLINK_MAX_SESSIONS-1. Calls may come from several
 * threads; a session serves one call at a time. The library starts no thread
 * but one per host name lookup, which a call that reaches its time limit gives
 * up on (the library then stays loaded until the process ends). */
#ifndef LANTERRA_PJLINK_H
#define LANTERRA_PJLINK_H

#if defined(__GNUC__)
#define PJLINK_API __attribute__((visibility("default")))
#else
#define PJLINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    PJLINK_OK = 0,

    /* The caller and the library. */
    PJLINK_ERR_ARGUMENT = -1,      /* a null pointer, a value out of range, a text too long */
    PJLINK_ERR_NO_SESSION = -2,    /* no such session (never opened, or closed) */
    PJLINK_ERR_TOO_MANY = -3,      /* every session number is in use */
    PJLINK_ERR_BUFFER = -4,        /* the caller's buffer cannot hold the answer */
    PJLINK_ERR_NEEDS_CLASS_2 = -5, /* the projector is class 1; the command is class 2 */

    /* The network. */
    PJLINK_ERR_HOST = -10,    /* the host name does not resolve to an IPv4 address */
    PJLINK_ERR_CONNECT = -11, /* the connection was refused or the host is unreachable */
    PJLINK_ERR_TIMEOUT = -12, /* no complete answer within the time limit */
    PJLINK_ERR_CLOSED = -13,  /* the projector closed the connection before answering */
    PJLINK_ERR_SEND = -14,    /* the command could not be sent */
    PJLINK_ERR_SOCKET = -15,  /* no socket could be made or bound (search, notices) */

    /* Answers that break the protocol. */
    PJLINK_ERR_BAD_GREETING = -20,    /* the first line is not "PJLINK 0" or "PJLINK 1 <random>" */
    PJLINK_ERR_BAD_REPLY = -21,       /* no '%', wrong class digit, another command, bad value */
    PJLINK_ERR_LINE_TOO_LONG = -22,   /* more than PJLINK_MAX_LINE bytes without a CR */
    PJLINK_ERR_UNEXPECTED_ERRA = -23, /* ERRA from a projector that asked for no password */

    /* Authentication. */
    PJLINK_ERR_PASSWORD_NEEDED = -30, /* the projector asks for a password; none was given */
    PJLINK_ERR_WRONG_PASSWORD = -31,  /* ERRA: the projector refused the password */
    PJLINK_ERR_NO_MD5 = -32,          /* the crypto library offers no MD5 (FIPS), so no digest */

    /* The projector's own error answers. */
    PJLINK_ERR_UNDEFINED_COMMAND = -41, /* ERR1: the projector does not know the command */
    PJLINK_ERR_OUT_OF_PARAMETER = -42,  /* ERR2: a value it does not take (no such input) */
    PJLINK_ERR_UNAVAILABLE_TIME = -43,  /* ERR3: not now (warming up, cooling, standby) */
    PJLINK_ERR_PROJECTOR_FAILURE = -44, /* ERR4: the projector or display has failed */
};

enum {
    PJLINK_PORT = 4352, /* TCP control port, and the UDP port of search and notices */
    PJLINK_MAX_SESSIONS = 64,
    PJLINK_MAX_LINE = 256, /* the longest line taken from a projector, CR excluded */
    PJLINK_MAX_PASSWORD = 32,
    PJLINK_DEFAULT_TIMEOUT_MS = 5000,
    PJLINK_MAX_LAMPS = 8,
    PJLINK_TEXT_SIZE = 129,   /* room for any text answer (128 bytes and the zero) */
    PJLINK_ADDRESS_SIZE = 16, /* a dotted IPv4 address and the zero */
    PJLINK_MAC_SIZE = 18,     /* "xx:xx:xx:xx:xx:xx" and the zero */
};

/* Power states of PjLinkGetPower. */
enum {
    PJLINK_POWER_STANDBY = 0,
    PJLINK_POWER_ON = 1,
    PJLINK_POWER_COOLING = 2,
    PJLINK_POWER_WARMING_UP = 3,
};

/* What PjLinkSetMute mutes. */
enum {
    PJLINK_MUTE_VIDEO = 1,
    PJLINK_MUTE_AUDIO = 2,
    PJLINK_MUTE_BOTH = 3,
};

/* The six parts of PjLinkGetErrors, each PJLINK_STATUS_OK, _WARNING or _ERROR. */
enum {
    PJLINK_PART_FAN = 0,
    PJLINK_PART_LAMP = 1,
    PJLINK_PART_TEMPERATURE = 2,
    PJLINK_PART_COVER = 3,
    PJLINK_PART_FILTER = 4,
    PJLINK_PART_OTHER = 5,
    PJLINK_PARTS = 6,
};
enum { PJLINK_STATUS_OK = 0, PJLINK_STATUS_WARNING = 1, PJLINK_STATUS_ERROR = 2 };

/* Texts of PjLinkGetText, with the command that reads each and its class. */
enum {
    PJLINK_TEXT_NAME = 1,                   /* NAME (1): the projector's name */
    PJLINK_TEXT_MANUFACTURER = 2,           /* INF1 (1) */
    PJLINK_TEXT_PRODUCT = 3,                /* INF2 (1) */
    PJLINK_TEXT_OTHER = 4,                  /* INFO (1): other information */
    PJLINK_TEXT_SERIAL_NUMBER = 5,          /* SNUM (2) */
    PJLINK_TEXT_SOFTWARE_VERSION = 6,       /* SVER (2) */
    PJLINK_TEXT_INPUT_RESOLUTION = 7,       /* IRES (2): "1920x1080", "-" no signal, "*" unknown */
    PJLINK_TEXT_RECOMMENDED_RESOLUTION = 8, /* RRES (2) */
    PJLINK_TEXT_LAMP_MODEL = 9,             /* RLMP (2): replacement lamp model numbers */
    PJLINK_TEXT_FILTER_MODEL = 10,          /* RFIL (2): replacement filter model numbers */
};

/* Volume steps of PjLinkAdjustVolume (class 2). */
enum { PJLINK_VOLUME_SPEAKER = 1, PJLINK_VOLUME_MICROPHONE = 2 };

typedef struct PjLinkLamp {
    int hours; /* cumulative lighting time */
    int on;    /* 1 lit, 0 off */
} PjLinkLamp;

/* One projector that answered a search. */
typedef struct PjLinkFound {
    char address[PJLINK_ADDRESS_SIZE];
    char mac[PJLINK_MAC_SIZE]; /* as the projector gave it, lower case */
} PjLinkFound;

/* One status notice pushed by a projector (class 2). */
typedef struct PjLinkNotice {
    char address[PJLINK_ADDRESS_SIZE]; /* who sent it: a projector a session was opened to */
    char command[5];                   /* "LKUP", "POWR", "ERST", "INPT", ... */
    char value[PJLINK_TEXT_SIZE];      /* "1", "000000", "31", a MAC address for LKUP */
} PjLinkNotice;

/* ---- Sessions --------------------------------------------------------- */

/* Connects to host:port (host dotted or a name; port 0: 4352), reads the greeting, authenticates
 * with password (null or "" when none is set) and learns the class.
 * timeoutMs (0: PJLINK_DEFAULT_TIMEOUT_MS) bounds the whole opening and
 * becomes the session's limit for each later command. Result: the session.
 * A projector that closes idle connections is reconnected on the next
 * command. */
PJLINK_API int PjLinkOpen(const char* host, int port, const char* password, int timeoutMs);
PJLINK_API int PjLinkClose(int session);
PJLINK_API int PjLinkSetTimeout(int session, int timeoutMs);
/* 1 or 2, as the projector answered CLSS when the session was opened. */
PJLINK_API int PjLinkGetClass(int session);

/* A text for any result of this library (in English). Returns out. */
PJLINK_API const char* PjLinkResultText(int result, char* out, int size);

/* ---- Class 1 ---------------------------------------------------------- */

PJLINK_API int PjLinkSetPower(int session, int on);
PJLINK_API int PjLinkGetPower(int session, int* state);
/* code: two characters, the input kind (1 RGB, 2 video, 3 digital, 4 storage,
 * 5 network, 6 internal) and its number (1-9; class 2 also A-Z), e.g. "31".
 * Kind 6 and letters need a class 2 projector. */
PJLINK_API int PjLinkSetInput(int session, const char* code);
PJLINK_API int PjLinkGetInput(int session, char* code, int size);
/* The inputs the projector has, separated by spaces ("11 12 31"). */
PJLINK_API int PjLinkGetInputList(int session, char* out, int size);
PJLINK_API int PjLinkSetMute(int session, int what, int on);
PJLINK_API int PjLinkGetMute(int session, int* video, int* audio);
/* parts: PJLINK_PARTS values, each PJLINK_STATUS_OK, _WARNING or _ERROR. */
PJLINK_API int PjLinkGetErrors(int session, int* parts);
/* Up to room lamps; the result is the number of lamps the projector has
 * (only the first room are filled). A projector without lamps answers ERR1. */
PJLINK_API int PjLinkGetLamps(int session, PjLinkLamp* lamps, int room);
/* which: a PJLINK_TEXT_ value; class 2 texts on a class 1 projector give
 * PJLINK_ERR_NEEDS_CLASS_2 without asking. */
PJLINK_API int PjLinkGetText(int session, int which, char* out, int size);

/* ---- Class 2 ---------------------------------------------------------- */

/* The name of input code ("31") as the projector calls it (INNM). */
PJLINK_API int PjLinkGetInputName(int session, const char* code, char* out, int size);
/* Filter usage time in hours (FILT). */
PJLINK_API int PjLinkGetFilterHours(int session, int* hours);
PJLINK_API int PjLinkSetFreeze(int session, int on);
PJLINK_API int PjLinkGetFreeze(int session, int* on);
/* One step up (up != 0) or down (SVOL, MVOL). */
PJLINK_API int PjLinkAdjustVolume(int session, int which, int up);

/* ---- Search and notices (class 2, UDP) ----------------------------------- */

/* Broadcasts "%2SRCH" to UDP port (0: 4352) of each subnet of this host and
 * collects the answers that arrive within waitMs on answerPort, the port the
 * query goes out from (PJLINK_PORT, where projectors answer; 0 any free
 * port, for projectors that answer the sender's port). The subnets asked are limited to those in
 * $LANTERRA_PJLINK_SUBNETS, else $LANTERRA_SEEKWIRE_SUBNETS, when set
 * (comma-separated "a.b.c.d/bits"). Result: how many answered (each address
 * once; only the first room are filled). */
PJLINK_API int PjLinkSearch(int port, int answerPort, int waitMs, PjLinkFound* found, int room);

/* Listens for notices on UDP port (PJLINK_PORT, where projectors send them;
 * 0 any free port, see PjLinkNoticePort). Result: the listener. Notices
 * are taken only from addresses a session has been opened to; others are
 * counted and dropped. */
PJLINK_API int PjLinkNoticeOpen(int port);
/* The UDP port the listener is bound to. */
PJLINK_API int PjLinkNoticePort(int listener);
/* Waits up to waitMs for one notice: 0 with *notice filled, or
 * PJLINK_ERR_TIMEOUT. */
PJLINK_API int PjLinkNoticeWait(int listener, int waitMs, PjLinkNotice* notice);
/* Takes notices from host (dotted, or a name looked up within timeoutMs)
 * from now on, as from a projector a session was opened to: for a program
 * whose sessions run in other processes. address (at least
 * PJLINK_ADDRESS_SIZE bytes) receives the dotted address its notices carry. */
PJLINK_API int PjLinkNoticeExpect(const char* host, int timeoutMs, char* address, int size);
/* The listener's socket, for a caller that waits on several things at once:
 * when it is readable, PjLinkNoticeWait(listener, 0, ...) takes what came.
 * The socket stays the library's: never read or close it. */
PJLINK_API int PjLinkNoticeDescriptor(int listener);
/* How many datagrams were dropped: from strangers, or not a notice. */
PJLINK_API int PjLinkNoticeDropped(int listener);
PJLINK_API int PjLinkNoticeClose(int listener);

#ifdef __cplusplus
}
#endif

#endif /* LANTERRA_PJLINK_H */
