// The attacks of tessaly-attack, one row each. The benchmark of the host under attack runs the
// same rows (with "none", the host left alone, as its baseline).
//
// A row keeps a number of TCP connections open to the host (one that the host closes is opened
// again at once), opens each of them the same way, lets each repeat an action, and may send
// datagrams to the discovery port besides. Everything goes from the attack's own loopback
// address to the host's loopback address, as from another machine of a local network, unless
// the row names the address to come from (127.0.0.1: the clients of the host's own machine).
#pragma once

#include <cstring>

namespace Attack {

// How a connection begins.
enum class Opening {
    kRaw,         // nothing: the action sends what it likes
    kHello,       // a hello in the host's namespace
    kSubscribed,  // a hello, an attached end and "Subscribe" to the host's server
};

// What a connection sends when it opens (period 0) or every period.
enum class Action {
    kNone,
    kJunk,         // random bytes or one malformed frame; closed by us 2 s later if the host did not
    kKeepAlive,    // an 'AK' record: a 24-byte frame
    kFillFrame,    // a 16 MiB frame but its last byte
    kSubscribe,    // "Subscribe" again
    kManyKeys,     // from a new end: a message of 80,000 keys, "InvokeCommand" and "Subscribe" in turn
    kHostileInput  // the next input of the hostile list (hostile.h)
};

enum class Datagrams {
    kNone,
    kJunk,       // random bytes, malformed datagrams, datagrams of other namespaces
    kFakeHosts,  // announcements of fake hosts named like hosts of the maker, each once a second
    kSpoofHost,  // goodbye and moved-port announcements carrying the real host's instance and server id
    kSpoofPorts,  // announcements of the real host's instance at a closed port, from kSpoofPorts source ports in turn
    kFakePorts,   // announcements of kManyFakeHosts fake hosts, from kSpoofPorts source ports in turn
};

inline constexpr int kManyFakeHosts = 20000;

inline constexpr int kSpoofPorts = 1000;

struct Row {
    const char* name;
    int issueItem;  // the fault of the issue (issue) that the row exercises; 0 for none
    const char* what;
    int connections;
    Opening opening;
    bool reads;  // reads and drops what the host sends; false: never reads
    Action action;
    int periodMs;  // between two actions of a connection; 0: once, when it opens
    Datagrams datagrams;
    int datagramsPerSecond;
    int hostDescriptors;  // the host's RLIMIT_NOFILE (soft and hard) in the benchmark; 0: inherited
    int issue = 33;
    const char* source = nullptr;  // the address it comes from unless --source says; nullptr: 127.0.0.2
    int bytesPerWrite = 0;         // sends everything in writes of this many bytes, kTrickleGapMs apart; 0: at once
};

inline constexpr int kTrickleGapMs = 5;

// The issue of the discovery rows that come from the host's own address (127.0.0.1): junk on the
// network that must neither hide the real host from a client started at any moment nor make
// "open" try a place where it does not answer.
inline constexpr int kDiscoveryIssue = 74;

inline constexpr Row kRows[] = {
    {"none", 0, "nothing: the host left alone", 0, Opening::kRaw, true, Action::kNone, 0, Datagrams::kNone, 0, 0},
    {"malformed", 0, "malformed frames and random bytes, 64 connections at a time", 64, Opening::kRaw, true,
     Action::kJunk, 0, Datagrams::kNone, 0, 0},
    {"many-keys", 1, "every 12 s a message of 80,000 JSON keys (1.2 MB) from a new end that never subscribed",
     1, Opening::kHello, true, Action::kManyKeys, 12000, Datagrams::kNone, 0, 0},
    {"keep-alive-1023", 2, "1,023 greeted connections, each sending a 24-byte frame a second", 1023,
     Opening::kHello, true, Action::kKeepAlive, 1000, Datagrams::kNone, 0, 0},
    {"idle-2000", 3, "2,000 greeted idle connections to a host with 1,024 descriptors", 2000, Opening::kHello,
     true, Action::kNone, 0, Datagrams::kNone, 0, 1024},
    {"frames-16m", 4, "200 connections, each filling a 16 MiB frame but its last byte", 200, Opening::kHello,
     true, Action::kFillFrame, 0, Datagrams::kNone, 0, 0},
    {"no-read-16", 5, "16 subscribers that never read, each asking for the tree (\"Subscribe\") every 50 ms", 16,
     Opening::kSubscribed, false, Action::kSubscribe, 50, Datagrams::kNone, 0, 0},
    {"subscribe-storm", 6, "4 connections, each sending \"Subscribe\" every 0.5 s", 4, Opening::kSubscribed,
     true, Action::kSubscribe, 500, Datagrams::kNone, 0, 0},
    {"discovery-junk", 7, "50,000 junk datagrams a second to the discovery port", 0, Opening::kRaw, true,
     Action::kNone, 0, Datagrams::kJunk, 50000, 0},
    {"fake-hosts", 7, "5,000 fake hosts, each announced once a second", 0, Opening::kRaw, true, Action::kNone,
     0, Datagrams::kFakeHosts, 5000, 0},
    {"spoofed-host", 7,
     "goodbye and moved-port announcements with the real host's instance id, 20 a second, from another address",
     0, Opening::kRaw, true, Action::kNone, 0, Datagrams::kSpoofHost, 20, 0},
    {"hostile-subscriber", 8, "a subscribed peer sending an input of the hostile list every 50 ms", 1,
     Opening::kSubscribed, true, Action::kHostileInput, 50, Datagrams::kNone, 0, 0},
    {"spoof-1000", 3, "the real host's instance announced at a closed port from 1,000 source ports, 2,000 a second",
     0, Opening::kRaw, true, Action::kNone, 0, Datagrams::kSpoofPorts, 2000, 0, 54},
    {"fake-ports", 4, "20,000 fake hosts announced from 1,000 source ports, 5,000 a second", 0, Opening::kRaw, true,
     Action::kNone, 0, Datagrams::kFakePorts, 5000, 0, 54},
    {"ack-63", 1, "63 subscribers from the clients' address 127.0.0.1, each acknowledging every 2 s", 63,
     Opening::kSubscribed, true, Action::kKeepAlive, 2000, Datagrams::kNone, 0, 0, 54, "127.0.0.1"},
    {"trickle-63", 1,
     "63 subscribers from 127.0.0.1 that write one byte at a time, each acknowledging every 1.5 s", 63,
     Opening::kSubscribed, true, Action::kKeepAlive, 1500, Datagrams::kNone, 0, 0, 54, "127.0.0.1", 1},
    {"goodbye-flood", 6,
     "goodbye and moved-port announcements with the real host's instance from one port of 127.0.0.1, 36,000 a second",
     0, Opening::kRaw, true, Action::kNone, 0, Datagrams::kSpoofHost, 36000, 0, kDiscoveryIssue, "127.0.0.1"},
    {"spoof-1000-local", 7,
     "the real host's instance announced at a closed port from 1,000 source ports of 127.0.0.1, 2,000 a second", 0,
     Opening::kRaw, true, Action::kNone, 0, Datagrams::kSpoofPorts, 2000, 0, kDiscoveryIssue, "127.0.0.1"},
    {"fake-ports-local", 8, "20,000 fake hosts announced from 1,000 source ports of 127.0.0.1, 5,000 a second", 0,
     Opening::kRaw, true, Action::kNone, 0, Datagrams::kFakePorts, 5000, 0, kDiscoveryIssue, "127.0.0.1"},
};

inline const Row* findRow(const char* name) {
    for (const Row& row : kRows)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

// The name under which the demo host is announced.
inline constexpr const char* kDemoHostName = "Tessaly/3.0.0.0 (Demo Mode)";

}  // namespace Attack
