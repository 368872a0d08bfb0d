// A mixer-sized component tree for either end of the remote protocol, built in code: channels
// "ch1" .. "chN" below the root, each with parameters "p0" .. "pM-1", all public, of a kind
// chosen by the parameter's index modulo 8:
//
//   0 string       1 integer 0 .. 127       2 float -60 .. 12, mutable (its range travels)
//   3 list of 8 entries, mutable (its entries travel)    4 toggle    5 colour
//   6, 7 float 0 .. 1: the parameters that clients edit (never disabled)
//
// setSessionValues gives every parameter a value of its own (and disables a few) from a seed,
// so that a host's tree differs from a fresh mirror and from a host started with another seed.
// Floating-point values are multiples of 1/4096, so that they survive the 32-bit doubles of
// UBJSON messages unchanged.
#pragma once

#include <string>
#include <vector>

#include "quorix/component/universalcomponent.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/params/parameters.h"

namespace Quorix::Test {

constexpr int kSessionChannels = 64;
constexpr int kSessionParameters = 40;

enum SessionKind {
    kSessionString,
    kSessionInteger,
    kSessionRange,
    kSessionList,
    kSessionToggle,
    kSessionColor
};

inline int sessionKind(int parameter) {
    const int kind = parameter % 8;
    return kind >= 6 ? -1 : kind;  // -1: an edited float
}

inline bool isSessionEditTarget(int parameter) {
    return sessionKind(parameter) < 0;
}

// A prefix and a number. (Built by appending: g++ 12 reports a false -Wrestrict for a literal
// plus a temporary string when it optimises.)
inline std::string numbered(const char* prefix, int number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

inline std::string sessionChannelName(int channel) {
    return numbered("ch", channel + 1);
}

inline std::string sessionParamPath(int channel, int parameter) {
    std::string path = sessionChannelName(channel);
    path += numbered("/p", parameter);
    return path;
}

// Builds the channels below root with components of the class Node (a UniversalComponent).
template <class Node>
void buildSessionTree(UniversalComponent& root, int channels = kSessionChannels,
                      int parameters = kSessionParameters) {
    for (int c = 0; c < channels; c++) {
        auto* channel = new Node(String::fromASCII(sessionChannelName(c).c_str()));
        root.addChild(adopt(channel));
        ParamContainer& list = channel->getParameters();
        for (int p = 0; p < parameters; p++) {
            const MutableCString name(numbered("p", p).c_str());
            IParameter* parameter = nullptr;
            switch (sessionKind(p)) {
                case kSessionString:
                    parameter = list.addString(name, p);
                    break;
                case kSessionInteger:
                    parameter = list.addInteger(0, 127, name, p);
                    break;
                case kSessionRange:
                    parameter = list.addFloat(-60.0, 12.0, name, p);
                    parameter->setFlag(ParamFlags::kMutable, true);
                    break;
                case kSessionList:
                    parameter = list.addList(name, p);
                    parameter->setFlag(ParamFlags::kMutable, true);
                    if (auto* entries = dynamic_cast<ListParam*>(parameter))
                        for (int e = 0; e < 8; e++)
                            entries->appendString(String::fromASCII(numbered("Entry ", e).c_str()), -1);
                    break;
                case kSessionToggle:
                    parameter = list.addParam(name, p);
                    break;
                case kSessionColor:
                    parameter = list.addColor(name, p);
                    break;
                default:
                    parameter = list.addFloat(0.0, 1.0, name, p);
                    break;
            }
            parameter->setFlag(ParamFlags::kPublic, true);
        }
    }
}

// Values of every parameter from the seed, set without update; some parameters disabled.
inline void setSessionValues(UniversalComponent& root, int seed, int channels = kSessionChannels,
                             int parameters = kSessionParameters) {
    for (int c = 0; c < channels; c++) {
        for (int p = 0; p < parameters; p++) {
            IParameter* parameter =
                root.findParameterByPath(String::fromASCII(sessionParamPath(c, p).c_str()));
            if (!parameter)
                continue;
            const int k = (c * 131 + p * 17 + seed * 7) % 1024;
            switch (sessionKind(p)) {
                case kSessionString:
                    parameter->fromString(
                        String::fromUTF8((numbered("Ch ", c + 1) + numbered(" \xC3\xA9 ", seed)).c_str()),
                        false);
                    break;
                case kSessionInteger:
                    parameter->setValue(Variant(int32(k % 128)), false);
                    break;
                case kSessionList:
                    parameter->setValue(Variant(int32(k % 8)), false);
                    break;
                case kSessionToggle:
                    parameter->setValue(Variant(int32(k % 2)), false);
                    break;
                case kSessionColor:
                    if (auto color = adopt(queryInterfaceOf<IColorParam>(parameter)))
                        color->setColor(Color(0xFF000000u | uint32(k * 2654435761u >> 8)), false);
                    break;
                default:  // floats: a position of 1/4096 steps, off the edits' values
                    parameter->setNormalized(double(4 * k + 1) / 4096.0, false);
                    break;
            }
            parameter->enable(isSessionEditTarget(p) || (c + p + seed) % 11 != 0);
        }
    }
}

// The value of the edit number index (its target and its position 0 .. 1): every target is
// edited in turn, and no target ever gets the same value twice in 16,000 edits nor a value
// that setSessionValues gives.
struct SessionEdit {
    int channel;
    int parameter;
    double value;
};

inline SessionEdit sessionEdit(int index, int channels = kSessionChannels,
                               int parameters = kSessionParameters) {
    std::vector<int> targets;
    for (int p = 0; p < parameters; p++)
        if (isSessionEditTarget(p))
            targets.push_back(p);
    const int perChannel = int(targets.size());
    const int target = index % (channels * perChannel);
    return {target / perChannel, targets[size_t(target % perChannel)],
            (double((index * 37) % 1000) + 0.5) / 1000.0};
}

}  // namespace Quorix::Test
