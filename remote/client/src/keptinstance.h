// The process-wide instance of a client service: made on first use and handed to the class
// registry, which releases it when the framework shuts down. The service's destructor calls
// forgetInstance so that a later use makes a new one.
#pragma once

#include "quorix/object/classregistry.h"

namespace Quorix {

template <class T>
T& keptInstance(T*& instance) {
    if (!instance) {
        instance = new T;
        ClassRegistry::instance().keepObject(instance, true);
    }
    return *instance;
}

template <class T>
void forgetInstance(T*& instance, const T* going) {
    if (instance == going)
        instance = nullptr;
}

}  // namespace Quorix
