/* Switches the projector at 127.0.0.1:PORT on and prints its status. */
#include <stdio.h>
#include <stdlib.h>

#include "quorvex.h"
#include "result_text.h"
#include "user_language.h"

int main(int argc, char** argv) {
    char text[512];
    PJSetDllLanguage(user_dll_language());
    /* The port defaults to "7142", and the open waits up to 3000 ms, so a negative n means it
       failed rather than is still connecting. */
    int n = PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", argc > 1 ? argv[1] : "7142", 3000);
    if (n < 0) {
        fprintf(stderr, "open: %d %s\n", n,
                result_text(PJ_FUNC_COMMDEV_OPEN, n, text, sizeof text));
        return EXIT_FAILURE;
    }
    int power = 0, input = 0, picture = 0, sound = 0, osd = 0;
    /* This tracks which call produced r, so result_text looks up the message under the operation
       that actually failed. */
    int function = PJ_FUNC_SET_POWER;
    int r = PJSetPower(n, 1);
    if (r == 0) {
        function = PJ_FUNC_GET_STATUS;
        /* The status is queried only after power-on succeeded; otherwise the printed values stay
           zero. */
        r = PJGetStatus(n, &power, &input, &picture, &sound, &osd);
    }
    printf("result %d power %d input %d mutes %d %d %d\n", r, power, input, picture, sound, osd);
    if (r != 0) fprintf(stderr, "%d %s\n", r, result_text(function, r, text, sizeof text));
    PJCommDevClose(n);
    return r == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
