// Replies come from whatever sits at the other end of the link: checking and
// reading them must stay within the bytes received, and the file version
// reader must survive any file.
#include <cstddef>
#include <cstdint>

#include "quorvex/CommandTable.h"
#include "quorvex/FileVersion.h"
#include "quorvex/Frame.h"

using namespace lanterra::pjctl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int row = int(data[0] % (kCommandRows + 1)) - 1;
    const uint8_t* reply = data + 1;
    int length = int(size - 1 > size_t(kReplyBufferSize) ? kReplyBufferSize : size - 1);
    const uint8_t sent[2] = {data[0], size > 1 ? data[1] : uint8_t(0)};
    int c = checkReply(row, expectedReply(row, sent), reply, length);
    if (c != 0 && c != 1 && (c > -100 || c < -190)) __builtin_trap();
    ReplyView view(reply, length);
    unsigned sum = 0;
    for (int k = -1; k < 4200; k += 7) sum += view.le32(k);
    (void)sum;
    (void)fileVersionFromImage(data, size);
    return 0;
}
