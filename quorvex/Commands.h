// The projector operations: set commands, queries and raw commands, each a
// thin layer over the command exchange. The exports add the error box.
#pragma once

#include <cstdint>

#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl::commands {

int setPower(int number, int power);
int setInput(int number, int input);
int setPictureMute(int number, int on);
int setSoundMute(int number, int on);
int setOsdMute(int number, int on);
int setGain(int number, int target, int b, int c, int value);
int setProjectorName(int number, const char* name);
int setViewerControl(int number, int control);
int setImageSensorControl(int number, int value);

int getStatus(int number, int* out1, int* out2, int* out3, int* out4, int* out5);
int getRunningStatus(int number, int* out1, int* out2, int* out3, int* out4);
int getGain(int number, int target, int b, int* current, int* a, int* bOut, int* valid);
int getGain2(int number, int target, int b, int* current, int* a, int* bOut, int* valid, int* step,
             int* d);
int getHourMeter(int number, int* lamp, int* c1, int* c2, int* c3, int* remaining);
int getSourceInformation(int number, char* text, PJSignalRecord* rec1, PJSignalRecord* rec2, int* h,
                         int* v, int* signal, int* sub);
int getSourceInformation2(int number, char* text, char* name1, char* name2, char* name3);
int getErrorStatus(int number, unsigned char* out12);
int getPjSettingInformation(int number, PJSettingInformation* record);
int getInputTerminalInformation(int number, unsigned char* out);
int getInputTerminalName(int number, int a, int b, char* out);
int getUsageInformation(int number, int* lamp, int* b, int* c, int* d, int* e, int* f);
int getProjectorName(int number, char* out);
int getImageSensorInformation(int number, int* out);
int getImageSensorPicture(int number, int selector, int* width, int* height, unsigned char* out972);
int getLampTimeInformation(int number, int lamp, int* out0, int* out2, int* out3);
int getTestPatternInformation(int number, int* out);
int getLogoAuthority(int number, const char* text);

int anyCommand(int number, const unsigned char* frame, int length, unsigned char* replyOut,
               int* replyLengthOut);
int anyCommandEx(int number, const unsigned char* frame, int length, unsigned char* replyOut,
                 int* replyLengthOut, int waitMs);

// "H:(-) V:( )" for signals 1, 4 and 6, "---" for any other.
void polarityText(int signal, int h, int v, char* out);

}  // namespace lanterra::pjctl::commands
