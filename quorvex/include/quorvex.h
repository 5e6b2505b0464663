/* Quorvex: projector control library. Opens communication devices to
 * projectors (serial, network, USB), sends them commands and reads their
 * answers, and shows progress, connect and error dialogs through libnoticor.so.
 *
 * Every function returns an int: 0 or a positive value is success, a negative
 * value an error (-1..-25 library and transport errors, -99 cancelled by the
 * user, -100..-190 error replies of the projector, -199 an invalid transport
 * list). Nothing throws across this interface.
 *
 * Connection numbers are 0..2047 as returned by PJCommDevOpen. Set commands
 * accept -1 for every open connection; queries given -1 return -2.
 *
 * Buffers belong to the caller; each output below states the room it needs.
 * A null output pointer is not written unless the function says otherwise.
 * Texts are zero-terminated single-byte strings.
 *
 * The library keeps process-wide state and is meant to be called from one
 * thread. While it waits for a projector it lets the caller's window messages
 * run, so a message handler may call back into it; each call keeps its own
 * time limits. */
#ifndef QUORVEX_H
#define QUORVEX_H

#include <stdint.h>

#if defined(__GNUC__)
#define QUORVEX_API __attribute__((visibility("default")))
#else
#define QUORVEX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results. 0 or a positive value is success (PJCommDevOpen: the connection
 * number). A failure number can mean different things in different
 * operations, so each has a name per meaning; the operation tells which. */
enum {
    PJ_OK = 0,

    /* Connections and the command exchange. */
    PJ_STILL_CONNECTING = -1,   /* open checks: the link is not up yet */
    PJ_ERR_LINK_CLOSED = -1,    /* the projector closed or lost the link during the exchange */
    PJ_ERR_BAD_VALUE = -1,      /* the simple setters: value out of range */
    PJ_ERR_NO_CONNECTION = -2,  /* no such connection, or not open; a query sent to -1 */
    PJ_ERR_NO_REPLY = -3,       /* no reply within the ack timeout and its resends */
    PJ_ERR_SEND = -4,           /* the frame could not be sent */
    PJ_ERR_RECEIVE = -5,        /* the reply could not be read */
    PJ_ERR_ARGUMENT = -9,       /* an argument out of range */
    PJ_ERR_DEVICE_ID = -10,     /* a device kind outside 0..3, or a number the transport refused */
    PJ_ERR_LINE_CONTROL = -10,  /* the line refused a DTR or RTS change */
    PJ_ERR_NOT_ON_KIND_3 = -25, /* the command is not available on device kind 3 */
    PJ_ERR_NOT_OPENED = -1,     /* the device has not been opened (DTR, RTS) */
    PJ_ERR_NOT_REGISTERED = -1, /* PJCommDevClose: no such device */
    PJ_ERR_ALREADY_CLOSED = -2, /* PJCommDevClose */
    PJ_ERR_CLOSE = -3,          /* PJCommDevClose: the device could not be closed */
    PJ_ERR_DEVICE_LIST = -199,  /* the transport's device list is invalid */

    /* Opening a device (PJCommDevOpen and its status checks). */
    PJ_ERR_PORT_NOT_SUPPORTED = -2, /* no such port, or a bit rate it does not take */
    PJ_ERR_PORT_IN_USE = -3,        /* another application holds the port */
    PJ_ERR_NETWORK_START = -4,      /* the network layer could not start */
    PJ_ERR_SOCKET = -5,             /* no socket could be made */
    PJ_ERR_ADDRESS = -6,            /* the port number cannot be used */
    PJ_ERR_HOST_NOT_FOUND = -7,     /* the host name does not resolve */
    PJ_ERR_CONNECT_FAILED = -8,     /* refused, reset or unreachable (PJCommDevGetLastError) */
    PJ_ERR_IO_MODE = -9,            /* the link's input/output mode could not be set */
    PJ_ERR_NAME_TOO_LONG = -12,     /* the device name is too long */
    PJ_ERR_TOO_MANY_DEVICES = -13,  /* every connection number is in use */
    PJ_ERR_REGISTER = -14,          /* the device could not be registered */
    PJ_ERR_OTHER_LINK_1 = -15,      /* -15 .. -18: failures of the further link kind */
    PJ_ERR_OTHER_LINK_2 = -16,
    PJ_ERR_OTHER_LINK_3 = -17,
    PJ_ERR_OTHER_LINK_4 = -18,

    /* Files: viewer transfer, logo, capture, folder listing. */
    PJ_ERR_NOTHING_OPEN = -2,   /* libconvoria.so has no file open */
    PJ_ERR_NO_FILE = -10,       /* the file does not exist */
    PJ_ERR_FILE_OPEN = -11,     /* the file cannot be opened */
    PJ_ERR_OUT_OF_MEMORY = -11, /* SearchFolderFiles */
    PJ_ERR_FILE_FORMAT = -12,   /* the image format is not supported */
    PJ_ERR_FILE_TOO_LARGE = -13,
    PJ_ERR_PATH_TOO_LONG = -14,     /* more than 255 characters */
    PJ_ERR_FILE_READ = -15,         /* the file could not be read */
    PJ_ERR_CONVERSION = -16,        /* libconvoria.so could not convert the file */
    PJ_ERR_LOGO_REFUSED = -16,      /* the projector did not keep the logo */
    PJ_ERR_DIALOG = -17,            /* the indicator or connect dialog cannot be shown */
    PJ_ERR_LAMP_COOLING = -17,      /* the projector went to lamp cooling */
    PJ_ERR_NO_CACHE_ROOM = -18,     /* no more cache files can be made */
    PJ_ERR_LOGO_NOT_PREPARED = -18, /* PJSetLogo without PJInitLogo */
    PJ_ERR_NO_CACHE = -19,          /* the projector has no image cache */
    PJ_ERR_NO_JPEG = -19,           /* the projector takes no JPEG logo */
    PJ_ERR_NO_VIEWER = -20,         /* the projector has no viewer */
    PJ_ERR_NO_GIF = -20,            /* the projector takes no GIF logo */
    PJ_ERR_NO_PNG = -21,            /* the projector takes no PNG logo */
    PJ_ERR_NO_DIALOG_LIBRARY = -21, /* libnoticor.so or one of its entries is missing */
    PJ_ERR_NO_CONVERTER = -22,      /* libconvoria.so or one of its entries is missing */

    /* Single commands. */
    PJ_ERR_WRONG_PASSCODE = -9,           /* PJGetLogoAuthority */
    PJ_ERR_PROJECTOR_NAME_TOO_LONG = -10, /* PJSetProjectorName: more than 48 characters */
    PJ_ERR_NO_VIEWER_CONTROL = -10,       /* PJSetViewerControl: the projector has none */
    PJ_ERR_NAME_REFUSED = -11,            /* PJSetProjectorName: the projector kept none */
    PJ_ERR_USAGE_NOT_ANSWERED = -101,     /* the projector does not answer usage queries */
    PJ_ERR_GAIN_REFUSED = -149,           /* a gain command or query the projector refused */

    /* The user and the projector. */
    PJ_CANCELLED = -99,            /* cancelled in the connect dialog or the indicator */
    PJ_ERR_PROJECTOR_FIRST = -100, /* -100 .. -190: error replies of the projector */
    PJ_ERR_PROJECTOR_NOT_SUPPORTED = -100,
    PJ_ERR_INPUT_REFUSED = -111, /* the projector did not switch the input */
    PJ_ERR_END_HEADER_REFUSED = -121,
    PJ_ERR_END_HEADER_NOT_ACCEPTED = -160,
    PJ_ERR_TOO_LARGE_FOR_SCREEN = -161,
    PJ_ERR_MALFORMED_ERROR_REPLY = -190, /* an error reply without its two error bytes */
    PJ_ERR_PROJECTOR_LAST = -190,
};

/* Device kinds of PJCommDevOpen. */
enum {
    PJ_DEVICE_SERIAL = 0,  /* address "COMn", parameter the bit rate ("38400") */
    PJ_DEVICE_NETWORK = 1, /* address host, parameter the TCP port ("7142") */
    PJ_DEVICE_USB = 2,     /* address "USBn" */
    PJ_DEVICE_OTHER = 3,   /* a further link kind with its own status queries */
};

/* PJCommDevGetLastError(PJ_LAST_OPENED): the most recently registered connection. */
enum { PJ_LAST_OPENED = 10000 };

/* Room a raw command's reply buffer must have: the largest reply the
 * transport delivers is 4101 bytes, the library keeps 4104. */
enum { PJ_REPLY_BUFFER_SIZE = 4104, PJ_MAX_RAW_FRAME = 4101 };

/* Function ids: which operation a result came from, as the error box and
 * PJGetErrorMessage know them (PJ_FUNC_GET_SOURCE_INFORMATION serves both
 * source queries). */
enum {
    PJ_FUNC_COMMDEV_OPEN = 1,
    PJ_FUNC_COMMDEV_CHECK_OPEN_STATUS = 2,
    PJ_FUNC_COMMDEV_CLOSE = 3,
    PJ_FUNC_SET_POWER = 4,
    PJ_FUNC_SET_INPUT = 5,
    PJ_FUNC_SET_PICTURE_MUTE = 6,
    PJ_FUNC_SET_SOUND_MUTE = 7,
    PJ_FUNC_SET_OSD_MUTE = 8,
    PJ_FUNC_SET_GAIN = 9,
    PJ_FUNC_GET_STATUS = 10,
    PJ_FUNC_GET_RUNNING_STATUS = 11,
    PJ_FUNC_GET_GAIN = 12,
    PJ_FUNC_GET_HOUR_METER = 13,
    PJ_FUNC_GET_SOURCE_INFORMATION = 14,
    PJ_FUNC_GET_ERROR_STATUS = 15,
    PJ_FUNC_INIT_LOGO = 16,
    PJ_FUNC_SET_LOGO = 17,
    PJ_FUNC_COMMDEV_GET_LAST_ERROR = 18,
    PJ_FUNC_COMMDEV_SET_ACK_TIMEOUT = 19,
    PJ_FUNC_GET_FUNCTION_RESULT = 20,
    PJ_FUNC_COMMDEV_SET_ERROR_MESSAGE_DISPLAY = 21,
    PJ_FUNC_SET_PC_VIEWER_FILE = 22,
    PJ_FUNC_GET_PC_VIEWER_INFORMATION = 23,
    PJ_FUNC_CLEAR_PC_VIEWER_CACHE_FILE = 24,
    PJ_FUNC_CAPTURE_WINDOW = 25,
    PJ_FUNC_CHECK_CAPTURE_STATUS = 26,
    PJ_FUNC_SET_IMAGE_QUALITY = 27,
    PJ_FUNC_COMMDEV_CHECK_OPEN_STATUS_DIALOG = 28,
    PJ_FUNC_ANY_COMMAND = 29,
    PJ_FUNC_COMMDEV_SET_DTR = 30,
    PJ_FUNC_COMMDEV_SET_RTS = 31,
    PJ_FUNC_ANY_COMMAND_EX = 32,
    PJ_FUNC_GET_PJ_SETTING_INFORMATION = 33,
    PJ_FUNC_GET_INPUT_TERMINAL_INFORMATION = 34,
    PJ_FUNC_GET_INPUT_TERMINAL_NAME = 35,
    PJ_FUNC_GET_USAGE_INFORMATION = 36,
    PJ_FUNC_GET_PROJECTOR_NAME = 37,
    PJ_FUNC_SET_PROJECTOR_NAME = 38,
    PJ_FUNC_GET_GAIN2 = 39,
    PJ_FUNC_GET_LOGO_AUTHORITY = 40,
    PJ_FUNC_GET_LAMP_TIME_INFORMATION = 42,
    PJ_FUNC_GET_TEST_PATTERN_INFORMATION = 43,
};

/* Room of the text outputs. */
enum {
    PJ_SOURCE_TEXT_SIZE = 15,     /* PJGetSourceInformation(2) text: 15 bytes, not terminated */
    PJ_SOURCE_NAME_SIZE = 16,     /* PJGetSourceInformation2 names: 15 characters + 0 */
    PJ_PROJECTOR_NAME_SIZE = 49,  /* PJGetProjectorName: 48 characters + 0 */
    PJ_TERMINAL_LIST_SIZE = 256,  /* PJGetInputTerminalInformation */
    PJ_TERMINAL_NAME_SIZE = 256,  /* PJGetInputTerminalName */
    PJ_FILE_VERSION_SIZE = 256,   /* PJGetFileVersion: 255 characters + 0 */
    PJ_ERROR_STATUS_SIZE = 12,    /* PJGetErrorStatus */
    PJ_SENSOR_PICTURE_SIZE = 972, /* PJGetImageSensorPicture */
};

#if defined(__GNUC__)
#define QUORVEX_PACKED __attribute__((packed))
#else
#define QUORVEX_PACKED
#endif

/* One 7-byte signal record of PJGetSourceInformation(2); the meaning of the
 * three values is the projector's. */
typedef struct QUORVEX_PACKED PJSignalRecord {
    uint32_t value32;
    uint16_t value16;
    uint8_t value8;
} PJSignalRecord;

/* The 48-byte record of PJGetPjSettingInformation. */
typedef struct QUORVEX_PACKED PJSettingInformation {
    uint8_t bytes[6];
    uint16_t values[5];
    uint8_t extra[32];
} PJSettingInformation;

/* ---- Devices ---------------------------------------------------------- */

/* Registers a device and starts connecting. wait = 0 returns at once; a
 * network connection is then usually still connecting (PJGetFunctionResult
 * -1) and the caller polls PJCommDevCheckOpenStatus(Dialog). wait > 0 waits up
 * to that many milliseconds. A dotted IPv4 address is normalised
 * ("192.168.001.010" opens 192.168.1.10). Result: the connection number. */
QUORVEX_API int PJCommDevOpen(int kind, const char* address, const char* parameter, int wait);
/* 0 open, -1 still connecting, other negative: failed. */
QUORVEX_API int PJCommDevCheckOpenStatus(int number);
/* Waits for a network connection still connecting, showing the connect dialog
 * once delayMs have passed; -99 when the user cancels. */
QUORVEX_API int PJCommDevCheckOpenStatusDialog(int number, int delayMs);
QUORVEX_API int PJCommDevClose(int number);
/* The transport's last system error for the connection (10054 reset, 10061
 * refused); -1 gives -2, PJ_LAST_OPENED the last registered connection. */
QUORVEX_API int PJCommDevGetLastError(int number);
/* The result of the last exchange with the connection; -2 when none. */
QUORVEX_API int PJGetFunctionResult(int number);
/* Millisecond tick of the last command sent (or of the open); 0 when none. */
QUORVEX_API unsigned int PJGetConnectLogTime(int number);
QUORVEX_API int PJCommDevSetDTR(int number, int on);
QUORVEX_API int PJCommDevSetRTS(int number, int on);

/* ---- Settings ----------------------------------------------------------- */

QUORVEX_API int PJCommDevSetAckTimeout(int milliseconds);
/* Negative ms or count leaves that value as it is. */
QUORVEX_API int PJCommDevSetAckTimeoutAndReSendCount(int kind, int milliseconds, int count);
QUORVEX_API int PJSetCommDevReSendCounter(int count);
QUORVEX_API int PJSetLanRecoveryParameter(int tries, int waitMilliseconds);
/* mode 1 shows an error box after a failing call, any other value none.
 * detail != 0 asks for the long text; caption null or "" uses the default. */
QUORVEX_API int PJCommDevSetErrorMessageDisplay(int mode, int detail, const char* caption);
/* mode 0 suppresses the box for code, any other mode shows it again. */
QUORVEX_API int PJCommDevSetNoErrorMessage(int code, int mode);
/* 0 English, 1 Japanese, 2..6 German, French, Italian, Spanish, Swedish. */
QUORVEX_API int PJSetDllLanguage(int language);
/* The text the error box shows for code as a result of the function
 * (PJ_FUNC_*), in the language set by PJSetDllLanguage, copied to out
 * (outSize bytes with the terminating zero; a longer text is cut at a character
 * boundary). Shows nothing. Result: the length of the whole text; -1 when the
 * function has no text for the code (projector error replies, -99 and success
 * have none; out then holds ""); -9 out null or outSize < 1; -21
 * libnoticor.so or its text entry missing. */
QUORVEX_API int PJGetErrorMessage(int functionId, int code, char* out, int outSize);
/* Copies the "FileVersion" string a Lanterra library or program carries (its
 * ELF note "Lanterra", type 1) to out (PJ_FILE_VERSION_SIZE bytes). -1 null
 * argument, -2 no version in the file. path is a host or a drive path. */
QUORVEX_API int PJGetFileVersion(const char* path, char* out);
/* Closes dialogs and unloads the libraries loaded at run time; the library
 * stays usable. */
QUORVEX_API int PJExitProcDll(void);

/* ---- Set commands ------------------------------------------------------- */

QUORVEX_API int PJSetPower(int number, int power);
QUORVEX_API int PJSetInput(int number, int input);
QUORVEX_API int PJSetPictureMute(int number, int on);
QUORVEX_API int PJSetSoundMute(int number, int on);
QUORVEX_API int PJSetOsdMute(int number, int on);
QUORVEX_API int PJSetGain(int number, int target, int b, int c, int value);
/* name: at most 48 characters. */
QUORVEX_API int PJSetProjectorName(int number, const char* name);
QUORVEX_API int PJSetViewerControl(int number, int control);
QUORVEX_API int PJSetImageSensorControl(int number, int value);

/* ---- Queries ------------------------------------------------------------ */

QUORVEX_API int PJGetStatus(int number, int* out1, int* out2, int* out3, int* out4, int* out5);
QUORVEX_API int PJGetRunningStatus(int number, int* out1, int* out2, int* out3, int* out4);
QUORVEX_API int PJGetGain(int number, int target, int b, int* outCurrent, int* outA, int* outB,
                          int* outValid);
QUORVEX_API int PJGetGain2(int number, int target, int b, int* outCurrent, int* outA, int* outB,
                           int* outValid, int* outStep, int* outD);
QUORVEX_API int PJGetHourMeter(int number, int* outLamp, int* outC1, int* outC2, int* outC3,
                               int* outRemaining);
/* outText: PJ_SOURCE_TEXT_SIZE bytes; records of 7 bytes (kinds 0..2 only). */
QUORVEX_API int PJGetSourceInformation(int number, char* outText, PJSignalRecord* outRec1,
                                       PJSignalRecord* outRec2, int* outH, int* outV,
                                       int* outSignal, int* outSub);
/* unused: ignored. outText PJ_SOURCE_TEXT_SIZE bytes; each name output
 * PJ_SOURCE_NAME_SIZE bytes (a name text, a 7-byte signal record or a
 * polarity text such as "H:(-) V:( )"). */
QUORVEX_API int PJGetSourceInformation2(int number, int unused, char* outText, char* outName1,
                                        char* outName2, char* outName3);
QUORVEX_API int PJGetErrorStatus(int number, unsigned char* out12);
/* record must be given. */
QUORVEX_API int PJGetPjSettingInformation(int number, PJSettingInformation* record);
/* Result: the count of terminal bytes written to out (PJ_TERMINAL_LIST_SIZE). */
QUORVEX_API int PJGetInputTerminalInformation(int number, unsigned char* out);
/* out: PJ_TERMINAL_NAME_SIZE bytes. */
QUORVEX_API int PJGetInputTerminalName(int number, int a, int b, char* out);
QUORVEX_API int PJGetUsageInformation(int number, int* outLamp, int* outB, int* outC, int* outD,
                                      int* outE, int* outF);
/* out: PJ_PROJECTOR_NAME_SIZE bytes. */
QUORVEX_API int PJGetProjectorName(int number, char* out);
/* out must be given. */
QUORVEX_API int PJGetImageSensorInformation(int number, int* out);
/* outWidth and outHeight must be given; out972: PJ_SENSOR_PICTURE_SIZE bytes. */
QUORVEX_API int PJGetImageSensorPicture(int number, int selector, int* outWidth, int* outHeight,
                                        unsigned char* out972);
QUORVEX_API int PJGetLampTimeInformation(int number, int lamp, int* out0, int* out2, int* out3);
QUORVEX_API int PJGetTestPatternInformation(int number, int* out);
QUORVEX_API int PJGetLogoAuthority(int number, const char* text);

/* ---- Raw commands ------------------------------------------------------- */

/* Sends frame (1..PJ_MAX_RAW_FRAME bytes, checksum included) as it is and
 * waits for the reply whose first bytes match it, when replyOut is given.
 * replyOut must hold PJ_REPLY_BUFFER_SIZE bytes; only the bytes received are
 * written and their count stored in replyLengthOut. */
QUORVEX_API int PJAnyCommand(int number, const unsigned char* frame, int length,
                             unsigned char* replyOut, int* replyLengthOut);
/* As PJAnyCommand, but sent once and the first bytes received within waitMs
 * (negative: 50) are taken without any check. */
QUORVEX_API int PJAnyCommandEx(int number, const unsigned char* frame, int length,
                               unsigned char* replyOut, int* replyLengthOut, int waitMs);

/* ---- Viewer file transfer and window capture ------------------------------ */

/* Sends an image file to the projector's built-in viewer. The file is first
 * converted by libconvoria.so (turned by rotation 0..3: quarter turns
 * clockwise, and fitted to the projector's screen when it refuses the size),
 * then sent in numbered blocks after a start header.
 * mode 0 and 3 send every block in this call, 1 and 4 one block per call (call
 * again with the same path, rotation and connection to go on), 2 ends a
 * transfer; 3 and 4 send even when the projector reports it already holds the
 * file. show != 0 has the projector show the file once complete. images 0: no
 * indicator; 1: indicator closed when the file is done; 2: left open for a
 * following image. Result: blocks still to send, 0 when done, or negative
 * (-20 no viewer, -22 libconvoria.so missing, -99 cancelled in the indicator,
 * -160/-121 the end header was not accepted). */
QUORVEX_API int PJSetPcViewerFile(int number, const char* path, int mode, int show, int rotation,
                                  int images);
/* out3 and out4: the width and height of the projector's viewer screen. -20
 * when the projector has no viewer (the outputs are still filled). */
QUORVEX_API int PJGetPcViewerInformation(int number, int* out1, int* out2, int* out3, int* out4);
QUORVEX_API int PJClearPcViewerCacheFile(int number);
/* 1..4000 bytes (the low 16 bits of size); -1 otherwise. */
QUORVEX_API int PJSetPcViewerBlockSize(int size);
/* Sends a file unconverted to the network projector of setting (the values
 * "LanName<setting>" and "LanPort<setting>" under HKCU\Software\Orvane
 * Lanterra\LANSettings), keeping the connection between one-block calls.
 * mode 0..2 as for PJSetPcViewerFile. */
QUORVEX_API int PJSetImageFile(int setting, const char* path, int mode);

/* The transfer indicator, driven by the caller. */
QUORVEX_API int PJCommDevOpenPcViewerDialog(const char* path);
QUORVEX_API int PJCommDevClosePcViewerDialog(void);
/* type 0, 1, 2: status lines; 3: clears the block display. */
QUORVEX_API int PJCommDevSetPcViewerDialogProcessMessage(int type);
QUORVEX_API int PJCommDevCheckPcViewerDialog(int* out);
QUORVEX_API int PJCommDevSetPcViewerDialogMessage(const char* text, int mode);
/* -1 once after the indicator was cancelled, else 0. */
QUORVEX_API int PJCommDevIsDialogCancel(void);
/* running != 0: a slide show is running and keeps the keyboard. The
 * indicator and the connect dialog then appear only for a transfer or a
 * connection that has taken 500 ms, and error boxes become notices that do
 * not take the keys, one at a time, up until PJCommDevCloseErrorNotice or
 * running 0. 0; -21 when libnoticor.so lacks the show mode. */
QUORVEX_API int PJCommDevSetShowMode(int running);
/* Closes the error notice of a running show: 1 when one was up, 0 when none
 * was, -21 as above. */
QUORVEX_API int PJCommDevCloseErrorNotice(void);

/* The start-up logo: a .bmp, .jpg/.jpeg, .gif or .png file (the projector
 * must take the format: -19 no JPEG, -20 no GIF, -21 no PNG; -13 too large).
 * PJInitLogo announces it and returns the number of 1 KiB blocks; PJSetLogo
 * sends them (one per call when oneBlock != 0) and returns the blocks still to
 * send, 0 once the projector has checked and kept the logo (-17 while the lamp
 * cools, -18 when no logo was announced). */
QUORVEX_API int PJInitLogo(int number, const char* path);
QUORVEX_API int PJSetLogo(int oneBlock);

/* Window capture and image quality, done by libconvoria.so (-22 when it is
 * missing): a window of the X display (0 the whole screen) into an image
 * file; see convoria.h for the arguments. */
QUORVEX_API int PJCaptureWindow(uint32_t window, const char* path, int width, int height, int mode);
QUORVEX_API int PJCheckCaptureStatus(int action);
/* 0 high quality, 1 normal, 2 high compression. */
QUORVEX_API int PJSetImageQuality(int quality);

/* ---- Folder watch and folder listing ------------------------------------ */

/* Modes of PJNoticeDirectoryChange and its query answers. */
enum {
    PJ_WATCH_START = 0,
    PJ_WATCH_STOP = 1,
    PJ_WATCH_QUERY = 2,
    PJ_WATCH_RUNNING = 1,
    PJ_WATCH_NOT_RUNNING = 2,
};

/* The request of SearchFolderFiles (260 bytes). */
typedef struct PJSearchFolderRequest {
    char folder[256]; /* zero-terminated drive or host path */
    uint16_t unused16;
    uint8_t unused8;
} PJSearchFolderRequest;

/* One entry of a folder listing (300 bytes). */
typedef struct PJSearchFolderRecord {
    uint8_t isFile; /* 1 file, 0 folder */
    char name[263]; /* zero-terminated */
    uint32_t sizeLow;
    uint32_t sizeHigh;
    char time[20];         /* local last write, "yy/mm/dd hh:mm:ss" */
    uint32_t writeTimeLow; /* last write, 100 ns units since 1601-01-01 UTC */
    uint32_t writeTimeHigh;
} PJSearchFolderRecord;

/* mode PJ_WATCH_START: counts changes of names, sizes and last writes in
 * folder (with everything below it when subtree != 0) into *counter, one per
 * batch of changes, on a thread of the library's own; a running watcher is
 * stopped first. counter null -9, a folder that cannot be watched -2. The
 * counter must stay valid until the watcher is stopped; only the watcher
 * writes it. PJ_WATCH_STOP: stops the watcher (within 3 s); 0.
 * PJ_WATCH_QUERY: PJ_WATCH_RUNNING or PJ_WATCH_NOT_RUNNING. Other modes -9. */
QUORVEX_API int PJNoticeDirectoryChange(int mode, const char* folder, int subtree,
                                        int32_t* counter);
/* Lists the files and folders of request->folder, hidden ones left out.
 * Result: the count of records, -9 null request, -2 the folder cannot be
 * listed, -11 out of memory. */
QUORVEX_API int SearchFolderFiles(const PJSearchFolderRequest* request);
/* Copies the records of the last listing (count x 300 bytes) to out, once;
 * later calls copy nothing until the next listing. Always 0. */
QUORVEX_API int GetSearchFolderFiles(PJSearchFolderRecord* out);

/* ---- Transport forwarders ----------------------------------------------- */

QUORVEX_API int USBStart(intptr_t a);
QUORVEX_API int USBConnectPjGet(intptr_t a);
QUORVEX_API int USBConnectPjUpdate(intptr_t a);
QUORVEX_API int USBConnectPjChangeCheck(intptr_t a);
QUORVEX_API int DdcCiGetList(intptr_t a);
QUORVEX_API int DdcCiGetName(intptr_t a, intptr_t b);
QUORVEX_API int DdcCiSetFullPacket(intptr_t a);
QUORVEX_API int DdcCiSetWriteReadForPj(intptr_t a);
QUORVEX_API int DdcCiSetWaitTime(intptr_t a, intptr_t b);
QUORVEX_API int DdcCiEdidSet(intptr_t a, intptr_t b, intptr_t c, intptr_t d);
/* Kept for callers of older versions: always -1. */
QUORVEX_API int Demo_USBPjCountSet(int a, int b);

#ifdef __cplusplus
}
#endif

#endif /* QUORVEX_H */
