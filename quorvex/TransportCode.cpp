/*
 * Translates a transport result into the library's error codes. The mapping is many-to-one: the
 * busy conditions share PJ_ERR_PORT_IN_USE, both in-progress codes become PJ_STILL_CONNECTING, and
 * any code not named falls through to PJ_ERR_CONNECT_FAILED.
 */
#include "quorvex/TransportCode.h"

#include "linqwire/include/linqwire.h"
#include "quorvex/include/quorvex.h"

namespace lanterra::pjctl {

// Holds no state, so the same input always gives the same output. Because LQ_BAD_NUMBER and
// LQ_NOT_REGISTERED both yield PJ_ERR_DEVICE_ID, a caller cannot tell afterwards which of the two
// happened.
int mapTransportCode(int code) {
    switch (code) {
        case LQ_CONNECTING:
        case LQ_STILL_OPENING:
            return PJ_STILL_CONNECTING;
        case LQ_PORT_NOT_SUPPORTED:
            return PJ_ERR_PORT_NOT_SUPPORTED;
        case LQ_PORT_IN_USE:
        case LQ_DEVICE_BUSY:
        case LQ_OTHER_LINK_BUSY:
        case LQ_NUMBER_IN_USE:
            return PJ_ERR_PORT_IN_USE;
        case LQ_NETWORK_START_FAILED:
            return PJ_ERR_NETWORK_START;
        case LQ_SOCKET_FAILED:
            return PJ_ERR_SOCKET;
        case LQ_ADDRESS_FAILED:
            return PJ_ERR_ADDRESS;
        case LQ_HOST_NOT_FOUND:
            return PJ_ERR_HOST_NOT_FOUND;
        case LQ_IO_MODE_FAILED:
            return PJ_ERR_IO_MODE;
        case LQ_BAD_NUMBER:
        case LQ_NOT_REGISTERED:
            return PJ_ERR_DEVICE_ID;
        case LQ_NAME_TOO_LONG:
            return PJ_ERR_NAME_TOO_LONG;
        case LQ_TOO_MANY_DEVICES:
            return PJ_ERR_TOO_MANY_DEVICES;
        case LQ_REGISTER_FAILED:
            return PJ_ERR_REGISTER;
        case LQ_OTHER_LINK_ERROR_1:
            return PJ_ERR_OTHER_LINK_1;
        case LQ_OTHER_LINK_ERROR_2:
            return PJ_ERR_OTHER_LINK_2;
        case LQ_OTHER_LINK_ERROR_3:
            return PJ_ERR_OTHER_LINK_3;
        case LQ_OTHER_LINK_ERROR_4:
            return PJ_ERR_OTHER_LINK_4;
        // An aborted connection is reported as a cancellation rather than as a failure.
        case LQ_CONNECT_ABORTED:
            return PJ_CANCELLED;
        default:
            return PJ_ERR_CONNECT_FAILED;  // LQ_CONNECT_FAILED and every code not listed
    }
}

}  // namespace lanterra::pjctl
