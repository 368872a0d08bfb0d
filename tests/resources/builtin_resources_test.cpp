// The built-in resources: the embedded bytes are the files of the resources folder, served
// through resource Urls, and the XML among them is well formed.
#include "test_text.h"

#include "quorix/autoptr.h"
#include "quorix/object/url.h"
#include "quorix/storage/xmltree.h"
#include "quorix/system/filestream.h"
#include "quorix/system/system.h"
#include "tessaly/resources/builtin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

// Reads the file byte for byte: binary mode stops the newline translation some platforms do, and
// the stream buffer iterators take whitespace as it comes. A file that can't be opened is a
// non-fatal failure and gives an empty string.
std::string sourceFile(const char* path) {
    std::ifstream in(std::string(TESSALY_RESOURCE_DIR) + "/" + path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string served(const char* path) {
    auto stream = adopt(GetFileSystem()->openStream(ResourceUrl(String::fromUTF8(path)), FileMode::kRead, 0));
    EXPECT_TRUE(stream) << path;
    std::string out;
    char buffer[4096];
    int32 got = 0;
    // A stream that did not open skips the loop, so the result is empty after the failure noted
    // above. Zero or a negative count from read() ends the loop, so the cast to size_t only sees
    // positive counts.
    while (stream && (got = stream->read(buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(got));
    return out;
}

// Compares the path as text, since equal paths need not be the same pointer. The result points
// into the built-in table, so the caller must not free it; nullptr means no entry has that path.
const Tessaly::Resources::Entry* findBuiltIn(const char* path) {
    int32 count = 0;
    const Tessaly::Resources::Entry* entries = Tessaly::Resources::getBuiltIn(count);
    for (int32 i = 0; i < count; i++)
        if (std::string(entries[i].path) == path)
            return &entries[i];
    return nullptr;
}

TEST(BuiltInResourcesTest, EmbeddedBytesAreTheSourceFiles) {
    const char* const paths[] = {"morvane.xml", "demolyrics.txt", "webservices.settings"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const Tessaly::Resources::Entry* entry = findBuiltIn(path);
        ASSERT_NE(entry, nullptr);
        const std::string file = sourceFile(path);
        // An empty file would equal an empty entry and prove nothing.
        ASSERT_FALSE(file.empty());
        // The entry's size bounds the string, so a zero byte in the data would not cut the
        // comparison short.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->data), entry->size), file);
        EXPECT_EQ(served(path), file);
    }
}

TEST(BuiltInResourcesTest, EveryEmbeddedResourceIsServed) {
    int32 count = 0;
    const Tessaly::Resources::Entry* entries = Tessaly::Resources::getBuiltIn(count);
    ASSERT_NE(entries, nullptr);
    for (int32 i = 0; i < count; i++) {
        SCOPED_TRACE(entries[i].path);
        EXPECT_TRUE(GetFileSystem()->fileExists(ResourceUrl(String::fromUTF8(entries[i].path))));
        EXPECT_EQ(served(entries[i].path), std::string(reinterpret_cast<const char*>(entries[i].data), entries[i].size));
    }
}

TEST(BuiltInResourcesTest, ComponentModelIsWellFormedXml) {
    auto stream = adopt(GetFileSystem()->openStream(ResourceUrl(String::fromASCII("morvane.xml")), FileMode::kRead, 0));
    ASSERT_TRUE(stream);
    auto tree = adopt(new XmlTree);
    ASSERT_TRUE(tree->load(*stream)) << toUTF8(tree->getErrorMessage());
    ASSERT_NE(tree->getRoot(), nullptr);
    // The name is compared with its prefix, as the XML writes it.
    EXPECT_EQ(std::string(tree->getRoot()->getNameCString().text()), "nembra:ComponentModel");
    EXPECT_EQ(toUTF8(tree->getRoot()->getAttribute(String::fromASCII("namespace"))), "Veltrona:Morvane");
    EXPECT_EQ(toUTF8(tree->getRoot()->getAttribute(String::fromASCII("localization"))), "Morvane");
}

}  // namespace
