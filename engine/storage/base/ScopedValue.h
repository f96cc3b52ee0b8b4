// A variable set to a value for the length of a scope and given back its earlier value on
// every way out, unless Keep() ran (the new value then stays).
#pragma once

#include <utility>

namespace fvd {

template <typename T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : LVariable(variable), FSaved(std::move(variable)) {
        LVariable = std::move(value);
    }
    ~ScopedValue() {
        if (!FKept) LVariable = std::move(FSaved);
    }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    void Keep() { FKept = true; }

private:
    T& LVariable;
    T FSaved;
    bool FKept = false;
};

}  // namespace fvd
