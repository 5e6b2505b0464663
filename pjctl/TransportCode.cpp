/*
 * Translates a status code from the transport layer into the tool's own negative result code with
 * one stateless switch. Several transport codes collapse into one result, and any code the switch
 * does not list yields -8.
 */
#include "pjctl/TransportCode.h"

namespace lanterra::pjctl {

// Every int maps to exactly one result, so callers need no range check before calling.
int mapTransportCode(int code) {
    switch (code) {
        case 2009:
        case -1:
            return -1;  // still connecting
        case 1001:
            return -2;
        case 1002:
        case 3003:
        case 4005:
        case 5004:
            return -3;
        case 2001:
            return -4;
        case 2002:
            return -5;
        case 2003:
            return -6;
        case 2004:
            return -7;
        case 2006:
            return -9;
        case 5002:
        case 5003:
            return -10;
        case -2:
            return -12;
        case 3001:
            return -13;
        case 3002:
            return -14;
        case 4001:
            return -15;
        case 4002:
            return -16;
        case 4003:
            return -17;
        case 4004:
            return -18;
        case 2010:
            return -99;
        default:
            return -8;  // 2005 and every code not listed
    }
}

}  // namespace lanterra::pjctl
