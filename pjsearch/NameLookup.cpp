/*
 * Resolves a host name to an IPv4 address in the background with getaddrinfo_a, so callers poll
 * instead of blocking. The constructor starts the request, poll reads and caches the outcome, and
 * the destructor cancels a pending request. A request the resolver will not release moves to a
 * shared parked list, and each later constructor frees the parked requests that have ended.
 */
#include "pjsearch/NameLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <mutex>
#include <vector>

namespace lanterra::pjsearch {

// Host, hints and gaicb live together on the heap, because the resolver reads ar_name and
// ar_request and writes ar_result while the lookup runs.
struct NameLookup::Request {
    std::string host;
    addrinfo hints{};
    gaicb block{};
    ~Request() {
        if (block.ar_result != nullptr) ::freeaddrinfo(block.ar_result);
    }
};

namespace {

// Requests the resolver would not let go of: kept until they end, then freed
// by a later lookup.
std::mutex gParkedMutex;
std::vector<std::unique_ptr<NameLookup::Request>>& parked() {
    static auto* requests = new std::vector<std::unique_ptr<NameLookup::Request>>;
    return *requests;
}

void freeEndedParked() {
    std::lock_guard lock(gParkedMutex);
    auto& requests = parked();
    std::erase_if(requests, [](const auto& r) { return ::gai_error(&r->block) != EAI_INPROGRESS; });
}

}  // namespace

NameLookup::NameLookup(const std::string& host) {
    freeEndedParked();
    request_ = std::make_unique<Request>();
    request_->host = host;
    request_->hints.ai_family = AF_INET;
    request_->hints.ai_socktype = SOCK_STREAM;
    request_->block.ar_name = request_->host.c_str();
    request_->block.ar_request = &request_->hints;
    gaicb* list[] = {&request_->block};
    if (host.empty() || ::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        request_.reset();
        state_ = State::Failed;
    }
}

NameLookup::~NameLookup() {
    if (!request_ || state_ != State::Pending) return;
    if (::gai_cancel(&request_->block) == EAI_NOTCANCELED) {
        std::lock_guard lock(gParkedMutex);
        parked().push_back(std::move(request_));
    }
}

NameLookup::State NameLookup::poll(uint32_t& address) {
    if (state_ != State::Pending) {
        if (state_ == State::Found)
            address = ntohl(reinterpret_cast<const sockaddr_in*>(request_->block.ar_result->ai_addr)
                                ->sin_addr.s_addr);
        return state_;
    }
    int error = ::gai_error(&request_->block);
    if (error == EAI_INPROGRESS) return state_;
    const addrinfo* result = request_->block.ar_result;
    state_ = error == 0 && result != nullptr && result->ai_family == AF_INET ? State::Found
                                                                             : State::Failed;
    // The second call takes the cached branch above, which writes address for Found.
    return poll(address);
}

}  // namespace lanterra::pjsearch
