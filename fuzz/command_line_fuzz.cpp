// The program's command line: any arguments (the input split at NUL bytes) are read without
// harm; --help and a refusal end the reading, and a refusal is one line without control
// characters.
#include "fuzz_support.h"
#include "tessaly/app/commandline.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::vector<std::string> words{"tessaly-remote"};
    std::string word;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    const Tessaly::CommandLine line = Tessaly::CommandLine::read(int(words.size()), argv.data());
    FUZZ_CHECK(!(line.help && !line.refused.empty()), "help and a refusal at once");
    if (!line.refused.empty()) {
        const std::string refusal = line.refusal();
        for (const char c : refusal)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "a control character in the refusal");
    }
    return 0;
}
