// The program's table of vector operations, bound once at program load when the vector
// library is of the expected kind ("vectorcall" variant). Failures are silent: the program
// calls none of the operations itself.
#pragma once

#include "vexmath/vexmath.h"

namespace Tessaly::VectorBinding {

constexpr int kOperationCount = 82;

// The library's two entry points (replaced in tests).
struct Library {
    void (*info)(DSP::Vexmath::LibraryInfo* info, int reserved);
    bool (*bind)(DSP::Vexmath::VectorOpTableEntryRaw* entry, int reserved);
};

DSP::Vexmath::VectorOpTableEntryRaw* getTable();  // kOperationCount entries in table order
bool isBound();
// Binds the table through library unless it is bound already: nothing for a library of
// another kind or variant; stops at the first entry that fails (the flag stays clear).
void bind(const Library& library);
// Tests: clears the flag and the entries' binding data.
void reset();

}  // namespace Tessaly::VectorBinding
