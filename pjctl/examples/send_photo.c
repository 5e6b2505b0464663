/* Sends a photo to the viewer of the projector at 127.0.0.1:PORT and has it
 * shown, with the transfer indicator open while the blocks go out.
 * Usage: send_photo PHOTO [PORT] */
#include <stdio.h>
#include <stdlib.h>

#include "quorvex.h"

int main(int argc, char** argv) {
    if (argc < 2) return fprintf(stderr, "usage: send_photo PHOTO [PORT]\n"), 2;
    int n = PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", argc > 2 ? argv[2] : "7142", 3000);
    if (n < 0) return fprintf(stderr, "open: %d\n", n), 1;
    /* mode 0: every block in this call; show 1: display it once complete;
     * rotation 0; images 1: the indicator closes when the photo is done. */
    int r = PJSetPcViewerFile(n, argv[1], 0, 1, 0, 1);
    printf("result %d\n", r);
    PJCommDevClose(n);
    PJExitProcDll();
    return r == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
