/* Convoria: image conversion and window capture for the viewer transfer.
 *
 * The file entries prepare one image at a time for a projector's viewer: the
 * image (BMP, JPEG, PNG or GIF) is decoded, turned as asked and written as a
 * baseline JPEG into a temporary file, whose name and facts the caller reads
 * back and whose bytes it sends. One file is open per process; opening another
 * closes the previous one, and so does unloading the library.
 *
 * The capture entries copy a window of the X display (or the whole screen)
 * into an image file.
 *
 * Paths are drive paths ("C:\DATA\PHOTO.JPG", resolved through the sandbox
 * root like every path of the system) or absolute host paths ("/home/a.jpg").
 * Every function returns an int and none throws. */
#ifndef CONVORIA_H
#define CONVORIA_H

#include <stdint.h>

#if defined(__GNUC__)
#define CONVORIA_API __attribute__((visibility("default")))
#else
#define CONVORIA_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of PjConvOpenFile, PjConvGetInformation, PjConvSetImageSize and
 * PjConvCloseFile. */
enum {
    PJCONV_OK = 0,
    PJCONV_NO_FILE = -1,      /* null or empty path, or no such file */
    PJCONV_NOT_OPEN = -2,     /* no file is open */
    PJCONV_BAD_FORMAT = -3,   /* not a BMP, JPEG, PNG or GIF image */
    PJCONV_DAMAGED = -4,      /* damaged or truncated image, or too large to convert */
    PJCONV_WRITE_FAILED = -5, /* the temporary file cannot be written */
    PJCONV_READ_FAILED = -6,  /* the file exists but cannot be read */
    PJCONV_BAD_ARGUMENT = -7, /* rotation, size or pointer out of range */
    PJCONV_NO_MEMORY = -8,
};

/* Rotation codes of PjConvOpenFile: quarter turns of the picture. */
enum {
    PJCONV_ROTATE_NONE = 0,
    PJCONV_ROTATE_CLOCKWISE = 1,
    PJCONV_ROTATE_HALF = 2,
    PJCONV_ROTATE_COUNTERCLOCKWISE = 3,
};

/* Qualities of PJConvSetImageQuality. */
enum {
    PJCONV_QUALITY_HIGH = 0,       /* JPEG quality 90 */
    PJCONV_QUALITY_NORMAL = 1,     /* JPEG quality 75, the initial setting */
    PJCONV_QUALITY_COMPRESSED = 2, /* JPEG quality 40 */
};

enum { PJCONV_PATH_SIZE = 260 }; /* room of a path: 259 characters + 0 */

/* The file information record (300 bytes, the same layout for 32-bit and
 * 64-bit callers). The time fields are those of struct tm, in its order. */
typedef struct PjConvFileInformation {
    uint16_t width; /* converted picture, 0 when not converted */
    uint16_t height;
    int32_t converted;                    /* 1: convertedPath holds the bytes to send */
    uint32_t convertedSize;               /* bytes of the converted file */
    char convertedPath[PJCONV_PATH_SIZE]; /* drive path of the converted file */
    uint32_t fileSize;                    /* bytes of the named file (low 32 bits) */
    int32_t second;                       /* local modification time of the named file */
    int32_t minute;
    int32_t hour;
    int32_t day;
    int32_t month; /* 0..11 */
    int32_t year;  /* years since 1900 */
} PjConvFileInformation;

/* Opens path and converts it: turned by rotation (PJCONV_ROTATE_*), written as
 * a baseline JPEG of the turned picture's own size at the chosen quality.
 * screenWidth and screenHeight are the size of the screen the picture is meant
 * for; the picture is not fitted to it here (see PjConvSetImageSize), but a
 * JPEG much larger than the screen is decoded reduced by 1/2, 1/4 or 1/8, to
 * the smallest size that still covers the screen (0 for either: full size). */
CONVORIA_API int PjConvOpenFile(const char* path, int rotation, int screenWidth, int screenHeight);
/* Fills the file information record of the open file. */
CONVORIA_API int PjConvGetInformation(PjConvFileInformation* info);
/* Converts the open file again at width x height (1..16384 each), resampled
 * from the decoded picture; the temporary file keeps its name. */
CONVORIA_API int PjConvSetImageSize(int width, int height);
/* Closes the open file and removes its temporary file; 0 also when none is open. */
CONVORIA_API int PjConvCloseFile(void);

/* Capture results. They are the projector control library's own codes. */
enum {
    PJCAPTURE_OK = 0,
    PJCAPTURE_BUSY = -1,         /* a capture is running */
    PJCAPTURE_NO_DISPLAY = -2,   /* no X display, or one whose pixels cannot be read */
    PJCAPTURE_NO_WINDOW = -4,    /* no such window, or none of it is on the screen */
    PJCAPTURE_BAD_ARGUMENT = -9, /* null or empty path, size or mode out of range */
    PJCAPTURE_PATH_TOO_LONG = -14,
    PJCAPTURE_WRITE_FAILED = -23,  /* the image file cannot be written */
    PJCAPTURE_BAD_FILE_TYPE = -24, /* the path's extension is not .jpg, .jpeg, .bmp or .png */
    PJCAPTURE_CANCELLED = -99,
};

/* Capture modes. */
enum {
    PJCAPTURE_WAIT = 0,       /* returns when the file is written */
    PJCAPTURE_BACKGROUND = 1, /* returns at once; PJConvCheckCaptureStatus tells the end */
};

/* Copies what the screen shows of window (an X window id; 0 = the whole
 * screen) into the image file path, whose extension chooses the format (JPEG
 * at the chosen quality, 24-bit BMP, or PNG). width and height, when not 0,
 * bound the picture: a larger capture is scaled down to fit, keeping its
 * shape. The display is the one $DISPLAY names. */
CONVORIA_API int PJConvCaptureWindow(uint32_t window, const char* path, int width, int height,
                                     int mode);
/* action 0: the state of the last capture: PJCAPTURE_BUSY while it runs, else
 * its result (0 when none was made). action 1: asks a running capture to stop
 * (it then ends with PJCAPTURE_CANCELLED and writes nothing) and returns what
 * action 0 would. Other actions: PJCAPTURE_BAD_ARGUMENT. */
CONVORIA_API int PJConvCheckCaptureStatus(int action);
/* quality PJCONV_QUALITY_*; 0, or -9 for any other value. Applies to the next
 * conversion and capture. */
CONVORIA_API int PJConvSetImageQuality(int quality);

#ifdef __cplusplus
}
#endif

#endif /* CONVORIA_H */
