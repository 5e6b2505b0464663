// Feeds arbitrary bytes to the PJLink line readers as a projector or any host
// on the subnet may send them: the stream is cut into lines within the line
// limit, and every line is read as a greeting, a reply, a notice and a search
// answer. What is accepted keeps to its limits.
// Seeds: fuzz/seeds/pjlink_lines (greetings, replies, notices, answers).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pjlink/Wire.h"
#include "pjlink/include/lanterra_pjlink.h"

using namespace lanterra::pjlink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LineBuffer lines(PJLINK_MAX_LINE);
    // Two pieces, as a stream may arrive in any cut.
    size_t half = size / 2;
    lines.append(reinterpret_cast<const char*>(data), half);
    lines.append(reinterpret_cast<const char*>(data) + half, size - half);
    while (auto line = lines.next()) {
        if (line->size() > PJLINK_MAX_LINE) abort();
        Greeting greeting;
        if (parseGreeting(*line, greeting) == PJLINK_OK && greeting.random.size() > 32) abort();
        Reply reply;
        for (char digit : {'1', '2'}) {
            if (parseReply(*line, digit, "POWR", reply) != PJLINK_OK) continue;
            if (reply.kind == Reply::Kind::Error && (reply.error < 1 || reply.error > 4)) abort();
            if (reply.value.size() > PJLINK_MAX_LINE) abort();
        }
        if (auto notice = parseNotice(*line)) {
            if (notice->command.size() != 4 || notice->value.size() >= PJLINK_TEXT_SIZE) abort();
        }
        if (auto mac = parseSearchAnswer(*line); mac && mac->size() != PJLINK_MAC_SIZE - 1) abort();
    }
    auto whole = std::string(reinterpret_cast<const char*>(data), size);
    parseNotice(datagramLine(whole));
    parseSearchAnswer(datagramLine(whole));
    return 0;
}
