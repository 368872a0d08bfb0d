// A "Synchronize" message as a server writes it for a mixer of channels: per channel a class
// id, values (curved positions, a text and a colour), states, ranges and list entries, all
// under "children". Floating-point values are multiples of 1/1024, so that they survive the
// 32-bit doubles of UBJSON messages unchanged.
#pragma once

#include "test_text.h"

#include "quorix/object/attributequeue.h"
#include "quorix/protocol/messages.h"

#include <string>

namespace Quorix::Test {

// The description of one channel with parameters parameters.
inline Attributes* makeChannelDescription(int channel, int parameters) {
    auto* description = new Attributes;
    description->setAttribute(
        "classId",
        textValue(("{4F1D2C3B-8A7E-4E21-9C55-0B6D8E1F2A" + std::to_string(10 + channel % 90) + "}").c_str()));
    auto* values = new Attributes;
    auto* states = new Attributes;
    auto* ranges = new Attributes;
    auto* strings = new Attributes;
    for (int p = 0; p < parameters; p++) {
        // Names made at run time are counted copies, as a reader makes them.
        const CString name = makeAttributeName(("param" + std::to_string(p)).c_str());
        if (p == 0)
            values->setAttribute("label",
                                 textValue(("Channel " + std::to_string(channel + 1) + " \xC3\xA9").c_str()));
        else if (p == 1)
            values->setInt("color", int64(0xFF000000u | uint32(channel * 2654435761u >> 8)));
        else
            values->setFloat(name, double((channel * parameters + p) % 1024) / 1024.0);
        if (p % 10 == 9)
            states->setInt(name, 1);
        if (p % 4 == 2) {
            auto* range = new Attributes;
            range->setFloat("min", p % 8 == 2 ? -144.0 : 0.0);
            range->setFloat("max", p % 8 == 2 ? 12.0 : 1.0);
            range->setFloat("def", 0.75);
            range->setAttribute("units", textValue(p % 8 == 2 ? "gain.db" : "percent"));
            range->setAttribute("curve", textValue("fader"));
            range->setFloat("mid", 0.5);
            ranges->setObject(name, range, IAttributeList::kTakeOver);
        }
        if (p % 8 == 3) {
            auto* entries = new AttributeQueue;
            for (int e = 0; e < 8; e++)
                entries->addValue(textValue(("Entry " + std::to_string(e) + " of " + name.text()).c_str()),
                                  0);
            strings->setObject(name, entries, IAttributeList::kTakeOver);
        }
    }
    description->setObject("values", values, IAttributeList::kTakeOver);
    description->setObject("states", states, IAttributeList::kTakeOver);
    description->setObject("ranges", ranges, IAttributeList::kTakeOver);
    description->setObject("strings", strings, IAttributeList::kTakeOver);
    return description;
}

// "Synchronize" with a transport and a mixer of channels channels (one reference).
inline MessageAttributes* makeSynchronizeMessage(int channels, int parameters) {
    auto* message = new MessageAttributes(MessageName::kSynchronize);
    auto* transport = new Attributes;
    auto* transportValues = new Attributes;
    transportValues->setFloat("tempo", 120.5);
    transportValues->setInt("playing", 1);
    transport->setObject("values", transportValues, IAttributeList::kTakeOver);
    auto* mixerChildren = new Attributes;
    for (int c = 0; c < channels; c++)
        mixerChildren->setObject(makeAttributeName(("Channel" + std::to_string(c + 1)).c_str()),
                                 makeChannelDescription(c, parameters), IAttributeList::kTakeOver);
    auto* mixer = new Attributes;
    mixer->setObject("children", mixerChildren, IAttributeList::kTakeOver);
    auto* children = new Attributes;
    children->setObject("Transport", transport, IAttributeList::kTakeOver);
    children->setObject("Mixer", mixer, IAttributeList::kTakeOver);
    message->setObject("children", children, IAttributeList::kTakeOver);
    return message;
}

}  // namespace Quorix::Test
