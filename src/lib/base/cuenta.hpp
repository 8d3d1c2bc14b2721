#pragma once
// A count with its noun agreeing, as receipts say it: "1 paso", "0 pasos".

#include <cstdint>
#include <string>
#include <string_view>

namespace lib {

inline std::string cuenta(std::uint64_t n, std::string_view uno, std::string_view varios) {
    return std::to_string(n) + " " + std::string(n == 1 ? uno : varios);
}

}  // namespace lib
