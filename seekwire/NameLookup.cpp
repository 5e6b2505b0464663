/*
 * Resolves a host name to one IPv4 address on a detached thread. The constructor starts the
 * thread, and poll reads the outcome under the request's mutex. Both sides hold the Request
 * through a shared_ptr, so it lives until the later of the two lets go.
 */
#include "seekwire/NameLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <mutex>
#include <system_error>
#include <thread>

namespace lanterra::pjsearch {

struct NameLookup::Request {
    std::mutex mutex;
    State state = State::Pending;
    uint32_t address = 0;
};

NameLookup::NameLookup(const std::string& host) : request_(std::make_shared<Request>()) {
    // An empty host fails at once, without starting a thread.
    if (host.empty()) {
        request_->state = State::Failed;
        return;
    }
    try {
        // Detached: the library is linked to stay loaded (-z nodelete), so a
        // lookup outliving its search never runs unmapped code.
        std::thread([request = request_, host] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            // Only the first result is used, and only when it is IPv4.
            bool ok = ::getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 &&
                      found != nullptr && found->ai_family == AF_INET;
            uint32_t address =
                ok ? ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr)
                   : 0;
            if (found != nullptr) ::freeaddrinfo(found);
            std::lock_guard lock(request->mutex);
            request->state = ok ? State::Found : State::Failed;
            request->address = address;
        }).detach();
    } catch (const std::system_error&) {
        // If std::thread cannot start a thread, it throws system_error. The lookup then reports
        // Failed instead of staying Pending forever.
        request_->state = State::Failed;
    }
}

NameLookup::State NameLookup::poll(uint32_t& address) {
    std::lock_guard lock(request_->mutex);
    // address is left untouched unless the state is Found.
    if (request_->state == State::Found) address = request_->address;
    return request_->state;
}

}  // namespace lanterra::pjsearch
