// The device information: the identifier is the keyed digest of the machine id (a value that
// hosts may have stored must never change), never the id itself, and falls back on the host
// name when there is no id; the model comes from the firmware's product name or the
// architecture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "quorix/dictionary.h"
#include "quorix/system/system.h"
#include "test_text.h"

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace {

const std::string kData = std::string(TESSALY_DATA_DIR) + "/system/";
const char* const kMachineId = "4f1c2a9e7b3d4e5f8a6b7c8d9e0f1a2b";  // tests/data/system/machine-id
const char* const kIdentifier = "e14324c8fe1fd6ba3bd248c82374562e2ed6fb052d4fa0857768d066f3d1331c";

struct Info {
    std::string model, identifier;
};

class DeviceInfoTest : public ::testing::Test {
protected:
    // The file paths are process-wide state. Null for both puts the system's own files back, so a
    // later test does not read this one's.
    void TearDown() override { SetDeviceInfoFiles(nullptr, nullptr); }

    // Puts an entry in the dictionary first and checks it afterwards, so each call also shows that
    // GetDeviceInfo adds to the caller's dictionary and does not clear it.
    static Info read(const std::string& machineId, const std::string& model) {
        SetDeviceInfoFiles(machineId.c_str(), model.c_str());
        auto info = adopt(CreateStringDictionary());
        info->set(String::fromASCII("Other"), String::fromASCII("kept"));
        EXPECT_EQ(GetDeviceInfo(*info), kResultOk);
        EXPECT_EQ(toUTF8(info->lookup(String::fromASCII("Other"))), "kept");
        return {toUTF8(info->lookup(String::fromASCII("DeviceModel"))),
                toUTF8(info->lookup(String::fromASCII("DeviceIdentifier")))};
    }
    // Asks for 64 lower-case hex digits, that is 32 bytes; upper-case digits do not pass.
    static bool isDigest(const std::string& text) {
        return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
    }
};

TEST_F(DeviceInfoTest, TheIdentifierIsTheKeyedDigestOfTheMachineId) {
    const Info info = read(kData + "machine-id", kData + "product_name");
    EXPECT_EQ(info.identifier, kIdentifier);
    EXPECT_EQ(info.identifier.find(kMachineId), std::string::npos);
    EXPECT_EQ(info.model, "Studio Box 3000");  // blanks and the line end left out
}

TEST_F(DeviceInfoTest, WithoutAMachineIdTheHostNameStandsIn) {
    const Info absent = read(kData + "absent", kData + "product_name");
    const Info blank = read(kData + "blank", kData + "product_name");
    EXPECT_TRUE(isDigest(absent.identifier)) << absent.identifier;
    // A blank file counts as no id, so both runs fall back on the same host name and give the same
    // digest.
    EXPECT_EQ(blank.identifier, absent.identifier);
    EXPECT_NE(absent.identifier, kIdentifier);
    EXPECT_EQ(read(kData + "absent", kData + "product_name").identifier, absent.identifier);  // stable
    char host[256] = {};
    // One byte less than the array is offered, so the last zero stays and a long name is still
    // terminated.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(absent.identifier.find(host), std::string::npos);
}

TEST_F(DeviceInfoTest, WithoutAProductNameTheModelIsTheSystemAndItsArchitecture) {
    for (const char* file : {"absent", "blank"}) {
        SCOPED_TRACE(file);
        const Info info = read(kData + "machine-id", kData + file);
        // rfind with position 0 matches only at the start, so this is a prefix test; the size
        // check then asks for something after the six characters of "Linux ".
        EXPECT_EQ(info.model.rfind("Linux ", 0), 0u) << info.model;
        EXPECT_GT(info.model.size(), 6u);
        // The id file is the same in both rounds, so a missing model must not change the
        // identifier.
        EXPECT_EQ(info.identifier, kIdentifier);
    }
}

TEST_F(DeviceInfoTest, TheSystemsOwnFilesGiveAnIdentifierToo) {
    SetDeviceInfoFiles(nullptr, nullptr);
    auto info = adopt(CreateStringDictionary());
    ASSERT_EQ(GetDeviceInfo(*info), kResultOk);
    // The values differ from one machine to the next, so only their form is checked.
    EXPECT_TRUE(isDigest(toUTF8(info->lookup(String::fromASCII("DeviceIdentifier")))));
    EXPECT_FALSE(info->lookup(String::fromASCII("DeviceModel")).isEmpty());
}

}  // namespace
