// An empty program linked to every shared library tessaly-remote loads: the floor of the
// start-up benchmark. It waits on its input as the idle peer does.
#include "idle_peer.h"

int main() {
    return Tessaly::Bench::runIdlePeer();
}
