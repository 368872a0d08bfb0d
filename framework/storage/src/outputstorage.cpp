// The record of the streaming view.
#include "quorix/storage/outputstorage.h"

namespace Quorix {

DEFINE_CLASS_ABSTRACT(OutputStorage, Object)

}  // namespace Quorix
