#include "pjctl/PjLinkSearch.h"

#include <algorithm>
#include <cstdlib>
#include <future>

#include "pjlink/include/lanterra_pjlink.h"

namespace lanterra::pjctl::tool {

namespace {

// More answers than any room holds projectors; the rest is counted only.
constexpr int kMostFound = 256;
// Projectors asked at once: the library's sessions are shared by the process.
constexpr size_t kAskedAtOnce = 32;

int searchPort() {
    const char* port = std::getenv("LANTERRA_PJLINK_SEARCH_PORT");
    const int value = port != nullptr ? std::atoi(port) : 0;
    return value > 0 && value < 65536 ? value : PJLINK_PORT;
}

std::string joined(const std::vector<std::string>& subnets) {
    std::string out;
    for (const auto& s : subnets) out += (out.empty() ? "" : ",") + s;
    return out;
}

PjLinkProjector ask(const PjLinkFound& found, const std::string& password, int askMs) {
    PjLinkProjector p;
    p.address = found.address;
    p.mac = found.mac;
    const int session = PjLinkOpen(found.address, PJLINK_PORT,
                                   password.empty() ? nullptr : password.c_str(), askMs);
    char text[PJLINK_TEXT_SIZE * 2];
    if (session < 0) {
        p.problem = PjLinkResultText(session, text, sizeof text);
        return p;
    }
    p.projectorClass = PjLinkGetClass(session);
    char name[PJLINK_TEXT_SIZE] = "";
    if (PjLinkGetText(session, PJLINK_TEXT_NAME, name, sizeof name) >= 0) p.name = name;
    int power = -1;
    if (PjLinkGetPower(session, &power) >= 0) p.power = power;
    PjLinkClose(session);
    return p;
}

}  // namespace

void limitPjLinkSearch(const std::vector<std::string>& subnets) {
    if (!subnets.empty()) ::setenv("LANTERRA_PJLINK_SUBNETS", joined(subnets).c_str(), 1);
}

std::vector<PjLinkProjector> searchPjLink(const PasswordFor& passwordFor,
                                          const PjLinkSearchTimes& times) {
    std::vector<PjLinkFound> found(kMostFound);
    int count = PjLinkSearch(searchPort(), PJLINK_PORT, times.listenMs, found.data(), kMostFound);
    // Projectors answer to PJLink's port; with that port held by another
    // program, those that answer the sender's port are still heard.
    if (count == PJLINK_ERR_SOCKET)
        count = PjLinkSearch(searchPort(), 0, times.listenMs, found.data(), kMostFound);
    if (count <= 0) return {};
    found.resize(size_t(std::min(count, kMostFound)));
    // Each projector is asked at once, so that a silent one holds up none.
    std::vector<PjLinkProjector> out;
    for (size_t first = 0; first < found.size(); first += kAskedAtOnce) {
        std::vector<std::future<PjLinkProjector>> asked;
        for (size_t i = first; i < std::min(found.size(), first + kAskedAtOnce); ++i)
            asked.push_back(std::async(std::launch::async, ask, found[i],
                                       passwordFor ? passwordFor(found[i].address) : "",
                                       times.askMs));
        for (auto& a : asked) out.push_back(a.get());
    }
    return out;
}

}  // namespace lanterra::pjctl::tool
