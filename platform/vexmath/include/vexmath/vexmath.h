// Vexmath: vector operations on float and double buffers, bound by name. Plain scalar loops;
// a caller asks for the library's information and binds the operations it uses from a table.
//
// An operation's name is "op" + operation + element type + the counts of destination (d),
// source (s) and constant (c) arguments ("opAddScaled_float_d1_s1_c1"). Every operation takes
// its arguments in that order followed by the element count; those ending in "_o1" answer one
// value. Destinations and sources may be the same buffer only where the destination is also
// read ("Inplace", s0).
#pragma once

#include <cstdint>

#define VEXMATH_API __attribute__((visibility("default")))

namespace DSP::Vexmath {

// What the library tells about itself.
struct LibraryInfo {
    int32_t kind = 0;  // 1: the vector library of this interface
    int32_t version = 0;
    int32_t operationCount = 0;
    const char* variant = nullptr;  // "vectorcall"
};

// One table entry: the operation's name, and the binding the library writes.
struct VectorOpTableEntryRaw {
    const char* name = nullptr;
    unsigned char data[256] = {};
};

// The operation bound into an entry: its function, cast back to the type its name gives.
using Operation = void (*)();
VEXMATH_API Operation getBoundOperation(const VectorOpTableEntryRaw& entry);

// Fills info; the second argument is reserved (-1).
VEXMATH_API void vexmathraryInfo(LibraryInfo* info, int reserved);
// Binds the entry's operation by its name; false (data untouched) for an unknown name.
VEXMATH_API bool vexmathraryBindFunction(VectorOpTableEntryRaw* entry, int reserved);

// Signatures, for callers of bound operations.
template <class T>
using SetFunction = void (*)(T* d, T c, int32_t count);
template <class T>
using UnaryFunction = void (*)(T* d, const T* s, int32_t count);
template <class T>
using BinaryFunction = void (*)(T* d, const T* s1, const T* s2, int32_t count);
template <class T>
using ConstFunction = void (*)(T* d, T c, int32_t count);
template <class T>
using PeakFunction = T (*)(const T* d, int32_t count);

}  // namespace DSP::Vexmath
