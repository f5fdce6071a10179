#pragma once

#include <cstdint>
#include <string>
#include <utility>

// A value bound to one placeholder of a statement: text, an integer or a real number.
struct DbValue {
    enum class Type { Text, Integer, Real };
    DbValue(std::string value) : type(Type::Text), text(std::move(value)) {}
    DbValue(const char* value) : type(Type::Text), text(value ? value : "") {}
    DbValue(int64_t value) : type(Type::Integer), integer(value) {}
    DbValue(int value) : type(Type::Integer), integer(value) {}
    DbValue(double value) : type(Type::Real), real(value) {}

    Type type;
    std::string text;
    int64_t integer = 0;
    double real = 0.0;
};
