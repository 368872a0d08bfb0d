// The record of the storage view.
#include "quorix/object/storage.h"

namespace Quorix {

DEFINE_CLASS(Storage, Object)

}  // namespace Quorix
