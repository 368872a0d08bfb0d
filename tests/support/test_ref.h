// Holds one reference of an interface for the length of a test.
#pragma once

namespace Quorix::Test {

// Takes over the reference it is given and releases it at reset or at the end of its scope.
template <class T>
class Ref {
public:
    explicit Ref(T* object = nullptr) : object(object) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void reset() {
        if (object)
            object->release();
        object = nullptr;
    }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    T* get() const { return object; }

private:
    T* object;
};

}  // namespace Quorix::Test
