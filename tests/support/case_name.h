#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// A parameterised case's name as GoogleTest takes it: the words of a readable name run together,
// each capitalised ("at the origin" is AtTheOrigin), anything but letters and digits dropped.
inline std::string CaseName(const std::string& words) {
    std::string name;
    bool capital = true;
    for (char c : words) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            capital = true;
            continue;
        }
        name += capital ? static_cast<char>(std::toupper(u)) : c;
        capital = false;
    }
    return name;
}

// Names each case of INSTANTIATE_TEST_SUITE_P by the `name` member of its parameter.
struct ByCaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param.name);
    }
};
