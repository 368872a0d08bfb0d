// Makers of the library's data transformers, behind CreateDataTransformer.
#pragma once

#include "quorix/transform.h"

namespace Quorix {

enum class BaseNKind { Base16, Base32, Base64 };

// New objects with one reference, or null when memory is short.
IDataTransformer* createBaseNTransformer(BaseNKind kind, bool encode);
IDataTransformer* createZlibTransformer(bool compress);

}  // namespace Quorix
