// A host name lookup that never holds its caller: it runs on a thread of its
// own, the caller asks now and then whether it is done, and giving up on it
// returns at once, however long the name server takes. The window and
// ConnectSelectDestroy wait for no name server.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lanterra::pjsearch {

class NameLookup {
  public:
    enum class State { Pending, Found, Failed };

    explicit NameLookup(const std::string& host);
    NameLookup(const NameLookup&) = delete;
    NameLookup& operator=(const NameLookup&) = delete;

    // address: IPv4, host byte order, once Found.
    State poll(uint32_t& address);

    struct Request;

  private:
    // Shared with the lookup's thread: a lookup given up on finishes on its
    // own and frees the request then.
    std::shared_ptr<Request> request_;
};

}  // namespace lanterra::pjsearch
