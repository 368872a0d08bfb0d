// Loading models for the tests: from the fixture folder or from text.
#pragma once

#include "quorix/memorystream.h"
#include "quorix/model/componentmodel.h"

#include <gtest/gtest.h>

#include <string>

namespace Quorix::Test {

// The fixture folder tests/data/model, or a file or folder below it.
inline Url modelLocation(const std::string& path = std::string(), int32 type = IUrl::kFolder) {
    Url location;
    const std::string full = std::string(TESSALY_DATA_DIR) + "/model" + (path.empty() ? "" : "/" + path);
    location.fromPosixPath(full.c_str(), type);
    return location;
}

// A document read from the text, its includes resolved in the fixture folder (or below it).
inline AutoPtr<ComponentModelDocument> modelFromText(const std::string& xml, bool expectLoaded = true,
                                                     const std::string& folder = std::string()) {
    auto document = adopt(new ComponentModelDocument);
    MemoryStream stream(xml.data(), int32(xml.size()));
    EXPECT_EQ(document->load(stream, modelLocation(folder)), expectLoaded) << xml;
    return document;
}

// A model with the namespace prefixes and the given sections.
inline std::string modelText(const std::string& body) {
    return "<nembra:ComponentModel xmlns:nembra=\"urn:nembra\" xmlns:xi=\"urn:xi\">" + body +
           "</nembra:ComponentModel>";
}

}  // namespace Quorix::Test
