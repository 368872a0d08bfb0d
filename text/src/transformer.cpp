// CreateDataTransformer: picks the transformer by class id and direction.
#include "transformer.h"

using namespace Quorix;

extern "C" QUORIX_TEXT_API IDataTransformer* CreateDataTransformer(const UID& classId, int mode) {
    // Mode 1 encodes or compresses and mode 0 decodes or decompresses; other values are refused
    // before the class id is looked at.
    if (mode != 0 && mode != 1)
        return nullptr;
    const bool encode = mode == 1;
    if (classId == ClassID::Base16Encoding)
        return createBaseNTransformer(BaseNKind::Base16, encode);
    if (classId == ClassID::Base32Encoding)
        return createBaseNTransformer(BaseNKind::Base32, encode);
    if (classId == ClassID::Base64Encoding)
        return createBaseNTransformer(BaseNKind::Base64, encode);
    if (classId == ClassID::ZlibCompression)
        return createZlibTransformer(encode);
    // An unknown class id gives the same null as a failed allocation in the makers.
    return nullptr;
}
