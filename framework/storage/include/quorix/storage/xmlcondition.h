// The condition state of one XML reader. Processing instructions switch the content that
// follows on or off, so that one file serves several platforms, configurations, languages
// and product variants:
//
//     <?platform mac?> ... <?platform?>        read on that platform only
//     <?not:defined mobileapp?> ... <?defined?>
//     <?nested:config release?>                cannot switch on what is switched off
//
// The reader hands every processing instruction to evaluate and ignores elements and text
// while isSkipping answers true.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

class XmlCondition {
public:
    // Tests, each reading the content when:
    //   platform          the value contains "win"
    //   platform_arch     the value contains "win_x64"
    //   platform64        the value is anything but "0"
    //   desktop_platform  the value is anything but "0"
    //   config            the value is "release", ignoring case
    //   language          the value contains the process's language code
    //   defined           the configuration value "XML.Parsers" / "definitions" contains it
    // An empty value reads the content for every key. A key without a test keeps the state.
    // The prefix "nested:" (first) keeps content switched off; "not:" inverts the result.
    void evaluate(const String& key, const String& value);

    bool isSkipping() const { return skip; }

    // The language code the "language" test uses: the locale manager's, read on first use.
    static const MutableCString& getLanguage();

private:
    bool skip = false;
};

}  // namespace Quorix
