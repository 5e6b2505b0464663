/*
 * One AppState for the whole process, built on first call to app().
 */
#include "pictavo/AppState.h"

namespace lanterra::pictavo {

AppState& app() {
    static AppState state;
    return state;
}

}  // namespace lanterra::pictavo
