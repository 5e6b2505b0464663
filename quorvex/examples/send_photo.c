/* Sends a photo to the viewer of the projector at 127.0.0.1:PORT and has it
 * shown, with the transfer indicator open while the blocks go out.
 * Usage: send_photo PHOTO [PORT] */
#include <stdio.h>
#include <stdlib.h>

#include "quorvex.h"
#include "result_text.h"
#include "user_language.h"

int main(int argc, char** argv) {
    if (argc < 2) return fprintf(stderr, "usage: send_photo PHOTO [PORT]\n"), 2;
    char text[512];
    /* Before anything is shown: the indicator speaks the user's language. */
    PJSetDllLanguage(user_dll_language());
    int n = PJCommDevOpen(PJ_DEVICE_NETWORK, "127.0.0.1", argc > 2 ? argv[2] : "7142", 3000);
    if (n < 0) {
        fprintf(stderr, "open: %d %s\n", n,
                result_text(PJ_FUNC_COMMDEV_OPEN, n, text, sizeof text));
        return EXIT_FAILURE;
    }
    /* mode 0: every block in this call; show 1: display it once complete;
     * rotation 0; images 1: the indicator closes when the photo is done. */
    int r = PJSetPcViewerFile(n, argv[1], 0, 1, 0, 1);
    printf("result %d\n", r);
    if (r != 0)
        fprintf(stderr, "%d %s\n", r,
                result_text(PJ_FUNC_SET_PC_VIEWER_FILE, r, text, sizeof text));
    PJCommDevClose(n);
    PJExitProcDll();
    return r == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
