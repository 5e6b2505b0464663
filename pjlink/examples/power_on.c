/* Switches the PJLink projector at HOST[:PORT] on and prints its power state,
 * input, lamp hours and name. The password, if the projector asks for one, is
 * read from the file named by PJLINK_PASSWORD_FILE, never from the command
 * line. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lanterra_pjlink.h"

static int fail(const char* what, int result) {
    char text[128];
    fprintf(stderr, "%s: %d %s\n", what, result, PjLinkResultText(result, text, sizeof text));
    return EXIT_FAILURE;
}

/* Only the first line of the file is used, with its CR/LF cut off. The buffer holds 32 characters
   and a newline. A missing or unreadable file leaves "", which means no password. */
static void read_password(char* out, size_t size) {
    out[0] = '\0';
    const char* file = getenv("PJLINK_PASSWORD_FILE");
    if (file == NULL) return;
    FILE* in = fopen(file, "r");
    if (in == NULL) return;
    if (fgets(out, (int)size, in) == NULL) out[0] = '\0';
    out[strcspn(out, "\r\n")] = '\0';
    fclose(in);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s HOST[:PORT]\n", argv[0]);
        return 2;
    }
    char host[256];
    snprintf(host, sizeof host, "%s", argv[1]);
    int port = PJLINK_PORT;
    /* The last colon splits off the port. atoi gives 0 for text that is not a number, and port 0
       means 4352. The host is cut to 255 bytes. */
    char* colon = strrchr(host, ':');
    if (colon != NULL) {
        *colon = '\0';
        port = atoi(colon + 1);
    }
    char password[PJLINK_MAX_PASSWORD + 2];
    read_password(password, sizeof password);

    /* 5000 ms bounds the whole opening and then each later command of this session. */
    int session = PjLinkOpen(host, port, password, 5000);
    if (session < 0) return fail("open", session);
    int result = PjLinkSetPower(session, 1);
    if (result != PJLINK_OK) return fail("power on", result);

    int power = -1;
    char input[3] = "", name[PJLINK_TEXT_SIZE] = "";
    PjLinkLamp lamps[PJLINK_MAX_LAMPS];
    /* Read right after switching on, so this may report warming up (3) rather than on. */
    if ((result = PjLinkGetPower(session, &power)) != PJLINK_OK) return fail("power", result);
    if ((result = PjLinkGetInput(session, input, sizeof input)) != PJLINK_OK)
        return fail("input", result);
    int count = PjLinkGetLamps(session, lamps, PJLINK_MAX_LAMPS);
    /* ERR1 means the projector has no lamps and is not treated as a failure; count is then
       negative, so lamp hours print as -1. */
    if (count < 0 && count != PJLINK_ERR_UNDEFINED_COMMAND) return fail("lamps", count);
    if ((result = PjLinkGetText(session, PJLINK_TEXT_NAME, name, sizeof name)) != PJLINK_OK)
        return fail("name", result);
    printf("class %d power %d input %s lamp hours %d name %s\n", PjLinkGetClass(session), power,
           input, count > 0 ? lamps[0].hours : -1, name);
    PjLinkClose(session);
    return EXIT_SUCCESS;
}
