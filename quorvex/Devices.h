// Opening, checking and closing communication devices, the connect dialog
// wait, and the per-connection settings of the transport.
#pragma once

namespace lanterra::pjctl {

int openDevice(int kind, const char* address, const char* parameter, int wait);
int checkOpenStatus(int number);
int checkOpenStatusDialog(int number, int delayMs);
int closeDevice(int number);
int lastError(int number);
// code: the transport's line code (3/4 RTS on/off, 5/6 DTR on/off).
int setLine(int number, int on, int onCode, int offCode);

int setAckTimeout(int ms);
int setAckTimeoutAndResendCount(int kind, int ms, int count);
int setResendCounter(int count);
int setLanRecoveryParameter(int tries, int waitMs);
int setDllLanguage(int language);

}  // namespace lanterra::pjctl
