/* Switches the projector at 127.0.0.1:PORT on and prints its status. */
#include <stdio.h>
#include <stdlib.h>

#include "quorvex.h"

/* The port is the first argument, or 7142 when none is given. */
int main(int argc, char** argv) {
    int n = PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", argc > 1 ? argv[1] : "7142", 3000);
    /* A negative number from the open is printed as the error. */
    if (n < 0) return fprintf(stderr, "open: %d\n", n), 1;
    int power = 0, input = 0, picture = 0, sound = 0, osd = 0;
    int r = PJSetPower(n, 1);
    /* Status is asked only after a successful power call. Otherwise the zeros are printed beside
       the failing result. */
    if (r == 0) r = PJGetStatus(n, &power, &input, &picture, &sound, &osd);
    printf("result %d power %d input %d mutes %d %d %d\n", r, power, input, picture, sound, osd);
    PJCommDevClose(n);
    return r == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
