/*
 * Defines the class record of MoveAction, with Action as its parent.
 */
#include "actions_test_support.h"

namespace Quorix::Test {

DEFINE_CLASS(MoveAction, Action)

}  // namespace Quorix::Test
