#pragma once
// One text carried beside an entry of a list (the description of an equalisation curve).
#include <string>
#include <utility>

struct TMyStringObject {
    explicit TMyStringObject(std::string aValue) : Value(std::move(aValue)) {}
    std::string Value;
};
