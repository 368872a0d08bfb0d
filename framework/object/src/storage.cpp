// The record of the storage view.
#include "quorix/storage/storage.h"

namespace Quorix {

DEFINE_CLASS(Storage, Object)

}  // namespace Quorix
