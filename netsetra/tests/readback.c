/* Reads the device list back through the public header alone. */
#include <stdio.h>

#include "netsetra.h"

int main(void) {
    int32_t count = PJGetDeviceCount();
    if (count < 0) return 1;
    for (int32_t i = 0; i < count; ++i) {
        DeviceSetting s;
        if (PJGetDeviceSetting(i, &s) != 0) return 1;
        printf("%d|%s|%u|%u|%u|%u|%s|%s|%u|%u\n", (int)i, s.SettingName, s.SelectDevice, s.CommPort,
               (unsigned)s.HistSpeed, s.LanType, s.LanAddress, s.HostName, (unsigned)s.LanPortNo,
               s.Current);
    }
    return 0;
}
