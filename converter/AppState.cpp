/*
 * Holds the one process-wide AppState, built on the first call to app().
 */
#include "converter/AppState.h"

namespace pictavo {

AppState& app() {
    static AppState state;
    return state;
}

}  // namespace pictavo
