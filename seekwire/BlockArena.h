// The blocks handles address. An address is given to one block only, ever:
// a handle kept after its destroy can never name a later selection. A
// released block's memory goes back to the system (it then reads as zeros);
// only its address range stays reserved.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lanterra::pjsearch {

// A zeroed block of `bytes` (at most a few pages), page-aligned; throws
// std::bad_alloc when no address range can be reserved.
uint8_t* takeBlock(size_t bytes);
void releaseBlock(uint8_t* block, size_t bytes);

}  // namespace lanterra::pjsearch
