// What a component tree holds, one line per component and parameter, for comparing two trees
// that should hold the same: each component's path and C++ class; each parameter's path, value,
// text, enabled state, range and default, and for lists the entries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "quorix/component/universalcomponent.h"
#include "quorix/params/parameter.h"
#include "test_text.h"

namespace Quorix::Test {

inline std::string variantText(const Variant& value) {
    String text;
    value.toString(text);
    return toUTF8(text);
}

inline void snapshotInto(std::vector<std::string>& lines, UniversalComponent& component, const std::string& path) {
    lines.push_back(path + " " + typeid(component).name());
    ParamContainer& parameters = component.getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        Variant value, min, max, def;
        parameter->getValue(value);
        parameter->getMin(min);
        parameter->getMax(max);
        parameter->getDefault(def);
        String text;
        parameter->toString(text);
        std::string line = path + "/" + parameter->getName().text() + " = " + variantText(value) + " \"" +
                           toUTF8(text) + "\" " + (parameter->isEnabled() ? "on" : "off") + " [" +
                           variantText(min) + " .. " + variantText(max) + " def " + variantText(def) + "]";
        if (parameter->getType() == ParamType::kList)
            for (int32 e = 0; e <= max.asInt() && e < 1024; e++) {
                String entry;
                parameter->printValue(entry, Variant(e));
                line += " |" + toUTF8(entry);
            }
        lines.push_back(line);
    }
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(component.getChildAt(i))))
            snapshotInto(lines, *child, path + "/" + toUTF8(child->getName()));
}

inline std::vector<std::string> snapshotOf(UniversalComponent& root) {
    std::vector<std::string> lines;
    snapshotInto(lines, root, "");
    return lines;
}

// Two snapshots are equal; else the first line that differs.
inline ::testing::AssertionResult sameSnapshot(const std::vector<std::string>& expected,
                                               const std::vector<std::string>& actual) {
    for (size_t i = 0; i < expected.size() && i < actual.size(); i++)
        if (expected[i] != actual[i])
            return ::testing::AssertionFailure() << "line " << i << ":\n  expected " << expected[i] << "\n  actual   "
                                                 << actual[i];
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << expected.size() << " lines expected, " << actual.size() << " made";
    return ::testing::AssertionSuccess();
}

}  // namespace Quorix::Test
