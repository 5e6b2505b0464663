/*
 * Runs one search. Direct targets are probed, after a name lookup when they are not dotted;
 * queries are broadcast and resent; and every valid answer becomes a StatusProbe on the
 * projector's control port. A single poll loop drives all of this until the time limit, until
 * nothing is pending, or until stop() signals the eventfd. Finished probes go to the found
 * callback as they end. The SearchOutcome reports whether anything was sent, whether the search
 * was stopped, and which direct targets gave no selectable projector.
 */
#include "seekwire/Search.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <random>

#include "platform/fs/WakeEvent.h"
#include "seekwire/Adapters.h"
#include "seekwire/Datagram.h"
#include "seekwire/NameLookup.h"
#include "seekwire/StatusProbe.h"

namespace lanterra::pjsearch {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// When the query goes out again after the first, against lost datagrams.
constexpr milliseconds kResends[] = {milliseconds(300), milliseconds(800)};
// How often a pending name lookup is looked at (it has no descriptor).
constexpr milliseconds kLookupPoll{10};
// Probes open at once; answers beyond wait for a free one, so that a flood of
// answers (forged ones among them) cannot use up the probes before a real
// projector's answer arrives.
constexpr size_t kProbesAtOnce = SW_MAX_PROJECTORS;
// Answers taken per search at most: a flood stays bounded in memory and work.
constexpr size_t kMaxAnswers = 16 * SW_MAX_PROJECTORS;
// Datagrams read per wake: under a flood the loop still gets back to its
// clock, its probes and stop().
constexpr int kDatagramsPerWake = 64;

// Each thread has its own generator, seeded once from random_device, and each call yields a new
// 32-bit search id.
uint32_t freshSearchId() {
    static thread_local std::mt19937 random{std::random_device{}()};
    return uint32_t(random());
}

// Rounds up, so poll does not return a fraction of a millisecond early and spin: 2.3 ms left gives
// 3. Returns zero once the moment has passed.
int remainingMs(Clock::time_point now, Clock::time_point until) {
    if (until <= now) return 0;
    return int(std::chrono::ceil<milliseconds>(until - now).count());
}

}  // namespace

void splitHostPort(const std::string& text, uint16_t fallback, std::string& host, uint16_t& port) {
    host = text;
    port = fallback;
    size_t colon = text.rfind(':');
    // Only a single colon is taken as a port separator. Text with more than one colon keeps the
    // fallback port and stays whole.
    if (colon == std::string::npos || text.find(':') != colon) return;  // IPv6 text: as it is
    std::string digits = text.substr(colon + 1);
    // At most five digits keeps stoul in range. "proj:8080" splits into "proj" and 8080, while
    // "proj:70000" and "proj:0" keep the whole text and the fallback port.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return;
    unsigned long value = std::stoul(digits);
    if (value == 0 || value > 65535) return;
    host = text.substr(0, colon);
    port = uint16_t(value);
}

Search::Search() {
    // If the eventfd cannot be made, wakeFd_ stays negative and the destructor does not close it.
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Search::~Search() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void Search::stop() {
    fs::signalWakeEvent(wakeFd_);
}

// Reads the eventfd counter back to zero, so a stop() signalled earlier does not end the next run
// at once.
void Search::reset() {
    uint64_t value = 0;
    if (wakeFd_ >= 0) [[maybe_unused]]
        auto n = ::read(wakeFd_, &value, sizeof value);
}

SearchOutcome Search::run(const SearchPlan& plan,
                          const std::function<void(const ProjectorEntry&)>& found) {
    SearchOutcome outcome;
    const Clock::time_point start = Clock::now();
    const Clock::time_point limit = start + plan.limit;
    // With no broadcast targets, listening ends at start, and the loop waits only on direct probes
    // and lookups.
    const Clock::time_point listenEnd =
        plan.broadcasts.empty() ? start : std::min(limit, start + plan.listen);
    const uint32_t searchId = freshSearchId();

    struct Pending {
        std::unique_ptr<StatusProbe> probe;
        std::string directText;  // "" for projectors that answered the query
    };
    std::vector<Pending> probes;
    struct Waiting {
        ProjectorEntry entry;
        uint32_t address;
        std::string directText;
    };
    std::deque<Waiting> waiting;
    // Starts a probe at once. Its deadline is the earlier of probeLimit from now and the search
    // limit.
    auto startProbe = [&](ProjectorEntry entry, uint32_t address, std::string directText) {
        Clock::time_point deadline = std::min(limit, Clock::now() + plan.probeLimit);
        sockaddr_in to = socketAddress(address, uint16_t(entry.port));
        probes.push_back(
            {std::make_unique<StatusProbe>(std::move(entry), to, deadline), std::move(directText)});
    };
    // A projector already being probed is not probed again. Past kProbesAtOnce, probes queue in
    // waiting in arrival order.
    auto addProbe = [&](ProjectorEntry entry, uint32_t address, std::string directText) {
        for (const auto& p : probes)
            if (sameProjector(p.probe->entry(), entry)) return;
        if (probes.size() >= kProbesAtOnce) {
            waiting.push_back({std::move(entry), address, std::move(directText)});
            return;
        }
        startProbe(std::move(entry), address, std::move(directText));
    };
    // Probes are answered once: a projector that answers every resend is
    // still asked only once. An address that answers under a second name is
    // marked as a conflict (anyone on the subnet can answer for any address).
    struct Answered {
        uint32_t address;
        uint16_t port;
        std::string name;
        bool conflict = false;
    };
    std::vector<Answered> answered;
    // Once the cap is reached nothing more is heard: the rest of a flood is
    // left unread.
    bool answersFull = false;
    // True when the entry's dotted address and port have answered under two names. Addresses that
    // do not parse as dotted never match.
    auto conflicted = [&](const ProjectorEntry& e) {
        uint32_t address = 0;
        if (!parseDotted(e.address, address)) return false;
        return std::any_of(answered.begin(), answered.end(), [&](const Answered& a) {
            return a.address == address && a.port == e.port && a.conflict;
        });
    };
    // Entries already reported, told again once a conflict shows up for them.
    std::vector<ProjectorEntry> reported;
    // Every reported entry is kept, so a conflict noticed later can be told again through found.
    auto report = [&](ProjectorEntry entry) {
        entry.conflict = entry.conflict || conflicted(entry);
        reported.push_back(entry);
        found(entry);
    };

    struct Named {
        std::unique_ptr<NameLookup> lookup;
        ProjectorEntry entry;
        std::string directText;
    };
    std::vector<Named> lookups;
    for (const DirectTarget& target : plan.direct) {
        std::string host;
        uint16_t port = plan.controlPort;
        splitHostPort(target.text, plan.controlPort, host, port);
        ProjectorEntry entry;
        entry.address = host;
        entry.port = port;
        entry.found = target.found;
        uint32_t address = 0;
        // Dotted addresses are probed at once. Any other text waits for its lookup, which the loop
        // polls.
        if (parseDotted(host, address)) {
            addProbe(std::move(entry), address, target.text);
        } else {
            lookups.push_back({std::make_unique<NameLookup>(host), std::move(entry), target.text});
        }
        // A direct target counts as sent even before its probe connects.
        outcome.sent = true;
    }

    int udp = -1;
    size_t sends = 0;
    Clock::time_point nextSend = start;
    if (!plan.broadcasts.empty()) {
        udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        int one = 1;
        // SO_BROADCAST is needed to send to a directed broadcast address. If the socket cannot be
        // made, udp stays -1 and only direct targets are searched.
        if (udp >= 0) ::setsockopt(udp, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    }

    for (;;) {
        Clock::time_point now = Clock::now();
        // Three sends in all, at start, 300 ms and 800 ms. sends runs 0, 1, 2 and doubles as the
        // query's sequence number.
        if (udp >= 0 && sends <= std::size(kResends) && now >= nextSend) {
            auto query = buildQuery(Query{uint16_t(sends), searchId});
            for (uint32_t target : plan.broadcasts) {
                sockaddr_in to = socketAddress(target, plan.searchPort);
                if (::sendto(udp, query.data(), query.size(), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0)
                    outcome.sent = true;
            }
            // After the last resend, nextSend becomes limit, so it no longer pulls the poll
            // wake-up forward.
            nextSend = sends < std::size(kResends) ? start + kResends[sends] : limit;
            ++sends;
        }
        for (auto it = lookups.begin(); it != lookups.end();) {
            uint32_t address = 0;
            NameLookup::State state = it->lookup->poll(address);
            if (state == NameLookup::State::Pending) {
                ++it;
                continue;
            }
            // A failed lookup lists the typed text as missing.
            if (state == NameLookup::State::Found)
                addProbe(std::move(it->entry), address, it->directText);
            else
                outcome.missing.push_back(it->directText);
            it = lookups.erase(it);
        }
        for (auto it = probes.begin(); it != probes.end();) {
            // Expiring before the done check lets a probe past its deadline end in this same pass.
            if (!it->probe->done() && now >= it->probe->deadline()) it->probe->expire();
            if (it->probe->done()) {
                const ProjectorEntry& entry = it->probe->entry();
                // A direct target whose probe found no selectable projector is listed as missing
                // instead of reported. A broadcast answer is reported either way.
                if (!it->directText.empty() && !entry.selectable)
                    outcome.missing.push_back(it->directText);
                else
                    report(entry);
                it = probes.erase(it);
            } else {
                ++it;
            }
        }
        // Queued probes start as slots free up, but none starts after the limit.
        while (!waiting.empty() && probes.size() < kProbesAtOnce && now < limit) {
            startProbe(std::move(waiting.front().entry), waiting.front().address,
                       std::move(waiting.front().directText));
            waiting.pop_front();
        }
        bool listening = udp >= 0 && now < listenEnd && !answersFull;
        // Ends at the limit, or earlier once listening is over and no probe, queued answer or
        // lookup remains.
        if (now >= limit || (!listening && probes.empty() && waiting.empty() && lookups.empty()))
            break;

        std::vector<pollfd> fds;
        // fds[0] is always the wake eventfd, then the UDP socket while listening, then one entry
        // per probe in the order of probes. The reads below rely on this layout.
        fds.push_back({wakeFd_, POLLIN, 0});
        if (listening) fds.push_back({udp, POLLIN, 0});
        for (const auto& p : probes) fds.push_back({p.probe->fd(), p.probe->events(), 0});
        Clock::time_point wake = limit;
        if (listening) wake = std::min({wake, listenEnd, nextSend});
        for (const auto& p : probes) wake = std::min(wake, p.probe->deadline());
        // Lookups have no descriptor, so poll wakes every 10 ms to check them.
        if (!lookups.empty()) wake = std::min(wake, now + kLookupPoll);
        // An interrupted poll just goes round the loop again. Any other poll error ends the
        // search.
        if (::poll(fds.data(), fds.size(), remainingMs(now, wake)) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            outcome.stopped = true;
            break;
        }
        size_t at = 1;
        if (listening) {
            if (fds[at].revents & POLLIN) {
                // One byte more than the largest answer, so an oversized datagram reads as longer
                // than kMaxAnswerSize and parseAnswer refuses it.
                uint8_t bytes[kMaxAnswerSize + 1];
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                for (int taken = 0; taken < kDatagramsPerWake && !answersFull; ++taken) {
                    const ssize_t n = ::recvfrom(udp, bytes, sizeof bytes, 0,
                                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
                    if (n < 0) break;
                    auto answer = parseAnswer(bytes, size_t(n));
                    // recvfrom overwrites fromLength, so it is reset before the next read.
                    fromLength = sizeof from;
                    // Malformed answers, answers to another search id and non-IPv4 senders are
                    // skipped and do not count toward kMaxAnswers.
                    if (!answer || answer->searchId != searchId || from.sin_family != AF_INET)
                        continue;
                    uint32_t address = ntohl(from.sin_addr.s_addr);
                    auto seen = std::find_if(answered.begin(), answered.end(), [&](auto& a) {
                        return a.address == address && a.port == answer->controlPort;
                    });
                    // A repeat from the same address and port is never probed again. Only a
                    // different name marks it as a conflict, and only once.
                    if (seen != answered.end()) {
                        if (seen->name != answer->name && !seen->conflict) {
                            seen->conflict = true;
                            // Told again if it is out already; a probe still
                            // running picks the mark up when it ends.
                            for (const auto& r : reported) {
                                uint32_t at = 0;
                                if (parseDotted(r.address, at) && at == address &&
                                    r.port == seen->port) {
                                    ProjectorEntry again = r;
                                    again.conflict = true;
                                    found(again);
                                }
                            }
                        }
                        continue;
                    }
                    answered.push_back({address, answer->controlPort, answer->name});
                    // Once full, reading stops at once, and the UDP socket leaves the next poll
                    // sets, so the rest of a flood stays unread.
                    answersFull = answered.size() >= kMaxAnswers;
                    ProjectorEntry entry;
                    // The address is taken from the datagram's source, never from its payload.
                    entry.address = dottedAddress(address);
                    entry.port = answer->controlPort;
                    entry.name = answer->name;
                    entry.power = answer->power;
                    entry.found = SW_FOUND_BROADCAST;
                    // An empty directText marks a broadcast answer, so it is reported even when
                    // not selectable.
                    addProbe(std::move(entry), address, "");
                }
            }
            ++at;
        }
        // Probes started by answers in this same wake are appended after the polled ones and have
        // no poll entry yet. The fds.size() bound leaves them for the next round.
        for (size_t i = 0; i < probes.size() && at + i < fds.size(); ++i)
            probes[i].probe->handle(fds[at + i].revents);
    }
    // What did not end by the limit is listed as far as it got; a name still
    // being looked up is given up.
    for (auto& named : lookups)
        if (!outcome.stopped) outcome.missing.push_back(named.directText);
    // Every probe still running is expired here. Unless the search was stopped, it is reported as
    // far as it got, or its direct target is listed as missing.
    for (auto& p : probes) {
        p.probe->expire();
        if (outcome.stopped) continue;
        if (!p.directText.empty() && !p.probe->entry().selectable)
            outcome.missing.push_back(p.directText);
        else
            report(p.probe->entry());
    }
    // Answers never probed are listed as heard, not selectable.
    for (auto& w : waiting) {
        // After a stop, nothing more is reported or listed as missing.
        if (outcome.stopped) break;
        if (!w.directText.empty())
            outcome.missing.push_back(w.directText);
        else
            report(w.entry);
    }
    // udp is closed only here, after the loop, so the socket stays open for the whole of the run.
    if (udp >= 0) ::close(udp);
    return outcome;
}

}  // namespace lanterra::pjsearch
