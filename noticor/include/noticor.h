/* Noticor: the projector message dialogs of the control library. The
 * transfer indicator, the connect dialog and the error message box, with
 * English and Japanese texts chosen by a language offset (0 Japanese, 4000
 * English). Flat C interface; nothing throws across it.
 *
 * Ticks are milliseconds of the monotonic clock modulo 2^32, the same clock
 * the control library reads for its start ticks. */
#ifndef NOTICOR_H
#define NOTICOR_H

#if defined(__GNUC__)
#define NOTICOR_API __attribute__((visibility("default")))
#else
#define NOTICOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Indicator display states. */
enum {
    PJDISP_STATE_READING = 0,
    PJDISP_STATE_CONVERTING = 1,
    PJDISP_STATE_SENDING = 2,
    PJDISP_STATE_COMPLETE = 3,
    PJDISP_STATE_CLEAR = 4,
    PJDISP_STATE_MAKING = 5,
    PJDISP_STATE_CONNECTING = 6,
};

NOTICOR_API int PjDispOpenIndicDialog(const char* path, int totalBlocks, unsigned int startTick);
NOTICOR_API int PjDispUpdateStatusIndicDialog(int state, int blocks, unsigned int startTick);
NOTICOR_API int PjDispUpdateBlockIndicDialog(int sent);
NOTICOR_API int PjDispUpdatePathMsgIndicDialog(const char* text, int mode);
NOTICOR_API int PjDispCloseIndicDialog(void);
NOTICOR_API int PjDispCheckIndicDialog(int* out);
NOTICOR_API int PjDispOpenConnectDialog(const char* host, int port);
NOTICOR_API int PjDispCheckConnectDialog(void);
NOTICOR_API int PjDispCloseConnectDialog(void);
NOTICOR_API int PjDispSetDllLanguage(int offset);
NOTICOR_API int PJDispErrorMessageBox(int functionId, int code, int detail, const char* caption,
                                      int networkHint);
/* The text PJDispErrorMessageBox would show, in the current language, copied
 * to out (outSize bytes with the terminating zero; a longer text is cut at a
 * character boundary). Result: the length of the whole text, -1 when the
 * function has no text for the code (out then holds ""), -9 when out is null
 * or outSize < 1. Shows nothing, so programs without windows can print it. */
NOTICOR_API int PJDispGetErrorMessage(int functionId, int code, int detail, char* out, int outSize);

/* running != 0: a slide show is running and must keep the presenter's keys.
 * The indicator and the connect dialog then appear only once they have been
 * open for 500 ms (one that never appeared costs no pause at close), and
 * error boxes are shown as notices that neither take the keyboard nor wait
 * for an answer, one at a time, until PjDispCloseErrorNotice. running 0
 * brings back the boxes and dialogs as they were and closes a notice left
 * up. Result 0. */
NOTICOR_API int PjDispSetShowMode(int running);
/* Closes the error notice of a show (the fault is over): 1 when one was up,
 * 0 when none was. */
NOTICOR_API int PjDispCloseErrorNotice(void);

/* The tick the dialogs measure with (GetTickCount). */
NOTICOR_API unsigned int PjDispTickCount(void);

#ifdef __cplusplus
}
#endif

#endif /* NOTICOR_H */
