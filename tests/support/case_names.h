#pragma once
// Readable names for the cases of parameterized suites: ctest lists a case
// by this name, where the parameter's bytes would say nothing.

#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <string>

namespace kestrel::test {

// The parts joined by '_', every character gtest does not allow in a name
// dropped, and the case's index last, so two alike cases stay apart.
inline std::string CaseName(std::initializer_list<std::string> parts, std::size_t index)
{
    std::string name;
    for (const std::string& part : parts) {
        std::string clean;
        for (const char c : part) {
            if (std::isalnum(static_cast<unsigned char>(c)))
                clean += c;
        }
        if (!clean.empty())
            name += clean + '_';
    }
    return name + std::to_string(index);
}

}  // namespace kestrel::test
