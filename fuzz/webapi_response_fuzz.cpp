// Reads arbitrary bytes as an answer of the version-2 web API and asks every reader of the
// result for its part: codes and texts, values, the dictionary, the stream, the lists of storage
// items and collaborators, the upload address and the user profile. None may crash, a result
// code is printable ASCII, a list read item by item as the answer comes equals the list of the
// whole answer, and the upload address never leaves its path unencoded.
#include "tessaly/webservice/webservice.h"
#include "quorix/memorystream.h"

#include <cstdlib>

using namespace Tessaly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    auto stream = adopt(new MemoryStream(data, int32(size)));
    auto result = adopt(new ServerResult);
    result->status = size > 0 ? 200 + data[0] % 400 : 0;
    result->response.parse(stream.get());

    String code;
    result->getResultCode(code);
    String text;
    result->getResultText(text);
    result->getResultValue(text, "id");
    FormFields fields;
    result->getResultDictionary(fields);
    AutoPtr<IStream> payload = adopt(result->getResultStream());
    if (payload) {
        char buffer[256];
        while (payload->read(buffer, sizeof buffer) > 0) {
        }
    }
    result->isTokenExpired();

    if (!WebApi::isResultCodeText(code))
        std::abort();

    // A list read item by item as the answer comes holds the items of the whole answer's array.
    AutoPtr<StorageList> fromTree = makeStorageList(result->asUnknown());
    makeCollaboratorList(result->asUnknown());
    auto listed = adopt(new ServerResult);
    auto list = adopt(new StorageList);
    bool listRead = false;
    if (listed->response.parse(stream.get(), list.get(), &listRead) && listRead)
        listed->list = list;
    AutoPtr<StorageList> items = makeStorageList(listed->asUnknown());
    if (bool(items) != bool(fromTree) || (items && items->count() != fromTree->count()))
        std::abort();
    for (int32 i = 0; items && i < items->count(); i++)
        if (!items->at(i)->id.isIdentical(fromTree->at(i)->id) || !items->at(i)->title.isIdentical(fromTree->at(i)->title))
            std::abort();
    std::string uploadUrl;
    String assetId;
    if (readCreateAssetResult(uploadUrl, assetId, result->asUnknown())) {
        const size_t scheme = uploadUrl.find("://");
        const size_t path = scheme == std::string::npos ? 0 : uploadUrl.find('/', scheme + 3);
        const size_t end = uploadUrl.find_first_of("?#", path == std::string::npos ? 0 : path);
        if (path != std::string::npos)
            for (size_t i = path; i < (end == std::string::npos ? uploadUrl.size() : end); i++)
                if (uploadUrl[i] == ' ' || static_cast<unsigned char>(uploadUrl[i]) >= 0x80)
                    std::abort();
    }
    auto server = adopt(new Server);
    UserProfile profile;
    server->readUserProfile(profile, result->asUnknown());

    // Form fields decoded from the bytes encode and decode to themselves.
    const FormFields decoded = FormFields::decode(std::string(reinterpret_cast<const char*>(data), size));
    if (FormFields::decode(decoded.encode()).entries() != decoded.entries())
        std::abort();
    return 0;
}
