// The node sorter's defaults.
#include "quorix/browser/nodesorter.h"

namespace Quorix {

DEFINE_CLASS_ABSTRACT(NodeSorter, Object)
DEFINE_CLASS(NodeSorterComponent, Component)

String NodeSorter::getSeparator() {
    static const String separator = String::fromASCII("/");
    return separator;
}

}  // namespace Quorix
