// Cloud storage and collaboration of the version-2 web API: parameter records, the items its
// answers list, and the upload of a local file as an asset.
#pragma once

#include "tessaly/webservice/apiv2.h"
#include "tessaly/webservice/results.h"
#include "quorix/net/transfer.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessaly {

class Server;

struct StorageParameters : RequestParameters {
    String categoryId, parentId, name, assetId, id;
    int32 percentDone = 0;
};

struct FileKind {
    String extension, mimeType;
    bool isSet() const { return !extension.isEmpty() || !mimeType.isEmpty(); }
};

struct AssetParams : RequestParameters {
    String categoryId, parentId, stemGroupingId, formatGroupingId, uploadType, description;
    FileKind fileMetaInfoType;
    String fileMetaInfo;
};

struct AssetUploadParams : AssetParams {
    String fileName;
    FileKind fileType;
    int64 fileSize = 0;
};

struct CollaborationParameters : RequestParameters {
    String workspaceId, email, id, status, role, folderId;
    bool firstSync = false;
};

// A list of one item per JSON object of an array "response", of one item for an object
// "response"; null for any other result.
AutoPtr<StorageList> makeStorageList(IUnknown* result);
AutoPtr<CollaboratorList> makeCollaboratorList(IUnknown* result);

// The upload address and the asset's id of a finished createAsset; false (both unchanged) when
// the result holds no object. The address's path comes back percent-encoded (UTF-8, slashes
// kept), its host and query untouched.
bool readCreateAssetResult(std::string& uploadUrl, String& assetId, IUnknown* result);

// The task of an asset upload transfer (see Server::uploadAsset): the asset is announced
// (createAsset), the source is sent with a PUT to the address of the answer, and the progress
// is reported to the API at most every 5 s and one call at a time, ending with a report of 100.
// The transfer hears the progress at full rate and the end ("uploadComplete": 0 or an error).
class AssetUpload : public Object, public Net::ITransferTask {
public:
    AssetUpload(Server& server, const AssetUploadParams& params);
    ~AssetUpload() override;

    QUORIX_UNKNOWN_FORWARD(Object)

    // ITransferTask
    void start(Net::Transfer& transfer, IStream* data) override;
    void cancel() override;

    const String& getAssetId() const { return assetId; }
    const AssetUploadParams& getParams() const { return params; }
    int32 getLastPercent() const { return lastPercent; }

    void notify(ISubject* subject, const IMessage& message) override;

private:
    class CallEnd;
    void onAssetCreated(IAsyncOperation& operation);
    void onProgress(int64 bytes, int64 total);
    void onPutEnded();
    void callEnded(IAsyncOperation& operation, bool finalReport);
    void replacePending(IAsyncOperation* operation, bool finalReport);
    void complete(tresult result);
    void stopPut();

    Server& server;
    AssetUploadParams params;
    Net::Transfer* transfer = nullptr;  // borrowed while the upload runs
    AutoPtr<IStream> data;
    AutoPtr<IAsyncOperation> pending;
    AutoPtr<Net::IHttpRequest> put;
    String assetId;
    int32 lastPercent = 0;
    int64 lastProgressTime = 0;
    bool progressReported = false;
    bool lastReportOnItsWay = false;  // the file is sent; the upload ends with the pending report of 100 %
    bool completed = false;
};

// A stream that reads a file from disk piece by piece (never whole); null when it cannot be
// opened. One reference for the caller.
inline IStream* OpenFileForReading(const std::string& path, int64* size = nullptr) {
    return Net::OpenFileForReading(path, size);
}

}  // namespace Tessaly
