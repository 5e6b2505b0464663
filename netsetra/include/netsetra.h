/* Netsetra: the list of communication device settings of the current user.
 *
 * The list lives in the current user's hive under
 * "Software\Orvane Lanterra\DevSetting" and is shared by every application that
 * reaches a projector: the key holds SettingCount, FilerSettingNo and one
 * subkey "Setting<n>" per setting (n = 0...99).
 *
 * Every function opens, reads or writes and closes within the call; the library
 * keeps no state between calls, so several processes may use the list at once.
 *
 * Results: 0 success, -1 the list (or a setting) cannot be read, -2 it cannot be
 * written, -9 a bad index or count. Indexes and counts are 16-bit signed numbers
 * carried in 32-bit arguments: only the low 16 bits count.
 *
 * Plain C so that any application can call it. */
#ifndef NETSETRA_H
#define NETSETRA_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define NETSETRA_API __attribute__((visibility("default")))
#else
#define NETSETRA_API
#endif

enum {
    NETSETRA_OK = 0,
    NETSETRA_CANNOT_OPEN = -1,
    NETSETRA_CANNOT_WRITE = -2,
    NETSETRA_BAD_INDEX = -9,
    NETSETRA_MAX_SETTINGS = 100,
    NETSETRA_NAME_SIZE = 257,
    NETSETRA_ADDRESS_SIZE = 31
};

/* SelectDevice */
enum { NETSETRA_SERIAL = 0, NETSETRA_LAN = 1, NETSETRA_USB = 2 };

/* One device setting: 564 bytes, laid out as the 32-bit applications that share
 * the list expect it (arrays of it have a stride of 564). */
typedef struct DeviceSetting {
    char SettingName[257]; /* zero-terminated */
    uint8_t SelectDevice;  /* NETSETRA_SERIAL, NETSETRA_LAN or NETSETRA_USB */
    uint8_t CommPort;      /* 0-based: 0 = COM1 */
    uint8_t HistCommPort;  /* serial port that last answered */
    uint32_t HistSpeed;    /* serial speed that last answered, bit/s */
    uint8_t LanType;       /* 0 = LanAddress, otherwise HostName */
    char LanAddress[31];   /* dotted IPv4 address, zero-terminated */
    char HostName[257];    /* zero-terminated */
    uint8_t Padding1[3];
    uint32_t LanPortNo; /* LAN port; USB settings keep their USB number here */
    uint8_t Current;    /* 1 = the active setting */
    uint8_t AutoSearch;
    uint8_t Padding2[2];
} DeviceSetting;

#ifdef __cplusplus
#define NETSETRA_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define NETSETRA_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
NETSETRA_STATIC_ASSERT(sizeof(DeviceSetting) == 564, "DeviceSetting is 564 bytes");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, SelectDevice) == 257, "SelectDevice at 257");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, CommPort) == 258, "CommPort at 258");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, HistCommPort) == 259, "HistCommPort at 259");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, HistSpeed) == 260, "HistSpeed at 260");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, LanType) == 264, "LanType at 264");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, LanAddress) == 265, "LanAddress at 265");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, HostName) == 296, "HostName at 296");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, LanPortNo) == 556, "LanPortNo at 556");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, Current) == 560, "Current at 560");
NETSETRA_STATIC_ASSERT(offsetof(DeviceSetting, AutoSearch) == 561, "AutoSearch at 561");
#undef NETSETRA_STATIC_ASSERT

/* SettingCount; 0 when it is not stored; -1 when the list cannot be opened. */
NETSETRA_API int32_t PJGetDeviceCount(void);
/* Fills *out with setting `index` (missing values take their defaults). */
NETSETRA_API int32_t PJGetDeviceSetting(int32_t index, DeviceSetting* out);
/* Number of settings whose Current is exactly 1. */
NETSETRA_API int32_t PJGetActiveDeviceCount(void);
/* Copies the active settings in index order into out[0...n-1]; 0 only when
 * exactly n settings are active, else -9 (after filling at most n slots). */
NETSETRA_API int32_t PJGetActiveDeviceSetting(int32_t count, DeviceSetting* out);
/* Replaces the whole list by records[0...n-1] (n = 0...100). */
NETSETRA_API int32_t PJSetDeviceSettingAll(int32_t count, const DeviceSetting* records);
/* Writes setting `index` (0...99); SettingCount stays as it is. */
NETSETRA_API int32_t PJSetDeviceSetting(int32_t index, const DeviceSetting* setting);
/* Display name of setting `index` into out (257 bytes); "Setting" when none. */
NETSETRA_API int32_t PJGetDeviceSettingName(int32_t index, char* out);
NETSETRA_API int32_t PJSetDeviceSettingName(int32_t index, const char* name);
/* The setting number chosen for file transfer (FilerSettingNo, -1...99). */
NETSETRA_API int32_t PJGetGlimmoraFilerSettingNumber(int16_t* out);
NETSETRA_API int32_t PJSetGlimmoraFilerSettingNumber(int32_t number);

#ifdef __cplusplus
}
#endif

#endif /* NETSETRA_H */
