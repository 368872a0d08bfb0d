// The event queue: what the sockets and the in-process route bring, delivered by poll() on
// the caller's thread.
#include <malloc.h>
#include <unistd.h>

#include "parts.h"
#include "services.h"

namespace Nembra {

// Expects the lock to be held, since neither this nor pushError() and pushReport() take it.
// queuedBytes counts the packet data, not a report's text. pollEvent is written once and
// pollSignalled remembers it: further events share that signal until poll() finds the queue empty
// and reads the descriptor.
void NetworkManager::pushEvent(Event&& event) {
    queuedBytes += event.data.size();
    events.push_back(std::move(event));
    eventsQueued.notify_all();
    // Inside poll() the event is taken by the same call: no signal needed.
    if (!pollSignalled && !inPollService) {
        pollSignalled = true;
        uint64 one = 1;
        [[maybe_unused]] ssize_t written = write(pollEvent.get(), &one, sizeof one);
    }
}

// Gives the undelivered tail of a batch, from index from onward, back to the queue when poll() has
// used up its time. A different resets count means reset() ran after the batch was taken; the tail
// belongs to the state before it and is dropped.
void NetworkManager::putBack(std::deque<Event>& batch, std::size_t from, uint64 resetsBefore) {
    std::lock_guard guard(lock);
    if (resets != resetsBefore) {
        batch.erase(batch.begin() + std::ptrdiff_t(from), batch.end());
        return;
    }
    // Ahead of what the handlers queued meanwhile, in their order.
    for (std::size_t i = batch.size(); i-- > from;) {
        // Counted before the move, which empties the data. Going from the back keeps the order:
        // with five events and from = 3, event 4 goes to the front first, then event 3 ahead of
        // it.
        queuedBytes += batch[i].data.size();
        events.push_front(std::move(batch[i]));
    }
    // The moved-from entries must go, because poll() still adds up the batch to learn how many
    // bytes it handled.
    batch.erase(batch.begin() + std::ptrdiff_t(from), batch.end());
    if (!pollSignalled) {
        pollSignalled = true;  // the rest wakes the caller again
        uint64 one = 1;
        [[maybe_unused]] ssize_t written = write(pollEvent.get(), &one, sizeof one);
    }
}

void NetworkManager::pushError(int32 code, const in_addr& address, uint16 port) {
    Event event = Event::about(Event::kError, 0);
    event.error.size = sizeof(NetworkErrorRecord);
    event.error.code = code;
    copyText(event.error.address, sizeof event.error.address, addressText(address));
    event.error.port = port;
    event.error.local = isLoopback(address) ? 1 : 0;
    pushEvent(std::move(event));
}

void NetworkManager::pushReport(std::string text) {
    Event event = Event::about(Event::kReport, 0);
    event.text = std::move(text);
    pushEvent(std::move(event));
}

int32 NetworkManager::poll() {
    // A handler that calls poll() during a delivery gets 0 here, so batches do not nest.
    if (inPoll)
        return 0;
    inPoll = true;
    // run() compares this time with the present to decide whether the caller or the I/O thread
    // waits on the sockets.
    lastPoll.store(steadyMicroseconds(), std::memory_order_relaxed);
    // Read what the sockets hold now, so that a packet that woke the caller is delivered in
    // this call rather than after the I/O thread's turn.
    {
        // The turn is released before the delivery below, and handlers and listeners are called
        // without the lock, so they can send, publish or stop the manager, which take these locks
        // again.
        std::lock_guard turn(ioTurn);
        if (sockets.epoll.isOpen()) {
            inPollService = true;
            serviceSockets();
            inPollService = false;
        }
    }
    std::deque<Event> batch;
    uint64 resetsBefore = 0;
    {
        std::lock_guard guard(lock);
        resetsBefore = resets;
        // A slice of the queue: the caller's loop serves its input and drawing before the
        // next, however much a peer sent.
        std::size_t slice = 0;
        // The first event is taken whatever its size; otherwise one larger than kPollSliceBytes
        // would block the queue for good.
        while (!events.empty() && (batch.empty() || (slice + events.front().data.size() <= kPollSliceBytes &&
                                                     batch.size() < kPollSliceEvents))) {
            slice += events.front().data.size();
            batch.push_back(std::move(events.front()));
            events.pop_front();
        }
        // The descriptor is drained once the queue is empty. If events remain with no signal
        // pending, as when they were pushed during serviceSockets() above, the other branch writes
        // one.
        if (pollSignalled && events.empty()) {
            uint64 value;
            [[maybe_unused]] ssize_t n = read(pollEvent.get(), &value, sizeof value);
            pollSignalled = false;
        } else if (!events.empty() && !pollSignalled) {
            pollSignalled = true;  // the rest wakes the caller again
            uint64 one = 1;
            [[maybe_unused]] ssize_t written = write(pollEvent.get(), &one, sizeof one);
        }
        queuedBytes -= std::min(queuedBytes, slice);
        for (auto& [number, connection] : connections)
            if (connection.paused) {
                wakeIoThread();
                break;
            }
    }
    int32 count = 0;
    PacketSource* source = reinterpret_cast<PacketSource*>(this);
    // What each incoming connection's packets in the batch take; given back once they are
    // handled and freed.
    std::vector<std::pair<uint32, std::size_t>> handled;
    const int64 sliceStart = clock.now();
    std::size_t sliceBytes = 0;
    for (std::size_t index = 0; index < batch.size(); index++) {
        // The time limit counts after a minimum of events or bytes, so slow handlers cannot shrink
        // a call to almost nothing.
        if ((index >= kPollSliceMinimumEvents || sliceBytes >= kPollSliceMinimumBytes) &&
            clock.now() - sliceStart >= kPollSliceMilliseconds) {
            putBack(batch, index, resetsBefore);
            break;
        }
        Event& event = batch[index];
        sliceBytes += event.data.size();
        if (event.connection)
            handled.emplace_back(event.connection, event.data.size());
        switch (event.kind) {
            case Event::kPacket: {
                IPacketHandler* handler = nullptr;
                {
                    // The end is looked up at delivery, not at queueing: one unregistered since
                    // then is not found, and its packet is dropped.
                    std::lock_guard guard(lock);
                    auto it = endpoints.find(event.id);
                    if (it != endpoints.end() && it->second.isLocal())
                        handler = it->second.handler;
                }
                if (handler) {
                    // The header points into event.data, which is freed with the batch, so the
                    // pointer holds no longer than this poll() call.
                    handler->onPacket(source, reinterpret_cast<const PacketHeader*>(event.data.data()));
                    count++;
                }
                break;
            }
            case Event::kAvailable: {
                ServiceText service;
                std::vector<IServerListener*> listeners;
                {
                    std::lock_guard guard(lock);
                    auto it = endpoints.find(event.id);
                    if (it == endpoints.end() || !discovering)
                        break;
                    // From here on the server counts as heard of, so its end is reported later.
                    // Its text is copied because the endpoint may be erased once the lock is
                    // released; the record below points into that copy.
                    it->second.delivered = true;
                    service = it->second.service;
                    if (event.target)
                        listeners.push_back(event.target);
                    else
                        listeners = serverListeners;
                }
                ServiceRecord record{sizeof(ServiceRecord),   0,
                                     service.name.c_str(),    service.category.c_str(),
                                     service.classId.c_str(), service.persistentId.c_str(),
                                     service.flags,           0};
                for (IServerListener* listener : listeners) {
                    listener->serverAvailable(event.id, record);
                    count++;
                }
                break;
            }
            case Event::kUnavailable:
            case Event::kChanged: {
                std::vector<IServerListener*> listeners;
                {
                    std::lock_guard guard(lock);
                    auto it = endpoints.find(event.id);
                    // unpublish() erases its endpoint before this event is delivered, so the event
                    // carries the flag itself. A server that was not delivered to listeners ends
                    // silently.
                    bool heard = event.delivered || (it != endpoints.end() && it->second.delivered);
                    // A gone server keeps its entry until this event is taken. If it is no longer
                    // marked gone, the entry stays.
                    if (event.kind == Event::kUnavailable && it != endpoints.end() && it->second.gone)
                        endpoints.erase(it);
                    if (heard)
                        listeners = serverListeners;
                }
                for (IServerListener* listener : listeners) {
                    if (event.kind == Event::kUnavailable)
                        listener->serverUnavailable(event.id);
                    else
                        listener->serverChanged(event.id);
                    count++;
                }
                break;
            }
            case Event::kError: {
                std::vector<INetworkErrorListener*> listeners;
                {
                    std::lock_guard guard(lock);
                    listeners = errorListeners;
                }
                for (INetworkErrorListener* listener : listeners) {
                    listener->errorReported(event.error);
                    count++;
                }
                break;
            }
            case Event::kReport:
                reportLine(kReportWarning, event.text.c_str());
                break;
        }
    }
    std::size_t handledBytes = 0;
    for (const Event& event : batch)
        handledBytes += event.data.size();
    // Freed before the bytes are given back below, so a connection is not allowed more while its
    // handled packets still take memory.
    if (!handled.empty() || handledBytes >= kGiveBackAfterBytes)
        batch.clear();
    if (handledBytes >= kGiveBackAfterBytes)
        malloc_trim(0);
    if (!handled.empty()) {
        std::lock_guard guard(lock);
        bool resume = false;
        for (auto [number, bytes] : handled) {
            auto it = connections.find(number);
            if (it == connections.end())
                continue;
            Connection& connection = it->second;
            connection.unhandledBytes -= std::min(bytes, connection.unhandledBytes);
            // Resuming waits for half the limit, so a connection does not switch between paused
            // and reading with every packet. With a limit of 1000 bytes, a paused one resumes at
            // 500 or fewer unhandled.
            resume = resume || (connection.paused && connection.unhandledBytes <=
                                                         connection.unhandledLimit(settings.maxUnhandledServerBytes) / 2);
        }
        if (resume)
            wakeIoThread();
    }
    inPoll = false;
    return count;
}

}  // namespace Nembra
