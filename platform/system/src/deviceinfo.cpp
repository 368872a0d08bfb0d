// Device information: the machine's model and an identifier that tells this machine apart
// from others without giving away anything that identifies it elsewhere.
//
// "DeviceIdentifier" is the HMAC-SHA256 (lower-case hex) of /etc/machine-id under a key of this
// application: stable for the machine, never the raw id, and not to be matched with what other
// programs derive from the same id. When that file is missing or holds only blanks, the
// identifier is derived the same way from "host:" and the host name instead: still stable,
// but it changes with the host name and machines of equal name share it.
//
// "DeviceModel" is the product name of the machine's firmware (DMI) when it has one, else
// "Linux" and the machine's architecture ("Linux x86_64").
#include "service.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "quorix/dictionary.h"

namespace Quorix::System {
namespace {

constexpr char kIdentifierKey[] = "Tessaly Remote device identifier";
constexpr char kMachineIdPath[] = "/etc/machine-id";
constexpr char kModelPath[] = "/sys/devices/virtual/dmi/id/product_name";
constexpr size_t kMaxLine = 256;

struct Sources {
    std::mutex lock;
    std::string machineIdPath = kMachineIdPath;
    std::string modelPath = kModelPath;
};

Sources& sources() {
    static Sources* theSources = new Sources;
    return *theSources;
}

// The first line of the file without surrounding blanks (at most kMaxLine bytes); empty when
// the file cannot be read.
std::string readFirstLine(const std::string& path) {
    std::string line;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[kMaxLine];
        const size_t length = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        line.assign(buffer, length);
    }
    line = line.substr(0, line.find_first_of("\r\n"));
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// Lower-case hex of the keyed digest; empty when the digest fails.
std::string keyedDigest(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), kIdentifierKey, int(sizeof kIdentifierKey - 1),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length))
        return std::string();
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; i++) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0xF];
    }
    return hex;
}

std::string hostName() {
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return std::string();
    return host;
}

std::string deviceModel(const std::string& modelPath) {
    std::string model = readFirstLine(modelPath);
    if (!model.empty())
        return model;
    struct utsname system {};
    model = "Linux";
    if (uname(&system) == 0 && system.machine[0])
        model.append(" ").append(system.machine);
    return model;
}

}  // namespace
}  // namespace Quorix::System

using namespace Quorix;

tresult GetDeviceInfo(IStringDictionary& info) {
    std::string machineIdPath, modelPath;
    {
        System::Sources& sources = System::sources();
        std::lock_guard<std::mutex> guard(sources.lock);
        machineIdPath = sources.machineIdPath;
        modelPath = sources.modelPath;
    }
    const std::string machineId = System::readFirstLine(machineIdPath);
    const std::string identifier =
        System::keyedDigest(machineId.empty() ? "host:" + System::hostName() : machineId);
    if (identifier.empty())
        return kResultFailed;
    info.set(String::fromASCII("DeviceModel"), String::fromUTF8(System::deviceModel(modelPath).c_str()));
    info.set(String::fromASCII("DeviceIdentifier"), String::fromASCII(identifier.c_str()));
    const std::string name = System::hostName();
    if (!name.empty())
        info.set(String::fromASCII("DeviceName"), String::fromUTF8(name.c_str()));
    return kResultOk;
}

void SetDeviceInfoFiles(const char* machineIdPath, const char* modelPath) {
    System::Sources& sources = System::sources();
    std::lock_guard<std::mutex> guard(sources.lock);
    sources.machineIdPath = machineIdPath && *machineIdPath ? machineIdPath : System::kMachineIdPath;
    sources.modelPath = modelPath && *modelPath ? modelPath : System::kModelPath;
}
