// The class 2 datagrams on UDP: the search ("%2SRCH" broadcast to each
// subnet, "%2ACKN=<mac>" answers) and the status notices projectors push.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pjlink/include/lanterra_pjlink.h"
#include "seekwire/Adapters.h"

namespace lanterra::pjlink {

// The host's subnets, limited to $LANTERRA_PJLINK_SUBNETS, else
// $LANTERRA_SEEKWIRE_SUBNETS, when one is set.
std::vector<pjsearch::Subnet> searchSubnets();

struct Found {
    uint32_t address = 0;  // host byte order
    std::string mac;
};
// Results in the order the answers came, each address once; a PJLINK_ code
// when no socket could be had.
int search(uint16_t port, uint16_t answerPort, int waitMs, std::vector<Found>& found);

class NoticeListener {
  public:
    NoticeListener() = default;
    ~NoticeListener();
    NoticeListener(const NoticeListener&) = delete;
    NoticeListener& operator=(const NoticeListener&) = delete;

    // Binds UDP port (0: any free port). A PJLINK_ code.
    int open(uint16_t port);
    uint16_t port() const { return port_; }
    int descriptor() const { return fd_; }
    // One notice from an address known(address) accepts, within waitMs:
    // PJLINK_OK or PJLINK_ERR_TIMEOUT. Other datagrams are counted as dropped.
    int wait(int waitMs, const std::function<bool(uint32_t)>& known, PjLinkNotice& notice);
    int dropped() const { return dropped_; }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> dropped_{0};
};

// Copies text into a fixed field, cut to fit, always terminated.
template <size_t N>
void copyField(char (&field)[N], const std::string& text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}

}  // namespace lanterra::pjlink
