// The same small component tree for either end of the remote protocol, built in code:
//
//   root            tempo (float 20 .. 300, public), secret (float, private)
//   mixer/ch1       volume (int 0 .. 100), label (string), color (colour), mode (list Off, On,
//                   Solo; mutable), locked (int, readonly), muted (toggle), gain (float 0 .. 1,
//                   mutable) — all public
//   mixer/ch2       volume (int 0 .. 100, public)
#pragma once

#include "quorix/component/universalcomponent.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parameters.h"

namespace Quorix::Test {

struct RemoteTree {
    IParameter* tempo = nullptr;
    IParameter* secret = nullptr;
    UniversalComponent* mixer = nullptr;
    UniversalComponent* ch1 = nullptr;
    UniversalComponent* ch2 = nullptr;
    IParameter* volume = nullptr;
    IParameter* label = nullptr;
    IParameter* color = nullptr;
    IParameter* mode = nullptr;
    IParameter* locked = nullptr;
    IParameter* muted = nullptr;
    IParameter* gain = nullptr;
    IParameter* volume2 = nullptr;
};

inline IParameter* makePublic(IParameter* parameter, uint32 flags = 0) {
    parameter->setFlag(ParamFlags::kPublic | flags, true);
    return parameter;
}

// Builds the tree below root with components of the class Node (a UniversalComponent).
template <class Node>
RemoteTree buildRemoteTree(UniversalComponent& root) {
    RemoteTree tree;
    ParamContainer& top = root.getParameters();
    tree.tempo = makePublic(top.addFloat(20.0, 300.0, "tempo", 100));
    tree.secret = top.addFloat(0.0, 1.0, "secret", 101);

    auto* mixer = new Node(String::fromASCII("mixer"));
    auto* ch1 = new Node(String::fromASCII("ch1"));
    auto* ch2 = new Node(String::fromASCII("ch2"));
    root.addChild(adopt(mixer));
    mixer->addChild(adopt(ch1));
    mixer->addChild(adopt(ch2));
    tree.mixer = mixer;
    tree.ch1 = ch1;
    tree.ch2 = ch2;

    ParamContainer& channel = ch1->getParameters();
    tree.volume = makePublic(channel.addInteger(0, 100, "volume", 100));
    tree.label = makePublic(channel.addString("label", 101));
    tree.color = makePublic(channel.addColor("color", 102));
    tree.mode = makePublic(channel.addList("mode", 103), ParamFlags::kMutable);
    if (auto* list = dynamic_cast<ListParam*>(tree.mode))
        for (const char* entry : {"Off", "On", "Solo"})
            list->appendString(String::fromASCII(entry), -1);
    tree.locked = makePublic(channel.addInteger(0, 100, "locked", 104), ParamFlags::kReadOnly);
    tree.muted = makePublic(channel.addParam("muted", 105));
    tree.gain = makePublic(channel.addFloat(0.0, 1.0, "gain", 106), ParamFlags::kMutable);
    tree.volume2 = makePublic(ch2->getParameters().addInteger(0, 100, "volume", 100));
    return tree;
}

}  // namespace Quorix::Test
