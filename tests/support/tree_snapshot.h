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

inline void appendText(std::string& out, const String& text) {
    if (text.text())
        appendUTF8(out, text.text(), text.length());
}

inline void appendVariant(std::string& out, const Variant& value) {
    String text;
    value.toString(text);
    appendText(out, text);
}

// Each line is appended into one buffer (the built-in model has thousands of list entries, and
// the test programs' own code is built without optimisation).
inline void snapshotInto(std::vector<std::string>& lines, UniversalComponent& component, std::string& path) {
    std::string line;
    line.reserve(256);
    line.append(path).append(" ").append(typeid(component).name());
    lines.push_back(line);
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
        line.assign(path).append("/").append(parameter->getName().text()).append(" = ");
        appendVariant(line, value);
        line.append(" \"");
        appendText(line, text);
        line.append("\" ").append(parameter->isEnabled() ? "on" : "off").append(" [");
        appendVariant(line, min);
        line.append(" .. ");
        appendVariant(line, max);
        line.append(" def ");
        appendVariant(line, def);
        line.append("]");
        if (parameter->getType() == ParamType::kList)
            for (int32 e = 0; e <= max.asInt() && e < 1024; e++) {
                String entry;
                parameter->printValue(entry, Variant(e));
                line.append(" |");
                appendText(line, entry);
            }
        lines.push_back(line);
    }
    const size_t length = path.size();
    for (int32 i = 0; i < component.countChildren(); i++)
        if (auto* child = dynamic_cast<UniversalComponent*>(nativeObjectCast(component.getChildAt(i)))) {
            path.append("/");
            appendText(path, child->getName());
            snapshotInto(lines, *child, path);
            path.resize(length);
        }
}

inline std::vector<std::string> snapshotOf(UniversalComponent& root) {
    std::vector<std::string> lines;
    std::string path;
    snapshotInto(lines, root, path);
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
